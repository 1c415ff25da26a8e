// The SDL backend: one borderless window over the whole desktop for the
// show window, the framebuffer copied into the window's surface, and SDL events turned
// into the window messages the program expects.
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/backends/backends.h"
#include "platform/backends/x11_present.h"
#include "platform/dialog/gtk_controls.h"
#include "platform/gdi/display.h"

namespace {

SDL_Window* window = nullptr;
RECT area{0, 0, 0, 0};  // one monitor's part of the screen, or empty: the desktop
HWND shown = nullptr;  // the platform window the SDL window stands for

// A key press waits for the text event SDL sends right after it, so that
// WM_KEYDOWN can carry its character.
struct PendingKey {
  bool waiting = false;
  WORD vk = 0;
  bool alt = false;
};
PendingKey pending;

WORD VirtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<WORD>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<WORD>(key);
  switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    default: return static_cast<WORD>(0x80 | (key & 0x7F));
  }
}

// Keys whose character no text event brings.
BYTE ControlCharacter(SDL_Keycode key) {
  switch (key) {
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_ESCAPE: return 27;
    default: return 0;
  }
}

// One 8-bit character from UTF-8 text: ASCII or Latin-1, else none.
BYTE TextCharacter(const char* text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  if (s[0] < 0x80) return s[0];
  if ((s[0] & 0xE0) == 0xC0 && s[0] <= 0xC3 && (s[1] & 0xC0) == 0x80)
    return static_cast<BYTE>(((s[0] & 0x03) << 6) | (s[1] & 0x3F));
  return 0;
}

void FlushPendingKey(BYTE character) {
  if (!pending.waiting) return;
  PostKeyInput(pending.vk, character, pending.alt);
  pending.waiting = false;
}

WORD MouseKeys(Uint32 buttons) {
  WORD keys = 0;
  if (buttons & SDL_BUTTON_LMASK) keys |= MK_LBUTTON;
  if (buttons & SDL_BUTTON_RMASK) keys |= MK_RBUTTON;
  if (buttons & SDL_BUTTON_MMASK) keys |= MK_MBUTTON;
  const SDL_Keymod mod = SDL_GetModState();
  if (mod & KMOD_SHIFT) keys |= MK_SHIFT;
  if (mod & KMOD_CTRL) keys |= MK_CONTROL;
  return keys;
}

void OnKeyDown(const SDL_KeyboardEvent& key) {
  FlushPendingKey(0);
  const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
  const BYTE control = ControlCharacter(key.keysym.sym);
  if (control != 0 || alt) {
    PostKeyInput(VirtualKey(key.keysym.sym), alt ? 0 : control, alt);
    return;
  }
  pending = PendingKey{true, VirtualKey(key.keysym.sym), false};
}

void OnButton(const SDL_MouseButtonEvent& button, bool down) {
  UINT message = 0;
  if (button.button == SDL_BUTTON_LEFT) message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
  if (button.button == SDL_BUTTON_RIGHT) message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
  if (button.button == SDL_BUTTON_MIDDLE) message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
  if (message == 0) return;
  PostInputMessage(message, MouseKeys(SDL_GetMouseState(nullptr, nullptr)), MAKELONG(button.x, button.y));
}

void Present();

void OnWindowEvent(const SDL_WindowEvent& event) {
  if (event.event == SDL_WINDOWEVENT_FOCUS_LOST || event.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
    // On one monitor of several the keyboard moves between our own windows.
    if (area.right > area.left) return;
    const bool active = event.event == SDL_WINDOWEVENT_FOCUS_GAINED;
    PostInputMessage(WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
    PostInputMessage(WM_ACTIVATEAPP, active ? 1 : 0, 0);
  } else if (event.event == SDL_WINDOWEVENT_EXPOSED) {
    Present();
  } else if (event.event == SDL_WINDOWEVENT_CLOSE) {
    PostInputMessage(WM_CLOSE, 0, 0);
  }
}

void HandleEvent(const SDL_Event& event) {
  if (event.type != SDL_TEXTINPUT) FlushPendingKey(0);
  switch (event.type) {
    case SDL_KEYDOWN: OnKeyDown(event.key); break;
    case SDL_TEXTINPUT:
      if (pending.waiting) FlushPendingKey(TextCharacter(event.text.text));
      break;
    case SDL_MOUSEMOTION:
      PostInputMessage(WM_MOUSEMOVE, MouseKeys(event.motion.state), MAKELONG(event.motion.x, event.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN: OnButton(event.button, true); break;
    case SDL_MOUSEBUTTONUP: OnButton(event.button, false); break;
    case SDL_WINDOWEVENT: OnWindowEvent(event.window); break;
    case SDL_QUIT: PostInputMessage(WM_CLOSE, 0, 0); break;  // SIGTERM, SIGINT
    default: break;
  }
}

void PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  FlushPendingKey(0);
}

// On X11 the display goes to the window in strips, so the process keeps no
// copy of the screen beside the framebuffer (SDL's window surface would be
// a second one, as large again). Elsewhere it is converted row by row into
// the window's surface.
struct XTarget {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  XWindowAttributes attributes{};
};
XTarget xtarget;

bool PresentThroughX() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  if (xtarget.display != info.info.x11.display || xtarget.window != info.info.x11.window) {
    if (xtarget.gc) XFreeGC(xtarget.display, xtarget.gc);
    xtarget = XTarget{info.info.x11.display, info.info.x11.window, nullptr, {}};
    if (!XGetWindowAttributes(xtarget.display, xtarget.window, &xtarget.attributes) ||
        (xtarget.attributes.visual->c_class != TrueColor && xtarget.attributes.visual->c_class != DirectColor) ||
        xtarget.attributes.depth < 15) {
      xtarget = XTarget{};
      return false;
    }
    xtarget.gc = XCreateGC(xtarget.display, xtarget.window, 0, nullptr);
  }
  return xtarget.gc && PutDisplayInStrips(xtarget.display, xtarget.window, xtarget.gc, xtarget.attributes.visual,
                                          xtarget.attributes.depth, 0, 0);
}

void ForgetXTarget() {
  if (xtarget.gc) XFreeGC(xtarget.display, xtarget.gc);
  xtarget = XTarget{};
}

void Present() {
  if (!window) return;
  if (PresentThroughX()) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return;
  const VirtualDisplay& display = TheDisplay();
  const int width = std::min(display.width, surface->w);
  const int height = std::min(display.height, surface->h);
  std::vector<uint8_t> row(static_cast<size_t>(display.width) * 3);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  for (int y = 0; y < height; ++y) {
    DisplayRowToRgb(y, row.data());
    SDL_ConvertPixels(width, 1, SDL_PIXELFORMAT_RGB24, row.data(), display.width * 3, surface->format->format,
                      static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
                      surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(window);
}

// Waits on the X connection beside the wake-up pipe, so that a signal ends
// the wait at once (SDL's own wait goes on after one). Without an X window
// (another video driver) SDL's wait serves.
void WaitEvents(int timeoutMs, int wakeFd) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    SDL_WaitEventTimeout(nullptr, timeoutMs);
    return;
  }
  Display* display = info.info.x11.display;
  if (XEventsQueued(display, QueuedAfterFlush) > 0) return;
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeFd, POLLIN, 0}};
  poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs);
}

