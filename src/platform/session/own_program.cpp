#include "platform/session/own_program.h"

#include <unistd.h>

std::string OwnProgramPath() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  return length > 0 ? std::string(self, static_cast<size_t>(length)) : "pivora";
}
