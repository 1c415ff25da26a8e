// DecodeGif: the header with its defaults, the display-mode aspect, the block
// loop (images, comment and graphic control extensions) and the recovery
// point that an early end of file or the saver ending unwinds to. The decode's
// whole state is one context record on this call's stack.
#include <memory>
#include <new>

#include "decode/decode.h"
#include "decode/limits.h"
#include "decode/gif/reader.h"
#include "shell/input_watch.h"

// Control runs from DecodeGif through ReadHeader to ReadBlocks, which sends image separators to
// DecodeImage and extensions to ReadExtension. They share one GifContext: the header fills the
// screen size and global table, and a graphic control leaves its transparent index there for the
// image that follows. DecodeImage gives the store its palette before the LZW decoder delivers
// rows. Input comes through GifReadByte, so a file that ends early leaves these functions by
// DecodeGuard::Unwind, not by a return value.
bool gGifNoLargeBlock = false;

namespace {

enum : uint8_t { kImageSeparator = 0x2C, kExtensionIntroducer = 0x21, kCommentLabel = 0xFE,
                 kGraphicControlLabel = 0xF9 };

// These values must be in place before ReadHeader, which leaves them alone when the signature does
// not match; the picture is then 64 by 48 with a black and white palette.
void SetDefaults(GifContext& gif) {
  gif.screenWidth = 64;
  gif.screenHeight = 48;
  gif.globalCount = 2;
  gif.globalTable[0] = gif.localTable[0] = GifRgb{0, 0, 0};
  gif.globalTable[1] = gif.localTable[1] = GifRgb{255, 255, 255};
  gif.transparent = -1;
}

void ReadColourTable(GifInput& in, GifRgb* table, int count) {
  for (int i = 0; i < count; ++i) {
    table[i].red = GifReadByte(in);
    table[i].green = GifReadByte(in);
    table[i].blue = GifReadByte(in);
  }
}

// Needs a count of at least 2, as it divides by count - 1. Four entries come out as 0, 85, 170 and
// 255.
void FillGreyRamp(GifRgb* table, int count) {
  for (int i = 0; i < count; ++i) {
    auto level = static_cast<uint8_t>(i * 255 / (count - 1));
    table[i] = GifRgb{level, level, level};
  }
}

// False when the file does not begin "GIF": the defaults stand.
bool ReadHeader(GifContext& gif) {
  GifInput& in = gif.in;
  static const uint8_t kSignature[3] = {'G', 'I', 'F'};
  for (uint8_t expected : kSignature) {
    if (GifReadByte(in) != expected) {
      gif.background = 0;
      return false;
    }
  }
  for (int i = 0; i < 3; ++i) GifReadByte(in);  // version, not examined
  gif.screenWidth = GifReadWord(in);
  gif.screenHeight = GifReadWord(in);
  uint8_t packed = GifReadByte(in);
  gif.background = GifReadByte(in);
  GifReadByte(in);  // pixel aspect, ignored
  gif.transparent = -1;
  // The low three bits give 2 to 256 entries, so the count cannot exceed the 256-entry tables.
  gif.globalCount = static_cast<int16_t>(1 << ((packed & 7) + 1));
  if (packed & 0x80)
    ReadColourTable(in, gif.globalTable, gif.globalCount);
  else
    FillGreyRamp(gif.globalTable, gif.globalCount);
  return true;
}

// Screens of the old display modes had non-square pixels.
void ScreenAspect(const GifContext& gif, int16_t* aspectX, int16_t* aspectY) {
  struct Mode {
    uint16_t width, height;
    int16_t maxColours;
  };
  static const Mode kModes[] = {{320, 200, 256}, {640, 200, 2}, {640, 350, 16},
                                {640, 400, 16},  {720, 348, 2}, {720, 350, 2}};
  *aspectX = *aspectY = 1;
  for (const Mode& m : kModes) {
    // The colour count must fit the mode too: 640 by 350 with 16 colours gives 1920 and 1400, but
    // with 32 colours it stays 1 to 1.
    if (gif.screenWidth == m.width && gif.screenHeight == m.height && gif.globalCount <= m.maxColours) {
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

void ReadExtension(GifContext& gif) {
  GifInput& in = gif.in;
  uint8_t label = GifReadByte(in);
  for (;;) {
    uint8_t length = GifReadByte(in);
    if (length == 0) return;
    // The position restarts with each sub-block. Bytes of other labels are read and dropped, which
    // keeps the parser at a block boundary.
    for (int i = 0; i < length; ++i) {
      uint8_t b = GifReadByte(in);
      if (label == kCommentLabel) {
        if (b != 0) gif.store->AddCommentChar(b);
      } else if (label == kGraphicControlLabel) {
        // A set flag is held as 0 until byte 3 brings the index: bytes 1, 0, 0, 5 give 0, then 5.
        // With the flag clear, -1 makes byte 3 ignored.
        if (i == 0) gif.transparent = (b & 1) ? 0 : -1;
        if (i == 3 && gif.transparent == 0) gif.transparent = b;
      }
    }
  }
}

void DecodeImage(GifContext& gif) {
  GifInput& in = gif.in;
  GifImage& im = gif.image;
  im.left = GifReadWord(in);
  im.top = GifReadWord(in);
  im.width = GifReadWord(in);
  im.height = GifReadWord(in);
  if (!DecodeWithinBound(DecodedBytes(im.height, im.width))) {
    MakePlaceholderPicture(gif.store);
    gif.refused = true;
    return;
  }
  uint8_t packed = GifReadByte(in);
  im.interlaced = (packed & 0x40) != 0;
  if (packed & 0x80) {
    im.localCount = static_cast<int16_t>(1 << ((packed & 7) + 1));
    ReadColourTable(in, gif.localTable, im.localCount);
  } else {
    im.localCount = gif.globalCount;
    // Copying overwrites what an earlier image's own table left here.
    for (int i = 0; i < im.localCount; ++i) gif.localTable[i] = gif.globalTable[i];
  }
  HandPalette(gif.store, gif.localTable, im.localCount);
  im.line = 0;
  im.pass = im.interlaced ? 0 : 4;
  im.rowFill = 0;
  int minCodeSize = GifReadByte(in);
  GifDecodeImageData(gif, minCodeSize);
  gif.transparent = -1;  // a graphic control applies to one image only
}

void ReadBlocks(GifContext& gif) {
  GifInput& in = gif.in;
  for (;;) {
    uint8_t b = GifReadByte(in);
    // Stray zero bytes between blocks are skipped; any other unknown byte ends the loop, the
    // trailer included.
    if (b == 0) continue;
    if (b == kImageSeparator) {
      DecodeImage(gif);
      if (gif.refused) return;
    } else if (b == kExtensionIntroducer) {
      ReadExtension(gif);
    } else {
      return;
    }
  }
}

}  // namespace

int DecodeGif(FILE* file, PictureStore* store, HWND window) {
  // A failed allocation is no error: with a null block the input reads straight into its window.
  std::unique_ptr<uint8_t[]> block(gGifNoLargeBlock ? nullptr : new (std::nothrow) uint8_t[kGifBlockSize]);
  // Zeroing makes the window's fill and position equal, so the first GifReadByte triggers a read.
  GifContext gif{};
  gif.in.file = file;
  gif.in.block = block.get();
  gif.store = store;
  gif.window = window;
  SetDefaults(gif);
  try {
    DecodeGuard::Arm();
    ReadHeader(gif);
    if (!DecodeWithinBound(DecodedBytes(gif.screenHeight, gif.screenWidth))) {
      DecodeGuard::Disarm();
      return 1;
    }
    int16_t aspectX, aspectY;
    ScreenAspect(gif, &aspectX, &aspectY);
    store->Reset(static_cast<int16_t>(gif.screenWidth), static_cast<int16_t>(gif.screenHeight), aspectX, aspectY,
                 1, gif.background, 75);
    // Only the first two global entries go out here; each image hands over its full palette later.
    HandPalette(store, gif.globalTable, 2);
    ReadBlocks(gif);
    DecodeGuard::Disarm();
  } catch (const DecodeGuard::Unwind&) {
    return 0;
  }
  return 1;
}
