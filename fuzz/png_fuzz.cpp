// Fuzz target of the PNG reader through the decode driver; an input that does
// not start with 0x89 "P" gets the PNG signature put in front. The last byte
// picks the border colour that alpha is composited over. Files whose header
// declares a huge picture are skipped to keep runs fast.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"

namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t BigEndian(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Width and height stand at bytes 16 and 20 when IHDR comes first, as it must.
bool TooBig(const std::vector<uint8_t>& file) {
  if (file.size() < 24) return false;
  return static_cast<uint64_t>(BigEndian(&file[16])) * BigEndian(&file[20]) > kFuzzMaxPixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Settings defaults = FuzzDefaultSettings();
  std::vector<uint8_t> file;
  if (size < 2 || data[0] != 0x89 || data[1] != 'P') file.assign(kSignature, kSignature + 8);
  file.insert(file.end(), data, data + size);
  if (TooBig(file)) return 0;
  Settings settings = defaults;
  settings.WhiteBorder = size > 0 && (data[size - 1] & 1);
  FuzzDecode(file.data(), file.size(), settings);
  return 0;
}
