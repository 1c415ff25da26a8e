// The headless backend: the framebuffer stays in memory, the cursor is a
// settable point and input arrives through the Inject calls.
#include "platform/backends/backends.h"
#include "platform/gdi/display.h"

namespace {

int presents = 0;
POINT cursor{0, 0};

void Present() { ++presents; }

BOOL CursorPos(POINT* point) {
  *point = cursor;
  return TRUE;
}

// Mouse messages carry client coordinates of the window they go to.
LPARAM ClientPoint(int x, int y) {
  HWND target = InputTargetWindow();
  RECT r{0, 0, 0, 0};
  if (target) GetWindowRect(target, &r);
  return MAKELONG(x - r.left, y - r.top);
}

const Backend headless = {"headless", nullptr, &Present, &CursorPos, nullptr, nullptr, nullptr};

}  // namespace

void InstallBackend(const Backend* backend) {
  SetBackend(backend);
  SetPresentHook(backend && backend->present ? backend->present : nullptr);
}

const Backend* HeadlessBackend() { return &headless; }
int HeadlessPresentCount() { return presents; }

void SetHeadlessCursorPos(int x, int y) {
  cursor = POINT{x, y};
  SetCursorPosition(x, y);
}

void InjectMouseMove(int x, int y, WORD keys) {
  SetHeadlessCursorPos(x, y);
  PostInputMessage(WM_MOUSEMOVE, keys, ClientPoint(x, y));
}

void InjectKey(WORD virtualKey, BYTE character, bool alt) { PostKeyInput(virtualKey, character, alt); }

void InjectButton(UINT message, int x, int y, WORD keys) {
  SetHeadlessCursorPos(x, y);
  PostInputMessage(message, keys, ClientPoint(x, y));
}

void InjectActivate(bool active) {
  const WPARAM state = active ? WA_ACTIVE : WA_INACTIVE;
  PostInputMessage(WM_ACTIVATE, state, 0);
  PostInputMessage(WM_ACTIVATEAPP, active ? 1 : 0, 0);
}
