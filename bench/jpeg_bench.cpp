// JPEG reader against a plain libjpeg-turbo decode of the same 12-megapixel
// file (full colour and two-pass 256 colours), and the GIF copy encoder against
// giflib's EGifPutLine on the same indexed picture.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <jpeglib.h>

#include "decode/decode.h"
#include "decode/gif_writer.h"
#include "picture/picture_store.h"
#include "platform/system.h"

namespace {

const int kWidth = 4000, kHeight = 3000;

// A 12-megapixel photo-like JPEG written once to a temporary file.
const std::string& BenchJpeg() {
  static std::string path = [] {
    std::string name = "/tmp/pivora-bench-12mp.jpg";
    FILE* f = fopen(name.c_str(), "wb");
    jpeg_compress_struct c{};
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = kWidth;
    c.image_height = kHeight;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(kWidth * 3);
    while (c.next_scanline < c.image_height) {
      const int y = static_cast<int>(c.next_scanline);
      for (int x = 0; x < kWidth; ++x) {
        row[x * 3] = static_cast<JSAMPLE>((x * 255 / kWidth + (x * y >> 12)) & 255);
        row[x * 3 + 1] = static_cast<JSAMPLE>(y * 255 / kHeight);
        row[x * 3 + 2] = static_cast<JSAMPLE>(((x ^ y) >> 3) & 255);
      }
      JSAMPROW rows[1] = {row.data()};
      jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    fclose(f);
    return name;
  }();
  return path;
}

PictureStore* Store() {
  static PictureStore* store = [] {
    setenv("PIVORA_HOME", "/tmp", 0);
    SetFreeSpaceOverride(1u << 30);
    gPictureStore = PictureStore::Create();
    return gPictureStore;
  }();
  return store;
}

// The yardstick: the library alone, rows read into one buffer and dropped.
void PlainDecode(bool quantize, std::vector<uint8_t>* indexed = nullptr) {
  FILE* f = fopen(BenchJpeg().c_str(), "rb");
  jpeg_decompress_struct d{};
  jpeg_error_mgr e;
  d.err = jpeg_std_error(&e);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, f);
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_RGB;
  d.quantize_colors = quantize ? TRUE : FALSE;
  d.two_pass_quantize = TRUE;
  d.dither_mode = JDITHER_FS;
  d.desired_number_of_colors = 256;
  jpeg_start_decompress(&d);
  std::vector<JSAMPLE> row(d.output_width * d.output_components);
  JSAMPROW rows[1] = {row.data()};
  while (d.output_scanline < d.output_height) {
    jpeg_read_scanlines(&d, rows, 1);
    if (indexed) indexed->insert(indexed->end(), row.begin(), row.end());
  }
  benchmark::DoNotOptimize(row.data());
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  fclose(f);
}

void PivoraDecode(bool paletteDisplay) {
  Settings s{};
  s.PaletteDisplay = paletteDisplay ? 1 : 0;
  s.JPEGMaximizeColors = 1;
  s.JPEGTwoPass = 1;
  s.JPEGUseDithering = 1;
  FILE* f = fopen(BenchJpeg().c_str(), "rb");
  benchmark::DoNotOptimize(DecodeJpeg(f, Store(), nullptr, &s, BenchJpeg().c_str()));
  fclose(f);
}

void BM_PlainLibjpegFullColour(benchmark::State& state) {
  for (auto _ : state) PlainDecode(false);
}
void BM_PivoraJpegFullColour(benchmark::State& state) {
  for (auto _ : state) PivoraDecode(false);
}
void BM_PlainLibjpegTwoPass256(benchmark::State& state) {
  for (auto _ : state) PlainDecode(true);
}
void BM_PivoraJpegTwoPass256(benchmark::State& state) {
  for (auto _ : state) PivoraDecode(true);
}

// The indexed picture both encoders write: the two-pass 256-colour decode.
const std::vector<uint8_t>& Indexed() {
  static std::vector<uint8_t> pixels = [] {
    std::vector<uint8_t> p;
    p.reserve(static_cast<size_t>(kWidth) * kHeight);
    PlainDecode(true, &p);
    return p;
  }();
  return pixels;
}

void BM_GiflibEncoder(benchmark::State& state) {
  const std::vector<uint8_t>& pixels = Indexed();
  GifColorType colours[256] = {};
  for (int i = 0; i < 256; ++i) colours[i] = GifColorType{uint8_t(i), uint8_t(i), uint8_t(i)};
  for (auto _ : state) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName("/dev/null", false, &error);
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr);
    for (int y = 0; y < kHeight; ++y)
      EGifPutLine(gif, const_cast<GifPixelType*>(pixels.data() + static_cast<size_t>(y) * kWidth), kWidth);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
  }
}

void BM_PivoraGifEncoder(benchmark::State& state) {
  const std::vector<uint8_t>& pixels = Indexed();
  static uint32_t slots[kGifDictionarySlots];
  std::vector<uint8_t> map(256);
  for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(i);
  const uint8_t* colourMap[3] = {map.data(), map.data(), map.data()};
  std::vector<const uint8_t*> rows(kHeight);
  for (int y = 0; y < kHeight; ++y) rows[y] = pixels.data() + static_cast<size_t>(y) * kWidth;
  for (auto _ : state) {
    FILE* f = fopen("/dev/null", "wb");
    GifWriter writer;
    GifWriterStart(&writer, f, kWidth, kHeight, GifDictionary{slots});
    GifWriterColourMap(&writer, 256, colourMap, false);
    GifWriterRows(&writer, rows.data(), kHeight);
    GifWriterEnd(&writer);
    fclose(f);
  }
}

}  // namespace

BENCHMARK(BM_PlainLibjpegFullColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PivoraJpegFullColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibjpegTwoPass256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PivoraJpegTwoPass256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibEncoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PivoraGifEncoder)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
