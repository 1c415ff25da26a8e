// Once per picture the enlarged picture of the last frame (115%) is fetched
// from the store through its area filter into a level; each later frame
// is a bilinear fetch of its window from that level, in bands on helper
// threads (as many as the processors the process may use allow), each band
// drawn by the show's thread as soon as it is done. The first frame (the
// picture as fitted) and pictures of palette indices go through the store.
#include "show/effects/ken_burns.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "decode/exif.h"
#include "picture/bilinear.h"
#include "picture/display_mapper.h"
#include "picture/picture_store.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "shell/program.h"
#include "show/effects/band_workers.h"

namespace {

struct Motion {
  bool running = false;
  RECT area{0, 0, 0, 0};     // the layout's area, as the picture was drawn
  RECT picture{0, 0, 0, 0};  // its fitted rectangle, inclusive
  int direction = 0;
  int16_t logX = 96, logY = 96;
  int64_t start = 0, lastFrame = 0, length = 0;
  // The picture at the largest zoom, mapped for the display: every frame but
  // the first comes from it. Empty when the store draws each frame.
  BilinearLevel level;
  BilinearAxis columns, rows;
  std::vector<uint8_t> frame;  // one frame, rows bottom up as a DIB
  std::vector<std::vector<uint8_t>> scratch;  // one blended row per band
};
Motion motion;
BandWorkers workers;
bool useLevel = true;

// Rows a band holds at least, and helpers at most: beyond these the bands
// wait on memory, not on processors.
constexpr int kBandRows = 64;
constexpr int kMaxHelpers = 8;

constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// Place within the range, in thousandths: from one edge to the other, or
// held in the middle.
int64_t Place(int d, int64_t t) { return d > 0 ? t : d < 0 ? 1000 - t : 500; }

int16_t Zoomed(int side, int zoom) { return static_cast<int16_t>(std::min<int64_t>(int64_t(side) * zoom / 1000, 32767)); }

// Lays the store out for the area enlarged by zoom / 1000.
void LayOut(int zoom) {
  const Settings& s = gSettings;
  const int areaWidth = motion.area.right - motion.area.left + 1, areaHeight = motion.area.bottom - motion.area.top + 1;
  gPictureStore->Layout(Zoomed(areaWidth, zoom), Zoomed(areaHeight, zoom), motion.logX, motion.logY,
                        ComposeRotate(gPictureStore->UprightTurn, s.Rotate), s.ZoomFactor, s.AutoScale,
                        s.ShowComments);
}

// The enlarged picture of the last frame, mapped as the store's rows are.
void MakeLevel() {
  motion.level = BilinearLevel{};
  if (gPictureStore->BytesPerPixel() != 3) return;  // indices do not mix
  LayOut(kKenBurnsMaxZoom);
  RECT out;
  gPictureStore->OutputRect(&out);
  const int width = out.right - out.left + 1, height = out.bottom - out.top + 1;
  if (width < 2 || height < 2 || size_t(width) * 3 > sizeof RowBuffer || !motion.level.Allocate(width, height)) return;
  for (int y = 0; y < height; ++y) {
    gPictureStore->GetRow(static_cast<int16_t>(out.left), static_cast<int16_t>(out.top + y), RowBuffer,
                          static_cast<int16_t>(width));
    gDisplayMapper->MapRow(RowBuffer, static_cast<int16_t>(width), 3);
    std::memcpy(motion.level.Row(y), RowBuffer, size_t(width) * 3);
  }
  motion.level.FinishEdges();
}

// Output positions first..first+count-1 of a window starting at `offset` in
// a picture `enlarged` long, read from a level `levelLength` long: pixel
// centres onto pixel centres.
void MakeAxis(int count, int offset, int enlarged, int levelLength, BilinearAxis* axis) {
  const int64_t step = (int64_t(levelLength) << 16) / enlarged;
  const int64_t start = ((int64_t(2 * offset + 1) * levelLength - enlarged) << 16) / (2 * int64_t(enlarged));
  MakeBilinearAxis(count, start, step, levelLength, axis);
}

// A frame from the level: the window's columns and rows, fetched in bands
// by the helpers, each band drawn as soon as it is there.
bool DrawFromLevel(HDC dc, const RECT& out, int x0, int y0, int w, int h) {
  const int enlargedWidth = out.right - out.left + 1, enlargedHeight = out.bottom - out.top + 1;
  MakeAxis(w, x0 - out.left, enlargedWidth, motion.level.width, &motion.columns);
  MakeAxis(h, y0 - out.top, enlargedHeight, motion.level.height, &motion.rows);
  const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
  const int bands = std::max(1, std::min(h / kBandRows, 4 * std::max(workers.Helpers(), 1)));
  try {
    motion.frame.resize(stride * size_t(h));
    motion.scratch.resize(size_t(bands));
    for (auto& row : motion.scratch) row.resize(size_t(motion.level.width + 2) * 3 + 16);
  } catch (const std::bad_alloc&) {
    return false;
  }
  auto rowsOf = [&](int b, int* first, int* last) { *first = h * b / bands, *last = h * (b + 1) / bands; };
  const auto fetch = [&](int b) {
    int first, last;
    rowsOf(b, &first, &last);
    uint8_t* top = motion.frame.data() + stride * size_t(h - 1 - first);
    BilinearRows(motion.level, motion.columns, motion.rows, first, last - first, top, -ptrdiff_t(stride),
                 motion.scratch[size_t(b)].data());
  };
  const RECT& p = motion.picture;
  const auto draw = [&](int b) {
    int first, last;
    rowsOf(b, &first, &last);
    BITMAPINFO info{};
    info.bmiHeader = RowBitmapInfo.header;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = last - first;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(stride * size_t(last - first));
    SetDIBitsToDevice(dc, p.left, p.top + first, w, last - first, 0, 0, 0, UINT(last - first),
                      motion.frame.data() + stride * size_t(h - last), &info, DIB_RGB_COLORS);
  };
  workers.Run(bands, fetch, draw);
  return true;
}

}  // namespace

