// GIF decode speed in megapixels per second on 4000 x 3000 pictures (a
// 256-colour photograph-like plasma, the same interlaced, and a 2-colour one)
// against giflib's DGifGetLine into a canvas of indices, in the same run.
// The pictures are made once with ImageMagick under /tmp/pivora-gif-bench.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "decode/decode.h"
#include "platform/system.h"

namespace {

// Used only for the MP/s counters. The first convert command spells the same size out in its text,
// so the two must change together.
constexpr int kWidth = 4000, kHeight = 3000;
const char* const kDir = "/tmp/pivora-gif-bench";

// 0 = 256 colours, 1 = 256 colours interlaced, 2 = 2 colours.
std::string Picture(int kind) {
  // Names and commands share one index. The picture at 0 must stay first, because the other two
  // commands read it.
  static const char* const names[] = {"photo.gif", "photo-interlaced.gif", "mono.gif"};
  static const char* const makes[] = {
      "convert -size 4000x3000 -seed 7 plasma:fractal -blur 0x2 -colors 256 %s/photo.gif",
      "convert %s/photo.gif -interlace GIF %s/photo-interlaced.gif",
      "convert %s/photo.gif -colorspace Gray -monochrome %s/mono.gif"};
  std::filesystem::create_directories(kDir);
  // Makes every picture up to the wanted one, so photo.gif is there before anything is derived
  // from it; kind 2 makes the interlaced one on the way as well. A picture already on disk is
  // kept, so a changed command takes effect only once the old file is deleted.
  for (int k = 0; k <= kind; ++k) {
    if (std::filesystem::exists(std::string(kDir) + "/" + names[k])) continue;
    char command[512];
    // The commands hold one or two %s. The directory is passed twice for the longer ones, and
    // printf ignores an argument left over.
    std::snprintf(command, sizeof command, makes[k], kDir, kDir);
    // The empty path makes both benchmarks skip with an error instead of timing anything.
    if (std::system(command) != 0) return "";
  }
  return std::string(kDir) + "/" + names[kind];
}

void Pivora(benchmark::State& state) {
  const std::string path = Picture(static_cast<int>(state.range(0)));
  if (path.empty()) return state.SkipWithError("cannot make the picture (ImageMagick convert)");
  SetFreeSpaceOverride(1u << 30);
  static PictureStore* store = PictureStore::Create();
  for (auto _ : state) {
    // Opening the file is part of the timed pass, as it is in GiflibDecode, which opens by name.
    FILE* f = fopen(path.c_str(), "rb");
    benchmark::DoNotOptimize(DecodeGif(f, store, nullptr));
    fclose(f);
  }
  state.counters["MP/s"] =
      benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// An extension is a chain of sub-blocks. It has to be read until giflib hands back a null block,
// or the next record type would be read from the middle of the chain.
void SkipExtension(GifFileType* gif) {
  int code;
  GifByteType* data;
  DGifGetExtension(gif, &code, &data);
  while (data) DGifGetExtensionNext(gif, &data);
}

// Every image into one canvas of indices, interlaced rows in pass order.
bool GiflibDecode(const std::string& path, std::vector<GifPixelType>* canvas) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return false;
  // Pixels no image covers keep the background index. On later passes the vector already has its
  // capacity, so this only fills it.
  canvas->assign(static_cast<size_t>(gif->SWidth) * gif->SHeight, static_cast<GifPixelType>(gif->SBackGroundColor));
  GifRecordType type;
  bool ok = true;
  while (ok && DGifGetRecordType(gif, &type) == GIF_OK && type != TERMINATE_RECORD_TYPE) {
    if (type == EXTENSION_RECORD_TYPE) {
      SkipExtension(gif);
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK) break;
    const GifImageDesc& d = gif->Image;
    // First row and row distance of GIF's four interlace passes. A height of 8 is read in the
    // order 0, 4, 2, 6, 1, 3, 5, 7.
    static const int first[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    const int passes = d.Interlace ? 4 : 1;
    for (int p = 0; ok && p < passes; ++p) {
      for (int y = d.Interlace ? first[p] : 0; ok && y < d.Height; y += d.Interlace ? step[p] : 1) {
        // The line goes straight to its place on the screen: with SWidth 100, Top 2, Left 5 and y
        // 3 it starts at index 505. The canvas is sized for the screen, so images are expected to
        // lie within it.
        ok = DGifGetLine(gif, canvas->data() + static_cast<size_t>(d.Top + y) * gif->SWidth + d.Left, d.Width) ==
             GIF_OK;
      }
    }
  }
  // Reached from the normal end and from the break alike, so an opened file is closed either way.
  DGifCloseFile(gif, &error);
  return ok;
}

void Giflib(benchmark::State& state) {
  const std::string path = Picture(static_cast<int>(state.range(0)));
  if (path.empty()) return state.SkipWithError("cannot make the picture (ImageMagick convert)");
  // Kept outside the loop so that its memory is allocated once and not in each pass.
  std::vector<GifPixelType> canvas;
  for (auto _ : state) benchmark::DoNotOptimize(GiflibDecode(path, &canvas));
  state.counters["MP/s"] =
      benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(Pivora)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
// The same three kinds as for the reader above, also by wall time, so the rates can be compared
// pair by pair.
BENCHMARK(Giflib)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
