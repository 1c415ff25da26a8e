// The virtual display put into an X drawable a strip of rows at a time, so
// that presenting keeps no whole-screen copy beside the framebuffer (the X
// server holds the shown one).
#pragma once

#include <X11/Xlib.h>

// Puts the display at (left, top) of the drawable, whose visual and depth
// are given (TrueColor or DirectColor visuals of depth 15 to 32, the latter with the server's ramp). False when the strip
// image cannot be made.
bool PutDisplayInStrips(Display* xdisplay, Drawable target, GC gc, Visual* visual, int depth, int left, int top);
