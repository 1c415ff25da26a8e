// The scale at which the JPEG library decodes a picture for a store that
// keeps pictures at the screen's size (FullResolution): the library's DCT
// scaling (scale_num / 8) makes a smaller picture cheaper than decoding it
// whole and dropping rows and columns.
#pragma once

#include <cstdint>

// The eighths (1 to 8) for a width x height picture of bytesPerPixel: the
// smallest scale whose output still covers need (in the picture's own frame)
// in both directions; when that output would not fit budget bytes, the
// largest smaller scale that does, and 1 when none does (the store then
// sub-samples the rest).
int JpegScaleEighths(int width, int height, int bytesPerPixel, int needWidth, int needHeight, int64_t budget);
