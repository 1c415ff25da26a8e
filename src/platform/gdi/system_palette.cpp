// The 8-bit display's system palette (20 static colours, 236 free slots)
// and logical palettes: creation, selection and realisation, which decides
// the device value each palette entry stands for.
#include <algorithm>

#include "platform/gdi/display.h"
#include "platform/gdi/gdi_internal.h"

namespace {

constexpr int kSlots = 256;
constexpr int kStaticLow = 10;    // statics at 0..9
constexpr int kStaticHigh = 246;  // and at 246..255

const PALETTEENTRY kStatics[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

PaletteObject* slotOwner[kSlots];  // free slots: the palette holding them, or null
uint32_t paletteVersion = 1;       // bumped whenever a slot changes colour or owner

bool IsStatic(int slot) { return slot < kStaticLow || slot >= kStaticHigh; }
bool InUse(int slot) { return IsStatic(slot) || slotOwner[slot]; }
int StaticSlot(int n) { return n < kStaticLow ? n : n - 20 + kSlots; }

COLORREF SlotColour(int slot) {
  const PALETTEENTRY& e = TheDisplay().systemPalette[slot];
  return RGB(e.peRed, e.peGreen, e.peBlue);
}

int Distance(COLORREF a, COLORREF b) {
  int dr = RedOf(a) - RedOf(b), dg = GreenOf(a) - GreenOf(b), db = BlueOf(a) - BlueOf(b);
  return dr * dr + dg * dg + db * db;
}

uint8_t SearchNearest(COLORREF colour) {
  int best = 0, bestDistance = Distance(colour, SlotColour(0));
  for (int slot = 1; slot < kSlots && bestDistance; ++slot) {
    if (!InUse(slot)) continue;
    int d = Distance(colour, SlotColour(slot));
    if (d < bestDistance) best = slot, bestDistance = d;
  }
  return uint8_t(best);
}

int ExactSlot(COLORREF colour) {
  for (int slot = 0; slot < kSlots; ++slot)
    if (InUse(slot) && SlotColour(slot) == colour) return slot;
  return -1;
}

int TakeFreeSlot(PaletteObject* owner, const PALETTEENTRY& e) {
  for (int slot = kStaticLow; slot < kStaticHigh; ++slot) {
    if (slotOwner[slot]) continue;
    slotOwner[slot] = owner;
    TheDisplay().systemPalette[slot] = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, 0};
    ++paletteVersion;
    return slot;
  }
  return -1;
}

// The default palette stands for the statics; every other palette, until
// realised, for the nearest colours in use.
void MapUnrealised(PaletteObject* palette) {
  const Surface display = DisplaySurface();
  palette->deviceValues.resize(palette->entries.size());
  for (size_t i = 0; i < palette->entries.size(); ++i) {
    const PALETTEENTRY& e = palette->entries[i];
    if (palette == DefaultPalette() && display.depth == 8)
      palette->deviceValues[i] = StaticSlot(int(i));
    else
      palette->deviceValues[i] = display.format->fromRgb(RGB(e.peRed, e.peGreen, e.peBlue));
  }
  palette->mappedFor = DisplayGeneration();
}

// Device value of one entry; returns whether it took a new slot.
bool RealiseEntry(PaletteObject* palette, size_t i) {
  const PALETTEENTRY& e = palette->entries[i];
  const COLORREF colour = RGB(e.peRed, e.peGreen, e.peBlue);
  uint32_t& value = palette->deviceValues[i];
  if (e.peFlags & PC_EXPLICIT) {
    value = e.peRed;  // the entry names a system palette index
    return false;
  }
  if (value < kSlots && slotOwner[value] == palette && SlotColour(int(value)) == colour) return false;
  if (!(e.peFlags & PC_NOCOLLAPSE)) {
    int slot = ExactSlot(colour);
    if (slot >= 0) {
      value = uint32_t(slot);
      return false;
    }
  }
  int slot = TakeFreeSlot(palette, e);
  if (slot >= 0) {
    value = uint32_t(slot);
    return true;
  }
  value = SearchNearest(colour);
  return false;
}

}  // namespace

void ResetSystemPalette() {
  PALETTEENTRY* system = TheDisplay().systemPalette;
  for (int slot = 0; slot < kSlots; ++slot) {
    system[slot] = PALETTEENTRY{0, 0, 0, 0};
    slotOwner[slot] = nullptr;
  }
  for (int n = 0; n < 20; ++n) system[StaticSlot(n)] = kStatics[n];
  ++paletteVersion;
}

// Exact search, remembered in a small cache until the system palette changes.
uint8_t NearestSystemColour(COLORREF colour) {
  struct Memo {
    uint32_t version;
    COLORREF colour;
    uint8_t slot;
  };
  static Memo memo[4096];
  Memo& m = memo[(colour ^ (colour >> 12) ^ (colour >> 20)) & 4095];
  if (m.version != paletteVersion || m.colour != colour) m = Memo{paletteVersion, colour, SearchNearest(colour)};
  return m.slot;
}

void ReleasePaletteSlots(PaletteObject* palette) {
  for (int slot = kStaticLow; slot < kStaticHigh; ++slot) {
    if (slotOwner[slot] != palette) continue;
    slotOwner[slot] = nullptr;  // the colour stays until another palette takes the slot
    ++paletteVersion;
  }
}

const std::vector<uint32_t>& PaletteMap(PaletteObject* palette) {
  if (palette->mappedFor != DisplayGeneration()) MapUnrealised(palette);
  return palette->deviceValues;
}

PaletteObject* DefaultPalette() {
  static PaletteObject* palette = nullptr;
  if (!palette) {
    palette = Register(new PaletteObject);
    palette->stock = true;
    palette->entries.assign(kStatics, kStatics + 20);
  }
  return palette;
}

HPALETTE CreatePalette(const LOGPALETTE* logical) {
  if (!logical || logical->palVersion != 0x300 || logical->palNumEntries == 0 || logical->palNumEntries > 1024)
    return nullptr;
  auto* palette = new PaletteObject;
  const PALETTEENTRY* entries = logical->palPalEntry;
  palette->entries.assign(entries, entries + logical->palNumEntries);
  return Register(palette);
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground) {
  auto* chosen = As<PaletteObject>(palette, ObjectKind::Palette);
  if (!IsLiveDc(dc) || !chosen) return nullptr;
  HPALETTE previous = dc->palette;
  dc->palette = chosen;
  dc->paletteBackground = forceBackground != FALSE;
  return previous;
}

// Foreground realisation reclaims the slots of other palettes (one picture
// shows at a time); background realisation only uses slots nobody holds.
UINT RealizePalette(HDC dc) {
  if (!IsLiveDc(dc)) return 0;
  PaletteObject* palette = dc->palette;
  PaletteMap(palette);
  if (DisplaySurface().depth != 8 || palette == DefaultPalette()) return 0;
  if (!dc->paletteBackground) {
    for (int slot = kStaticLow; slot < kStaticHigh; ++slot)
      if (slotOwner[slot] && slotOwner[slot] != palette) slotOwner[slot] = nullptr;
    ++paletteVersion;
  }
  UINT taken = 0;
  for (size_t i = 0; i < palette->entries.size(); ++i) taken += RealiseEntry(palette, i) ? 1 : 0;
  return taken;
}
