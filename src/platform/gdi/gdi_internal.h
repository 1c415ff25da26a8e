// What the GDI files share and nobody else sees: the drawing objects behind
// the handles, the device context record, and the framebuffer descriptor
// with its table of drawing primitives for one pixel depth.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/windows.h"

// One framebuffer: the display's or a device bitmap's bytes, rows padded as
// the format asks, plus the primitives that know how its pixels are stored.
struct PixelFormat;
struct Surface {
  int width = 0;
  int height = 0;
  int depth = 0;
  int stride = 0;
  uint8_t* bits = nullptr;
  const PixelFormat* format = nullptr;
};

// The primitives of one depth. Device values are the bytes a pixel holds
// read as a number: a bit, a nibble, an index, an RGB565 word or 0xRRGGBB
// packed as B | G << 8 | R << 16.
struct PixelFormat {
  int depth;
  uint32_t (*fromRgb)(COLORREF colour);  // nearest device value
  COLORREF (*toRgb)(uint32_t value);     // what the value shows
  uint32_t (*get)(const Surface& s, int x, int y);
  void (*putValues)(Surface& s, int x, int y, const uint32_t* values, int count);
  void (*putBgr)(Surface& s, int x, int y, const uint8_t* bgr, int count);
  void (*fill)(Surface& s, int x, int y, int count, uint32_t value);
};

// Null for a depth the display cannot have.
const PixelFormat* FormatForDepth(int depth);
// Bytes per row of a device bitmap: padded to 2 bytes as Windows does.
int DeviceStride(int width, int depth);

enum class ObjectKind { Brush, Bitmap, Palette, Font };

struct GdiObject {
  ObjectKind kind;
  bool stock = false;
  explicit GdiObject(ObjectKind k) : kind(k) {}
  virtual ~GdiObject() = default;
};

struct BrushObject : GdiObject {
  bool hollow = false;
  COLORREF colour = 0;
  BrushObject() : GdiObject(ObjectKind::Brush) {}
};

struct BitmapObject : GdiObject {
  int width = 0, height = 0, depth = 1, stride = 0;
  std::vector<uint8_t> bits;
  HDC selectedInto = nullptr;
  BitmapObject() : GdiObject(ObjectKind::Bitmap) {}
  Surface AsSurface();
};

struct PaletteObject : GdiObject {
  std::vector<PALETTEENTRY> entries;
  std::vector<uint32_t> deviceValues;  // entry -> device value
  unsigned mappedFor = 0;              // display generation deviceValues were made for
  PaletteObject() : GdiObject(ObjectKind::Palette) {}
};

struct FontObject : GdiObject {
  int height = 0;        // cell height in pixels
  std::string faceName;
  std::string filePath;  // the font file chosen for the face name
  int faceIndex = 0;
  void* face = nullptr;  // the FreeType face, opened on first use
  // Faces fontconfig chose for characters the face lacks, one per file, and
  // which of them draws each such character (null: none does).
  std::vector<std::pair<std::string, void*>> fallbackFaces;
  std::unordered_map<uint32_t, void*> fallbackFor;
  FontObject() : GdiObject(ObjectKind::Font) {}
  ~FontObject() override;
};

struct DeviceContext {
  bool memory = false;          // false: the display itself
  HWND window = nullptr;
  BitmapObject* bitmap = nullptr;  // memory DC: the selected bitmap
  BrushObject* brush = nullptr;
  PaletteObject* palette = nullptr;
  bool paletteBackground = false;
  FontObject* font = nullptr;
  COLORREF textColour = RGB(0, 0, 0);
  COLORREF backColour = RGB(255, 255, 255);
  bool transparentText = false;  // SetBkMode TRANSPARENT
};

// The surface a DC draws on: the display or its selected bitmap.
Surface TargetOf(HDC dc);
Surface DisplaySurface();

// Stock objects, made on first use and never deleted.
BrushObject* StockBrush(int index);
PaletteObject* DefaultPalette();
FontObject* SystemFont();
BitmapObject* StockMonoBitmap();

// The system palette of an 8-bit display.
void ResetSystemPalette();
uint8_t NearestSystemColour(COLORREF colour);
// Entry -> device value of a palette for the current display, made for it
// when the display changed since.
const std::vector<uint32_t>& PaletteMap(PaletteObject* palette);
void ReleasePaletteSlots(PaletteObject* palette);

// Fills a rectangle (right and bottom exclusive) clipped to the surface.
void FillSurface(Surface& s, const RECT& rect, COLORREF colour);

// Selects a bitmap into a memory DC; the previous one, or null when refused.
HGDIOBJ SelectBitmap(HDC dc, BitmapObject* bitmap);

// Counts ConfigureDisplay calls, so maps made for an older display are redone.
unsigned DisplayGeneration();

// Handle bookkeeping: a handle not made here, or already freed, is refused.
HDC NewDeviceContext(bool memory, HWND window);
void FreeDeviceContext(HDC dc);
bool IsLiveDc(HDC dc);
std::vector<HDC> LiveDcs();
bool IsLiveObject(HGDIOBJ object);
void Unregister(HGDIOBJ object);
// The object behind a handle when it is live and of that kind, else null.
template <class T>
T* As(HGDIOBJ object, ObjectKind kind) {
  return IsLiveObject(object) && object->kind == kind ? static_cast<T*>(object) : nullptr;
}
void RegisterObject(GdiObject* object);
template <class T>
T* Register(T* object) {
  RegisterObject(object);
  return object;
}

inline COLORREF ColourOf(BYTE r, BYTE g, BYTE b) { return RGB(r, g, b); }
inline BYTE RedOf(COLORREF c) { return BYTE(c & 0xFF); }
inline BYTE GreenOf(COLORREF c) { return BYTE((c >> 8) & 0xFF); }
inline BYTE BlueOf(COLORREF c) { return BYTE((c >> 16) & 0xFF); }
