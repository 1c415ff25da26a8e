// The headless host: the framebuffer stays in memory, the cursor is a
// settable point and input arrives through the Inject calls. Each present is
// one drawn picture: it may be written as a frame and may end the run; a
// frame between two pictures (a fade's) is written as NNNN-fKK.png, the
// KKth before picture NNNN, and counts for neither. With a fade clock the
// monotonic clock moves only by its step at each frame shown, so a fade's
// frames fall at chosen moments.
#include <cstdio>
#include <system_error>
#include <filesystem>

#include "platform/backends/backends.h"
#include "platform/gdi/display.h"
#include "platform/system.h"

namespace {

int presents = 0;
int interimPresents = 0;
int interimInPicture = 0;  // interim frames since the last picture
int64_t fadeClock = 0;
POINT cursor{0, 0};
HostOptions options;
bool frameFailed = false;

int64_t FadeClock() { return fadeClock; }

void WriteFrame(const char* name) {
  if (options.framesDir.empty() || frameFailed) return;
  const std::string path = options.framesDir + name;
  if (!WriteDisplayPng(path.c_str())) {
    std::fprintf(stderr, "pivora: cannot write the frame %s\n", path.c_str());
    frameFailed = true;
    PostInputMessage(WM_CLOSE, 0, 0);
  }
}

void Present() {
  char name[40];
  if (PresentIsInterim()) {
    ++interimPresents;
    std::snprintf(name, sizeof name, "/%04d-f%02d.png", presents + 1, interimInPicture++);
  } else {
    ++presents;
    interimInPicture = 0;
    std::snprintf(name, sizeof name, "/%04d.png", presents);
  }
  WriteFrame(name);
  fadeClock += options.fadeClockStep;
  if (!PresentIsInterim() && options.quitAfter > 0 && presents == options.quitAfter) PostInputMessage(WM_CLOSE, 0, 0);
}

bool Start(const HostOptions& startOptions) {
  options = startOptions;
  presents = interimPresents = interimInPicture = 0;
  frameFailed = false;
  fadeClock = 0;
  if (options.fadeClockStep > 0) SetMonotonicClockSource(&FadeClock);
  if (!options.framesDir.empty()) {
    std::error_code error;
    std::filesystem::create_directories(options.framesDir, error);
    if (error) {
      std::fprintf(stderr, "pivora: cannot make the frames folder %s: %s\n", options.framesDir.c_str(),
                   error.message().c_str());
      return false;
    }
  }
  ConfigureDisplay(options.width, options.height, options.depth);
  return true;
}

int Stop() {
  if (options.fadeClockStep > 0) SetMonotonicClockSource(nullptr);
  return frameFailed ? 1 : 0;
}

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

const Host headless = {"headless", &Start, &Stop,
                       Backend{"headless", nullptr, &Present, &CursorPos, nullptr, nullptr, nullptr, nullptr}, nullptr};

}  // namespace

void InstallHost(const Host& host) {
  SetBackend(&host.window);
  SetPresentHook(host.window.present);
  SetDialogControlsFactory(host.dialogControls);
}

const Host& HeadlessHost() { return headless; }
int HeadlessPresentCount() { return presents; }
int HeadlessInterimPresentCount() { return interimPresents; }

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
