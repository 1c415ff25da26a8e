// The GIF image decoder: codes read least significant bit first from the data
// sub-blocks, the 4,096-entry string table, and rows handed to the store in
// interlace order with an input poll after each. Strings are written straight
// into the row, last byte first, when the row has room for them.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "decode/gif_reader.h"
#include "shell/input_watch.h"

namespace {

struct PassStep {
  uint8_t first, step;
};
constexpr PassStep kPasses[5] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}, {0, 1}};
constexpr uint32_t kNoCode = 0xFFFF;

void CompleteRow(PictureStore* store, HWND window) {
  GifImage& im = gGif.image;
  int32_t y = im.top + im.line;
  // The store takes 16-bit coordinates; anything past them is off its picture anyway.
  if (im.left <= 32767 && im.width <= 32767 && y <= 32767)
    store->PutRow(static_cast<int16_t>(im.left), static_cast<int16_t>(y), im.row, nullptr, nullptr,
                  static_cast<int16_t>(im.width), gGif.transparent);
  im.line += kPasses[im.pass].step;
  while (im.line >= im.height && im.pass < 4) {
    ++im.pass;
    im.line = kPasses[im.pass].first;
  }
  if (im.pass == 4 && im.line >= im.height) im.line = 0;
  im.rowFill = 0;
  InputWatch::CheckAbort(window);
}

// The bytes of the current sub-block that the code reader may take unchecked.
struct DataRun {
  const uint8_t* start;
  const uint8_t* p;
  uint32_t avail;
};

void SyncRun(GifInput* in, const DataRun& run) {
  auto used = static_cast<uint32_t>(run.p - run.start);
  in->windowPos += used;
  in->subBlockLeft -= used;
}

// False at the terminator: the image's data has ended.
bool RefillRun(GifInput* in, DataRun* run) {
  SyncRun(in, *run);
  if (!GifNextSubBlock(in)) return false;
  run->start = run->p = in->window + in->windowPos;
  run->avail = std::min(in->windowFill - in->windowPos, in->subBlockLeft);
  return true;
}

// Writes the string of code into out[0..length - 1], last byte first down to
// the 8th, then its first 8 bytes in one copy; out needs 8 bytes of room.
inline void WriteString(const GifLzwTables& t, uint32_t code, uint8_t* out, uint32_t length) {
  uint8_t* q = out + length - 1;
  for (; length > kGifHeadBytes; --length) {
    *q-- = t.suffix[code];
    code = t.prefix[code];
  }
  std::memcpy(out, t.head[code], kGifHeadBytes);
}

// Emits a string that does not fit the rest of the row, completing rows as they fill.
void EmitAcrossRows(const uint8_t* src, uint32_t length, PictureStore* store, HWND window) {
  GifImage& im = gGif.image;
  while (length > 0) {
    uint32_t n = std::min<uint32_t>(length, im.width - im.rowFill);
    std::memcpy(im.row + im.rowFill, src, n);
    im.rowFill += n;
    src += n;
    length -= n;
    if (im.rowFill == im.width) CompleteRow(store, window);
  }
}

enum class LzwEnd { EndCode, DataEnded, BadCode };

LzwEnd RunLzw(GifInput* in, int minCodeSize, PictureStore* store, HWND window) {
  GifLzwTables& t = gGif.lzw;
  GifImage& im = gGif.image;
  const uint32_t clear = 1u << minCodeSize, end = clear + 1, rowWidth = im.width;
  uint8_t* const row = im.row;
  uint32_t fill = 0;  // kept local: stores through the row may alias the image record
  for (uint32_t i = 0; i < clear; ++i) {
    t.prefix[i] = kNoCode;
    t.suffix[i] = static_cast<uint8_t>(i);
    t.length[i] = 1;
    std::memset(t.head[i], 0, kGifHeadBytes);
    t.head[i][0] = static_cast<uint8_t>(i);
  }
  uint32_t width = minCodeSize + 1, mask = (1u << width) - 1, next = clear + 2, prev = kNoCode;
  uint32_t bits = 0, nbits = 0;
  DataRun run{in->window + in->windowPos, in->window + in->windowPos, 0};
  for (;;) {
    while (nbits < width) {
      if (run.avail == 0 && !RefillRun(in, &run)) return LzwEnd::DataEnded;
      bits |= static_cast<uint32_t>(*run.p++) << nbits;
      nbits += 8;
      --run.avail;
    }
    uint32_t code = bits & mask;
    bits >>= width;
    nbits -= width;
    if (code == clear) {
      width = minCodeSize + 1;
      mask = (1u << width) - 1;
      next = clear + 2;
      prev = kNoCode;
      continue;
    }
    if (code == end) break;
    if (prev == kNoCode) {
      if (code > clear) {  // only a root can open the string sequence
        SyncRun(in, run);
        return LzwEnd::BadCode;
      }
      row[fill++] = static_cast<uint8_t>(code);
      if (fill == rowWidth) {
        CompleteRow(store, window);
        fill = 0;
      }
      prev = code;
      continue;
    }
    if (code > next) {
      SyncRun(in, run);
      return LzwEnd::BadCode;
    }
    // code == next: the previous string followed by its own first byte.
    const bool repeat = code == next;
    const uint32_t stem = repeat ? prev : code;
    const uint32_t stemLength = t.length[stem];
    const uint32_t length = stemLength + (repeat ? 1 : 0);
    uint8_t first;
    if (length <= rowWidth - fill) {
      uint8_t* out = row + fill;
      WriteString(t, stem, out, stemLength);
      first = out[0];
      if (repeat) out[stemLength] = first;
      fill += length;
      if (fill == rowWidth) {
        CompleteRow(store, window);
        fill = 0;
      }
    } else {
      WriteString(t, stem, t.stack, stemLength);
      first = t.stack[0];
      if (repeat) t.stack[stemLength] = first;
      im.rowFill = fill;
      EmitAcrossRows(t.stack, length, store, window);
      fill = im.rowFill;
    }
    if (next < kGifMaxCodes) {
      t.prefix[next] = static_cast<uint16_t>(prev);
      t.suffix[next] = first;
      const uint32_t prevLength = t.length[prev];
      t.length[next] = static_cast<uint16_t>(prevLength + 1);
      std::memcpy(t.head[next], t.head[prev], kGifHeadBytes);
      if (prevLength < kGifHeadBytes) t.head[next][prevLength] = first;
      if (next == mask && width < 12) {
        ++width;
        mask = (1u << width) - 1;
      }
      ++next;
    }
    prev = code;
  }
  SyncRun(in, run);
  return LzwEnd::EndCode;
}

}  // namespace

void GifDecodeImageData(GifInput* in, int minCodeSize, PictureStore* store, HWND window) {
  GifImage& im = gGif.image;
  in->subBlockLeft = 0;
  // Width 0 has no rows to fill; height 0 none to put them in; codes wider than
  // 12 bits cannot address the table.
  if (im.width == 0 || im.height == 0 || minCodeSize > 11) {
    GifSkipSubBlocks(in);
    return;
  }
  std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[im.width + kGifHeadBytes]);
  if (!row) {
    GifSkipSubBlocks(in);
    return;
  }
  im.row = row.get();
  im.rowFill = 0;
  LzwEnd how = RunLzw(in, minCodeSize, store, window);
  im.row = nullptr;
  // A bad code leaves the rest of the data unread; drop it so the next block parses.
  if (how == LzwEnd::BadCode) GifSkipSubBlocks(in);
}