BOOL CursorPos(POINT* point) {
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  // The display starts at the window's monitor.
  *point = POINT{x - area.left, y - area.top};
  return TRUE;
}

void ShowHostCursor(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void CloseSdlWindow() {
  ForgetXTarget();
  if (window) SDL_DestroyWindow(window);
  window = nullptr;
  shown = nullptr;
}

// Only windows drawn into the virtual display get the SDL window; the first
// one shown covers the desktop.
void WindowShown(HWND hwnd) {
  if (window || !hwnd->onDisplay) return;
  if (area.right > area.left) {
    window = SDL_CreateWindow("Pivora", area.left, area.top, area.right - area.left, area.bottom - area.top,
                              SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_INPUT_FOCUS);
  } else {
    SDL_Rect bounds{0, 0, 0, 0};
    SDL_GetDisplayBounds(0, &bounds);
    window = SDL_CreateWindow("Pivora", bounds.x, bounds.y, bounds.w, bounds.h,
                              SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_INPUT_FOCUS);
  }
  if (!window) {
    std::fprintf(stderr, "pivora: cannot make the SDL window: %s\n", SDL_GetError());
    return;
  }
  // Take the keyboard: without a window manager nothing else gives it, and
  // a password must reach us.
  SDL_RaiseWindow(window);
  SDL_SetWindowInputFocus(window);
  shown = hwnd;
  ShowHostCursor(CursorDisplayCount() >= 0);
  Present();
}

// Leaving full screen waits for a window manager's answer (100 ms without
// one), so the full-screen window stays until the program ends and its
// display connection closes; it is never shown again.
bool FullScreen() { return area.right <= area.left; }

void WindowDestroyed(HWND hwnd) {
  if (hwnd != shown) return;
  if (FullScreen()) {
    shown = nullptr;
    return;
  }
  CloseSdlWindow();
}

bool Start(const HostOptions& options) {
  // We are the screen saver: SDL must not ask the session (over D-Bus, which
  // may have to be started first and can take many seconds) to inhibit one.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window surface is copied to the display as it is; without this SDL
  // would build it on an OpenGL renderer and load a whole GL stack.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Ending signals are the program's own, the same under every host.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Only on X11: SDL's Wayland driver has no framebuffer without GL, so the
  // show would run unseen (the wayland host serves Wayland sessions).
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "pivora: the sdl host cannot open the X11 display: %s\n", SDL_GetError());
    return false;
  }
  // When no display answers, SDL may settle on a driver that draws nowhere:
  // a show nobody sees, which nothing would end.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
    std::fprintf(stderr, "pivora: cannot open the display: SDL found only its \"%s\" video driver\n",
                 driver ? driver : "no");
    SDL_Quit();
    return false;
  }
  area = options.area;
  if (area.right > area.left) {
    ConfigureDisplay(area.right - area.left, area.bottom - area.top, options.depth);
    return true;
  }
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
    std::fprintf(stderr, "pivora: cannot read the desktop size: %s\n", SDL_GetError());
    SDL_Quit();
    return false;
  }
  ConfigureDisplay(mode.w, mode.h, options.depth);
  return true;
}

int Stop() {
  if (window && FullScreen()) return 0;
  CloseSdlWindow();
  SDL_Quit();
  return 0;
}

const Host sdl = {"sdl", &Start, &Stop,
                  Backend{"sdl", &PumpEvents, &Present, &CursorPos, &ShowHostCursor, &WindowShown, &WindowDestroyed,
                          &WaitEvents},
                  &MakeGtkControls};

}  // namespace

const Host& SdlHost() { return sdl; }