KenBurnsView KenBurnsViewAt(int fittedWidth, int fittedHeight, int screenWidth, int screenHeight, int direction,
                            int64_t gone, int64_t length) {
  const int64_t t = length <= 0 ? 0 : std::clamp<int64_t>(gone * 1000 / length, 0, 1000);
  const int zoom = int(1000 + (kKenBurnsMaxZoom - 1000) * t / 1000);
  int dx = kDx[direction & 7], dy = kDy[direction & 7];
  const bool pictureTall = fittedHeight > fittedWidth, screenTall = screenHeight > screenWidth;
  if (pictureTall != screenTall) {
    if (pictureTall) dx = 0, dy = dy ? dy : 1;
    else dy = 0, dx = dx ? dx : 1;
  }
  return KenBurnsView{zoom, int(Place(dx, t)), int(Place(dy, t))};
}

bool StartKenBurns(HDC dc, const RECT& area, const RECT& picture, bool directPath, int32_t delaySeconds,
                   const std::string& name) {
  motion.running = false;
  const int depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  if (gSaverOptions.Transition != kTransitionKenBurns || !directPath || (depth != 16 && depth != 24) ||
      delaySeconds <= 0)
    return false;
  motion.area = area;
  motion.picture = picture;
  // The file's name alone: the same picture in another folder moves alike.
  uint32_t hash = 2166136261u;
  for (char c : name.substr(name.find_last_of("\\/") + 1)) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  motion.direction = static_cast<int>(hash >> 29);
  motion.logX = static_cast<int16_t>(GetDeviceCaps(dc, LOGPIXELSX));
  motion.logY = static_cast<int16_t>(GetDeviceCaps(dc, LOGPIXELSY));
  motion.start = MonotonicMilliseconds();
  motion.lastFrame = motion.start - kKenBurnsFrameMilliseconds;  // the first frame is due at once
  motion.length = int64_t(delaySeconds) * 1000;
  MakeLevel();
  if (motion.level.width > 0) workers.Start(std::clamp(UsableProcessors() - 1, 0, kMaxHelpers));
  motion.running = true;
  return true;
}

bool KenBurnsRunning() { return motion.running; }
void StopKenBurns() {
  motion.running = false;
  workers.Stop();
  motion.level = BilinearLevel{};  // the memory goes with the motion
  motion.frame = std::vector<uint8_t>();
}

int KenBurnsFrameDueMilliseconds() {
  if (!motion.running) return -1;
  const int64_t left = motion.lastFrame + kKenBurnsFrameMilliseconds - MonotonicMilliseconds();
  return static_cast<int>(std::clamp<int64_t>(left, 0, kKenBurnsFrameMilliseconds));
}

bool DrawKenBurnsFrame(HDC dc) {
  const int64_t now = MonotonicMilliseconds();
  if (!motion.running || now - motion.lastFrame < kKenBurnsFrameMilliseconds) return false;
  motion.lastFrame = now;
  const RECT& p = motion.picture;
  const int width = p.right - p.left + 1, height = p.bottom - p.top + 1;
  const int areaWidth = motion.area.right - motion.area.left + 1, areaHeight = motion.area.bottom - motion.area.top + 1;
  const KenBurnsView view =
      KenBurnsViewAt(width, height, areaWidth, areaHeight, motion.direction, now - motion.start, motion.length);
  LayOut(view.zoom);
  RECT out;
  gPictureStore->OutputRect(&out);
  // What lies beyond the window, as the layout enlarged the picture.
  const int rangeX = std::max(0, int(out.right - out.left + 1) - width);
  const int rangeY = std::max(0, int(out.bottom - out.top + 1) - height);
  const int x0 = out.left + rangeX * view.placeX / 1000, y0 = out.top + rangeY * view.placeY / 1000;
  const int w = std::min(width, int(out.right - x0 + 1)), h = std::min(height, int(out.bottom - y0 + 1));
  if (w <= 0 || h <= 0) return true;
  if (view.zoom != 1000 && useLevel && motion.level.width > 0 && DrawFromLevel(dc, out, x0, y0, w, h)) return true;
  const int bpp = gPictureStore->BytesPerPixel();
  BITMAPINFOHEADER& header = RowBitmapInfo.header;
  header.biBitCount = static_cast<WORD>(8 * bpp);
  header.biWidth = w;
  header.biHeight = 1;
  header.biSizeImage = static_cast<DWORD>(w);
  SelectPalette(dc, gMapperState.displayPalette, FALSE);
  for (int i = 0; i < h; ++i) {
    gPictureStore->GetRow(static_cast<int16_t>(x0), static_cast<int16_t>(y0 + i), RowBuffer, static_cast<int16_t>(w));
    gDisplayMapper->MapRow(RowBuffer, static_cast<int16_t>(w), static_cast<int16_t>(bpp));
    SetDIBitsToDevice(dc, p.left, p.top + i, w, 1, 0, 0, 0, 1, RowBuffer, RowBitmapInfoPtr(), DIB_PAL_COLORS);
  }
  return true;
}

void UseKenBurnsLevel(bool use) { useLevel = use; }
