// Handle bookkeeping for device contexts and drawing objects, the stock
// objects, and the calls that make, select and delete objects generally.
#include <unordered_set>

#include "platform/gdi/display.h"
#include "platform/gdi/gdi_internal.h"

namespace {

// Tracks live handles in two sets, one for device contexts and one for drawing objects, and calls
// taking a handle look it up there before using it. New contexts start with stock objects
// selected, and deleting an object puts stock ones back wherever it was in use. The sets hold
// plain pointers, so an entry must be erased before its object is freed.
std::unordered_set<HDC>& Dcs() {
  static std::unordered_set<HDC> dcs;
  return dcs;
}
std::unordered_set<HGDIOBJ>& Objects() {
  static std::unordered_set<HGDIOBJ> objects;
  return objects;
}

// A deleted brush, font or palette must not stay behind in a DC.
void DetachEverywhere(GdiObject* object) {
  // The replacements are stock objects, which DeleteObject refuses, so a context is not left
  // pointing at freed memory. Bitmaps need no case here, since DeleteObject turns away a selected
  // one.
  for (HDC dc : Dcs()) {
    if (dc->brush == object) dc->brush = StockBrush(WHITE_BRUSH);
    if (dc->font == object) dc->font = SystemFont();
    if (dc->palette == object) dc->palette = DefaultPalette();
  }
}

}  // namespace

void RegisterObject(GdiObject* object) { Objects().insert(object); }
// Only the pointer's value is looked up, without reading through it, so a handle that was already
// freed can be asked about.
bool IsLiveObject(HGDIOBJ object) { return object && Objects().count(object) != 0; }
void Unregister(HGDIOBJ object) { Objects().erase(object); }

HDC NewDeviceContext(bool memory, HWND window) {
  auto* dc = new DeviceContext;
  dc->memory = memory;
  dc->window = window;
  dc->brush = StockBrush(WHITE_BRUSH);
  dc->palette = DefaultPalette();
  dc->font = SystemFont();
  if (memory) {
    dc->bitmap = StockMonoBitmap();
  }
  Dcs().insert(dc);
  return dc;
}

void FreeDeviceContext(HDC dc) {
  // Without this the bitmap would still count as selected and DeleteObject would keep refusing it.
  // The comparison leaves alone a bitmap that is recorded as belonging to another context.
  if (dc->bitmap && dc->bitmap->selectedInto == dc) dc->bitmap->selectedInto = nullptr;
  Dcs().erase(dc);
  delete dc;
}

bool IsLiveDc(HDC dc) { return dc && Dcs().count(dc) != 0; }

std::vector<HDC> LiveDcs() { return std::vector<HDC>(Dcs().begin(), Dcs().end()); }

BrushObject* StockBrush(int index) {
  static BrushObject* white = nullptr;
  static BrushObject* black = nullptr;
  static BrushObject* hollow = nullptr;
  // Each slot is filled on the first request and reused afterwards, so repeated calls give the
  // same handle.
  auto make = [](BrushObject*& slot, COLORREF colour, bool isHollow) {
    if (!slot) {
      slot = Register(new BrushObject);
      slot->stock = true;
      slot->colour = colour;
      slot->hollow = isHollow;
    }
    return slot;
  };
  switch (index) {
    case WHITE_BRUSH: return make(white, RGB(255, 255, 255), false);
    case BLACK_BRUSH: return make(black, RGB(0, 0, 0), false);
    case NULL_BRUSH: return make(hollow, 0, true);
    default: return nullptr;
  }
}

// The 1x1 monochrome bitmap every new memory DC starts with. Shared, as on
// Windows; drawing into it is allowed and harmless.
BitmapObject* StockMonoBitmap() {
  static BitmapObject* bitmap = nullptr;
  if (!bitmap) {
    bitmap = Register(new BitmapObject);
    bitmap->stock = true;
    bitmap->width = bitmap->height = 1;
    bitmap->depth = 1;
    bitmap->stride = DeviceStride(1, 1);
    // One pixel needs one bit, but rows are padded to 2 bytes, so this holds 2 bytes.
    bitmap->bits.assign(bitmap->stride, 0);
  }
  return bitmap;
}

HGDIOBJ GetStockObject(int index) { return StockBrush(index); }

BOOL DeleteObject(HGDIOBJ object) {
  if (!IsLiveObject(object) || object->stock) return FALSE;
  if (object->kind == ObjectKind::Bitmap && static_cast<BitmapObject*>(object)->selectedInto) return FALSE;
  // Slots are given back while the palette still exists; the contexts are then detached and the
  // handle unregistered before the memory goes.
  if (object->kind == ObjectKind::Palette) ReleasePaletteSlots(static_cast<PaletteObject*>(object));
  DetachEverywhere(object);
  Unregister(object);
  delete object;
  return TRUE;
}

HDC CreateCompatibleDC(HDC dc) {
  if (dc && !IsLiveDc(dc)) return nullptr;
  // The given context is only checked. The new one starts on the 1x1 monochrome bitmap whatever
  // the display's depth, so select a bitmap before drawing anything larger.
  return NewDeviceContext(true, nullptr);
}

BOOL DeleteDC(HDC dc) {
  // Display contexts are refused here and end through ReleaseDC, which in turn refuses memory
  // ones.
  if (!IsLiveDc(dc) || !dc->memory) return FALSE;
  FreeDeviceContext(dc);
  return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (!IsLiveDc(dc) || !IsLiveObject(object)) return nullptr;
  switch (object->kind) {
    case ObjectKind::Brush: {
      // The previous brush is returned, not freed, so the caller can select it again later.
      HGDIOBJ previous = dc->brush;
      dc->brush = static_cast<BrushObject*>(object);
      return previous;
    }
    case ObjectKind::Font: {
      HGDIOBJ previous = dc->font;
      dc->font = static_cast<FontObject*>(object);
      return previous;
    }
    case ObjectKind::Bitmap: return SelectBitmap(dc, static_cast<BitmapObject*>(object));
    case ObjectKind::Palette: return nullptr;  // palettes go through SelectPalette
  }
  return nullptr;
}
