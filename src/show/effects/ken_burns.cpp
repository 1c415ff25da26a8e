// Each frame lays the picture out again in an enlarged area and fetches
// only the rows and columns of the window shown.
#include "show/effects/ken_burns.h"

#include <algorithm>

#include "decode/exif.h"
#include "picture/display_mapper.h"
#include "picture/picture_store.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "shell/program.h"

namespace {

// The one motion there can be: StartKenBurns fills it, DrawKenBurnsFrame moves lastFrame on, and
// the rest stays fixed while the picture shows.
struct Motion {
  bool running = false;
  RECT area{0, 0, 0, 0};     // the layout's area, as the picture was drawn
  RECT picture{0, 0, 0, 0};  // its fitted rectangle, inclusive
  int direction = 0;
  int16_t logX = 96, logY = 96;
  int64_t start = 0, lastFrame = 0, length = 0;
};
Motion motion;

// Direction 0 is rightwards, and each step turns 45 degrees clockwise as seen on the screen, where
// y grows downwards: 2 is down, 4 left, 6 up.
constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// Place within the range, in thousandths: from one edge to the other, or
// held in the middle.
int64_t Place(int d, int64_t t) { return d > 0 ? t : d < 0 ? 1000 - t : 500; }

}  // namespace

KenBurnsView KenBurnsViewAt(int fittedWidth, int fittedHeight, int screenWidth, int screenHeight, int direction,
                            int64_t gone, int64_t length) {
  // The share of time gone in thousandths: 3000 of 10000 milliseconds gives 300. Past the end it
  // holds at 1000, and a length of 0 or less stays at the start.
  const int64_t t = length <= 0 ? 0 : std::clamp<int64_t>(gone * 1000 / length, 0, 1000);
  // At t 300 this is 1000 + 150 * 300 / 1000 = 1045.
  const int zoom = int(1000 + (kKenBurnsMaxZoom - 1000) * t / 1000);
  int dx = kDx[direction & 7], dy = kDy[direction & 7];
  const bool pictureTall = fittedHeight > fittedWidth, screenTall = screenHeight > screenWidth;
  if (pictureTall != screenTall) {
    // Movement across the short side is dropped. A direction with no part along the long side gets
    // one, so that the picture still moves: 0 (right) becomes down for a tall picture.
    if (pictureTall) dx = 0, dy = dy ? dy : 1;
    else dy = 0, dx = dx ? dx : 1;
  }
  return KenBurnsView{zoom, int(Place(dx, t)), int(Place(dy, t))};
}

bool StartKenBurns(HDC dc, const RECT& area, const RECT& picture, bool directPath, int32_t delaySeconds,
                   const std::string& name) {
  // Cleared before the checks, so a refusal also ends the previous picture's motion.
  motion.running = false;
  const int depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  if (gSaverOptions.Transition != kTransitionKenBurns || !directPath || (depth != 16 && depth != 24) ||
      delaySeconds <= 0)
    return false;
  motion.area = area;
  motion.picture = picture;
  // The file's name alone: the same picture in another folder moves alike.
  uint32_t hash = 2166136261u;
  // An FNV-1a hash. Where the name has no separator, npos + 1 wraps to 0 and the whole name is
  // taken. The cast keeps bytes above 127 from being sign-extended.
  for (char c : name.substr(name.find_last_of("\\/") + 1)) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  // The top three bits of the hash give a direction from 0 to 7.
  motion.direction = static_cast<int>(hash >> 29);
  motion.logX = static_cast<int16_t>(GetDeviceCaps(dc, LOGPIXELSX));
  motion.logY = static_cast<int16_t>(GetDeviceCaps(dc, LOGPIXELSY));
  motion.start = MonotonicMilliseconds();
  motion.lastFrame = motion.start - kKenBurnsFrameMilliseconds;  // the first frame is due at once
  motion.length = int64_t(delaySeconds) * 1000;
  motion.running = true;
  return true;
}

