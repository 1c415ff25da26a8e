// The four ways a mapped row reaches the screen, the choice between them,
// and the packing of a black-and-white row into one bit per pixel.
#pragma once

#include <cstdint>

#include "settings/settings.h"

enum class OutputPath { Monochrome, DitheredColour, DeviceBitmap, Direct };

// Dithering is forced for colour triples on displays of at most 8 bits.
bool DitheringFor(int bytesPerPixel, int displayDepth, const Settings& settings);
OutputPath ChooseOutputPath(bool dither, const Settings& settings);

// Packs width bytes (0 black, else white) in place into (width + 7) / 8
// bytes, most significant bit first, a set bit for white; answers the count.
int PackMonochromeRow(uint8_t* row, int width);
