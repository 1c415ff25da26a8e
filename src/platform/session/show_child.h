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
  // outlive: the child is left running when this ends (a lock must never
  // end with the watcher); else it is asked to end and reaped.
  explicit ShowChild(PollSet* polls, bool outlive = false) : polls_(polls), outlive_(outlive) {}
  ~ShowChild();
  // program (empty: this one) with arguments after its path; passFd >= 0
  // becomes the child's descriptor 3. false (with *why) when it cannot be
  // started.
  bool Start(const std::string& program, const std::vector<std::string>& arguments, std::function<void(const ShowExit&)> ended,
             std::string* why, int passFd = -1);
  void Stop();  // SIGTERM: the show ends as it does on input
  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

 private:
  void Reap();

  PollSet* polls_;
  bool outlive_;
  pid_t pid_ = 0;
  int pidfd_ = -1;
  int pollId_ = 0;
  std::function<void(const ShowExit&)> ended_;
};
