// The lock's picture host: the show runs as the lock's child, without a
// display server. Each picture and fade frame is drawn into a new sealed
// memory file of the output's size and sent over the channel the lock gave
// (one record and the file, see lock/frame_channel.h). No input ever comes:
// the lock keeps the keys. When the lock goes away the show ends.
#include <sys/mman.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "lock/frame_channel.h"
#include "platform/backends/backends.h"
#include "platform/gdi/display.h"

namespace {

int channel = -1;
bool lost = false;

void Lose() {
  if (lost) return;
  lost = true;
  PostInputMessage(WM_CLOSE, 0, 0);
}

// The frame's file: written, then sealed so that its size can change no
// more (the compositor maps it writable, so no write seal).
int FrameFile(const VirtualDisplay& display, FrameRecord* frame) {
  frame->width = static_cast<uint32_t>(display.width);
  frame->height = static_cast<uint32_t>(display.height);
  frame->stride = frame->width * 4;
  const size_t size = size_t{frame->stride} * frame->height;
  const int fd = memfd_create("pivora-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  void* map = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(size)) == 0)
    map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    close(fd);
    return -1;
  }
  auto* rows = static_cast<uint32_t*>(map);
  for (int y = 0; y < display.height; ++y) DisplayRowToXrgb(y, rows + static_cast<size_t>(y) * display.width);
  munmap(map, size);
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void Present() {
  if (lost) return;
  FrameRecord frame;
  const int fd = FrameFile(TheDisplay(), &frame);
  if (fd < 0) {
    std::fprintf(stderr, "pivora: cannot make a frame for the lock: %s\n", std::strerror(errno));
    Lose();
    return;
  }
  uint8_t record[kFrameMessageSize];
  EncodeFrame(frame, record);
  iovec io{record, sizeof record};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&message);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
  ssize_t sent;
  do sent = sendmsg(channel, &message, MSG_NOSIGNAL);
  while (sent < 0 && errno == EINTR);
  close(fd);
  if (sent < 0) Lose();  // the lock is gone
}

bool Start(const HostOptions& options) {
  channel = options.lockChannel;
  lost = false;
  if (channel < 0 || fcntl(channel, F_GETFD) < 0) {
    std::fputs("pivora: --lock-child needs the channel the lock opened\n", stderr);
    return false;
  }
  ConfigureDisplay(options.width, options.height, options.depth);
  return true;
}

int Stop() { return 0; }

BOOL CursorPos(POINT* point) {
  *point = POINT{0, 0};
  return TRUE;
}

const Host lockChild = {"lock-child", &Start, &Stop,
                        Backend{"lock-child", nullptr, &Present, &CursorPos, nullptr, nullptr, nullptr, nullptr},
                        nullptr};

}  // namespace

const Host& LockChildHost() { return lockChild; }
