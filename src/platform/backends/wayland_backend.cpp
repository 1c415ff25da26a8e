// The wayland host: a native client that shows the display on one output,
// on a layer-shell overlay surface that covers panels and windows where the
// compositor offers one, else as a fullscreen toplevel. The display is
// converted into one of two shared-memory buffers (the other may still be
// on screen) and committed; the host waits on the connection beside the
// wake-up pipe. A compositor that goes away ends the show quietly.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/backends/backends.h"
#include "platform/backends/wayland_host.h"
#include "platform/backends/wayland_outputs.h"
#include "platform/dialog/gtk_controls.h"
#include "platform/gdi/display.h"
// The layer-shell header names a parameter "namespace".
#define namespace name_space
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
#include "xdg-shell-client-protocol.h"

namespace {

WaylandState state;
wl_registry* registry = nullptr;
uint32_t compositorVersion = 1;
xdg_wm_base* wmBase = nullptr;
zwlr_layer_shell_v1* layerShell = nullptr;
HostOptions options;

struct Output {
  wl_output* output = nullptr;
  uint32_t name = 0;
  int scale = 1;
  int width = 0;  // current mode, pixels
  int height = 0;
  bool gone = false;
};
Output out;

// The show surface's role and its size in surface units.
zwlr_layer_surface_v1* layerSurface = nullptr;
xdg_surface* xdgSurface = nullptr;
xdg_toplevel* toplevel = nullptr;
bool configured = false;
int surfaceWidth = 0, surfaceHeight = 0;
int pendingWidth = 0, pendingHeight = 0;  // a toplevel's, until its surface configure
HWND shown = nullptr;
bool closePosted = false;

struct ShmBuffer {
  wl_buffer* buffer = nullptr;
  uint32_t* pixels = nullptr;
  size_t bytes = 0;
  int width = 0, height = 0;
  bool busy = false;  // the compositor still reads it
};
ShmBuffer buffers[2];
bool presentPending = false;  // both buffers were busy when a present came

void Present();

void PostCloseOnce() {
  if (closePosted) return;
  closePosted = true;
  PostInputMessage(WM_CLOSE, 0, 0);
}

void Lose() {
  state.lost = true;
  PostCloseOnce();
}

// ---- buffers -------------------------------------------------------------------

void OnBufferRelease(void* data, wl_buffer*) {
  static_cast<ShmBuffer*>(data)->busy = false;
  if (presentPending) Present();
}
const wl_buffer_listener bufferListener = {&OnBufferRelease};

void FreeBuffer(ShmBuffer* b) {
  if (b->buffer) wl_buffer_destroy(b->buffer);
  if (b->pixels) munmap(b->pixels, b->bytes);
  *b = ShmBuffer{};
}

bool MakeBuffer(ShmBuffer* b, int width, int height) {
  FreeBuffer(b);
  const size_t bytes = static_cast<size_t>(width) * height * 4;
  const int fd = memfd_create("pivora-buffer", MFD_CLOEXEC);
  if (fd < 0) return false;
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    close(fd);
    return false;
  }
  void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) {
    close(fd);
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(state.shm, fd, static_cast<int32_t>(bytes));
  b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  b->pixels = static_cast<uint32_t*>(pixels);
  b->bytes = bytes;
  b->width = width;
  b->height = height;
  wl_buffer_add_listener(b->buffer, &bufferListener, b);
  return true;
}

// A buffer the compositor is done with, of the display's size.
ShmBuffer* FreeBufferOf(int width, int height) {
  for (ShmBuffer& b : buffers) {
    if (b.busy) continue;
    if ((b.width != width || b.height != height) && !MakeBuffer(&b, width, height)) return nullptr;
    return &b;
  }
  return nullptr;
}

