// Window records: rectangles (right and bottom one past the last pixel),
// the desktop, moving, titles, activation and the cursor count.
#include <cstring>

#include "window_fixture.h"

using WindowsTest = WindowTest;

TEST_F(WindowsTest, DesktopRectIsTheScreen) {
  // Starts at -1 so that the zeros expected for left and top must have been written by the call.
  RECT r{-1, -1, -1, -1};
  ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 480);
  EXPECT_TRUE(IsWindow(GetDesktopWindow()));
}

TEST_F(WindowsTest, WindowAndClientRects) {
  HWND w = MakeWindow(10, 20, 100, 50);
  RECT r;
  ASSERT_TRUE(GetWindowRect(w, &r));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  // Right is left plus width, 10 + 100, and bottom is 20 + 50.
  EXPECT_EQ(r.right, 110);
  EXPECT_EQ(r.bottom, 70);
  // The client area is as large as the whole window, so no frame or caption is taken off; only the
  // origin moves to 0, 0.
  ASSERT_TRUE(GetClientRect(w, &r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(r.bottom, 50);
  ASSERT_TRUE(MoveWindow(w, 0, 0, 640, 480, TRUE));
  ASSERT_TRUE(GetWindowRect(w, &r));
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 480);
}

TEST_F(WindowsTest, MissingWindowsAnswerFalse) {
  HWND w = MakeWindow(0, 0, 1, 1);
  DestroyWindow(w);
  RECT r;
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(IsWindow(nullptr));
  EXPECT_FALSE(GetWindowRect(w, &r));
  EXPECT_FALSE(MoveWindow(w, 0, 0, 1, 1, TRUE));
  // Destroying succeeds once per window; the stale handle is then refused like any other missing
  // window.
  EXPECT_FALSE(DestroyWindow(w));
}

TEST_F(WindowsTest, TitleIsCutToTheBuffer) {
  HWND w = MakeWindow(0, 0, 1, 1);
  SetWindowText(w, "ScreenSaver.Pivora");
  char buffer[8];
  // Eight bytes hold seven characters and the terminating null. The result counts the characters
  // copied, without the null, and not the full title length of 18.
  EXPECT_EQ(GetWindowText(w, buffer, sizeof buffer), 7);
  EXPECT_STREQ(buffer, "ScreenS");
  char whole[80];
  EXPECT_EQ(GetWindowText(w, whole, sizeof whole), 18);
  EXPECT_STREQ(whole, "ScreenSaver.Pivora");
}

TEST_F(WindowsTest, ShowingActivatesAndDestroyingDeactivates) {
  HWND a = MakeWindow(0, 0, 1, 1);
  HWND b = MakeWindow(0, 0, 1, 1);
  // Creating windows activates none of them; only showing does.
  EXPECT_EQ(GetActiveWindow(), nullptr);
  ShowWindow(a, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), a);
  ShowWindow(b, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), b);
  DestroyWindow(b);
  // Activation does not fall back to a when b goes, yet input does: a is still shown and becomes
  // the target. The two answers can therefore differ.
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(InputTargetWindow(), a);
}

TEST_F(WindowsTest, ShowCursorKeepsADisplayCount) {
  // Each call returns the count after its change, starting from the fixture's 0. The count is not
  // held at 0 in either direction, so every hide needs its own show.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_EQ(ShowCursor(TRUE), 1);
}

TEST_F(WindowsTest, CursorPositionComesFromTheBackend) {
  SetHeadlessCursorPos(123, 45);
  POINT p{0, 0};
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 123);
  EXPECT_EQ(p.y, 45);
}

TEST_F(WindowsTest, InjectedMouseMoveUsesClientCoordinates) {
  HWND w = MakeWindow(100, 50, 200, 200);
  ShowWindow(w, SW_SHOW);
  // The position is given in screen coordinates and arrives relative to the window's corner: 130 -
  // 100 = 30 in the low word, 70 - 50 = 20 in the high word. The key flags pass through in wParam.
  InjectMouseMove(130, 70, MK_SHIFT);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_MOUSEMOVE));
  EXPECT_EQ(m.hwnd, w);
  EXPECT_EQ(m.wParam, MK_SHIFT);
  EXPECT_EQ(LOWORD(m.lParam), 30);
  EXPECT_EQ(HIWORD(m.lParam), 20);
}
