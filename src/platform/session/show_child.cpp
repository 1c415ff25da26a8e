// posix_spawn, not fork: the watcher is small, but it holds bus and Wayland
// connections that a forked copy must never touch. The watcher's blocked
// signals (it reads them through a signalfd) are unblocked for the child.
#include "platform/session/show_child.h"

#include "platform/session/own_program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace {

// A pidfd becomes readable when its process ends, which lets the child's end arrive through
// PollSet like other input. Answers -1 on failure.
int OpenPidfd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

// With a child already running it answers true at once, and the new arguments and callback are not
// used.
bool ShowChild::Start(const std::string& program, const std::vector<std::string>& arguments, std::function<void(const ShowExit&)> ended,
                      std::string* why, int passFd) {
  if (pid_ > 0) return true;
  const std::string path = program.empty() ? OwnProgramPath() : program;
  std::vector<std::string> words = {path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers refer into words, so words must not be changed until posix_spawn has returned.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigfillset(&defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Ignored signals stay ignored across exec; resetting them gives the child the default SIGPIPE
  // action although the watcher ignores that signal.
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // The duplicate at 3 has no close-on-exec flag, so it survives exec even when passFd itself is
  // marked to close.
  if (passFd >= 0) posix_spawn_file_actions_adddup2(&files, passFd, 3);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, path.c_str(), &files, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    *why = "cannot start " + path + ": " + std::strerror(error);
    return false;
  }
  pid_ = pid;
  ended_ = std::move(ended);
  pidfd_ = OpenPidfd(pid);
  if (pidfd_ < 0) {
    // Without a pidfd the child could never be reaped in the wait.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid_ = 0;
    *why = "cannot watch " + path + ": " + std::strerror(errno);
    return false;
  }
  PollSet::Source source;
  source.fd = pidfd_;
  source.ready = [this](short) { Reap(); };
  pollId_ = polls_->Add(std::move(source));
  return true;
}

// Runs when the pidfd is ready. The fields are cleared and the callback is moved out before it is
// called, so the callback can already Start another child on the same object.
void ShowChild::Reap() {
  int status = 0;
  const pid_t got = waitpid(pid_, &status, WNOHANG);
  // Still running; the pidfd stays in the poll set for a later turn.
  if (got == 0) return;
  ShowExit exit;
  if (got == pid_ && WIFSIGNALED(status)) exit.signal = WTERMSIG(status);
  else if (got == pid_ && WIFEXITED(status)) exit.status = WEXITSTATUS(status);
  else exit.status = 255;  // lost: waitpid failed
  polls_->Remove(pollId_);
  close(pidfd_);
  pidfd_ = -1;
  pollId_ = 0;
  pid_ = 0;
  auto ended = std::move(ended_);
  if (ended) ended(exit);
}

void ShowChild::Stop() {
  // Sends the signal without waiting: Running stays true until Reap has collected the child.
  if (pid_ > 0) kill(pid_, SIGTERM);
}

ShowChild::~ShowChild() {
  if (pid_ <= 0) return;
  if (!outlive_) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // The poll entry's callback captures this object, so it has to go even when the child lives on.
  if (pollId_) polls_->Remove(pollId_);
  close(pidfd_);
}
