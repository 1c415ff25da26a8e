// AVIF through libavif (dav1d beneath it), beside the HEIF reader: pictures
// whose colours libheif would convert by one of its plain formulas come
// straight from libavif's planes into the store's rows, by that same
// arithmetic, so they show as before at the speed of the AV1 decode; files
// libheif refuses come through libavif whole. Everything else stays with
// libheif, and so does every AVIF where libavif cannot be opened (it is
// opened at the first AVIF, not with the program).
#pragma once

#include <cstdint>
#include <vector>

#include "decode/photo/decoded_picture.h"

// True when the file's brands name AVIF (still or sequence).
bool IsAvifFile(const uint8_t* data, size_t size);

// What a colr nclx box says, when the file has one (libheif's reading of it).
struct AvifColourBox {
  bool present = false;
  int primaries = 2, matrix = 2;
  bool fullRange = true;
};

// A picture without alpha, orientation or crop, 8-bit or deep but not deep
// 4:2:0, of a matrix the plain formula knows: rows are converted as the
// store asks for them, from planes the picture keeps. False leaves the file
// to libheif (nothing is shown).
bool DecodeAvifRows(const std::vector<uint8_t>& bytes, const AvifColourBox& box, uint32_t width, uint32_t height,
                    DecodedPicture* picture);

// A file libheif refuses: decoded and converted by libavif whole, its irot
// and imir as the store's upright turn. The limits hold before any pixel.
bool DecodeAvifWhole(std::vector<uint8_t>* bytes, DecodedPicture* picture, const char* path);
