// The directory walk over generated trees of 100,000 and 1,000,000 pictures
// (folders of 100 hard links to a few files, two levels deep, in /tmp),
// against `find` on the same tree: the list's own scan (polling input before
// every entry) and the show's walk beside the show (a worker thread, its
// folders handed over to the list).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "settings/settings.h"
#include "show/list/picture_feed.h"
#include "show/list/picture_list.h"

namespace fs = std::filesystem;

namespace {

// snprintf rather than string concatenation: g++ 12 warns falsely on the latter.
std::string Name(const char* prefix, int n) {
  char text[32];
  snprintf(text, sizeof text, "%s%d", prefix, n);
  return text;
}

// A file may have 65,000 links at most: each 50,000 links get a file of their own.
std::map<int, fs::path> trees;

const fs::path& Tree(int files) {
  fs::path& r = trees[files];
  if (!r.empty()) return r;
  r = fs::temp_directory_path() / Name(Name("pivora_walk_bench_", getpid()).c_str(), files);
  const int months = files / 100 >= 10000 ? 100 : 50;
  for (int n = 0; n < files; ++n) {
    const fs::path dir = r / Name("y", n / 100 / months) / Name("m", n / 100 % months);
    if (n % 100 == 0) fs::create_directories(dir);
    const fs::path source = r / Name("source", n / 50000);
    if (n % 50000 == 0) std::ofstream(source.string() + ".dat") << "x";
    fs::create_hard_link(source.string() + ".dat", dir / (Name("pic", n % 100) + ".jpg"));
  }
  return r;
}

void ExpectAll(benchmark::State& state) {
  if (gPictureList.Count() != state.range(0)) state.SkipWithError("not every picture was found");
}

void Scan(benchmark::State& state) {
  const std::string root = Tree(static_cast<int>(state.range(0))).string() + "/";
  gSaverOptions = SaverOptions{1, 1, 1, 0, 0, 1};
  for (auto _ : state) {
    gPictureList.Clear();
    gPictureList.ScanDirectory(nullptr, 5, root.c_str());
    ExpectAll(state);
  }
  state.counters["list_MB"] = static_cast<double>(gPictureList.entries.Bytes()) / 1e6;
  gPictureList.Clear();
}

// From the start of the worker to the whole list in the show's hands.
void WalkBeside(benchmark::State& state) {
  const std::string root = Tree(static_cast<int>(state.range(0))).string() + "/";
  gSaverOptions = SaverOptions{1, 1, 1, 1, 0, 1};
  for (auto _ : state) {
    PictureFeed feed;
    feed.Start(nullptr, root);
    while (!feed.Take()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ExpectAll(state);
  }
  state.counters["list_MB"] = static_cast<double>(gPictureList.entries.Bytes()) / 1e6;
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
  const std::string command = "find " + Tree(static_cast<int>(state.range(0))).string() + " > /dev/null";
  const double before = ChildCpuMs();
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("find failed");
  state.counters["child_cpu_ms"] = (ChildCpuMs() - before) / static_cast<double>(state.iterations());
}

BENCHMARK(Scan)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WalkBeside)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Find)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [files, root] : trees) fs::remove_all(root);
  return 0;
}
