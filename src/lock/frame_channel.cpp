#include "lock/frame_channel.h"

namespace {

uint32_t Read32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void Write32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

FrameError ParseFrame(const uint8_t* data, size_t length, int fileCount, uint32_t outputWidth,
                      uint32_t outputHeight, FrameRecord* out) {
  if (length != kFrameMessageSize) return FrameError::Length;
  if (Read32(data) != kFrameMagic) return FrameError::Magic;
  if (Read32(data + 4) != kFrameVersion) return FrameError::Version;
  if (fileCount != 1) return FrameError::Files;
  FrameRecord frame;
  frame.width = Read32(data + 8);
  frame.height = Read32(data + 12);
  frame.stride = Read32(data + 16);
  frame.format = Read32(data + 20);
  frame.offset = uint64_t{Read32(data + 24)} | uint64_t{Read32(data + 28)} << 32;
  if (frame.format != kFrameFormatXrgb8888) return FrameError::Format;
  if (frame.width == 0 || frame.height == 0 || frame.width > kFrameMaxSide || frame.height > kFrameMaxSide ||
      frame.width != outputWidth || frame.height != outputHeight)
    return FrameError::Dimensions;
  if (frame.stride < frame.width * 4 || frame.stride > kFrameMaxSide * 8) return FrameError::Stride;
  if (frame.stride % 4 != 0 || frame.offset % 4 != 0) return FrameError::Alignment;
  *out = frame;
  return FrameError::None;
}

FrameError CheckFrameFits(const FrameRecord& frame, uint64_t fileSize) {
  // The sides and stride are bounded, so the product cannot overflow.
  const uint64_t bytes = uint64_t{frame.stride} * frame.height;
  if (frame.offset > fileSize || bytes > fileSize - frame.offset) return FrameError::Beyond;
  // wl_shm pools are at most INT32_MAX bytes.
  if (frame.offset + bytes > 0x7FFFFFFFu) return FrameError::Beyond;
  return FrameError::None;
}

void EncodeFrame(const FrameRecord& frame, uint8_t* out) {
  Write32(out, kFrameMagic);
  Write32(out + 4, kFrameVersion);
  Write32(out + 8, frame.width);
  Write32(out + 12, frame.height);
  Write32(out + 16, frame.stride);
  Write32(out + 20, frame.format);
  Write32(out + 24, static_cast<uint32_t>(frame.offset));
  Write32(out + 28, static_cast<uint32_t>(frame.offset >> 32));
}

const char* FrameErrorText(FrameError error) {
  switch (error) {
    case FrameError::None: return "fine";
    case FrameError::Length: return "a record of the wrong length";
    case FrameError::Magic: return "a record without the frame mark";
    case FrameError::Version: return "a record of another version";
    case FrameError::Files: return "not exactly one memory file";
    case FrameError::Format: return "an unknown pixel format";
    case FrameError::Dimensions: return "a size other than the output's";
    case FrameError::Stride: return "a row length that does not fit the width";
    case FrameError::Alignment: return "rows not on 4-byte bounds";
    case FrameError::Beyond: return "pixels beyond the end of the memory file";
  }
  return "an unknown fault";
}
