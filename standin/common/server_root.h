// The local directory that stands in for the server's "zv:" file system,
// shared by the stand-in libraries. Set by ZV_STANDIN_ROOT or by a test.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace standin {

std::optional<std::filesystem::path> serverRoot();
void setServerRoot(const std::string &dir);

// True when name begins with "zv:" in any case.
bool isServerPath(const char *name);

// Maps "zv:\a\b" to <root>/a/b. Refuses (nullopt) a path without a root,
// one that is not a server path, and one with an empty, "." or ".."
// component, so that nothing outside the root can be named.
std::optional<std::filesystem::path> resolveServerPath(const char *name);

}  // namespace standin
