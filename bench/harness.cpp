#include "harness.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace bench {

namespace {

struct RoundResult {
  bool ok = false;
  double secondsPerRun = 0;
  long peakKiB = 0;
};

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs `runs` runs (at least one; 0 asks the child to find how many fill a
// round) in a child process; its time per run and its peak resident size.
RoundResult RunRound(const Side &side, long runs, double roundSeconds) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    close(pipeEnds[0]);
    if (side.prepare) side.prepare();
    double result[2] = {-1, 0};
    // Without a count, batches that double until the round is full; the
    // clock is read between batches only, so that short runs are not timed
    // by the clock's own cost.
    long done = 0, batch = runs > 0 ? runs : 1;
    const double start = Now();
    double elapsed = 0;
    bool ok = true;
    while (ok && (done == 0 || (runs == 0 && elapsed < roundSeconds))) {
      for (long i = 0; ok && i < batch; ++i) ok = side.run();
      done += batch;
      batch *= 2;
      elapsed = Now() - start;
    }
    if (ok) {
      result[0] = elapsed / done;
      result[1] = static_cast<double>(done);
    }
    ssize_t ignored = write(pipeEnds[1], result, sizeof result);
    (void)ignored;
    _exit(0);
  }
  close(pipeEnds[1]);
  double result[2] = {-1, 0};
  const bool got = read(pipeEnds[0], result, sizeof result) == static_cast<ssize_t>(sizeof result);
  close(pipeEnds[0]);
  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  RoundResult round;
  round.ok = got && result[0] > 0 && WIFEXITED(status);
  round.secondsPerRun = result[0];
  round.peakKiB = usage.ru_maxrss;
  return round;
}

struct Summary {
  double min = 0, median = 0, max = 0;  // speeds
  long peakKiB = 0;
};

Summary Summarise(std::vector<double> speeds, long peakKiB) {
  std::sort(speeds.begin(), speeds.end());
  Summary s;
  s.min = speeds.front();
  s.max = speeds.back();
  const size_t n = speeds.size();
  s.median = n % 2 ? speeds[n / 2] : (speeds[n / 2 - 1] + speeds[n / 2]) / 2;
  s.peakKiB = peakKiB;
  return s;
}

std::string Speed(double value, bool bytes) {
  char text[32];
  if (bytes)
    std::snprintf(text, sizeof text, value < 1e7 ? "%.1f" : "%.0f", value / 1e6);
  else
    std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

std::string Cell(const Summary &s, bool bytes) {
  return Speed(s.median, bytes) + " (" + Speed(s.min, bytes) + "-" + Speed(s.max, bytes) + ")";
}

}  // namespace

void PrintHeader(const std::string &title) {
  std::printf("\n%s\n", title.c_str());
  std::printf("%-44s %-36s %-22s %6s  %-26s %s\n", "workload", "side", "median (min-max)", "ratio", "goal",
              "peak memory");
}

namespace {

// "goal >= 1.30 met" or "... NOT MET"; for a floor, the time the goal
// allows: "time <= 1.20x floor met".
std::string GoalCell(double ratio, double goal, bool floor) {
  if (goal <= 0) return "";
  char text[48];
  const char *verdict = ratio >= goal * (1 - 1e-9) ? "met" : "NOT MET";
  if (floor)
    std::snprintf(text, sizeof text, "time <= %.2fx floor %s", 1 / goal, verdict);
  else
    std::snprintf(text, sizeof text, "goal >= %.2f %s", goal, verdict);
  return text;
}

std::string Peak(long kiB) {
  char text[24];
  std::snprintf(text, sizeof text, "%.1f MiB", kiB / 1024.0);
  return text;
}

}  // namespace

Result Measure(const Workload &workload, const Settings &settings) {
  if (!settings.filter.empty() && workload.name.find(settings.filter) == std::string::npos) return {};
  const bool bytes = workload.bytes > 0;
  std::vector<const Side *> sides{&workload.ours};
  for (const auto &reference : workload.references) sides.push_back(&reference.side);
  const size_t count = sides.size();
  // The first round of each side finds how many runs fill a round; the
  // later ones repeat that many.
  std::vector<long> runs(count, 0), peak(count, 0);
  std::vector<std::vector<double>> speeds(count);
  int rounds = settings.rounds;
  for (int round = 0; round <= rounds; ++round) {
    for (size_t s = 0; s < count; ++s) {
      const RoundResult r = RunRound(*sides[s], runs[s], settings.roundSeconds);
      if (!r.ok) {
        std::printf("%-44s %s failed\n", workload.name.c_str(), sides[s]->name.c_str());
        return {};
      }
      if (round == 0) {
        // A warm-up round: it only sets the number of runs.
        runs[s] = std::max(1L, static_cast<long>(settings.roundSeconds / r.secondsPerRun));
        const int affordable = static_cast<int>(settings.sideSeconds / (runs[s] * r.secondsPerRun));
        rounds = std::max(1, std::min(rounds, affordable));
        continue;
      }
      speeds[s].push_back((bytes ? workload.bytes : 1.0) / r.secondsPerRun);
      peak[s] = std::max(peak[s], r.peakKiB);
    }
  }
  std::vector<Summary> summary;
  for (size_t s = 0; s < count; ++s) summary.push_back(Summarise(speeds[s], peak[s]));
  const std::string slow = rounds < settings.rounds ? "  (" + std::to_string(rounds) + " rounds: slow)" : "";
  std::printf("%-44s %-36s %-22s %6s  %-26s %s%s\n", workload.name.c_str(), sides[0]->name.c_str(),
              Cell(summary[0], bytes).c_str(), "", "", Peak(summary[0].peakKiB).c_str(), slow.c_str());
  Result result{true, {}, (bytes ? workload.bytes : 1.0) / summary[0].median};
  for (size_t r = 0; r < workload.references.size(); ++r) {
    const Summary &theirs = summary[r + 1];
    const double ratio = summary[0].median / theirs.median;
    result.ratios.push_back(ratio);
    const bool isFloor = static_cast<int>(r) == workload.floor;
    std::printf("%-44s %-36s %-22s %5.2fx  %-26s %s\n", "", workload.references[r].side.name.c_str(),
                Cell(theirs, bytes).c_str(), ratio, GoalCell(ratio, workload.references[r].goal, isFloor).c_str(),
                Peak(theirs.peakKiB).c_str());
    // Out of the layout's reach: the floor alone is slower than the
    // anchor, or does not reach a reference's goal. A goal missed within
    // reach says how close to the floor ours would have to come.
    if (workload.floor < 0 || isFloor) continue;
    const double floorSpeed = summary[workload.floor + 1].median, floorRatio = floorSpeed / theirs.median;
    const double goal = workload.references[r].goal;
    if (goal > 0 && floorRatio < goal)
      std::printf("%-44s %-36s out of the layout's reach: the floor alone (%s) is %.3fx this\n", "", "",
                  Speed(floorSpeed, bytes).c_str(), floorRatio);
    else if (goal > 0 && ratio < goal)
      std::printf("%-44s %-36s within the layout's reach: the floor is %.3fx this; ours would need %.3f of the "
                  "floor's speed and runs at %.3f\n",
                  "", "", floorRatio, goal / floorRatio, summary[0].median / floorSpeed);
    else if (r == 0 && floorRatio < 1)
      std::printf("%-44s %-36s the floor alone (%s) is already below this anchor (%s)\n", "", "",
                  Speed(floorSpeed, bytes).c_str(), Speed(theirs.median, bytes).c_str());
  }
  return result;
}

}  // namespace bench
