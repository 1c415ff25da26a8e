// The framework: handler tables, the default processing, close handling of
// the main window, creation hooks and the application's run.
#include <vector>

#include "window_fixture.h"

namespace {

// Checks the framework through two recording subclasses. Probe handles WM_USER itself, notes what
// falls through to the default processing and lets a test refuse a close; ProbeApp runs a Probe as
// main window and closes it from the idle hook. The tests send messages directly, or let Run pump
// them, and then read the recorded state.
class Probe : public TWindow {
 public:
  Probe() : TWindow(nullptr, "probe") {
    OnMessage(WM_USER, &Probe::WMUser);
    Attr.X = 5;
    Attr.Y = 6;
    Attr.W = 70;
    Attr.H = 80;
  }
  LRESULT WMUser(WPARAM wParam, LPARAM lParam) { return static_cast<LRESULT>(wParam) + lParam; }
  LRESULT DefWndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    defaults.push_back(message);
    return TWindow::DefWndProc(message, wParam, lParam);
  }
  void SetupWindow() override {
    TWindow::SetupWindow();
    setupSawWindow = IsWindow(HWindow);
  }
  BOOL CanClose() override { return allowClose; }
  const char* GetClassName() override { return "ProbeClass"; }

  std::vector<UINT> defaults;
  bool setupSawWindow = false;
  BOOL allowClose = TRUE;
};

class ProbeApp : public TApplication {
 public:
  ProbeApp(bool makeWindow) : TApplication("probe", nullptr, nullptr, "", SW_SHOW), makeWindow_(makeWindow) {}
  void InitMainWindow() override {
    if (makeWindow_) MainWindow = new Probe;
  }
  void IdleAction() override {
    ++idle;
    // Tested for equality, so the close is posted just once, on the third idle call.
    if (idle == 3) PostMessage(MainWindow->HWindow, WM_CLOSE, 0, 0);
  }
  int idle = 0;

 private:
  bool makeWindow_;
};

}  // namespace

using FrameworkTest = WindowTest;

TEST_F(FrameworkTest, CreateMakesTheWindowAndRunsSetup) {
  Probe p;
  ASSERT_TRUE(p.Create());
  EXPECT_TRUE(p.setupSawWindow);
  EXPECT_EQ(TWindowsObject::FromHandle(p.HWindow), &p);
  EXPECT_EQ(p.HWindow->className, "ProbeClass");
  EXPECT_EQ(p.HWindow->title, "probe");
  RECT r;
  GetWindowRect(p.HWindow, &r);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.top, 6);
  // Edges, not sizes: 5 + 70 = 75, and 6 + 80 = 86 below.
  EXPECT_EQ(r.right, 75);
  EXPECT_EQ(r.bottom, 86);
}

TEST_F(FrameworkTest, HandlersTakeTheirMessagesAndTheRestGoesToDefault) {
  Probe p;
  ASSERT_TRUE(p.Create());
  // Drops whatever creation sent through the default processing, so the count below covers this
  // test's messages alone.
  p.defaults.clear();
  EXPECT_EQ(SendMessage(p.HWindow, WM_USER, 2, 40), 42);
  SendMessage(p.HWindow, WM_KEYDOWN, 'A', 0);
  // One entry, the key: WM_USER went to its handler (2 + 40 = 42) and not on to the default.
  ASSERT_EQ(p.defaults.size(), 1u);
  EXPECT_EQ(p.defaults[0], static_cast<UINT>(WM_KEYDOWN));
}

TEST_F(FrameworkTest, CloseAsksCanClose) {
  Probe p;
  ASSERT_TRUE(p.Create());
  p.allowClose = FALSE;
  SendMessage(p.HWindow, WM_CLOSE, 0, 0);
  ASSERT_NE(p.HWindow, nullptr);
  EXPECT_TRUE(IsWindow(p.HWindow));
  p.allowClose = TRUE;
  // Kept aside because closing sets the member to null.
  HWND w = p.HWindow;
  SendMessage(w, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(p.HWindow, nullptr);
  EXPECT_EQ(QueuedCount(), 0);  // not the main window: no quit
}

TEST_F(FrameworkTest, DestructorDestroysTheWindow) {
  // Outlives the Probe, so the handle can still be checked after the destructor.
  HWND w;
  {
    Probe p;
    ASSERT_TRUE(p.Create());
    w = p.HWindow;
  }
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(FrameworkTest, RunEndsWhenTheMainWindowCloses) {
  ProbeApp app(true);
  app.Run();
  EXPECT_EQ(app.Status, 0);
  // Still 3: the loop ended on the posted close without another idle call.
  EXPECT_EQ(app.idle, 3);
  EXPECT_EQ(app.MainWindow, nullptr);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(FrameworkTest, RunWithoutMainWindowReportsIt) {
  ProbeApp app(false);
  app.Run();
  EXPECT_EQ(app.Status, EM_INVALIDMAINWINDOW);
  // Run must give up before idling, since IdleAction would go through the null MainWindow.
  EXPECT_EQ(app.idle, 0);
}
