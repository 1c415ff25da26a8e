// JPEG reader against a plain libjpeg-turbo decode of the same 12-megapixel
// file (full colour and two-pass 256 colours), and the GIF copy encoder against
// giflib's EGifPutLine on the same indexed picture. A 24-megapixel photo for a
// 1920 x 1080 screen with FullResolution 0 and 1: decode time, and the peak
// memory of a fresh process that decodes it once (this program run again).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <jpeglib.h>

#include "bench_photo.h"
#include "decode/decode.h"
#include "decode/gif/writer.h"
#include "picture/picture_store.h"
#include "platform/system.h"

namespace {

const int kWidth = 4000, kHeight = 3000;

// A 12-megapixel photo-like JPEG written once to a temporary file.
const std::string& BenchJpeg() {
  static const std::string path = BenchPhotoJpeg(kWidth, kHeight);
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
  Store()->fit = FitTarget{};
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

constexpr int kPhotoWidth = 6000, kPhotoHeight = 4000;
constexpr char kDecodeOnce[] = "--decode-once";

// Written by the benchmark process; a process run to decode it once only reads it.
const std::string& PhotoJpeg(bool write = true) {
  static const std::string path =
      write ? BenchPhotoJpeg(kPhotoWidth, kPhotoHeight) : BenchPhotoPath(kPhotoWidth, kPhotoHeight);
  return path;
}

// Full colour into the store, fitted to what a 1920 x 1080 screen lays out in.
void DecodePhoto(PictureStore* store, int16_t fullResolution) {
  Settings s{};
  s.JPEGMaximizeColors = 1;
  s.JPEGTwoPass = 1;
  s.JPEGUseDithering = 1;
  s.AutoOrient = 1;
  store->fit = FitTarget{fullResolution, 1921, 1081, 0};
  FILE* f = fopen(PhotoJpeg().c_str(), "rb");
  benchmark::DoNotOptimize(DecodeJpeg(f, store, nullptr, &s, PhotoJpeg().c_str()));
  fclose(f);
}

void BM_Pivora24MegapixelPhoto(benchmark::State& state) {
  const auto fullResolution = static_cast<int16_t>(state.range(0));
  PhotoJpeg();
  for (auto _ : state) DecodePhoto(Store(), fullResolution);
  state.SetLabel(std::to_string(Store()->width) + " x " + std::to_string(Store()->height) + " stored");
}

// Peak resident memory of the process so far, in kB (VmHWM).
long PeakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// This program run again with kDecodeOnce and a mode ("none": only the
// store is made, the yardstick of what the process takes anyway); its answer
// is its peak memory in kB.
long PeakKbOfFreshProcess(const char* mode) {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return -1;
  self[length] = 0;
  const std::string command = std::string("'") + self + "' " + kDecodeOnce + " " + mode;
  FILE* child = popen(command.c_str(), "r");
  if (!child) return -1;
  long kb = -1;
  if (fscanf(child, "%ld", &kb) != 1) kb = -1;
  pclose(child);
  return kb;
}

// Counters: the peak of a process that decodes the photo, of one that only
// makes the store, and the difference (what decoding and the store take).
void BM_PeakMemory24MegapixelPhoto(benchmark::State& state) {
  const char* mode = state.range(0) ? "1" : "0";
  PhotoJpeg();
  long peak = 0, none = 0;
  for (auto _ : state) {
    peak = PeakKbOfFreshProcess(mode);
    none = PeakKbOfFreshProcess("none");
  }
  if (peak < 0 || none < 0) state.SkipWithError("no peak memory from the child process");
  state.counters["peak_MB"] = peak / 1024.0;
  state.counters["no_decode_MB"] = none / 1024.0;
  state.counters["decode_and_store_MB"] = (peak - none) / 1024.0;
}

int DecodeOnce(const char* mode) {
  PhotoJpeg(false);
  PictureStore* store = Store();
  if (std::strcmp(mode, "none") != 0) DecodePhoto(store, static_cast<int16_t>(std::atoi(mode)));
  std::printf("%ld\n", PeakKb());
  return 0;
}

}  // namespace

BENCHMARK(BM_Pivora24MegapixelPhoto)->ArgName("fullResolution")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory24MegapixelPhoto)->ArgName("fullResolution")->Arg(0)->Arg(1)->Iterations(1);
BENCHMARK(BM_PlainLibjpegFullColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PivoraJpegFullColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibjpegTwoPass256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PivoraJpegTwoPass256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibEncoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PivoraGifEncoder)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kDecodeOnce) == 0) return DecodeOnce(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
