// The EXIF segment of JPEG files (APP1 Exif), read with libexif: the Rotate
// value that stands the stored picture upright, and the date it was taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

#include "decode/exif.h"

// Asks the library to keep APP1 segments; call before jpeg_read_header.
void JpegKeepExif(j_decompress_ptr cinfo);
// After jpeg_read_header: the Rotate value that turns the stored picture
// upright, 0 without a valid Orientation tag (a broken segment counts as none).
int16_t JpegUprightTurn(j_decompress_ptr cinfo);
// After jpeg_read_header: DateTimeOriginal of the Exif segment into date[20]
// (empty without one).
void JpegDateTaken(j_decompress_ptr cinfo, char date[20]);
