// Row conversion of the PNG reader: packed palette indices to one byte each,
// and the canvas that gathers the passes of an interlaced picture at the
// store's resolution.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "decode/rows.h"
#include "picture/palette.h"
#include "picture/picture_store.h"

// Indices of 1, 2, 4 or 8 bits, most significant bits first, one byte each.
void UnpackIndices(const uint8_t* packed, int bitDepth, uint32_t width, uint8_t* indices);
// The Adam7 passes 0 to 6: first column and column step.
struct PngPass {
  uint32_t firstColumn, columnStep;
};
PngPass AdamPass(int pass);

// An interlaced picture's pixels kept at the store's resolution until they
// go to the store in one piece, so each stored pixel is counted once.
struct PngCanvas {
  std::unique_ptr<uint8_t[]> pixels;
  std::unique_ptr<bool[]> touched;  // rows that received a pixel
  std::unique_ptr<uint8_t[]> source;  // one stored row spread out to source columns
  int width = 0, height = 0, bytesPerPixel = 1, step = 1;
  uint32_t sourceWidth = 0;

  // Sized from the store after its Reset; false when memory is short.
  bool Open(const PictureStore& store, uint32_t pictureWidth);
  // Takes the pass's pixels of source row y (a whole converted row) that the store keeps.
  void Take(uint32_t y, const uint8_t* row, PngPass pass);
  // Hands every touched row to the store.
  void Flush(PictureStore* store);
};
