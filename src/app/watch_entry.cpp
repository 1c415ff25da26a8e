// pivora-watch: the idle watcher in a program of its own, so that the process
// that waits all day maps only the libraries it needs (Wayland, sd-bus, X11)
// and none of the show's (GTK, SDL, the decoders). `pivora --watch` execs
// it with the argument list
//   SHOW_PROGRAM --watch IDLE_SECONDS|- LOCK_SECONDS|- [SHOW_ARGUMENT...]
// (argv[0] the show program), so the process still reads as pivora --watch.
#include <cstdio>
#include <cstring>
#include <string>

#include "session/watch_main.h"

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[1], "--watch") != 0) {
    std::fputs("pivora-watch is started by pivora --watch\n", stderr);
    return 2;
  }
  WatchOptions options;
  options.showProgram = argv[0];
  options.idleSecondsGiven = std::strcmp(argv[2], "-") != 0;
  if (options.idleSecondsGiven) options.idleSeconds = argv[2];
  options.lockSecondsGiven = std::strcmp(argv[3], "-") != 0;
  if (options.lockSecondsGiven) options.lockSeconds = argv[3];
  for (int i = 4; i < argc; ++i) options.showArguments.emplace_back(argv[i]);
  return RunWatch(options);
}
