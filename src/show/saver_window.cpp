// The show window: built with the saver options and the picture walk, and
// its tick: wait out the delay, clear to the border colour, lay out, build
// the display palette, send rows by one of four paths, overlay the comment,
// note the time, decode the next picture.
#include "show/saver_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "decode/decode.h"
#include "decode/exif.h"
#include "picture/display_mapper.h"
#include "picture/picture_store.h"
#include "platform/dos.h"
#include "platform/gdi/display.h"
#include "platform/system.h"
#include "settings/profile_store.h"
#include "settings/settings.h"
#include "shell/input_watch.h"
#include "shell/program.h"
#include "show/effects/blurred_fill.h"
#include "show/effects/caption.h"
#include "show/effects/ken_burns.h"
#include "show/effects/transition.h"
#include "show/list/picture_list.h"
#include "show/list/show_place.h"
#include "show/show_output.h"

int32_t LastShownTime = 0;

namespace {

bool resized = false;  // the window changed size since the last tick
std::string decodedPath;  // the picture in the store, for its caption

// The drawing objects of one tick's rows.
struct RowTarget {
  HDC window;
  HDC memory;
  HBITMAP bitmap;
  HGDIOBJ previousBitmap;
  OutputPath path;
  int x0;
  int width;
};

RowTarget MakeRowTarget(HDC dc, OutputPath path, int x0, int width) {
  RowTarget t{dc, CreateCompatibleDC(dc), nullptr, nullptr, path, x0, width};
  t.bitmap = path == OutputPath::Monochrome ? CreateBitmap(width, 1, 1, 1, nullptr)
                                            : CreateCompatibleBitmap(dc, width, 1);
  t.previousBitmap = SelectObject(t.memory, t.bitmap);
  if (path != OutputPath::Monochrome) {
    SelectPalette(t.memory, gMapperState.displayPalette, FALSE);
    SelectPalette(dc, gMapperState.displayPalette, FALSE);
    RealizePalette(dc);
  }
  return t;
}

void FreeRowTarget(const RowTarget& t) {
  SelectObject(t.memory, t.previousBitmap);
  DeleteObject(t.bitmap);
  DeleteDC(t.memory);
}

void PutRow(const RowTarget& t, int y) {
  switch (t.path) {
    case OutputPath::Monochrome: {
      const int bytes = PackMonochromeRow(RowBuffer, t.width);
      SetBitmapBits(t.bitmap, static_cast<DWORD>(bytes), RowBuffer);
      BitBlt(t.window, t.x0, y, t.width, 1, t.memory, 0, 0, SRCCOPY);
      break;
    }
    case OutputPath::DitheredColour:
      RowBitmapInfo.header.biBitCount = 8;
      SetDIBitsToDevice(t.window, t.x0, y, t.width, 1, 0, 0, 0, 1, RowBuffer, RowBitmapInfoPtr(), DIB_PAL_COLORS);
      break;
    case OutputPath::DeviceBitmap:
      SetBitmapBits(t.bitmap, static_cast<DWORD>(t.width), RowBuffer);
      BitBlt(t.window, t.x0, y, t.width, 1, t.memory, 0, 0, SRCCOPY);
      break;
    case OutputPath::Direct:
      SetDIBitsToDevice(t.window, t.x0, y, t.width, 1, 0, 0, 0, 1, RowBuffer, RowBitmapInfoPtr(), DIB_PAL_COLORS);
      break;
  }
}

// Answers the box its lines covered (empty when there were none).
RECT DrawCommentOverlay(HDC dc) {
  HFONT font = CreateFont(10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Courier");
  HGDIOBJ previous = SelectObject(dc, font);
  const int lineHeight = HIWORD(GetTextExtent(dc, "Courier", 7));
  RECT box{0, 0, 0, 0};
  for (int n = 0; n < 32; ++n) {
    const char* line = gPictureStore->CommentLine(n);
    const int length = static_cast<int>(std::strlen(line));
    if (length == 0) continue;
    TextOut(dc, 0, n * lineHeight, line, length);
    box.right = std::max<int>(box.right, LOWORD(GetTextExtent(dc, line, length)));
    box.bottom = (n + 1) * lineHeight;
  }
  SelectObject(dc, previous);
  DeleteObject(font);
  return box;
}

// A folder as the desktop names it (/home/me/Pictures); a path on no drive
// as it is.
std::string ShownFolder(const std::string& folder) {
  std::string host = HostPath(folder.c_str());
  if (host.empty()) return folder;
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return host;
}

// Under the placeholder of an empty list: which folder held no pictures.
void DrawEmptyListLine(HDC dc, const std::string& folder, const RECT& client, const RECT& picture) {
  const std::string line = "No pictures in " + ShownFolder(folder);
  HFONT font = CreateFont(10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Courier");
  HGDIOBJ previous = SelectObject(dc, font);
  const DWORD extent = GetTextExtent(dc, line.c_str(), static_cast<int>(line.size()));
  const int x = std::max(0, (client.right - client.left - LOWORD(extent)) / 2);
  const int y = std::min(picture.bottom + 8, static_cast<int>(client.bottom - HIWORD(extent)));
  TextOut(dc, x, y, line.c_str(), static_cast<int>(line.size()));
  SelectObject(dc, previous);
  DeleteObject(font);
}

// The store learns what the next picture will be fitted into: the area that
// DrawPicture lays out in, times the zoom, and the user's turn.
void SetFitTarget(HWND window) {
  const Settings& s = gSettings;
  RECT client{0, 0, 0, 0};
  GetClientRect(window, &client);
  const int zoom = std::max<int>(s.ZoomFactor, 1);
  auto side = [zoom](long area) { return static_cast<int16_t>(std::clamp<long>(area * zoom, 0, 32767)); };
  // A moving picture is enlarged up to 115%: it needs the sharp store.
  HDC screen = GetDC(nullptr);
  const int depth = screen ? GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  const bool moving = gSaverOptions.Transition == kTransitionKenBurns && (depth == 16 || depth == 24);
  auto grown = [moving, &side](long area) { return side(moving ? area * kKenBurnsMaxZoom / 1000 : area); };
  gPictureStore->fit = FitTarget{static_cast<int16_t>(s.FullResolution || moving), grown(client.right - client.left + 1),
                                 grown(client.bottom - client.top + 1), s.Rotate};
}

// The stamp of the picture in the store when it was decoded: a list of one
// picture decodes it again only when its file changes.
FileStamp decodedStamp;

FileStamp StampOfPicture(const std::string& path) {
  FileStamp stamp;
  StampOf(HostPath(path.c_str()), &stamp);
  return stamp;
}

}  // namespace

// False while the walk has yet to find a picture to decode.
bool SaverWindow::DecodeNext() {
  const char* path = Feed.NextPicture();
  if (!path) return false;
  Decode(path);
  return true;
}

void SaverWindow::Decode(const std::string& path) {
  SetFitTarget(HWindow);
  decodedPath = path;
  decodedStamp = StampOfPicture(path);
  DecodePicture(path.c_str(), gPictureStore, HWindow, &gSettings);
}

// The walk is complete and found a single picture.
bool SaverWindow::OnlyOnePicture() { return Feed.Take() && gPictureList.Count() == 1; }

std::string ShowRootFolder() {
  char setting[80];
  ProfileStore::ReadString("RootDirectory", "", setting, IniFile);
  std::string folder = setting;
  const std::string expanded = ExpandHomeFolder(folder);
  if (expanded != folder) folder = DosPathOfHost(expanded);
  // A picture (xscreensaver's page offers a file chooser) stands for its folder.
  FileStamp stamp;
  if (!folder.empty() && StampOf(HostPath(folder.c_str()), &stamp)) {
    const PathParts parts = SplitPath(folder.c_str());
    folder = parts.drive + parts.dir;
  }
  if (folder.empty()) folder = DosPathOfHost(SaverHostPicturesFolder());
  if (folder.empty()) folder = DosPathOfHost(UserPicturesFolder());
  if (folder.empty()) folder = "C:\\";
  if (folder.back() != '\\') folder += '\\';
  return folder;
}

SaverWindow::SaverWindow(TWindowsObject* parent, const char* title, HINSTANCE, TreeWalk walk)
    : SaverShellWindow(parent, title), Feed(std::move(walk)) {
  LastShownTime = 0;
  ReadSaverOptions(&gSaverOptions);
  RootFolder = ShowRootFolder();
  BeginShowPlace(RootFolder.c_str());
  Feed.Start(HWindow, RootFolder);
  if (Feed.Take() && gPictureList.Count() == 0)
    std::fprintf(stderr, "pivora: no pictures in %s\n", ShownFolder(RootFolder).c_str());
  resized = false;
  OnMessage(WM_SIZE, &SaverWindow::WMSize);
}

HDC SaverWindow::WindowDc() { return GetDC(HWindow); }

SaverWindow::~SaverWindow() {
  Feed.Stop();
  FreeFadeFrames();
  StopKenBurns();
}

// Only noted here: the size may change in the middle of a tick's drawing.
LRESULT SaverWindow::WMSize(WPARAM, LPARAM) {
  resized = true;
  return 0;
}

void SaverWindow::GetWindowClass(WNDCLASS& windowClass) {
  SaverShellWindow::GetWindowClass(windowClass);
  windowClass.hbrBackground = GetStockObject(gSettings.WhiteBorder ? WHITE_BRUSH : BLACK_BRUSH);
}

void SaverWindow::ShowTick() {
  // Without a store or mapper (no memory at start-up) the screen stays as it
  // is; input still ends the saver.
  if (!gPictureStore || !gDisplayMapper) return;
  Feed.Take();
  if (FadeRunning()) {
    if (StepFade(HWindow, [this] { return WindowDc(); })) FinishPicture();
    return;
  }
  if (KenBurnsRunning() && !resized && CurrentTimeSeconds() < LastShownTime + gSaverOptions.DelayTime) {
    StepKenBurns();
    return;
  }
  if (resized && KenBurnsRunning()) {
    StopKenBurns();
    waiting_ = true;  // the store kept the moving picture: nothing was decoded ahead
  }
  if (resized && LastShownTime != 0) {  // decode the shown picture again, for the new size
    redecode_ = true;
    LastShownTime = 0;
  }
  resized = false;
  if (CurrentTimeSeconds() < LastShownTime + gSaverOptions.DelayTime) return;
  // One picture stays on the screen until its file changes.
  if (LastShownTime != 0 && !redecode_ && !waiting_ && !KenBurnsRunning() && OnlyOnePicture()) {
    if (StampOfPicture(decodedPath) == decodedStamp) {
      LastShownTime = CurrentTimeSeconds();
      return;
    }
    waiting_ = true;  // decoded again below
  }
  if (KenBurnsRunning()) {  // the store kept the moving picture; its time is up
    StopKenBurns();
    waiting_ = true;
  }
  if (redecode_) {
    if (!waiting_) Feed.PutBack();  // the picture decoded ahead comes after it
    gPictureList.MoveTo(ShownPicture());
    Decode(shownPath_);
    redecode_ = waiting_ = false;
  } else if (LastShownTime == 0 || waiting_) {
    waiting_ = !DecodeNext();
    if (waiting_) return;  // nothing found yet: the walk goes on
  }
  NoteShownPicture(gPictureList.Position());
  shownPath_ = Feed.LastPath();
  if (HDC dc = WindowDc()) {
    if (HDC frame = FadeWanted(dc) ? BeginFade(dc) : nullptr) ShowFading(dc, frame);
    else DrawPicture(dc);
  }
  if (!FadeRunning()) FinishPicture();
}

// The delay counts from the picture standing whole, so the fade's end.
// A moving picture keeps the store for its frames, and a single picture
// stays in it: the next one is decoded when its time is up.
void SaverWindow::FinishPicture() {
  LastShownTime = CurrentTimeSeconds();
  HDC screen = GetDC(nullptr);
  const bool moving = screen && StartKenBurns(screen, shownArea, shownPicture, shownDirect,
                                                 gSaverOptions.DelayTime, decodedPath);
  if (screen) ReleaseDC(nullptr, screen);
  if (!moving && !OnlyOnePicture()) waiting_ = !DecodeNext();
}
// One frame of the moving picture with the overlays drawn again over it.
void SaverWindow::StepKenBurns() {
  HDC dc = WindowDc();
  if (!dc) return;
  if (!DrawKenBurnsFrame(dc)) {
    ReleaseDC(nullptr, dc);  // nothing drawn: no present
    return;
  }
  DrawOverlays(dc, shownArea);
  MarkPresentInterim();
  ReleaseDC(HWindow, dc);
  InputWatch::Poll(HWindow);
}

// The picture goes into the fade's frame first; the first frame of the fade
// then shows what the screen showed. Input while the picture is drawn (the
// rows stop short) leaves the screen as it is.
void SaverWindow::ShowFading(HDC dc, HDC frame) {
  DrawPicture(frame, false);
  if (InputWatch::Poll(HWindow)) DropFade();
  else StartFade(dc);
  ReleaseDC(HWindow, dc);
}

int SaverWindow::FrameDueMilliseconds() {
  return FadeRunning() ? FadeFrameDueMilliseconds() : KenBurnsFrameDueMilliseconds();
}

// A picture is on the screen and the next one waits for the delay to pass;
// a new size has the tick act at once. While the walk has nothing to show,
// the worker's hand-over ends the wait.
int32_t SaverWindow::DueSecond() {
  if (!gPictureStore || !gDisplayMapper || resized || FadeRunning() || KenBurnsRunning()) return 0;
  if ((LastShownTime == 0 || waiting_) && !redecode_ && !Feed.Ready()) return CurrentTimeSeconds() + 1;
  if (LastShownTime == 0) return 0;
  // A single picture is only looked at for changes, at most once a second.
  if (OnlyOnePicture()) return LastShownTime + std::max<int32_t>(gSaverOptions.DelayTime, 1);
  return LastShownTime + gSaverOptions.DelayTime;
}

void SaverWindow::DrawOverlays(HDC dc, const RECT& client) {
  const RECT comments = gSettings.ShowComments ? DrawCommentOverlay(dc) : RECT{0, 0, 0, 0};
  if (gSaverOptions.Caption != kCaptionNone)
    DrawCaption(dc, client, CaptionText(gSaverOptions.Caption, gPictureStore->DateTaken, decodedPath, RootFolder,
                                        UserTimeLocale()), comments);
}

// Steps from the device context to its release; the store holds a picture.
void SaverWindow::DrawPicture(HDC dc, bool release) {
  const Settings& s = gSettings;
  const int bpp = gPictureStore->BytesPerPixel();
  const bool dither = DitheringFor(bpp, GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES), s);
  RECT client{0, 0, 0, 0};
  GetClientRect(HWindow, &client);
  FillRect(dc, &client, GetStockObject(s.WhiteBorder ? WHITE_BRUSH : BLACK_BRUSH));
  gPictureStore->Layout(static_cast<int16_t>(client.right - client.left + 1),
                        static_cast<int16_t>(client.bottom - client.top + 1),
                        static_cast<int16_t>(GetDeviceCaps(dc, LOGPIXELSX)),
                        static_cast<int16_t>(GetDeviceCaps(dc, LOGPIXELSY)),
                        ComposeRotate(gPictureStore->UprightTurn, s.Rotate), s.ZoomFactor, s.AutoScale,
                        s.ShowComments);
  gDisplayMapper->BuildPalette(dc, s.PaletteDisplay, s.DitherDisplay, s.ColorDisplay, s.Brightness, s.Contrast);
  RECT out;
  gPictureStore->OutputRect(&out);
  const int width = out.right - out.left + 1;
  const OutputPath path = ChooseOutputPath(dither, s);
  DrawBlurredFill(dc, client, out, path == OutputPath::Direct);
  const RowTarget target = MakeRowTarget(dc, path, out.left, width);
  BITMAPINFOHEADER& h = RowBitmapInfo.header;
  h.biBitCount = static_cast<WORD>(8 * bpp);
  h.biWidth = width;
  h.biHeight = 1;
  h.biSizeImage = static_cast<DWORD>(width);
  for (int y = out.top; y <= out.bottom; ++y) {
    gPictureStore->GetRow(static_cast<int16_t>(out.left), static_cast<int16_t>(y), RowBuffer,
                          static_cast<int16_t>(width));
    gDisplayMapper->MapRow(RowBuffer, static_cast<int16_t>(width), static_cast<int16_t>(bpp));
    PutRow(target, y);
    if ((y & 7) == 0 && InputWatch::Poll(HWindow)) break;
  }
  DrawOverlays(dc, client);
  shownArea = client;
  shownPicture = out;
  shownDirect = path == OutputPath::Direct;
  if (gPictureList.Count() == 0 && Feed.Take()) DrawEmptyListLine(dc, RootFolder, client, out);
  FreeRowTarget(target);
  if (release) ReleaseDC(HWindow, dc);
}
