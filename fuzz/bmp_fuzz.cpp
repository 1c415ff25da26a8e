// Fuzz target of the BMP reader: every input reaches DecodeBmp, since one
// that does not start with "BM" gets the signature put in front of it.
// Headers that declare more than kFuzzMaxPixels are skipped.
#include <cstring>
#include <vector>

#include "fuzz_support.h"

namespace {

int16_t Word(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

// Width x rows as the reader takes them: 16-bit fields of the Windows
// headers or the 12-byte OS/2 one, a negative height meaning top-down rows;
// 0 when the header is short.
uint64_t DeclaredPixels(const std::vector<uint8_t>& file) {
  if (file.size() < 26) return 0;
  const bool os2 = file[14] == 12;
  const int width = Word(&file[18]), height = Word(&file[os2 ? 20 : 22]);
  const int rows = height < 0 ? -height : height;
  return width > 0 ? static_cast<uint64_t>(width) * rows : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Settings settings = FuzzDefaultSettings();
  std::vector<uint8_t> file;
  if (size < 2 || data[0] != 'B' || data[1] != 'M') file = {'B', 'M'};
  file.insert(file.end(), data, data + size);
  if (DeclaredPixels(file) > kFuzzMaxPixels) return 0;
  FuzzDecode(file.data(), file.size(), settings);
  return 0;
}
