// DecodeGif: the header with its defaults, the display-mode aspect, the block
// loop (images, comment and graphic control extensions) and the recovery
// point that an early end of file or the saver ending unwinds to.
#include <memory>
#include <new>

#include "decode/decode.h"
#include "decode/gif_reader.h"
#include "shell/input_watch.h"

// Turns a GIF stream into calls on the caller's PictureStore. DecodeGif resets the store from the
// header, then ReadBlocks walks the file until a byte that starts no known block. The steps hand
// data on through gGif, not through arguments: a graphic control leaves its transparent index
// there for the next image, and DecodeImage fills the image record that GifDecodeImageData works
// from. That state is program-wide, so one decode must finish before another starts.
GifState gGif;
bool gGifNoLargeBlock = false;

namespace {

enum : uint8_t { kImageSeparator = 0x2C, kExtensionIntroducer = 0x21, kCommentLabel = 0xFE,
                 kGraphicControlLabel = 0xF9 };

void SetDefaults() {
  gGif.screenWidth = 64;
  gGif.screenHeight = 48;
  gGif.globalCount = 2;
  gGif.globalTable[0] = gGif.localTable[0] = GifRgb{0, 0, 0};
  gGif.globalTable[1] = gGif.localTable[1] = GifRgb{255, 255, 255};
  // A stale index from an abandoned decode must not reach this file's first image.
  gGif.transparent = -1;
}

void ReadColourTable(GifInput* in, GifRgb* table, int count) {
  for (int i = 0; i < count; ++i) {
    table[i].red = GifReadByte(in);
    table[i].green = GifReadByte(in);
    table[i].blue = GifReadByte(in);
  }
}

// count must be at least 2, or the division is by zero; the header's smallest is 2. Four entries
// give 0, 85, 170 and 255.
void FillGreyRamp(GifRgb* table, int count) {
  for (int i = 0; i < count; ++i) {
    auto level = static_cast<uint8_t>(i * 255 / (count - 1));
    table[i] = GifRgb{level, level, level};
  }
}

// False when the file does not begin "GIF": the defaults stand.
bool ReadHeader(GifInput* in) {
  static const uint8_t kSignature[3] = {'G', 'I', 'F'};
  for (uint8_t expected : kSignature) {
    if (GifReadByte(in) != expected) {
      gGif.background = 0;
      return false;
    }
  }
  for (int i = 0; i < 3; ++i) GifReadByte(in);  // version, not examined
  gGif.screenWidth = GifReadWord(in);
  gGif.screenHeight = GifReadWord(in);
  uint8_t packed = GifReadByte(in);
  gGif.background = GifReadByte(in);
  GifReadByte(in);  // pixel aspect, ignored
  gGif.transparent = -1;
  // The low three bits give 2 to 256 entries, the most the tables hold. A packed byte of 0x91
  // means 4 entries, and its top bit that 12 table bytes follow.
  gGif.globalCount = static_cast<int16_t>(1 << ((packed & 7) + 1));
  if (packed & 0x80)
    ReadColourTable(in, gGif.globalTable, gGif.globalCount);
  else
    FillGreyRamp(gGif.globalTable, gGif.globalCount);
  return true;
}

// Screens of the old display modes had non-square pixels.
void ScreenAspect(int16_t* aspectX, int16_t* aspectY) {
  struct Mode {
    uint16_t width, height;
    int16_t maxColours;
  };
  static const Mode kModes[] = {{320, 200, 256}, {640, 200, 2}, {640, 350, 16},
                                {640, 400, 16},  {720, 348, 2}, {720, 350, 2}};
  *aspectX = *aspectY = 1;
  for (const Mode& m : kModes) {
    // A 320 by 200 screen gives 960:800, or 6:5; 640 by 350 with 256 colours exceeds its mode's 16
    // and stays 1:1.
    if (gGif.screenWidth == m.width && gGif.screenHeight == m.height && gGif.globalCount <= m.maxColours) {
      *aspectX = static_cast<int16_t>(m.width * 3);
      *aspectY = static_cast<int16_t>(m.height * 4);
      return;
    }
  }
}

void HandPalette(PictureStore* store, const GifRgb* table, int count) {
  PaletteBlock block{};
  block.version = 0x300;
  block.count = static_cast<uint16_t>(count);
  for (int i = 0; i < count; ++i) block.entries[i] = PaletteEntry{table[i].red, table[i].green, table[i].blue, 0};
  store->SetPalette(block);
}

void ReadExtension(GifInput* in, PictureStore* store) {
  uint8_t label = GifReadByte(in);
  for (;;) {
    uint8_t length = GifReadByte(in);
    if (length == 0) return;
    for (int i = 0; i < length; ++i) {
      uint8_t b = GifReadByte(in);
      if (label == kCommentLabel) {
        if (b != 0) store->AddCommentChar(b);
      } else if (label == kGraphicControlLabel) {
        // 0 stands in until byte 3 brings the index: data 01 0A 00 05 sets 0, then 5. With the
        // flag bit clear the value is -1 and byte 3 is passed over.
        if (i == 0) gGif.transparent = (b & 1) ? 0 : -1;
        if (i == 3 && gGif.transparent == 0) gGif.transparent = b;
      }
    }
  }
}

void DecodeImage(GifInput* in, PictureStore* store, HWND window) {
  GifImage& im = gGif.image;
  im.left = GifReadWord(in);
  im.top = GifReadWord(in);
  im.width = GifReadWord(in);
  im.height = GifReadWord(in);
  uint8_t packed = GifReadByte(in);
  im.interlaced = (packed & 0x40) != 0;
  if (packed & 0x80) {
    im.localCount = static_cast<int16_t>(1 << ((packed & 7) + 1));
    ReadColourTable(in, gGif.localTable, im.localCount);
  } else {
    im.localCount = gGif.globalCount;
    // Copied, so the palette comes from localTable either way and the global table stays intact
    // for later images.
    for (int i = 0; i < im.localCount; ++i) gGif.localTable[i] = gGif.globalTable[i];
  }
  HandPalette(store, gGif.localTable, im.localCount);
  im.line = 0;
  // Pass 4 steps one line at a time, so plain images share CompleteRow's stepping with the four
  // interlace passes.
  im.pass = im.interlaced ? 0 : 4;
  im.rowFill = 0;
  int minCodeSize = GifReadByte(in);
  GifDecodeImageData(in, minCodeSize, store, window);
  gGif.transparent = -1;  // a graphic control applies to one image only
}

void ReadBlocks(GifInput* in, PictureStore* store, HWND window) {
  for (;;) {
    uint8_t b = GifReadByte(in);
    // Zero bytes between blocks are passed over; any other unknown byte, the trailer 0x3B
    // included, ends the loop and the decode counts as finished.
    if (b == 0) continue;
    if (b == kImageSeparator)
      DecodeImage(in, store, window);
    else if (b == kExtensionIntroducer)
      ReadExtension(in, store);
    else
      return;
  }
}

}  // namespace

int DecodeGif(FILE* file, PictureStore* store, HWND window) {
  std::unique_ptr<uint8_t[]> block(gGifNoLargeBlock ? nullptr : new (std::nothrow) uint8_t[kGifBlockSize]);
  // Zeroed positions make the window look used up, so the first GifReadByte refills it.
  GifInput in{};
  in.file = file;
  in.block = block.get();
  SetDefaults();
  try {
    DecodeGuard::Arm();
    ReadHeader(&in);
    int16_t aspectX, aspectY;
    ScreenAspect(&aspectX, &aspectY);
    store->Reset(static_cast<int16_t>(gGif.screenWidth), static_cast<int16_t>(gGif.screenHeight), aspectX, aspectY,
                 1, gGif.background, 75);
    HandPalette(store, gGif.globalTable, 2);
    ReadBlocks(&in, store, window);
    DecodeGuard::Disarm();
  } catch (const DecodeGuard::Unwind&) {
    gGif.image.row = nullptr;  // its buffer went with the unwind
    return 0;
  }
  return 1;
}
