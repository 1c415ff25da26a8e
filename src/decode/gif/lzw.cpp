// The GIF image decoder: codes read least significant bit first from the data
// sub-blocks, the 4,096-entry string table, and rows handed to the store in
// interlace order with an input poll after each. Strings are written straight
// into the row, last chunk first, when the row has room for them.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "decode/gif/reader.h"
#include "shell/input_watch.h"

namespace {

struct PassStep {
  uint8_t first, step;
};
constexpr PassStep kPasses[5] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}, {0, 1}};
constexpr uint32_t kNoCode = 0xFFFF;

void CompleteRow(GifContext& gif) {
  GifImage& im = gif.image;
  int32_t y = im.top + im.line;
  // The store takes 16-bit coordinates; anything past them is off its picture anyway.
  if (im.left <= 32767 && im.width <= 32767 && y <= 32767)
    gif.store->PutRow(static_cast<int16_t>(im.left), static_cast<int16_t>(y), im.row, nullptr, nullptr,
                      static_cast<int16_t>(im.width), gif.transparent);
  im.line += kPasses[im.pass].step;
  while (im.line >= im.height && im.pass < 4) {
    ++im.pass;
    im.line = kPasses[im.pass].first;
  }
  if (im.pass == 4 && im.line >= im.height) im.line = 0;
  im.rowFill = 0;
  InputWatch::CheckAbort(gif.window);
}

// The bytes of the current sub-block that the code reader may take unchecked.
struct DataRun {
  const uint8_t* start;
  const uint8_t* p;
  uint32_t avail;
};

void SyncRun(GifInput& in, const DataRun& run) {
  auto used = static_cast<uint32_t>(run.p - run.start);
  in.windowPos += used;
  in.subBlockLeft -= used;
}

// False at the terminator: the image's data has ended.
bool RefillRun(GifInput& in, DataRun& run) {
  SyncRun(in, run);
  if (!GifNextSubBlock(in)) return false;
  run.start = run.p = in.window + in.windowPos;
  run.avail = std::min(in.windowFill - in.windowPos, in.subBlockLeft);
  return true;
}

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Writes the string of code (length bytes) at out, one 8-byte store per chunk,
// and gives its first byte; out needs 7 bytes of room past the string.
inline uint8_t WriteString(const GifLzwTables& t, uint32_t code, uint8_t* out, uint32_t length) {
  for (uint32_t at = (length - 1) & ~7u; at != 0; at -= 8) {
    std::memcpy(out + at, &t.chunk[code], 8);
    code = t.before[code];
  }
  std::memcpy(out, &t.chunk[code], 8);
  return static_cast<uint8_t>(t.chunk[code]);
}

// Emits a string that does not fit the rest of the row, completing rows as they fill.
void EmitAcrossRows(GifContext& gif, const uint8_t* src, uint32_t length) {
  GifImage& im = gif.image;
  while (length > 0) {
    uint32_t n = std::min<uint32_t>(length, im.width - im.rowFill);
    std::memcpy(im.row + im.rowFill, src, n);
    im.rowFill += n;
    src += n;
    length -= n;
    if (im.rowFill == im.width) CompleteRow(gif);
  }
}

// Roots past 255 (minimum code sizes 9 to 11) stand for their low byte.
void ResetRoots(GifLzwTables& t, uint32_t clear) {
  for (uint32_t i = 0; i < clear; ++i) {
    t.chunk[i] = static_cast<uint8_t>(i);
    t.before[i] = 0;
    t.length[i] = 1;
  }
}

enum class LzwEnd { EndCode, DataEnded, BadCode };

// The code width, the next free entry and the previous code as codes arrive.
struct LzwCodes {
  uint32_t width, mask, next, prev;
};

// Enters the previous string followed by first as the next code, widening the
// codes when the next one would not fit.
inline void AddEntry(GifLzwTables& t, LzwCodes& c, uint8_t first) {
  if (c.next >= kGifMaxCodes) return;
  const uint32_t prevLength = t.length[c.prev], at = prevLength & 7;
  t.chunk[c.next] = (at ? t.chunk[c.prev] : 0) | static_cast<uint64_t>(first) << (8 * at);
  t.before[c.next] = static_cast<uint16_t>(at ? t.before[c.prev] : c.prev);
  t.length[c.next] = static_cast<uint16_t>(prevLength + 1);
  if (c.next == c.mask && c.width < 12) {
    ++c.width;
    c.mask = (1u << c.width) - 1;
  }
  ++c.next;
}

