// Shared pieces of the GIF reader tests: a fresh store and PIVORA_HOME per
// test, a builder for small GIF files, an LZW code packer that follows the
// decoder's code-width rule, and decoding from bytes through a temporary file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "decode/decode.h"
#include "picture/picture_store.h"
#include "platform/system.h"
#include "support/temp_home.h"

using Bytes = std::vector<uint8_t>;

// Packs codes least significant bit first. Widths: s + 1 after a clear; each
// code after the first adds a table entry while fewer than 4,096 exist, and
// adding entry 2^w - 1 makes the following codes one bit wider (at most 12).
class CodePacker {
 public:
  explicit CodePacker(int minCodeSize) : s_(minCodeSize) { Reset(); }
  void Put(int code) {
    for (int i = 0; i < width_; ++i) {
      if ((code >> i) & 1) acc_ |= 1u << filled_;
      if (++filled_ == 8) Flush();
    }
    bitCount_ += width_;
    if (code == Clear()) {
      Reset();
    } else if (code != Clear() + 1) {
      if (first_) {
        first_ = false;
      } else if (next_ < 4096) {
        if (next_ == (1 << width_) - 1 && width_ < 12) ++width_;
        ++next_;
      }
    }
  }
  void PutAll(const std::vector<int>& codes) {
    for (int c : codes) Put(c);
  }
  int Clear() const { return 1 << s_; }
  int Width() const { return width_; }
  size_t BitCount() const { return bitCount_; }
  Bytes Finish() {
    if (filled_ > 0) Flush();
    return bytes_;
  }

 private:
  void Reset() {
    width_ = s_ + 1;
    next_ = (1 << s_) + 2;
    first_ = true;
  }
  void Flush() {
    bytes_.push_back(static_cast<uint8_t>(acc_));
    acc_ = 0;
    filled_ = 0;
  }
  int s_, width_ = 0, next_ = 0;
  bool first_ = true;
  uint32_t acc_ = 0;
  int filled_ = 0;
  size_t bitCount_ = 0;
  Bytes bytes_;
};

// Clear, one root code per pixel, end: a valid stream that never uses the table.
inline Bytes LiteralData(const Bytes& pixels, int minCodeSize) {
  CodePacker p(minCodeSize);
  p.Put(p.Clear());
  for (uint8_t px : pixels) p.Put(px);
  p.Put(p.Clear() + 1);
  return p.Finish();
}

// A plain LZW encoder: longest known string, one new entry per code, a clear
// before the table would fill.
inline Bytes LzwData(const Bytes& pixels, int minCodeSize) {
  CodePacker p(minCodeSize);
  const int clear = 1 << minCodeSize;
  std::map<std::pair<int, int>, int> table;
  int next = clear + 2;
  p.Put(clear);
  int current = pixels.at(0);
  for (size_t i = 1; i < pixels.size(); ++i) {
    auto it = table.find({current, pixels[i]});
    if (it != table.end()) {
      current = it->second;
      continue;
    }
    p.Put(current);
    table[{current, pixels[i]}] = next++;
    if (next == 4095) {
      p.Put(clear);
      table.clear();
      next = clear + 2;
    }
    current = pixels[i];
  }
  p.Put(current);
  p.Put(clear + 1);
  return p.Finish();
}

struct GifBuilder {
  Bytes b;
  void Add(std::initializer_list<int> bytes) {
    for (int v : bytes) b.push_back(static_cast<uint8_t>(v));
  }
  void Word(int v) { Add({v & 0xFF, (v >> 8) & 0xFF}); }
  // Signature, screen descriptor and (when packed bit 7 is set) the table bytes.
  GifBuilder& Screen(int w, int h, int packed, int background, const Bytes& table = {}) {
    Add({'G', 'I', 'F', '8', '9', 'a'});
    Word(w);
    Word(h);
    Add({packed, background, 0});
    b.insert(b.end(), table.begin(), table.end());
    return *this;
  }
  GifBuilder& SubBlocks(const Bytes& data, size_t chunk = 255) {
    for (size_t i = 0; i < data.size(); i += chunk) {
      size_t n = std::min(chunk, data.size() - i);
      b.push_back(static_cast<uint8_t>(n));
      b.insert(b.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + n));
    }
    b.push_back(0);
    return *this;
  }
  GifBuilder& Comment(const Bytes& text) {
    Add({0x21, 0xFE});
    return SubBlocks(text);
  }
  GifBuilder& GraphicControl(int flags, int index) {
    Add({0x21, 0xF9, 4, flags, 0, 0, index, 0});
    return *this;
  }
  GifBuilder& Image(int left, int top, int w, int h, int packed, const Bytes& table, int minCodeSize,
                    const Bytes& data) {
    Add({0x2C});
    Word(left);
    Word(top);
    Word(w);
    Word(h);
    Add({packed});
    b.insert(b.end(), table.begin(), table.end());
    Add({minCodeSize});
    return SubBlocks(data);
  }
  GifBuilder& Trailer() {
    Add({0x3B});
    return *this;
  }
};

// n RGB entries: entry i = (i, 2i, 3i) modulo 256.
inline Bytes RampTable(int n) {
  Bytes t;
  for (int i = 0; i < n; ++i) t.insert(t.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)});
  return t;
}

class GifTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = MakeTempHome("gif-test");
    ASSERT_FALSE(home_.empty());
    SetFreeSpaceOverride(256u << 20);
    store_ = PictureStore::Create();
    ASSERT_NE(store_, nullptr);
  }
  void TearDown() override {
    PictureStore::Destroy(store_);
    SetFreeSpaceOverride(0);
    std::filesystem::remove_all(home_);
  }
  int Decode(const Bytes& bytes) {
    std::string path = home_ + "/picture.gif";
    {
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return -1;
    int result = DecodeGif(f, store_, nullptr);
    fclose(f);
    return result;
  }
  uint8_t Pixel(int x, int y) const { return store_->rows[y][x]; }
  Bytes Row(int y, int n) const { return Bytes(store_->rows[y], store_->rows[y] + n); }

  std::string home_;
  PictureStore* store_ = nullptr;
};
