// DecodeJpeg: the glue between the JPEG library and the picture store. The
// library reads the stream, the options come from the settings, and its output
// goes through four steps (start, colour map, rows, end) into the store and,
// when a copy is wanted, into the GIF copy writer.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <new>
#include <set>
#include <string>

#include "decode/decode.h"
#include "decode/limits.h"
#include "decode/jpeg/glue.h"
#include "decode/jpeg/options.h"
#include "decode/jpeg/exif_segment.h"
#include "decode/jpeg/scale.h"
#include "platform/dos.h"
#include "platform/system.h"
#include "shell/input_watch.h"

namespace {

constexpr int16_t kMemoryPercent = 50;

// The library's own memory: half of what the machine really has available,
// and never above 1 GiB. A 24-megapixel photo at depth 8 with two-pass
// quantization needs about 72 MB; a file that declares more than that (a
// progressive one keeps every coefficient, two-pass quantization the whole
// image) is refused when the library sets up, before any row is decoded.
// Without a backing store the library then stops at once, and the
// placeholder stays. The free-memory figure the store sizes pictures by
// plays no part: the library's arrays decide nothing of what is shown, so a
// small figure must not refuse a picture the machine can well decode.
constexpr uint64_t kMaxLibraryMemory = 1ull << 30;

// Never 0, which the library reads as no limit at all.
long LibraryMemoryCap() {
  const uint64_t half = MachineAvailableMemory() / 2;
  return static_cast<long>(half > 0 ? std::min(half, kMaxLibraryMemory) : kMaxLibraryMemory);
}

bool OutOfMemory(const jpeg_error_mgr& errors) {
  return errors.msg_code == JERR_NO_BACKING_STORE || errors.msg_code == JERR_OUT_OF_MEMORY;
}

// Once per picture, however often the show comes back to it.
void SayTooLarge(const char* path) {
  static std::set<std::string> said;
  if (said.insert(path).second)
    std::fprintf(stderr, "pivora: %s: needs more memory than a picture may take; not shown\n", HostPath(path).c_str());
}

j_common_ptr Common(j_decompress_ptr cinfo) { return reinterpret_cast<j_common_ptr>(cinfo); }

JpegDecodeState& State(j_decompress_ptr cinfo) { return *static_cast<JpegDecodeState*>(cinfo->client_data); }

void* ImageAlloc(j_decompress_ptr cinfo, size_t bytes) {
  return (*cinfo->mem->alloc_large)(Common(cinfo), JPOOL_IMAGE, bytes);
}

void OutputStart(j_decompress_ptr cinfo, bool fullColour, int16_t upright) {
  JpegDecodeState& state = State(cinfo);
  state.store->nextUprightTurn = upright;
  state.store->Reset(static_cast<int16_t>(cinfo->output_width), static_cast<int16_t>(cinfo->output_height), 1, 1,
                     fullColour ? 3 : 1, 0, kMemoryPercent);
  state.nextRow = 0;
  if (!state.copy.file) return;
  GifDictionary dictionary;
  dictionary.slots = static_cast<uint32_t*>(ImageAlloc(cinfo, kGifDictionarySlots * sizeof(uint32_t)));
  GifWriterStart(&state.gif, state.copy.file, static_cast<int>(cinfo->output_width),
                 static_cast<int>(cinfo->output_height), dictionary);
}

void ColourMap(j_decompress_ptr cinfo) {
  JpegDecodeState& state = State(cinfo);
  const int colours = cinfo->actual_number_of_colors;
  const bool grey = cinfo->out_color_space == JCS_GRAYSCALE;
  if (auto* block = new (std::nothrow) PaletteBlock{}) {
    block->version = 0x300;
    block->count = static_cast<uint16_t>(colours);
    for (int i = 0; i < colours; ++i) {
      PaletteEntry& e = block->entries[i];
      uint8_t rgb[3] = {cinfo->colormap[0][i], cinfo->colormap[grey ? 0 : 1][i], cinfo->colormap[grey ? 0 : 2][i]};
      if (state.mapConverted) state.mapColour.Convert(rgb, 1);
      if (state.cmykConverted) {
        const uint8_t cmyk[4] = {cinfo->colormap[0][i], cinfo->colormap[1][i], cinfo->colormap[2][i],
                                 cinfo->colormap[3][i]};
        uint8_t bgr[3];
        state.cmykColour.Convert(cmyk, bgr, 1);
        rgb[0] = bgr[2], rgb[1] = bgr[1], rgb[2] = bgr[0];
      }
      e.red = rgb[0];
      e.green = rgb[1];
      e.blue = rgb[2];
      e.flags = 0;
    }
    state.store->SetPalette(*block);
    delete block;
  }
  if (state.copy.file &&
      !GifWriterColourMap(&state.gif, colours, cinfo->colormap, cinfo->out_color_space != JCS_RGB))
    ERREXIT(cinfo, JERR_FILE_WRITE);
}

// The library's vector colour conversion writes aligned rows past the cache,
// so the store's copy would read them back from memory; rows one byte off
// alignment keep its output in the cache.
JSAMPARRAY CachedRows(j_decompress_ptr cinfo, JDIMENSION rowBytes, int count) {
  auto* rows = static_cast<JSAMPARRAY>(ImageAlloc(cinfo, static_cast<size_t>(count) * sizeof(JSAMPROW)));
  for (int r = 0; r < count; ++r) rows[r] = static_cast<JSAMPROW>(ImageAlloc(cinfo, rowBytes + 1)) + 1;
  return rows;
}

// Rows in groups as the library delivers them. Full colour comes out blue,
// green, red, the store's own order; rows the store drops cost no copy.
void OutputRows(j_decompress_ptr cinfo, bool fullColour) {
  JpegDecodeState& state = State(cinfo);
  const JDIMENSION width = cinfo->output_width;
  const int group = cinfo->rec_outbuf_height;
  JSAMPARRAY rows = CachedRows(cinfo, width * static_cast<JDIMENSION>(cinfo->output_components), group);
  // CMYK rows are converted into this one before the store takes them.
  const bool cmyk = fullColour && cinfo->out_color_space == JCS_CMYK;
  JSAMPROW bgr = cmyk ? static_cast<JSAMPROW>(ImageAlloc(cinfo, static_cast<size_t>(width) * 3)) : nullptr;
  const auto length = static_cast<int16_t>(width);
  PictureStore& store = *state.store;
  const int f = store.SubSample;
  // Without three-byte rows the store takes none of these, so none is converted.
  if (fullColour && state.rowsConverted && store.bytesPerPixel == 3 && f > 0)
    state.beside = std::make_unique<ConvertBeside>(state.rowColour, &store);
  while (cinfo->output_scanline < cinfo->output_height) {
    const JDIMENSION count = jpeg_read_scanlines(cinfo, rows, static_cast<JDIMENSION>(group));
    for (JDIMENSION r = 0; r < count; ++r) {
      const auto y = static_cast<int16_t>(state.nextRow++);
      if (!fullColour) {
        store.PutRow(0, y, rows[r], nullptr, nullptr, length, -1);
      } else if (cmyk) {
        // Rows the store drops cost no conversion.
        if (store.bytesPerPixel == 3 && f > 0 && y % f == 0) {
          state.cmykColour.Convert(rows[r], bgr, width);
          store.PutRowBGR(0, y, bgr, length);
        }
      } else {
        store.PutRowBGR(0, y, rows[r], length);
      }
    }
    if (state.beside) state.beside->Ready((state.nextRow + f - 1) / f);
    if (!fullColour && state.copy.file && !GifWriterRows(&state.gif, rows, static_cast<int>(count)))
      ERREXIT(cinfo, JERR_FILE_WRITE);
  }
  if (state.beside) state.beside->Finish();
}

void OutputEnd(j_decompress_ptr cinfo) {
  JpegDecodeState& state = State(cinfo);
  if (state.copy.file && !GifWriterEnd(&state.gif)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Decodes at the smallest DCT scale that still gives the store what it keeps.
void ScaleForStore(j_decompress_ptr cinfo, const PictureStore& store, int16_t upright, bool fullColour) {
  int needWidth, needHeight;
  store.FitNeed(upright, &needWidth, &needHeight);
  const int eighths = JpegScaleEighths(static_cast<int>(cinfo->image_width), static_cast<int>(cinfo->image_height),
                                       fullColour ? 3 : 1, needWidth, needHeight, store.MemoryBudget(kMemoryPercent));
  cinfo->scale_num = static_cast<unsigned>(eighths);
  cinfo->scale_denom = 8;
}

// The ICC profile of the APP2 markers, joined; CMYK pictures take the
// standard CMYK profile when they have none.
void PrepareColour(j_decompress_ptr cinfo, JpegDecodeState* state) {
  JOCTET* icc = nullptr;
  unsigned length = 0;
  ColourSource source;
  if (jpeg_read_icc_profile(cinfo, &icc, &length) && icc) source.icc.assign(icc, icc + length);
  std::free(icc);
  if (cinfo->out_color_space == JCS_CMYK) {
    // Files with Adobe's marker keep CMYK inverted, as its programs write it.
    state->cmykColour.Prepare(source, cinfo->saw_Adobe_marker, state->path);
    state->cmykConverted = true;
    return;
  }
  if (source.icc.empty()) return;
  const bool grey = cinfo->out_color_space == JCS_GRAYSCALE;
  state->rowsConverted = state->rowColour.Prepare(source, 3, grey, state->path, false, true);
  state->mapConverted = state->mapColour.Prepare(source, 3, grey, state->path);
}

void Decompress(j_decompress_ptr cinfo, FILE* file, JpegFileSource* source, JpegProgress* progress) {
  JpegDecodeState& state = State(cinfo);
  jpeg_create_decompress(cinfo);
  cinfo->mem->max_memory_to_use = LibraryMemoryCap();
  JpegFileSourceInit(cinfo, source, file);
  JpegWatchComments(cinfo);
  JpegWatchProgress(cinfo, progress, state.window);
  JpegKeepExif(cinfo);  // orientation and the date taken
  if (state.settings->ColorProfiles) jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(cinfo, TRUE);
  const int16_t upright = state.settings->AutoOrient ? JpegUprightTurn(cinfo) : 0;
  JpegDateTaken(cinfo, state.store->DateTaken);
  if (cinfo->image_width > kMaxSide || cinfo->image_height > kMaxSide)
    ERREXIT1(cinfo, JERR_IMAGE_TOO_BIG, kMaxSide);
  // Every sample of the file once, at its own size: progressive scans and a
  // second quantization pass go over data already decoded.
  const uint64_t rowBytes = static_cast<uint64_t>(cinfo->image_width) * static_cast<unsigned>(cinfo->num_components);
  if (!DecodeWithinBound(DecodedBytes(cinfo->image_height, rowBytes), state.path)) {
    state.overBound = true;
    ERREXIT1(cinfo, JERR_IMAGE_TOO_BIG, kMaxSide);
  }

  // The blocks of every component, as the library pads them to whole MCUs.
  uint64_t blocks = 0;
  for (int c = 0; c < cinfo->num_components; ++c) {
    const jpeg_component_info& k = cinfo->comp_info[c];
    const uint64_t across = (k.width_in_blocks + k.h_samp_factor - 1) / k.h_samp_factor * k.h_samp_factor;
    const uint64_t down = (k.height_in_blocks + k.v_samp_factor - 1) / k.v_samp_factor * k.v_samp_factor;
    blocks += across * down;
  }
  state.mostScans = JpegMostScans(blocks);
  // A progressive file's coefficients are all held until its last scan.
  if (cinfo->progressive_mode && blocks * DCTSIZE2 * sizeof(JCOEF) > DecodeBudgetBytes()) {
    SayTooLarge(state.path);
    state.overBound = true;
    ERREXIT1(cinfo, JERR_IMAGE_TOO_BIG, kMaxSide);
  }

  const bool fullColour = JpegSetOptions(cinfo, *state.settings, state.copy.file != nullptr);
  if (state.settings->ColorProfiles) PrepareColour(cinfo, &state);
  // The store's byte order; CMYK is converted to it row by row.
  if (fullColour && cinfo->out_color_space != JCS_CMYK) cinfo->out_color_space = JCS_EXT_BGR;
  if (fullColour) state.store->SetGreyPalette();
  // A GIF copy keeps the file's own size.
  if (state.store->fit.fullResolution && !state.copy.file) ScaleForStore(cinfo, *state.store, upright, fullColour);
  // Size and colour map are final once the library has started (after the
  // first pass of two-pass quantization); only then does the store change.
  jpeg_start_decompress(cinfo);
  OutputStart(cinfo, fullColour, upright);
  if (cinfo->quantize_colors) ColourMap(cinfo);
  OutputRows(cinfo, fullColour);
  OutputEnd(cinfo);
  jpeg_finish_decompress(cinfo);
}

}  // namespace

int DecodeJpeg(FILE* file, PictureStore* store, HWND window, const Settings* settings, const char* path) {
  JpegDecodeState state;
  state.store = store;
  state.window = window;
  state.settings = settings;
  state.nextRow = 0;
  state.copy = GifCopyFile{};
  state.gif = GifWriter{};
  state.path = path ? path : "";
  if (settings->JPEGWriteGIF) GifCopyOpen(&state.copy, path);

  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors;
  JpegInitErrors(&errors);
  cinfo.err = &errors;
  cinfo.client_data = &state;
  JpegFileSource source{};
  JpegProgress progress{};
  try {
    DecodeGuard::Arm();
    Decompress(&cinfo, file, &source, &progress);
    DecodeGuard::Disarm();
  } catch (const DecodeGuard::Unwind&) {
    state.beside.reset();  // the rows decoded so far converted, the helper ended
    jpeg_destroy_decompress(&cinfo);
    GifCopyDiscard(&state.copy);
    if (OutOfMemory(errors) || state.overBound) {
      if (!state.overBound) SayTooLarge(path ? path : "");
      MakePlaceholderPicture(store);  // a full-colour set-up may have changed its palette
    }
    return 0;
  }
  jpeg_destroy_decompress(&cinfo);
  if (state.copy.file) GifCopyCommit(&state.copy);
  return 1;
}
