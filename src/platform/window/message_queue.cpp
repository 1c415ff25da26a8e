// The program's one message queue: posting, peeking (which pumps the backend
// and, when nothing is waiting, lets the processor rest briefly), sending,
// translating keystrokes into characters and dispatching.
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <deque>
#include <vector>

#include "platform/window/window_internal.h"

namespace {

std::deque<MSG> queue;
std::vector<void (*)()> pumps;
int restMicroseconds = 900;
bool pumping = false;
std::chrono::steady_clock::time_point lastPump;

bool Matches(const MSG& m, HWND hwnd, UINT low, UINT high) {
  if (hwnd && m.hwnd != hwnd) return false;
  if (low == 0 && high == 0) return true;
  return m.message >= low && m.message <= high;
}

bool Take(MSG* out, HWND hwnd, UINT low, UINT high, bool remove) {
  auto it = std::find_if(queue.begin(), queue.end(), [&](const MSG& m) { return Matches(m, hwnd, low, high); });
  if (it == queue.end()) return false;
  *out = *it;
  if (remove) queue.erase(it);
  return true;
}

// Re-entry guard: a pump that dispatches toolkit callbacks may peek again.
void PumpEvents() {
  if (pumping) return;
  pumping = true;
  lastPump = std::chrono::steady_clock::now();
  const Backend* backend = CurrentBackend();
  if (backend && backend->pumpEvents) backend->pumpEvents();
  const std::vector<void (*)()> current = pumps;
  for (auto pump : current) pump();
  pumping = false;
}

void Rest() {
  if (restMicroseconds <= 0) return;
  timespec ts{0, static_cast<long>(restMicroseconds) * 1000};
  nanosleep(&ts, nullptr);
}

// A pipe that wake-up calls write to, so that a wait in progress ends.
int WakePipe(int end) {
  static int fds[2] = {-1, -1};
  if (fds[0] < 0 && pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  return fds[end];
}

void DrainWakePipe() {
  char buffer[64];
  const int fd = WakePipe(0);
  if (fd < 0) return;
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
}

MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = static_cast<DWORD>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
  return m;
}

}  // namespace

void DropMessagesFor(HWND hwnd) {
  std::erase_if(queue, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

void ClearMessageQueue() { queue.clear(); }

void AddEventPump(void (*pump)()) {
  if (std::find(pumps.begin(), pumps.end(), pump) == pumps.end()) pumps.push_back(pump);
}

void RemoveEventPump(void (*pump)()) { std::erase(pumps, pump); }

void SetQueueRestMicroseconds(int microseconds) { restMicroseconds = microseconds; }

// Polls with PM_NOYIELD pump the host at most once a millisecond, so a reader
// polling after every row does not pay for a round trip to the display.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
  const bool removing = (remove & PM_REMOVE) != 0;
  const bool noYield = (remove & PM_NOYIELD) != 0;
  if (Take(msg, hwnd, filterMin, filterMax, removing)) return TRUE;
  const auto sinceLastPump = std::chrono::steady_clock::now() - lastPump;
  if (!noYield || sinceLastPump >= std::chrono::milliseconds(1)) {
    PumpEvents();
    if (Take(msg, hwnd, filterMin, filterMax, removing)) return TRUE;
  }
  if (!noYield) Rest();
  return FALSE;
}

void WakeMessageWait() {
  const int fd = WakePipe(1);
  if (fd < 0) return;
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
  errno = saved;
}

BOOL WaitMessageTimeout(int timeoutMs) {
  if (!queue.empty()) return TRUE;
  PumpEvents();
  if (!queue.empty()) return TRUE;
  const int wakeFd = WakePipe(0);
  const Backend* backend = CurrentBackend();
  if (backend && backend->waitEvents) {
    backend->waitEvents(timeoutMs, wakeFd);
  } else if (wakeFd >= 0) {
    pollfd wake{wakeFd, POLLIN, 0};
    poll(&wake, 1, timeoutMs);
  }
  DrainWakePipe();
  PumpEvents();
  return queue.empty() ? FALSE : TRUE;
}

// A null window posts a message to the program itself (as WM_QUIT is).
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !IsWindow(hwnd)) return FALSE;
  queue.push_back(MakeMessage(hwnd, message, wParam, lParam));
  return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!hwnd || !IsWindow(hwnd)) return 0;
  if (hwnd->proc) return hwnd->proc(hwnd, message, wParam, lParam);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// The character goes to the front of the queue so that it is the next
// message taken, keeping the order of keys typed in one burst.
BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  const BYTE ch = static_cast<BYTE>((static_cast<DWORD>(msg->lParam) >> 16) & 0xFF);
  if (ch == 0) return FALSE;
  const UINT charMessage = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  if (msg->hwnd && !IsWindow(msg->hwnd)) return FALSE;
  queue.push_front(MakeMessage(msg->hwnd, charMessage, ch, msg->lParam));
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) { PostMessage(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

void PostInputMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND target = InputTargetWindow();
  if (target) PostMessage(target, message, wParam, lParam);
}

void PostKeyInput(WORD virtualKey, BYTE character, bool alt) {
  const LPARAM lParam = static_cast<LPARAM>(1u | (static_cast<DWORD>(character) << 16) | (alt ? 1u << 29 : 0u));
  PostInputMessage(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, lParam);
}
