#include "fuzz_scratch.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "fuzz_check.h"

namespace fuzzing {

namespace {

std::string scratchRoot;

void RemoveScratch() {
  std::error_code ignored;
  if (!scratchRoot.empty()) std::filesystem::remove_all(scratchRoot, ignored);
}

}  // namespace

std::string MakeScratchDirectory(const char *what) {
  const char *tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zvfuzz-" + what + "-XXXXXX";
  ZV_FUZZ_CHECK(mkdtemp(&pattern[0]) != nullptr, "cannot make %s", pattern.c_str());
  scratchRoot = pattern;
  std::atexit(RemoveScratch);
  MakeDirectory(pattern + "/zvroot");
  setenv("ZV_STANDIN_ROOT", (pattern + "/zvroot").c_str(), 1);
  return pattern;
}

void MakeDirectory(const std::string &path) {
  ZV_FUZZ_CHECK(mkdir(path.c_str(), 0700) == 0, "cannot make %s", path.c_str());
}

void WriteFile(const std::string &path, const uint8_t *data, size_t size) {
  FILE *file = std::fopen(path.c_str(), "wb");
  ZV_FUZZ_CHECK(file != nullptr, "cannot write %s", path.c_str());
  ZV_FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size, "cannot write %s", path.c_str());
  std::fclose(file);
}

std::vector<std::string> DirectoryEntries(const std::string &path) {
  std::vector<std::string> names;
  DIR *dir = opendir(path.c_str());
  ZV_FUZZ_CHECK(dir != nullptr, "cannot list %s", path.c_str());
  while (const dirent *entry = readdir(dir))
    if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, "..")) names.push_back(entry->d_name);
  closedir(dir);
  return names;
}

void CheckCurrentDirectoryUnchanged() {
  static const std::vector<std::string> before = DirectoryEntries(".");
  const std::vector<std::string> now = DirectoryEntries(".");
  ZV_FUZZ_CHECK(now == before, "the current directory has %zu entries, %zu before", now.size(), before.size());
}

size_t OpenFileCount() {
  // The listing's own descriptor is not counted.
  return DirectoryEntries("/proc/self/fd").size() - 1;
}

}  // namespace fuzzing
