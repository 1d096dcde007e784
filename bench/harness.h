// Side-by-side measurement: a workload runs ours and one or more references
// doing the same work in alternating rounds, each round in a child process
// of its own (so that its peak memory is its own), and prints our speed,
// then a line for each reference with its speed, min/median/max over the
// rounds, the ratio of the medians, the goal and the peak memory.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Side {
  std::string name;
  // One run of the work; false stops the workload as failed.
  std::function<bool()> run;
  // Made ready in each round's process before its runs are timed (none
  // when empty): what the side needs but does not measure.
  std::function<void()> prepare = {};
};

struct Reference {
  Side side;
  // The ratio ours / this reference the workload is to reach (0: none).
  double goal = 0;
};

struct Workload {
  std::string name;
  // What one run processes, for the speed: bytes (0: the speed is runs per
  // second).
  double bytes = 0;
  Side ours;
  std::vector<Reference> references;
  // With a floor among the references (its index, -1: none): a plain loop
  // doing only the work our design needs. Where it runs slower than the
  // first reference (the anchor), no parse can reach the anchor, and the
  // anchor's line says so with both figures.
  int floor = -1;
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

// The speed ratio that stands for taking at most `times` the floor's time.
inline double AtMostTimesFloor(double times) { return 1 / times; }

struct Result {
  bool ok = false;
  std::vector<double> ratios;    // median speeds: ours / each reference
  double oursMedianSeconds = 0;  // per run
};

// Measures and prints one workload.
Result Measure(const Workload &workload, const Settings &settings);

}  // namespace bench
