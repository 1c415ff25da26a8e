/*
 * Finds the byte range of the clip inside a motion photo by trying three sources in turn: the XMP
 * packet in the file's first bytes, the SEF directory at its end, then a backward search for the
 * marker. The first range accepted wins. The directory step also reports where the trailer's
 * directory starts, which is where the marker search ends. A failed attempt can leave values in
 * the output range, so it has meaning only when the result is true.
 */
#include "decode/motion/motion_clip.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "decode/xmp/packet.h"

namespace {

constexpr std::string_view kCamera = "http://ns.google.com/photos/1.0/camera/";
constexpr std::string_view kContainer = "http://ns.google.com/photos/1.0/container/";
constexpr std::string_view kItem = "http://ns.google.com/photos/1.0/container/item/";
constexpr std::string_view kSamsungMarker = "MotionPhoto_Data";

// The whole text must be an unsigned decimal number: "12a" fails because p stops before the end,
// and a value too large for 64 bits fails through the error code.
bool Number(const std::string* text, uint64_t* value) {
  if (!text || text->empty()) return false;
  const char* end = text->data() + text->size();
  auto [p, error] = std::from_chars(text->data(), end, *value);
  return error == std::errc() && p == end;
}

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Subtracts instead of adding, so a huge offset plus length cannot wrap round. With size 100 and
// offset 90, lengths 1 to 10 pass.
bool Within(uint64_t offset, uint64_t length, uint64_t size) {
  return length > 0 && offset <= size && length <= size - offset;
}

// Motion Photo 1.0: items from the last back to the second (the first is
// the still itself, whose length the file's start gives).
bool FromDirectory(const XmpTree& tree, uint64_t size, MotionRange* range) {
  const std::vector<int> items = tree.Find(kContainer, "Item");
  uint64_t end = size;
  // The test comes before the decrement: three items are visited as 2, then 1, and a list of none
  // or one is not entered.
  for (size_t i = items.size(); i-- > 1;) {
    uint64_t length = 0, padding = 0;
    // A length beyond end would make the subtraction below wrap.
    if (!Number(tree.Field(items[i], kItem, "Length"), &length) || length == 0 || length > end) return false;
    const uint64_t start = end - length;
    const std::string* semantic = tree.Field(items[i], kItem, "Semantic");
    if (semantic && *semantic == "MotionPhoto") {
      *range = MotionRange{start, length};
      return true;
    }
    // Padding follows its own item's data, so the previous item's padding lies just before start.
    // Absent padding counts as 0. With end 1000, length 300 and padding 20, the next end is 680.
    if (tree.Field(items[i - 1], kItem, "Padding") && !Number(tree.Field(items[i - 1], kItem, "Padding"), &padding))
      return false;
    if (padding > start) return false;
    end = start - padding;
  }
  return false;
}

bool FromXmp(const MotionSource& source, MotionRange* range) {
  std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(source.size, kMotionXmpWindow)));
  if (head.empty() || !source.read(0, head.data(), head.size())) return false;
  size_t begin = 0, length = 0;
  if (!FindXmpPacket(head.data(), head.size(), head.size(), &begin, &length)) return false;
  XmpTree tree;
  std::string why;
  if (ParseXmp(reinterpret_cast<const char*>(head.data() + begin), length, &tree, &why) != XmpRead::kRead)
    return false;
  const std::string* motion = tree.Property(kCamera, "MotionPhoto");
  if (motion && *motion == "1" && FromDirectory(tree, source.size, range)) return true;
  const std::string* micro = tree.Property(kCamera, "MicroVideo");
  uint64_t offset = 0;
  // An offset larger than the file is cut to its size for the subtraction, then refused by Within
  // as a length. In a file of 1000 bytes, offset 300 gives the range from 700 to the end.
  if (micro && *micro == "1" && Number(tree.Property(kCamera, "MicroVideoOffset"), &offset) &&
      Within(source.size - std::min(offset, source.size), offset, source.size)) {
    *range = MotionRange{source.size - offset, offset};
    return true;
  }
  return false;
}

