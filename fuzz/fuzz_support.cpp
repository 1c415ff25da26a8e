#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "decode/decode.h"
#include "decode/limits.h"
#include "picture/picture_store.h"
#include "platform/memory_file.h"
#include "platform/system.h"

namespace {

// The store's budget is three quarters of this (48 KB), far below its
// 4,000,000-byte cap: each input allocates and clears few rows, and pictures
// past 128 x 128 (three bytes a pixel) or 221 x 221 (one) take the
// sub-sampling paths. The JPEG library gets it as its memory limit too.
constexpr uint32_t kFreeMemory = 64u << 10;
// Every pixel of the window is fetched, so it is small; odd sides keep the
// scale ratios from dividing evenly.
constexpr int16_t kWindowWidth = 47, kWindowHeight = 35;
constexpr char kPictureName[] = "PICTURE";

PictureStore* Store() {
  static PictureStore* store = [] {
    FuzzHome();
    SetFreeSpaceOverride(kFreeMemory);
    // One input at a time: the libraries' thread pools, started and ended by
    // every decode, cost the photo targets more than their decoding did
    // (libjxl and dav1d start one thread a processor).
    SetDecodeThreads(1);
    KeepToOneProcessor();
    gPictureStore = PictureStore::Create();
    return gPictureStore;
  }();
  return store;
}

// An empty file that the driver's search finds; the platform serves the
// input's bytes in its place. A GIF copy is written beside it, on tmpfs.
const std::string& PicturePath() {
  static const std::string path = [] {
    WriteHomeFile(kPictureName, nullptr, 0);
    return std::string(FuzzHome()) + "/" + kPictureName;
  }();
  return path;
}

// Reads every stored row through memcpy, which the sanitizer checks as one
// range: a row shorter than the picture's width, or freed, is caught.
void SweepStoredRows(const PictureStore& store) {
  static uint8_t copy[kMaxFullRowBytes];
  const size_t rowBytes = static_cast<size_t>(store.width) * store.bytesPerPixel;
  if (rowBytes > sizeof copy) __builtin_trap();
  for (int y = 0; y < store.height; ++y) std::memcpy(copy, store.rows[y], rowBytes);
}

}  // namespace

const char* FuzzHome() {
  static const char* dir = [] {
    static char shm[] = "/dev/shm/pivora-fuzz-XXXXXX";
    static char tmp[] = "/tmp/pivora-fuzz-XXXXXX";
    const char* made = mkdtemp(shm) ? shm : mkdtemp(tmp);
    if (!made) __builtin_trap();
    setenv("PIVORA_HOME", made, 1);
    std::atexit([] { std::filesystem::remove_all(FuzzHome()); });
    return made;
  }();
  return dir;
}

void WriteHomeFile(const char* name, const uint8_t* data, size_t size) {
  FILE* f = fopen((std::string(FuzzHome()) + "/" + name).c_str(), "wb");
  if (!f) __builtin_trap();
  if (size) fwrite(data, 1, size, f);
  fclose(f);
}

Settings FuzzDefaultSettings() {
  Settings s{};
  s.DitherPrinter = 1;
  s.ColorDisplay = 1;
  s.ZoomFactor = 1;
  s.JPEGTwoPass = 1;
  s.JPEGMaximizeColors = 1;
  s.JPEGUseDithering = 1;
  s.SlideShow = 10;
  s.Brightness = 5;
  s.Contrast = 5;
  s.WindowW = 1024;
  s.WindowH = 768;
  s.AutoOrient = 1;
  return s;
}

int FuzzDecode(const uint8_t* data, size_t size, const Settings& settings) {
  PictureStore* store = Store();
  const std::string& path = PicturePath();
  SetMemoryFile(path, data, size);
  store->fit = FitTarget{settings.FullResolution, kWindowWidth, kWindowHeight, settings.Rotate};
  const int result = DecodePicture(path.c_str(), store, nullptr, &settings);
  SweepStoredRows(*store);
  store->Layout(kWindowWidth, kWindowHeight, 96, 96, settings.Rotate, 1, 1, 0);
  static uint8_t row[kWindowWidth * 3];
  RECT r;
  store->OutputRect(&r);
  if (r.right - r.left + 1 > kWindowWidth) __builtin_trap();
  for (int y = r.top; y <= r.bottom; ++y)
    store->GetRow(static_cast<int16_t>(r.left), static_cast<int16_t>(y), row, static_cast<int16_t>(r.right - r.left + 1));
  unsigned sum = 0;
  for (int n = 0; n < 32; ++n) sum += static_cast<unsigned char>(store->CommentLine(n)[0]);
  volatile unsigned sink = sum;
  (void)sink;
  return result;
}

int FuzzDecodePhoto(const uint8_t* data, size_t size, const uint8_t* head, size_t headSize, bool hasOwnStart) {
  static const Settings defaults = FuzzDefaultSettings();
  std::vector<uint8_t> file;
  if (!hasOwnStart) file.assign(head, head + headSize);
  file.insert(file.end(), data, data + size);
  Settings settings = defaults;
  settings.WhiteBorder = size > 0 && (data[size - 1] & 1);
  settings.ColorProfiles = size == 0 || !(data[size - 1] & 2);
  SetFreeSpaceOverride(4u << 20);
  return FuzzDecode(file.data(), file.size(), settings);
}
