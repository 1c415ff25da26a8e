// The input filter, password typing, the queue poll and the decode abort.
#include <cstring>
#include <memory>

#include "shell_fixture.h"

namespace {

// Drives the input watch at three levels: Filter judges a single message against a reference
// point, Poll takes messages from the queue, and CheckAbort polls from inside a decode loop. A
// nonzero answer means the show should end. The state they share is gInputWatch, with the
// password, the text typed so far and the reference point; StorePassword only writes the setting,
// and LoadPassword brings it into that state. Tests with a window call TakeAll after showing it,
// so that messages from its set-up are not mistaken for the injected input.
LPARAM At(int x, int y) { return MAKELONG(x, y); }

// One message and the answers expected for it in both password states. For moves the horizontal
// and vertical distances are added: 5 + 4 = 9 goes on, 6 + 4 = 10 ends. A held Shift, Control or
// mouse button excuses a move of any tested length, and with a password none of these messages
// ends the show.
struct FilterCase {
  const char* name;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  int endsWithout;  // no password
  int endsWith;     // a password set
};

// Reference point 100, 100 unless the case says otherwise.
const FilterCase kFilterCases[] = {
    {"move_5_4", WM_MOUSEMOVE, 0, At(105, 104), 0, 0},
    {"move_6_4", WM_MOUSEMOVE, 0, At(106, 104), 1, 0},
    {"move_5_5", WM_MOUSEMOVE, 0, At(105, 105), 1, 0},
    {"move_left_10", WM_MOUSEMOVE, 0, At(90, 100), 1, 0},
    {"move_shift_50", WM_MOUSEMOVE, MK_SHIFT, At(150, 100), 0, 0},
    {"move_control_50", WM_MOUSEMOVE, MK_CONTROL, At(150, 100), 0, 0},
    {"move_left_button_50", WM_MOUSEMOVE, MK_LBUTTON, At(150, 100), 0, 0},
    {"move_right_button_50", WM_MOUSEMOVE, MK_RBUTTON, At(150, 100), 0, 0},
    {"key_down", WM_KEYDOWN, 'A', 0, 1, 0},
    {"sys_key_down", WM_SYSKEYDOWN, 'X', 0, 1, 0},
    {"key_up", WM_KEYUP, 'A', 0, 0, 0},
    {"left_button", WM_LBUTTONDOWN, MK_LBUTTON, At(100, 100), 1, 0},
    {"right_button", WM_RBUTTONDOWN, MK_RBUTTON, At(100, 100), 1, 0},
    {"middle_button", WM_MBUTTONDOWN, MK_MBUTTON, At(100, 100), 1, 0},
    {"left_button_up", WM_LBUTTONUP, 0, At(100, 100), 0, 0},
    {"deactivated", WM_ACTIVATE, 0, 0, 1, 0},
    {"activated", WM_ACTIVATE, 1, 0, 0, 0},
    {"app_deactivated", WM_ACTIVATEAPP, 0, 0, 1, 0},
    {"app_activated", WM_ACTIVATEAPP, 1, 0, 0, 0},
    {"paint", WM_PAINT, 0, 0, 0, 0},
    {"close", WM_CLOSE, 0, 0, 0, 0},
};

}  // namespace

class FilterTest : public ShellTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTest, WithoutAndWithPassword) {
  const FilterCase& c = GetParam();
  EXPECT_EQ(InputWatch::Filter(c.message, c.wParam, c.lParam, POINT{100, 100}), c.endsWithout);
  // Set only after the first check, so the same message is judged in both states within one test.
  gInputWatch.password = "stored";  // any stored value counts as a password here
  EXPECT_EQ(InputWatch::Filter(c.message, c.wParam, c.lParam, POINT{100, 100}), c.endsWith);
}

// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores and wants no duplicates.
INSTANTIATE_TEST_SUITE_P(Messages, FilterTest, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Positions are signed: x = -4 is 7 pixels from x = 3, not 65,529.
TEST_F(ShellTest, MouseCoordinatesAreSigned) {
  EXPECT_EQ(InputWatch::Filter(WM_MOUSEMOVE, 0, At(-4, 3), POINT{3, 3}), 0);
  // From 3 to -7 is 10, the shortest distance that ends the show.
  EXPECT_EQ(InputWatch::Filter(WM_MOUSEMOVE, 0, At(-7, 3), POINT{3, 3}), 1);
}

// With no password there is nothing to type, so a character ends the show at once and no Enter is
// awaited.
TEST_F(ShellTest, ACharacterWithoutPasswordEnds) {
  EXPECT_EQ(InputWatch::Filter(WM_CHAR, 'a', 0, POINT{0, 0}), 1);
}

struct TypingCase {
  const char* name;
  std::string typed;  // each character goes in as WM_CHAR; the last is Enter
  int ends;
  const char* left;   // TypedText afterwards
};

class PasswordTypingTest : public ShellTest, public ::testing::WithParamInterface<TypingCase> {};

// Enter compares the text and a wrong attempt empties it. In "secret\rSecret\r" the first Enter
// clears "secret", so the second attempt starts clean and matches; without the clearing it would
// be compared as "secretSecret". Backspace removes one character and does nothing on empty text.
TEST_P(PasswordTypingTest, OnlyThePasswordAndEnterEnd) {
  ASSERT_NE(StorePassword("Secret"), 0);
  LoadPassword();
  int ends = 0;
  // Only the answer to the last character is kept. The cast to BYTE stops a negative char from
  // widening into a huge wParam.
  for (char c : GetParam().typed) ends = InputWatch::Filter(WM_CHAR, static_cast<BYTE>(c), 0, POINT{0, 0});
  EXPECT_EQ(ends, GetParam().ends);
  EXPECT_STREQ(gInputWatch.TypedText, GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, PasswordTypingTest,
    ::testing::Values(TypingCase{"right", "Secret\r", 1, "Secret"},
                      TypingCase{"wrong_case_then_right", "secret\rSecret\r", 1, "Secret"},
                      TypingCase{"wrong_case_empties", "secret\r", 0, ""},
                      TypingCase{"backspace_mends", "Secx\bret\r", 1, "Secret"},
                      TypingCase{"backspace_on_empty", "\b\bSec", 0, "Sec"},
                      TypingCase{"extra_character", "Secrets\r", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellTest, CharactersBeyondThe79thAreIgnored) {
  const std::string password(79, 'p');
  ASSERT_NE(StorePassword(password.c_str()), 0);
  LoadPassword();
  // The three extra characters must be dropped, neither appended nor written over earlier ones.
  // That leaves exactly the 79 p's for the Enter below to match.
  for (char c : password + "xyz") EXPECT_EQ(InputWatch::Filter(WM_CHAR, static_cast<BYTE>(c), 0, POINT{0, 0}), 0);
  EXPECT_EQ(std::strlen(gInputWatch.TypedText), 79u);
  EXPECT_EQ(InputWatch::Filter(WM_CHAR, 13, 0, POINT{0, 0}), 1);
}

TEST_F(ShellTest, LoadingEmptiesTypedTextAndFindsNoPassword) {
  // Leftover text from an earlier attempt; if loading kept it, the next password typed would be
  // compared with "abc" in front.
  std::strcpy(gInputWatch.TypedText, "abc");
  LoadPassword();
  EXPECT_STREQ(gInputWatch.TypedText, "");
  EXPECT_TRUE(gInputWatch.password.empty());
}

// ---- Poll -----------------------------------------------------------------------

TEST_F(ShellTest, PollTakesExactlyOneMessageAndNeverDispatches) {
  SaverShellWindow w(nullptr, "");
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  TakeAll();
  gInputWatch.ReferencePoint = POINT{0, 0};
  InjectMouseMove(3, 3, 0);
  InjectButton(WM_LBUTTONDOWN, 3, 3, MK_LBUTTON);
  // The move is 3 + 3 = 6 from the reference point, too short to end anything, so the answer is 0.
  // The button press behind it would end the show, and it must still be queued afterwards.
  EXPECT_EQ(InputWatch::Poll(w.HWindow), 0);
  const std::vector<MSG> rest = TakeAll();
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_TRUE(IsWindow(w.HWindow));
}

TEST_F(ShellTest, PollPostsCloseAndKeepsRepostingIt) {
  SaverShellWindow w(nullptr, "");
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  TakeAll();
  InjectButton(WM_RBUTTONDOWN, 0, 0, MK_RBUTTON);
  EXPECT_NE(InputWatch::Poll(w.HWindow), 0);
  // Each further poll takes the WM_CLOSE it finds and posts it again. Four polls therefore all
  // answer nonzero and leave exactly one request; without the reposting, the second poll would
  // swallow it and the window would never close.
  for (int i = 0; i < 3; ++i) EXPECT_NE(InputWatch::Poll(w.HWindow), 0);
  const std::vector<MSG> rest = TakeAll();
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].message, static_cast<UINT>(WM_CLOSE));
  EXPECT_EQ(rest[0].hwnd, w.HWindow);
}

TEST_F(ShellTest, PolledKeysCountAsTypedPasswordCharacters) {
  ASSERT_NE(StorePassword("ab"), 0);
  SaverShellWindow w(nullptr, "");
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  TakeAll();
  InjectKey('A', 'a');
  InjectKey('B', 'b');
  InjectKey(VK_RETURN, 13);
  int ended = 0;
  // A poll handles one message, so three keys need several. Spare rounds do no harm: once the
  // close request is posted, later polls keep answering nonzero.
  for (int i = 0; i < 6; ++i) ended = InputWatch::Poll(w.HWindow);
  EXPECT_NE(ended, 0);
  EXPECT_STREQ(gInputWatch.TypedText, "ab");
}

// A poll that swallowed WM_QUIT would leave the message loop running for good, so it has to be put
// back, and it does not count as input.
TEST_F(ShellTest, PollLeavesTheQuitMessageForTheLoop) {
  PostQuitMessage(0);
  EXPECT_EQ(InputWatch::Poll(nullptr), 0);
  const std::vector<MSG> rest = TakeAll();
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].message, static_cast<UINT>(WM_QUIT));
}

