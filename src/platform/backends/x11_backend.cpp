// The x11 embed backend for saver daemons: draws the framebuffer into a
// window we are handed (or the root window) with XPutImage. The daemon
// watches input itself and ends us with SIGTERM, which becomes WM_CLOSE.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/backends/backends.h"
#include "platform/dialog/gtk_controls.h"
#include "platform/gdi/display.h"

namespace {

Display* xdisplay = nullptr;
Window target = 0;
XWindowAttributes attributes;
GC gc = nullptr;
volatile sig_atomic_t terminateRequested = 0;

void OnTerminate(int) {
  terminateRequested = 1;
  WakeMessageWait();
}

int ShiftOf(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// 8-bit channel into the visual's mask (TrueColor visuals of depth 15-32).
unsigned long Channel(uint8_t value, unsigned long mask) {
  const int shift = ShiftOf(mask);
  const unsigned long max = mask >> shift;
  return ((static_cast<unsigned long>(value) * max / 255) << shift) & mask;
}

void Present() {
  if (!xdisplay) return;
  const VirtualDisplay& display = TheDisplay();
  const std::vector<uint8_t> rgb = DisplayToRgb();
  Visual* visual = attributes.visual;
  XImage* image = XCreateImage(xdisplay, visual, attributes.depth, ZPixmap, 0, nullptr, display.width,
                               display.height, 32, 0);
  if (!image) return;
  image->data = static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * display.height));
  if (!image->data) {
    XDestroyImage(image);
    return;
  }
  for (int y = 0; y < display.height; ++y) {
    for (int x = 0; x < display.width; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * display.width + x) * 3];
      XPutPixel(image, x, y,
                Channel(p[0], visual->red_mask) | Channel(p[1], visual->green_mask) |
                    Channel(p[2], visual->blue_mask));
    }
  }
  XPutImage(xdisplay, target, gc, image, 0, 0, 0, 0, display.width, display.height);
  XDestroyImage(image);
  XFlush(xdisplay);
}

void PumpEvents() {
  while (xdisplay && XPending(xdisplay)) {
    XEvent event;
    XNextEvent(xdisplay, &event);
    if (event.type == Expose && event.xexpose.count == 0) Present();
  }
  if (terminateRequested) {
    terminateRequested = 0;
    PostInputMessage(WM_CLOSE, 0, 0);
  }
}

void WaitEvents(int timeoutMs, int wakeFd) {
  if (!xdisplay || XPending(xdisplay) || terminateRequested) return;
  pollfd fds[2] = {{ConnectionNumber(xdisplay), POLLIN, 0}, {wakeFd, POLLIN, 0}};
  poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs);
}

BOOL CursorPos(POINT* point) {
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int mask = 0;
  if (!xdisplay || !XQueryPointer(xdisplay, target, &root, &child, &rootX, &rootY, &x, &y, &mask)) return FALSE;
  *point = POINT{x, y};
  return TRUE;
}

bool Start(const HostOptions& options) {
  xdisplay = XOpenDisplay(nullptr);
  if (!xdisplay) {
    std::fprintf(stderr, "pivora: cannot open the X display\n");
    return false;
  }
  target = (options.x11Root || options.x11Window == 0) ? DefaultRootWindow(xdisplay)
                                                       : static_cast<Window>(options.x11Window);
  if (!XGetWindowAttributes(xdisplay, target, &attributes) || attributes.c_class != InputOutput ||
      attributes.visual->c_class != TrueColor) {
    std::fprintf(stderr, "pivora: cannot draw into window 0x%lx\n", static_cast<unsigned long>(target));
    XCloseDisplay(xdisplay);
    xdisplay = nullptr;
    return false;
  }
  XSelectInput(xdisplay, target, ExposureMask);
  gc = XCreateGC(xdisplay, target, 0, nullptr);
  ConfigureDisplay(attributes.width, attributes.height, options.depth);
  struct sigaction action{};
  action.sa_handler = &OnTerminate;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  return true;
}

int Stop() {
  if (!xdisplay) return 0;
  XFreeGC(xdisplay, gc);
  XCloseDisplay(xdisplay);
  xdisplay = nullptr;
  return 0;
}

const Host x11 = {"x11", &Start, &Stop, Backend{"x11", &PumpEvents, &Present, &CursorPos, nullptr, nullptr, nullptr, &WaitEvents},
                  &MakeGtkControls};

}  // namespace

const Host& X11Host() { return x11; }
