// What the catalogue knows of one picture file, read from its first bytes:
// the upright size from the format's header, the date taken with its offset,
// the orientation, the rating and the face boxes from EXIF and XMP. Whatever
// a file says is checked and clamped here, so rows hold only sane values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A face in the upright picture, as fractions of its width and height from
// its top left corner; always within 0..1 and of positive size.
struct FaceBox {
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const FaceBox&) const = default;
};

inline constexpr int64_t kUnknownDate = INT64_MIN;
inline constexpr int kNoOffset = INT32_MIN;
inline constexpr int kUnrated = -1;
inline constexpr size_t kMaxFaces = 64;

struct PictureFacts {
  int64_t size = 0;
  int64_t mtime = 0;             // nanoseconds since 1970
  int64_t taken = kUnknownDate;  // the camera's wall clock, as seconds since 1970 read as UTC
  int offset = kNoOffset;        // minutes east of UTC the camera's clock was set to
  int32_t width = 0, height = 0; // upright; 0 when the header was not read
  int rating = kUnrated;         // 0..5 stars; 0 is rated, with no stars
  std::vector<FaceBox> faces;
  bool operator==(const PictureFacts&) const = default;
};

// Reads the facts of a regular file (its size and mtime already set by the
// caller). Notes (one line each) go to *notes for anything refused or clamped.
void ReadPictureFacts(const std::string& hostPath, PictureFacts* facts, std::string* notes);

// The rating and face boxes an XMP packet gives; what it cannot give stays
// as it was. Lines go to *notes as above.
void ReadXmpFacts(const char* packet, size_t size, PictureFacts* facts, std::string* notes);
// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int month, int day);
// "YYYY:MM:DD HH:MM:SS" as seconds since 1970 read as UTC; years outside
// 1800..2200 are refused.
int64_t DateTakenSeconds(const char* text);