// Codes come from a 64-bit buffer refilled 7 bytes at a time while the sub-block
// has 8 left, a byte at a time near its end; only bytes a code needs are taken
// from the next sub-block, so the file is read no further than before. The
// inner loop takes the common codes (a known string, or the previous one and
// its first byte, that ends short of the row's end); every other code goes
// through the general step below it.
LzwEnd RunLzw(GifContext& gif, int minCodeSize) {
  GifInput& in = gif.in;
  GifLzwTables& t = gif.lzw;
  GifImage& im = gif.image;
  const uint32_t clear = 1u << minCodeSize, end = clear + 1, rowWidth = im.width;
  uint8_t* const row = im.row;
  uint32_t fill = 0;  // kept local: stores through the row may alias the image record
  ResetRoots(t, clear);
  LzwCodes c{minCodeSize + 1u, (2u << minCodeSize) - 1, clear + 2, kNoCode};
  uint64_t bits = 0;
  uint32_t nbits = 0;
  DataRun run{in.window + in.windowPos, in.window + in.windowPos, 0};
  for (;;) {
    for (;;) {
      if (nbits < c.width) {
        if (run.avail < 8) break;
        // Bits above the new count belong to the byte at run.p and are or-ed in again unchanged.
        bits |= Load64(run.p) << nbits;
        const uint32_t taken = (63 - nbits) >> 3;
        run.p += taken;
        run.avail -= taken;
        nbits |= 56;
      }
      const auto code = static_cast<uint32_t>(bits & c.mask);
      if (code > c.next || code - clear < 2 || c.prev == kNoCode) break;
      const bool repeat = code == c.next;
      const uint32_t stem = repeat ? c.prev : code, stemLength = t.length[stem];
      if (stemLength + repeat >= rowWidth - fill) break;
      bits >>= c.width;
      nbits -= c.width;
      uint8_t* out = row + fill;
      const uint8_t first = WriteString(t, stem, out, stemLength);
      out[stemLength] = first;  // the repeat's last byte, else slack the next string overwrites
      fill += stemLength + repeat;
      AddEntry(t, c, first);
      c.prev = code;
    }

    // The general step: one code of any kind, refilling byte by byte if need be.
    while (nbits < c.width) {
      if (run.avail == 0 && !RefillRun(in, run)) return LzwEnd::DataEnded;
      bits |= static_cast<uint64_t>(*run.p++) << nbits;
      nbits += 8;
      --run.avail;
    }
    const auto code = static_cast<uint32_t>(bits & c.mask);
    bits >>= c.width;
    nbits -= c.width;
    uint32_t stem, length;
    if (code < clear || (code > end && code < c.next)) {
      stem = code;
      length = t.length[code];
    } else if (code == c.next && c.prev != kNoCode) {  // the previous string and its own first byte
      stem = c.prev;
      length = t.length[c.prev] + 1;
    } else if (code == clear) {
      c = LzwCodes{minCodeSize + 1u, (2u << minCodeSize) - 1, clear + 2, kNoCode};
      continue;
    } else if (code == end) {
      // Whole bytes still buffered were read ahead within this sub-block: hand them back.
      run.p -= std::min<size_t>(nbits >> 3, static_cast<size_t>(run.p - run.start));
      SyncRun(in, run);
      return LzwEnd::EndCode;
    } else {  // past the table, or an entry before any root
      SyncRun(in, run);
      return LzwEnd::BadCode;
    }
    const bool repeat = stem != code;
    const bool fits = length <= rowWidth - fill;
    uint8_t* out = fits ? row + fill : t.spill;
    const uint8_t first = WriteString(t, stem, out, length - repeat);
    out[length - 1] = repeat ? first : out[length - 1];
    if (fits) {
      fill += length;
      if (fill == rowWidth) {
        CompleteRow(gif);
        fill = 0;
      }
    } else {
      im.rowFill = fill;
      EmitAcrossRows(gif, t.spill, length);
      fill = im.rowFill;
    }
    if (c.prev != kNoCode) AddEntry(t, c, first);
    c.prev = code;
  }
}

}  // namespace

void GifDecodeImageData(GifContext& gif, int minCodeSize) {
  GifImage& im = gif.image;
  gif.in.subBlockLeft = 0;
  // Width 0 has no rows to fill; height 0 none to put them in; codes wider than
  // 12 bits cannot address the table.
  if (im.width == 0 || im.height == 0 || minCodeSize > 11) {
    GifSkipSubBlocks(gif.in);
    return;
  }
  std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[im.width + kGifChunkBytes]);
  if (!row) {
    GifSkipSubBlocks(gif.in);
    return;
  }
  im.row = row.get();
  im.rowFill = 0;
  LzwEnd how = RunLzw(gif, minCodeSize);
  im.row = nullptr;
  // A bad code leaves the rest of the data unread; drop it so the next block parses.
  if (how == LzwEnd::BadCode) GifSkipSubBlocks(gif.in);
}