// ---- Decode abort -----------------------------------------------------------------

namespace {

// Owned by a smart pointer on the reader's stack, so its destructor frees the rows when the
// exception passes through.
struct Scratch {
  std::unique_ptr<uint8_t[]> rows{new uint8_t[4096]};
};

// A reader's shape: recovery point, arm, poll per row, disarm.
int FakeReader(HWND window, int rows, int* rowsDone, bool* cleaned) {
  // Declared outside the try so the handler can see it. A raw pointer is not freed by the unwind,
  // so both the handler and the normal path delete it.
  uint8_t* buffer = new uint8_t[1000];
  try {
    // Armed inside the try, so that an Unwind thrown by CheckAbort is caught by this function's
    // own handler.
    DecodeGuard::Arm();
    Scratch scratch;  // released by the unwind itself
    for (int row = 0; row < rows; ++row) {
      scratch.rows[row % 4096] = static_cast<uint8_t>(row);
      InputWatch::CheckAbort(window);
      ++*rowsDone;
    }
    // Reached only when every row was read. The handler makes no such call, because after an
    // unwind the guard is already disarmed.
    DecodeGuard::Disarm();
  } catch (const DecodeGuard::Unwind&) {
    delete[] buffer;
    *cleaned = true;
    return 0;
  }
  delete[] buffer;
  return 1;
}

}  // namespace

TEST_F(ShellTest, InputDuringADecodeUnwindsToTheRecoveryPoint) {
  SaverShellWindow w(nullptr, "");
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  TakeAll();
  SetHeadlessCursorPos(200, 200);
  int rowsDone = 0;
  bool cleaned = false;
  PostInputMessage(WM_MOUSEMOVE, 0, At(200, 205));  // 5 from the point Arm takes: goes on
  InjectKey('A', 'a');           // ends: abandoned at the second row
  // Row 0 polls the short move and is counted. Row 1 polls the key and throws before the
  // increment, so rowsDone stays at 1.
  EXPECT_EQ(FakeReader(w.HWindow, 10, &rowsDone, &cleaned), 0);
  EXPECT_EQ(rowsDone, 1);
  EXPECT_TRUE(cleaned);
  EXPECT_FALSE(DecodeGuard::Armed());
  // The cursor was moved after the window was created, so 200, 200 can only come from arming the
  // guard.
  EXPECT_EQ(gInputWatch.ReferencePoint.x, 200);
  EXPECT_EQ(gInputWatch.ReferencePoint.y, 200);
}

// With an empty queue no row is interrupted and the handler never runs, even with a null window.
TEST_F(ShellTest, QuietDecodeFinishes) {
  int rowsDone = 0;
  bool cleaned = false;
  EXPECT_EQ(FakeReader(nullptr, 10, &rowsDone, &cleaned), 1);
  EXPECT_EQ(rowsDone, 10);
  EXPECT_FALSE(cleaned);
}

// Unarmed, there is no recovery point to unwind to, so the request comes back as a return value
// and the caller must check it.
TEST_F(ShellTest, CheckAbortWithoutGuardAnswers) {
  SaverShellWindow w(nullptr, "");
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  TakeAll();
  EXPECT_EQ(InputWatch::CheckAbort(w.HWindow), 0);
  InjectKey('A', 'a');
  EXPECT_NE(InputWatch::CheckAbort(w.HWindow), 0);
}