bool KenBurnsRunning() { return motion.running; }
void StopKenBurns() { motion.running = false; }

int KenBurnsFrameDueMilliseconds() {
  if (!motion.running) return -1;
  // With the last frame 10 milliseconds ago this is 24; an overdue frame gives 0, so that -1 keeps
  // its meaning of no motion.
  const int64_t left = motion.lastFrame + kKenBurnsFrameMilliseconds - MonotonicMilliseconds();
  return static_cast<int>(std::clamp<int64_t>(left, 0, kKenBurnsFrameMilliseconds));
}

bool DrawKenBurnsFrame(HDC dc) {
  const int64_t now = MonotonicMilliseconds();
  if (!motion.running || now - motion.lastFrame < kKenBurnsFrameMilliseconds) return false;
  // Set to now and not moved on by one interval, so frames missed during a delay are skipped, not
  // made up in a burst.
  motion.lastFrame = now;
  const Settings& s = gSettings;
  const RECT& p = motion.picture;
  // The rectangles are inclusive, hence the added 1 here and below.
  const int width = p.right - p.left + 1, height = p.bottom - p.top + 1;
  const int areaWidth = motion.area.right - motion.area.left + 1, areaHeight = motion.area.bottom - motion.area.top + 1;
  const KenBurnsView view =
      KenBurnsViewAt(width, height, areaWidth, areaHeight, motion.direction, now - motion.start, motion.length);
  // Layout is given 16-bit sizes, so the product is formed in 64 bits and capped: a side of 1920
  // at zoom 1045 gives 2006.
  auto scaled = [&view](int side) { return static_cast<int16_t>(std::min<int64_t>(int64_t(side) * view.zoom / 1000, 32767)); };
  // This lays out the shared store itself, and the enlarged layout stays in it after the frame.
  gPictureStore->Layout(scaled(areaWidth), scaled(areaHeight), motion.logX, motion.logY,
                        ComposeRotate(gPictureStore->UprightTurn, s.Rotate), s.ZoomFactor, s.AutoScale,
                        s.ShowComments);
  RECT out;
  gPictureStore->OutputRect(&out);
  // What lies beyond the window, as the layout enlarged the picture.
  const int rangeX = std::max(0, int(out.right - out.left + 1) - width);
  const int rangeY = std::max(0, int(out.bottom - out.top + 1) - height);
  // For a fitted width of 1440 enlarged to 1504, rangeX is 64, and placeX 300 starts the window 19
  // pixels in.
  const int x0 = out.left + rangeX * view.placeX / 1000, y0 = out.top + rangeY * view.placeY / 1000;
  // Keeps the window inside the layout where that comes out smaller than the fitted rectangle.
  const int w = std::min(width, int(out.right - x0 + 1)), h = std::min(height, int(out.bottom - y0 + 1));
  const int bpp = gPictureStore->BytesPerPixel();
  BITMAPINFOHEADER& header = RowBitmapInfo.header;
  header.biBitCount = static_cast<WORD>(8 * bpp);
  header.biWidth = w;
  header.biHeight = 1;
  header.biSizeImage = static_cast<DWORD>(w);
  // DIB_PAL_COLORS below takes colour table entries as indexes into the palette selected in dc, so
  // it must be selected before the rows go out.
  SelectPalette(dc, gMapperState.displayPalette, FALSE);
  // Each row passes through the one RowBuffer, so it has to be fetched, mapped and put on the
  // screen before the next is fetched.
  for (int i = 0; i < h; ++i) {
    gPictureStore->GetRow(static_cast<int16_t>(x0), static_cast<int16_t>(y0 + i), RowBuffer, static_cast<int16_t>(w));
    gDisplayMapper->MapRow(RowBuffer, static_cast<int16_t>(w), static_cast<int16_t>(bpp));
    SetDIBitsToDevice(dc, p.left, p.top + i, w, 1, 0, 0, 0, 1, RowBuffer, RowBitmapInfoPtr(), DIB_PAL_COLORS);
  }
  return true;
}
