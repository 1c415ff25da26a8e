// A clip decoded ahead of its frames' times on a worker thread of its own:
// the worker opens the clip, then keeps at most kClipFramesAhead frames
// waiting, each scaled to the screen; the show's thread takes the frame due
// at its moment through the one hand-over point below and never waits on
// the worker but for a frame's worth of work when it stops it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "decode/video/clip_reader.h"

// Frames waiting at most, and the frames' pixels alive at once: those
// waiting, the one the worker makes and the one on the screen share them;
// frames of more than kClipLargeFrameBytes (a 4K screen's) share two.
inline constexpr int kClipFramesAhead = 2;
inline constexpr int kClipFrameBuffers = 3;
inline constexpr uint64_t kClipLargeFrameBytes = 16u << 20;

class ClipPlayer {
 public:
  ClipPlayer() = default;
  ~ClipPlayer() { Stop(); }
  ClipPlayer(const ClipPlayer&) = delete;
  ClipPlayer& operator=(const ClipPlayer&) = delete;

  // The worker takes the descriptor in bytes.fd (closing it when done) and
  // decodes the clip's first limitMs milliseconds.
  void Start(const ClipBytes& bytes, int fitWidth, int fitHeight, int64_t limitMs);
  // Ends the worker and drops the frames.
  void Stop();
  bool Started() const { return worker_.joinable(); }

  // At the hand-over point. Opened: the clip is open (info set). Failed:
  // it could not be opened or gave no frame (why set).
  enum class Status { kOpening, kOpened, kFailed };
  Status Look(ClipInfo* info, std::string* why);
  // The same, after waiting up to ms for the worker to move on.
  Status WaitAndLook(int ms, ClipInfo* info, std::string* why);
  // Whether a frame waits; and the time of the first one waiting.
  bool FrameWaiting(int64_t* ms);
  // The latest frame due at elapsedMs from the clip's start (any before it
  // are dropped, being late) moved into *frame, whose old pixels the worker
  // reuses; with `first` set the first waiting frame whatever its time.
  // False when none is due.
  bool TakeDue(int64_t elapsedMs, bool first, ClipFrame* frame);
  // The worker is done and no frame waits.
  bool Finished();
  // Why the worker ended early; empty after a clean end.
  std::string Ending();

 private:
  void Work(ClipBytes bytes, int fitWidth, int fitHeight, int64_t limitMs);

  std::thread worker_;
  std::mutex lock_;
  std::condition_variable room_;   // the worker waits for room in the queue
  std::condition_variable moved_;  // the show waits for the worker to open or make a frame
  std::atomic<bool> stop_{false};
  std::deque<ClipFrame> frames_;
  std::vector<std::vector<uint8_t>> spare_;  // pixels handed back, for the worker to fill again
  Status status_ = Status::kOpening;
  ClipInfo info_;
  std::string why_;
  bool done_ = false;
  int framesMade_ = 0;
  int buffers_ = 0;     // pixel buffers taken so far, at most maxBuffers_
  int maxBuffers_ = kClipFrameBuffers;
};
