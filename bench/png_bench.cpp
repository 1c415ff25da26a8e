// PNG reader against a plain decode with the same library (libspng) of one
// 12-megapixel photo-like file, and a plain libpng decode of the same file:
// the measurement by which the reader's library was chosen.
#include <png.h>
#include <spng.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_photo.h"
#include "decode/decode.h"
#include "picture/picture_store.h"
#include "platform/system.h"

namespace {

const int kWidth = 4000, kHeight = 3000;

// Smooth ramps with a little noise, so the file compresses like a photo
// (about 13 MB) rather than like a drawing; written once.
const std::string& BenchPng() {
  static std::string path = [] {
    std::string name = "/tmp/pivora-bench-12mp.png";
    const std::vector<uint8_t> pixels = BenchNoisyPixels(kWidth, kHeight);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGB;
    png_image_write_to_file(&image, name.c_str(), 0, pixels.data(), 0, nullptr);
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

// The yardstick: libspng alone, rows decoded into one buffer and dropped.
void BM_PlainSpng(benchmark::State& state) {
  const std::string& path = BenchPng();  // written before the clock starts
  for (auto _ : state) {
    FILE* f = fopen(path.c_str(), "rb");
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_file(ctx, f);
    spng_ihdr header{};
    spng_get_ihdr(ctx, &header);
    spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGB8, SPNG_DECODE_PROGRESSIVE);
    std::vector<uint8_t> row(static_cast<size_t>(header.width) * 3);
    while (spng_decode_row(ctx, row.data(), row.size()) == 0) {
    }
    benchmark::DoNotOptimize(row.data());
    spng_ctx_free(ctx);
    fclose(f);
  }
}

// The other candidate library, rows read the same way.
void BM_PlainLibpng(benchmark::State& state) {
  const std::string& path = BenchPng();
  for (auto _ : state) {
    FILE* f = fopen(path.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    std::vector<uint8_t> row(png_get_rowbytes(png, info));
    for (int y = 0; y < kHeight; ++y) png_read_row(png, row.data(), nullptr);
    benchmark::DoNotOptimize(row.data());
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
  }
}

void BM_PivoraPng(benchmark::State& state) {
  const std::string& path = BenchPng();
  const Settings settings{};
  for (auto _ : state) {
    FILE* f = fopen(path.c_str(), "rb");
    benchmark::DoNotOptimize(DecodePng(f, Store(), nullptr, &settings));
    fclose(f);
  }
}

}  // namespace

BENCHMARK(BM_PlainSpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PivoraPng)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
