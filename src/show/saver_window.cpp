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
#include "decode/jpeg_orientation.h"
#include "picture/display_mapper.h"
#include "picture/picture_store.h"
#include "platform/dos.h"
#include "platform/system.h"
#include "settings/profile_store.h"
#include "settings/settings.h"
#include "shell/input_watch.h"
#include "shell/program.h"
#include "show/picture_list.h"
#include "show/show_place.h"
#include "show/show_output.h"

int32_t LastShownTime = 0;

namespace {

HDC (*dcSource)(HWND) = nullptr;
bool resized = false;  // the window changed size since the last tick

HDC WindowDc(HWND window) { return dcSource ? dcSource(window) : GetDC(window); }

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

void DrawCommentOverlay(HDC dc) {
  HFONT font = CreateFont(10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Courier");
  HGDIOBJ previous = SelectObject(dc, font);
  const int lineHeight = HIWORD(GetTextExtent(dc, "Courier", 7));
  for (int n = 0; n < 32; ++n) {
    const char* line = gPictureStore->CommentLine(n);
    const int length = static_cast<int>(std::strlen(line));
    if (length > 0) TextOut(dc, 0, n * lineHeight, line, length);
  }
  SelectObject(dc, previous);
  DeleteObject(font);
}

// Under the placeholder of an empty list: which folder held no pictures.
void DrawEmptyListLine(HDC dc, const std::string& folder, const RECT& client, const RECT& picture) {
  const std::string line = "No pictures in " + folder;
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
  gPictureStore->fit = FitTarget{s.FullResolution, side(client.right - client.left + 1),
                                 side(client.bottom - client.top + 1), s.Rotate};
}

}  // namespace

// False while the walk has yet to find a picture to decode.
bool SaverWindow::DecodeNext() {
  const char* path = Feed.NextPicture();
  if (!path) return false;
  SetFitTarget(HWindow);
  DecodePicture(path, gPictureStore, HWindow, &gSettings);
  return true;
}

void SetShowDcSourceForTesting(HDC (*source)(HWND)) { dcSource = source; }

std::string ShowRootFolder() {
  char setting[80];
  ProfileStore::ReadString("RootDirectory", "", setting, IniFile);
  std::string folder = setting;
  if (folder.empty()) folder = DosPathOfHost(UserPicturesFolder());
  if (folder.empty()) folder = "C:\\";
  if (folder.back() != '\\') folder += '\\';
  return folder;
}

SaverWindow::SaverWindow(TWindowsObject* parent, const char* title, HINSTANCE) : SaverShellWindow(parent, title) {
  LastShownTime = 0;
  ReadSaverOptions(&gSaverOptions);
  RootFolder = ShowRootFolder();
  BeginShowPlace(RootFolder.c_str());
  Feed.Start(HWindow, RootFolder);
  if (Feed.Take() && gPictureList.Count() == 0)
    std::fprintf(stderr, "pivora: no pictures in %s\n", RootFolder.c_str());
  resized = false;
  OnMessage(WM_SIZE, &SaverWindow::WMSize);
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
  if (resized && LastShownTime != 0) {  // decode the shown picture again, for the new size
    redecode_ = true;
    LastShownTime = 0;
  }
  resized = false;
  if (CurrentTimeSeconds() < LastShownTime + gSaverOptions.DelayTime) return;
  if (redecode_) {
    if (!waiting_) Feed.PutBack();  // the picture decoded ahead comes after it
    gPictureList.current = ShownPicture();
    SetFitTarget(HWindow);
    DecodePicture(shownPath_.c_str(), gPictureStore, HWindow, &gSettings);
    redecode_ = waiting_ = false;
  } else if (LastShownTime == 0 || waiting_) {
    waiting_ = !DecodeNext();
    if (waiting_) return;  // nothing found yet: the walk goes on
  }
  NoteShownPicture(gPictureList.current);
  shownPath_ = Feed.LastPath();
  if (HDC dc = WindowDc(HWindow)) DrawPicture(dc);
  LastShownTime = CurrentTimeSeconds();
  waiting_ = !DecodeNext();
}

SaverWindow::~SaverWindow() { Feed.Stop(); }

// A picture is on the screen and the next one waits for the delay to pass;
// a new size has the tick act at once. While the walk has nothing to show,
// the worker's hand-over ends the wait.
int32_t SaverWindow::DueSecond() {
  if (!gPictureStore || !gDisplayMapper || resized) return 0;
  if ((LastShownTime == 0 || waiting_) && !redecode_ && !Feed.Ready()) return CurrentTimeSeconds() + 1;
  if (LastShownTime == 0) return 0;
  return LastShownTime + gSaverOptions.DelayTime;
}

// Steps from the device context to its release; the store holds a picture.
void SaverWindow::DrawPicture(HDC dc) {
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
  const RowTarget target = MakeRowTarget(dc, ChooseOutputPath(dither, s), out.left, width);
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
  if (s.ShowComments) DrawCommentOverlay(dc);
  if (gPictureList.Count() == 0 && Feed.Take()) DrawEmptyListLine(dc, RootFolder, client, out);
  FreeRowTarget(target);
  ReleaseDC(HWindow, dc);
}
