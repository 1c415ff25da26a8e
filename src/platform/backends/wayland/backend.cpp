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
#include "platform/backends/wayland/host.h"
#include "platform/backends/wayland/outputs.h"
#include "platform/dialog/gtk_controls.h"
#include "platform/gdi/display.h"
// The layer-shell header names a parameter "namespace".
#define namespace name_space
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
#include "xdg-shell-client-protocol.h"

namespace {

WaylandClient client;

// The output this show is on, once it is bound.
WaylandOutput* Mine() { return client.outputs.empty() ? nullptr : client.outputs.front().get(); }

void Present();

void PostCloseOnce() {
  if (client.closePosted) return;
  client.closePosted = true;
  PostInputMessage(WM_CLOSE, 0, 0);
}

void Lose() {
  client.lost = true;
  PostCloseOnce();
}

// ---- buffers -------------------------------------------------------------------

void OnBufferRelease(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy = false; }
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
  wl_shm_pool* pool = wl_shm_create_pool(client.shm, fd, static_cast<int32_t>(bytes));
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
ShmBuffer* FreeBufferOf(WaylandOutput& o, int width, int height) {
  for (ShmBuffer& b : o.buffers) {
    if (b.busy) continue;
    if ((b.width != width || b.height != height) && !MakeBuffer(&b, width, height)) return nullptr;
    return &b;
  }
  return nullptr;
}

void Present() {
  WaylandOutput* o = Mine();
  if (!o || !o->surface || !o->shown || !o->configured || client.lost) return;
  const VirtualDisplay& display = TheDisplay();
  ShmBuffer* b = FreeBufferOf(*o, display.width, display.height);
  if (!b) {
    o->redraw = true;
    return;
  }
  o->redraw = false;
  for (int y = 0; y < display.height; ++y) DisplayRowToXrgb(y, b->pixels + static_cast<size_t>(y) * display.width);
  if (client.compositorVersion >= 3) wl_surface_set_buffer_scale(o->surface, o->scale);
  wl_surface_attach(o->surface, b->buffer, 0, 0);
  if (client.compositorVersion >= 4) wl_surface_damage_buffer(o->surface, 0, 0, INT32_MAX, INT32_MAX);
  else wl_surface_damage(o->surface, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(o->surface);
  b->busy = true;
  if (wl_display_flush(client.display) < 0 && errno != EAGAIN) Lose();
}

// ---- output and surface --------------------------------------------------------

// The display's size in pixels for the surface's size and the output's scale.
void DisplaySize(const WaylandOutput& o, int* width, int* height) {
  *width = o.surfaceWidth > 0 ? o.surfaceWidth * o.scale : o.width;
  *height = o.surfaceHeight > 0 ? o.surfaceHeight * o.scale : o.height;
  if (*width <= 0 || *height <= 0) {
    *width = 1024;
    *height = 768;
  }
}

// A new size or scale remakes the display (black) and moves the show window
// over it; the window's WM_SIZE has the picture laid out again.
void FollowSize(WaylandOutput& o) {
  int width = 0, height = 0;
  DisplaySize(o, &width, &height);
  const VirtualDisplay& display = TheDisplay();
  if (width == display.width && height == display.height) {
    Present();
    return;
  }
  ConfigureDisplay(width, height, client.options.depth);
  if (o.shown && o.shown->onDisplay) MoveWindow(o.shown, 0, 0, width, height, TRUE);
  Present();
}

WaylandOutput& OutputOf(void* data) { return *static_cast<WaylandOutput*>(data); }

void OnLayerConfigure(void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t width, uint32_t height) {
  WaylandOutput& o = OutputOf(data);
  o.configurePending = true;
  o.configureSerial = serial;
  o.configureWidth = static_cast<int>(width);
  o.configureHeight = static_cast<int>(height);
}
// The output went away or the compositor took the surface back.
void OnLayerClosed(void* data, zwlr_layer_surface_v1*) { OutputOf(data).gone = true; }
const zwlr_layer_surface_v1_listener layerListener = {&OnLayerConfigure, &OnLayerClosed};

void OnToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
  OutputOf(data).toplevelWidth = width;
  OutputOf(data).toplevelHeight = height;
}
void OnToplevelClose(void* data, xdg_toplevel*) { OutputOf(data).closeAsked = true; }
// Bound at version 1: no bounds or capabilities events.
const xdg_toplevel_listener toplevelListener = {&OnToplevelConfigure, &OnToplevelClose, nullptr, nullptr};

void OnXdgSurfaceConfigure(void* data, xdg_surface*, uint32_t serial) {
  WaylandOutput& o = OutputOf(data);
  o.configurePending = true;
  o.configureSerial = serial;
  o.configureWidth = o.toplevelWidth;
  o.configureHeight = o.toplevelHeight;
}
const xdg_surface_listener xdgSurfaceListener = {&OnXdgSurfaceConfigure};

// The reply carries nothing of ours, so it goes at once.
void OnPing(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener wmBaseListener = {&OnPing};

// Acks the last configure and takes its size. True when a configure after
// the first changed the size.
bool AckConfigure(WaylandOutput& o) {
  if (!o.configurePending) return false;
  o.configurePending = false;
  if (o.layerSurface) zwlr_layer_surface_v1_ack_configure(o.layerSurface, o.configureSerial);
  else xdg_surface_ack_configure(o.xdgSurface, o.configureSerial);
  const bool changed = o.configureWidth != o.surfaceWidth || o.configureHeight != o.surfaceHeight;
  o.surfaceWidth = o.configureWidth;
  o.surfaceHeight = o.configureHeight;
  const bool first = !o.configured;
  o.configured = true;
  return !first && changed;
}

// Acts on what the listeners recorded during a dispatch: acks a configure,
// follows a new size or scale, redraws into a buffer given back, and closes
// the show when its output or surface went away.
void Settle() {
  SettleSeat(client.seat);
  WaylandOutput* o = Mine();
  if (!o) return;
  const bool wasConfigured = o->configured;
  bool follow = AckConfigure(*o);
  // A scale taken before the surface was configured is in its first size.
  follow = follow || (wasConfigured && o->rescaled);
  o->rescaled = false;
  if (follow) FollowSize(*o);
  else if (o->redraw && (!o->buffers[0].busy || !o->buffers[1].busy)) Present();
  if (o->gone || o->closeAsked) PostCloseOnce();
}

void DestroySurface(WaylandOutput& o) {
  for (ShmBuffer& b : o.buffers) FreeBuffer(&b);
  if (o.layerSurface) zwlr_layer_surface_v1_destroy(o.layerSurface);
  if (o.toplevel) xdg_toplevel_destroy(o.toplevel);
  if (o.xdgSurface) xdg_surface_destroy(o.xdgSurface);
  if (o.surface) wl_surface_destroy(o.surface);
  o.layerSurface = nullptr;
  o.toplevel = nullptr;
  o.xdgSurface = nullptr;
  o.surface = nullptr;
  o.configured = false;
  o.configurePending = false;
  o.closeAsked = false;
  o.redraw = false;
  if (client.display && !client.lost) wl_display_flush(client.display);
}

// Makes the surface with its role on our output and waits for its first
// configure, which tells its size. It maps with its first buffer.
bool MakeSurface(WaylandOutput& o) {
  o.surface = wl_compositor_create_surface(client.compositor);
  if (client.layerShell && !client.options.xdgShell) {
    o.layerSurface = zwlr_layer_shell_v1_get_layer_surface(client.layerShell, o.surface, o.output,
                                                           ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "pivora");
    zwlr_layer_surface_v1_add_listener(o.layerSurface, &layerListener, &o);
    zwlr_layer_surface_v1_set_anchor(o.layerSurface, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_exclusive_zone(o.layerSurface, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(o.layerSurface,
                                                     ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    zwlr_layer_surface_v1_set_size(o.layerSurface, 0, 0);
  } else {
    o.xdgSurface = xdg_wm_base_get_xdg_surface(client.wmBase, o.surface);
    xdg_surface_add_listener(o.xdgSurface, &xdgSurfaceListener, &o);
    o.toplevel = xdg_surface_get_toplevel(o.xdgSurface);
    xdg_toplevel_add_listener(o.toplevel, &toplevelListener, &o);
    xdg_toplevel_set_title(o.toplevel, "Pivora");
    xdg_toplevel_set_app_id(o.toplevel, "pivora");
    xdg_toplevel_set_fullscreen(o.toplevel, o.output);
  }
  wl_surface_commit(o.surface);
  while (!o.configured && !o.gone) {
    if (wl_display_dispatch(client.display) < 0) {
      Lose();
      return false;
    }
    Settle();
  }
  return o.configured;
}

// ---- connection ----------------------------------------------------------------

void OnGlobal(void*, wl_registry* reg, uint32_t name, const char* interface, uint32_t version) {
  const auto bind = [&](const wl_interface* type, uint32_t most) {
    return wl_registry_bind(reg, name, type, version < most ? version : most);
  };
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    client.compositorVersion = version < 4 ? version : 4;
    client.compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    client.shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0) {
    if (!client.seat.seat) BindSeat(client, name, version);
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    client.wmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(client.wmBase, &wmBaseListener, nullptr);
  } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
    client.layerShell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 4));
  } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
    // Ours, or the first one when no output was named.
    if (Mine() || (client.options.waylandOutput != 0 && name != client.options.waylandOutput)) return;
    BindOutput(client, name, version);
  }
}

