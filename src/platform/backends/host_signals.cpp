// The handler only notes the request and ends a message wait in progress;
// the queue pump does the rest outside the handler. A second signal that
// comes before the first was taken means the program is stuck where it never
// polls: the signal's default action then ends it at once.
#include "platform/backends/host_signals.h"

#include <signal.h>

#include "platform/dos.h"
#include "platform/window/window.h"

namespace {

volatile sig_atomic_t closeRequested = 0;

void OnEndingSignal(int number) {
  if (closeRequested) {
    signal(number, SIG_DFL);
    raise(number);
    return;
  }
  closeRequested = 1;
  WakeMessageWait();
}

void TakeRequest() {
  if (!closeRequested) return;
  closeRequested = 0;
  // No window yet (the walk runs before it is made): the program's own queue
  // entry waits for the main window.
  PostMessage(InputTargetWindow(), WM_CLOSE, 0, 0);
}

}  // namespace

void InstallHostSignals() {
  struct sigaction action{};
  action.sa_handler = &OnEndingSignal;
  sigemptyset(&action.sa_mask);
  for (int number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&action.sa_mask, number);
  for (int number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaction(number, &action, nullptr);
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  AddEventPump(&TakeRequest);
  SetEndRequestedCheck([] { return closeRequested != 0; });
}
