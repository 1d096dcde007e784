// The scratch directory of a fuzz target's process and the file checks the
// targets make in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzing {

void MakeDirectory(const std::string &path);
void WriteFile(const std::string &path, const uint8_t *data, size_t size);
// Names in a directory, without "." and "..".
std::vector<std::string> DirectoryEntries(const std::string &path);
// For LLVMFuzzerInitialize: makes the scratch directory with an empty
// "cwd" and enters that, so that whatever the code makes under a relative
// name lands there; the file names among the arguments are made absolute
// first.
void EnterScratchDirectory(const char *what, int argc, char **argv);
// "<tmp>/zvfuzz-<what>-XXXXXX", removed when the process exits; it holds
// "cwd" and "zvroot" (the stand-in's "zv:" directory).
const std::string &ScratchDirectory();
void CheckCurrentDirectoryEmpty();
// Descriptors this process has open.
size_t OpenFileCount();

}  // namespace fuzzing
