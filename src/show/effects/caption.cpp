// Captions: the text from the picture's facts, drawn transparent in the
// pinned sans-serif face, first dark at the eight neighbouring offsets (the
// outline), then white on top.
#include "show/effects/caption.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace {

// The outline's width: a twelfth of the text height, at least one pixel.
int OutlineWidth(int height) { return std::max(1, height / 12); }

// The comparisons are strict, so boxes that merely share an edge do not meet: one ending at x 100
// and one starting at x 100 are apart.
bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path under the root, letter case of the root ignored; the whole path
// when it does not lie under it.
std::string UnderRoot(const std::string& path, const std::string& root) {
  // A path no longer than the root cannot have anything under it. The size check also keeps the
  // loop's path[i] within the text.
  if (root.empty() || path.size() <= root.size()) return path;
  for (size_t i = 0; i < root.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(path[i])) != std::toupper(static_cast<unsigned char>(root[i])))
      return path;
  return path.substr(root.size());
}

}  // namespace

std::string FormatDateTaken(const char* exifDate, const std::locale& locale) {
  // A full date and time, such as 2004:07:15 18:30:00, has exactly 19 characters; null and empty
  // texts end here too.
  if (!exifDate || std::char_traits<char>::length(exifDate) != 19) return std::string();
  std::tm when{};
  std::istringstream in(exifDate);
  // Reading goes by the classic locale whatever the global one is; the caller's locale shapes only
  // the output.
  in.imbue(std::locale::classic());
  in >> std::get_time(&when, "%Y:%m:%d %H:%M:%S");
  // A value out of range, such as month 13, also sets the fail state, so it gives an empty text.
  if (in.fail()) return std::string();
  std::ostringstream out;
  out.imbue(locale);
  out << std::put_time(&when, "%x");
  return out.str();
}

std::string CaptionText(int mode, const char* exifDate, const std::string& path, const std::string& root,
                        const std::locale& locale) {
  const std::string date = (mode == 1 || mode == 3) ? FormatDateTaken(exifDate, locale) : std::string();
  std::string text;
  if (mode == 1) text = date;
  if (mode == 2) text = FileNameOf(path);
  // Without a date mode 3 still names the picture, while mode 1 stays empty and DrawCaption then
  // draws nothing.
  if (mode == 3) text = date.empty() ? UnderRoot(path, root) : date + "   " + UnderRoot(path, root);
  return text;
}

const std::locale& UserTimeLocale() {
  // The environment is read once, at the first call; later changes to the variables have no
  // effect.
  static const std::locale chosen = [] {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
      const char* value = std::getenv(name);
      if (!value || !*value) continue;
      try {
        return std::locale(value);
      } catch (const std::runtime_error&) {
        // The break leaves the whole loop, so a name that fails in LC_ALL does not lead on to
        // LC_TIME or LANG.
        break;  // a locale that is not installed: dates as the C locale writes them
      }
    }
    return std::locale::classic();
  }();
  return chosen;
}

// Adding 500 rounds to the nearest pixel: 1080 gives 27500 / 1000 = 27, while 400 gives 10 and is
// raised to 12.
int CaptionHeight(int screenHeight) { return std::max(12, (screenHeight * 25 + 500) / 1000); }

RECT DrawCaption(HDC dc, const RECT& client, const std::string& text, const RECT& avoid) {
  const int depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  if (text.empty() || (depth != 16 && depth != 24)) return RECT{0, 0, 0, 0};
  const int height = CaptionHeight(client.bottom - client.top);
  HFONT font = CreateFont(height, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
  HGDIOBJ previous = SelectObject(dc, font);
  const int length = static_cast<int>(text.size());
  const DWORD extent = GetTextExtent(dc, text.c_str(), length);
  const int outline = OutlineWidth(height), margin = height / 2 + outline;
  // The outline cancels out of the margin, so the box, outline included, stands height / 2 from
  // the left and bottom edges: 13 pixels at height 27.
  RECT box{client.left + margin - outline, client.bottom - margin - HIWORD(extent) - outline, 0, 0};
  box.right = box.left + LOWORD(extent) + 2 * outline;
  box.bottom = box.top + HIWORD(extent) + 2 * outline;
  if (avoid.right > avoid.left && Overlap(box, avoid)) {
    const int shift = avoid.right + margin - box.left;
    box.left += shift;
    box.right += shift;
  }
  const int x = box.left + outline, y = box.top + outline;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(24, 24, 24));
  // Stepping by the outline's width visits just -outline, 0 and outline on each axis. The width
  // must be at least 1, or the loops would not end.
  for (int dy = -outline; dy <= outline; dy += outline)
    for (int dx = -outline; dx <= outline; dx += outline)
      if (dx || dy) TextOut(dc, x + dx, y + dy, text.c_str(), length);
  SetTextColor(dc, RGB(255, 255, 255));
  TextOut(dc, x, y, text.c_str(), length);
  SetBkMode(dc, OPAQUE);
  SetTextColor(dc, RGB(0, 0, 0));
  // The font has to be out of the device context before it is deleted.
  SelectObject(dc, previous);
  DeleteObject(font);
  return box;
}
