// Fuzz target of the HEIF/AVIF reader through the decode driver: an input
// without an ftyp box at offset 4 gets one put in front. The last byte picks
// the border colour and whether colour profiles are converted. The process
// claims 4 MB of free memory, so the reader's budget (a quarter) bounds the
// pictures an input may declare.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "platform/system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Settings defaults = FuzzDefaultSettings();
  static const uint8_t kFtyp[24] = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0,
                                    'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'};
  std::vector<uint8_t> file;
  if (size < 8 || std::memcmp(data + 4, "ftyp", 4) != 0) file.assign(kFtyp, kFtyp + sizeof kFtyp);
  file.insert(file.end(), data, data + size);
  Settings settings = defaults;
  settings.WhiteBorder = size > 0 && (data[size - 1] & 1);
  settings.ColorProfiles = size == 0 || !(data[size - 1] & 2);
  SetFreeSpaceOverride(4u << 20);
  FuzzDecode(file.data(), file.size(), settings);
  return 0;
}
