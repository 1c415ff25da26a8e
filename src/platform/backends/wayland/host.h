// The records of the wayland host: one for the client (the connection, the
// globals bound on it and the seat) and one per output (what the compositor
// told of it, and the show's surface on it). Listeners only write into them;
// the code after each dispatch acts on what they wrote.
#pragma once

#include <sys/types.h>
#include <wayland-client.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/backends/backends.h"
#include "platform/windows.h"

struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

struct ShmBuffer {
  wl_buffer* buffer = nullptr;
  uint32_t* pixels = nullptr;
  size_t bytes = 0;
  int width = 0, height = 0;
  bool busy = false;  // the compositor still reads it
};

struct WaylandOutput {
  uint32_t name = 0;  // the compositor's global name
  wl_output* output = nullptr;
  zxdg_output_v1* xdgOutput = nullptr;
  int x = 0, y = 0;           // logical place in the layout
  int width = 0, height = 0;  // current mode, pixels
  int scale = 1;              // buffer pixels per surface unit
  bool rescaled = false;      // the scale changed since the surface followed it
  bool ready = false;         // its first "done" came
  bool gone = false;
  pid_t show = 0;  // the supervisor's show process on it; 0: none (yet, or any more)

  // The show's surface on it, its role and its size in surface units.
  HWND shown = nullptr;
  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layerSurface = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  int surfaceWidth = 0, surfaceHeight = 0;
  int toplevelWidth = 0, toplevelHeight = 0;  // a toplevel's, until its surface configure
  bool configurePending = false;              // a configure came, not yet acked
  uint32_t configureSerial = 0;
  int configureWidth = 0, configureHeight = 0;
  bool configured = false;
  bool closeAsked = false;  // the compositor asked the surface to close
  ShmBuffer buffers[2];
  bool redraw = false;  // both buffers were busy when a present came
};

struct WaylandSeat {
  wl_seat* seat = nullptr;
  wl_pointer* pointer = nullptr;
  wl_keyboard* keyboard = nullptr;
  xkb_context* context = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* keyState = nullptr;
  POINT cursor{0, 0};  // what the show sees, display pixels
  POINT anchor{0, 0};  // the surface position that stands for cursor
  POINT anchorCursor{0, 0};
  bool placing = false;  // entered: the next motion places the pointer
  WORD buttons = 0;      // MK_*
  bool cursorVisible = false;
  uint32_t enterSerial = 0;
  bool cursorDue = false;  // entered: the pointer's image is still to be set
};

struct WaylandClient {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  uint32_t compositorVersion = 1;
  wl_shm* shm = nullptr;
  xdg_wm_base* wmBase = nullptr;
  zwlr_layer_shell_v1* layerShell = nullptr;
  zxdg_output_manager_v1* outputManager = nullptr;
  WaylandSeat seat;
  // The supervisor's: every output; a show's: its own alone.
  std::vector<std::unique_ptr<WaylandOutput>> outputs;
  HostOptions options;
  bool lost = false;         // the connection broke: the compositor ended
  bool closePosted = false;  // the show was told to close
};
// The show's client record.
WaylandClient& Wayland();

// Binds an output and has its listeners record into its record, which the
// client's list takes; the xdg output too when the manager is bound.
WaylandOutput* BindOutput(WaylandClient& client, uint32_t name, uint32_t version);
void WatchXdgOutput(WaylandClient& client, WaylandOutput* output);
void ReleaseOutput(WaylandOutput& output);

// Binds the seat's pointer and keyboard and turns their events into window
// messages. Surface positions are multiplied by the output's scale into
// pixels.
void BindSeat(WaylandClient& client, uint32_t name, uint32_t version);
void ReleaseSeat(WaylandSeat& seat);
// What the seat's events left to do: the pointer's image on entering.
void SettleSeat(WaylandSeat& seat);
void SetSeatCursorVisible(WaylandSeat& seat, bool visible);
