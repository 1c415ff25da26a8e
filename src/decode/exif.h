// The date a photo was taken, from the DateTimeOriginal tag of its EXIF
// block. Any reader that finds an EXIF block (a JPEG's APP1 segment, and
// the like in other formats) hands it here and stores the answer with the
// picture.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes "YYYY:MM:DD HH:MM:SS" (with its zero) into date[20] from an EXIF
// block that starts with "Exif\0\0" or with the TIFF header; an empty text
// when the tag is missing or not a plausible date and time.
void ExifDateTaken(const uint8_t* data, size_t size, char date[20]);
