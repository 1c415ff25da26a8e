// The settings file at its 16 MB cap (4,194,254 lines of "a=1" after the
// program's section): parsing it and looking up the forty keys a start
// reads, then thirty changed keys written back as one text, against the
// yardstick of reading the file whole, which every start must do anyway.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos.h"
#include "platform/profile_text.h"

namespace {

const std::string& LargeText() {
  static std::string text;
  if (text.empty()) {
    text = "[Pivora]\nDelayTime=5\nZoomFactor=3\n";
    while (text.size() + 4 <= (16u << 20) - 200) text += "a=1\n";
  }
  return text;
}

const std::string& LargeFile() {
  static std::string path;
  if (path.empty()) {
    path = (std::filesystem::temp_directory_path() / ("pivora_profile_bench_" + std::to_string(getpid()))).string();
    std::ofstream(path, std::ios::binary) << LargeText();
  }
  return path;
}

std::string KeyName(int k) {
  char name[16];
  std::snprintf(name, sizeof name, "Key%d", k);
  return name;
}

void BM_ReadWholeFile(benchmark::State& state) {
  for (auto _ : state) {
    std::string text;
    if (ReadWholeFile(LargeFile(), &text) != ReadResult::Read) state.SkipWithError("not read");
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_ReadWholeFile)->Unit(benchmark::kMillisecond);

void BM_ParseAndLookUpFortyKeys(benchmark::State& state) {
  for (auto _ : state) {
    ProfileText profile(LargeText());
    const int section = profile.FindSection("pivora");
    std::string value;
    for (int k = 0; k < 40; ++k) profile.FindValue(section, KeyName(k), &value);
    if (!profile.FindValue(section, "zoomfactor", &value) || value != "3") state.SkipWithError("wrong value");
  }
}
BENCHMARK(BM_ParseAndLookUpFortyKeys)->Unit(benchmark::kMillisecond);

void BM_ThirtyWritesOneText(benchmark::State& state) {
  ProfileText profile(LargeText());
  int round = 0;
  for (auto _ : state) {
    for (int k = 0; k < 30; ++k) profile.SetValue("Pivora", KeyName(k), std::to_string(round));
    benchmark::DoNotOptimize(profile.Commit().data());
    ++round;
  }
}
BENCHMARK(BM_ThirtyWritesOneText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::filesystem::remove(LargeFile());
  return 0;
}
