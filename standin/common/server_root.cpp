/*
 * Keeps one optional root directory for the process and turns server paths into local ones beneath
 * it. The environment is read once, on the first access, and a later setServerRoot replaces that
 * value or, given an empty string, clears it. Both accessors hold rootMutex, and readers get a
 * copy.
 */
#include "server_root.h"

#include <cstdlib>
#include <mutex>

namespace standin {
namespace {

std::mutex rootMutex;

std::optional<std::filesystem::path> &rootSetting() {
  static std::optional<std::filesystem::path> root = []() -> std::optional<std::filesystem::path> {
    const char *env = std::getenv("ZV_STANDIN_ROOT");
    if (env && *env) return std::filesystem::path(env);
    return std::nullopt;
  }();
  return root;
}

}  // namespace

std::optional<std::filesystem::path> serverRoot() {
  std::lock_guard<std::mutex> lock(rootMutex);
  return rootSetting();
}

void setServerRoot(const std::string &dir) {
  std::lock_guard<std::mutex> lock(rootMutex);
  rootSetting() = dir.empty() ? std::nullopt : std::optional<std::filesystem::path>(dir);
}

bool isServerPath(const char *name) {
  return name && (name[0] == 'z' || name[0] == 'Z') && (name[1] == 'v' || name[1] == 'V') && name[2] == ':';
}

std::optional<std::filesystem::path> resolveServerPath(const char *name) {
  const auto root = serverRoot();
  if (!root || !isServerPath(name)) return std::nullopt;
  std::filesystem::path resolved = *root;
  std::string rest(name + 3);
  size_t start = 0;
  if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) start = 1;
  // The bound includes rest.size() so that an empty last component is seen and refused: "zv:" and
  // "zv:\a\" both fail, while "zv:\a" ends with start one past the size.
  while (start <= rest.size()) {
    size_t end = rest.find_first_of("\\/", start);
    if (end == std::string::npos) end = rest.size();
    const std::string component = rest.substr(start, end - start);
    if (component.empty() || component == "." || component == ".." || component.find(':') != std::string::npos)
      return std::nullopt;
    resolved /= component;
    start = end + 1;
  }
  return resolved;
}

}  // namespace standin
