// The armed recovery point of a decode. The unwind is an exception caught at
// the reader's recovery point; it crosses the JPEG library's frames too, which
// Debian builds with unwind tables.
#include "platform/windows.h"
#include "shell/input_watch.h"

namespace {
bool armed = false;
}

void DecodeGuard::Arm() {
  armed = true;
  POINT p{0, 0};
  if (GetCursorPos(&p)) gInputWatch.ReferencePoint = p;
}

void DecodeGuard::Abort() {
  armed = false;
  throw Unwind{};
}

void DecodeGuard::Disarm() { armed = false; }

bool DecodeGuard::Armed() { return armed; }
