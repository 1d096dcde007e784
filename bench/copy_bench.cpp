// The copy engine against a plain read/write loop copying the same file with
// the same block size.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "benches.h"
#include "file_copy.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

constexpr size_t kFileBytes = 64u << 20;
constexpr DWORD kBlock = 16384;  // the engine's default block

// The two copy functions take no arguments, so the paths reach them here; they must be set before
// Measure forks its rounds.
std::string gSource, gTarget;

bool CopyOurs() {
  ServerFileCopyOptions options;
  // Zeroes every option, so that only the block size differs from zero.
  std::memset(&options, 0, sizeof options);
  options.BlockSize = kBlock;
  return ServerFileCopyByName(gSource.c_str(), gTarget.c_str(), &options) != 0;
}

// For the 64 MiB file this makes 4096 reads and writes, then one more read that returns 0.
bool CopyPlain() {
  const int in = open(gSource.c_str(), O_RDONLY);
  const int out = open(gTarget.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = in >= 0 && out >= 0;
  std::vector<char> block(kBlock);
  while (ok) {
    const ssize_t got = read(in, block.data(), block.size());
    // Zero is the end of the file and counts as success; a negative count is a read error.
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    // A short write ends the loop as a failure; the rest is not retried.
    ok = write(out, block.data(), static_cast<size_t>(got)) == got;
  }
  if (in >= 0) close(in);
  if (out >= 0) close(out);
  return ok;
}

void CopyIn(const Settings &settings, const std::string &dir, const std::string &where) {
  gSource = (fs::path(dir) / "copy_source.bin").string();
  gTarget = (fs::path(dir) / "copy_target.bin").string();
  {
    // The enclosing braces close the stream, and so flush it, before the first round reads the
    // file.
    std::ofstream out(gSource, std::ios::binary);
    std::string block(1 << 20, '\0');
    // As 131 is odd, each stretch of 256 bytes holds every byte value once.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131);
    for (size_t done = 0; done < kFileBytes; done += block.size()) out << block;
  }
  Measure({"64 MiB file, " + where, double(kFileBytes), {"engine", CopyOurs}, {{{"read/write", CopyPlain}}}}, settings);
  fs::remove(gSource);
  fs::remove(gTarget);
}

}  // namespace

void RunCopyBenches(const Settings &settings, const std::string &tmpfsDir, const std::string &diskDir) {
  PrintHeader("Copy engine against a plain read/write copy, 16 KiB blocks (MB/s, wall clock)");
  CopyIn(settings, tmpfsDir, "tmpfs");
  CopyIn(settings, diskDir, "disk");
}

}  // namespace bench
