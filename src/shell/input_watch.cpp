// The input filter that decides when the saver must end, the queue poll used
// during long work, the abort check of the readers and the password loading.
#include "shell/input_watch.h"

#include <cstdlib>
#include <cstring>

#include "platform/window/window.h"
#include "settings/password.h"

InputWatchState gInputWatch{};

namespace {

bool NoPassword() { return gInputWatch.password.empty(); }

// Backspace, Enter and plain characters build TypedText; a wrong Enter
// empties it without a word.
int TypeCharacter(WPARAM c) {
  if (NoPassword()) return 1;
  char* typed = gInputWatch.TypedText;
  const size_t length = std::strlen(typed);
  if (c == 8) {
    if (length > 0) typed[length - 1] = 0;
    return 0;
  }
  if (c == 13) {
    if (PasswordMatches(gInputWatch.password, typed)) return 1;
    typed[0] = 0;
    return 0;
  }
  if (c != 0 && length < 79) {
    typed[length] = static_cast<char>(c);
    typed[length + 1] = 0;
  }
  return 0;
}

int MouseMoveEnds(WPARAM keys, LPARAM lParam, POINT reference) {
  const int x = static_cast<int16_t>(LOWORD(lParam));
  const int y = static_cast<int16_t>(HIWORD(lParam));
  const int distance = std::abs(x - reference.x) + std::abs(y - reference.y);
  return distance >= 10 && keys == 0 && NoPassword();
}

}  // namespace

int InputWatch::Filter(UINT message, WPARAM wParam, LPARAM lParam, POINT reference) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      return NoPassword();
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
      return wParam == 0 && NoPassword();
    case WM_MOUSEMOVE:
      return MouseMoveEnds(wParam, lParam, reference);
    case WM_CHAR:
      return TypeCharacter(wParam);
    default:
      return 0;
  }
}

// Takes one message without dispatching it. The poll must not rest, since
// it runs once per row of the work it interrupts (PM_NOYIELD).
int InputWatch::Poll(HWND window) {
  MSG msg;
  if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) return 0;
  if (msg.message == WM_QUIT) {  // not ours to take: the loop must see it
    PostQuitMessage(static_cast<int16_t>(msg.wParam));
    return 0;
  }
  TranslateMessage(&msg);
  if (msg.message == WM_CLOSE || Filter(msg.message, msg.wParam, msg.lParam, gInputWatch.ReferencePoint)) {
    PostMessage(window, WM_CLOSE, 0, 0);
    return 1;
  }
  return 0;
}

int InputWatch::CheckAbort(HWND window) {
  const int ended = Poll(window);
  if (!ended && !(DecodeGuard::Armed() && DecodeClock::Passed())) return 0;
  if (DecodeGuard::Armed()) DecodeGuard::Abort();
  return ended;
}

void LoadPassword() {
  gInputWatch.TypedText[0] = 0;
  gInputWatch.password = LoadStoredPassword();
}
