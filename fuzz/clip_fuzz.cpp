// Fuzz target of the clip-open path: any bytes go through our read and seek
// callbacks, the chosen demuxer and the named decoders; the first frames
// come out scaled within the asked size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "decode/video/clip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ClipBytes bytes;
  bytes.memory = data;
  bytes.length = size;
  ClipReader reader;
  std::string why;
  if (!reader.Open(bytes, &why)) return 0;
  ClipFrame frame;
  for (int i = 0; i < 4 && reader.Next(48, 36, &frame, &why); ++i) {
    if (frame.width < 1 || frame.width > 48 || frame.height < 1 || frame.height > 36 ||
        frame.stride < size_t(frame.width) * 3 || frame.bgr.size() < frame.stride * frame.height)
      std::abort();
  }
  return 0;
}
