// EXIF orientation of JPEG files: the Orientation tag of the APP1 Exif
// segment, read with libexif and given as the Rotate value that stands the
// stored picture upright; and the composition of that turn with the user's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

// Asks the library to keep APP1 segments; call before jpeg_read_header.
void JpegKeepExif(j_decompress_ptr cinfo);
// After jpeg_read_header: the Rotate value that turns the stored picture
// upright, 0 without a valid Orientation tag (a broken segment counts as none).
int16_t JpegUprightTurn(j_decompress_ptr cinfo);
// After jpeg_read_header: DateTimeOriginal of the Exif segment into date[20]
// (empty without one).
void JpegDateTaken(j_decompress_ptr cinfo, char date[20]);
// The same from an EXIF block as other formats carry it (a WebP's EXIF
// chunk): the TIFF header on, with or without the "Exif\0\0" before it.
int16_t ExifBlockUprightTurn(const uint8_t* data, size_t length);
// The Rotate value of EXIF Orientation 1 to 8; 0 for any other value.
int16_t RotateForExifOrientation(int orientation);
// The one Rotate value that shows the stored picture first turned by upright,
// then by rotate. With upright 0 the rotate value comes back unchanged.
int16_t ComposeRotate(int16_t upright, int16_t rotate);
