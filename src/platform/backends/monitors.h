// Several monitors: one show process per monitor, as saver hosts run it.
// The monitors are the X display's Xinerama heads; each child shows on its
// own head, and the first one to end (input on its monitor, the password)
// ends the others.
#pragma once

#include <string>
#include <vector>

#include "platform/windows.h"

// The heads of the X display in screen pixels (right and bottom exclusive);
// empty without a display or when it does not tell.
std::vector<RECT> DisplayMonitors();

// "WxH+X+Y" of an area of the screen, naming a monitor.
std::string AreaName(const RECT& area);

// Runs run(area) in one child process per monitor and waits. When the first
// child ends, the others are told to end (SIGTERM); a SIGTERM, SIGINT, SIGHUP
// or SIGQUIT to this process is passed on to them all, and a supervisor
// killed outright (SIGKILL) takes them with it. Answers the
// exit status of the first child to end.
int RunOnEachMonitor(const std::vector<RECT>& monitors, int (*run)(const RECT& area));
