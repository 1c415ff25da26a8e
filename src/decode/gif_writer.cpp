// The GIF87a copy writer. The LZW encoder keeps its state between row groups,
// so the JPEG reader can hand rows over as the library delivers them; codes go
// least significant bit first into 255-byte sub-blocks.
#include "decode/gif_writer.h"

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

void FlushBlock(GifWriter* w) {
  if (w->blockLength == 0) return;
  uint8_t length = static_cast<uint8_t>(w->blockLength);
  if (fwrite(&length, 1, 1, w->file) != 1 ||
      fwrite(w->block, 1, static_cast<size_t>(w->blockLength), w->file) != static_cast<size_t>(w->blockLength))
    w->failed = true;
  w->blockLength = 0;
}

void PutByte(GifWriter* w, uint8_t byte) {
  w->block[w->blockLength++] = byte;
  if (w->blockLength == 255) FlushBlock(w);
}

// Places a code above the bits already held and moves the whole bytes into
// the sub-block in one 8-byte store; a full sub-block is written out and the
// byte or two past it start the next.
inline void WriteCode(GifWriter* w, int code) {
  uint64_t acc = w->accumulator | static_cast<uint64_t>(code) << w->accumulatedBits;
  const int bits = w->accumulatedBits + w->codeWidth, whole = bits >> 3;
  uint8_t* out = w->block + w->blockLength;
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(acc >> (8 * i));
  w->blockLength += whole;
  w->accumulator = acc >> (8 * whole);
  w->accumulatedBits = bits & 7;
  if (w->blockLength >= 255) {
    const int over = w->blockLength - 255;
    w->blockLength = 255;
    FlushBlock(w);
    std::memcpy(w->block, w->block + 255, static_cast<size_t>(over));
    w->blockLength = over;
  }
  if (w->nextCode > (1 << w->codeWidth) - 1 && w->codeWidth < 12) ++w->codeWidth;
}

void ClearDictionary(GifWriter* w) {
  memset(w->dictionary.codes, 0, kGifHashSlots * sizeof(uint16_t));
  w->nextCode = w->clearCode + 2;
}

// The slot of (pending, p) and the probe sequence from it: the dictionary's
// fixed layout. Gives the code found, or 0 with *slot the empty slot reached.
inline int Lookup(const GifDictionary& d, int pending, int p, int* slot) {
  int s = p * 16 + pending;
  if (s >= kGifHashSlots) s -= kGifHashSlots;
  const int step = s == 0 ? 1 : kGifHashSlots - s;
  for (;;) {
    const int code = d.codes[s];
    if (code == 0 || (d.prefixes[s] == pending && d.pixels[s] == p)) {
      *slot = s;
      return code;
    }
    s -= step;
    if (s < 0) s += kGifHashSlots;
  }
}

// Emits the pending string, which p does not extend, and enters (pending, p) in
// the empty slot the search ended on, or starts a fresh dictionary when full.
void EndString(GifWriter* w, int slot, int p) {
  WriteCode(w, w->pending);
  GifDictionary& d = w->dictionary;
  if (w->nextCode < kGifMaxCodes) {
    d.codes[slot] = static_cast<uint16_t>(w->nextCode++);
    d.prefixes[slot] = static_cast<uint16_t>(w->pending);
    d.pixels[slot] = static_cast<uint8_t>(p);
  } else {
    WriteCode(w, w->clearCode);
    ClearDictionary(w);
    w->codeWidth = w->minCodeSize + 1;
  }
  w->pending = p;
}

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
  ClearDictionary(w);
  WriteCode(w, w->clearCode);
  return !w->failed;
}

// The pending code stays in a register along a row; the writer record is
// touched only when a string ends.
bool GifWriterRows(GifWriter* w, const uint8_t* const* rows, int count) {
  for (int r = 0; r < count; ++r) {
    const uint8_t* row = rows[r];
    int x = 0;
    if (w->pending < 0 && w->width > 0) w->pending = row[x++];
    int pending = w->pending;
    for (; x < w->width; ++x) {
      const int p = row[x];
      int slot;
      const int code = Lookup(w->dictionary, pending, p, &slot);
      if (code != 0) {
        pending = code;
        continue;
      }
      w->pending = pending;
      EndString(w, slot, p);
      pending = p;
    }
    w->pending = pending;
  }
  return !w->failed;
}

bool GifWriterEnd(GifWriter* w) {
  if (w->pending >= 0) WriteCode(w, w->pending);
  WriteCode(w, w->endCode);
  if (w->accumulatedBits > 0) {
    PutByte(w, static_cast<uint8_t>(w->accumulator & 0xFF));
    w->accumulator = 0;
    w->accumulatedBits = 0;
  }
  FlushBlock(w);
  const uint8_t tail[2] = {0, 0x3B};
  if (fwrite(tail, 1, 2, w->file) != 2) w->failed = true;
  if (fflush(w->file) != 0 || ferror(w->file)) w->failed = true;
  return !w->failed;
}
