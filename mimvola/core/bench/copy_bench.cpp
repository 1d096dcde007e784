// Copy engine throughput by block size, local to local and local to "zv:".
// Not part of the tests: run build/linux/bin/mimvola_copy_bench by hand.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "file_copy.h"
#include "zvsrv2_control.h"

namespace {

// The output stream is a local of the constructor, so its destructor has flushed and closed the 32
// MiB source before a benchmark opens it.
struct Files {
  Files() {
    root = std::filesystem::temp_directory_path() / "mimvola-copy-bench";
    std::filesystem::create_directories(root / "zv");
    ZvStandinSetRoot((root / "zv").string().c_str());
    source = (root / "source.bin").string();
    std::ofstream out(source, std::ios::binary);
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 32; ++i) out << block;
  }
  ~Files() { std::filesystem::remove_all(root); }
  std::filesystem::path root;
  std::string source;
};

// Built on first use, inside the first benchmark, and destroyed at normal exit, which removes the
// directory.
Files &files() {
  static Files instance;
  return instance;
}

void copy(benchmark::State &state, const std::string &target) {
  for (auto _ : state) {
    // Set up afresh for each copy, because the engine writes results into the options. With
    // everything else zero it replaces the target and neither pauses nor calls back.
    ServerFileCopyOptions options;
    std::memset(&options, 0, sizeof options);
    options.BlockSize = static_cast<DWORD>(state.range(0));
    if (!ServerFileCopyByName(files().source.c_str(), target.c_str(), &options)) state.SkipWithError("copy failed");
  }
  // 32 << 20 must match the 32 blocks of 1 << 20 bytes written above. At 4096 bytes a copy takes
  // 8192 data reads, at 262144 only 128.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (32 << 20));
}

void LocalToLocal(benchmark::State &state) { copy(state, (files().root / "target.bin").string()); }
void LocalToServer(benchmark::State &state) { copy(state, "zv:\\target.bin"); }

BENCHMARK(LocalToLocal)->Arg(4096)->Arg(16384)->Arg(262144)->Unit(benchmark::kMillisecond);
BENCHMARK(LocalToServer)->Arg(4096)->Arg(16384)->Arg(262144)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
