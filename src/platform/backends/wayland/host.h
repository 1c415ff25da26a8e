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
struct wp_viewporter;
struct wp_viewport;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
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
  int scale = 1;              // the output's whole scale (a fractional one rounded up)
  int logicalWidth = 0, logicalHeight = 0;  // xdg-output's size in surface units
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
  // Where offered: the viewport that maps the buffer's pixels onto the
  // surface's size, and the compositor's preferred scale, in 120ths.
  wp_viewport* viewport = nullptr;
  wp_fractional_scale_v1* fractionalScale = nullptr;
  int preferredScale = 0;
  double pixelsX = 1, pixelsY = 1;  // display pixels per surface unit
  int toplevelWidth = 0, toplevelHeight = 0;  // a toplevel's, until its surface configure
  bool configurePending = false;              // a configure came, not yet acked
  uint32_t configureSerial = 0;
  int configureWidth = 0, configureHeight = 0;
  bool configured = false;
  bool closeAsked = false;  // the compositor asked the surface to close
  ShmBuffer buffers[2];
  bool redraw = false;  // both buffers were busy when a present came
  // The frame callback of the last commit: while it is unanswered the show
  // is not being presented (hidden under a lock, its output off) and waits.
  wl_callback* frame = nullptr;
  // An overlay takes the keyboard only once the compositor has drawn it: a
  // show under a screen lock is never drawn, so it never takes a key the
  // locker is waiting for.
  bool drawn = false;         // a frame of the surface came
  bool keyboardTaken = false;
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
  std::vector<uint32_t> heldAtEnter;  // keys down when the keyboard's focus came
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
  wp_viewporter* viewporter = nullptr;
  wp_fractional_scale_manager_v1* fractionalScales = nullptr;
  bool layerShellOffered = false;  // the supervisor's: seen, not bound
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

// The surface's pixels: buffers at the output's own pixel size on every
// scale, shown 1:1 through a viewport (the preferred fractional scale, else
// xdg-output's logical size against the mode), else at the whole scale.
bool BindScaleGlobal(WaylandClient& client, const char* interface, uint32_t name, uint32_t version);
void ReleaseScaleGlobals(WaylandClient& client);
void WatchSurfaceScale(WaylandClient& client, WaylandOutput& output);
void ForgetSurfaceScale(WaylandOutput& output);
// The display's size in pixels for the surface's size (known) on the output,
// through its viewport or (without) at the whole scale.
void SurfacePixels(const WaylandOutput& output, int* width, int* height);
void PixelsThrough(const WaylandOutput& output, bool viewport, int* width, int* height);
// Before a buffer of the display's size is attached: how it maps onto the surface.
void SetSurfaceScale(const WaylandClient& client, WaylandOutput& output, int width, int height);
// What the compositor lacks for fractional scales to be drawn 1:1; null when nothing.
const char* MissingScaleProtocol(const WaylandClient& client);

// Closes GNOME Shell's Activities overview, where there is one.
void CloseShellOverview();

// Binds the seat's pointer and keyboard and turns their events into window
// messages. Surface positions are multiplied by the output's pixels per
// surface unit.
void BindSeat(WaylandClient& client, uint32_t name, uint32_t version);
void ReleaseSeat(WaylandSeat& seat);
// What the seat's events left to do: the pointer's image on entering.
void SettleSeat(WaylandSeat& seat);
void SetSeatCursorVisible(WaylandSeat& seat, bool visible);
