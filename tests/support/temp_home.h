// A fresh temporary folder made the Windows directory (PIVORA_HOME), so that
// no test reads or writes the user's own settings or cache. Callers remove it.
#pragma once

#include <stdlib.h>

#include <string>

// Returns the folder's path, or an empty string when it cannot be made.
inline std::string MakeTempHome(const char* tag) {
  std::string pattern = std::string("/tmp/pivora-") + tag + "-XXXXXX";
  if (!mkdtemp(pattern.data())) return "";
  setenv("PIVORA_HOME", pattern.c_str(), 1);
  // The catalogue's cache folder too.
  setenv("XDG_CACHE_HOME", (pattern + "/cache").c_str(), 1);
  return pattern;
}
