// The window layer under the framework: platform window records, their
// creation and destruction, the default window procedure, the backend table
// and the helpers through which backends turn host input into messages.
// The message queue and window calls themselves are declared in windows.h.
#pragma once

#include <string>

#include "platform/windows.h"

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

// PeekMessage flag: answer at once when the queue is empty, without letting
// the processor rest. Polls made during long work use it.
constexpr UINT PM_NOYIELD = 0x0002;

enum : WPARAM { WA_INACTIVE = 0, WA_ACTIVE = 1 };
enum : DWORD { WS_CHILD = 0x40000000u };

// Window-class attributes the framework's class hook fills in.
enum : UINT { CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002 };
enum : int { IDC_ARROW = 32512 };
struct WNDCLASS {
  UINT style = 0;
  int hIcon = 0;    // resource number, 0: none
  int hCursor = 0;  // cursor id, 0: none
  HBRUSH hbrBackground = nullptr;
};

// One platform window. Coordinates are screen pixels; the window's client
// area is its whole rectangle (no frames or captions are drawn by us).
struct WindowObject {
  std::string className;
  std::string title;
  DWORD style = 0;
  RECT rect{0, 0, 0, 0};
  HWND parent = nullptr;
  WNDPROC proc = nullptr;
  void* userData = nullptr;  // the framework object, or a dialog's own record
  WNDCLASS windowClass;
  bool visible = false;
  bool onDisplay = true;  // drawn into the virtual display (false: dialogs)
  bool destroying = false;
};

struct WindowCreateInfo {
  const char* className = "";
  const char* title = "";
  DWORD style = 0;
  int x = 0, y = 0, width = 0, height = 0;
  HWND parent = nullptr;
  WNDPROC proc = nullptr;
  void* userData = nullptr;
  WNDCLASS windowClass;
  bool onDisplay = true;
};

// Makes the window and sends it WM_CREATE; NULL when WM_CREATE answers -1.
HWND CreateWindowObject(const WindowCreateInfo& info);
// Sends WM_DESTROY, then forgets the window; its messages still queued are
// dropped. Destroying the active window leaves none active.
BOOL DestroyWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmdShow);
HWND SetActiveWindow(HWND hwnd);
// WM_CLOSE destroys the window; every other message answers 0.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void* GetWindowUserData(HWND hwnd);
void SetWindowUserData(HWND hwnd, void* data);
// Cursor display count as ShowCursor keeps it.
int CursorDisplayCount();

// ---- Backends ---------------------------------------------------------------

// Chosen once at start-up. Every entry may be null.
struct Backend {
  const char* name;
  void (*pumpEvents)();
  void (*present)();
  BOOL (*getCursorPos)(POINT* point);
  void (*showCursor)(bool visible);
  void (*windowShown)(HWND hwnd);
  void (*windowDestroyed)(HWND hwnd);
  // Blocks until host input may be waiting, the wake-up call is made, or the
  // time is up. Null: the layer waits for the wake-up call alone.
  void (*waitEvents)(int timeoutMs, int wakeFd);
};
void SetBackend(const Backend* backend);
const Backend* CurrentBackend();

// Waits until a message is queued or the time is up, without using the
// processor: the backend's own wait. TRUE when a message is waiting.
BOOL WaitMessageTimeout(int timeoutMs);
// Ends a wait at once; safe in a signal handler.
void WakeMessageWait();

// Other event sources (the dialog toolkit) pumped with the backend's events.
void AddEventPump(void (*pump)());
void RemoveEventPump(void (*pump)());

// Input from a backend goes to the active window, else to the visible window
// made last. The key's character rides in bits 16..23 of the long parameter
// of WM_KEYDOWN, for TranslateMessage; 0 means the key makes no character.
HWND InputTargetWindow();
void PostInputMessage(UINT message, WPARAM wParam, LPARAM lParam);
void PostKeyInput(WORD virtualKey, BYTE character, bool alt);
// Cursor position kept by the layer (backends without a query of their own).
void SetCursorPosition(int x, int y);

// Drops every queued message and window, without their window procedures:
// the layer as it was at start-up.
void ResetWindowLayer();
// Rest taken by an empty PeekMessage, in microseconds (default 900).
void SetQueueRestMicroseconds(int microseconds);
