// Fuzz target of caption text: the input as one UTF-8 line (ill-formed bytes,
// mixed directions, embeddings, overrides and isolates of any depth) measured
// and drawn opaque in the caption's font. The line is one cell high, and
// nothing outside its box may change.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gdi/display.h"
#include "platform/windows.h"

namespace {

// Room for a thousand nested embeddings and their ends, eight times the
// depth FriBidi keeps (125), so its overflow is reached; the 10,000-deep
// line is a unit test's, not a cost of every input here.
constexpr size_t kMaxInput = 8 * 1024;
constexpr int kWidth = 200, kHeight = 24, kCell = 14, kLeft = 3, kTop = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  // One font for the process, as a show keeps its faces and fallbacks.
  static const HFONT font = CreateFont(kCell, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
  ConfigureDisplay(kWidth, kHeight, 24);  // black
  HDC dc = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, font);
  const char* text = reinterpret_cast<const char*>(data);
  const DWORD extent = GetTextExtentUtf8(dc, text, int(size));
  const BOOL drawn = TextOutUtf8(dc, kLeft, kTop, text, int(size));
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  if (!drawn || HIWORD(extent) != kCell) std::abort();
  const int right = kLeft + LOWORD(extent);
  const std::vector<uint8_t> rgb = DisplayToRgb();
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool inside = x >= kLeft && x < right && y >= kTop && y < kTop + kCell;
      const uint8_t* p = &rgb[(size_t(y) * kWidth + size_t(x)) * 3];
      if (!inside && (p[0] | p[1] | p[2]) != 0) std::abort();
    }
  return 0;
}
