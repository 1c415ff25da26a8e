/*
 * Locates the running executable through /proc, derives a companion program's place from its
 * folder, and replaces the process image on request.
 */
#include "platform/session/own_program.h"

#include <unistd.h>

std::string OwnProgramPath() {
  char self[4096];
  // readlink writes no terminator, so the returned length bounds the string; 0 or -1 selects the
  // bare name.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  return length > 0 ? std::string(self, static_cast<size_t>(length)) : "pivora";
}

std::string WatchProgramPath() {
  const std::string self = OwnProgramPath();
  const size_t slash = self.rfind('/');
  // The bare fallback name has no slash and so gives no folder to search.
  if (slash == std::string::npos) return "";
  const std::string folder = self.substr(0, slash);
  for (const std::string& candidate : {folder + "/pivora-watch", folder + "/../libexec/pivora/pivora-watch"})
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  return "";
}

void ExecProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
}
