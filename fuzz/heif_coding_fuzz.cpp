// Fuzz target of the coded-size readers of HEIF items (decode/photo/
// heif_coding.h), which read sequence parameter sets, sequence headers and
// frame headers from hostile bytes. The first byte picks AV1 (odd) or HEVC,
// the next two give the codec configuration's length, then come the
// configuration's body (hvcC or av1C) and the item's bytes. The kept corpus
// holds the configurations and items of the suites' HEIF and AVIF files.
#include <cstddef>
#include <cstdint>

#include "decode/photo/heif_coding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool av1 = data[0] & 1;
  size_t configSize = static_cast<size_t>(data[1]) << 8 | data[2];
  data += 3;
  size -= 3;
  if (configSize > size) configSize = size;
  const CodedSize c = (av1 ? Av1CodedSize : HevcCodedSize)(data, configSize, data + configSize, size - configSize);
  if (c.state == CodedSize::kKnown && (c.width == 0 || c.height == 0 || c.depth < 8 || c.depth > 16))
    __builtin_trap();
  return 0;
}
