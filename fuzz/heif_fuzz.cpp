// Fuzz target of the HEIF/AVIF reader through the decode driver: an input
// without an ftyp box at offset 4 gets one put in front. The last byte picks
// the border colour and whether colour profiles are converted. The process
// claims 4 MB of free memory, so the reader's budget (a quarter) bounds the
// pictures an input may declare.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kFtyp[24] = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0,
                                    'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'};
  FuzzDecodePhoto(data, size, kFtyp, sizeof kFtyp, size >= 8 && std::memcmp(data + 4, "ftyp", 4) == 0);
  return 0;
}
