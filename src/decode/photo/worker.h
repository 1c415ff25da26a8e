// Libraries that decode a picture in one call run it on a worker thread,
// while the show's thread keeps polling input. The job owns everything the
// work touches (the file's bytes, the result); when input or the decode
// clock comes first the job is abandoned: the worker finishes on its own and
// frees it (AbandonedDecodes counts it until then).
#pragma once

#include <memory>

#include "platform/windows.h"

struct DecodeJob {
  virtual ~DecodeJob() = default;
  virtual void Run() = 0;  // on the worker thread; touches nothing but the job
};

// True when the job finished; false when it was abandoned, to the worker or
// before it began: input ended the wait (the window has then been asked to
// close), or the decode clock's budget was spent (DecodeClock::TimedOut).
bool RunDecodeJob(const std::shared_ptr<DecodeJob>& job, HWND window);
