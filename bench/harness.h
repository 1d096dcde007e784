// Side-by-side measurement: a workload runs ours and an anchor's version of
// the same work in alternating rounds, each round in a child process of its
// own (so that its peak memory is its own), and prints one line with the
// speeds of both, min/median/max over the rounds, the ratio of the medians
// and the peak memory.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace bench {

struct Side {
  std::string name;
  // One run of the work; false stops the workload as failed.
  std::function<bool()> run;
};

struct Workload {
  std::string name;
  // What one run processes, for the speed: bytes (0: the speed is runs per
  // second).
  double bytes = 0;
  Side ours, theirs;
  // The ratio ours / theirs the workload is to reach (0: none).
  double goal = 0;
};

struct Settings {
  int rounds = 5;
  // Each round repeats the run until it has lasted this long.
  double roundSeconds = 0.2;
  // A side whose single run is slow gets fewer rounds, so that its rounds
  // take about this long in all (one round at least).
  double sideSeconds = 30;
  // Only the workloads whose name holds this text (all when empty).
  std::string filter;
};

// Prints the header of a table of workloads.
void PrintHeader(const std::string &title);

// "goal >= 1.00 met" or "... NOT MET"; empty without a goal.
std::string GoalCell(double ratio, double goal);
struct Result {
  bool ok = false;
  double ratio = 0;            // median speeds: ours / theirs
  double oursMedianSeconds = 0;  // per run
};

// Measures and prints one workload.
Result Measure(const Workload &workload, const Settings &settings);

}  // namespace bench
