// What an EXIF block says about its photo: the date it was taken and the
// turn that stands it upright. Any reader that finds an EXIF block (a JPEG's
// APP1 segment, a WebP's EXIF chunk and the like) hands it here.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes "YYYY:MM:DD HH:MM:SS" (with its zero) into date[20] from an EXIF
// block that starts with "Exif\0\0" or with the TIFF header; an empty text
// when the tag is missing or not a plausible date and time.
void ExifDateTaken(const uint8_t* data, size_t size, char date[20]);
// The Rotate value that stands the picture upright, from an EXIF block: the
// TIFF header on, with or without the "Exif\0\0" before it; 0 without a
// valid Orientation tag (a broken block counts as none).
int16_t ExifBlockUprightTurn(const uint8_t* data, size_t length);
// The Rotate value of EXIF Orientation 1 to 8; 0 for any other value.
int16_t RotateForExifOrientation(int orientation);
// The one Rotate value that shows the stored picture first turned by upright,
// then by rotate. With upright 0 the rotate value comes back unchanged.
int16_t ComposeRotate(int16_t upright, int16_t rotate);

// What a catalogue keeps of an EXIF block, read in one pass.
struct ExifFacts {
  char date[20] = {0};         // as ExifDateTaken writes it
  bool hasOffset = false;      // OffsetTimeOriginal, "+HH:MM" or "-HH:MM"
  int offsetMinutes = 0;       // east of UTC, within -14 h .. +14 h
  int16_t upright = 0;         // as ExifBlockUprightTurn answers
  int rating = -1;             // Exif.Image.Rating as written (any value); -1 without one
};
ExifFacts ReadExifFacts(const uint8_t* data, size_t size);
