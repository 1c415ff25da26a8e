// Fuzz target of the JPEG reader through the decode driver. The last input
// byte picks the display and JPEG settings and FullResolution, so seeds stay
// valid files; with FullResolution the input's length picks the turn (the
// store's size follows it, and the area filter's turned fetches). Files whose
// header declares more than kFuzzMaxPixels are skipped.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

#include "fuzz_support.h"

namespace {

struct HeaderError {};
[[noreturn]] void ThrowHeaderError(j_common_ptr) { throw HeaderError{}; }
void Quiet(j_common_ptr) {}

// Pixels the header declares, or 0 when it cannot be read.
uint64_t DeclaredPixels(const uint8_t* data, size_t size) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  errors.error_exit = ThrowHeaderError;
  errors.output_message = Quiet;
  uint64_t pixels = 0;
  try {
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    pixels = static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height;
  } catch (const HeaderError&) {
  }
  jpeg_destroy_decompress(&cinfo);
  return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint64_t pixels = size < 4 ? 0 : DeclaredPixels(data, size);
  if (size < 4 || pixels > kFuzzMaxPixels) return 0;
  const uint8_t pick = data[size - 1];
  Settings s = FuzzDefaultSettings();
  s.PaletteDisplay = pick & 1;
  s.JPEGMaximizeColors = (pick >> 1) & 1;
  s.JPEGUseGreyScale = (pick >> 2) & 1;
  s.JPEGTwoPass = (pick >> 3) & 1;
  s.JPEGUseDithering = (pick >> 4) & 1;
  s.JPEGBlockSmoothing = (pick >> 5) & 1;
  // The copy encodes every pixel through instrumented code; 2^16 pixels
  // still fill its dictionary many times over.
  s.JPEGWriteGIF = (pick >> 6) & 1 && pixels <= kFuzzMaxPixels / 4;
  s.FullResolution = (pick >> 7) & 1;
  if (s.FullResolution) s.Rotate = static_cast<int16_t>(size % 8);
  FuzzDecode(data, size, s);
  return 0;
}