// The overlay takes the keyboard only once the compositor has drawn it (its
// first frame is done). Under a screen lock it is never drawn, so it never
// takes a key the locker is waiting for.
wl_callback* firstFrame = nullptr;
bool keyboardTaken = false;
void OnFirstFrame(void*, wl_callback* callback, uint32_t) {
  wl_callback_destroy(callback);
  firstFrame = nullptr;
  if (!layerSurface) return;
  keyboardTaken = true;
  zwlr_layer_surface_v1_set_keyboard_interactivity(layerSurface, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
  wl_surface_commit(state.surface);
}
const wl_callback_listener firstFrameListener = {&OnFirstFrame};
void AskForFirstFrame() {
  if (!layerSurface || keyboardTaken || firstFrame) return;
  firstFrame = wl_surface_frame(state.surface);
  wl_callback_add_listener(firstFrame, &firstFrameListener, nullptr);
}

void Present() {
  if (!state.surface || !shown || !configured || state.lost) return;
  const VirtualDisplay& display = TheDisplay();
  ShmBuffer* b = FreeBufferOf(display.width, display.height);
  if (!b) {
    presentPending = true;
    return;
  }
  presentPending = false;
  for (int y = 0; y < display.height; ++y) DisplayRowToXrgb(y, b->pixels + static_cast<size_t>(y) * display.width);
  if (compositorVersion >= 3) wl_surface_set_buffer_scale(state.surface, state.scale);
  wl_surface_attach(state.surface, b->buffer, 0, 0);
  if (compositorVersion >= 4) wl_surface_damage_buffer(state.surface, 0, 0, INT32_MAX, INT32_MAX);
  else wl_surface_damage(state.surface, 0, 0, INT32_MAX, INT32_MAX);
  AskForFirstFrame();
  wl_surface_commit(state.surface);
  b->busy = true;
  if (wl_display_flush(state.display) < 0 && errno != EAGAIN) Lose();
}

// ---- output and surface --------------------------------------------------------

// The display's size in pixels for the surface's size and the output's scale.
void DisplaySize(int* width, int* height) {
  *width = surfaceWidth > 0 ? surfaceWidth * state.scale : out.width;
  *height = surfaceHeight > 0 ? surfaceHeight * state.scale : out.height;
  if (*width <= 0 || *height <= 0) {
    *width = 1024;
    *height = 768;
  }
}

// A new size or scale remakes the display (black) and moves the show window
// over it; the window's WM_SIZE has the picture laid out again.
void FollowSize() {
  int width = 0, height = 0;
  DisplaySize(&width, &height);
  const VirtualDisplay& display = TheDisplay();
  if (width == display.width && height == display.height) {
    Present();
    return;
  }
  ConfigureDisplay(width, height, options.depth);
  if (shown && shown->onDisplay) MoveWindow(shown, 0, 0, width, height, TRUE);
  Present();
}

void OnOutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                      int32_t) {}
void OnOutputMode(void*, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  out.width = width;
  out.height = height;
}
void OnOutputDone(void*, wl_output*) {}
void OnOutputScale(void*, wl_output*, int32_t factor) {
  if (factor < 1) return;
  out.scale = factor;
  if (state.scale == factor) return;
  state.scale = factor;
  if (configured) FollowSize();
}
// Bound at version 2: the name and description events never come.
const wl_output_listener outputListener = {&OnOutputGeometry, &OnOutputMode, &OnOutputDone, &OnOutputScale, nullptr,
                                           nullptr};

void OnLayerConfigure(void*, zwlr_layer_surface_v1* surface, uint32_t serial, uint32_t width, uint32_t height) {
  zwlr_layer_surface_v1_ack_configure(surface, serial);
  const bool changed = static_cast<int>(width) != surfaceWidth || static_cast<int>(height) != surfaceHeight;
  surfaceWidth = static_cast<int>(width);
  surfaceHeight = static_cast<int>(height);
  const bool first = !configured;
  configured = true;
  if (!first && changed) FollowSize();
}
// The output went away or the compositor took the surface back.
void OnLayerClosed(void*, zwlr_layer_surface_v1*) {
  out.gone = true;
  PostCloseOnce();
}
const zwlr_layer_surface_v1_listener layerListener = {&OnLayerConfigure, &OnLayerClosed};

void OnToplevelConfigure(void*, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
  pendingWidth = width;
  pendingHeight = height;
}
void OnToplevelClose(void*, xdg_toplevel*) { PostCloseOnce(); }
// Bound at version 1: no bounds or capabilities events.
const xdg_toplevel_listener toplevelListener = {&OnToplevelConfigure, &OnToplevelClose, nullptr, nullptr};

