/*
 * Runs a ClipReader on a worker thread and passes its frames to the show through a short queue
 * guarded by one mutex. Start resets the shared state and launches Work, which opens the clip,
 * then repeatedly waits for room, picks up a pixel buffer, decodes without holding the lock and
 * queues the result. TakeDue removes frames and recycles their pixels through spare_, which lets
 * the worker go on. Stop raises the flag, wakes the worker and joins it.
 */
#include "decode/video/clip_player.h"

#include <chrono>
#include <system_error>

#include "platform/dos.h"

void ClipPlayer::Start(const ClipBytes& bytes, int fitWidth, int fitHeight, int64_t limitMs) {
  Stop();
  // These resets take no lock because Stop has already joined any earlier worker.
  stop_ = false;
  status_ = Status::kOpening;
  done_ = false;
  framesMade_ = 0;
  buffers_ = 0;
  // 3840 x 2160 needs 24883200 bytes a frame and gets two buffers; 1920 x 1080 needs 6220800 and
  // gets three.
  maxBuffers_ = uint64_t(fitWidth) * fitHeight * 3 > kClipLargeFrameBytes ? 2 : kClipFrameBuffers;
  why_.clear();
  ClipBytes mine = bytes;
  // The reader polls this flag, so Stop also cuts short a read in the middle of decoding.
  mine.stop = &stop_;
  try {
    worker_ = std::thread(&ClipPlayer::Work, this, mine, fitWidth, fitHeight, limitMs);
  } catch (const std::system_error&) {
    // No worker exists to close the descriptor, yet Start has taken it over.
    CloseFileDescriptor(bytes.fd);
    status_ = Status::kFailed;
    why_ = "no thread to decode it on";
    done_ = true;
  }
}

void ClipPlayer::Work(ClipBytes bytes, int fitWidth, int fitHeight, int64_t limitMs) {
  ClipReader reader;
  std::string why;
  bool opened = false;
  try {
    opened = reader.Open(bytes, &why);
  } catch (...) {  // std::bad_alloc on our side of the library
    why = "out of memory";
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    status_ = opened ? Status::kOpened : Status::kFailed;
    if (opened) info_ = reader.Info();
    why_ = why;
  }
  moved_.notify_all();
  while (opened && !stop_) {
    ClipFrame frame;
    {
      std::unique_lock<std::mutex> hold(lock_);
      // A queue slot alone is not enough: with two buffers, one on screen and one queued, the
      // worker sleeps although the queue could hold another.
      room_.wait(hold, [this] {
        return stop_ ||
               (frames_.size() < size_t(kClipFramesAhead) && (!spare_.empty() || buffers_ < maxBuffers_));
      });
      if (stop_) break;
      if (!spare_.empty()) {
        frame.bgr = std::move(spare_.back());
        spare_.pop_back();
      } else {
        ++buffers_;
      }
    }
    bool got = false;
    try {
      // Decoding runs outside the lock, so the show's calls are not held up by it.
      got = reader.Next(fitWidth, fitHeight, &frame, &why);
    } catch (...) {
      why = "out of memory";
    }
    std::lock_guard<std::mutex> hold(lock_);
    // A frame past the limit ends the clip; the first always shows.
    if (!got || (framesMade_ > 0 && frame.ms >= limitMs)) {
      // Once a frame has been made, an error no longer fails the clip: its reason is kept for
      // Ending and the queued frames still play.
      if (!got && framesMade_ == 0) {
        status_ = Status::kFailed;
        why_ = why.empty() ? "no frame in it" : why;
      } else {
        why_ = why;
      }
      break;
    }
    ++framesMade_;
    frames_.push_back(std::move(frame));
    moved_.notify_all();
  }
  CloseFileDescriptor(bytes.fd);
  {
    std::lock_guard<std::mutex> hold(lock_);
    done_ = true;
  }
  moved_.notify_all();
}

void ClipPlayer::Stop() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Set under the lock so that the worker cannot test the flag, miss the change and then sleep
    // through the notify.
    stop_ = true;
  }
  room_.notify_all();
  worker_.join();
  frames_.clear();
  spare_.clear();
}

ClipPlayer::Status ClipPlayer::Look(ClipInfo* info, std::string* why) {
  std::lock_guard<std::mutex> hold(lock_);
  // Open but not a frame yet counts as opening, unless the worker is done.
  if (status_ == Status::kOpened && frames_.empty() && !done_) return Status::kOpening;
  if (status_ == Status::kOpened && frames_.empty() && done_) {
    *why = why_.empty() ? "no frame in it" : why_;
    return Status::kFailed;
  }
  if (status_ == Status::kOpened) *info = info_;
  if (status_ == Status::kFailed) *why = why_;
  return status_;
}

ClipPlayer::Status ClipPlayer::WaitAndLook(int ms, ClipInfo* info, std::string* why) {
  {
    std::unique_lock<std::mutex> hold(lock_);
    moved_.wait_for(hold, std::chrono::milliseconds(ms),
                    [this] { return done_ || status_ == Status::kFailed || !frames_.empty(); });
  }
  return Look(info, why);
}

bool ClipPlayer::FrameWaiting(int64_t* ms) {
  std::lock_guard<std::mutex> hold(lock_);
  if (frames_.empty()) return false;
  *ms = frames_.front().ms;
  return true;
}

bool ClipPlayer::TakeDue(int64_t elapsedMs, bool first, ClipFrame* frame) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (frames_.empty() || (!first && frames_.front().ms > elapsedMs)) return false;
    // With frames at 40 and 80 ms and 85 ms elapsed, the first is recycled and the second is
    // shown.
    while (!first && frames_.size() > 1 && frames_[1].ms <= elapsedMs) {
      spare_.push_back(std::move(frames_.front().bgr));
      frames_.pop_front();
    }
    // The pixels of the frame leaving the screen go back to the worker.
    if (frame->bgr.capacity() > 0) spare_.push_back(std::move(frame->bgr));
    *frame = std::move(frames_.front());
    frames_.pop_front();
  }
  room_.notify_all();
  return true;
}

bool ClipPlayer::Finished() {
  std::lock_guard<std::mutex> hold(lock_);
  // done_ alone would cut off frames still queued.
  return done_ && frames_.empty();
}

std::string ClipPlayer::Ending() {
  std::lock_guard<std::mutex> hold(lock_);
  return why_;
}
