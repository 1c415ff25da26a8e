// Row spans at every depth, set beside a pixel-by-pixel model: blits between
// bitmaps of one format (whole bytes where both spans start on a byte, pixel
// by pixel where not, overlapping within one bitmap, clipped at the edge), and
// the row writer and span fill at every start column and length around a
// byte's edges.
#include <gtest/gtest.h>

#include <random>

#include "gdi_test_util.h"
#include "platform/gdi/gdi_internal.h"

namespace {

constexpr int kWidth = 64;

// Pixel x of a row of device bytes: high bits first within a byte, low byte
// first for pixels of two or three bytes.
uint32_t ModelGet(const std::vector<uint8_t>& row, int x, int depth) {
  if (depth < 8) {
    const int perByte = 8 / depth, shift = 8 - depth * (x % perByte + 1);
    return (row[size_t(x / perByte)] >> shift) & ((1u << depth) - 1);
  }
  uint32_t v = 0;
  for (int i = 0; i < depth / 8; ++i) v |= uint32_t(row[size_t(x * depth / 8 + i)]) << (8 * i);
  return v;
}

// A one-bit pixel is white for any value but 0; wider ones keep their bits.
void ModelPut(std::vector<uint8_t>& row, int x, int depth, uint32_t v) {
  if (depth < 8) {
    if (depth == 1) v = v != 0;
    const int perByte = 8 / depth, shift = 8 - depth * (x % perByte + 1);
    const uint8_t mask = uint8_t(((1u << depth) - 1) << shift);
    uint8_t& b = row[size_t(x / perByte)];
    b = uint8_t((b & ~mask) | ((v << shift) & mask));
    return;
  }
  for (int i = 0; i < depth / 8; ++i) row[size_t(x * depth / 8 + i)] = uint8_t(v >> (8 * i));
}

std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t count) {
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = uint8_t(random());
  return bytes;
}

struct BlitCase {
  int xSrc, x, width;
  bool sameBitmap;
};

const BlitCase kBlits[] = {
    {0, 0, kWidth, false}, {8, 16, 13, false}, {16, 8, 24, false}, {0, 8, 7, false},   {16, 0, 1, false},
    {3, 5, 20, false},     {2, 10, 17, false}, {8, 56, 20, false}, {0, 8, 40, true},   {16, 8, 40, true},
    {1, 9, 30, true},      {24, 0, 33, true},
};

class RowSpans : public ::testing::TestWithParam<int> {};

TEST_P(RowSpans, BlitsCopyEachPixelOfTheSourceSpan) {
  const int depth = GetParam();
  ConfigureDisplay(kWidth, 2, depth);
  HDC window = GetDC(nullptr);
  HDC sourceDc = CreateCompatibleDC(window), destDc = CreateCompatibleDC(window);
  HBITMAP source = CreateCompatibleBitmap(window, kWidth, 1), dest = CreateCompatibleBitmap(window, kWidth, 1);
  HGDIOBJ oldSource = SelectObject(sourceDc, source), oldDest = SelectObject(destDc, dest);
  const size_t stride = size_t(DeviceStride(kWidth, depth));
  std::mt19937 random(depth);
  for (const BlitCase& c : kBlits) {
    SCOPED_TRACE(testing::Message() << "from " << c.xSrc << " to " << c.x << " width " << c.width
                                    << (c.sameBitmap ? " within one bitmap" : ""));
    const std::vector<uint8_t> from = RandomBytes(random, stride), to = RandomBytes(random, stride);
    SetBitmapBits(source, DWORD(stride), from.data());
    SetBitmapBits(dest, DWORD(stride), to.data());
    std::vector<uint8_t> expected = c.sameBitmap ? from : to;
    for (int k = 0; k < c.width && c.x + k < kWidth; ++k) ModelPut(expected, c.x + k, depth, ModelGet(from, c.xSrc + k, depth));
    HBITMAP target = c.sameBitmap ? source : dest;
    EXPECT_TRUE(BitBlt(c.sameBitmap ? sourceDc : destDc, c.x, 0, c.width, 1, sourceDc, c.xSrc, 0, SRCCOPY));
    std::vector<uint8_t> got(stride);
    GetBitmapBits(target, LONG(stride), got.data());
    EXPECT_EQ(got, expected);
  }
  SelectObject(sourceDc, oldSource);
  SelectObject(destDc, oldDest);
  DeleteObject(source);
  DeleteObject(dest);
  DeleteDC(sourceDc);
  DeleteDC(destDc);
  ReleaseDC(nullptr, window);
}

TEST_P(RowSpans, RowWriterAndFillTouchOnlyTheirPixels) {
  const int depth = GetParam();
  const PixelFormat* format = FormatForDepth(depth);
  ASSERT_NE(format, nullptr);
  const size_t stride = size_t(DeviceStride(kWidth, depth));
  std::mt19937 random(100 + depth);
  for (int x = 0; x < 18; ++x) {
    for (int count = 0; count <= 30; ++count) {
      SCOPED_TRACE(testing::Message() << "x " << x << " count " << count);
      std::vector<uint32_t> values(static_cast<size_t>(count));
      for (uint32_t& v : values) v = depth == 1 ? uint32_t(random() % 3) * 3 : uint32_t(random()) & ((1u << depth) - 1);
      std::vector<uint8_t> bytes = RandomBytes(random, stride), expected = bytes;
      Surface s{kWidth, 1, depth, int(stride), bytes.data(), format};
      format->putValues(s, x, 0, values.data(), count);
      for (int k = 0; k < count; ++k) ModelPut(expected, x + k, depth, values[size_t(k)]);
      EXPECT_EQ(bytes, expected) << "row writer";
      const uint32_t fill = values.empty() ? 1 : values[0];
      format->fill(s, x, 0, count, fill);
      for (int k = 0; k < count; ++k) ModelPut(expected, x + k, depth, fill);
      EXPECT_EQ(bytes, expected) << "fill";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, RowSpans, ::testing::Values(1, 4, 8, 16, 24),
                         [](const auto& info) { return "Depth" + std::to_string(info.param); });

}  // namespace
