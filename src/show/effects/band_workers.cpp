// The frame's helper threads; see band_workers.h.
#include "show/effects/band_workers.h"

#include <system_error>

// Helpers claim band numbers from next_ under lock_, fetch unlocked and mark finished_, while Run
// waits for each mark in turn and draws. Start joins earlier helpers first, so it can be repeated.
// Neither Start nor Stop may overlap Run, which reads threads_ without the lock.
void BandWorkers::Start(int helpers) {
  Stop();
  stopping_ = false;
  for (int i = 0; i < helpers; ++i) {
    try {
      threads_.emplace_back(&BandWorkers::Work, this);
    } catch (const std::system_error&) {
      break;  // as many as there are
    }
  }
}

void BandWorkers::Stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Set under the lock, or a helper between its test and its sleep would miss the wake-up.
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void BandWorkers::Work() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    wake_.wait(hold, [this] { return stopping_ || next_ < bands_; });
    if (stopping_) return;
    const int band = next_++;
    const std::function<void(int)>* fetch = fetch_;
    hold.unlock();
    (*fetch)(band);
    hold.lock();
    finished_[band] = 1;
    done_.notify_all();
  }
}

void BandWorkers::Run(int bands, const std::function<void(int)>& fetch, const std::function<void(int)>& draw) {
  if (threads_.empty()) {
    for (int b = 0; b < bands; ++b) fetch(b), draw(b);
    return;
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    fetch_ = &fetch;
    finished_.assign(static_cast<size_t>(bands), 0);
    next_ = 0;
    bands_ = bands;
  }
  wake_.notify_all();
  for (int b = 0; b < bands; ++b) {
    std::unique_lock<std::mutex> hold(lock_);
    // If band 1 finishes before band 0, this still waits for 0, then passes 1 without sleeping.
    done_.wait(hold, [&] { return finished_[static_cast<size_t>(b)] != 0; });
    hold.unlock();
    draw(b);
  }
  std::lock_guard<std::mutex> hold(lock_);
  // Equal counters keep the helpers asleep until the next Run, so none calls through the null
  // fetch_.
  bands_ = next_ = 0;  // every band is claimed and finished
  fetch_ = nullptr;
}
