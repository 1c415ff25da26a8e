// DecodePng: reads a PNG file through libspng, one row at a time, into the
// picture store. Palette pictures go in as indices with their palette (entry
// alpha composited over the border colour), every other kind as blue, green,
// red rows with alpha composited the same way. Interlaced pictures gather
// their passes at the store's resolution first. Input is polled after every
// row; the library reports every fault as a return code, never by a jump.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include <spng.h>

#include "decode/colour/conversion.h"
#include "decode/decode.h"
#include "decode/limits.h"
#include "decode/png/rows.h"
#include "shell/input_watch.h"

namespace {

enum : size_t { kChunkLimit = 1u << 24, kChunkCacheLimit = 1u << 26 };

struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// The decode state of one call, owned by DecodePng.
struct PngDecode {
  std::unique_ptr<spng_ctx, ContextFree> ctx;
  PictureStore* store = nullptr;
  HWND window = nullptr;
  spng_ihdr header{};
  spng_plte plte{};
  bool palette = false;
  bool alpha = false;  // an alpha channel or a transparent colour
  uint8_t border = 0;
  int format = SPNG_FMT_RGB8;
  std::unique_ptr<uint8_t[]> raw;     // the library's row
  std::unique_ptr<uint8_t[]> pixels;  // the row as the store takes it
  size_t rawBytes = 0;
  PngCanvas canvas;  // interlaced pictures only
  // The colour profile (iCCP, else cHRM and gAMA), when ColorProfiles is on.
  ColourSource colourSource;
  ColourConversion colour;
  bool converting = false;
  bool wide = false;  // 16-bit samples converted before they are cut to 8
  std::unique_ptr<uint8_t[]> converted;  // a wide row after conversion
  const char* path = "";
  bool wantColour = false;
};

// What the file says about its colours. An sRGB chunk, or a gAMA of about
// 1/2.2 without other primaries (what writers put beside sRGB), says sRGB.
ColourSource PngColour(spng_ctx* ctx) {
  ColourSource s;
  spng_iccp iccp{};
  if (spng_get_iccp(ctx, &iccp) == 0 && iccp.profile && iccp.profile_len > 0) {
    s.icc.assign(iccp.profile, iccp.profile + iccp.profile_len);
    return s;
  }
  uint8_t intent = 0;
  if (spng_get_srgb(ctx, &intent) == 0) return s;
  spng_chrm chrm{};
  if (spng_get_chrm(ctx, &chrm) == 0) {
    const double xy[8] = {chrm.white_point_x, chrm.white_point_y, chrm.red_x, chrm.red_y,
                          chrm.green_x, chrm.green_y, chrm.blue_x, chrm.blue_y};
    static const double kSrgb[8] = {0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
    for (int i = 0; i < 8; ++i) s.hasPrimaries = s.hasPrimaries || std::abs(xy[i] - kSrgb[i]) > 0.001;
    s.white[0] = xy[0], s.white[1] = xy[1];
    for (int i = 0; i < 3; ++i) s.primaries[i][0] = xy[2 + 2 * i], s.primaries[i][1] = xy[3 + 2 * i];
    // Degenerate primaries cannot make a profile: treated as none.
    if (xy[1] <= 0 || xy[3] <= 0 || xy[5] <= 0 || xy[7] <= 0) s.hasPrimaries = false;
  }
  double gamma = 0;
  s.transfer = ColourSource::kSrgb;
  if (spng_get_gama(ctx, &gamma) == 0 && gamma > 0.01 && gamma < 10 && std::abs(gamma - 1 / 2.2) > 0.005) {
    s.transfer = ColourSource::kGamma;
    s.gamma = 1 / gamma;
  }
  if (!s.hasPrimaries && s.transfer == ColourSource::kSrgb) return ColourSource{};
  return s;
}

// The palette with each entry's alpha (tRNS) composited over the border.
void SetPalette(PngDecode& d) {
  const spng_plte& plte = d.plte;
  spng_trns trns{};
  const bool hasTrns = spng_get_trns(d.ctx.get(), &trns) == 0;
  std::unique_ptr<PaletteBlock> block(new (std::nothrow) PaletteBlock{});
  if (!block) return;
  block->version = 0x300;
  block->count = static_cast<uint16_t>(plte.n_entries);
  for (uint32_t i = 0; i < plte.n_entries; ++i) {
    const uint8_t a = hasTrns && i < trns.n_type3_entries ? trns.type3_alpha[i] : 255;
    const spng_plte_entry& e = plte.entries[i];
    uint8_t rgb[3] = {e.red, e.green, e.blue};
    if (d.converting) d.colour.Convert(rgb, 1);
    block->entries[i] = PaletteEntry{OverBorder(rgb[0], a, d.border), OverBorder(rgb[1], a, d.border),
                                     OverBorder(rgb[2], a, d.border), 0};
  }
  d.store->SetPalette(*block);
}

// The rows the library hands over, in bytes, summed over the seven passes of
// an interlaced picture (each pass row only as wide as its pixels).
uint64_t PngDecodedBytes(const PngDecode& d) {
  const uint64_t bits = d.format == SPNG_FMT_PNG ? d.header.bit_depth : d.format == SPNG_FMT_RGBA8 ? 32 : 24;
  const uint64_t w = d.header.width, h = d.header.height;
  auto rowBytes = [bits](uint64_t pixels) { return (pixels * bits + 7) / 8; };
  if (d.header.interlace_method == 0) return DecodedBytes(h, rowBytes(w));
  static const uint8_t kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};  // x, y, x step, y step
  uint64_t total = 0;
  for (const auto& p : kPass) {
    const uint64_t columns = w > p[0] ? (w - p[0] + p[2] - 1) / p[2] : 0;
    const uint64_t rows = h > p[1] ? (h - p[1] + p[3] - 1) / p[3] : 0;
    total += DecodedBytes(rows, rowBytes(columns));
  }
  return total;
}

// Everything that must hold before the store is touched; false leaves the placeholder.
bool Start(PngDecode& d, FILE* file) {
  spng_ctx* ctx = d.ctx.get();
  if (!ctx || spng_set_png_file(ctx, file) != 0) return false;
  spng_set_image_limits(ctx, kMaxSide, kMaxSide);
  spng_set_chunk_limits(ctx, kChunkLimit, kChunkCacheLimit);
  if (spng_get_ihdr(ctx, &d.header) != 0) return false;
  d.palette = d.header.color_type == SPNG_COLOR_TYPE_INDEXED;
  if (d.wantColour) d.colourSource = PngColour(ctx);
  // A palette picture without a usable palette has rows that mean nothing.
  if (d.palette && (spng_get_plte(ctx, &d.plte) != 0 || d.plte.n_entries == 0)) return false;
  spng_trns trns{};
  d.alpha = d.header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
            d.header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || spng_get_trns(ctx, &trns) == 0;
  d.format = d.palette ? SPNG_FMT_PNG : d.alpha ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
  if (!d.colourSource.Empty()) {
    const bool grey = d.header.color_type == SPNG_COLOR_TYPE_GRAYSCALE ||
                      d.header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
    const bool deep = !d.palette && d.header.bit_depth == 16;
    d.converting = d.colour.Prepare(d.colourSource, deep || (d.alpha && !d.palette) ? 4 : 3, grey, d.path, deep);
    d.wide = d.converting && deep;
    if (d.wide) {
      d.format = SPNG_FMT_RGBA16;
      d.converted.reset(new (std::nothrow) uint8_t[static_cast<size_t>(d.header.width) * 4]);
      if (!d.converted) return false;
    }
  }
  if (!DecodeWithinBound(PngDecodedBytes(d))) return false;
  if (spng_decoded_image_size(ctx, d.format, &d.rawBytes) != 0) return false;
  d.rawBytes /= d.header.height;  // one row
  d.raw.reset(new (std::nothrow) uint8_t[d.rawBytes]);
  d.pixels.reset(new (std::nothrow) uint8_t[static_cast<size_t>(d.header.width) * (d.palette ? 1 : 3)]);
  if (!d.raw || !d.pixels) return false;
  const int flags = SPNG_DECODE_PROGRESSIVE | (d.alpha && !d.palette ? SPNG_DECODE_TRNS : 0);
  return spng_decode_image(ctx, nullptr, 0, d.format, flags) == 0;
}

void Convert(PngDecode& d) {
  const uint32_t w = d.header.width;
  if (d.wide) {
    d.colour.ConvertWide(reinterpret_cast<const uint16_t*>(d.raw.get()), d.converted.get(), w);
    RgbaToBgr(d.converted.get(), w, d.border, d.pixels.get());
    return;
  }
  if (d.converting && !d.palette) d.colour.Convert(d.raw.get(), w);
  if (d.palette)
    UnpackIndices(d.raw.get(), d.header.bit_depth, w, d.pixels.get());
  else if (d.alpha)
    RgbaToBgr(d.raw.get(), w, d.border, d.pixels.get());
  else
    RgbToBgr(d.raw.get(), w, d.pixels.get());
}

// The row loop; ends at the last row or the first fault (a cut or damaged
// file keeps the rows before it). CheckAbort may unwind out of it.
void ReadRows(PngDecode& d) {
  const bool interlaced = d.header.interlace_method != 0;
  const int step = d.store->SubSample;
  const auto width = static_cast<int16_t>(d.header.width);
  for (;;) {
    spng_row_info info{};
    if (spng_get_row_info(d.ctx.get(), &info) != 0) return;
    // The library ORs packed pass pixels into place, so each pass row starts clear.
    if (interlaced && d.header.bit_depth < 8) std::memset(d.raw.get(), 0, d.rawBytes);
    // The last row comes with SPNG_EOI; any other code is a fault.
    const int status = spng_decode_row(d.ctx.get(), d.raw.get(), d.rawBytes);
    if (status != 0 && status != SPNG_EOI) return;
    if (info.row_num % step == 0) {  // rows the store drops are not converted
      Convert(d);
      const auto y = static_cast<int16_t>(info.row_num);
      if (interlaced)
        d.canvas.Take(info.row_num, d.pixels.get(), AdamPass(info.pass));
      else if (d.palette)
        d.store->PutRow(0, y, d.pixels.get(), nullptr, nullptr, width, -1);
      else
        d.store->PutRowBGR(0, y, d.pixels.get(), width);
    }
    InputWatch::CheckAbort(d.window);
    if (status == SPNG_EOI) return;
  }
}

// tEXt, zTXt and iTXt chunks named Comment or Description, one line each.
void AddComments(PngDecode& d) {
  uint32_t count = 0;
  if (spng_get_text(d.ctx.get(), nullptr, &count) != 0 || count == 0) return;
  std::unique_ptr<spng_text[]> texts(new (std::nothrow) spng_text[count]);
  if (!texts || spng_get_text(d.ctx.get(), texts.get(), &count) != 0) return;
  bool first = true;
  for (uint32_t i = 0; i < count; ++i) {
    const std::string_view keyword = texts[i].keyword;
    if (keyword != "Comment" && keyword != "Description") continue;
    if (!first) d.store->AddCommentChar('\n');
    first = false;
    for (size_t k = 0; k < texts[i].length; ++k) d.store->AddCommentChar(static_cast<uint8_t>(texts[i].text[k]));
  }
}

}  // namespace

int DecodePng(FILE* file, PictureStore* store, HWND window, const Settings* settings, const char* path) {
  PngDecode d;
  d.ctx.reset(spng_ctx_new(0));
  d.store = store;
  d.window = window;
  d.border = settings && settings->WhiteBorder ? 255 : 0;
  d.path = path ? path : "";
  d.wantColour = settings && settings->ColorProfiles;
  if (!Start(d, file)) return 1;

  store->Reset(static_cast<int16_t>(d.header.width), static_cast<int16_t>(d.header.height), 1, 1,
               d.palette ? 1 : 3, 0, 75);
  if (d.palette)
    SetPalette(d);
  else
    store->SetGreyPalette();
  if (d.header.interlace_method != 0 && !d.canvas.Open(*store, d.header.width)) return 1;
  try {
    DecodeGuard::Arm();
    ReadRows(d);
    DecodeGuard::Disarm();
  } catch (const DecodeGuard::Unwind&) {
    if (d.canvas.pixels) d.canvas.Flush(store);
    return 0;
  }
  if (d.canvas.pixels) d.canvas.Flush(store);
  AddComments(d);
  return 1;
}
