// The decode driver: names the file in the window title, finds it along the
// search path, opens it (a regular file only, and without ever waiting on a
// FIFO or device), puts the placeholder picture into the store, recognises the
// format by its two-byte signature at offset 0 or 128 (PNG's is 0x89 "P"), or
// by the longer ones of the newer formats (RIFF....WEBP, ....ftyp, JPEG XL's
// codestream and container), and runs its reader.
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "decode/decode.h"
#include "decode/limits.h"
#include "decode/notes.h"
#include "platform/dos.h"
#include "shell/input_watch.h"

namespace {

enum : int { kPlaceholderWidth = 64, kPlaceholderHeight = 48 };
enum Format { kNone, kBmp, kGif, kJpeg, kPng, kHeif, kWebp, kJxl };

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

void SetTitle(HWND window, const char* path) {
  std::vector<char> title(strlen(path) + 16);
  snprintf(title.data(), title.size(), "Corvanta - [%s]", path);
  SetWindowText(window, title.data());
}

// Reads the bytes at the offset and leaves the file standing there.
Format Probe(FILE* file, long offset) {
  uint8_t sig[12] = {};
  if (fseek(file, offset, SEEK_SET) != 0) return kNone;
  size_t got = fread(sig, 1, sizeof sig, file);
  if (fseek(file, offset, SEEK_SET) != 0 || got < 2) return kNone;
  static const uint8_t kJxlContainer[12] = {0, 0, 0, 12, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  if (got == 12 && memcmp(sig, "RIFF", 4) == 0 && memcmp(sig + 8, "WEBP", 4) == 0) return kWebp;
  if (got == 12 && memcmp(sig + 4, "ftyp", 4) == 0) return kHeif;
  if (got == 12 && memcmp(sig, kJxlContainer, 12) == 0) return kJxl;
  if (sig[0] == 0xFF && sig[1] == 0x0A) return kJxl;
  if (sig[0] == 0x42 && sig[1] == 0x4D) return kBmp;
  if (sig[0] == 0x47 && sig[1] == 0x49) return kGif;
  if (sig[0] == 0xFF && sig[1] == 0xD8) return kJpeg;
  if (sig[0] == 0x89 && sig[1] == 0x50) return kPng;
  return kNone;
}

}  // namespace

int MakePlaceholderPicture(PictureStore* store) {
  static const PaletteBlock kBlackAndWhite = {0x300, 2, {PaletteEntry{0, 0, 0, 0}, PaletteEntry{255, 255, 255, 0}}};
  store->Reset(kPlaceholderWidth, kPlaceholderHeight, 1, 1, 1, 1, 75);
  store->SetPalette(kBlackAndWhite);
  uint8_t row[kPlaceholderWidth];
  memset(row, 1, sizeof row);
  for (int16_t y = 0; y < kPlaceholderHeight; ++y) store->PutRow(0, y, row, nullptr, nullptr, kPlaceholderWidth, -1);
  return 1;
}

int DecodePicture(const char* path, PictureStore* store, HWND window, const Settings* settings) {
  if (!path) path = "";
  store->AddCommentChar(0);
  store->DateTaken[0] = 0;
  SetTitle(window, path);
  std::string resolved = SearchPath(path);
  std::unique_ptr<FILE, FileCloser> file(resolved.empty() ? nullptr : DosOpenRegular(resolved.c_str()));
  int result = MakePlaceholderPicture(store);
  if (!file) return result;
  result = 1;
  SetDecodingPath(resolved.c_str());
  DecodeClock::Start();
  for (long offset : {0L, 128L}) {
    Format format = Probe(file.get(), offset);
    if (format == kBmp) result = DecodeBmp(file.get(), store, window);
    if (format == kGif) result = DecodeGif(file.get(), store, window);
    if (format == kJpeg) result = DecodeJpeg(file.get(), store, window, settings, resolved.c_str());
    if (format == kPng) result = DecodePng(file.get(), store, window, settings, resolved.c_str());
    if (format == kHeif) result = DecodeHeif(file.get(), store, window, settings, resolved.c_str());
    if (format == kWebp) result = DecodeWebp(file.get(), store, window, settings, resolved.c_str());
    if (format == kJxl) result = DecodeJxl(file.get(), store, window, settings, resolved.c_str());
    if (format != kNone) break;
  }
  DecodeClock::Stop();
  SetDecodingPath(nullptr);
  if (DecodeClock::TimedOut()) {
    SayAboutPicture(resolved.c_str(), "took too long to decode; not shown");
    return MakePlaceholderPicture(store);
  }
  return result;
}
