// A picture's facts from its first bytes: the segments of a JPEG up to its
// frame header, the chunks of a PNG up to its pixels, the fixed headers of
// GIF and BMP. EXIF blocks go to decode/exif, XMP packets to decode/xmp.
// Only what a segment or chunk claims to hold and the file really holds is
// read, and no packet over the XMP reader's bound is read at all.
#include "catalogue/picture_facts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>

#include "decode/exif.h"
#include "decode/xmp/packet.h"
#include "platform/dos.h"

namespace {

constexpr std::string_view kMwgRegions = "http://www.metadataworkinggroup.com/schemas/regions/";
constexpr std::string_view kStArea = "http://ns.adobe.com/xmp/sType/Area#";
constexpr char kXmpJpegHeader[] = "http://ns.adobe.com/xap/1.0/";  // and its zero
constexpr char kXmpPngKeyword[] = "XML:com.adobe.xmp";
// A JPEG's segments before its frame header: no camera writes more.
constexpr int kMaxJpegSegments = 64;
// Bounds the walk over a file made of many tiny chunks; whatever stands behind the 64th is not
// looked at.
constexpr int kMaxPngChunks = 64;

void Note(std::string* notes, const std::string& line) { *notes += line + "\n"; }

// A descriptor with the file size the caller recorded. It borrows the descriptor: ReadPictureFacts
// opens and closes it, so the readers below can return early without leaking it.
struct Source {
  int fd;
  int64_t size;
  // Succeeds only when the whole range lies inside the recorded size. The test is n <= size - at
  // rather than at + n <= size, so a huge length from the file cannot overflow the sum; at <= size
  // is tested first to keep the difference from going negative.
  bool Read(int64_t at, void* out, int64_t n) const {
    return at >= 0 && n >= 0 && at <= size && n <= size - at &&
           ReadFileAt(fd, static_cast<uint64_t>(at), static_cast<uint8_t*>(out), static_cast<uint64_t>(n));
  }
};

uint32_t Big16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t Big32(const uint8_t* p) { return Big16(p) << 16 | Big16(p + 2); }
uint32_t Little16(const uint8_t* p) { return static_cast<uint32_t>(p[1]) << 8 | p[0]; }
int32_t Little32(const uint8_t* p) { return static_cast<int32_t>(Little16(p + 2) << 16 | Little16(p)); }

void TakeExif(const std::vector<uint8_t>& block, PictureFacts* facts, std::string* notes, int16_t* upright) {
  const ExifFacts exif = ReadExifFacts(block.data(), block.size());
  // An empty date leaves taken as it was, while one that is present but refused sets it to
  // kUnknownDate and leaves a note.
  if (exif.date[0]) {
    facts->taken = DateTakenSeconds(exif.date);
    if (facts->taken == kUnknownDate) Note(notes, std::string("date taken out of range, left out: ") + exif.date);
  }
  if (exif.hasOffset) facts->offset = exif.offsetMinutes;
  *upright = exif.upright;
  // A rating of -1 passes silently and keeps the earlier value; other values outside 0..5 are
  // noted.
  if (exif.rating >= 0 && exif.rating <= 5) facts->rating = exif.rating;
  else if (exif.rating != -1) Note(notes, "EXIF rating " + std::to_string(exif.rating) + " out of range, left out");
}

void TakeXmp(const Source& src, int64_t at, int64_t length, PictureFacts* facts, std::string* notes) {
  // Checked before the buffer is made, so a length claimed by the file cannot force a large
  // allocation.
  if (length > static_cast<int64_t>(kXmpMaxBytes)) {
    Note(notes, "XMP packet of " + std::to_string(length) + " bytes refused");
    return;
  }
  std::string packet(static_cast<size_t>(length), '\0');
  if (src.Read(at, packet.data(), length)) ReadXmpFacts(packet.data(), packet.size(), facts, notes);
}

// Width and height as stored, and what EXIF and XMP say, up to the frame header.
void ReadJpeg(const Source& src, PictureFacts* facts, std::string* notes, int16_t* upright) {
  // Starts behind the two bytes FF D8 that ReadPictureFacts has already matched.
  int64_t at = 2;
  for (int n = 0; n < kMaxJpegSegments; ++n) {
    uint8_t head[4];
    if (!src.Read(at, head, 4) || head[0] != 0xFF) return;
    const uint8_t marker = head[1];
    // The length counts its own two bytes but not the marker's two, so the content is length - 2
    // bytes at at + 4, and less than 2 is malformed.
    const int64_t length = Big16(head + 2);
    if (length < 2) return;
    // C4, C8 and CC lie within the range of the frame markers but are no frame headers, so taking
    // a size from them would give nonsense.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      uint8_t sof[5];
      // Five bytes are needed: one of sample precision, then height, then width. With the length's
      // own two bytes that makes the minimum of 7.
      if (length >= 7 && src.Read(at + 4, sof, 5)) {
        facts->height = static_cast<int32_t>(Big16(sof + 1));
        facts->width = static_cast<int32_t>(Big16(sof + 3));
      }
      return;
    }
    // Compressed data or the end of the image follows, so there are no more segments to step over.
    if (marker == 0xDA || marker == 0xD9) return;
    // More than 8 means at least 7 bytes of body, which keeps the six-byte comparison with the
    // Exif mark inside the buffer.
    if (marker == 0xE1 && length > 8) {
      std::vector<uint8_t> body(static_cast<size_t>(length - 2));
      if (!src.Read(at + 4, body.data(), length - 2)) return;
      // sizeof counts the terminating zero, which is part of the mark in the file; the packet
      // begins right behind it.
      const size_t xmpHead = sizeof kXmpJpegHeader;
      if (std::memcmp(body.data(), "Exif\0\0", 6) == 0) {
        TakeExif(body, facts, notes, upright);
      } else if (body.size() > xmpHead && std::memcmp(body.data(), kXmpJpegHeader, xmpHead) == 0) {
        ReadXmpFacts(reinterpret_cast<const char*>(body.data()) + xmpHead, body.size() - xmpHead, facts, notes);
      }
    }
    at += 2 + length;
  }
}

