// DCT scale choice. The library's output side at scale M / 8 is the source
// side times M / 8, rounded up.
#include "decode/jpeg/scale.h"

namespace {

int64_t Scaled(int side, int eighths) { return (int64_t{side} * eighths + 7) / 8; }

}  // namespace

int JpegScaleEighths(int width, int height, int bytesPerPixel, int needWidth, int needHeight, int64_t budget) {
  int eighths = 1;
  while (eighths < 8 && (Scaled(width, eighths) < needWidth || Scaled(height, eighths) < needHeight)) ++eighths;
  while (eighths > 1 && Scaled(width, eighths) * Scaled(height, eighths) * bytesPerPixel > budget) --eighths;
  return eighths;
}
