// The scratch directory of a fuzz target's process and the file checks the
// targets make in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzing {

// Makes "<tmp>/zvfuzz-<what>-XXXXXX" with "zvroot" in it (the stand-in's
// "zv:" directory); removed when the process exits.
std::string MakeScratchDirectory(const char *what);
void MakeDirectory(const std::string &path);
void WriteFile(const std::string &path, const uint8_t *data, size_t size);
// Names in a directory, without "." and "..".
std::vector<std::string> DirectoryEntries(const std::string &path);
// Fails when the current directory's entries differ from those it had at
// the first call: a relative name the code made lands there.
void CheckCurrentDirectoryUnchanged();
// Descriptors this process has open.
size_t OpenFileCount();

}  // namespace fuzzing