void ReadPng(const Source& src, PictureFacts* facts, std::string* notes, int16_t* upright) {
  // Chunks start behind the eight-byte PNG signature.
  int64_t at = 8;
  for (int n = 0; n < kMaxPngChunks; ++n) {
    uint8_t head[8];
    if (!src.Read(at, head, 8)) return;
    const int64_t length = Big32(head);
    const std::string type(reinterpret_cast<const char*>(head + 4), 4);
    if (type == "IDAT" || type == "IEND") return;
    if (type == "IHDR" && length >= 8) {
      uint8_t size[8];
      if (!src.Read(at + 8, size, 8)) return;
      // The field is unsigned 32 bits wide, so values above INT32_MAX are capped before the cast
      // instead of turning negative.
      facts->width = static_cast<int32_t>(std::min<uint32_t>(Big32(size), INT32_MAX));
      facts->height = static_cast<int32_t>(std::min<uint32_t>(Big32(size + 4), INT32_MAX));
    } else if (type == "eXIf" && length <= 0xFFFF * 16) {
      // The length was bounded to 1048560 bytes above, so this allocation stays small whatever the
      // chunk claims.
      std::vector<uint8_t> block(static_cast<size_t>(length));
      if (src.Read(at + 8, block.data(), length)) TakeExif(block, facts, notes, upright);
    } else if (type == "iTXt" && length > static_cast<int64_t>(sizeof kXmpPngKeyword) + 4) {
      // keyword, zero, compression flag and method, language and translated keyword with their zeros
      char keyword[sizeof kXmpPngKeyword + 2];
      // The comparison takes in the keyword's zero, so a longer keyword with the same start does
      // not match. The byte after it is the compression flag; a compressed packet is passed over.
      if (src.Read(at + 8, keyword, sizeof keyword) && std::memcmp(keyword, kXmpPngKeyword, sizeof kXmpPngKeyword) == 0 &&
          keyword[sizeof kXmpPngKeyword] == 0) {
        const int64_t skip = sizeof kXmpPngKeyword + 4;  // uncompressed, empty language and keyword
        TakeXmp(src, at + 8 + skip, length - skip, facts, notes);
      }
    }
    // Each chunk has 12 bytes besides its data: length, type and a trailing checksum, each of four
    // bytes. An IHDR of 13 data bytes at 8 puts the next chunk at 33.
    at += 12 + length;
  }
}

