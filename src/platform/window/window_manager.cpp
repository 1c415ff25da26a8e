// Platform window records: creation, destruction, showing and activation,
// rectangles, titles, the cursor and the desktop window, plus the backend
// table chosen at start-up.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/display.h"
#include "platform/window/window_internal.h"

namespace {

// Each record is owned here and its address is the HWND. The vector may move its pointers as it
// grows, but the records stay put, so a handle holds until DestroyWindow erases its entry.
std::vector<std::unique_ptr<WindowObject>> windows;  // in order of creation
WindowObject desktop;
HWND active = nullptr;
int cursorCount = 0;
POINT cursor{0, 0};
const Backend* backend = nullptr;

// Compares addresses without following the handle, so null or an already destroyed window can be
// asked about. The desktop record is not in the list and answers false.
bool Known(HWND hwnd) {
  return std::any_of(windows.begin(), windows.end(), [hwnd](const auto& w) { return w.get() == hwnd; });
}

}  // namespace

void SetBackend(const Backend* chosen) { backend = chosen; }
const Backend* CurrentBackend() { return backend; }

HWND CreateWindowObject(const WindowCreateInfo& info) {
  auto record = std::make_unique<WindowObject>();
  record->className = info.className ? info.className : "";
  record->title = info.title ? info.title : "";
  record->style = info.style;
  record->rect = RECT{info.x, info.y, info.x + info.width, info.y + info.height};
  record->parent = info.parent;
  record->proc = info.proc;
  record->userData = info.userData;
  record->windowClass = info.windowClass;
  record->onDisplay = info.onDisplay;
  HWND hwnd = record.get();
  // The record is listed before WM_CREATE goes out, so the window procedure can already use calls
  // that check Known, such as SetWindowUserData.
  windows.push_back(std::move(record));
  if (SendMessage(hwnd, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  // The flag stops recursion: a WM_DESTROY handler that calls DestroyWindow on the same window
  // gets FALSE.
  if (!Known(hwnd) || hwnd->destroying) return FALSE;
  hwnd->destroying = true;
  // The record must outlive the message and the backend's hook, which both receive the handle.
  // Queued messages go before the erase frees the memory, so none is left pointing at it.
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  if (backend && backend->windowDestroyed) backend->windowDestroyed(hwnd);
  if (active == hwnd) active = nullptr;
  DropMessagesFor(hwnd);
  std::erase_if(windows, [hwnd](const auto& w) { return w.get() == hwnd; });
  return TRUE;
}

HWND SetActiveWindow(HWND hwnd) {
  HWND previous = active;
  // Null is accepted and leaves no window active; an unknown handle changes nothing.
  if (hwnd == previous || (hwnd && !Known(hwnd))) return previous;
  // Set before the two messages, so a handler that asks for the active window already sees the new
  // one.
  active = hwnd;
  if (previous) SendMessage(previous, WM_ACTIVATE, WA_INACTIVE, 0);
  if (hwnd) SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
  return previous;
}

BOOL ShowWindow(HWND hwnd, int cmdShow) {
  if (!Known(hwnd)) return FALSE;
  const bool wasVisible = hwnd->visible;
  hwnd->visible = cmdShow != SW_HIDE;
  // Only the step from hidden to visible tells the backend and activates; showing a visible window
  // again does neither.
  if (hwnd->visible && !wasVisible) {
    if (backend && backend->windowShown) backend->windowShown(hwnd);
    SetActiveWindow(hwnd);
  }
  // Hiding the active window clears it directly, without a WM_ACTIVATE message.
  if (!hwnd->visible && active == hwnd) active = nullptr;
  return wasVisible ? TRUE : FALSE;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
  if (message == WM_CLOSE) DestroyWindow(hwnd);
  return 0;
}

void* GetWindowUserData(HWND hwnd) { return Known(hwnd) ? hwnd->userData : nullptr; }

void SetWindowUserData(HWND hwnd, void* data) {
  if (Known(hwnd)) hwnd->userData = data;
}

BOOL IsWindow(HWND hwnd) { return hwnd && (hwnd == &desktop || Known(hwnd)); }

HWND GetDesktopWindow() {
  const VirtualDisplay& display = TheDisplay();
  // The record is refilled on each call, so the rectangle follows the display's current size.
  desktop.className = "#32769";
  desktop.rect = RECT{0, 0, display.width, display.height};
  desktop.visible = true;
  return &desktop;
}

HWND GetActiveWindow() { return active; }

HWND InputTargetWindow() {
  if (active) return active;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if ((*it)->visible) return it->get();
  return nullptr;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  if (hwnd == &desktop) GetDesktopWindow();
  if (!rect || !IsWindow(hwnd)) return FALSE;
  *rect = hwnd->rect;
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  if (hwnd == &desktop) GetDesktopWindow();
  if (!rect || !IsWindow(hwnd)) return FALSE;
  *rect = RECT{0, 0, hwnd->rect.right - hwnd->rect.left, hwnd->rect.bottom - hwnd->rect.top};
  return TRUE;
}

// Nothing is painted here: the program draws its own windows.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  if (!Known(hwnd)) return FALSE;
  hwnd->rect = RECT{x, y, x + width, y + height};
  // Sent before the call returns, even if the size is unchanged. Each measure keeps 16 bits: 640
  // by 480 travels as 0x01E00280.
  SendMessage(hwnd, WM_SIZE, 0, MAKELONG(width, height));
  return TRUE;
}

void SetWindowText(HWND hwnd, const char* text) {
  if (Known(hwnd)) hwnd->title = text ? text : "";
}

int GetWindowText(HWND hwnd, char* text, int size) {
  if (!text || size <= 0) return 0;
  text[0] = 0;
  if (!Known(hwnd)) return 0;
  // One byte is kept for the closing zero: with size 5, "Pivora" yields "Pivo" and the answer 4.
  const int n = std::min(static_cast<int>(hwnd->title.size()), size - 1);
  std::memcpy(text, hwnd->title.data(), n);
  text[n] = 0;
  return n;
}

int ShowCursor(BOOL show) {
  const int before = cursorCount;
  cursorCount += show ? 1 : -1;
  // The backend hears only of crossings between -1 and 0: going from 0 to -1 hides the cursor, -1
  // to -2 is silent, and -1 to 0 shows it.
  if ((before >= 0) != (cursorCount >= 0) && backend && backend->showCursor) backend->showCursor(cursorCount >= 0);
  return cursorCount;
}

int CursorDisplayCount() { return cursorCount; }

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  if (backend && backend->getCursorPos) return backend->getCursorPos(point);
  *point = cursor;
  return TRUE;
}

void SetCursorPosition(int x, int y) { cursor = POINT{x, y}; }

void ResetWindowLayer() {
  // DestroyWindow erases the entry, which is what ends this loop. The backend's windowDestroyed
  // hook still runs for each window, and the chosen backend stays set.
  while (!windows.empty()) {
    HWND hwnd = windows.back().get();
    hwnd->userData = nullptr;
    hwnd->proc = nullptr;
    DestroyWindow(hwnd);
  }
  ClearMessageQueue();
  active = nullptr;
  cursorCount = 0;
  cursor = POINT{0, 0};
}
