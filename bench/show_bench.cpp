// The show window: one picture drawn on a 1920 x 1080 screen at each display
// depth (colour triples and palette indexes, the store already decoded),
// beside a plain copy of one 24-bit screen as the yardstick; and the time
// from building the window to the first drawn picture of samples/.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "decode/decode.h"
#include "picture/display_mapper.h"
#include "picture/picture_store.h"
#include "platform/backends/backends.h"
#include "platform/gdi/display.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "shell/program.h"
#include "show/list/picture_list.h"
#include "show/saver_window.h"

namespace fs = std::filesystem;

namespace {

// A bottom-up BMP with diagonal colour ramps: 24 bits, or 8 bits over a
// 256-entry ramp palette.
void WriteRampBmp(const fs::path& path, int w, int h, int bits) {
  const int stride = (w * bits / 8 + 3) & ~3;
  const int paletteBytes = bits == 8 ? 1024 : 0;
  const uint32_t offset = 54 + paletteBytes, size = offset + uint32_t(stride) * uint32_t(h);
  std::vector<uint8_t> f(size, 0);
  auto put = [&f](int at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f[at + i] = uint8_t(v >> (8 * i));
  };
  f[0] = 'B', f[1] = 'M';
  put(2, size, 4), put(10, offset, 4), put(14, 40, 4), put(18, uint32_t(w), 4), put(22, uint32_t(h), 4);
  put(26, 1, 2), put(28, uint32_t(bits), 2);
  for (int i = 0; bits == 8 && i < 256; ++i) put(54 + 4 * i, uint32_t(i) | uint32_t(255 - i) << 8 | uint32_t(i / 2) << 16, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &f[offset + y * stride + x * bits / 8];
      if (bits == 8) {
        p[0] = uint8_t((x + y) / 12);
      } else {
        p[0] = uint8_t(x * 255 / w), p[1] = uint8_t(y * 255 / h), p[2] = uint8_t((x + y) * 255 / (w + h));
      }
    }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
}

// A Windows directory of its own with an INI naming the root and settings.
struct ShowSetup {
  fs::path home;
  explicit ShowSetup(const std::string& root, const char* extra) {
    char pattern[] = "/tmp/pivora-show-bench-XXXXXX";
    home = mkdtemp(pattern);
    setenv("PIVORA_HOME", home.c_str(), 1);
    std::ofstream(home / "REG.DAT") << "PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n";
    std::ofstream(home / "Pivora.INI") << "[Pivora]\r\nRootDirectory=" << root << "\r\nDelayTime=0\r\n" << extra;
    SetFreeSpaceOverride(1u << 30);
    BuildErrorShares();
    SetUpRowBitmapInfo();
    InstallHost(HeadlessHost());
    SetQueueRestMicroseconds(0);
    gPictureList.Clear();
    LoadSettings("Pivora", &gSettings);
    gPictureStore = PictureStore::Create();
    gDisplayMapper = DisplayMapper::Create();
  }
  ~ShowSetup() {
    if (gMapperState.displayPalette) DeleteObject(gMapperState.displayPalette);
    gMapperState.displayPalette = nullptr;
    DisplayMapper::Destroy(gDisplayMapper);
    PictureStore::Destroy(gPictureStore);
    gPictureList.Clear();
    ResetWindowLayer();
    fs::remove_all(home);
  }
};

// range(0): display depth; range(1): 3 for colour triples, 1 for indexes.
void BM_DrawPicture1920x1080(benchmark::State& state) {
  const int depth = int(state.range(0)), bpp = int(state.range(1));
  ConfigureDisplay(1920, 1080, depth);
  ShowSetup setup("", "AutoScale=1\r\n");
  const fs::path picture = setup.home / "ramp.bmp";
  WriteRampBmp(picture, 1920, 1080, bpp == 3 ? 24 : 8);
  LoadSettings("Pivora", &gSettings);  // defaults follow the display depth
  SaverWindow w(nullptr, "Pivora");
  w.Create();
  DecodePicture(picture.c_str(), gPictureStore, w.HWindow, &gSettings);
  for (auto _ : state) w.DrawPicture(GetDC(w.HWindow));
  state.SetLabel(bpp == 3 ? "colour triples" : "palette indexes");
}
BENCHMARK(BM_DrawPicture1920x1080)
    ->ArgsProduct({{1, 4, 8, 16, 24}, {3, 1}})
    ->Unit(benchmark::kMillisecond);

// Yardstick: one 1920 x 1080 x 3 screen copied with memcpy.
void BM_CopyScreen1920x1080x24(benchmark::State& state) {
  std::vector<uint8_t> from(1920 * 1080 * 3, 0x5A), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
  }
}
BENCHMARK(BM_CopyScreen1920x1080x24)->Unit(benchmark::kMillisecond);

// Building the window (options and the walk of samples/), creating it and
// the first tick, which decodes the first sample and draws it.
void BM_StartToFirstPicture(benchmark::State& state) {
  ConfigureDisplay(1920, 1080, 24);
  ShowSetup setup(std::string(PIVORA_SOURCE_DIR) + "/samples", "AutoScale=1\r\n");
  for (auto _ : state) {
    gPictureList.Clear();
    SaverWindow w(nullptr, "Pivora");
    w.Create();
    w.ShowTick();
  }
}
BENCHMARK(BM_StartToFirstPicture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
