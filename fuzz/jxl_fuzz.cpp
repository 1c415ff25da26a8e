// Fuzz target of the JPEG XL reader through the decode driver: an input that
// starts with neither the codestream (FF 0A) nor the container signature
// gets the codestream's put in front. The last byte picks the border colour
// and ColorProfiles. The process claims 4 MB of free memory, so the reader's
// budget bounds the declared picture.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kContainer[12] = {0, 0, 0, 12, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  static const uint8_t kCodestream[2] = {0xFF, 0x0A};
  const bool codestream = size >= 2 && data[0] == 0xFF && data[1] == 0x0A;
  const bool container = size >= 12 && std::memcmp(data, kContainer, 12) == 0;
  FuzzDecodePhoto(data, size, kCodestream, sizeof kCodestream, codestream || container);
  return 0;
}
