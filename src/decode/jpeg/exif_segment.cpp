// The JPEG reader's EXIF orientation and its composition with Rotate. Turns
// and mirrorings are composed as maps of picture positions: Rotate bit 1
// transposes, then bit 2 mirrors left-right, then bit 4 flips top-bottom.
#include "decode/jpeg_orientation.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include <libexif/exif-data.h>

#include "decode/exif_date.h"

namespace {

enum : int { kApp1 = JPEG_APP0 + 1, kMaxMarker = 0xFFFF };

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
int ExifOrientation(const JOCTET* data, unsigned length) {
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

}  // namespace

void JpegKeepExif(j_decompress_ptr cinfo) { jpeg_save_markers(cinfo, kApp1, kMaxMarker); }

int16_t JpegUprightTurn(j_decompress_ptr cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
    if (m->marker != kApp1 || m->data_length < sizeof kExifHeader) continue;
    if (std::memcmp(m->data, kExifHeader, sizeof kExifHeader) != 0) continue;
    return RotateForExifOrientation(ExifOrientation(m->data, m->data_length));
  }
  return 0;
}

void JpegDateTaken(j_decompress_ptr cinfo, char date[20]) {
  date[0] = 0;
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
    if (m->marker != kApp1 || m->data_length < sizeof kExifHeader) continue;
    if (std::memcmp(m->data, kExifHeader, sizeof kExifHeader) != 0) continue;
    ExifDateTaken(m->data, m->data_length, date);
    return;
  }
}

int16_t ExifBlockUprightTurn(const uint8_t* data, size_t length) {
  if (!data || length > kMaxMarker * 16) return 0;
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
