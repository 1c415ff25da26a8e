// DateTimeOriginal read with libexif, from the EXIF sub-IFD where cameras
// write it; checked field by field, since "0000:00:00 00:00:00" and blanks
// are what cameras without a clock write.
#include "decode/exif_date.h"

#include <cstring>
#include <vector>

#include <libexif/exif-data.h>

namespace {

const unsigned char kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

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

}  // namespace

void ExifDateTaken(const uint8_t* data, size_t size, char date[20]) {
  date[0] = 0;
  if (!data || size < 8 || size > 0xFFFFFF) return;
  // libexif reads a block that starts with the Exif header; give it one.
  std::vector<uint8_t> block;
  if (size < sizeof kExifHeader || std::memcmp(data, kExifHeader, sizeof kExifHeader) != 0) {
    block.assign(kExifHeader, kExifHeader + sizeof kExifHeader);
    block.insert(block.end(), data, data + size);
    data = block.data();
    size = block.size();
  }
  ExifData* exif = exif_data_new();
  if (!exif) return;
  exif_data_unset_option(exif, static_cast<ExifDataOption>(1 << 1));  // adds no tags of its own
  exif_data_load_data(exif, data, static_cast<unsigned>(size));
  ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_EXIF], EXIF_TAG_DATE_TIME_ORIGINAL);
  if (entry && entry->format == EXIF_FORMAT_ASCII && entry->data && entry->size >= 19) {
    char text[20];
    std::memcpy(text, entry->data, 19);
    text[19] = 0;
    if (Plausible(text)) std::memcpy(date, text, 20);
  }
  exif_data_unref(exif);
}
