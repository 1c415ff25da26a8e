// Fuzz target of the BMP reader: every input reaches DecodeBmp, since one
// that does not start with "BM" gets the signature put in front of it.
#include <cstring>
#include <vector>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Settings settings = FuzzDefaultSettings();
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
    FuzzDecode(data, size, settings);
    return 0;
  }
  std::vector<uint8_t> file = {'B', 'M'};
  file.insert(file.end(), data, data + size);
  FuzzDecode(file.data(), file.size(), settings);
  return 0;
}
