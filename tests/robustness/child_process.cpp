/*
 * Forks and execs a program under controlled conditions, then follows it through its pid and
 * /proc. Start resolves the program's path before the fork so that Catches can compare it with the
 * child's exe link, which changes only once exec has succeeded. Wait reaps the child, so it comes
 * last and is called once for each Start. Time limits count one-millisecond naps, not clock time,
 * so real waits run somewhat longer.
 */
#include "robustness/child_process.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fcntl.h>

#include <fstream>
#include <sstream>

namespace {

void Pause() {
  timespec ts{0, 1000000};
  nanosleep(&ts, nullptr);
}

[[noreturn]] void RunChild(const std::vector<std::string>& args, const std::string& folder, const std::string& home,
                           const std::string& errFile) {
  // An ignored signal stays ignored across exec, so each is reset here; the calls for SIGKILL and
  // SIGSTOP fail harmlessly.
  for (int n = 1; n < NSIG; ++n) signal(n, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (err >= 0) dup2(err, 2);
  if (chdir(folder.c_str()) != 0) _exit(126);
  setenv("PIVORA_HOME", home.c_str(), 1);
  setenv("PATH", folder.c_str(), 1);
  unsetenv("PIVORA_DRIVES");
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

}  // namespace

bool ChildProcess::Start(const std::vector<std::string>& args, const std::string& folder, const std::string& home,
                         const std::string& errFile) {
  char* resolved = realpath(args[0].c_str(), nullptr);
  program = resolved ? resolved : args[0];
  free(resolved);
  pid = fork();
  if (pid == 0) RunChild(args, folder, home, errFile);
  return pid > 0;
}

bool ChildProcess::Catches(int signal) const {
  char exe[4096];
  const ssize_t length = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), exe, sizeof exe - 1);
  if (length <= 0 || std::string(exe, static_cast<size_t>(length)) != program) return false;
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    // Signal n is bit n - 1 of the hexadecimal mask: SIGTERM is 15, so a mask of 4000 shifted
    // right by 14 gives 1.
    return (mask >> (signal - 1)) & 1;
  }
  return false;
}

int ChildProcess::Wait(int limitSeconds) {
  int status = 0;
  for (long waited = 0; waited < limitSeconds * 1000L; ++waited) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    Pause();
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

bool WaitFor(int limitSeconds, bool (*condition)(const void*), const void* context) {
  for (long waited = 0; waited < limitSeconds * 1000L; ++waited) {
    if (condition(context)) return true;
    Pause();
  }
  return condition(context);
}