void OnXdgSurfaceConfigure(void*, xdg_surface* surface, uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  const bool changed = pendingWidth != surfaceWidth || pendingHeight != surfaceHeight;
  surfaceWidth = pendingWidth;
  surfaceHeight = pendingHeight;
  const bool first = !configured;
  configured = true;
  if (!first && changed) FollowSize();
}
const xdg_surface_listener xdgSurfaceListener = {&OnXdgSurfaceConfigure};

void OnPing(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener wmBaseListener = {&OnPing};

void DestroySurface() {
  for (ShmBuffer& b : buffers) FreeBuffer(&b);
  if (firstFrame) wl_callback_destroy(firstFrame);
  firstFrame = nullptr;
  keyboardTaken = false;
  if (layerSurface) zwlr_layer_surface_v1_destroy(layerSurface);
  if (toplevel) xdg_toplevel_destroy(toplevel);
  if (xdgSurface) xdg_surface_destroy(xdgSurface);
  if (state.surface) wl_surface_destroy(state.surface);
  layerSurface = nullptr;
  toplevel = nullptr;
  xdgSurface = nullptr;
  state.surface = nullptr;
  configured = false;
  presentPending = false;
  if (state.display && !state.lost) wl_display_flush(state.display);
}

// Makes the surface with its role on our output and waits for its first
// configure, which tells its size. It maps with its first buffer.
bool MakeSurface() {
  state.surface = wl_compositor_create_surface(state.compositor);
  if (layerShell && !options.xdgShell) {
    layerSurface = zwlr_layer_shell_v1_get_layer_surface(layerShell, state.surface, out.output,
                                                         ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "pivora");
    zwlr_layer_surface_v1_add_listener(layerSurface, &layerListener, nullptr);
    zwlr_layer_surface_v1_set_anchor(layerSurface, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_exclusive_zone(layerSurface, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layerSurface, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    zwlr_layer_surface_v1_set_size(layerSurface, 0, 0);
  } else {
    xdgSurface = xdg_wm_base_get_xdg_surface(wmBase, state.surface);
    xdg_surface_add_listener(xdgSurface, &xdgSurfaceListener, nullptr);
    toplevel = xdg_surface_get_toplevel(xdgSurface);
    xdg_toplevel_add_listener(toplevel, &toplevelListener, nullptr);
    xdg_toplevel_set_title(toplevel, "Pivora");
    xdg_toplevel_set_app_id(toplevel, "pivora");
    xdg_toplevel_set_fullscreen(toplevel, out.output);
  }
  wl_surface_commit(state.surface);
  while (!configured && !out.gone) {
    if (wl_display_dispatch(state.display) < 0) {
      Lose();
      return false;
    }
  }
  return configured;
}

// ---- connection ----------------------------------------------------------------

void OnGlobal(void*, wl_registry* reg, uint32_t name, const char* interface, uint32_t version) {
  const auto bind = [&](const wl_interface* type, uint32_t most) {
    return wl_registry_bind(reg, name, type, version < most ? version : most);
  };
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    compositorVersion = version < 4 ? version : 4;
    state.compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    state.shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0) {
    if (!state.seat) BindSeat(reg, name, version);
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    wmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(wmBase, &wmBaseListener, nullptr);
  } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
    layerShell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 4));
  } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
    // Ours, or the first one when no output was named.
    if (out.output || (options.waylandOutput != 0 && name != options.waylandOutput)) return;
    out.name = name;
    out.output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
    wl_output_add_listener(out.output, &outputListener, nullptr);
  }
}

void OnGlobalRemove(void*, wl_registry*, uint32_t name) {
  if (!out.output || name != out.name) return;
  out.gone = true;
  PostCloseOnce();
}
const wl_registry_listener registryListener = {&OnGlobal, &OnGlobalRemove};

void Disconnect() {
  DestroySurface();
  ReleaseSeat();
  if (layerShell) zwlr_layer_shell_v1_destroy(layerShell);
  if (wmBase) xdg_wm_base_destroy(wmBase);
  if (out.output) wl_output_destroy(out.output);
  if (state.shm) wl_shm_destroy(state.shm);
  if (state.compositor) wl_compositor_destroy(state.compositor);
  if (registry) wl_registry_destroy(registry);
  if (state.display) wl_display_disconnect(state.display);
  layerShell = nullptr;
  wmBase = nullptr;
  registry = nullptr;
  out = Output{};
  state = WaylandState{};
}

