// Window objects and the application object of the framework: handler
// dispatch, close handling, window creation through the window layer, and
// the never-waiting message loop with its idle hook.
#include "platform/window/framework.h"

// Ties a platform window to a C++ object through the window's user data and runs the program
// around one main window. TWindow::Create passes StandardWindowProc and the object's address to
// the window layer, and messages come back that way to WindowProc, which tries registered handlers
// before the default. Run calls InitMainWindow, Create, Show and the loop in that order. When the
// main window is destroyed, WindowDestroyed finds it through gApplication and posts the WM_QUIT
// that ends the loop.
TApplication* gApplication = nullptr;

// ---- TWindowsObject ---------------------------------------------------------

TWindowsObject::TWindowsObject(TWindowsObject* parent, const char* title)
    : Parent(parent), Title(title ? title : "") {}

// The window is cut loose first, so that its last messages never reach a
// half-destroyed object.
TWindowsObject::~TWindowsObject() {
  if (HWindow && IsWindow(HWindow)) {
    HWND hwnd = HWindow;
    HWindow = nullptr;
    // With no user data, StandardWindowProc sends WM_DESTROY to DefWindowProc, so WindowDestroyed
    // does not run and deleting the main window object posts no WM_QUIT.
    SetWindowUserData(hwnd, nullptr);
    DestroyWindow(hwnd);
  }
}

BOOL TWindowsObject::Create() { return FALSE; }

void TWindowsObject::SetupWindow() {}

TWindowsObject* TWindowsObject::FromHandle(HWND hwnd) {
  return static_cast<TWindowsObject*>(GetWindowUserData(hwnd));
}

LRESULT TWindowsObject::StandardWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TWindowsObject* object = FromHandle(hwnd);
  if (!object) return DefWindowProc(hwnd, message, wParam, lParam);
  if (!object->HWindow) object->HWindow = hwnd;  // messages sent during creation
  return object->WindowProc(message, wParam, lParam);
}

LRESULT TWindowsObject::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  bool handled = false;
  for (const Entry& entry : handlers_) {
    // The first entry for a message wins; a second one registered later for the same message is
    // not reached.
    if (entry.message == message) {
      result = entry.handler(wParam, lParam);
      handled = true;
      break;
    }
  }
  // DefWindowProc would destroy the window without asking CanClose, so WM_CLOSE must not fall
  // through to it.
  if (!handled && message == WM_CLOSE) {
    CloseWindow();
    handled = true;
  }
  if (!handled) result = DefWndProc(message, wParam, lParam);
  // Runs even when a handler took WM_DESTROY, so the object must outlive that handler.
  if (message == WM_DESTROY) WindowDestroyed();
  return result;
}

LRESULT TWindowsObject::DefWndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(HWindow, message, wParam, lParam);
}

void TWindowsObject::WindowDestroyed() {
  HWindow = nullptr;
  if (gApplication && gApplication->MainWindow == this) PostQuitMessage(0);
}

void TWindowsObject::CloseWindow() {
  // HWindow is tested after CanClose, which may itself have led to the window's end.
  if (CanClose() && HWindow) DestroyWindow(HWindow);
}

BOOL TWindowsObject::CanClose() { return TRUE; }

void TWindowsObject::Show(int cmdShow) {
  if (HWindow) ShowWindow(HWindow, cmdShow);
}

// ---- TWindow ----------------------------------------------------------------

TWindow::TWindow(TWindowsObject* parent, const char* title) : TWindowsObject(parent, title) {}

const char* TWindow::GetClassName() { return "PivoraWindow"; }

void TWindow::GetWindowClass(WNDCLASS& windowClass) {
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.hIcon = 1;
  windowClass.hCursor = IDC_ARROW;
  windowClass.hbrBackground = GetStockObject(WHITE_BRUSH);
}

BOOL TWindow::Create() {
  WindowCreateInfo info;
  GetWindowClass(info.windowClass);
  info.className = GetClassName();
  info.title = Title.c_str();
  info.style = Attr.Style;
  info.x = Attr.X;
  info.y = Attr.Y;
  info.width = Attr.W;
  info.height = Attr.H;
  info.parent = Parent ? Parent->HWindow : nullptr;
  info.proc = &TWindowsObject::StandardWindowProc;
  info.userData = this;
  // If WM_CREATE answers -1, the null result overwrites the handle StandardWindowProc stored
  // during creation.
  HWindow = CreateWindowObject(info);
  if (!HWindow) return FALSE;
  SetupWindow();
  return TRUE;
}

void TWindow::SetupWindow() { TWindowsObject::SetupWindow(); }

// ---- TApplication -----------------------------------------------------------

TApplication::TApplication(const char* name, HINSTANCE instance, HINSTANCE prevInstance, const char* cmdLine,
                           int cmdShow)
    : Name(name ? name : ""),
      hInstance(instance),
      hPrevInstance(prevInstance),
      CmdLine(cmdLine ? cmdLine : ""),
      lpCmdLine(CmdLine.c_str()),
      nCmdShow(cmdShow) {
  gApplication = this;
}

TApplication::~TApplication() {
  delete MainWindow;
  MainWindow = nullptr;
  if (gApplication == this) gApplication = nullptr;
}

void TApplication::InitMainWindow() {}

void TApplication::IdleAction() {}

BOOL TApplication::ProcessAppMsg(MSG*) { return FALSE; }

void TApplication::Run() {
  InitMainWindow();
  if (!MainWindow) {
    Status = EM_INVALIDMAINWINDOW;
    return;
  }
  if (!MainWindow->Create()) {
    Status = EM_INVALIDWINDOW;
  } else {
    MainWindow->Show(nCmdShow);
    MessageLoop();
  }
  // Also reached when Create failed, or when WM_QUIT came while the window still exists; the
  // destructor then destroys it.
  delete MainWindow;
  MainWindow = nullptr;
}

void TApplication::MessageLoop() {
  MSG msg;
  for (;;) {
    // An empty peek rests briefly before returning FALSE, which keeps this loop from spinning at
    // full speed.
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      IdleAction();
      continue;
    }
    if (msg.message == WM_QUIT) {
      // Keeps the low 16 bits as a signed number: 65535 becomes -1.
      Status = static_cast<int16_t>(msg.wParam);
      return;
    }
    if (!ProcessAppMsg(&msg)) {
      // Queues the character at the front before the key is dispatched, so the next peek takes it.
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}
