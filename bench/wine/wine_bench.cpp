// The shipped i686 mimvola.dll under Wine against the floor written with
// Win32 calls: a plain loop that makes the files one parse of the message
// makes (CreateFileA CREATE_NEW, one WriteFile of each file's byte count,
// CloseHandle; DeleteFileA on each at the end), in the same directory. Under
// Wine each temporary file costs far more than natively; this shows how
// close the DLL stays to what the file layout costs there.
//   mimvola_wine_bench <work directory> <rounds> <times>:<name>=<message file> ...
// where our time may be at most <times> the floor's.
// Unix paths are read as Wine's drive Z:; ZV_BENCH_FILTER picks the
// workloads whose name holds its text.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mimvola.h"

namespace {

std::string WindowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

double Seconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Workload {
  std::string name, message, work;
  std::vector<DWORD> fileSizes;  // of the files one parse leaves in work
};

// What the floor writes, as long as the largest file: made before the
// rounds, so that no round pays for it.
std::vector<char> gFloorBytes;

bool Parse(const Workload &w) {
  HMIMEOBJECT object = CreateMimeObjectLocalFile(w.message.c_str(), "", w.work.c_str());
  if (!object) return false;
  const bool ok = GetMimePartsCount(object) > 0;
  DeleteMimeObject(object);
  return ok;
}

// One parse, and the sizes of the files it made (all the work directory
// holds, as it starts empty).
bool Learn(Workload &w) {
  HMIMEOBJECT object = CreateMimeObjectLocalFile(w.message.c_str(), "", w.work.c_str());
  if (!object) return false;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((w.work + "*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      w.fileSizes.push_back(found.nFileSizeLow);
      if (gFloorBytes.size() < found.nFileSizeLow) gFloorBytes.resize(found.nFileSizeLow, 'x');
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  DeleteMimeObject(object);
  return !w.fileSizes.empty();
}

bool Floor(const Workload &w) {
  const std::vector<char> &bytes = gFloorBytes;
  bool ok = true;
  char name[MAX_PATH];
  for (size_t i = 0; i < w.fileSizes.size(); ++i) {
    std::snprintf(name, sizeof name, "%sfloor%u.tmp", w.work.c_str(), static_cast<unsigned>(i));
    HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD wrote = 0;
    if (w.fileSizes[i] && (!WriteFile(file, bytes.data(), w.fileSizes[i], &wrote, nullptr) || wrote != w.fileSizes[i]))
      ok = false;
    CloseHandle(file);
  }
  for (size_t i = 0; i < w.fileSizes.size(); ++i) {
    std::snprintf(name, sizeof name, "%sfloor%u.tmp", w.work.c_str(), static_cast<unsigned>(i));
    if (!DeleteFileA(name)) ok = false;
  }
  return ok;
}

// Runs per second over one round of `runs` runs; 0 on a failed run.
template <typename Run>
double Round(Run run, long runs) {
  const double start = Seconds();
  for (long i = 0; i < runs; ++i)
    if (!run()) return 0;
  return runs / (Seconds() - start);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: mimvola_wine_bench <work directory> <rounds> <times>:<name>=<message> ...\n");
    return 2;
  }
  std::string work = WindowsPath(argv[1]);
  if (work.back() != '\\') work += '\\';
  const int rounds = std::max(1, std::atoi(argv[2]));
  const char *filter = std::getenv("ZV_BENCH_FILTER");
  std::printf("%-44s %-36s %-22s %6s  %s\n", "workload", "side", "median (min-max)", "ratio", "goal");
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t colon = arg.find(':'), equals = arg.find('=');
    const double times = std::atof(arg.c_str());
    if (colon == std::string::npos || equals == std::string::npos || equals < colon || times <= 0) {
      std::fprintf(stderr, "not <times>:<name>=<message>: %s\n", argv[i]);
      return 2;
    }
    Workload w{arg.substr(colon + 1, equals - colon - 1), WindowsPath(arg.substr(equals + 1)), work, {}};
    if (filter && *filter && w.name.find(filter) == std::string::npos) continue;
    if (!Learn(w)) {
      std::printf("%-44s the parse failed\n", w.name.c_str());
      return 1;
    }
    // Rounds of about 0.3 s, the two sides alternating.
    auto parse = [&] { return Parse(w); };
    auto floor = [&] { return Floor(w); };
    const double start = Seconds();
    if (!parse()) return 1;
    const long runs = std::max(1L, static_cast<long>(0.3 / (Seconds() - start)));
    std::vector<double> ours, theirs;
    for (int r = 0; r < rounds; ++r) {
      ours.push_back(Round(parse, runs));
      theirs.push_back(Round(floor, runs));
      if (ours.back() <= 0 || theirs.back() <= 0) {
        std::printf("%-44s a run failed\n", w.name.c_str());
        return 1;
      }
    }
    const double ratio = Median(ours) / Median(theirs);
    auto cell = [](const std::vector<double> &v) {
      char text[64];
      std::snprintf(text, sizeof text, "%.0f (%.0f-%.0f)", Median(v), *std::min_element(v.begin(), v.end()),
                    *std::max_element(v.begin(), v.end()));
      return std::string(text);
    };
    std::printf("%-44s %-36s %-22s\n", w.name.c_str(), "ours: mimvola.dll (i686)", cell(ours).c_str());
    std::printf("%-44s %-36s %-22s %5.2fx  time <= %.2fx floor %s\n", "", "floor: Win32 file work, same files",
                cell(theirs).c_str(), ratio, times, ratio >= 1 / times ? "met" : "NOT MET");
  }
  return 0;
}