bool Fail(const char* message) {
  std::fprintf(stderr, "pivora: %s\n", message);
  Disconnect();
  return false;
}

bool Start(const HostOptions& startOptions) {
  options = startOptions;
  closePosted = false;
  state.display = wl_display_connect(nullptr);
  if (!state.display) return Fail("cannot connect to the Wayland compositor (WAYLAND_DISPLAY)");
  registry = wl_display_get_registry(state.display);
  wl_registry_add_listener(registry, &registryListener, nullptr);
  // The globals, then the events of those bound (the output's mode and scale).
  if (wl_display_roundtrip(state.display) < 0 || wl_display_roundtrip(state.display) < 0)
    return Fail("the Wayland compositor went away");
  if (!state.compositor || !state.shm) return Fail("the Wayland compositor offers no shared-memory surfaces");
  if (!out.output) {
    if (options.waylandOutput != 0) {
      Disconnect();
      return false;  // gone before we came: the supervisor knows
    }
    return Fail("the Wayland compositor has no output");
  }
  if (!wmBase && !(layerShell && !options.xdgShell))
    return Fail("the Wayland compositor offers neither layer-shell nor xdg-shell surfaces");
  state.scale = out.scale;
  if (!MakeSurface()) {
    if (out.gone) {
      Disconnect();
      return false;
    }
    return Fail("the Wayland compositor went away");
  }
  int width = 0, height = 0;
  DisplaySize(&width, &height);
  ConfigureDisplay(width, height, options.depth);
  return true;
}

int Stop() {
  const int status = out.gone ? kOutputGoneStatus : 0;
  Disconnect();
  return status;
}

// Reads what the connection has without waiting and hands it out.
void PumpEvents() {
  if (!state.display || state.lost) return;
  wl_display* d = state.display;
  while (wl_display_prepare_read(d) != 0) {
    if (wl_display_dispatch_pending(d) < 0) return Lose();
  }
  if (wl_display_flush(d) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(d);
    return Lose();
  }
  pollfd fd{wl_display_get_fd(d), POLLIN, 0};
  if (poll(&fd, 1, 0) > 0) {
    if (wl_display_read_events(d) < 0) return Lose();
  } else {
    wl_display_cancel_read(d);
  }
  if (wl_display_dispatch_pending(d) < 0) return Lose();
  if (out.gone) PostCloseOnce();
}

// Waits on the connection beside the wake-up pipe; the pump after it hands
// out what was read.
void WaitEvents(int timeoutMs, int wakeFd) {
  if (!state.display || state.lost) return;
  wl_display* d = state.display;
  if (wl_display_prepare_read(d) != 0) return;  // events are queued already
  if (wl_display_flush(d) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(d);
    return Lose();
  }
  pollfd fds[2] = {{wl_display_get_fd(d), POLLIN, 0}, {wakeFd, POLLIN, 0}};
  if (poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs) > 0 && fds[0].revents != 0) {
    if (wl_display_read_events(d) < 0) Lose();
  } else {
    wl_display_cancel_read(d);
  }
}

BOOL CursorPos(POINT* point) {
  *point = SeatCursor();
  return TRUE;
}

void ShowHostCursor(bool visible) { SetSeatCursorVisible(visible); }

// Only windows drawn into the display get the surface.
void WindowShown(HWND hwnd) {
  if (shown || !hwnd->onDisplay || state.lost) return;
  if (!state.surface && !MakeSurface()) return;
  shown = hwnd;
  Present();
}

void WindowDestroyed(HWND hwnd) {
  if (hwnd != shown) return;
  shown = nullptr;
  DestroySurface();
}

const Host wayland = {"wayland", &Start, &Stop,
                      Backend{"wayland", &PumpEvents, &Present, &CursorPos, &ShowHostCursor, &WindowShown,
                              &WindowDestroyed, &WaitEvents},
                      &MakeGtkControls};

}  // namespace

WaylandState& Wayland() { return state; }
const Host& WaylandHost() { return wayland; }
