// A picture decoded whole by a library that works in one call (HEIF, AVIF,
// WebP, JPEG XL), and the steps that take it into the store: colour profile
// to sRGB, deep samples to 8 bits, alpha over the border colour, rows in blue,
// green, red order, input polled after every row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "decode/colour/conversion.h"
#include "picture/picture_store.h"
#include "platform/windows.h"
#include "settings/settings.h"

struct DecodedPicture {
  uint32_t width = 0, height = 0;
  int channels = 3;       // 3 RGB, 4 RGBA
  int bits = 8;           // 8: one byte a sample; more: native 16-bit samples up to 2^bits - 1
  bool grey = false;      // the file codes grey only
  const uint8_t* pixels = nullptr;  // rows top to bottom, stride bytes apart
  size_t stride = 0;
  std::shared_ptr<void> owner;      // what holds the pixels (ours, or a library's image)
  // Where set, row y is made when the store takes it (and pixels is unused):
  // a reader that converts straight into the store's rows.
  std::function<const uint8_t*(uint32_t y)> rowAt;
  ColourSource colour;
  int16_t upright = 0;    // the Rotate value that stands it upright (a WebP's EXIF)

  size_t SampleBytes() const { return bits > 8 ? 2 : 1; }
  size_t RowBytes() const { return static_cast<size_t>(width) * channels * SampleBytes(); }
  // Allocates the pixels, rows without padding; false when memory is short.
  uint8_t* Allocate();
};

// The file from its current position to its end, read on the worker from a
// descriptor of its own, so that input is polled while a large file comes in.
class FileRest {
 public:
  FileRest() = default;
  FileRest(const FileRest&) = delete;
  FileRest& operator=(const FileRest&) = delete;
  ~FileRest();
  // Sizes the rest against the budget (one line on stderr when it is too
  // large) and takes the descriptor; false when it cannot be read.
  bool Open(FILE* file, const char* path);
  // On the worker: false when the read fails or memory is short.
  bool Read(std::vector<uint8_t>* bytes);

 private:
  int fd_ = -1;
  uint64_t start_ = 0, size_ = 0;
  std::vector<uint8_t> early_;  // the bytes of a stream without a descriptor
};

// Takes the picture into the store (Reset, grey palette, rows); returns 0
// when input abandoned it (the rows so far stay), 1 otherwise.
int StoreDecodedPicture(DecodedPicture& picture, PictureStore* store, HWND window, const Settings* settings,
                        const char* path);
