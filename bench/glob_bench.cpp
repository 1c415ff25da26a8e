// Exclusion patterns against file names: the many-star pattern that the
// backtracking matcher never finished against 200 letters, and an everyday
// one, against the C library's fnmatch with case folded as the yardstick.
#include <benchmark/benchmark.h>
#include <fnmatch.h>

#include <string>

#include "show/list/picture_walk.h"

namespace {

struct Case {
  const char* pattern;
  std::string name;
};

const Case kCases[] = {{"*a*a*a*a*a*a*a*a*b", std::string(200, 'a')},
                       {"*thumb*", "IMG_20261216_142233_thumbnail_copy.jpg"}};

void BM_GlobMatches(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(GlobMatches(c.pattern, c.name.c_str()));
}
BENCHMARK(BM_GlobMatches)->Arg(0)->Arg(1);

void BM_Fnmatch(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(fnmatch(c.pattern, c.name.c_str(), FNM_CASEFOLD));
}
BENCHMARK(BM_Fnmatch)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
