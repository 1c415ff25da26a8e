// The armed recovery point of a decode. The unwind is an exception caught at
// the reader's recovery point; it crosses the JPEG library's frames too, which
// Debian builds with unwind tables.
#include "platform/system.h"
#include "platform/windows.h"
#include "shell/input_watch.h"

namespace {
bool armed = false;
// The decode clock; the driver and the readers' polls run on one thread.
bool running = false;
bool timedOut = false;
int64_t started = 0;
int64_t budget = kDecodeTimeBudgetMs;
}  // namespace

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

void DecodeClock::Start() {
  running = true;
  timedOut = false;
  started = RealMonotonicMilliseconds();
}

void DecodeClock::Stop() { running = false; }

bool DecodeClock::Passed() {
  if (running && !timedOut && RealMonotonicMilliseconds() - started >= budget) timedOut = true;
  return running && timedOut;
}

bool DecodeClock::TimedOut() { return timedOut; }

void DecodeClock::SetBudget(int64_t ms) { budget = ms > 0 ? ms : kDecodeTimeBudgetMs; }
