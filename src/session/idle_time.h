// How long the session must be idle before the show: StartAfterMinutes from
// Pivora.INI (default 5, 0 = never), or --idle-seconds for one run.
#pragma once

#include <cstdint>
#include <string>

// A day: longer than that is a typing slip, not a wish.
inline constexpr uint32_t kMaxIdleSeconds = 24 * 60 * 60;

// text counts units of unitSeconds (60 for minutes). Whole non-negative
// numbers only: "-1", "abc", "5x", "" and more than a day are refused with a
// one-line reason in *error that names the setting. 0 means never.
bool ParseIdleTime(const std::string& text, uint32_t unitSeconds, const char* setting, uint32_t* seconds,
                   std::string* error);
