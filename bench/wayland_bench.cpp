// Presenting one 1920 x 1080 frame on the wayland host (conversion into a
// shared-memory buffer, attach, damage, commit) against the yardstick of
// converting the same display to RGB alone, as the X11 host starts its
// present. Needs a compositor (WAYLAND_DISPLAY); bench/wayland_idle.sh runs
// it under a headless sway. Each timed present is followed, untimed, by a
// round trip, so that the compositor hands a buffer back before the next.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/backends/backends.h"
#include "platform/backends/wayland/host.h"
#include "platform/gdi/display.h"

namespace {

void FillDisplay() {
  VirtualDisplay& display = TheDisplay();
  for (size_t i = 0; i < display.pixels.size(); ++i) display.pixels[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
}

void BM_WaylandPresent(benchmark::State& state) {
  const Host& host = WaylandHost();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    host.window.present();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    wl_display_roundtrip(Wayland().display);
  }
}
BENCHMARK(BM_WaylandPresent)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Yardstick_DisplayToRgb(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DisplayToRgb());
}
BENCHMARK(BM_Yardstick_DisplayToRgb)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("WAYLAND_DISPLAY")) {
    std::printf("wayland_bench: no WAYLAND_DISPLAY, nothing measured\n");
    return 0;
  }
  HostOptions options;
  const Host& host = WaylandHost();
  if (!host.start(options)) return 1;
  std::printf("display %d x %d\n", TheDisplay().width, TheDisplay().height);
  FillDisplay();
  WindowObject window;
  window.onDisplay = true;
  host.window.windowShown(&window);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  host.window.windowDestroyed(&window);
  return host.stop();
}
