// The directory walk over a generated tree of 100,000 pictures (1,000 folders
// of 100 files, two levels deep, in /tmp), against `find` on the same tree.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "settings/settings.h"
#include "show/picture_list.h"

namespace fs = std::filesystem;

namespace {

// snprintf rather than string concatenation: g++ 12 warns falsely on the latter.
std::string Name(const char* prefix, int n) {
  char text[32];
  snprintf(text, sizeof text, "%s%d", prefix, n);
  return text;
}

const fs::path& Tree() {
  static const fs::path root = [] {
    fs::path r = fs::temp_directory_path() / Name("pivora_walk_bench_", getpid());
    for (int a = 0; a < 10; ++a)
      for (int b = 0; b < 100; ++b) {
        fs::path dir = r / Name("d", a) / Name("e", b);
        fs::create_directories(dir);
        for (int f = 0; f < 100; ++f) std::ofstream(dir / (Name("pic", f) + ".jpg"));
      }
    return r;
  }();
  return root;
}

void Walk(benchmark::State& state) {
  const std::string root = Tree().string() + "/";
  gSaverOptions = SaverOptions{1, 1, 1, 0, 0, 1};
  for (auto _ : state) {
    gPictureList.Clear();
    gPictureList.ScanDirectory(nullptr, 5, root.c_str());
    if (gPictureList.Count() != 100000) state.SkipWithError("not every picture was found");
  }
  gPictureList.Clear();
}

// The child's processor time, since the benchmark's own CPU column misses it.
double ChildCpuMs() {
  rusage u;
  getrusage(RUSAGE_CHILDREN, &u);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

void Find(benchmark::State& state) {
  const std::string command = "find " + Tree().string() + " > /dev/null";
  const double before = ChildCpuMs();
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("find failed");
  state.counters["child_cpu_ms"] = (ChildCpuMs() - before) / static_cast<double>(state.iterations());
}

BENCHMARK(Walk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Find)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(Tree());
  return 0;
}
