// The EXIF block of a JPEG file: its APP1 Exif segment, kept by the library
// and read for the picture's upright turn and the date it was taken.
#include "decode/jpeg/exif_segment.h"

#include <cstring>

#include "decode/exif.h"

namespace {

enum : int { kApp1 = JPEG_APP0 + 1, kMaxMarker = 0xFFFF };

const unsigned char kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

}  // namespace

void JpegKeepExif(j_decompress_ptr cinfo) { jpeg_save_markers(cinfo, kApp1, kMaxMarker); }

int16_t JpegUprightTurn(j_decompress_ptr cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
    if (m->marker != kApp1 || m->data_length < sizeof kExifHeader) continue;
    if (std::memcmp(m->data, kExifHeader, sizeof kExifHeader) != 0) continue;
    return ExifBlockUprightTurn(m->data, m->data_length);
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