void ReadFixedHeader(const Source& src, const uint8_t* magic, PictureFacts* facts) {
  uint8_t h[26];
  if (std::memcmp(magic, "GIF8", 4) == 0 && src.Read(0, h, 10)) {
    facts->width = static_cast<int32_t>(Little16(h + 6));
    facts->height = static_cast<int32_t>(Little16(h + 8));
  } else if (magic[0] == 'B' && magic[1] == 'M' && src.Read(0, h, 26)) {
    // A header of 12 bytes holds 16-bit sizes at 18 and 20; the others are read as 32-bit sizes at
    // 18 and 22.
    const int32_t header = Little32(h + 14);
    const int64_t w = header == 12 ? Little16(h + 18) : Little32(h + 18);
    const int64_t height = header == 12 ? Little16(h + 20) : Little32(h + 22);
    facts->width = static_cast<int32_t>(std::clamp<int64_t>(w, 0, INT32_MAX));
    // A negative height marks rows stored from the top down. It is negated in 64 bits, so even
    // INT32_MIN becomes 2147483648 and is then capped.
    facts->height = static_cast<int32_t>(std::clamp<int64_t>(height < 0 ? -height : height, 0, INT32_MAX));
  }
}

// The box of an MWG area (centre, width and height as fractions), clamped to
// the picture; false for one that is no box at all.
bool FaceFromArea(const XmpTree& tree, int area, FaceBox* box, std::string* why) {
  float v[4];
  const char* names[4] = {"x", "y", "w", "h"};
  for (int i = 0; i < 4; ++i) {
    const std::string* text = tree.Field(area, kStArea, names[i]);
    if (!text) return *why = "without its size", false;
    char* end = nullptr;
    v[i] = std::strtof(text->c_str(), &end);
    // Infinity and NaN are refused here because NaN would slip through the comparisons below.
    if (end == text->c_str() || !std::isfinite(v[i])) return *why = "not a number", false;
  }
  if (const std::string* unit = tree.Field(area, kStArea, "unit"); unit && *unit != "normalized")
    return *why = "not in normalized units", false;
  if (v[2] <= 0 || v[3] <= 0) return *why = "of no size", false;
  // The area is given by its centre: x 0.1 with w 0.4 spans -0.1 to 0.3, which is cut to 0 to 0.3
  // and stored as x 0, w 0.3.
  const float left = std::max(0.f, v[0] - v[2] / 2), top = std::max(0.f, v[1] - v[3] / 2);
  const float right = std::min(1.f, v[0] + v[2] / 2), bottom = std::min(1.f, v[1] + v[3] / 2);
  if (right <= left || bottom <= top) return *why = "outside the picture", false;
  // A reason set together with a true result means the box was kept but cut; ReadFaces tells the
  // two cases apart by the result.
  if (left != v[0] - v[2] / 2 || top != v[1] - v[3] / 2 || right != v[0] + v[2] / 2 || bottom != v[1] + v[3] / 2)
    *why = "clamped to the picture";
  *box = FaceBox{left, top, right - left, bottom - top};
  return true;
}

