// The saver application: the main-window hook per run mode, the show tick
// on every 101st idle pass, and a whole run ended by input.
#include "shell_fixture.h"

namespace {

int ticksOfLastWindow = 0;  // outlives the window, which the run deletes

class CountingWindow : public SaverShellWindow {
 public:
  CountingWindow() : SaverShellWindow(nullptr, "") {}
  void ShowTick() override {
    ++ticks;
    ticksOfLastWindow = ticks;
    if (ticks == 2) InjectKey('A', 'a');  // ends the saver on the next pass
  }
  int ticks = 0;
};

class CountingApp : public SaverShellApp {
 public:
  explicit CountingApp(const char* cmdLine) : SaverShellApp("ScreenSaver.Pivora", nullptr, nullptr, cmdLine, SW_SHOW) {}
  void CreateShowWindow() override {
    window = new CountingWindow;
    ShowWnd = window;
    IdleCount = 0;
  }
  CountingWindow* window = nullptr;
};

}  // namespace

using SaverAppTest = ShellTest;

TEST_F(SaverAppTest, FirstTickOnThe101stIdlePassThenEvery101) {
  CountingApp app("/s");
  app.InitMainWindow();
  ASSERT_EQ(app.Mode, RunMode::Show);
  ASSERT_EQ(app.MainWindow, app.window);
  for (int pass = 1; pass <= 100; ++pass) app.IdleAction();
  EXPECT_EQ(app.window->ticks, 0);
  app.IdleAction();
  EXPECT_EQ(app.window->ticks, 1);
  for (int pass = 1; pass <= 100; ++pass) app.IdleAction();
  EXPECT_EQ(app.window->ticks, 1);
  app.IdleAction();
  EXPECT_EQ(app.window->ticks, 2);
}

TEST_F(SaverAppTest, ConfigureModeNeverTicksAndHasNoMainWindow) {
  CountingApp app("/c");
  app.InitMainWindow();
  EXPECT_EQ(app.Mode, RunMode::Configure);
  EXPECT_EQ(app.MainWindow, nullptr);
  EXPECT_EQ(app.window, nullptr);
  for (int pass = 0; pass < 300; ++pass) app.IdleAction();
  app.Run();
  EXPECT_EQ(app.Status, EM_INVALIDMAINWINDOW);
}

TEST_F(SaverAppTest, AWholeShowEndsOnAKeyAndGivesTheCursorBack) {
  ticksOfLastWindow = 0;
  CountingApp app("/s");
  app.Run();
  EXPECT_EQ(app.Status, 0);
  EXPECT_EQ(ticksOfLastWindow, 2);
  EXPECT_EQ(CursorDisplayCount(), 0);
  EXPECT_EQ(app.ShowWnd, nullptr);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(SaverAppTest, CloseRequestPostedBeforeTheWindowExistedReachesIt) {
  ticksOfLastWindow = 0;
  CountingApp app("/s");
  PostMessage(nullptr, WM_CLOSE, 0, 0);  // as a poll during the walk does
  app.Run();
  EXPECT_EQ(app.Status, 0);
  EXPECT_EQ(ticksOfLastWindow, 0);  // closed before the first tick
}
