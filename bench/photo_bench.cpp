// The HEIF, AVIF, WebP and JPEG XL readers into the store against each
// library's plain decode of the same 12-megapixel file into one RGB buffer,
// both with the library's threads; AVIF also against plain libavif (dav1d)
// to RGB, at 12 and 48 megapixels, from avifenc's files; and a Display P3
// JPEG with and without its conversion to sRGB. The files are made once under /tmp from one
// photo-like picture with the formats' own encoders (heif-enc, cwebp, cjxl);
// a format whose encoder is missing is skipped.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <lcms2.h>

#include <avif/avif.h>
#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>
#include <libheif/heif.h>
#include <webp/decode.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_photo.h"
#include "decode/decode.h"
#include "picture/picture_store.h"
#include "platform/system.h"

namespace {

// WriteJpeg takes its size from these two and not from its arguments, so the pixels passed to it
// must be exactly 4000 x 3000 x 3 = 36,000,000 bytes.
const int kWidth = 4000, kHeight = 3000;
// The common stem of the files made here: a suffix such as ".heic" or "-p3.jpg" is added to it
// both when a file is made and when it is looked up, so the two must agree. Nothing deletes these
// files at the end, and the next run uses them again.
const std::string kBase = "/tmp/pivora-bench-photo-12mp";

// Smooth ramps with a little noise, as the PNG benchmark's picture.
std::vector<uint8_t> PhotoPixels() { return BenchNoisyPixels(kWidth, kHeight); }

// The test is whether the file opens for reading; what is in it is not looked at.
bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// The P3 JPEG, and the PNG the encoders start from.
void WriteJpeg(const std::string& path, const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& icc) {
  FILE* f = fopen(path.c_str(), "wb");
  jpeg_compress_struct c{};
  jpeg_error_mgr errors;
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = kWidth;
  c.image_height = kHeight;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set before this call, and the
  // quality after it, since the defaults would overwrite it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  // The profile goes into marker segments ahead of the picture data, so it can be written only
  // after the start of compression and before the first row. With an empty icc the file carries no
  // profile.
  if (!icc.empty()) jpeg_write_icc_profile(&c, icc.data(), static_cast<unsigned>(icc.size()));
  while (c.next_scanline < c.image_height) {
    // The library counts next_scanline up as it takes rows, so it serves as the row index too: row
    // 2 starts at byte 2 x 4000 x 3 = 24,000. The const_cast is needed because JSAMPROW is not
    // const; the compressor only reads the row.
    JSAMPROW row = const_cast<uint8_t*>(&pixels[static_cast<size_t>(c.next_scanline) * kWidth * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  fclose(f);
}

// Builds the profile in memory with Little CMS: the Display P3 primaries and D65 white with the
// sRGB tone curve, the same curve for all three channels.
std::vector<uint8_t> DisplayP3Profile() {
  // In the order of parametric type 4: gamma, a, b, c, d, meaning (a x + b) to the power of gamma
  // from d upwards and c x below it. At 0.04045 both branches give about 0.0031, so the curve has
  // no step there.
  const cmsFloat64Number p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, p);
  const cmsCIExyY white = {0.3127, 0.3290, 1};
  const cmsCIExyYTRIPLE primaries = {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsUInt32Number size = 0;
  // The first call, without a buffer, only answers the size; the second one fills the buffer of
  // that size.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  cmsFreeToneCurve(curve);
  return bytes;
}

// The work sits in the initializer of a static, so it runs once per process however many
// benchmarks call this.
void MakeFiles() {
  static bool made = [] {
    // The two JPEGs stand for the whole set: when both exist, no encoder is run. To have the other
    // formats made again, or made after installing an encoder, remove one of the JPEGs first.
    if (Exists(kBase + ".jpg") && Exists(kBase + "-p3.jpg")) return true;
    const std::vector<uint8_t> pixels = PhotoPixels();
    WriteJpeg(kBase + ".jpg", pixels, {});
    WriteJpeg(kBase + "-p3.jpg", pixels, DisplayP3Profile());
    const std::string jpg = kBase + ".jpg";
    // The encoders start from the JPEG's pixels, as a converted photo would.
    const std::string png = kBase + ".png";
    // In each command a missing program ends the && chain, so no file appears, and the benchmarks
    // of that format find this out with Exists. The PNG must come first, because all the encoders
    // below read it.
    std::system(("command -v convert >/dev/null && convert " + jpg + " " + png).c_str());
    std::system(("command -v heif-enc >/dev/null && heif-enc -q 60 -p preset=ultrafast " + png + " -o " + kBase + ".heic >/dev/null").c_str());
    // The same program as for HEIC; -A makes it write AVIF.
    std::system(("command -v heif-enc >/dev/null && heif-enc -A -q 60 -p speed=9 " + png + " -o " + kBase + ".avif >/dev/null").c_str());
    std::system(("command -v cwebp >/dev/null && cwebp -quiet -q 80 " + png + " -o " + kBase + ".webp").c_str());
    std::system(("command -v cjxl >/dev/null && cjxl -e 3 -d 1 --quiet " + png + " " + kBase + ".jxl >/dev/null 2>&1").c_str());
    return true;
  }();
  (void)made;
}

// Made at the first call and shared by all the store benchmarks, so what it holds is the result of
// the latest decode. An existing PIVORA_HOME is kept (the last argument 0), and it and the free
// space are set before the store is created.
PictureStore* Store() {
  static PictureStore* store = [] {
    setenv("PIVORA_HOME", "/tmp", 0);
    SetFreeSpaceOverride(0xFFFFFFFFu);
    gPictureStore = PictureStore::Create();
    return gPictureStore;
  }();
  return store;
}

// Called inside the timed loops, so that the plain decodes pay for reading the file as the store's
// decode does, which is given only a path. A file that does not open gives an empty vector.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The reader through the decode driver into the store, as the show uses it
// with FullResolution on a 1920 x 1080 screen.
void StoreDecodePath(benchmark::State& state, const std::string& path, int colourProfiles) {
  if (!Exists(path)) {
    state.SkipWithError("no encoder for this format");
    return;
  }
  PictureStore* store = Store();
  Settings settings{};
  settings.JPEGMaximizeColors = 1;
  settings.ColorProfiles = static_cast<int16_t>(colourProfiles);
  settings.FullResolution = 1;
  for (auto _ : state) {
    // Set before each decode, so that every pass starts from the same target.
    store->fit = FitTarget{1, 1920, 1080, 0};
    DecodePicture(path.c_str(), store, nullptr, &settings);
    benchmark::DoNotOptimize(store->rows[0]);
  }
  // A failed decode leaves the 64 x 48 placeholder, which would time nothing.
  if (store->width <= 64) state.SkipWithError("the picture was not decoded");
}

// MakeFiles has to come before the check for the file in StoreDecodePath, or a first run would
// skip every format. Colour profiles are applied unless the caller passes 0.
void StoreDecode(benchmark::State& state, const std::string& suffix, int colourProfiles = 1) {
  MakeFiles();
  StoreDecodePath(state, kBase + suffix, colourProfiles);
}

// Serves both HEIC and AVIF, since libheif tells them apart by the file's content.
void PlainHeif(benchmark::State& state, const std::string& suffix) {
  MakeFiles();
  const std::string path = kBase + suffix;
  if (!Exists(path)) {
    state.SkipWithError("no encoder for this format");
    return;
  }
  for (auto _ : state) {
    const std::vector<uint8_t> bytes = ReadAll(path);
    heif_context* ctx = heif_context_alloc();
    heif_context_set_max_decoding_threads(ctx, UsableProcessors());
    // The context reads from bytes directly, so the vector must outlive it; it does, being freed
    // at the end of the pass, after heif_context_free.
    heif_context_read_from_memory_without_copy(ctx, bytes.data(), bytes.size(), nullptr);
    heif_image_handle* handle = nullptr;
    heif_context_get_primary_image_handle(ctx, &handle);
    heif_image* image = nullptr;
    // Asking for interleaved RGB puts the conversion from the coded colours inside the timed call.
    heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr);
    benchmark::DoNotOptimize(heif_image_get_plane_readonly(image, heif_channel_interleaved, nullptr));
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(ctx);
  }
}

// avifenc's AVIF of a plasma picture (speed 8, quantizers 20 to 30), 12 and
// 48 megapixels, as the outside check makes it.
const std::string kAvifenc12 = "/tmp/pivora-bench-avifenc-12mp.avif", kAvifenc48 = "/tmp/pivora-bench-avifenc-48mp.avif";
// Each file is checked on its own, so removing one remakes only that one.
void MakeAvifencFiles() {
  static bool made = [] {
    for (const auto& [path, size] : {std::pair{kAvifenc12, "4000x3000"}, std::pair{kAvifenc48, "8000x6000"}}) {
      if (Exists(path)) continue;
      const std::string png = path + ".png";
      // The fixed seed asks for the same plasma each time. avifenc is looked for first, so that
      // without it no large PNG is drawn; the rm after the semicolon runs whether the encoding
      // worked or not.
      std::system(("command -v avifenc >/dev/null && convert -size " + std::string(size) + " -seed 5 plasma:fractal " +
                   png + " && avifenc -j all -s 8 --min 20 --max 30 " + png + " " + path + " >/dev/null; rm -f " + png)
                      .c_str());
    }
    return true;
  }();
  (void)made;
}

// libavif's own decode (dav1d beneath it) to one RGB buffer, its threads set
// as ours are.
void PlainLibavif(benchmark::State& state, const std::string& path) {
  MakeAvifencFiles();
  if (!Exists(path)) {
    state.SkipWithError("no avifenc");
    return;
  }
  for (auto _ : state) {
    const std::vector<uint8_t> bytes = ReadAll(path);
    avifDecoder* decoder = avifDecoderCreate();
    decoder->maxThreads = UsableProcessors();
    avifImage* image = avifImageCreateEmpty();
    if (avifDecoderReadMemory(decoder, image, bytes.data(), bytes.size()) == AVIF_RESULT_OK) {
      avifRGBImage rgb;
      avifRGBImageSetDefaults(&rgb, image);
      // The defaults follow the image's own depth and include alpha, so format and depth are set
      // before the allocation, which takes its size from them: 3 bytes a pixel, 36,000,000 for the
      // 12-megapixel file.
      rgb.format = AVIF_RGB_FORMAT_RGB;
      rgb.depth = 8;
      avifRGBImageAllocatePixels(&rgb);
      avifImageYUVToRGB(image, &rgb);
      benchmark::DoNotOptimize(rgb.pixels);
      avifRGBImageFreePixels(&rgb);
    } else {
      state.SkipWithError("libavif refused the file");
    }
    avifImageDestroy(image);
    avifDecoderDestroy(decoder);
  }
}

void BM_PlainLibavif12(benchmark::State& state) { PlainLibavif(state, kAvifenc12); }
void BM_PlainLibavif48(benchmark::State& state) { PlainLibavif(state, kAvifenc48); }
void BM_StoreAvifenc12(benchmark::State& state) {
  MakeAvifencFiles();
  StoreDecodePath(state, kAvifenc12, 1);
}
void BM_StoreAvifenc48(benchmark::State& state) {
  MakeAvifencFiles();
  StoreDecodePath(state, kAvifenc48, 1);
}

void BM_StoreHeic(benchmark::State& state) { StoreDecode(state, ".heic"); }
void BM_PlainHeic(benchmark::State& state) { PlainHeif(state, ".heic"); }
void BM_StoreAvif(benchmark::State& state) { StoreDecode(state, ".avif"); }
void BM_PlainAvif(benchmark::State& state) { PlainHeif(state, ".avif"); }

void BM_StoreWebp(benchmark::State& state) { StoreDecode(state, ".webp"); }
void BM_PlainWebp(benchmark::State& state) {
  MakeFiles();
  const std::string path = kBase + ".webp";
  if (!Exists(path)) {
    state.SkipWithError("no encoder for this format");
    return;
  }
  for (auto _ : state) {
    const std::vector<uint8_t> bytes = ReadAll(path);
    WebPDecoderConfig config;
    // This resets the whole configuration, so the options come after it. The output buffer is left
    // to the library to allocate, and WebPFreeDecBuffer gives it back.
    WebPInitDecoderConfig(&config);
    config.options.use_threads = 1;
    config.output.colorspace = MODE_RGB;
    WebPDecode(bytes.data(), bytes.size(), &config);
    benchmark::DoNotOptimize(config.output.u.RGBA.rgba);
    WebPFreeDecBuffer(&config.output);
  }
}

void BM_StoreJxl(benchmark::State& state) { StoreDecode(state, ".jxl"); }
void BM_PlainJxl(benchmark::State& state) {
  MakeFiles();
  const std::string path = kBase + ".jxl";
  if (!Exists(path)) {
    state.SkipWithError("no encoder for this format");
    return;
  }
  for (auto _ : state) {
    const std::vector<uint8_t> bytes = ReadAll(path);
    JxlDecoder* dec = JxlDecoderCreate(nullptr);
    void* runner = JxlThreadParallelRunnerCreate(nullptr, JxlThreadParallelRunnerDefaultNumWorkerThreads());
    JxlDecoderSetParallelRunner(dec, JxlThreadParallelRunner, runner);
    // With only this event subscribed, the decoder does not stop for the header or the colour
    // profile, and the loop below has one request to answer.
    JxlDecoderSubscribeEvents(dec, JXL_DEC_FULL_IMAGE);
    JxlDecoderSetInput(dec, bytes.data(), bytes.size());
    // Tells the decoder that no more bytes will follow the ones just set.
    JxlDecoderCloseInput(dec);
    JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    std::vector<uint8_t> pixels;
    // The decoder first stops to ask for an output buffer, whose size it names (4000 x 3000 x 3
    // bytes here), then writes into it on the next call. Any other status, the finished picture or
    // an error, ends the loop. The vector must not be resized between the two calls, as the
    // decoder holds its address.
    for (;;) {
      const JxlDecoderStatus status = JxlDecoderProcessInput(dec);
      if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
        size_t size = 0;
        JxlDecoderImageOutBufferSize(dec, &format, &size);
        pixels.resize(size);
        JxlDecoderSetImageOutBuffer(dec, &format, pixels.data(), size);
      } else {
        break;
      }
    }
    benchmark::DoNotOptimize(pixels.data());
    JxlThreadParallelRunnerDestroy(runner);
    JxlDecoderDestroy(dec);
  }
}

// The P3 JPEG shown with and without its conversion: what the profile costs.
void BM_StoreJpegP3Converted(benchmark::State& state) { StoreDecode(state, "-p3.jpg", 1); }
// The same file and path as the converted run; only the ColorProfiles setting differs, so the
// difference in time is the cost of the conversion.
void BM_StoreJpegP3AsItStands(benchmark::State& state) { StoreDecode(state, "-p3.jpg", 0); }

// Wall time, because the decoding is spread over worker threads: the processor time of the calling
// thread alone would leave their work out.
BENCHMARK(BM_PlainHeic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreHeic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainAvif)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreAvif)->Unit(benchmark::kMillisecond)->UseRealTime();
// Processor time of the whole process (the libraries' threads counted), as
// the AVIF figures are compared.
BENCHMARK(BM_PlainLibavif12)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
// With both settings the CPU column covers every thread of the process, while wall time still
// decides how many passes are run.
BENCHMARK(BM_StoreAvifenc12)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_PlainLibavif48)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_StoreAvifenc48)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_PlainWebp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreWebp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainJxl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreJxl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreJpegP3AsItStands)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreJpegP3Converted)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
