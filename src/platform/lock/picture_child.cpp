#include "platform/lock/picture_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kChildChannel = 3;
constexpr int kMaxFiles = 8;  // room to see (and close) what a child sends too many
// The pictures yield to the lock: a child decoding on every core must not
// keep the lock from reading its keys, since the compositor drops a client
// that falls behind on its events.
constexpr int kChildNice = 10;

void CloseAll(const int* fds, int count) {
  for (int i = 0; i < count; ++i) close(fds[i]);
}

}  // namespace

bool PictureChild::Start(const std::string& program, int width, int height) {
  Stop();
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) return false;
  const std::string channel = "--lock-child=" + std::to_string(kChildChannel);
  const std::string size = "--size=" + std::to_string(width) + "x" + std::to_string(height);
  const pid_t pid = fork();
  if (pid < 0) {
    close(pair[0]);
    close(pair[1]);
    return false;
  }
  if (pid == 0) {
    // The child: dies with the lock, keeps only its end of the channel,
    // and knows no display to reach.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) _exit(127);
    setpriority(PRIO_PROCESS, 0, kChildNice);
    const int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) dup2(devnull, 0);
    int flags = fcntl(pair[1], F_GETFL);
    fcntl(pair[1], F_SETFL, flags & ~O_NONBLOCK);
    if (dup2(pair[1], kChildChannel) < 0) _exit(127);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("WAYLAND_SOCKET");
    unsetenv("DISPLAY");
    unsetenv("LD_PRELOAD");
    const char* argv[] = {program.c_str(), channel.c_str(), size.c_str(), "/s", nullptr};
    execv(program.c_str(), const_cast<char* const*>(argv));
    _exit(127);
  }
  close(pair[1]);
  pid_ = pid;
  socket_ = pair[0];
  width_ = width;
  height_ = height;
  return true;
}

void PictureChild::Stop() {
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

PictureChild::Read PictureChild::Receive(FrameRecord* record, int* frameFd, std::string* why) {
  uint8_t data[kFrameMessageSize + 1];
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFiles)];
  iovec io{data, sizeof data};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t got = recvmsg(socket_, &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return Read::Nothing;
  if (got <= 0) {
    Stop();
    return Read::Gone;
  }
  int files[kMaxFiles];
  int fileCount = 0;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const size_t n = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < n && fileCount < kMaxFiles; ++i)
      std::memcpy(&files[fileCount++], CMSG_DATA(c) + i * sizeof(int), sizeof(int));
  }
  FrameError error = FrameError::None;
  if (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) error = FrameError::Length;
  if (error == FrameError::None)
    error = ParseFrame(data, static_cast<size_t>(got), fileCount, static_cast<uint32_t>(width_),
                       static_cast<uint32_t>(height_), record);
  struct stat info{};
  if (error == FrameError::None && (fstat(files[0], &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0))
    error = FrameError::Beyond;
  if (error == FrameError::None) error = CheckFrameFits(*record, static_cast<uint64_t>(info.st_size));
  if (error != FrameError::None) {
    CloseAll(files, fileCount);
    *why = FrameErrorText(error);
    Stop();
    return Read::Bad;
  }
  // A file that could still shrink would let the child pull pixels away
  // from under the compositor; one the compositor cannot map shared and
  // writable would make it drop our connection, and with it the password.
  const char* fault = nullptr;
  const int seals = fcntl(files[0], F_GET_SEALS);
  if (seals < 0 || !(seals & F_SEAL_SHRINK)) fault = "a memory file that may still shrink";
  else if (seals & (F_SEAL_WRITE | F_SEAL_FUTURE_WRITE)) fault = "a memory file sealed against writing";
  else if ((fcntl(files[0], F_GETFL) & O_ACCMODE) != O_RDWR) fault = "a memory file not open for writing";
  if (!fault) {
    const size_t mapped = static_cast<size_t>(record->offset + uint64_t{record->stride} * record->height);
    void* trial = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, files[0], 0);
    if (trial == MAP_FAILED) fault = "a memory file that cannot be mapped";
    else munmap(trial, mapped);
  }
  if (fault) {
    CloseAll(files, fileCount);
    *why = fault;
    Stop();
    return Read::Bad;
  }
  CloseAll(files + 1, fileCount - 1);
  *frameFd = files[0];
  return Read::Frame;
}
