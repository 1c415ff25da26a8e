// DecodeBmp: reads a BMP/DIB file (40-byte Windows header, its 108- and
// 124-byte successors, or the 12-byte OS/2 header; 1, 4, 8, 16, 24 or 32 bits;
// plain, bit-field or run-length rows) into the picture store, bottom row
// first unless the height is negative, polling input after every row. Every
// size and offset from the file is checked against the reader's own buffers.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "decode/bmp/bitfields.h"
#include "decode/bmp/rle.h"
#include "decode/bmp/source.h"
#include "decode/decode.h"
#include "decode/limits.h"
#include "shell/input_watch.h"

namespace {

enum : int { kFileHeaderSize = 14, kWindowsHeader = 40, kV4Header = 108, kV5Header = 124, kOs2Header = 12 };
enum : int { kPlain = 0, kBitFields = 3 };

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Dword(const uint8_t* p) { return Word(p) | static_cast<uint32_t>(Word(p + 2)) << 16; }

// What the header says about the picture, once checked.
struct BmpLayout {
  int16_t width = 0;
  int16_t height = 0;
  int bitCount = 0;
  int compression = 0;
  int rowBytes = 0;  // file row before padding
  int padding = 0;
  int rows = 0;         // rows in the file
  bool topDown = false;  // negative height: the first file row is the top one
  BmpBitFields fields;   // 16 and 32 bits
};

bool IsWindowsHeader(uint32_t size) { return size == kWindowsHeader || size == kV4Header || size == kV5Header; }

// Masks of 16- and 32-bit files. The red, green and blue masks follow the
// 40-byte fields in every Windows header kind (inside the longer ones).
bool ReadMasks(const uint8_t* info, int size, BmpLayout* layout) {
  if (layout->compression == kPlain) {
    layout->fields.Set(layout->bitCount, nullptr);
    return true;
  }
  if (layout->compression != kBitFields || size < kWindowsHeader + 12) return false;
  const uint32_t masks[3] = {Dword(info + 40), Dword(info + 44), Dword(info + 48)};
  layout->fields.Set(layout->bitCount, masks);
  return true;
}

int RowBytes(int bits, int32_t w) {
  switch (bits) {
    case 1: return (w + 7) / 8;
    case 4: return (w + 1) / 2;
    case 8: return w;
    case 16: return w * 2;
    case 24: return w * 3;
    default: return w * 4;
  }
}

// The header fields by header kind; false for a kind the reader refuses.
bool ReadFields(const uint8_t* info, int size, BmpLayout* layout, int* tableOffset, int* entrySize, int* colours) {
  const uint32_t headerSize = Dword(info);
  if (IsWindowsHeader(headerSize) && size >= static_cast<int>(headerSize)) {
    layout->width = static_cast<int16_t>(Word(info + 4));
    layout->height = static_cast<int16_t>(Word(info + 8));
    layout->bitCount = Word(info + 14);
    layout->compression = Word(info + 16);
    *colours = Word(info + 32);
    *tableOffset = static_cast<int>(headerSize);
    *entrySize = 4;
    return true;
  }
  if (headerSize != kOs2Header || size < kOs2Header) return false;
  layout->width = static_cast<int16_t>(Word(info + 4));
  layout->height = static_cast<int16_t>(Word(info + 6));
  layout->bitCount = Word(info + 10);
  *colours = 0;
  *tableOffset = kOs2Header;
  *entrySize = 3;
  return true;
}

// Reads the header and the colour table into the palette block.
// False for anything the reader refuses (the placeholder then stays).
bool ReadInfo(const uint8_t* info, int size, BmpLayout* layout, PaletteBlock* palette) {
  int tableOffset = 0, entrySize = 0, colours = 0;
  if (size < 4 || !ReadFields(info, size, layout, &tableOffset, &entrySize, &colours)) return false;
  const int bits = layout->bitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (layout->width <= 0) return false;
  if ((bits == 16 || bits == 32) && !ReadMasks(info, size, layout)) return false;
  // -32768 has no positive counterpart in 16 bits; like a zero height it reads no rows.
  layout->topDown = layout->height < 0 && layout->height > INT16_MIN;
  layout->rows = layout->topDown ? -layout->height : layout->height;
  layout->rowBytes = RowBytes(bits, layout->width);
  layout->padding = (4 - layout->rowBytes % 4) % 4;
  if (bits > 8) return true;
  if (colours == 0) colours = 1 << bits;
  if (colours > 256) colours = 256;
  if (tableOffset + colours * entrySize > size) return false;
  for (int i = 0; i < colours; ++i) {
    const uint8_t* e = info + tableOffset + i * entrySize;
    palette->entries[i] = PaletteEntry{e[2], e[1], e[0], 0};
  }
  palette->version = 0x300;
  palette->count = static_cast<uint16_t>(colours);
  return true;
}

// The unpacked row: one index per pixel of a whole file row, or three planes.
int32_t UnpackedSize(const BmpLayout& l) {
  if (l.bitCount > 8) return 3 * l.width;
  int32_t perRow = l.rowBytes * (8 / l.bitCount);
  return perRow > l.width ? perRow : l.width;
}

// Reads one uncompressed row into plane pointers; false when the file ends.
bool PlainRow(BmpSource& src, const BmpLayout& l, uint8_t* unpacked, const uint8_t** plane0) {
  // The row and its padding are taken together: dropping the padding apart
  // could refill the buffer under the row before it is used.
  const uint8_t* row = src.Take(l.rowBytes + l.padding);
  if (!row) {  // the file ends inside the row or its padding
    row = src.Take(l.rowBytes);
    if (!row) return false;
    src.pos = src.end;
  }
  const int32_t n = l.rowBytes, w = l.width;
  if (l.bitCount == 8) {
    *plane0 = row;  // decoded straight from the read buffer
  } else if (l.bitCount == 1) {
    for (int32_t i = 0; i < n; ++i)
      for (int bit = 0; bit < 8; ++bit) unpacked[i * 8 + bit] = (row[i] >> (7 - bit)) & 1;
  } else if (l.bitCount == 4) {
    for (int32_t i = 0; i < n; ++i) {
      unpacked[i * 2] = row[i] >> 4;
      unpacked[i * 2 + 1] = row[i] & 15;
    }
  } else if (l.bitCount == 16) {
    l.fields.Row16(row, w, unpacked);
  } else if (l.bitCount == 32) {
    l.fields.Row32(row, w, unpacked);
  } else {
    uint8_t *red = unpacked, *green = unpacked + w, *blue = unpacked + 2 * w;
    for (int32_t i = 0; i < w; ++i) {
      blue[i] = row[3 * i];
      green[i] = row[3 * i + 1];
      red[i] = row[3 * i + 2];
    }
  }
  return true;
}

// The row loop in file order; CheckAbort may unwind out of it.
void ReadRows(BmpSource& src, const BmpLayout& l, uint8_t* unpacked, PictureStore* store, HWND window) {
  RleReader rle(l.width);
  const bool runLength = (l.bitCount == 4 || l.bitCount == 8) && l.compression != 0;
  const int16_t w = l.width;
  for (int i = 0; i < l.rows; ++i) {
    const int y = l.topDown ? i : l.rows - 1 - i;
    const uint8_t* plane0 = unpacked;
    if (!runLength) {
      if (!PlainRow(src, l, unpacked, &plane0)) return;
    } else if (l.bitCount == 8) {
      rle.Row8(src, unpacked);
    } else {
      rle.Row4(src, unpacked);
    }
    if (l.bitCount == 16 || l.bitCount == 32)
      store->PutRowBGR(0, static_cast<int16_t>(y), unpacked, w);
    else if (l.bitCount == 24)
      store->PutRow(0, static_cast<int16_t>(y), unpacked, unpacked + w, unpacked + 2 * w, w, -1);
    else
      store->PutRow(0, static_cast<int16_t>(y), plane0, nullptr, nullptr, w, -1);
    InputWatch::CheckAbort(window);
  }
}

}  // namespace

