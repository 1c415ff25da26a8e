// Processor time of one empty pass of the message loop (PeekMessage finding
// nothing and resting), beside a bare 1 ms sleep of this machine as the
// yardstick: the rest itself sets the floor of what a waiting show costs.
#include <benchmark/benchmark.h>
#include <time.h>

#include "platform/backends/backends.h"
#include "platform/gdi/display.h"
#include "platform/window/window.h"
#include "platform/windows.h"

namespace {

void BM_BareSleep1ms(benchmark::State& state) {
  timespec ts{0, 1000000};
  for (auto _ : state) nanosleep(&ts, nullptr);
}
BENCHMARK(BM_BareSleep1ms)->Unit(benchmark::kMicrosecond)->Iterations(3000);

void BM_EmptyPeekMessage(benchmark::State& state) {
  ConfigureDisplay(640, 480, 24);
  InstallHost(HeadlessHost());
  MSG msg;
  for (auto _ : state) benchmark::DoNotOptimize(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}
BENCHMARK(BM_EmptyPeekMessage)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();
