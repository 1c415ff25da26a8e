// The pieces of the wayland host that its files share: the connection and
// the globals bound on it, the show surface's scale, and the seat's input.
#pragma once

#include <wayland-client.h>

#include <cstdint>

#include "platform/windows.h"

struct WaylandState {
  wl_display* display = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  wl_surface* surface = nullptr;  // the show's, while it exists
  int scale = 1;                  // buffer pixels per surface unit
  bool lost = false;              // the connection broke: the compositor ended
};
WaylandState& Wayland();

// Binds the seat's pointer and keyboard and turns their events into window
// messages. Surface positions are multiplied by the scale into pixels.
void BindSeat(wl_registry* registry, uint32_t name, uint32_t version);
void ReleaseSeat();
// The pointer's place in display pixels, as the show sees it.
POINT SeatCursor();
void SetSeatCursorVisible(bool visible);