void ReadFaces(const XmpTree& tree, PictureFacts* facts, std::string* notes) {
  std::vector<FaceBox> faces;
  std::string refused, clamped;
  size_t left = 0;
  for (int area : tree.Find(kMwgRegions, "Area")) {
    // The area holds just the numbers; the kind of region stands on its parent element, and
    // regions not marked as faces are skipped without a note.
    const int region = tree.elements[static_cast<size_t>(area)].parent;
    const std::string* type = region >= 0 ? tree.Field(region, kMwgRegions, "Type") : nullptr;
    if (!type || *type != "Face") continue;
    FaceBox box;
    std::string why;
    if (!FaceFromArea(tree, area, &box, &why)) {
      // Only the first reason of each kind is kept, so a packet with many bad regions gives one
      // line.
      if (refused.empty()) refused = why;
      continue;
    }
    if (!why.empty() && clamped.empty()) clamped = why;
    if (faces.size() < kMaxFaces) faces.push_back(box);
    else ++left;
  }
  if (!refused.empty()) Note(notes, "face region " + refused + ", left out");
  if (!clamped.empty()) Note(notes, "face region " + clamped);
  if (left > 0 || tree.clamped) Note(notes, "face regions past the first " + std::to_string(kMaxFaces) + " left out");
  // A packet without usable faces leaves earlier ones alone; one that has some replaces the whole
  // list.
  if (!faces.empty()) facts->faces = std::move(faces);
}

}  // namespace

int64_t DaysFromCivil(int64_t year, int month, int day) {
  // Years are counted from March, so that a leap day comes last and month lengths follow one
  // formula. For 1970-01-01, y is 1969, era 4, yoe 369 and doy 306: 584388 + 134685 + 92 - 3 + 306
  // - 719468 gives 0.
  const int64_t y = year - (month <= 2);
  // Division truncates towards zero; taking off 399 first rounds negative years down, so yoe stays
  // within 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

int64_t DateTakenSeconds(const char* t) {
  // The fields are read at fixed positions up to t + 17, so a shorter text must be refused first.
  if (std::strlen(t) < 19) return kUnknownDate;
  const int year = std::atoi(t), month = std::atoi(t + 5), day = std::atoi(t + 8);
  if (year < 1800 || year > 2200 || month < 1 || month > 12 || day < 1 || day > 31) return kUnknownDate;
  return DaysFromCivil(year, month, day) * 86400 + std::atoi(t + 11) * 3600 + std::atoi(t + 14) * 60 + std::atoi(t + 17);
}

void ReadXmpFacts(const char* packet, size_t size, PictureFacts* facts, std::string* notes) {
  XmpTree tree;
  std::string why;
  if (ParseXmp(packet, size, &tree, &why) != XmpRead::kRead) {
    Note(notes, "XMP packet refused: " + why);
    return;
  }
  if (const std::string* rating = tree.Property(kXmpBasic, "Rating")) {
    char* end = nullptr;
    const double value = std::strtod(rating->c_str(), &end);
    // Whole numbers written as decimals pass, so "4.0" gives 4, while "3.5" or text that is no
    // number is noted and leaves the rating unchanged.
    if (end != rating->c_str() && value >= 0 && value <= 5 && value == std::floor(value))
      facts->rating = static_cast<int>(value);
    else if (value != -1)  // -1 is a rejected picture: unrated for the show
      Note(notes, "XMP rating " + *rating + " out of range, left out");
  }
  ReadFaces(tree, facts, notes);
}

void ReadPictureFacts(const std::string& hostPath, PictureFacts* facts, std::string* notes) {
  const int fd = OpenRegularFile(hostPath);
  if (fd < 0) return;
  const Source src{fd, facts->size};
  // Zeros fill the rest when the file is shorter than eight bytes, so the comparisons below read
  // defined bytes.
  uint8_t magic[8] = {0};
  // Collected during the read and applied at the end, because a JPEG's EXIF block comes before the
  // frame header that gives the size.
  int16_t upright = 0;
  if (src.Read(0, magic, std::min<int64_t>(8, facts->size))) {
    if (magic[0] == 0xFF && magic[1] == 0xD8) ReadJpeg(src, facts, notes, &upright);
    else if (std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0) ReadPng(src, facts, notes, &upright);
    else ReadFixedHeader(src, magic, facts);
  }
  CloseFileDescriptor(fd);
  // Face regions are given on the upright picture already; the size is not.
  if (upright & 1) std::swap(facts->width, facts->height);
}
