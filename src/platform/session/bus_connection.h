// A D-Bus connection (sd-bus) served from the watcher's one wait.
#pragma once

#include <string>

#include "platform/session/poll_set.h"

struct sd_bus;

enum class BusKind { Session, System };

// Null with the reason in *why when the bus cannot be reached. lost is
// called once if the bus goes away later. Close with CloseBus.
sd_bus* OpenBus(BusKind kind, PollSet* polls, std::function<void()> lost, std::string* why);
void CloseBus(sd_bus* bus);
