// The groups of workloads the benchmark driver runs.
#pragma once

#include <string>

#include "harness.h"

namespace bench {

void RunCodecBenches(const Settings &settings);
// The messages made by make_workloads.py in each scratch directory (one on
// tmpfs, one on disk); every parse works in a directory beside them.
void RunMimeBenches(const Settings &settings, const std::string &tmpfsDir, const std::string &diskDir);
// A large file copied by the copy engine and by plain read/write, in both.
void RunCopyBenches(const Settings &settings, const std::string &tmpfsDir, const std::string &diskDir);

}  // namespace bench
