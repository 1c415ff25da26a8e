// Fuzz target of the picture store at its full 4,000,000-byte budget. The
// reader targets run with a small budget; this one reaches the largest
// stores (up to 6000 rows) straight from the input: a size, pixel size, fill
// and memory share for Reset, then rows put in, a layout, and rows fetched.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "picture/picture_store.h"
#include "platform/system.h"

namespace {

// Three quarters of it is well past the store's own cap.
constexpr uint32_t kFreeMemory = 64u << 20;

PictureStore* Store() {
  static PictureStore* store = [] {
    SetFreeSpaceOverride(kFreeMemory);
    return PictureStore::Create();
  }();
  return store;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The size Reset must choose: each side halved together until a row fits,
// the rows fit and the bytes fit the budget.
void CheckReset(const PictureStore& s, int16_t width, int16_t height, int bpp, int16_t percent, uint8_t fill) {
  const int64_t budget = std::min<int64_t>(int64_t{kFreeMemory} * std::max<int16_t>(percent, 0) / 100,
                                           kMaxPictureBytes);
  Check(s.bytesPerPixel == bpp);
  Check(s.width * bpp <= kMaxRowBytes && s.height <= kMaxRows);
  Check(int64_t{s.width} * s.height * bpp <= budget);
  // A factor of 32768 does not fit SubSample; it only ever leaves nothing
  // stored, which the store's users skip.
  Check(s.SubSample >= 1 || (s.width == 0 && s.height == 0));
  if (s.SubSample < 1) return;
  Check((s.SubSample & (s.SubSample - 1)) == 0);
  Check(s.width == std::max<int>(width, 16) / s.SubSample && s.height == std::max<int>(height, 16) / s.SubSample);
  // Halving once less would not have fitted.
  if (s.SubSample > 1) {
    const int64_t w = std::max<int>(width, 16) / (s.SubSample / 2), h = std::max<int>(height, 16) / (s.SubSample / 2);
    Check(w * bpp > kMaxRowBytes || h > kMaxRows || w * h * bpp > budget);
  }
  // Every stored byte holds the fill (memcmp: the sanitizer checks each row
  // as one range).
  static uint8_t fillRow[kMaxRowBytes];
  std::memset(fillRow, fill, sizeof fillRow);
  const size_t rowBytes = static_cast<size_t>(s.width) * bpp;
  for (int y = 0; y < s.height; ++y) Check(std::memcmp(s.rows[y], fillRow, rowBytes) == 0);
}

// A source row of `length` pixels at (x, y) in picture coordinates; planes of
// exactly the bytes PutRow may read, so a read past them is caught.
void PutRows(FuzzedDataProvider& in, PictureStore& s) {
  const int fullWidth = s.width * s.SubSample, fullHeight = s.height * s.SubSample;
  for (int n = in.ConsumeIntegralInRange(0, 8); n > 0 && in.remaining_bytes() > 0; --n) {
    const bool bgr = in.ConsumeBool();
    const auto x = in.ConsumeIntegralInRange<int16_t>(-2, static_cast<int16_t>(std::min(fullWidth + 1, 32767)));
    const auto y = in.ConsumeIntegralInRange<int16_t>(-2, static_cast<int16_t>(std::min(fullHeight + 1, 32767)));
    const auto length = in.ConsumeIntegralInRange<int16_t>(-1, static_cast<int16_t>(std::min(fullWidth + 2, 32767)));
    const auto transparent = in.ConsumeIntegralInRange<int16_t>(-1, 255);
    const size_t bytes = std::max<int>(length, 0) * (bgr ? 3 : 1);
    std::vector<uint8_t> plane0 = in.ConsumeBytes<uint8_t>(bytes);
    plane0.resize(bytes, 0x5A);
    plane0.shrink_to_fit();
    if (bgr) {
      s.PutRowBGR(x, y, plane0.data(), length);
      continue;
    }
    const std::vector<uint8_t> plane1(plane0.rbegin(), plane0.rend());
    const std::vector<uint8_t> plane2(bytes, 0xA5);
    s.PutRow(x, y, plane0.data(), plane1.data(), plane2.data(), length, transparent);
    // A one-byte row put in full at a stored position lands as given.
    const int f = s.SubSample, sx = x / f, sy = y / f, count = length / f;
    if (s.bytesPerPixel == 1 && transparent < 0 && y % f == 0 && x >= 0 && y >= 0 && count > 0 &&
        sx + count <= s.width && sy < s.height)
      for (int i = 0; i < count; ++i) Check(s.rows[sy][sx + i] == plane0[i * f]);
  }
}

// Every map entry must name a stored row or column.
void CheckLayout(const PictureStore& s) {
  if (!s.laidOut) return;
  const bool transposed = s.Orientation & 1;
  const int across = transposed ? s.height : s.width, down = transposed ? s.width : s.height;
  Check(s.outputWidth >= 1 && s.outputWidth <= kMaxRows && s.outputHeight >= 1 && s.outputHeight <= kMaxRows);
  for (int u = 0; u < s.outputWidth; ++u) Check(s.ColumnMap[u] >= 0 && s.ColumnMap[u] < across);
  for (int v = 0; v < s.outputHeight; ++v) Check(s.RowMap[v] >= 0 && s.RowMap[v] < down);
}

// Rows fetched anywhere, partly or wholly outside the picture, into buffers
// of exactly the asked length.
void FetchRows(FuzzedDataProvider& in, const PictureStore& s) {
  RECT r;
  s.OutputRect(&r);
  for (int n = in.ConsumeIntegralInRange(1, 6); n > 0; --n) {
    const auto x = in.ConsumeIntegralInRange<int16_t>(static_cast<int16_t>(r.left - 8), static_cast<int16_t>(r.right + 8));
    const auto y = in.ConsumeIntegralInRange<int16_t>(static_cast<int16_t>(r.top - 2), static_cast<int16_t>(r.bottom + 2));
    const auto length = in.ConsumeIntegralInRange<int16_t>(0, static_cast<int16_t>(r.right - r.left + 17));
    std::vector<uint8_t> row(static_cast<size_t>(length) * s.bytesPerPixel);
    s.GetRow(x, y, row.data(), length);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  PictureStore& s = *Store();
  const auto width = in.ConsumeIntegral<int16_t>();
  const auto height = in.ConsumeIntegral<int16_t>();
  const int16_t bpp = in.ConsumeBool() ? 3 : 1;
  const auto fill = in.ConsumeIntegral<uint8_t>();
  const auto percent = in.ConsumeIntegralInRange<int16_t>(-1, 101);
  const auto aspectX = in.ConsumeIntegralInRange<int16_t>(-1, 8), aspectY = in.ConsumeIntegralInRange<int16_t>(-1, 8);
  s.Reset(width, height, aspectX, aspectY, bpp, fill, percent);
  CheckReset(s, width, height, bpp, percent, fill);
  PutRows(in, s);

  const auto areaWidth = in.ConsumeIntegralInRange<int16_t>(1, 2000);
  const auto areaHeight = in.ConsumeIntegralInRange<int16_t>(1, 2000);
  const auto logX = in.ConsumeIntegralInRange<int16_t>(0, 300), logY = in.ConsumeIntegralInRange<int16_t>(0, 300);
  const auto rotate = in.ConsumeIntegralInRange<int16_t>(0, 7);
  const auto zoom = in.ConsumeIntegralInRange<int16_t>(1, 3);
  const bool autoScale = in.ConsumeBool(), comments = in.ConsumeBool();
  s.Layout(areaWidth, areaHeight, logX, logY, rotate, zoom, autoScale, comments);
  CheckLayout(s);
  FetchRows(in, s);
  return 0;
}