void OnGlobalRemove(void*, wl_registry*, uint32_t name) {
  WaylandOutput* o = Mine();
  if (o && name == o->name) o->gone = true;
}
const wl_registry_listener registryListener = {&OnGlobal, &OnGlobalRemove};

void Disconnect() {
  if (WaylandOutput* o = Mine()) DestroySurface(*o);
  ReleaseSeat(client.seat);
  if (client.layerShell) zwlr_layer_shell_v1_destroy(client.layerShell);
  if (client.wmBase) xdg_wm_base_destroy(client.wmBase);
  for (auto& o : client.outputs) ReleaseOutput(*o);
  if (client.shm) wl_shm_destroy(client.shm);
  if (client.compositor) wl_compositor_destroy(client.compositor);
  if (client.registry) wl_registry_destroy(client.registry);
  if (client.display) wl_display_disconnect(client.display);
  // The pointer's place and look outlive the connection.
  const WaylandSeat seat = client.seat;
  client = WaylandClient{};
  client.seat = seat;
}

bool Fail(const char* message) {
  std::fprintf(stderr, "pivora: %s\n", message);
  Disconnect();
  return false;
}

bool Start(const HostOptions& startOptions) {
  client.options = startOptions;
  client.closePosted = false;
  client.display = wl_display_connect(nullptr);
  if (!client.display) return Fail("cannot connect to the Wayland compositor (WAYLAND_DISPLAY)");
  client.registry = wl_display_get_registry(client.display);
  wl_registry_add_listener(client.registry, &registryListener, nullptr);
  // The globals, then the events of those bound (the output's mode and scale).
  if (wl_display_roundtrip(client.display) < 0 || wl_display_roundtrip(client.display) < 0)
    return Fail("the Wayland compositor went away");
  Settle();
  if (!client.compositor || !client.shm) return Fail("the Wayland compositor offers no shared-memory surfaces");
  WaylandOutput* o = Mine();
  if (!o) {
    if (client.options.waylandOutput != 0) {
      Disconnect();
      return false;  // gone before we came: the supervisor knows
    }
    return Fail("the Wayland compositor has no output");
  }
  if (!client.wmBase && !(client.layerShell && !client.options.xdgShell))
    return Fail("the Wayland compositor offers neither layer-shell nor xdg-shell surfaces");
  if (!MakeSurface(*o)) {
    if (o->gone) {
      Disconnect();
      return false;
    }
    return Fail("the Wayland compositor went away");
  }
  int width = 0, height = 0;
  DisplaySize(*o, &width, &height);
  ConfigureDisplay(width, height, client.options.depth);
  return true;
}

