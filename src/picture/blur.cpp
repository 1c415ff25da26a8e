// The blurred fill: a reduced copy taken from the shown picture (each
// reduced pixel the mean of its span along the row at its middle), three box
// passes along rows and along columns (close to a Gaussian), darkened, then
// spread bilinearly to the screen.
#include "picture/blur.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kReduction = 8;

// Bilinear spread of n reduced positions onto m: for each output position the
// left neighbour and the right one's weight in 256ths.
void SpreadTable(int n, int m, std::vector<int>* left, std::vector<int>* weight) {
  left->resize(size_t(m));
  weight->resize(size_t(m));
  for (int i = 0; i < m; ++i) {
    // Centre of output i in reduced positions, minus a half: 256ths.
    const int64_t at = std::max<int64_t>(0, ((2 * int64_t(i) + 1) * n * 128) / m - 128);
    int l = int(at >> 8), w = int(at & 255);
    if (l >= n - 1) l = n - 1, w = 0;
    (*left)[size_t(i)] = l;
    (*weight)[size_t(i)] = w;
  }
}

#if defined(__GNUC__) && !defined(__clang__)
#define PIVORA_VECTORIZE __attribute__((optimize("tree-vectorize")))
#else
#define PIVORA_VECTORIZE
#endif

// out = a and b mixed, b weighing w / 256, in 16-bit lanes.
PIVORA_VECTORIZE void MixRows(const uint8_t* a, const uint8_t* b, uint8_t* out, int count, unsigned w) {
  const uint16_t wb = uint16_t(w), wa = uint16_t(256 - w);
  for (int i = 0; i < count; ++i) out[i] = uint8_t(uint16_t(a[i] * wa + b[i] * wb + 128) >> 8);
}

}  // namespace

void BoxBlurLines(uint8_t* data, int n, int count, int pixelStep, int lineStep, int r) {
  if (n <= 1 || r <= 0) return;
  std::vector<uint8_t> line(size_t(n) * 3), out(static_cast<size_t>(n));
  const int width = 2 * r + 1;
  for (int c = 0; c < count; ++c) {
    uint8_t* base = data + size_t(c) * size_t(lineStep);
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) line[size_t(3 * i + k)] = base[size_t(i) * size_t(pixelStep) + k];
    for (int pass = 0; pass < 3; ++pass) {
      for (int k = 0; k < 3; ++k) {
        auto at = [&](int i) { return int(line[size_t(3 * std::clamp(i, 0, n - 1) + k)]); };
        int sum = 0;
        for (int i = -r; i <= r; ++i) sum += at(i);
        for (int i = 0; i < n; ++i) {
          out[size_t(i)] = uint8_t((sum + width / 2) / width);
          sum += at(i + r + 1) - at(i - r);
        }
        for (int i = 0; i < n; ++i) line[size_t(3 * i + k)] = out[size_t(i)];
      }
    }
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) base[size_t(i) * size_t(pixelStep) + k] = line[size_t(3 * i + k)];
  }
}

bool MakeBlurredFill(int pictureWidth, int pictureHeight, ShownRowSource rows, void* context, int width, int height,
                     BlurredFill* out) {
  out->width = out->height = out->stride = 0;
  if (pictureWidth <= 0 || pictureHeight <= 0 || width <= 0 || height <= 0) {
    out->rows.clear();
    return false;
  }
  const int rw = std::max(1, (width + kReduction - 1) / kReduction);
  const int rh = std::max(1, (height + kReduction - 1) / kReduction);
  // The middle of the picture with the screen's shape: width / height.
  int64_t cropW = pictureWidth, cropH = pictureHeight;
  if (int64_t(pictureWidth) * height > int64_t(pictureHeight) * width)
    cropW = std::max<int64_t>(1, int64_t(pictureHeight) * width / height);
  else
    cropH = std::max<int64_t>(1, int64_t(pictureWidth) * height / width);
  const int64_t x0 = (pictureWidth - cropW) / 2, y0 = (pictureHeight - cropH) / 2;

  std::vector<uint8_t> reduced(size_t(rw) * size_t(rh) * 3);
  std::vector<uint8_t> row(size_t(pictureWidth) * 3);
  int fetched = -1;
  for (int j = 0; j < rh; ++j) {
    const int y = int(y0 + ((2 * int64_t(j) + 1) * cropH) / (2 * rh));
    if (y != fetched) rows(context, y, row.data());
    fetched = y;
    uint8_t* to = &reduced[size_t(j) * size_t(rw) * 3];
    for (int i = 0; i < rw; ++i) {
      const int a = int(x0 + int64_t(i) * cropW / rw);
      const int b = std::max(a + 1, int(x0 + (int64_t(i) + 1) * cropW / rw));
      uint32_t sum[3] = {0, 0, 0};
      for (int x = a; x < b; ++x)
        for (int k = 0; k < 3; ++k) sum[k] += row[size_t(3 * x + k)];
      for (int k = 0; k < 3; ++k) to[3 * i + k] = uint8_t(sum[k] / uint32_t(b - a));
    }
  }
  const int r = std::max(1, rw / 40);
  BoxBlurLines(reduced.data(), rw, rh, 3, rw * 3, r);
  BoxBlurLines(reduced.data(), rh, rw, rw * 3, 3, r);
  for (uint8_t& v : reduced) v = uint8_t((v * kFillBrightness + 128) >> 8);

  out->width = width;
  out->height = height;
  out->stride = (width * 3 + 3) & ~3;
  out->rows.resize(size_t(out->stride) * size_t(height));  // every byte written below but the row padding
  std::vector<int> left, weight, top, down;
  SpreadTable(rw, width, &left, &weight);
  SpreadTable(rh, height, &top, &down);
  // Each reduced row spread across first, so each screen row is one mix of two.
  std::vector<uint8_t> across(size_t(rh) * size_t(width) * 3);
  for (int j = 0; j < rh; ++j) {
    const uint8_t* from = &reduced[size_t(j) * size_t(rw) * 3];
    uint8_t* to = &across[size_t(j) * size_t(width) * 3];
    for (int x = 0; x < width; ++x) {
      const size_t l = size_t(left[size_t(x)]) * 3, r = size_t(std::min(left[size_t(x)] + 1, rw - 1)) * 3;
      const unsigned wx = unsigned(weight[size_t(x)]);
      for (int k = 0; k < 3; ++k) to[3 * x + k] = uint8_t((from[l + k] * (256 - wx) + from[r + k] * wx + 128) >> 8);
    }
  }
  for (int y = 0; y < height; ++y) {
    const uint8_t* a = &across[size_t(top[size_t(y)]) * size_t(width) * 3];
    const uint8_t* b = &across[size_t(std::min(top[size_t(y)] + 1, rh - 1)) * size_t(width) * 3];
    MixRows(a, b, &out->rows[size_t(height - 1 - y) * size_t(out->stride)], 3 * width, unsigned(down[size_t(y)]));
  }
  return true;
}
