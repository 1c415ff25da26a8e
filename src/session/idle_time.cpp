/*
 * Parses a decimal setting into seconds, checking the limit before multiplying.
 */
#include "session/idle_time.h"

bool ParseIdleTime(const std::string& text, uint32_t unitSeconds, const char* setting, uint32_t* seconds,
                   std::string* error) {
  // Counted in the caller's unit, which must not be 0: 86400 / 60 allows 1440 minutes.
  const uint64_t limit = kMaxIdleSeconds / unitSeconds;
  uint64_t value = 0;
  // Ten digits cannot overflow the 64-bit value.
  bool ok = !text.empty() && text.size() <= 10;
  for (const char c : text) {
    if (c < '0' || c > '9') ok = false;
    if (!ok) break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (!ok || value > limit) {
    *error = std::string(setting) + " must be a whole number from 0 (never) to " + std::to_string(limit) +
             (unitSeconds == 60 ? " minutes" : " seconds") + ", not \"" + text + "\"";
    return false;
  }
  *seconds = static_cast<uint32_t>(value * unitSeconds);
  return true;
}
