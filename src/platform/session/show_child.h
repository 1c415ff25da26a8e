// The show the watcher starts: pivora with "/s", as a child
// process with the watcher's environment and a clean signal state, reaped
// through a pidfd in the watcher's one wait.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/session/poll_set.h"
#include "platform/session/session_events.h"

class ShowChild {
 public:
  explicit ShowChild(PollSet* polls) : polls_(polls) {}
  ~ShowChild();
  // program (empty: this one) with arguments after its path. false (with
  // *why) when it cannot be started.
  bool Start(const std::string& program, const std::vector<std::string>& arguments, std::function<void(const ShowExit&)> ended,
             std::string* why);
  void Stop();  // SIGTERM: the show ends as it does on input
  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

 private:
  void Reap();

  PollSet* polls_;
  pid_t pid_ = 0;
  int pidfd_ = -1;
  int pollId_ = 0;
  std::function<void(const ShowExit&)> ended_;
};
