// Show tests run on a 320 x 240 headless display with a fresh Windows
// directory, a clock the test sets, and pictures written by the test:
// solid 24-bit BMPs of chosen sizes and colours.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "picture/display_mapper.h"
#include "picture/picture_store.h"
#include "platform/backends/backends.h"
#include "platform/gdi/display.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "shell/input_watch.h"
#include "shell/program.h"
#include "show/list/picture_list.h"
#include "show/saver_window.h"
#include "support/temp_home.h"

inline int32_t gTestNow = 1000;
inline int32_t TestClock() { return gTestNow; }

// A bottom-up 24-bit BMP of one colour.
inline void WriteSolidBmp(const std::filesystem::path& path, int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  const int stride = (width * 3 + 3) & ~3;
  const uint32_t size = 54 + uint32_t(stride) * uint32_t(height);
  std::vector<uint8_t> f(size, 0);
  auto put16 = [&f](int at, uint32_t v) { f[at] = uint8_t(v); f[at + 1] = uint8_t(v >> 8); };
  auto put32 = [&](int at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(width));
  put32(22, uint32_t(height));
  put16(26, 1);
  put16(28, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &f[54 + y * stride + x * 3];
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
}

class ShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = MakeTempHome("show");
    ASSERT_FALSE(home.empty());
    pictures = home / "pictures";
    std::filesystem::create_directories(pictures);
    // Marks the one-time legacy import done, so the INI file holds only what
    // each test writes.
    std::ofstream(home / "REG.DAT") << "PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n";
    ConfigureDisplay(320, 240, 24);
    InstallHost(HeadlessHost());
    ResetWindowLayer();
    SetQueueRestMicroseconds(0);
    SetHeadlessCursorPos(0, 0);
    gInputWatch.password.clear();
    gInputWatch.TypedText[0] = 0;
    BuildErrorShares();
    SetUpRowBitmapInfo();
    gPictureList.Clear();
    gPictureStore = PictureStore::Create();
    gDisplayMapper = DisplayMapper::Create();
    gMapperState.displayPalette = nullptr;
    gTestNow = 1000;
    SetClockSource(&TestClock);
  }
  void TearDown() override {
    SetClockSource(nullptr);
    ResetWindowLayer();
    if (gMapperState.displayPalette) DeleteObject(gMapperState.displayPalette);
    gMapperState.displayPalette = nullptr;
    DisplayMapper::Destroy(gDisplayMapper);
    PictureStore::Destroy(gPictureStore);
    gDisplayMapper = nullptr;
    gPictureStore = nullptr;
    gPictureList.Clear();
    std::filesystem::remove_all(home);
  }

  // Pivora.INI with the pictures folder as root and the given extra lines.
  void WriteIni(const std::string& lines) {
    std::ofstream(home / "Pivora.INI") << "[Pivora]\r\nRootDirectory=" << pictures.string() << "\r\n" << lines;
    LoadSettings("Pivora", &gSettings);
  }

  // Drops what showing the window queued.
  static void DrainQueue() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
    }
  }

  static uint32_t PixelAt(int x, int y) {
    const std::vector<uint8_t> rgb = DisplayToRgb();
    const size_t at = (size_t(y) * size_t(TheDisplay().width) + size_t(x)) * 3;
    return uint32_t(rgb[at]) << 16 | uint32_t(rgb[at + 1]) << 8 | rgb[at + 2];
  }

  std::filesystem::path home;
  std::filesystem::path pictures;
};
