// The GIF87a copy writer. The LZW encoder keeps its state between row groups,
// so the JPEG reader can hand rows over as the library delivers them; codes go
// least significant bit first into 255-byte sub-blocks.
#include "decode/gif/writer.h"

#include <algorithm>
#include <cstring>

namespace {

void PutWord(uint8_t* out, int value) {
  out[0] = static_cast<uint8_t>(value & 0xFF);
  out[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Smallest b >= 1 with 2^b >= colours.
int BitsForColours(int colours) {
  int bits = 1;
  while ((1 << bits) < colours && bits < 8) ++bits;
  return bits;
}

// The encoder's running state. GifWriterRows keeps a copy in registers and
// hands it back to the writer record when it returns.
struct Coder {
  uint64_t accumulator;
  int accumulatedBits, codeWidth, nextCode, blockLength;
};

Coder Load(const GifWriter* w) {
  return Coder{w->accumulator, w->accumulatedBits, w->codeWidth, w->nextCode, w->blockLength};
}

void Keep(GifWriter* w, const Coder& c) {
  w->accumulator = c.accumulator;
  w->accumulatedBits = c.accumulatedBits;
  w->codeWidth = c.codeWidth;
  w->nextCode = c.nextCode;
  w->blockLength = c.blockLength;
}

void FlushBlock(GifWriter* w, int length) {
  if (length == 0) return;
  const uint8_t byte = static_cast<uint8_t>(length);
  if (fwrite(&byte, 1, 1, w->file) != 1 ||
      fwrite(w->block, 1, static_cast<size_t>(length), w->file) != static_cast<size_t>(length))
    w->failed = true;
}

// A full sub-block is written out; the bytes past it, the partly filled one
// included, start the next. Gives the new length.
[[gnu::noinline]] int SpillBlock(GifWriter* w, int length) {
  FlushBlock(w, 255);
  std::memcpy(w->block, w->block + 255, 8);
  return length - 255;
}

// Places size bits of code above the bits already held and moves the whole
// bytes into the sub-block in one 8-byte store. A size of 0 stores the same
// bytes again and changes nothing.
inline void PutBits(GifWriter* w, Coder& c, uint32_t code, int size) {
  const uint64_t acc = c.accumulator | static_cast<uint64_t>(code) << c.accumulatedBits;
  const int bits = c.accumulatedBits + size, whole = bits >> 3;
  uint8_t* out = w->block + c.blockLength;
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(acc >> (8 * i));
  c.blockLength += whole;
  c.accumulator = acc >> (8 * whole);
  c.accumulatedBits = bits & 7;
  if (c.blockLength >= 255) c.blockLength = SpillBlock(w, c.blockLength);
}

// The width grows after the code that the decoder reads before it adds the
// entry that needs the wider codes.
inline void WriteCode(GifWriter* w, Coder& c, int code) {
  PutBits(w, c, static_cast<uint32_t>(code), c.codeWidth);
  if (c.nextCode > (1 << c.codeWidth) - 1 && c.codeWidth < 12) ++c.codeWidth;
}

void ClearDictionary(GifWriter* w, Coder& c) {
  memset(w->dictionary.slots, 0, kGifDictionarySlots * sizeof(uint32_t));
  c.nextCode = w->clearCode + 2;
}

// Any exact search gives the same codes. This one keeps the step from a
// found code to the next search short: the pixel's share of the slot number
// is worked out aside, the code's is a shift, and the two meet in an xor.
// Probing is linear.
inline uint32_t PixelSpread(int p) { return (static_cast<uint32_t>(p) * 0x9E3779B1u) >> 18; }

// Past this next code a string's end is no longer the plain case: the code
// width grows or the dictionary is full.
int PlainLimit(const Coder& c) { return c.codeWidth < 12 ? (1 << c.codeWidth) - 1 : kGifMaxCodes - 1; }

}  // namespace

void GifWriterStart(GifWriter* writer, FILE* file, int width, int height, GifDictionary dictionary) {
  *writer = GifWriter{};
  writer->file = file;
  writer->width = width;
  writer->height = height;
  writer->dictionary = dictionary;
}

bool GifWriterColourMap(GifWriter* w, int colours, const uint8_t* const* colourMap, bool grey) {
  const int bits = BitsForColours(colours);
  const int tableSize = 1 << bits;
  uint8_t header[13 + 3 * 256 + 11];
  memcpy(header, "GIF87a", 6);
  PutWord(header + 6, w->width);
  PutWord(header + 8, w->height);
  header[10] = static_cast<uint8_t>(0x80 + (bits - 1) * 16 + (bits - 1));
  header[11] = 0;  // background colour index
  header[12] = 0;  // pixel aspect ratio
  uint8_t* entry = header + 13;
  for (int i = 0; i < tableSize; ++i, entry += 3) {
    const bool used = i < colours;
    entry[0] = used ? colourMap[0][i] : 0;
    entry[1] = used ? colourMap[grey ? 0 : 1][i] : 0;
    entry[2] = used ? colourMap[grey ? 0 : 2][i] : 0;
  }
  entry[0] = 0x2C;
  PutWord(entry + 1, 0);
  PutWord(entry + 3, 0);
  PutWord(entry + 5, w->width);
  PutWord(entry + 7, w->height);
  entry[9] = 0;
  w->minCodeSize = bits < 2 ? 2 : bits;
  entry[10] = static_cast<uint8_t>(w->minCodeSize);
  const size_t length = static_cast<size_t>(entry + 11 - header);
  if (fwrite(header, 1, length, w->file) != length) return false;

  w->clearCode = 1 << w->minCodeSize;
  w->endCode = w->clearCode + 1;
  w->codeWidth = w->minCodeSize + 1;
  w->pending = -1;
  Coder c = Load(w);
  ClearDictionary(w, c);
  WriteCode(w, c, w->clearCode);
  Keep(w, c);
  return !w->failed;
}

// A string ends where the pending code and the next pixel are not in the
// dictionary: its code goes out and (pending, pixel) is entered in the empty
// slot the search ended on, or a fresh dictionary starts when it is full.
// Whether a string ends is as good as random from pixel to pixel, so the
// common case runs without a branch on it: a string that goes on writes a
// code of no bits and stores its slot's word back unchanged.
bool GifWriterRows(GifWriter* w, const uint8_t* const* rows, int count) {
  uint32_t* slots = w->dictionary.slots;
  const int width = w->width;
  Coder c = Load(w);
  int limit = PlainLimit(c);
  int pending = w->pending;
  for (int r = 0; r < count; ++r) {
    const uint8_t* row = rows[r];
    int x = 0;
    if (pending < 0 && width > 0) pending = row[x++];
    for (; x < width; ++x) {
      const int p = row[x];
      const uint32_t key = static_cast<uint32_t>(pending) << 8 | static_cast<uint32_t>(p);
      uint32_t s = static_cast<uint32_t>(pending) << 2 ^ PixelSpread(p);
      uint32_t word = slots[s];
      // Stops at an empty slot or the key's own: one branch, taken only on a collision.
      while (std::min(word, (word >> 12) ^ key) != 0) {
        s = (s + 1) & (kGifDictionarySlots - 1);
        word = slots[s];
      }
      const bool ends = word == 0;
      const uint32_t all = 0u - static_cast<uint32_t>(ends);
      PutBits(w, c, static_cast<uint32_t>(pending) & all, c.codeWidth & static_cast<int>(all));
      if (ends & (c.nextCode > limit)) {
        if (c.nextCode > (1 << c.codeWidth) - 1 && c.codeWidth < 12) ++c.codeWidth;
        if (c.nextCode < kGifMaxCodes) {
          slots[s] = key << 12 | static_cast<uint32_t>(c.nextCode++);
        } else {
          WriteCode(w, c, w->clearCode);
          ClearDictionary(w, c);
          c.codeWidth = w->minCodeSize + 1;
        }
        limit = PlainLimit(c);
      } else {
        slots[s] = word | (all & (key << 12 | static_cast<uint32_t>(c.nextCode)));
        c.nextCode += static_cast<int>(all & 1);
      }
      pending = static_cast<int>((static_cast<uint32_t>(p) & all) | (word & 0xFFF));
    }
  }
  w->pending = pending;
  Keep(w, c);
  return !w->failed;
}

// The last code's leftover bits, if any, are already in the byte after the
// sub-block's whole ones.
bool GifWriterEnd(GifWriter* w) {
  Coder c = Load(w);
  if (w->pending >= 0) WriteCode(w, c, w->pending);
  WriteCode(w, c, w->endCode);
  if (c.accumulatedBits > 0) ++c.blockLength;
  FlushBlock(w, c.blockLength);
  c.accumulator = 0;
  c.accumulatedBits = 0;
  c.blockLength = 0;
  Keep(w, c);
  const uint8_t tail[2] = {0, 0x3B};
  if (fwrite(tail, 1, 2, w->file) != 2) w->failed = true;
  if (fflush(w->file) != 0 || ferror(w->file)) w->failed = true;
  return !w->failed;
}
