// The mapping from the shared settings to the JPEG library's decompression
// options, applied after the file header has been read.
#pragma once

#include <cstdio>

#include <jpeglib.h>

#include "settings/settings.h"

// Sets the options in their fixed order. copyOpen: a GIF copy file is open.
// Returns true when the output will be full colour (no colour mapping).
bool JpegSetOptions(j_decompress_ptr cinfo, const Settings& settings, bool copyOpen);
