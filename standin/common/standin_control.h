// Test control shared by the stand-in libraries: results scripted per call
// and a log of the arguments each call received. Both are set up from the
// environment, so that a test can steer a stand-in loaded by another program
// (a PHP script, a program under Wine):
//   <PREFIX>_SCRIPT  "Call=result[/error];..."  the call returns result and
//                     sets the last-error code to error (default 0) instead
//                     of doing its work;
//   <PREFIX>_LOG     a file that gets one line per call: Call(arg, ...).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace standin {

struct ScriptedResult {
  int32_t result;
  uint32_t error;
};

// A call's argument as it appears in the log.
std::string logArg(const char *text);
std::string logArg(int32_t value);
std::string logArg(uint32_t value);
std::string logArg(const int32_t *cell);
// Bytes in hexadecimal, two digits a byte.
std::string logBytes(const void *bytes, size_t size);

class Control {
 public:
  explicit Control(const std::string &envPrefix);

  // Records the call in the log and returns its scripted result, if any.
  std::optional<ScriptedResult> enter(const char *call, const std::vector<std::string> &args) {
    return enterLazily(call, [&] { return args; });
  }
  // The same, with the arguments put into words by makeArgs() only when
  // the call is logged.
  template <typename MakeArgs>
  std::optional<ScriptedResult> enterLazily(const char *call, MakeArgs makeArgs) {
    // Most runs neither log nor script: their calls take no lock.
    if (!engaged_.load(std::memory_order_acquire)) return std::nullopt;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!logFile_.empty()) log(call, makeArgs());
    return scriptedFor(call);
  }

  void script(const std::string &call, ScriptedResult result);
  void setLogFile(const std::string &path);

 private:
  // Both with mutex_ held.
  void log(const char *call, const std::vector<std::string> &args);
  std::optional<ScriptedResult> scriptedFor(const char *call) const;
  void noteEngaged();

  std::mutex mutex_;
  std::atomic<bool> engaged_{false};  // a log file or a scripted call is set
  std::map<std::string, ScriptedResult, std::less<>> scripted_;
  std::string logFile_;
};

// Parses "Call=result[/error];..." into (call, result) pairs; malformed
// entries are ignored.
std::vector<std::pair<std::string, ScriptedResult>> parseScript(const std::string &text);

}  // namespace standin
