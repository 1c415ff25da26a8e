// Fuzz target of the motion-photo locator: any bytes as the whole file; a
// clip it names must lie inside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "decode/motion/motion_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const MotionSource source{size, [data, size](uint64_t offset, uint8_t* out, size_t n) {
                              if (offset > size || n > size - offset) return false;
                              std::memcpy(out, data + offset, n);
                              return true;
                            }};
  MotionRange range;
  if (LocateMotionClip(source, &range) && (range.length == 0 || range.offset > size || range.length > size - range.offset))
    std::abort();
  return 0;
}
