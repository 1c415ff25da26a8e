// The full path of this very program, for the shows the watcher starts and
// the autostart entry; "pivora" (found along PATH) when /proc cannot tell.
// And the watcher's own small program beside it.
#pragma once

#include <string>
#include <vector>

std::string OwnProgramPath();

// pivora-watch beside this program (a build tree) or in
// ../libexec/pivora/ (an installation); empty when there is none.
std::string WatchProgramPath();

// Replaces this process with program, argv[0] being arguments[0]; answers
// only when that fails.
void ExecProgram(const std::string& program, const std::vector<std::string>& arguments);
