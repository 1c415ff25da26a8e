// The picture child's frames to the lock process: one datagram per frame,
// a fixed little-endian record with exactly one memory file beside it. The
// lock process believes none of it: every field is checked against the
// output the child draws for and against the memory file's real size.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kFrameMagic = 0x464C5650;  // "PVLF"
inline constexpr uint32_t kFrameVersion = 1;
inline constexpr uint32_t kFrameFormatXrgb8888 = 1;  // wl_shm's XRGB8888
inline constexpr size_t kFrameMessageSize = 32;
inline constexpr uint32_t kFrameMaxSide = 16384;

struct FrameRecord {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;  // bytes per row
  uint32_t format = kFrameFormatXrgb8888;
  uint64_t offset = 0;  // of the first row in the memory file
};

enum class FrameError {
  None,
  Length,      // not one whole record
  Magic,
  Version,
  Files,       // not exactly one memory file
  Format,
  Dimensions,  // not the output's size
  Stride,
  Alignment,
  Beyond,      // the pixels run past the memory file's end
};

// Reads a datagram of the given length that came with fileCount files, for
// an output of outputWidth x outputHeight.
FrameError ParseFrame(const uint8_t* data, size_t length, int fileCount, uint32_t outputWidth,
                      uint32_t outputHeight, FrameRecord* out);
// The record's pixels against the memory file's size (as fstat tells it).
FrameError CheckFrameFits(const FrameRecord& frame, uint64_t fileSize);
// The datagram for a record: kFrameMessageSize bytes.
void EncodeFrame(const FrameRecord& frame, uint8_t* out);
const char* FrameErrorText(FrameError error);
