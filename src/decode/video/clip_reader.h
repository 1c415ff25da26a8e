// A video clip read through FFmpeg's libraries, held on a short leash: the
// bytes come only through our own read and seek callbacks on a descriptor
// the caller opened (no URL, no path, no protocol ever reaches FFmpeg), the
// demuxer is chosen by us from the signature among MP4/MOV/3GP and
// Matroska/WebM, one video stream is decoded by a decoder picked by name,
// and every other stream is discarded unread. Frames come out turned
// upright by the display matrix and scaled by libswscale into blue, green,
// red rows no larger than asked.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Where the clip's bytes lie: a whole file, or the part of one that holds
// it (a motion photo's appended clip).
struct ClipBytes {
  int fd = -1;          // read with ReadFileAt, never moved or closed here
  uint64_t offset = 0;  // the clip's first byte in the file
  uint64_t length = 0;  // its bytes, all within the file
  const std::atomic<bool>* stop = nullptr;  // once set, every read fails at once
  const uint8_t* memory = nullptr;  // instead of the descriptor: bytes in memory (the fuzz target's)
};

// What the container says, known once the clip is open.
struct ClipInfo {
  int width = 0, height = 0;  // upright, as it is shown
  int turn = 0;               // clockwise quarter turns that stand it upright
  int64_t durationMs = 0;     // 0 when the container does not say
  std::string codec;          // the decoder's name
  char created[20] = {};      // "YYYY:MM:DD HH:MM:SS" of the container's creation time, or empty
};

struct ClipFrame {
  int width = 0, height = 0;  // upright and scaled
  int64_t ms = 0;             // its time from the clip's start
  size_t stride = 0;          // bytes from one row to the next, at least 3 * width
  std::vector<uint8_t> bgr;   // rows top to bottom
};

// Frames larger than this are refused before any decoder sees them.
inline constexpr int kClipMaxSide = 8192;
inline constexpr int64_t kClipMaxPixels = 8192LL * 4320;

class ClipReader {
 public:
  ClipReader();
  ~ClipReader();
  ClipReader(const ClipReader&) = delete;
  ClipReader& operator=(const ClipReader&) = delete;

  // False with the reason in *why when the clip cannot be shown.
  bool Open(const ClipBytes& bytes, std::string* why);
  const ClipInfo& Info() const { return info_; }
  // The next frame, scaled to fit within fitWidth x fitHeight (never
  // enlarged). False at the clip's end or on a broken stream (*why says
  // which; empty at a clean end).
  bool Next(int fitWidth, int fitHeight, ClipFrame* frame, std::string* why);

 private:
  struct State;
  std::unique_ptr<State> state_;
  ClipInfo info_;
};

// The size a clip of width x height takes inside fitWidth x fitHeight: the
// same shape, never enlarged, at least 1 x 1.
void FitClipSize(int width, int height, int fitWidth, int fitHeight, int* outWidth, int* outHeight);
