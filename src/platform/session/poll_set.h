// The watcher's one wait: every descriptor it listens on (the compositor,
// the buses, the show child, the signals) in one poll with no timeout unless
// a bus asks for one, so a waiting watcher wakes only for an event.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class PollSet {
 public:
  // events: the poll bits to wait for, asked before each wait. ready gets
  // the bits that came (POLLHUP and POLLERR included).
  struct Source {
    int fd = -1;
    std::function<short()> events;
    std::function<void(short revents)> ready;
    // Milliseconds until the source needs a turn without input; -1: never.
    std::function<int()> timeout;
    std::function<void()> beforeWait;  // e.g. flush what is queued
  };
  int Add(Source source);  // answers an id for Remove
  void Remove(int id);
  // One wait and the turns of what came; false when nothing is left to
  // wait on or poll failed.
  bool WaitOnce();

 private:
  struct Entry {
    int id;
    Source source;
  };
  std::vector<Entry> entries_;
  int nextId_ = 1;
};
