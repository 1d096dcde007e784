#include "standin_control.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace standin {

std::string logArg(const char *text) {
  if (!text) return "NULL";
  return '"' + std::string(text) + '"';
}

std::string logArg(int32_t value) { return std::to_string(value); }

std::string logArg(uint32_t value) { return std::to_string(value); }

std::string logArg(const int32_t *cell) { return cell ? "&" + std::to_string(*cell) : "NULL"; }

std::string logBytes(const void *bytes, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = static_cast<const uint8_t *>(bytes)[i];
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

// "A=0x10/5;=3;B=x" gives one pair, A with result 16 and error 5: the second entry has no name and
// the third no number. Base 0 accepts decimal, hexadecimal and octal.
std::vector<std::pair<std::string, ScriptedResult>> parseScript(const std::string &text) {
  std::vector<std::pair<std::string, ScriptedResult>> entries;
  std::istringstream in(text);
  std::string entry;
  while (std::getline(in, entry, ';')) {
    const auto eq = entry.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    const std::string value = entry.substr(eq + 1);
    char *end = nullptr;
    const long long result = std::strtoll(value.c_str(), &end, 0);
    if (end == value.c_str()) continue;
    unsigned long long error = 0;
    if (*end == '/') error = std::strtoull(end + 1, nullptr, 0);
    entries.emplace_back(entry.substr(0, eq),
                         ScriptedResult{static_cast<int32_t>(result), static_cast<uint32_t>(error)});
  }
  return entries;
}

Control::Control(const std::string &envPrefix) {
  if (const char *script = std::getenv((envPrefix + "_SCRIPT").c_str())) {
    // When a call is scripted twice, the later entry wins.
    for (const auto &[call, result] : parseScript(script)) scripted_[call] = result;
  }
  if (const char *log = std::getenv((envPrefix + "_LOG").c_str())) logFile_ = log;
  noteEngaged();
}

// Must follow each change to logFile_ or scripted_, or new settings would be passed over by the
// unlocked check.
void Control::noteEngaged() { engaged_.store(!logFile_.empty() || !scripted_.empty(), std::memory_order_release); }

void Control::log(const char *call, const std::vector<std::string> &args) {
  // Opened and closed for each call, so a line is in the file before the call returns.
  std::ofstream log(logFile_, std::ios::app | std::ios::binary);
  log << call << '(';
  for (size_t i = 0; i < args.size(); ++i) log << (i ? ", " : "") << args[i];
  log << ")\n";
}

std::optional<ScriptedResult> Control::scriptedFor(const char *call) const {
  if (scripted_.empty()) return std::nullopt;
  const auto found = scripted_.find(call);
  if (found == scripted_.end()) return std::nullopt;
  return found->second;
}

void Control::script(const std::string &call, ScriptedResult result) {
  std::lock_guard<std::mutex> lock(mutex_);
  scripted_[call] = result;
  noteEngaged();
}

void Control::setLogFile(const std::string &path) {
  std::lock_guard<std::mutex> lock(mutex_);
  logFile_ = path;
  noteEngaged();
}

}  // namespace standin
