// The picture child of one output: the show, run as its own process with
// every decoder in it, drawing frames of the output's size into memory files
// that come back over a socket pair. It never gets input and never reaches
// the compositor; what it sends is checked here before any of it is used.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "lock/frame_channel.h"

class PictureChild {
 public:
  enum class Read { Frame, Nothing, Gone, Bad };

  ~PictureChild() { Stop(); }
  // Starts `program --lock-child=3 --size=WxH /s`; false when it could not.
  bool Start(const std::string& program, int width, int height);
  // SIGKILL and reaped; safe when not running.
  void Stop();
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  int fd() const { return socket_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // One datagram. Frame: *frameFd (the caller's to close) holds *record,
  // checked against the output's size and the file's real size and seals.
  // Gone: the child ended. Bad: it broke the protocol and was stopped; *why
  // says how.
  Read Receive(FrameRecord* record, int* frameFd, std::string* why);

 private:
  pid_t pid_ = -1;
  int socket_ = -1;
  int width_ = 0;
  int height_ = 0;
};
