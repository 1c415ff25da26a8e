// What an EXIF block says, read with libexif. DateTimeOriginal comes from the
// EXIF sub-IFD where cameras write it, checked field by field, since
// "0000:00:00 00:00:00" and blanks are what cameras without a clock write.
// Turns and mirrorings are composed as maps of picture positions: Rotate bit 1
// transposes, then bit 2 mirrors left-right, then bit 4 flips top-bottom.
#include "decode/exif.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include <libexif/exif-data.h>

namespace {

enum : size_t { kMaxBlock = 0xFFFF * 16 };

const unsigned char kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

// Where a Rotate value takes the point (x, y) of a picture centred on 0.
void Turn(int rotate, int* x, int* y) {
  if (rotate & 1) {
    const int t = *x;
    *x = *y;
    *y = t;
  }
  if (rotate & 2) *x = -*x;
  if (rotate & 4) *y = -*y;
}

// The Orientation tag of IFD 0 (the main picture, not the thumbnail); 0 without one.
int ExifOrientation(const unsigned char* data, unsigned length) {
  ExifData* exif = exif_data_new();
  if (!exif) return 0;
  // Read as written: by default libexif adds the tags it calls mandatory
  // (its option bit 1, which a new ExifData has set).
  exif_data_unset_option(exif, static_cast<ExifDataOption>(1 << 1));
  exif_data_load_data(exif, data, length);
  int orientation = 0;
  ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (entry && entry->format == EXIF_FORMAT_SHORT && entry->components == 1 && entry->data && entry->size >= 2)
    orientation = exif_get_short(entry->data, exif_data_get_byte_order(exif));
  exif_data_unref(exif);
  return orientation;
}


bool Digits(const char* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] < '0' || p[i] > '9') return false;
  return true;
}

int Number(const char* p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) v = v * 10 + (p[i] - '0');
  return v;
}

bool Plausible(const char* t) {
  if (!Digits(t, 4) || t[4] != ':' || !Digits(t + 5, 2) || t[7] != ':' || !Digits(t + 8, 2) || t[10] != ' ' ||
      !Digits(t + 11, 2) || t[13] != ':' || !Digits(t + 14, 2) || t[16] != ':' || !Digits(t + 17, 2))
    return false;
  const int month = Number(t + 5, 2), day = Number(t + 8, 2);
  return Number(t, 4) >= 1800 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && Number(t + 11, 2) <= 23 &&
         Number(t + 14, 2) <= 59 && Number(t + 17, 2) <= 60;
}

// An ExifData read from a block with or without its Exif header, adding no
// tags of its own; null for a block too short or too long.
ExifData* LoadExif(const uint8_t* data, size_t size) {
  if (!data || size < 8 || size > 0xFFFFFF) return nullptr;
  // libexif reads a block that starts with the Exif header; give it one.
  std::vector<uint8_t> block;
  if (size < sizeof kExifHeader || std::memcmp(data, kExifHeader, sizeof kExifHeader) != 0) {
    block.assign(kExifHeader, kExifHeader + sizeof kExifHeader);
    block.insert(block.end(), data, data + size);
    data = block.data();
    size = block.size();
  }
  ExifData* exif = exif_data_new();
  if (!exif) return nullptr;
  exif_data_unset_option(exif, static_cast<ExifDataOption>(1 << 1));  // adds no tags of its own
  // Keeps the tags libexif has no name for, such as the rating.
  exif_data_unset_option(exif, EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
  exif_data_load_data(exif, data, static_cast<unsigned>(size));
  return exif;
}

void DateOf(ExifData* exif, char date[20]) {
  ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_EXIF], EXIF_TAG_DATE_TIME_ORIGINAL);
  if (entry && entry->format == EXIF_FORMAT_ASCII && entry->data && entry->size >= 19) {
    char text[20];
    std::memcpy(text, entry->data, 19);
    text[19] = 0;
    if (Plausible(text)) std::memcpy(date, text, 20);
  }
}

// "+HH:MM" or "-HH:MM" within 14 hours of UTC.
bool OffsetOf(ExifData* exif, int* minutes) {
  ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_EXIF], static_cast<ExifTag>(0x9011));
  if (!entry || entry->format != EXIF_FORMAT_ASCII || !entry->data || entry->size < 6) return false;
  const char* t = reinterpret_cast<const char*>(entry->data);
  if ((t[0] != '+' && t[0] != '-') || !Digits(t + 1, 2) || t[3] != ':' || !Digits(t + 4, 2)) return false;
  const int value = Number(t + 1, 2) * 60 + Number(t + 4, 2);
  if (value > 14 * 60 || Number(t + 4, 2) > 59) return false;
  *minutes = t[0] == '-' ? -value : value;
  return true;
}

int RatingOf(ExifData* exif) {
  ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], static_cast<ExifTag>(0x4746));
  if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components != 1 || !entry->data || entry->size < 2)
    return -1;
  return exif_get_short(entry->data, exif_data_get_byte_order(exif));
}

}  // namespace

void ExifDateTaken(const uint8_t* data, size_t size, char date[20]) {
  date[0] = 0;
  ExifData* exif = LoadExif(data, size);
  if (!exif) return;
  DateOf(exif, date);
  exif_data_unref(exif);
}

ExifFacts ReadExifFacts(const uint8_t* data, size_t size) {
  ExifFacts facts;
  ExifData* exif = LoadExif(data, size);
  if (!exif) return facts;
  DateOf(exif, facts.date);
  facts.hasOffset = OffsetOf(exif, &facts.offsetMinutes);
  facts.rating = RatingOf(exif);
  ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (entry && entry->format == EXIF_FORMAT_SHORT && entry->components == 1 && entry->data && entry->size >= 2)
    facts.upright = RotateForExifOrientation(exif_get_short(entry->data, exif_data_get_byte_order(exif)));
  exif_data_unref(exif);
  return facts;
}

int16_t ExifBlockUprightTurn(const uint8_t* data, size_t length) {
  if (!data || length > kMaxBlock) return 0;
  std::vector<unsigned char> block(kExifHeader, kExifHeader + sizeof kExifHeader);
  const bool headed = length >= sizeof kExifHeader && std::memcmp(data, kExifHeader, sizeof kExifHeader) == 0;
  block.insert(block.end(), data + (headed ? sizeof kExifHeader : 0), data + length);
  return RotateForExifOrientation(ExifOrientation(block.data(), static_cast<unsigned>(block.size())));
}

int16_t RotateForExifOrientation(int orientation) {
  // 2 mirrored, 3 half turn, 4 flipped, 5 transposed, 6 a quarter turn
  // clockwise, 7 transposed the other way, 8 a quarter turn anticlockwise.
  static const int16_t kRotate[9] = {0, 0, 2, 6, 4, 1, 3, 7, 5};
  return orientation >= 1 && orientation <= 8 ? kRotate[orientation] : 0;
}

int16_t ComposeRotate(int16_t upright, int16_t rotate) {
  if (upright == 0) return rotate;
  // A turn is known by where it takes two unit steps.
  int ax = 1, ay = 0, bx = 0, by = 1;
  for (int step : {static_cast<int>(upright), rotate & 7}) {
    Turn(step, &ax, &ay);
    Turn(step, &bx, &by);
  }
  for (int16_t r = 0; r < 8; ++r) {
    int cx = 1, cy = 0, dx = 0, dy = 1;
    Turn(r, &cx, &cy);
    Turn(r, &dx, &dy);
    if (cx == ax && cy == ay && dx == bx && dy == by) return r;
  }
  return rotate;  // not reached: the eight values form a group
}
