// The generic saver window: attributes, set-up over the desktop with the
// reference point, the cursor hidden for the object's life, the screen-saver
// command swallowed and input ending the show through the default processing.
#include "shell_fixture.h"

using SaverWindowTest = ShellTest;

TEST_F(SaverWindowTest, CoversTheDesktopAndTakesTheReferencePoint) {
  // Placed before Create, because the window takes its reference point from the cursor while it is
  // being set up.
  SetHeadlessCursorPos(321, 123);
  SaverShellWindow w(nullptr, "");
  ASSERT_TRUE(w.Create());
  EXPECT_EQ(w.HWindow->className, "WindowsScreenSaverClass");
  EXPECT_EQ(w.HWindow->style, static_cast<DWORD>(WS_POPUP));
  // With the null brush Windows does not fill the background, so the desktop stays visible until
  // the window paints over it.
  EXPECT_EQ(w.HWindow->windowClass.hbrBackground, GetStockObject(NULL_BRUSH));
  EXPECT_EQ(w.HWindow->windowClass.hIcon, 0);
  EXPECT_EQ(w.HWindow->windowClass.hCursor, IDC_ARROW);
  EXPECT_EQ(w.HWindow->windowClass.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
  RECT r;
  GetWindowRect(w.HWindow, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 480);
  EXPECT_EQ(w.ReferencePoint.x, 321);
  EXPECT_EQ(w.ReferencePoint.y, 123);
}

// Counts as ShowCursor keeps them: the cursor is visible at 0 or above and hidden below. Hiding
// lowers the count at least once and goes on until it is negative, so 2 goes down to -1 in three
// steps and -3 goes to -4 in one.
struct CursorCase {
  const char* name;
  int before;
  int during;
};

class CursorTest : public ShellTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorTest, HiddenWhileTheWindowObjectLives) {
  while (CursorDisplayCount() < GetParam().before) ShowCursor(TRUE);
  while (CursorDisplayCount() > GetParam().before) ShowCursor(FALSE);
  ASSERT_EQ(CursorDisplayCount(), GetParam().before);
  int after = 0;
  {
    // Construction alone hides the cursor; Create is never called here.
    SaverShellWindow w(nullptr, "");
    EXPECT_EQ(CursorDisplayCount(), GetParam().during);
  }
  after = CursorDisplayCount();
  // The count is raised by one on destruction: -4 returns to -3, so a cursor hidden beforehand
  // stays hidden, while -1 returns to 0. A count that began at 2 therefore ends at 0, visible but
  // not at its old value.
  EXPECT_EQ(after, GetParam().before < 0 ? GetParam().before : 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, CursorTest,
                         ::testing::Values(CursorCase{"visible", 0, -1}, CursorCase{"shown_twice", 2, -1},
                                           CursorCase{"hidden", -3, -4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaverWindowTest, ScreenSaveCommandIsSwallowed) {
  SaverShellWindow w(nullptr, "");
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  TakeAll();
  // Windows uses the low four bits of a WM_SYSCOMMAND wParam itself, so the added 0x2 checks that
  // they are masked off before the comparison. The answer 1 marks the command as handled.
  EXPECT_EQ(SendMessage(w.HWindow, WM_SYSCOMMAND, SC_SCREENSAVE | 0x2, 0), 1);
  EXPECT_TRUE(IsWindow(w.HWindow));
  // An empty queue shows that no close request was posted either.
  EXPECT_TRUE(TakeAll().empty());
}

// An input and whether it should close the window. inject is a plain function pointer, which the
// lambdas below convert to because they capture nothing; it runs only once the window is up and
// its queue is empty.
struct InputCase {
  const char* name;
  bool password;
  void (*inject)();
  bool ends;
};

class DefaultProcessingTest : public ShellTest, public ::testing::WithParamInterface<InputCase> {};

// The reference point is 100, 100; the window covers the screen from 0, 0.
TEST_P(DefaultProcessingTest, InputEndsTheShowOnlyWhenItShould) {
  // Stored before the window exists, so that it is already there when the window is set up.
  if (GetParam().password) {
    ASSERT_NE(StorePassword("Secret"), 0);
  }
  SetHeadlessCursorPos(100, 100);
  SaverShellWindow w(nullptr, "");
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  // Copied now because the window may be gone after dispatching; the check below needs the handle
  // it had.
  HWND hwnd = w.HWindow;
  TakeAll();
  GetParam().inject();
  DispatchQueued();  // the input; then the close request it may have posted
  EXPECT_EQ(!IsWindow(hwnd), GetParam().ends);
}

// The first two rows sit on either side of the limit: 5 + 4 = 9 stays, 5 + 5 = 10 ends. The pw_
// rows repeat inputs that would end an unprotected show and expect the window to survive them. The
// last row differs: a close request is not input, so a password does not hold it back.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DefaultProcessingTest,
    ::testing::Values(InputCase{"move_9", false, [] { InjectMouseMove(105, 104, 0); }, false},
                      InputCase{"move_10", false, [] { InjectMouseMove(105, 105, 0); }, true},
                      InputCase{"move_50_shift", false, [] { InjectMouseMove(150, 100, MK_SHIFT); }, false},
                      InputCase{"move_50_button", false, [] { InjectMouseMove(150, 100, MK_LBUTTON); }, false},
                      InputCase{"key", false, [] { InjectKey('A', 'a'); }, true},
                      InputCase{"alt_key", false, [] { InjectKey('X', 'x', true); }, true},
                      InputCase{"left", false, [] { InjectButton(WM_LBUTTONDOWN, 100, 100, MK_LBUTTON); }, true},
                      InputCase{"right", false, [] { InjectButton(WM_RBUTTONDOWN, 100, 100, MK_RBUTTON); }, true},
                      InputCase{"middle", false, [] { InjectButton(WM_MBUTTONDOWN, 100, 100, MK_MBUTTON); }, true},
                      InputCase{"deactivated", false, [] { InjectActivate(false); }, true},
                      InputCase{"pw_move_50", true, [] { InjectMouseMove(150, 100, 0); }, false},
                      InputCase{"pw_key", true, [] { InjectKey('A', 'a'); }, false},
                      InputCase{"pw_left", true, [] { InjectButton(WM_LBUTTONDOWN, 100, 100, MK_LBUTTON); }, false},
                      InputCase{"pw_deactivated", true, [] { InjectActivate(false); }, false},
                      InputCase{"pw_close_request", true, [] { PostInputMessage(WM_CLOSE, 0, 0); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaverWindowTest, TypingThePasswordWithEnterEndsTheShow) {
  ASSERT_NE(StorePassword("Secret"), 0);
  SaverShellWindow w(nullptr, "");
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  HWND hwnd = w.HWindow;
  // Virtual-key codes of letters are those of the capitals, hence toupper for the key, while the
  // character passed beside it keeps the case that the password needs.
  for (char c : std::string("Secret")) InjectKey(static_cast<WORD>(toupper(c)), static_cast<BYTE>(c));
  DispatchQueued();
  EXPECT_STREQ(gInputWatch.TypedText, "Secret");
  // The complete password is not enough by itself; the window must stay until Enter is dispatched.
  EXPECT_TRUE(IsWindow(hwnd));
  InjectKey(VK_RETURN, 13);
  DispatchQueued();
  EXPECT_FALSE(IsWindow(hwnd));
}
