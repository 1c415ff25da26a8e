// A picture child that breaks the frame channel on purpose, started by the
// lock in place of the show (--picture-program). PIVORA_HOSTILE says how:
//   beyond    a frame record claiming more pixels than its memory file has
//   unsealed  a record of the right size over a file that may still shrink
//   files     a right record with two files beside it
//   garbage   records of random bytes
//   silent    nothing at all, for ever
// Arguments as the lock gives them: --lock-child=FD --size=WxH /s.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "lock/frame_channel.h"

namespace {

int MemoryFile(size_t size, bool seal) {
  const int fd = memfd_create("hostile", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return -1;
  if (seal) fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW);
  return fd;
}

void Send(int channel, const uint8_t* data, size_t length, const int* fds, int count) {
  iovec io{const_cast<uint8_t*>(data), length};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  if (count > 0) {
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(sizeof(int) * count);
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * count);
    std::memcpy(CMSG_DATA(c), fds, sizeof(int) * count);
  }
  if (sendmsg(channel, &message, MSG_NOSIGNAL) < 0) _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  int channel = -1;
  unsigned width = 0, height = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--lock-child=", 13) == 0) channel = std::atoi(argv[i] + 13);
    if (std::strncmp(argv[i], "--size=", 7) == 0) std::sscanf(argv[i] + 7, "%ux%u", &width, &height);
  }
  const char* mode = std::getenv("PIVORA_HOSTILE");
  if (channel < 0 || !mode || width == 0 || height == 0) return 2;
  FrameRecord frame;
  frame.width = width;
  frame.height = height;
  frame.stride = width * 4;
  uint8_t record[kFrameMessageSize];
  EncodeFrame(frame, record);
  const size_t bytes = size_t{frame.stride} * height;
  const std::string how = mode;
  if (how == "beyond") {
    const int fd = MemoryFile(bytes / 2, true);
    Send(channel, record, sizeof record, &fd, 1);
  } else if (how == "unsealed") {
    const int fd = MemoryFile(bytes, false);
    Send(channel, record, sizeof record, &fd, 1);
  } else if (how == "files") {
    const int fds[2] = {MemoryFile(bytes, true), MemoryFile(bytes, true)};
    Send(channel, record, sizeof record, fds, 2);
  } else if (how == "garbage") {
    std::mt19937 random(7);
    for (int i = 0; i < 1000; ++i) {
      uint8_t noise[64];
      for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
      Send(channel, noise, 1 + random() % sizeof noise, nullptr, 0);
    }
  }
  for (;;) pause();  // "silent", and after the fault: wait to be stopped
}