int Stop() {
  const WaylandOutput* o = Mine();
  const int status = o && o->gone ? kOutputGoneStatus : 0;
  Disconnect();
  return status;
}

// Reads what the connection has without waiting, hands it out to the
// listeners and acts on what they recorded.
void PumpEvents() {
  if (!client.display || client.lost) return;
  wl_display* d = client.display;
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
  Settle();
}

// Waits on the connection beside the wake-up pipe; the pump after it hands
// out what was read.
void WaitEvents(int timeoutMs, int wakeFd) {
  if (!client.display || client.lost) return;
  wl_display* d = client.display;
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
  *point = client.seat.cursor;
  return TRUE;
}

void ShowHostCursor(bool visible) { SetSeatCursorVisible(client.seat, visible); }

// Only windows drawn into the display get the surface.
void WindowShown(HWND hwnd) {
  WaylandOutput* o = Mine();
  if (!o || o->shown || !hwnd->onDisplay || client.lost) return;
  if (!o->surface && !MakeSurface(*o)) return;
  o->shown = hwnd;
  Present();
}

void WindowDestroyed(HWND hwnd) {
  WaylandOutput* o = Mine();
  if (!o || hwnd != o->shown) return;
  o->shown = nullptr;
  DestroySurface(*o);
}

const Host wayland = {"wayland", &Start, &Stop,
                      Backend{"wayland", &PumpEvents, &Present, &CursorPos, &ShowHostCursor, &WindowShown,
                              &WindowDestroyed, &WaitEvents},
                      &MakeGtkControls};

}  // namespace

WaylandClient& Wayland() { return client; }
const Host& WaylandHost() { return wayland; }
