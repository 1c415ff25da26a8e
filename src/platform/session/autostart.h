// "Start automatically": the watcher started at login for this user, by
// the systemd user unit where the session has systemd and by an autostart
// entry of the user's own where it has not. Both are turned on and off
// together.
#pragma once

#include <string>

// On when either is on: the unit is enabled (its link in
// graphical-session.target.wants) or the user's autostart entry exists.
bool WatcherStartsAutomatically();
// Writes or removes ~/.config/autostart/pivora-watch.desktop (through a
// temporary file and a rename) and asks systemctl --user to enable or
// disable the unit, now too. false with the reason in *why when the entry
// could not be written or removed; a session without systemd is no fault.
bool SetWatcherStartsAutomatically(bool on, std::string* why);

// The user's autostart entry for the watcher at path: what it holds.
std::string WatcherAutostartEntry(const std::string& program);
