// Helper threads that fetch a moving picture's frame in bands while the
// show's thread draws the bands already done, in order. The threads live as
// long as the motion, waiting between frames.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class BandWorkers {
 public:
  BandWorkers() = default;
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;
  ~BandWorkers() { Stop(); }

  // Up to `helpers` threads (fewer when the system gives fewer).
  void Start(int helpers);
  void Stop();
  int Helpers() const { return static_cast<int>(threads_.size()); }
  // fetch(b) for every band b below bands, on the helpers (and on this
  // thread when there are none); draw(b) on this thread in band order,
  // each as soon as its band is fetched.
  void Run(int bands, const std::function<void(int)>& fetch, const std::function<void(int)>& draw);

 private:
  void Work();

  std::mutex lock_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  const std::function<void(int)>* fetch_ = nullptr;
  std::vector<char> finished_;
  int bands_ = 0, next_ = 0;
  bool stopping_ = false;
};
