/*
 * Waits on a set of descriptors and runs the callbacks of those that are ready or timed out. Each
 * pass builds its poll arrays from the current entries and dispatches by id, so a source added
 * during a turn is first polled in the next pass.
 */
#include "platform/session/poll_set.h"

#include <poll.h>

#include <cerrno>

int PollSet::Add(Source source) {
  entries_.push_back({nextId_, std::move(source)});
  return nextId_++;
}

void PollSet::Remove(int id) {
  std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

bool PollSet::WaitOnce() {
  if (entries_.empty()) return false;
  std::vector<pollfd> fds;
  std::vector<int> ids;
  int timeout = -1;
  for (Entry& e : entries_) {
    // beforeWait, timeout and events run while entries_ is being iterated, so they must not add or
    // remove sources.
    if (e.source.beforeWait) e.source.beforeWait();
    const int wanted = e.source.timeout ? e.source.timeout() : -1;
    // The shortest non-negative timeout wins: -1, 500 and 200 give 200.
    if (wanted >= 0 && (timeout < 0 || wanted < timeout)) timeout = wanted;
    fds.push_back({e.source.fd, e.source.events ? e.source.events() : static_cast<short>(POLLIN), 0});
    ids.push_back(e.id);
  }
  const int n = poll(fds.data(), fds.size(), timeout);
  if (n < 0) return errno == EINTR;
  // A turn may remove sources (its own or others'): look each up again.
  for (size_t i = 0; i < fds.size(); ++i) {
    for (Entry& e : entries_) {
      if (e.id != ids[i]) continue;
      // Asked again after poll, so a source can get its turn with revents 0.
      const bool timedOut = e.source.timeout && e.source.timeout() == 0;
      if ((fds[i].revents || timedOut) && e.source.ready) {
        auto ready = e.source.ready;  // the entry may go during its own turn
        ready(fds[i].revents);
      }
      break;
    }
  }
  return true;
}
