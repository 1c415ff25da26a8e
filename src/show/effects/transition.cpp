// Two screen-sized frames, kept from one picture to the next (made again
// when the screen's size changes): the screen as the fade found it and the
// next picture drawn whole. Each frame on the screen is their mix by the
// share of TransitionTime gone; the last is the picture itself.
#include "show/effects/transition.h"

#include <algorithm>

#include "platform/gdi/display.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "shell/input_watch.h"

namespace {

struct Frame {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
};

struct Fade {
  Frame from, to;
  int width = 0, height = 0;
  bool running = false;
  int64_t start = 0, lastFrame = 0;
  int32_t length = 0;
};
Fade fade;

void FreeFrame(Frame& f) {
  if (f.dc) {
    SelectObject(f.dc, f.previous);
    DeleteDC(f.dc);
  }
  if (f.bitmap) DeleteObject(f.bitmap);
  f = Frame{};
}

bool MakeFrame(HDC window, int width, int height, Frame& f) {
  f.dc = CreateCompatibleDC(window);
  f.bitmap = f.dc ? CreateCompatibleBitmap(window, width, height) : nullptr;
  f.previous = f.bitmap ? SelectObject(f.dc, f.bitmap) : nullptr;
  if (f.previous) return true;
  FreeFrame(f);
  return false;
}

bool HaveFrames(HDC window) {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  if (fade.from.dc && fade.width == width && fade.height == height) return true;
  FreeFadeFrames();
  if (!MakeFrame(window, width, height, fade.from) || !MakeFrame(window, width, height, fade.to)) {
    FreeFadeFrames();
    return false;
  }
  fade.width = width;
  fade.height = height;
  return true;
}

// The frame at `now` onto the window's device context; true when it was the
// last (the picture whole).
bool DrawFrame(HDC window, int64_t now) {
  const int64_t gone = now - fade.start;
  if (gone >= fade.length) {
    BitBlt(window, 0, 0, fade.width, fade.height, fade.to.dc, 0, 0, SRCCOPY);
    fade.running = false;
    return true;
  }
  const int weight = static_cast<int>(std::max<int64_t>(gone, 0) * 256 / fade.length);
  CrossFadeBlt(window, 0, 0, fade.width, fade.height, fade.from.dc, fade.to.dc, weight);
  MarkPresentInterim();
  fade.lastFrame = now;
  return false;
}

}  // namespace

bool FadeWanted(HDC dc) {
  const int depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  return gSaverOptions.Transition != kTransitionNone && (depth == 16 || depth == 24);
}

HDC BeginFade(HDC window) {
  fade.running = false;
  if (!HaveFrames(window)) return nullptr;
  BitBlt(fade.from.dc, 0, 0, fade.width, fade.height, window, 0, 0, SRCCOPY);
  return fade.to.dc;
}

void StartFade(HDC window) {
  fade.length = gSaverOptions.TransitionTime;
  fade.start = MonotonicMilliseconds();
  fade.running = true;
  DrawFrame(window, fade.start);
}

bool FadeRunning() { return fade.running; }

bool StepFade(HWND window, const std::function<HDC()>& windowDc) {
  if (!fade.running) return false;
  const int64_t now = MonotonicMilliseconds();
  if (now - fade.lastFrame < kFadeFrameMilliseconds) return false;
  HDC dc = windowDc();
  if (!dc) {  // nowhere to draw: the fade is over, the screen keeps what it shows
    fade.running = false;
    return true;
  }
  const bool last = DrawFrame(dc, now);
  ReleaseDC(window, dc);
  if (!last && InputWatch::Poll(window)) {
    fade.running = false;
    return true;
  }
  return last;
}

int FadeFrameDueMilliseconds() {
  if (!fade.running) return -1;
  const int64_t left = fade.lastFrame + kFadeFrameMilliseconds - MonotonicMilliseconds();
  return static_cast<int>(std::clamp<int64_t>(left, 0, kFadeFrameMilliseconds));
}

void DropFade() { fade.running = false; }

void FreeFadeFrames() {
  fade.running = false;
  FreeFrame(fade.from);
  FreeFrame(fade.to);
  fade.width = fade.height = 0;
}
