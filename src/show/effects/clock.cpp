// The clock; see clock.h. The box is measured from the lines' extents, the
// screen under it copied into a bitmap of its own before the text goes on,
// and copied back before the next minute's text.
#include "show/effects/clock.h"

#include <algorithm>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "show/effects/caption.h"

namespace {

std::tm LocalTime(int32_t seconds) {
  const time_t when = seconds;
  std::tm local{};
  localtime_r(&when, &local);
  return local;
}

std::string Put(const std::tm& when, const char* format, const std::locale& locale) {
  std::ostringstream out;
  out.imbue(locale);
  out << std::put_time(&when, format);
  return out.str();
}

// "%X" with its seconds taken out: written at :00 and :59, the two texts part
// at the seconds' digits; those go with the separator before them.
std::string TimeWithoutSeconds(std::tm when, const std::locale& locale) {
  // Only the seconds differ between the two texts, so the first place where they part is the tens
  // digit of the seconds, wherever the locale puts it.
  when.tm_sec = 0;
  const std::string at0 = Put(when, "%X", locale);
  when.tm_sec = 59;
  const std::string at59 = Put(when, "%X", locale);
  // Texts of unequal length cannot be compared place by place; the time is then shown with its
  // seconds at 00.
  if (at0.size() != at59.size()) return at0;
  size_t first = 0;
  while (first < at0.size() && at0[first] == at59[first]) ++first;
  // Equal texts have no seconds to take out and end here with first at their size. With first at 0
  // there is no separator before the digits to remove.
  if (first + 2 > at0.size() || first == 0) return at0;
  // For 02:05:00 PM first is 6: the five characters 02:05 stay, the colon and both digits go, and
  // the rest from place 8, the PM with its space, is joined on.
  return at0.substr(0, first - 1) + at0.substr(first + 2);
}

int ShadowOf(int height) { return std::max(2, height / 16); }

}  // namespace

std::vector<std::string> ClockLines(int mode, int32_t seconds, const std::locale& locale) {
  if (mode <= 0) return {};
  const std::tm when = LocalTime(seconds);
  std::vector<std::string> lines{TimeWithoutSeconds(when, locale)};
  if (mode >= 2) lines.push_back(Put(when, "%x", locale));
  return lines;
}

POINT ClockDrift(int32_t seconds) {
  const int hour = static_cast<int>((static_cast<int64_t>(seconds) / 3600) % 12);
  // Twelve places in a grid of four by three, 3 pixels apart: hour 5 gives x 3 and y 3, and the
  // farthest is x 9, y 6.
  return POINT{(hour % 4) * 3, (hour / 4) * 3};
}

RECT ClockFace::Measure(HDC dc, const RECT& client, const std::vector<std::string>& lines, int32_t now,
                        int* height) const {
  *height = std::max(16, static_cast<int>((client.bottom - client.top) / 9));
  int width = 0, tall = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Draw makes its fonts by the same rule, full height for the first line and half for the rest;
    // the two must agree or the text would not fit the box.
    HFONT font = CreateFont(i == 0 ? *height : *height / 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
    HGDIOBJ previous = SelectObject(dc, font);
    const DWORD extent = GetTextExtent(dc, lines[i].c_str(), static_cast<int>(lines[i].size()));
    SelectObject(dc, previous);
    DeleteObject(font);
    width = std::max<int>(width, LOWORD(extent));
    tall += HIWORD(extent);
  }
  const int shadow = ShadowOf(*height), margin = *height / 3;
  const POINT drift = ClockDrift(now);
  RECT box;
  // The box hangs from its right edge, so drift moves it left and down, and a wider text grows
  // leftwards.
  box.right = client.right - margin - drift.x;
  box.left = box.right - width - shadow;
  box.top = client.top + margin + drift.y;
  box.bottom = box.top + tall + shadow;
  return box;
}

RECT ClockFace::Draw(HDC dc, const RECT& client, int mode, int32_t now) {
  // Frees what an earlier Draw kept. It also resets the box and the minute, so an early return
  // below leaves the clock marked as not shown.
  Forget();
  const int depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  const std::vector<std::string> lines = ClockLines(mode, now, UserTimeLocale());
  if (lines.empty() || (depth != 16 && depth != 24)) return RECT{0, 0, 0, 0};
  int height = 0;
  box_ = Measure(dc, client, lines, now, &height);
  const int w = box_.right - box_.left, h = box_.bottom - box_.top;
  keptDc_ = CreateCompatibleDC(dc);
  // Made to match dc and not keptDc_: a new memory context holds a monochrome bitmap, and a bitmap
  // matched to that would lose the colours.
  kept_ = CreateCompatibleBitmap(dc, w, h);
  previous_ = SelectObject(keptDc_, kept_);
  // The copy must come before any text, or Redraw would put old digits back as part of the
  // picture.
  BitBlt(keptDc_, 0, 0, w, h, dc, box_.left, box_.top, SRCCOPY);
  const int shadow = ShadowOf(height);
  SetBkMode(dc, TRANSPARENT);
  int y = box_.top;
  for (size_t i = 0; i < lines.size(); ++i) {
    HFONT font = CreateFont(i == 0 ? height : height / 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
    HGDIOBJ previous = SelectObject(dc, font);
    const int length = static_cast<int>(lines[i].size());
    const DWORD extent = GetTextExtent(dc, lines[i].c_str(), length);
    const int x = box_.right - shadow - LOWORD(extent);  // lines stand flush right
    SetTextColor(dc, RGB(16, 16, 16));
    // The shadow goes first so that the white text covers it. Its right end falls on box_.right,
    // within the kept area.
    TextOut(dc, x + shadow, y + shadow, lines[i].c_str(), length);
    SetTextColor(dc, RGB(255, 255, 255));
    TextOut(dc, x, y, lines[i].c_str(), length);
    SelectObject(dc, previous);
    DeleteObject(font);
    y += HIWORD(extent);
  }
  SetBkMode(dc, OPAQUE);
  SetTextColor(dc, RGB(0, 0, 0));
  // Counted in whole minutes of now, not as the minute within the hour.
  shownMinute_ = now / 60;
  return box_;
}

RECT ClockFace::Redraw(HDC dc, const RECT& client, int mode, int32_t now) {
  if (!keptDc_) return RECT{0, 0, 0, 0};
  // Copied because Draw calls Forget, which clears box_.
  const RECT old = box_;
  // The old background has to be back on the screen before Draw copies the screen anew.
  BitBlt(dc, old.left, old.top, old.right - old.left, old.bottom - old.top, keptDc_, 0, 0, SRCCOPY);
  const RECT now_ = Draw(dc, client, mode, now);
  // Nothing was drawn this time, as when mode is 0, but the old clock was wiped, so its box still
  // counts as damaged.
  if (now_.right <= now_.left) return old;
  // The smallest rectangle around both boxes, which can differ by the hour's drift or the text's
  // width.
  return RECT{std::min(old.left, now_.left), std::min(old.top, now_.top), std::max(old.right, now_.right),
              std::max(old.bottom, now_.bottom)};
}

void ClockFace::Forget() {
  if (keptDc_) {
    // A bitmap still selected in a device context cannot be deleted, so the first one goes back
    // in. The screen itself is not restored here; Redraw does that before it comes to this.
    SelectObject(keptDc_, previous_);
    DeleteObject(kept_);
    DeleteDC(keptDc_);
  }
  keptDc_ = nullptr;
  kept_ = nullptr;
  previous_ = nullptr;
  box_ = RECT{0, 0, 0, 0};
  shownMinute_ = -1;
}
