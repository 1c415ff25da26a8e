// The host backends behind the window layer's function table: headless
// (framebuffer in memory, input injected by tests and scripts), sdl (a real
// borderless window over the desktop) and x11 (drawing into a window that a
// saver daemon hands us).
#pragma once

#include "platform/window/window.h"

// Makes the backend current and routes the display's present hook to it.
void InstallBackend(const Backend* backend);

// ---- headless ------------------------------------------------------------------
const Backend* HeadlessBackend();
int HeadlessPresentCount();
// Positions are in screen pixels; keys is the MK_* state.
void InjectMouseMove(int x, int y, WORD keys);
void InjectKey(WORD virtualKey, BYTE character, bool alt = false);
// message: WM_LBUTTONDOWN, WM_RBUTTONDOWN or WM_MBUTTONDOWN (or their ups).
void InjectButton(UINT message, int x, int y, WORD keys);
// Foreground gained (true) or taken by another program (false).
void InjectActivate(bool active);
void SetHeadlessCursorPos(int x, int y);

// ---- sdl -------------------------------------------------------------------------
// Starts SDL video and sizes the display to the desktop at the given depth;
// false (with a message on stderr) when no display can be opened.
bool StartSdlBackend(int depth);
const Backend* SdlBackend();
void StopSdlBackend();

// ---- x11 embed ---------------------------------------------------------------------
// Draws into an existing X window (0: the root window); false when the
// display or window cannot be opened.
bool StartX11Backend(unsigned long windowId, bool root, int depth);
const Backend* X11Backend();
void StopX11Backend();
