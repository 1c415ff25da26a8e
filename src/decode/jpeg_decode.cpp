// DecodeJpeg: the glue between the JPEG library and the picture store. The
// library reads the stream, the options come from the settings, and its output
// goes through four steps (start, colour map, rows, end) into the store and,
// when a copy is wanted, into the GIF copy writer.
#include <new>

#include "decode/decode.h"
#include "decode/gif_writer.h"
#include "decode/gif_writer_file.h"
#include "decode/jpeg_glue.h"
#include "decode/jpeg_options.h"
#include "decode/jpeg_orientation.h"
#include "shell/input_watch.h"

namespace {

// The decode state, one set for the program, valid during one call.
struct JpegDecodeState {
  PictureStore* store;
  HWND window;
  const Settings* settings;
  int nextRow;
  GifCopyFile copy;
  GifWriter gif;
};
JpegDecodeState gJpeg;

enum : JDIMENSION { kMaxSide = 32767 };  // the store's sizes are signed 16-bit

j_common_ptr Common(j_decompress_ptr cinfo) { return reinterpret_cast<j_common_ptr>(cinfo); }

void* ImageAlloc(j_decompress_ptr cinfo, size_t bytes) {
  return (*cinfo->mem->alloc_large)(Common(cinfo), JPOOL_IMAGE, bytes);
}

void OutputStart(j_decompress_ptr cinfo, bool fullColour) {
  gJpeg.store->Reset(static_cast<int16_t>(cinfo->output_width), static_cast<int16_t>(cinfo->output_height), 1, 1,
                     fullColour ? 3 : 1, 0, 50);
  gJpeg.nextRow = 0;
  if (!gJpeg.copy.file) return;
  GifDictionary dictionary;
  dictionary.codes = static_cast<uint16_t*>(ImageAlloc(cinfo, kGifHashSlots * sizeof(uint16_t)));
  dictionary.prefixes = static_cast<uint16_t*>(ImageAlloc(cinfo, kGifHashSlots * sizeof(uint16_t)));
  dictionary.pixels = static_cast<uint8_t*>(ImageAlloc(cinfo, kGifHashSlots));
  GifWriterStart(&gJpeg.gif, gJpeg.copy.file, static_cast<int>(cinfo->output_width),
                 static_cast<int>(cinfo->output_height), dictionary);
}

void ColourMap(j_decompress_ptr cinfo) {
  const int colours = cinfo->actual_number_of_colors;
  const bool grey = cinfo->out_color_space == JCS_GRAYSCALE;
  if (auto* block = new (std::nothrow) PaletteBlock{}) {
    block->version = 0x300;
    block->count = static_cast<uint16_t>(colours);
    for (int i = 0; i < colours; ++i) {
      PaletteEntry& e = block->entries[i];
      e.red = cinfo->colormap[0][i];
      e.green = cinfo->colormap[grey ? 0 : 1][i];
      e.blue = cinfo->colormap[grey ? 0 : 2][i];
      e.flags = 0;
    }
    gJpeg.store->SetPalette(*block);
    delete block;
  }
  if (gJpeg.copy.file &&
      !GifWriterColourMap(&gJpeg.gif, colours, cinfo->colormap, cinfo->out_color_space != JCS_RGB))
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
  const JDIMENSION width = cinfo->output_width;
  const int group = cinfo->rec_outbuf_height;
  JSAMPARRAY rows = CachedRows(cinfo, width * static_cast<JDIMENSION>(cinfo->output_components), group);
  const auto length = static_cast<int16_t>(width);
  while (cinfo->output_scanline < cinfo->output_height) {
    const JDIMENSION count = jpeg_read_scanlines(cinfo, rows, static_cast<JDIMENSION>(group));
    for (JDIMENSION r = 0; r < count; ++r) {
      const auto y = static_cast<int16_t>(gJpeg.nextRow++);
      if (!fullColour)
        gJpeg.store->PutRow(0, y, rows[r], nullptr, nullptr, length, -1);
      else
        gJpeg.store->PutRowBGR(0, y, rows[r], length);
    }
    if (!fullColour && gJpeg.copy.file && !GifWriterRows(&gJpeg.gif, rows, static_cast<int>(count)))
      ERREXIT(cinfo, JERR_FILE_WRITE);
  }
}

void OutputEnd(j_decompress_ptr cinfo) {
  if (gJpeg.copy.file && !GifWriterEnd(&gJpeg.gif)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

void Decompress(j_decompress_ptr cinfo, FILE* file, JpegFileSource* source, JpegProgress* progress) {
  jpeg_create_decompress(cinfo);
  // No backing store here: let the library keep what free memory allows.
  cinfo->mem->max_memory_to_use = static_cast<long>(GetFreeSpace(0));
  JpegFileSourceInit(cinfo, source, file);
  JpegWatchComments(cinfo);
  JpegWatchProgress(cinfo, progress, gJpeg.window);
  if (gJpeg.settings->AutoOrient) JpegKeepExif(cinfo);
  jpeg_read_header(cinfo, TRUE);
  const int16_t upright = gJpeg.settings->AutoOrient ? JpegUprightTurn(cinfo) : 0;
  if (cinfo->image_width > kMaxSide || cinfo->image_height > kMaxSide)
    ERREXIT1(cinfo, JERR_IMAGE_TOO_BIG, kMaxSide);

  const bool fullColour = JpegSetOptions(cinfo, *gJpeg.settings, gJpeg.copy.file != nullptr);
  if (fullColour) cinfo->out_color_space = JCS_EXT_BGR;  // the store's byte order
  if (fullColour) gJpeg.store->SetGreyPalette();
  // Size and colour map are final once the library has started (after the
  // first pass of two-pass quantization); only then does the store change.
  jpeg_start_decompress(cinfo);
  OutputStart(cinfo, fullColour);
  gJpeg.store->UprightTurn = upright;
  if (cinfo->quantize_colors) ColourMap(cinfo);
  OutputRows(cinfo, fullColour);
  OutputEnd(cinfo);
  jpeg_finish_decompress(cinfo);
}

}  // namespace

int DecodeJpeg(FILE* file, PictureStore* store, HWND window, const Settings* settings, const char* path) {
  gJpeg.store = store;
  gJpeg.window = window;
  gJpeg.settings = settings;
  gJpeg.nextRow = 0;
  gJpeg.copy = GifCopyFile{};
  if (settings->JPEGWriteGIF) GifCopyOpen(&gJpeg.copy, path);

  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors;
  JpegInitErrors(&errors);
  cinfo.err = &errors;
  JpegFileSource source{};
  JpegProgress progress{};
  try {
    DecodeGuard::Arm();
    Decompress(&cinfo, file, &source, &progress);
    DecodeGuard::Disarm();
  } catch (const DecodeGuard::Unwind&) {
    jpeg_destroy_decompress(&cinfo);
    GifCopyDiscard(&gJpeg.copy);
    return 0;
  }
  jpeg_destroy_decompress(&cinfo);
  if (gJpeg.copy.file) GifCopyCommit(&gJpeg.copy);
  return 1;
}
