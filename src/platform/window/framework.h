// The application framework the program is written in: window objects whose
// messages go to per-message handlers or an overridable default processing,
// and the application object with its main-window hook, idle hook and a
// message loop that never waits.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/window/window.h"

class TApplication;

// Common base of windows and dialogs: owns one platform window.
class TWindowsObject {
 public:
  TWindowsObject(TWindowsObject* parent, const char* title);
  virtual ~TWindowsObject();  // destroys the window if it still exists
  TWindowsObject(const TWindowsObject&) = delete;
  TWindowsObject& operator=(const TWindowsObject&) = delete;

  virtual BOOL Create();  // the base has no window of its own to make
  virtual void SetupWindow();
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWndProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual void CloseWindow();
  virtual BOOL CanClose();
  void Show(int cmdShow);

  // The object behind a window made by the framework, or null.
  static TWindowsObject* FromHandle(HWND hwnd);
  // The window procedure of every framework window: finds the object and
  // calls its WindowProc. Derived classes making their own windows use it.
  static LRESULT StandardWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HWND HWindow = nullptr;
  TWindowsObject* Parent;
  std::string Title;

 protected:
  using Handler = std::function<LRESULT(WPARAM, LPARAM)>;
  // Fills the handler table, e.g. OnMessage(WM_SYSCOMMAND, &MyWindow::WMSysCommand).
  template <class T>
  void OnMessage(UINT message, LRESULT (T::*handler)(WPARAM, LPARAM)) {
    T* self = static_cast<T*>(this);
    handlers_.push_back({message, [self, handler](WPARAM w, LPARAM l) { return (self->*handler)(w, l); }});
  }
  // Called when the platform window is gone; posts the quit message when
  // this was the application's main window.
  virtual void WindowDestroyed();

 private:
  struct Entry {
    UINT message;
    Handler handler;
  };
  std::vector<Entry> handlers_;
};

struct TWindowAttr {
  DWORD Style = 0;
  int X = 0, Y = 0, W = 640, H = 480;
};

class TWindow : public TWindowsObject {
 public:
  TWindow(TWindowsObject* parent, const char* title);
  virtual const char* GetClassName();
  // Defaults: redrawn on size changes, arrow cursor, application icon,
  // white background.
  virtual void GetWindowClass(WNDCLASS& windowClass);
  BOOL Create() override;
  void SetupWindow() override;

  TWindowAttr Attr;
};

enum : int { EM_INVALIDMAINWINDOW = -1, EM_INVALIDWINDOW = -2 };

class TApplication {
 public:
  TApplication(const char* name, HINSTANCE instance, HINSTANCE prevInstance, const char* cmdLine, int cmdShow);
  virtual ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  virtual void InitMainWindow();
  virtual void IdleAction();
  // Pre-processing before translation; nothing of its own (no accelerators).
  virtual BOOL ProcessAppMsg(MSG* msg);
  // Makes, creates and shows the main window, then runs the loop until
  // WM_QUIT; the main window object is deleted when the loop ends.
  virtual void Run();

  std::string Name;
  HINSTANCE hInstance;
  HINSTANCE hPrevInstance;
  std::string CmdLine;
  const char* lpCmdLine;
  int nCmdShow;
  TWindowsObject* MainWindow = nullptr;
  int Status = 0;

 protected:
  virtual void MessageLoop();
};

// The one application object while it exists.
extern TApplication* gApplication;
