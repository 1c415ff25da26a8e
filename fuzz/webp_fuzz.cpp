// Fuzz target of the WebP reader through the decode driver: an input that
// does not start with a RIFF WEBP header gets one put in front. The last byte
// picks the border colour, AutoOrient and ColorProfiles. The process claims
// 4 MB of free memory, so the reader's budget bounds the declared canvas.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "platform/system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Settings defaults = FuzzDefaultSettings();
  std::vector<uint8_t> file;
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WEBP", 4) != 0) {
    const uint32_t length = static_cast<uint32_t>(size + 4);
    const uint8_t header[12] = {'R', 'I', 'F', 'F', uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16),
                                uint8_t(length >> 24), 'W', 'E', 'B', 'P'};
    file.assign(header, header + sizeof header);
  }
  file.insert(file.end(), data, data + size);
  Settings settings = defaults;
  const uint8_t last = size > 0 ? data[size - 1] : 0;
  settings.WhiteBorder = last & 1;
  settings.ColorProfiles = !(last & 2);
  settings.AutoOrient = !(last & 4);
  SetFreeSpaceOverride(4u << 20);
  FuzzDecode(file.data(), file.size(), settings);
  return 0;
}
