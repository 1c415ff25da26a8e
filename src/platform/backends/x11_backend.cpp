// The x11 host for saver hosts: draws the framebuffer into a window we are
// handed (or the root window) with XPutImage and follows that window: a new
// size remakes the display and lays the show out again, its destruction ends
// the program quietly with status 0. The saver host watches input itself and
// ends us with SIGTERM (see host_signals). On the root window of several
// monitors each show draws into its own monitor's area of it. On the bare
// root window no host watches input, so the show takes the keyboard and the
// pointer while it runs and turns their events into the program's messages.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backends/backends.h"
#include "platform/backends/monitors.h"
#include "platform/backends/x11_present.h"
#include "platform/dialog/gtk_controls.h"
#include "platform/gdi/display.h"

namespace {

Display* xdisplay = nullptr;
Window target = 0;
XWindowAttributes attributes;
GC gc = nullptr;
int displayDepth = 24;
std::string windowPlace;
bool targetGone = false;  // destroyed, or refused by the server
RECT area{0, 0, 0, 0};    // one monitor's part of the root window, or empty: all of it

// Input on the bare root window. Of the shows on several monitors one holds
// each grab and sees all of that input; its end ends the others. A grab held
// elsewhere (an open menu) is tried again now and then.
bool takesInput = false;
bool keyboardHeld = false, pointerHeld = false;
std::chrono::steady_clock::time_point lastGrabTry;
constexpr auto kGrabRetry = std::chrono::seconds(1);

void TakeInput() {
  if (!takesInput || (keyboardHeld && pointerHeld)) return;
  const auto now = std::chrono::steady_clock::now();
  if (lastGrabTry != std::chrono::steady_clock::time_point{} && now - lastGrabTry < kGrabRetry) return;
  lastGrabTry = now;
  if (!keyboardHeld)
    keyboardHeld = XGrabKeyboard(xdisplay, target, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  if (!pointerHeld)
    pointerHeld = XGrabPointer(xdisplay, target, False, PointerMotionMask | ButtonPressMask | ButtonReleaseMask,
                               GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
}

WORD VirtualKey(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<WORD>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<WORD>('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return static_cast<WORD>('0' + (sym - XK_0));
  switch (sym) {
    case XK_BackSpace: return VK_BACK;
    case XK_Tab: return VK_TAB;
    case XK_Return:
    case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_space: return VK_SPACE;
    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    default: return static_cast<WORD>(0x80 | (sym & 0x7F));
  }
}

WORD MouseKeys(unsigned int state) {
  WORD keys = 0;
  if (state & Button1Mask) keys |= MK_LBUTTON;
  if (state & Button3Mask) keys |= MK_RBUTTON;
  if (state & Button2Mask) keys |= MK_MBUTTON;
  if (state & ShiftMask) keys |= MK_SHIFT;
  if (state & ControlMask) keys |= MK_CONTROL;
  return keys;
}

LPARAM AreaPoint(int rootX, int rootY) { return MAKELONG(rootX - area.left, rootY - area.top); }

void OnInput(XEvent& event) {
  switch (event.type) {
    case KeyPress: {
      char text[8];
      KeySym sym = NoSymbol;
      const int n = XLookupString(&event.xkey, text, sizeof text, &sym, nullptr);
      const bool alt = (event.xkey.state & Mod1Mask) != 0;
      PostKeyInput(VirtualKey(sym), n == 1 && !alt ? static_cast<BYTE>(text[0]) : 0, alt);
      break;
    }
    case MotionNotify:
      PostInputMessage(WM_MOUSEMOVE, MouseKeys(event.xmotion.state),
                       AreaPoint(event.xmotion.x_root, event.xmotion.y_root));
      break;
    case ButtonPress:
    case ButtonRelease: {
      const bool down = event.type == ButtonPress;
      const unsigned int button = event.xbutton.button;
      UINT message = 0;
      if (button == Button1) message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      if (button == Button3) message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      if (button == Button2) message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      if (message)
        PostInputMessage(message, MouseKeys(event.xbutton.state),
                         AreaPoint(event.xbutton.x_root, event.xbutton.y_root));
      break;
    }
  }
}

// Errors come asynchronously, often about a window the host has just taken
// away; one about ours means it is gone, the rest change nothing.
int QuietError(Display*, XErrorEvent* error) {
  if (error->resourceid == target) targetGone = true;
  return 0;
}

void Present() {
  if (!xdisplay || targetGone) return;
  PutDisplayInStrips(xdisplay, target, gc, attributes.visual, attributes.depth, area.left, area.top);
}

// A new size remakes the display (black) and moves the show window over it;
// the window's WM_SIZE has the picture laid out again.
void FollowSize(int width, int height) {
  if (area.right > area.left) return;  // a monitor keeps its size
  const VirtualDisplay& display = TheDisplay();
  if (width == display.width && height == display.height) return;
  attributes.width = width;
  attributes.height = height;
  ConfigureDisplay(width, height, displayDepth);
  HWND shown = InputTargetWindow();
  if (shown && shown->onDisplay) MoveWindow(shown, 0, 0, width, height, TRUE);
}

void PumpEvents() {
  if (xdisplay && !targetGone) TakeInput();
  while (xdisplay && !targetGone && XPending(xdisplay)) {
    XEvent event;
    XNextEvent(xdisplay, &event);
    if (event.xany.window != target) continue;
    if (takesInput) OnInput(event);
    if (event.type == Expose && event.xexpose.count == 0) Present();
    if (event.type == ConfigureNotify) FollowSize(event.xconfigure.width, event.xconfigure.height);
    if (event.type == DestroyNotify) targetGone = true;
  }
  if (targetGone) PostInputMessage(WM_CLOSE, 0, 0);
}

void WaitEvents(int timeoutMs, int wakeFd) {
  if (!xdisplay || XPending(xdisplay) || targetGone) return;
  // A grab not yet held is tried again soon.
  if (takesInput && !(keyboardHeld && pointerHeld)) {
    const int retryMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(kGrabRetry).count());
    if (timeoutMs < 0 || timeoutMs > retryMs) timeoutMs = retryMs;
  }
  pollfd fds[2] = {{ConnectionNumber(xdisplay), POLLIN, 0}, {wakeFd, POLLIN, 0}};
  poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs);
}

BOOL CursorPos(POINT* point) {
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int mask = 0;
  if (!xdisplay || targetGone || !XQueryPointer(xdisplay, target, &root, &child, &rootX, &rootY, &x, &y, &mask))
    return FALSE;
  *point = POINT{x - area.left, y - area.top};
  return TRUE;
}

// The window's area on its root: one monitor of a saver host. A window
// smaller than the monitor it lies on is a settings tool's preview, which
// comes in ever new sizes: all previews share one name.
std::string PlaceOf(Window window) {
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(xdisplay, window, attributes.root, 0, 0, &x, &y, &child);
  const RECT placed{x, y, x + attributes.width, y + attributes.height};
  std::vector<RECT> monitors = DisplayMonitors();
  XWindowAttributes root;
  if (monitors.empty() && XGetWindowAttributes(xdisplay, attributes.root, &root))
    monitors.push_back(RECT{0, 0, root.width, root.height});
  const int cx = x + attributes.width / 2, cy = y + attributes.height / 2;
  for (const RECT& m : monitors) {
    if (cx < m.left || cx >= m.right || cy < m.top || cy >= m.bottom) continue;
    if (attributes.width < m.right - m.left || attributes.height < m.bottom - m.top) return "preview";
    break;
  }
  return AreaName(placed);
}

bool OpenTarget(const HostOptions& options) {
  target = options.x11Root ? DefaultRootWindow(xdisplay) : static_cast<Window>(options.x11Window);
  if (!XGetWindowAttributes(xdisplay, target, &attributes) || attributes.c_class != InputOutput ||
      attributes.visual->c_class != TrueColor) {
    std::fprintf(stderr, "pivora: cannot draw into window 0x%lx\n", static_cast<unsigned long>(target));
    return false;
  }
  XSelectInput(xdisplay, target, ExposureMask | StructureNotifyMask);
  gc = XCreateGC(xdisplay, target, 0, nullptr);
  XSync(xdisplay, False);
  if (targetGone) {  // gone between the look and the selection
    std::fprintf(stderr, "pivora: window 0x%lx went away\n", static_cast<unsigned long>(target));
    return false;
  }
  return true;
}

bool Start(const HostOptions& options) {
  targetGone = false;
  xdisplay = XOpenDisplay(nullptr);
  // Right after another client has ended, the server now and then turns a
  // connection away; a moment later it takes it.
  for (int attempt = 0; !xdisplay && attempt < 5 && XDisplayName(nullptr)[0]; ++attempt) {
    poll(nullptr, 0, 100);
    xdisplay = XOpenDisplay(nullptr);
  }
  if (!xdisplay) {
    std::fprintf(stderr, "pivora: cannot open the X display \"%s\"\n", XDisplayName(nullptr));
    return false;
  }
  XSetErrorHandler(&QuietError);
  if (!OpenTarget(options)) {
    if (gc) XFreeGC(xdisplay, gc);
    gc = nullptr;
    XCloseDisplay(xdisplay);
    xdisplay = nullptr;
    return false;
  }
  displayDepth = options.depth;
  area = options.x11Root ? options.area : RECT{0, 0, 0, 0};
  takesInput = options.x11Root;
  keyboardHeld = pointerHeld = false;
  lastGrabTry = {};
  TakeInput();
  if (area.right > area.left) {
    windowPlace = AreaName(area);
    ConfigureDisplay(area.right - area.left, area.bottom - area.top, options.depth);
    return true;
  }
  windowPlace = PlaceOf(target);
  ConfigureDisplay(attributes.width, attributes.height, options.depth);
  return true;
}

int Stop() {
  if (!xdisplay) return 0;
  XFreeGC(xdisplay, gc);
  gc = nullptr;
  XCloseDisplay(xdisplay);
  xdisplay = nullptr;
  return 0;
}

const Host x11 = {"x11", &Start, &Stop, Backend{"x11", &PumpEvents, &Present, &CursorPos, nullptr, nullptr, nullptr, &WaitEvents},
                  &MakeGtkControls};

}  // namespace

const Host& X11Host() { return x11; }
std::string X11WindowPlace() { return windowPlace; }
