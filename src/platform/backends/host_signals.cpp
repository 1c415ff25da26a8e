// The handler only notes the request and writes a byte to a pipe; the queue
// pump does the rest outside the handler. A second signal that comes before
// the first was taken means the program is stuck where it never polls: the
// signal's default action then ends it at once.
#include "platform/backends/host_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/window/window.h"

namespace {

volatile sig_atomic_t closeRequested = 0;
int wakePipe[2] = {-1, -1};

void OnEndingSignal(int number) {
  if (closeRequested) {
    signal(number, SIG_DFL);
    raise(number);
    return;
  }
  closeRequested = 1;
  WakeMessageWait();
  if (wakePipe[1] >= 0) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(wakePipe[1], &byte, 1);
    errno = saved;
  }
}

void TakeRequest() {
  if (!closeRequested) return;
  char drain[64];
  while (read(wakePipe[0], drain, sizeof drain) > 0) {
  }
  closeRequested = 0;
  // No window yet (the walk runs before it is made): the program's own queue
  // entry waits for the main window.
  PostMessage(InputTargetWindow(), WM_CLOSE, 0, 0);
}

}  // namespace

void InstallHostSignals() {
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe[0] = wakePipe[1] = -1;
  struct sigaction action{};
  action.sa_handler = &OnEndingSignal;
  sigemptyset(&action.sa_mask);
  for (int number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&action.sa_mask, number);
  for (int number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaction(number, &action, nullptr);
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  AddEventPump(&TakeRequest);
}

int HostSignalWakeFd() { return wakePipe[0]; }
