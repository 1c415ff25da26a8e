// The virtual display: one framebuffer in the device's own format (1, 4, 8,
// 16 or 24 bits per pixel) plus, at 8 bits, the 256-entry system palette.
// The GDI calls draw into it; a backend presents it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/windows.h"

struct VirtualDisplay {
  int width = 1024;
  int height = 768;
  int depth = 24;   // bits per pixel: 1, 4, 8, 16 or 24
  int stride = 0;   // bytes per framebuffer row
  int logPixelsX = 96;
  int logPixelsY = 96;
  std::vector<uint8_t> pixels;
  PALETTEENTRY systemPalette[256];  // depth 8: what each pixel value shows
};

// Further GetDeviceCaps indices and raster capability bits it answers.
enum : int { HORZRES = 8, VERTRES = 10, NUMCOLORS = 24 };
enum : int { RC_BITBLT = 0x0001, RC_DI_BITMAP = 0x0080, RC_PALETTE = 0x0100, RC_DIBTODEV = 0x0200 };

// Makes (or remakes) the display; its contents start black and, at depth 8,
// the system palette holds only the 20 static colours. A depth other than
// 1, 4, 8, 16 or 24 gives 24; sizes below 1 give 1.
void ConfigureDisplay(int width, int height, int depth);
VirtualDisplay& TheDisplay();

// The screen as the viewer sees it: width x height x 3 bytes, red, green, blue.
std::vector<uint8_t> DisplayToRgb();
// One row of it: width x 3 bytes.
void DisplayRowToRgb(int y, uint8_t* out);
// The same row as width 32-bit pixels, 0xFFRRGGBB.
void DisplayRowToXrgb(int y, uint32_t* out);
bool WriteDisplayPng(const char* hostPath);

// Called when a window's device context is released, so a backend can
// present the framebuffer (and the headless one write a frame).
void SetPresentHook(void (*present)());
// The next present shows a frame between two pictures (of a fade), not a
// picture: hosts that count or write pictures can tell them apart. The mark
// holds for one ReleaseDC of a window's device context.
void MarkPresentInterim();
bool PresentIsInterim();
// The next present changed only this box of the screen (a clock's minute),
// so a backend may damage only that; without a mark the whole screen. The
// mark holds for one ReleaseDC of a window's device context.
void MarkPresentDamage(const RECT& box);
// The box of the present under way; false when it is the whole screen.
bool PresentDamage(RECT* box);
