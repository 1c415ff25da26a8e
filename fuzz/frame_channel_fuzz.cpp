// Fuzz target of the lock's frame channel: the first 16 bytes choose the
// output's size, the number of files and the memory file's size; the rest
// is the record as the picture child would send it. Whatever is accepted
// must fit the output and lie inside the file, and read back as written.
#include <cstdlib>
#include <cstring>

#include "lock/frame_channel.h"

namespace {

uint32_t Read32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 16) return 0;
  const uint32_t width = Read32(data) % (kFrameMaxSide + 2);
  const uint32_t height = Read32(data + 4) % (kFrameMaxSide + 2);
  const int files = data[8] % 4;
  const uint64_t fileSize = uint64_t{Read32(data + 9)} << (data[13] % 16);
  FrameRecord frame;
  const FrameError error = ParseFrame(data + 16, size - 16, files, width, height, &frame);
  if (error != FrameError::None) return 0;
  if (frame.width != width || frame.height != height || files != 1 || frame.stride < frame.width * 4 ||
      frame.stride % 4 != 0)
    std::abort();
  uint8_t again[kFrameMessageSize];
  EncodeFrame(frame, again);
  if (std::memcmp(again, data + 16, kFrameMessageSize) != 0) std::abort();
  if (CheckFrameFits(frame, fileSize) != FrameError::None) return 0;
  const unsigned __int128 end = static_cast<unsigned __int128>(frame.stride) * frame.height + frame.offset;
  if (end > fileSize || end > 0x7FFFFFFF) std::abort();
  return 0;
}
