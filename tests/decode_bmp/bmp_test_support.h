// Shared pieces of the BMP reader and decode driver tests: a fresh store and
// PIVORA_HOME per test, files built from byte lists, and reading back what the
// store holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "decode/decode.h"
#include "platform/system.h"

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes* b, int v) {
  b->push_back(static_cast<uint8_t>(v));
  b->push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes* b, int64_t v) {
  Put16(b, static_cast<int>(v & 0xFFFF));
  Put16(b, static_cast<int>((v >> 16) & 0xFFFF));
}

// A file with a Windows header of the given size (40, 108 or 124): "BM",
// sizes, the 40-byte fields, then the red, green, blue (and alpha) masks,
// which a 40-byte header carries after itself and the longer ones inside
// (rest zero), then the colour table bytes and the pixel bytes as given.
inline Bytes BmpWithHeader(int headerSize, int width, int height, int bits, int compression, int used,
                           const std::vector<uint32_t>& masks, const Bytes& table, const Bytes& pixels) {
  Bytes info;
  Put32(&info, headerSize);
  Put32(&info, width);
  Put32(&info, height);
  Put16(&info, 1);
  Put16(&info, bits);
  Put32(&info, compression);
  Put32(&info, static_cast<int64_t>(pixels.size()));
  Put32(&info, 2835);
  Put32(&info, 2835);
  Put32(&info, used);
  Put32(&info, 0);
  for (uint32_t m : masks) Put32(&info, m);
  if (static_cast<int>(info.size()) < headerSize) info.resize(headerSize, 0);
  info.insert(info.end(), table.begin(), table.end());
  Bytes b = {'B', 'M'};
  const int offset = 14 + static_cast<int>(info.size());
  Put32(&b, offset + static_cast<int64_t>(pixels.size()));
  Put32(&b, 0);
  Put32(&b, offset);
  b.insert(b.end(), info.begin(), info.end());
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// The 40-byte header without masks: the pixel data offset is 54 + table size.
inline Bytes Bmp40(int width, int height, int bits, int compression, int used, const Bytes& table,
                   const Bytes& pixels) {
  return BmpWithHeader(40, width, height, bits, compression, used, {}, table, pixels);
}

// n colour-table entries of four bytes: entry i is blue i, green 2i, red 3i.
inline Bytes Table(int n) {
  Bytes t;
  for (int i = 0; i < n; ++i) t.insert(t.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 0});
  return t;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = std::filesystem::temp_directory_path() / ("pivora_e_" + std::to_string(getpid()) + "_" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    setenv("PIVORA_HOME", dir_.c_str(), 1);
    SetFreeSpaceOverride(1u << 30);  // nothing sub-sampled unless a test asks
    store_ = PictureStore::Create();
    ASSERT_NE(store_, nullptr);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  void TearDown() override {
    PictureStore::Destroy(store_);
    SetFreeSpaceOverride(0);
    std::filesystem::remove_all(dir_);
  }

  std::string Write(const std::string& name, const Bytes& bytes) {
    std::filesystem::path p = dir_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return p.string();
  }

  // Runs the reader on the bytes through a memory stream, as the driver would.
  int Read(const Bytes& bytes) {
    FILE* f = fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
    EXPECT_NE(f, nullptr);
    int result = DecodeBmp(f, store_, nullptr);
    fclose(f);
    return result;
  }

  // The first n stored bytes of row y.
  Bytes Row(int y, int n) const { return Bytes(store_->rows[y], store_->rows[y] + n); }

  bool IsPlaceholder() const {
    if (store_->width != 64 || store_->height != 48 || store_->bytesPerPixel != 1 || store_->palette.count != 2)
      return false;
    const PaletteEntry& white = store_->palette.entries[1];
    if (white.red != 255 || white.green != 255 || white.blue != 255) return false;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        if (store_->rows[y][x] != 1) return false;
    return true;
  }

  std::filesystem::path dir_;
  PictureStore* store_ = nullptr;
};
