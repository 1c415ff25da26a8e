// The virtual display device: its framebuffer, what GetDeviceCaps and
// GetSystemMetrics report about it, and the screen and window device
// contexts (both cover the whole display at 0,0; the windows are full-screen).
#include "platform/gdi/display.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_internal.h"

namespace {

// Keeps one process-wide framebuffer, which drawing calls reach through Surface descriptors
// pointing straight into its pixel vector. The display is built on first use, so metrics and
// surfaces work without an earlier ConfigureDisplay. Releasing a window's DC runs the present
// hook, which can read the interim and damage marks set beforehand.
VirtualDisplay theDisplay;
unsigned generation = 0;
void (*presentHook)() = nullptr;
bool presentInterim = false;
bool presentDamaged = false;  // only presentDamage changed
RECT presentDamage{0, 0, 0, 0};

bool IsDisplayDepth(int depth) { return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24; }

}  // namespace

void ConfigureDisplay(int width, int height, int depth) {
  VirtualDisplay& d = theDisplay;
  d.width = std::max(width, 1);
  d.height = std::max(height, 1);
  d.depth = IsDisplayDepth(depth) ? depth : 24;
  d.stride = DeviceStride(d.width, d.depth);
  // This may move the buffer, so a Surface taken earlier must not be used afterwards.
  d.pixels.assign(size_t(d.stride) * size_t(d.height), 0);  // value 0 is black at every depth
  ++generation;
  ResetSystemPalette();
}

VirtualDisplay& TheDisplay() {
  // Sizes are clamped to at least 1, so an empty vector can only mean the display was never
  // configured.
  if (theDisplay.pixels.empty()) ConfigureDisplay(theDisplay.width, theDisplay.height, theDisplay.depth);
  return theDisplay;
}

unsigned DisplayGeneration() {
  // Forces the first configuration, so the count no longer equals a new palette's mappedFor of 0.
  TheDisplay();
  return generation;
}

Surface DisplaySurface() {
  VirtualDisplay& d = TheDisplay();
  return Surface{d.width, d.height, d.depth, d.stride, d.pixels.data(), FormatForDepth(d.depth)};
}

Surface TargetOf(HDC dc) {
  // A memory DC without a bitmap yields null bits, which callers test before drawing.
  if (dc->memory) return dc->bitmap ? dc->bitmap->AsSurface() : Surface{};
  return DisplaySurface();
}

void SetPresentHook(void (*present)()) { presentHook = present; }
void MarkPresentInterim() { presentInterim = true; }
bool PresentIsInterim() { return presentInterim; }
void MarkPresentDamage(const RECT& box) {
  presentDamaged = true;
  presentDamage = box;
}
bool PresentDamage(RECT* box) {
  // Without a mark the caller's box is left untouched.
  if (presentDamaged) *box = presentDamage;
  return presentDamaged;
}

int GetSystemMetrics(int index) {
  VirtualDisplay& d = TheDisplay();
  switch (index) {
    case SM_CXSCREEN: return d.width;
    case SM_CYSCREEN: return d.height;
    default: return 0;
  }
}

int GetDeviceCaps(HDC dc, int index) {
  if (!IsLiveDc(dc)) return 0;
  VirtualDisplay& d = TheDisplay();
  switch (index) {
    case BITSPIXEL: return d.depth;
    case PLANES: return 1;
    case LOGPIXELSX: return d.logPixelsX;
    case LOGPIXELSY: return d.logPixelsY;
    case SIZEPALETTE: return d.depth == 8 ? 256 : 0;
    // Depth 4 gives 1 << 4 = 16; depths 16 and 24 give -1.
    case NUMCOLORS: return d.depth == 8 ? 20 : d.depth <= 4 ? 1 << d.depth : -1;
    case HORZRES: return d.width;
    case VERTRES: return d.height;
    case RASTERCAPS: return RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | (d.depth == 8 ? RC_PALETTE : 0);
    default: return 0;
  }
}

HDC GetDC(HWND hwnd) { return NewDeviceContext(false, hwnd); }

int ReleaseDC(HWND hwnd, HDC dc) {
  if (!IsLiveDc(dc) || dc->memory) return 0;
  FreeDeviceContext(dc);
  if (hwnd && presentHook) presentHook();
  // Cleared only after the hook has read them; releasing a DC with a null window keeps them
  // pending.
  if (hwnd) presentInterim = presentDamaged = false;
  return 1;
}
