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

// "<tmp>/zvfuzz-<what>-XXXXXX" with "zvroot" in it (the stand-in's "zv:"
// directory); removed when the process exits.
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

}  // namespace

const std::string &ScratchDirectory() { return scratchRoot; }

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

namespace {

// argv's file names made absolute, so that they still name the same files
// from another directory: the inputs and corpora, and the values of the
// flags that name files. libFuzzer forbids changing argv[0], so a program
// started by a relative name cannot start its own helpers (-fork,
// -minimize_crash) from there.
void MakeArgumentsAbsolute(int argc, char **argv) {
  static std::vector<std::string> kept;
  kept.reserve(argc);
  const std::string here = std::filesystem::current_path().string() + "/";
  const char *const fileFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-features_dir="};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    size_t name = 0;
    if (arg[0] == '-') {
      name = std::string::npos;
      for (const char *flag : fileFlags)
        if (arg.rfind(flag, 0) == 0) name = std::strlen(flag);
    }
    if (name == std::string::npos || name >= arg.size() || arg[name] == '/') continue;
    arg.insert(name, here);
    kept.push_back(arg);
    argv[i] = &kept.back()[0];
  }
}

}  // namespace

void EnterScratchDirectory(const char *what, int argc, char **argv) {
  MakeArgumentsAbsolute(argc, argv);
  const std::string cwd = MakeScratchDirectory(what) + "/cwd";
  MakeDirectory(cwd);
  ZV_FUZZ_CHECK(chdir(cwd.c_str()) == 0, "cannot enter %s", cwd.c_str());
}

void CheckCurrentDirectoryEmpty() {
  const std::vector<std::string> names = DirectoryEntries(".");
  ZV_FUZZ_CHECK(names.empty(), "%s was made in the current directory", names.empty() ? "" : names[0].c_str());
}

size_t OpenFileCount() {
  // The listing's own descriptor is not counted.
  return DirectoryEntries("/proc/self/fd").size() - 1;
}

}  // namespace fuzzing
