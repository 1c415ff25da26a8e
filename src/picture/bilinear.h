// Bilinear resampling of three-byte pixels, for a picture that moves: a
// level made once, each frame fetched from it in 16-bit lanes. Positions
// are in 16.16 fixed point; weights in 1/256.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One axis of a frame: output position k reads source positions index[k]
// and index[k] + 1, the second weighing weight[k] / 256. Positions before
// the first source position or past the last read it alone. Weights are
// multiples of 4 (sixty-fourths), so every path mixes alike.
struct BilinearAxis {
  std::vector<int32_t> index;
  std::vector<uint16_t> weight;
  // Per position, eight 16-bit lanes: 256 - weight three times, weight
  // three times, two zeros (the two pixels' channels as one load holds them).
  std::vector<uint16_t> lanes;
  // Per four positions (where their pairs lie within 16 bytes from the first
  // one's): two byte shuffles that pair each channel of the two pixels, and
  // the pairs' weights in 1/64 (64 - w, w).
  std::vector<uint8_t> shuffles, pairWeights;

  // True when every group of four lies within sixteen bytes (a step of at
  // most one source position).
  bool GroupsFit() const;
};

// Output positions 0..count-1 at source positions start16 + k * step16
// (16.16), over sourceCount source positions, each to the nearest 1/64 of
// a pixel.
void MakeBilinearAxis(int count, int64_t start16, int64_t step16, int sourceCount, BilinearAxis* axis);

// A level: rows of width pixels with one repeated pixel and two spare
// bytes after them, and one repeated row below, so the second position of
// every pair exists.
struct BilinearLevel {
  int width = 0, height = 0;
  size_t stride = 0;
  std::vector<uint8_t> pixels;

  // False when memory is short (the level is then empty).
  bool Allocate(int levelWidth, int levelHeight);
  uint8_t* Row(int y) { return pixels.data() + stride * size_t(y); }
  const uint8_t* Row(int y) const { return pixels.data() + stride * size_t(y); }
  // After rows 0..height-1 are filled: the repeated pixel and row.
  void FinishEdges();
};

// Output rows first..first+count-1 of a frame into out (row k at
// out + k * outStride), columns and rows as the axes say; scratch holds
// one blended source row and a load beyond it (3 * (width + 2) + 16 bytes).
void BilinearRows(const BilinearLevel& level, const BilinearAxis& columns, const BilinearAxis& rows, int first,
                  int count, uint8_t* out, ptrdiff_t outStride, uint8_t* scratch);
