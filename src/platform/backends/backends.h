// The hosts the program runs on, each one complete record: how it starts and
// stops, its piece of the window layer (input pump, present, cursor, window
// shown and destroyed) and the controls its dialogs get. headless keeps the
// framebuffer in memory (input injected by tests and scripts, frames written
// as PNG files), sdl is a real borderless window over the desktop, x11
// draws into a window that a saver daemon hands us, and wayland covers one
// output of a Wayland compositor; lock-child draws for the screen lock. The
// launcher picks one.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dialog/dialog_controls.h"
#include "platform/window/window.h"

struct HostOptions {
  int depth = 24;
  int width = 1024;  // headless screen size
  int height = 768;
  std::string framesDir;  // headless: DIR/NNNN.png after each drawn picture
  int quitAfter = 0;      // headless: close after this many drawn pictures
  int fadeClockStep = 0;  // headless: the monotonic clock is ours, moved this many ms per frame shown
  unsigned long x11Window = 0;  // x11: the window to draw into
  bool x11Root = false;         // x11: draw into the root window
  RECT area{0, 0, 0, 0};        // sdl, x11 root: one monitor's part of the screen; empty: all of it
  uint32_t waylandOutput = 0;   // wayland: the compositor's name of the output; 0: the first
  bool xdgShell = false;        // wayland: a fullscreen toplevel even where layer-shell is offered
  int lockChannel = -1;         // lock-child: the socket to the lock process
};

struct Host {
  const char* name;
  // Opens the host and sizes the display; false with a message on stderr.
  bool (*start)(const HostOptions& options);
  // Closes it again; a non-zero exit status when the host failed on the way.
  int (*stop)();
  Backend window;
  DialogControlsFactory dialogControls;  // null: the headless set
};

const Host& HeadlessHost();
const Host& SdlHost();
const Host& X11Host();
const Host& WaylandHost();
// The lock's picture child: frames go to the lock process as memory files.
const Host& LockChildHost();

// Makes the host current for the window layer, the display and new dialogs.
void InstallHost(const Host& host);

// ---- headless ----------------------------------------------------------------
// Pictures presented; frames between two pictures (a fade's) apart.
int HeadlessPresentCount();
int HeadlessInterimPresentCount();
// The box the latest present changed, the whole screen when it gave none.
RECT HeadlessLastDamage();
// Positions are in screen pixels; keys is the MK_* state.
void InjectMouseMove(int x, int y, WORD keys);
void InjectKey(WORD virtualKey, BYTE character, bool alt = false);
// message: WM_LBUTTONDOWN, WM_RBUTTONDOWN or WM_MBUTTONDOWN (or their ups).
void InjectButton(UINT message, int x, int y, WORD keys);
// Foreground gained (true) or taken by another program (false).
void InjectActivate(bool active);
void SetHeadlessCursorPos(int x, int y);

// ---- x11 ----------------------------------------------------------------------
// Where the window drawn into lies on its screen, "WxH+X+Y"; empty before start.
std::string X11WindowPlace();