// The SEF directory: "SEFH", version, count, then 12-byte entries (type,
// distance back from SEFH to the record, record length), closed by its
// length and "SEFT". A record holds its type, its name's length and name,
// then the data.
bool FromSefDirectory(const MotionSource& source, MotionRange* range, uint64_t* sefStart) {
  *sefStart = source.size;
  uint8_t tail[8];
  if (source.size < 8 || !source.read(source.size - 8, tail, 8) || std::memcmp(tail + 4, "SEFT", 4) != 0) return false;
  const uint64_t dirBytes = Le32(tail);
  // The header alone takes 12 bytes; the upper limits bound the allocation and keep dirStart from
  // wrapping.
  if (dirBytes < 12 || dirBytes > (1u << 20) || dirBytes > source.size - 8) return false;
  const uint64_t dirStart = source.size - 8 - dirBytes;
  std::vector<uint8_t> dir(static_cast<size_t>(dirBytes));
  if (!source.read(dirStart, dir.data(), dir.size()) || std::memcmp(dir.data(), "SEFH", 4) != 0) return false;
  *sefStart = dirStart;
  // The stated count is capped by the entries that fit: 36 directory bytes hold at most two.
  const uint64_t count = std::min<uint64_t>(Le32(&dir[8]), (dirBytes - 12) / 12);
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* e = &dir[12 + 12 * i];
    const uint64_t back = Le32(e + 4), length = Le32(e + 8);
    // The record must lie wholly before the directory; back is tested first because dirStart -
    // back would wrap.
    if (back > dirStart || !Within(dirStart - back, length, dirStart)) continue;
    const uint64_t record = dirStart - back;
    uint8_t header[8 + kSamsungMarker.size()];
    if (length < sizeof header || !source.read(record, header, sizeof header)) continue;
    if (Le32(header + 4) != kSamsungMarker.size() ||
        std::memcmp(header + 8, kSamsungMarker.data(), kSamsungMarker.size()) != 0)
      continue;
    *range = MotionRange{record + sizeof header, length - sizeof header};
    // A record of just the 24 header bytes has no clip, and the caller goes on to the marker
    // search.
    return range->length > 0;
  }
  return false;
}

// Without a directory: the last marker before the trailer (or the end),
// the clip running from just after it.
bool FromMarker(const MotionSource& source, uint64_t end, MotionRange* range) {
  constexpr size_t kChunk = 1u << 20;
  const uint64_t floor = end > kMotionTrailerWindow ? end - kMotionTrailerWindow : 0;
  std::vector<uint8_t> chunk;
  for (uint64_t stop = end; stop > floor;) {
    // Chunks overlap by the marker's length, so one across a seam is found.
    const uint64_t start = stop - std::min<uint64_t>(stop - floor, kChunk);
    chunk.resize(static_cast<size_t>(stop - start));
    if (!source.read(start, chunk.data(), chunk.size())) return false;
    const std::string_view text(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    const size_t at = text.rfind(kSamsungMarker);
    if (at != std::string_view::npos) {
      const uint64_t offset = start + at + kSamsungMarker.size();
      // A marker that ends right at end has no clip after it; earlier markers are not tried.
      if (offset >= end) return false;
      *range = MotionRange{offset, end - offset};
      return true;
    }
    // Without this break, stop would settle 15 bytes above floor and the loop would not end.
    if (start == floor) break;
    // The overlap is one byte less than the marker, enough to rejoin a split one without repeating
    // a whole one.
    stop = start + kSamsungMarker.size() - 1;
  }
  return false;
}

}  // namespace

bool LocateMotionClip(const MotionSource& source, MotionRange* range) {
  if (source.size == 0 || !source.read) return false;
  if (FromXmp(source, range) && Within(range->offset, range->length, source.size)) return true;
  // Moves to the directory's start once its signatures match, even if no record there is usable,
  // so the directory's bytes are not counted as clip.
  uint64_t sefStart = source.size;
  if (FromSefDirectory(source, range, &sefStart)) return true;
  return FromMarker(source, sefStart, range) && Within(range->offset, range->length, source.size);
}
