#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "decode/decode.h"
#include "picture/picture_store.h"
#include "platform/system.h"

namespace {

PictureStore* Store() {
  static PictureStore* store = [] {
    FuzzHome();
    SetFreeSpaceOverride(64u << 20);
    gPictureStore = PictureStore::Create();
    return gPictureStore;
  }();
  return store;
}

std::string TempPath() {
  static std::string path = [] {
    char name[] = "/tmp/pivora-fuzz-input-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  return path;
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
  fwrite(data, 1, size, f);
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
  const std::string path = TempPath();
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  int result = DecodePicture(path.c_str(), store, nullptr, &settings);
  store->Layout(641, 481, 96, 96, 0, 1, 1, 0);
  static uint8_t row[18000];
  RECT r;
  store->OutputRect(&r);
  unsigned sum = 0;
  for (int y = r.top; y <= r.bottom; ++y) {
    store->GetRow(static_cast<int16_t>(r.left), static_cast<int16_t>(y), row,
                  static_cast<int16_t>(r.right - r.left + 1));
    for (int i = 0; i < (r.right - r.left + 1) * store->BytesPerPixel(); ++i) sum += row[i];
  }
  for (int n = 0; n < 32; ++n) sum += static_cast<unsigned char>(store->CommentLine(n)[0]);
  volatile unsigned sink = sum;
  (void)sink;
  return result;
}