int DecodeBmp(FILE* file, PictureStore* store, HWND window) {
  uint8_t header[kFileHeaderSize];
  if (fread(header, 1, kFileHeaderSize, file) != kFileHeaderSize) return 1;
  int infoSize = static_cast<int>(Word(header + 10)) - kFileHeaderSize;
  if (infoSize < 4) return 1;
  std::unique_ptr<uint8_t[]> info(new (std::nothrow) uint8_t[infoSize]);
  if (!info || fread(info.get(), 1, infoSize, file) != static_cast<size_t>(infoSize)) return 1;
  std::unique_ptr<PaletteBlock> palette(new (std::nothrow) PaletteBlock{});
  if (!palette) return 1;
  BmpLayout layout;
  if (!ReadInfo(info.get(), infoSize, &layout, palette.get())) return 1;
  // Indices one byte a pixel, else three planes; run-length rows cost the same.
  const uint64_t pixelBytes = layout.bitCount > 8 ? 3 : 1;
  if (!DecodeWithinBound(DecodedBytes(static_cast<uint64_t>(layout.rows), pixelBytes * layout.width))) return 1;
  BmpSource source;
  if (!source.Open(file, static_cast<size_t>(layout.rowBytes) + layout.padding)) return 1;
  std::unique_ptr<uint8_t[]> unpacked(new (std::nothrow) uint8_t[UnpackedSize(layout)]);
  if (!unpacked) return 1;

  const bool full = layout.bitCount > 8;
  store->Reset(layout.width, static_cast<int16_t>(layout.rows), 1, 1, full ? 3 : 1, 0, 75);
  if (full)
    store->SetGreyPalette();
  else
    store->SetPalette(*palette);
  try {
    DecodeGuard::Arm();
    ReadRows(source, layout, unpacked.get(), store, window);
    DecodeGuard::Disarm();
  } catch (const DecodeGuard::Unwind&) {
    return 0;  // the buffers go with their owners
  }
  return 1;
}
