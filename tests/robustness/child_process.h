// The program as a child process: started with every signal at its default
// action and none blocked (a test runner's background jobs may pass on
// ignored SIGINT and SIGQUIT), watched until it ends.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ChildProcess {
  pid_t pid = -1;
  std::string program;  // the file the child runs once it has started it
  // Runs the program in the folder with PIVORA_HOME and PATH set to home and
  // the folder; stderr goes to the file.
  bool Start(const std::vector<std::string>& args, const std::string& folder, const std::string& home,
             const std::string& errFile);
  // Whether the child runs the program and has installed its handler for the
  // signal yet. Between the fork and the exec the child still holds the
  // handlers of the test process, which may have installed the program's own.
  bool Catches(int signal) const;
  // The wait status, or -1 when it has not ended within the limit (it is then
  // killed). The limit only guards against a hang.
  int Wait(int limitSeconds);
};

// Polls the condition every millisecond for up to the limit.
bool WaitFor(int limitSeconds, bool (*condition)(const void*), const void* context);
