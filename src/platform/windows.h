// The Windows-3.1-like API the program is written against: types, constants
// and calls under their Windows names. Declarations only; each group is
// implemented by the platform folder named beside it. Behaviour follows what
// the program relies on, not every corner of the original.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Basic types -----------------------------------------------------------

typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef int32_t LONG;
typedef WORD WPARAM;   // 16 bits, as on Windows 3.1
typedef LONG LPARAM;
typedef LONG LRESULT;
typedef uint32_t COLORREF;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

struct WindowObject;
struct DeviceContext;
struct GdiObject;
typedef WindowObject* HWND;
typedef DeviceContext* HDC;
typedef GdiObject* HGDIOBJ;  // bitmaps, palettes, brushes and fonts alike
typedef HGDIOBJ HBITMAP;
typedef HGDIOBJ HPALETTE;
typedef HGDIOBJ HBRUSH;
typedef HGDIOBJ HFONT;
typedef void* HINSTANCE;

// Right and bottom lie one past the last pixel.
struct RECT {
  int left, top, right, bottom;
};
struct POINT {
  int x, y;
};
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

#define LOWORD(l) ((WORD)((DWORD)(l) & 0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)((WORD)(hi))) << 16)))
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))

// ---- Messages (platform/window) ---------------------------------------------

enum : UINT {
  WM_NULL = 0x0000,
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006,
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_ERASEBKGND = 0x0014,
  WM_SHOWWINDOW = 0x0018,
  WM_ACTIVATEAPP = 0x001C,
  WM_SETCURSOR = 0x0020,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_SYSKEYDOWN = 0x0104,
  WM_SYSKEYUP = 0x0105,
  WM_SYSCHAR = 0x0106,
  WM_INITDIALOG = 0x0110,
  WM_COMMAND = 0x0111,
  WM_SYSCOMMAND = 0x0112,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208,
  WM_USER = 0x0400,
};

// Mouse-message key state (word parameter).
enum : WORD { MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008, MK_MBUTTON = 0x0010 };

enum : WORD { SC_CLOSE = 0xF060, SC_SCREENSAVE = 0xF140 };
enum : UINT { PM_NOREMOVE = 0, PM_REMOVE = 1 };

// Virtual keys used by the backends and tests.
enum : WORD { VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_ESCAPE = 0x1B, VK_SPACE = 0x20 };

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
void PostQuitMessage(int exitCode);

// ---- Windows and cursor (platform/window) ------------------------------------

enum : DWORD { WS_POPUP = 0x80000000u, WS_VISIBLE = 0x10000000u, WS_CAPTION = 0x00C00000u, WS_SYSMENU = 0x00080000u };
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5 };

int ShowCursor(BOOL show);
BOOL GetCursorPos(POINT* point);
HWND GetDesktopWindow();
HWND GetActiveWindow();
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
void SetWindowText(HWND hwnd, const char* text);
int GetWindowText(HWND hwnd, char* text, int size);
BOOL IsWindow(HWND hwnd);

enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1 };
int GetSystemMetrics(int index);  // platform/gdi: answered from the virtual display

// ---- Device contexts and drawing (platform/gdi) ------------------------------

enum : int { BITSPIXEL = 12, PLANES = 14, LOGPIXELSX = 88, LOGPIXELSY = 90, SIZEPALETTE = 104, RASTERCAPS = 38 };
enum : int { WHITE_BRUSH = 0, BLACK_BRUSH = 4, NULL_BRUSH = 5 };
enum : DWORD { SRCCOPY = 0x00CC0020u };
enum : UINT { DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1 };
enum : BYTE { PC_RESERVED = 1, PC_EXPLICIT = 2, PC_NOCOLLAPSE = 4 };
enum : DWORD { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2 };

#pragma pack(push, 1)
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
struct RGBQUAD {
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
// With DIB_PAL_COLORS the colour table is read as 16-bit palette indices.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);

HDC GetDC(HWND hwnd);  // NULL: the whole screen
int ReleaseDC(HWND hwnd, HDC dc);
int GetDeviceCaps(HDC dc, int index);
HGDIOBJ GetStockObject(int index);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits);
LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
              UINT colorUse);
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, int width, int height, int xSrc, int ySrc, UINT startScan,
                      UINT scanLines, const void* bits, const BITMAPINFO* info, UINT colorUse);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
// Our own: dest gets the mix of two same-sized memory DCs, pixel by pixel,
// `to` weighing weight / 256 (0..256). True-colour displays only (16 and 24
// bits); FALSE elsewhere, or when the sources do not cover the rectangle.
BOOL CrossFadeBlt(HDC dest, int x, int y, int width, int height, HDC from, HDC to, int weight);
HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC dc);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                 BYTE strikeOut, BYTE charSet, BYTE outputPrecision, BYTE clipPrecision, BYTE quality,
                 BYTE pitchAndFamily, const char* faceName);
DWORD GetTextExtent(HDC dc, const char* text, int count);  // LOWORD width, HIWORD height
BOOL TextOut(HDC dc, int x, int y, const char* text, int count);
// UTF-8 text (names and dates in any script): each character from the
// selected font or, where it has none, from the font fontconfig falls back
// to; runs in scripts that join or reorder their letters are shaped.
// Ill-formed bytes show as U+FFFD.
DWORD GetTextExtentUtf8(HDC dc, const char* text, int count);
BOOL TextOutUtf8(HDC dc, int x, int y, const char* text, int count);
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
// Text colour and background (default black on opaque white); each answers the
// previous value. Transparent text is drawn over what is there.
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);

// ---- Dialog controls (platform/dialog) ---------------------------------------

enum : UINT { BM_GETCHECK = WM_USER + 0, BM_SETCHECK = WM_USER + 1 };
enum : int { IDOK = 1, IDCANCEL = 2 };

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
void SetDlgItemText(HWND dialog, int id, const char* text);
int GetDlgItemText(HWND dialog, int id, char* text, int size);

// ---- Profiles and the registration database (platform) -----------------------

// Compares two strings without regard to ASCII case: <0, 0 or >0.
int lstrcmpi(const char* a, const char* b);

int GetPrivateProfileString(const char* section, const char* key, const char* defaultText, char* out, int size,
                            const char* fileName);
BOOL WritePrivateProfileString(const char* section, const char* key, const char* text, const char* fileName);
int GetProfileString(const char* section, const char* key, const char* defaultText, char* out, int size);
// Writes to the file wait in memory from here on and go to the file at once,
// one rewrite for all, with WritePrivateProfileString(NULL, NULL, NULL, file).
void HoldProfileWrites(const char* fileName);

typedef void* HKEY;
#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)1)
enum : LONG { ERROR_SUCCESS = 0, ERROR_BADDB = 1, ERROR_BADKEY = 2, ERROR_CANTOPEN = 3, ERROR_CANTREAD = 4,
              ERROR_CANTWRITE = 5 };
enum : DWORD { REG_SZ = 1 };

// size: in, the buffer's size in bytes; out, the bytes stored with the zero.
LONG RegQueryValue(HKEY key, const char* subKey, char* value, LONG* size);
LONG RegSetValue(HKEY key, const char* subKey, DWORD type, const char* data, DWORD length);

// ---- Kernel services (platform) ----------------------------------------------

DWORD GetFreeSpace(UINT flags);
