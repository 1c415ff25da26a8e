// A show on Wayland covers every output, one process each, as the shows of
// X11 monitors do: each output has its own picture, shuffle and place. Outputs
// that appear during the show get a show of their own; one that goes away
// ends only its own.
#pragma once

#include <cstdint>
#include <string>

// True when WAYLAND_DISPLAY names a compositor that answers.
bool WaylandDisplayOpens();

// A show whose output went away ends with this status; the others go on.
constexpr int kOutputGoneStatus = 75;

// Runs run(output, slot) in one child process per output (output: the
// compositor's global name of it; slot: "WxH+X+Y", its pixels and place) and
// waits. The first child to end for another reason ends the others (SIGTERM);
// an ending signal to this process is passed on to them all; a compositor
// that goes away ends everything with status 0. Answers the exit status of
// the first child to end, or 0.
int RunOnEachOutput(int (*run)(uint32_t output, const std::string& slot));
