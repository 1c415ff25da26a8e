// Layout of the stored picture in the output area: size and position from the
// area, the pixel densities, the aspect weights and the turn, and the row and
// column maps through which GetRow (row_fetch.cpp) samples the picture, with
// the area filter's weights when a colour picture is shrunk at full resolution.
#include <algorithm>

#include "picture/area_filter.h"
#include "picture/picture_store.h"

void ReduceRatio(int32_t* p, int32_t* q) {
  for (int32_t d : {2, 3, 5, 7, 11}) {
    while (*p % d == 0 && *q % d == 0 && *p != 0 && *q != 0) *p /= d, *q /= d;
  }
  while (*p > 32767 || *q > 32767) *p >>= 1, *q >>= 1;
}

namespace {

struct OutputSize {
  int32_t width, height;
};

// Steps 5 to 7: keep the physical proportions inside the box W x H.
OutputSize FitToBox(int32_t boxW, int32_t boxH, int logX, int logY, int sw, int sh, int ax, int ay) {
  int32_t p = boxW * logY, q = boxH * logX;
  ReduceRatio(&p, &q);
  p *= sh, q *= sw;
  ReduceRatio(&p, &q);
  p *= ax, q *= ay;
  ReduceRatio(&p, &q);
  OutputSize out{boxW, boxH};
  if (q > p) {
    out.height = static_cast<int32_t>(static_cast<int64_t>(boxH) * p / q);
  } else if (p > 0) {
    out.width = static_cast<int32_t>(static_cast<int64_t>(boxW) * q / p);
  }  // p and q both 0: the ratio is lost; keep the box
  out.width = std::clamp(out.width, 16, boxW);
  out.height = std::clamp(out.height, 16, boxH);
  return out;
}

}  // namespace

void PictureStore::Layout(int16_t areaWidth, int16_t areaHeight, int16_t logPixelsX, int16_t logPixelsY,
                          int16_t rotate, int16_t zoomFactor, int16_t autoScale, int16_t showComments) {
  RankColours();
  const bool transposed = rotate & 1;
  // A side of 0 (budget below one pixel) is shown as the 16 x 16 minimum,
  // all fill: nothing is stored to sample.
  const bool empty = width <= 0 || height <= 0;
  const int sw = empty ? 16 : transposed ? height : width;
  const int sh = empty ? 16 : transposed ? width : height;
  // Weights and densities below 1 would only turn the ratio negative.
  const int ax = std::max<int>(transposed ? aspectY : aspectX, 1);
  const int ay = std::max<int>(transposed ? aspectX : aspectY, 1);
  logPixelsX = std::max<int16_t>(logPixelsX, 1);
  logPixelsY = std::max<int16_t>(logPixelsY, 1);

  const int32_t zoomedW = int32_t{areaWidth} * zoomFactor, zoomedH = int32_t{areaHeight} * zoomFactor;
  int32_t boxW = zoomedW, boxH = zoomedH;
  if (autoScale == 0 && sw < areaWidth && sh < areaHeight) boxW = sw * zoomFactor, boxH = sh * zoomFactor;
  boxW = empty ? 16 : std::clamp(boxW, 16, 6000);
  boxH = empty ? 16 : std::clamp(boxH, 16, 6000);

  const OutputSize out = FitToBox(boxW, boxH, logPixelsX, logPixelsY, sw, sh, ax, ay);
  outputWidth = static_cast<int16_t>(out.width);
  outputHeight = static_cast<int16_t>(out.height);
  outputX = static_cast<int16_t>((zoomedW - out.width) / 2);
  outputY = static_cast<int16_t>(showComments ? zoomedH - out.height : (zoomedH - out.height) / 2);
  Orientation = rotate;
  for (int u = 0; u < out.width; ++u) ColumnMap[u] = static_cast<int16_t>(int32_t{u} * sw / out.width);
  for (int v = 0; v < out.height; ++v) RowMap[v] = static_cast<int16_t>(int32_t{v} * sh / out.height);
  // Palette indexes cannot be averaged; a picture shown larger needs no filter.
  areaFilter = fit.fullResolution && bytesPerPixel == 3 && !empty && (out.width < sw || out.height < sh);
  areaColumnsShrink = out.width < sw;
  if (areaFilter) BuildAreaLines(&areaLines, sh, out.height);
  if (areaFilter && areaColumnsShrink) BuildAreaPairs(&areaPairs, sw, out.width);
  ++layoutCount;
  laidOut = !empty;
}

void PictureStore::OutputRect(RECT* rect) const {
  rect->left = outputX;
  rect->top = outputY;
  rect->right = outputX + outputWidth - 1;
  rect->bottom = outputY + outputHeight - 1;
}
