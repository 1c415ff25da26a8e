// The full path of this very program, for the shows the watcher starts and
// the autostart entry; "pivora" (found along PATH) when /proc cannot tell.
#pragma once

#include <string>

std::string OwnProgramPath();
