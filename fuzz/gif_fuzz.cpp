// Fuzz target of the GIF reader: every input reaches DecodeGif through the
// decode driver; one that does not start with "GI" gets "GIF89a" put in front.
#include <vector>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Settings settings = FuzzDefaultSettings();
  if (size >= 2 && data[0] == 'G' && data[1] == 'I') {
    FuzzDecode(data, size, settings);
    return 0;
  }
  std::vector<uint8_t> file = {'G', 'I', 'F', '8', '9', 'a'};
  file.insert(file.end(), data, data + size);
  FuzzDecode(file.data(), file.size(), settings);
  return 0;
}
