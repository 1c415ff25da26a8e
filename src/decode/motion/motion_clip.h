// Where a motion photo keeps its clip: the still's XMP names it (Motion
// Photo 1.0's Container:Directory, whose items are laid end to end from the
// file's end by their Item:Length and Item:Padding; the older
// GCamera:MicroVideoOffset, counted back from the end), or a Samsung
// trailer holds it (the MotionPhoto_Data record of the SEF directory at the
// file's end). Every offset is checked against the file's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

struct MotionSource {
  uint64_t size = 0;
  // Reads n bytes at offset; false when the file gives fewer.
  std::function<bool(uint64_t offset, uint8_t* out, size_t n)> read;
};

struct MotionRange {
  uint64_t offset = 0, length = 0;  // within the file, length > 0
};

// The first bytes looked at for the XMP packet.
inline constexpr size_t kMotionXmpWindow = 1u << 20;
// How far back from the end a trailer's marker is looked for.
inline constexpr uint64_t kMotionTrailerWindow = 64u << 20;

bool LocateMotionClip(const MotionSource& source, MotionRange* range);
