/*
 * Prints a note unless the same path and note are already in a process-wide set, guarded by a
 * mutex.
 */
#include "decode/notes.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

void SayAboutPicture(const char* path, const char* note) {
  static std::mutex lock;
  static std::set<std::string> said;
  const std::string key = std::string(path ? path : "") + '\n' + note;
  std::lock_guard<std::mutex> hold(lock);
  if (said.insert(key).second) std::fprintf(stderr, "pivora: %s: %s\n", path ? path : "", note);
}
