// GetRow: one output row sampled through the layout maps, with the border
// byte outside the shown picture. The inner loops are specialised on the
// column direction and the pixel size so the hot path is a lookup and a copy;
// a layout with the area filter averages instead (area_filter.cpp).
#include <algorithm>
#include <cstring>

#include "picture/area_filter.h"
#include "picture/picture_store.h"

namespace {

// Not transposed: one stored row, columns through the column map.
template <int Step, int Bytes>
void FetchAlongRow(const uint8_t* row, const int16_t* cols, int n, uint8_t* out) {
  const uint8_t* outputIndex = gColourStats.OutputIndex;
  for (int i = 0; i < n; ++i) {
    const int c = cols[i * Step];
    if constexpr (Bytes == 1) {
      out[i] = outputIndex[row[c]];
    } else {
      std::memcpy(out + 3 * i, row + 3 * c, 3);
    }
  }
}

// Transposed: one stored column, rows through the column map.
template <int Step, int Bytes>
void FetchAlongColumn(uint8_t* const* rows, int column, const int16_t* cols, int n, uint8_t* out) {
  const uint8_t* outputIndex = gColourStats.OutputIndex;
  for (int i = 0; i < n; ++i) {
    const uint8_t* row = rows[cols[i * Step]];
    if constexpr (Bytes == 1) {
      out[i] = outputIndex[row[column]];
    } else {
      std::memcpy(out + 3 * i, row + 3 * column, 3);
    }
  }
}

template <int Step>
void Fetch(const PictureStore& s, int v, const int16_t* cols, int n, uint8_t* out) {
  const bool transposed = s.Orientation & 1;
  if (!transposed && s.bytesPerPixel == 1) return FetchAlongRow<Step, 1>(s.rows[s.RowMap[v]], cols, n, out);
  if (!transposed) return FetchAlongRow<Step, 3>(s.rows[s.RowMap[v]], cols, n, out);
  if (s.bytesPerPixel == 1) return FetchAlongColumn<Step, 1>(s.rows, s.RowMap[v], cols, n, out);
  FetchAlongColumn<Step, 3>(s.rows, s.RowMap[v], cols, n, out);
}

}  // namespace

void PictureStore::GetRow(int16_t x, int16_t y, uint8_t* buffer, int16_t length) const {
  if (length <= 0) return;
  const int b = bytesPerPixel;
  const auto fill = static_cast<uint8_t>(BorderIndex);
  int u = x - outputX, v = y - outputY, n = length;
  if (!laidOut || v < 0 || v > outputHeight - 1) {
    std::memset(buffer, fill, static_cast<size_t>(n) * b);
    return;
  }
  if (u < 0) {
    const int k = std::min(-u, n);
    std::memset(buffer, fill, static_cast<size_t>(k) * b);
    buffer += k * b, u += k, n -= k;
    if (n <= 0) return;
  }
  if (u + n > outputWidth) {
    const int k = std::min(u + n - outputWidth, n);
    std::memset(buffer + (n - k) * b, fill, static_cast<size_t>(k) * b);
    n -= k;
    if (n <= 0) return;
  }
  if (Orientation & 4) v = outputHeight - 1 - v;
  if (areaFilter) return FetchAreaRow(*this, v, u, n, buffer);
  if (Orientation & 2) return Fetch<-1>(*this, v, ColumnMap + (outputWidth - 1 - u), n, buffer);
  Fetch<1>(*this, v, ColumnMap + u, n, buffer);
}
