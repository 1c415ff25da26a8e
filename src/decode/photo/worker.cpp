// The worker thread of one-call decodes; see worker.h.
#include "decode/photo/worker.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "decode/decode.h"
#include "shell/input_watch.h"

namespace {

// Input and the decode clock are looked at this often while a library works.
constexpr auto kPollInterval = std::chrono::milliseconds(5);
// A process that ends through its exit handlers (a test, not the program,
// which ends with EndProcessNow while any run) gives abandoned decodes this
// long to finish before the libraries they run in are torn down under them.
constexpr auto kExitWait = std::chrono::seconds(10);

struct Handover {
  std::shared_ptr<DecodeJob> job;
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
};

std::mutex gAbandonedLock;
std::condition_variable gAbandonedDone;
int gAbandoned = 0;

void WaitForAbandoned() {
  std::unique_lock<std::mutex> hold(gAbandonedLock);
  gAbandonedDone.wait_for(hold, kExitWait, [] { return gAbandoned == 0; });
}

void Work(const std::shared_ptr<Handover>& handover) {
  try {
    handover->job->Run();
  } catch (...) {  // a library's std::bad_alloc: the job's result stays empty
  }
  std::lock_guard<std::mutex> hold(handover->lock);
  handover->done = true;
  handover->finished.notify_all();
}

// Input (which has then asked the window to close) or the spent budget.
bool MustLeave(HWND window) { return InputWatch::Poll(window) != 0 || DecodeClock::Passed(); }

}  // namespace

int AbandonedDecodes() {
  std::lock_guard<std::mutex> hold(gAbandonedLock);
  return gAbandoned;
}

bool RunDecodeJob(const std::shared_ptr<DecodeJob>& job, HWND window) {
  // One abandoned decode at a time: a second beside it would double the
  // memory and the cores that hostile files can hold. The wait is the new
  // decode's own time.
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(gAbandonedLock);
      if (gAbandonedDone.wait_for(hold, kPollInterval, [] { return gAbandoned == 0; })) break;
    }
    if (MustLeave(window)) return false;
  }
  auto handover = std::make_shared<Handover>();
  handover->job = job;
  std::thread worker;
  try {
    worker = std::thread(Work, handover);
  } catch (const std::system_error&) {
    job->Run();  // no thread to be had: decode here, without polling
    return true;
  }
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(handover->lock);
      if (handover->finished.wait_for(hold, kPollInterval, [&] { return handover->done; })) break;
    }
    if (!MustLeave(window)) continue;
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(WaitForAbandoned); });
    {
      std::lock_guard<std::mutex> hold(gAbandonedLock);
      ++gAbandoned;
    }
    std::thread([handover, w = std::move(worker)]() mutable {
      w.join();
      handover.reset();  // frees the job and its result
      std::lock_guard<std::mutex> hold(gAbandonedLock);
      --gAbandoned;
      gAbandonedDone.notify_all();
    }).detach();
    return false;
  }
  worker.join();
  return true;
}
