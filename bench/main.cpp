// The benchmark driver: zv_bench [codec] [mime] [copy], all groups without
// arguments. The MIME and copy groups read the scratch directories from
// ZV_BENCH_TMPFS and ZV_BENCH_DISK; ZV_BENCH_ROUNDS sets the rounds,
// ZV_BENCH_FILTER picks the workloads whose name holds its text.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "benches.h"

int main(int argc, char **argv) {
  bench::Settings settings;
  if (const char *rounds = std::getenv("ZV_BENCH_ROUNDS")) settings.rounds = std::max(1, std::atoi(rounds));
  if (const char *filter = std::getenv("ZV_BENCH_FILTER")) settings.filter = filter;
  const char *tmpfs = std::getenv("ZV_BENCH_TMPFS");
  const char *disk = std::getenv("ZV_BENCH_DISK");
  auto wanted = [&](const char *group) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i)
      if (!std::strcmp(argv[i], group)) return true;
    return false;
  };
  std::printf("%d rounds a workload, each round in a process of its own; ratio = our median speed / the reference's; "
              "built %s\n",
              settings.rounds, ZV_BENCH_BUILD);
  if (wanted("codec")) bench::RunCodecBenches(settings);
  if ((wanted("mime") || wanted("copy")) && (!tmpfs || !disk)) {
    std::fprintf(stderr, "ZV_BENCH_TMPFS and ZV_BENCH_DISK must name the scratch directories\n");
    return 2;
  }
  if (wanted("mime")) bench::RunMimeBenches(settings, tmpfs, disk);
  if (wanted("copy")) bench::RunCopyBenches(settings, tmpfs, disk);
  return 0;
}
