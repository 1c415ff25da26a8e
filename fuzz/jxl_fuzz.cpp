// Fuzz target of the JPEG XL reader through the decode driver: an input that
// starts with neither the codestream (FF 0A) nor the container signature
// gets the codestream's put in front. The last byte picks the border colour
// and ColorProfiles. The process claims 4 MB of free memory, so the reader's
// budget bounds the declared picture.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "platform/system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Settings defaults = FuzzDefaultSettings();
  static const uint8_t kContainer[12] = {0, 0, 0, 12, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  const bool codestream = size >= 2 && data[0] == 0xFF && data[1] == 0x0A;
  const bool container = size >= 12 && std::memcmp(data, kContainer, 12) == 0;
  std::vector<uint8_t> file;
  if (!codestream && !container) file = {0xFF, 0x0A};
  file.insert(file.end(), data, data + size);
  Settings settings = defaults;
  settings.WhiteBorder = size > 0 && (data[size - 1] & 1);
  settings.ColorProfiles = size == 0 || !(data[size - 1] & 2);
  SetFreeSpaceOverride(4u << 20);
  FuzzDecode(file.data(), file.size(), settings);
  return 0;
}
