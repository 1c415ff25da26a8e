// A worker thread that hands its results over through a slot of its own
// (stop, lock, ended, finished). Stopping asks it to end and waits a tenth of
// a second for it: a worker held up in a slow folder read is let go, and
// keeps only its own slot alive.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

template <typename Slot>
void StopSlotWorker(std::thread* worker, const std::shared_ptr<Slot>& slot) {
  if (!worker->joinable()) return;
  slot->stop = true;
  bool finished = false;
  {
    std::unique_lock<std::mutex> hold(slot->lock);
    finished = slot->ended.wait_for(hold, std::chrono::milliseconds(100), [&slot] { return slot->finished; });
  }
  if (finished) worker->join();
  else worker->detach();
}
