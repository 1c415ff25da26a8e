// The message queue: posting, peeking with and without removal, window and
// range filters, translation of keys into characters, sending, quitting.
#include "window_fixture.h"

using QueueTest = WindowTest;

TEST_F(QueueTest, PostedMessagesComeOutInOrder) {
  HWND w = MakeWindow(0, 0, 10, 10);
  ASSERT_TRUE(PostMessage(w, WM_USER + 1, 7, 70));
  ASSERT_TRUE(PostMessage(w, WM_USER + 2, 8, 80));
  MSG m;
  // PM_NOREMOVE hands out a copy and leaves the message queued, so the next peek must see WM_USER
  // + 1 again, not WM_USER + 2.
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 1u);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 1u);
  EXPECT_EQ(m.hwnd, w);
  EXPECT_EQ(m.wParam, 7);
  EXPECT_EQ(m.lParam, 70);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 2u);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, PostingToAMissingWindowDoesNothing) {
  HWND w = MakeWindow(0, 0, 10, 10);
  ASSERT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(PostMessage(w, WM_CLOSE, 0, 0));
  // QueuedCount empties the queue with PM_REMOVE and then posts everything back in the same order,
  // so 0 here means the refused post left nothing behind.
  EXPECT_EQ(QueuedCount(), 0);
}

TEST_F(QueueTest, DestroyingAWindowDropsItsMessages) {
  HWND a = MakeWindow(0, 0, 10, 10);
  HWND b = MakeWindow(0, 0, 10, 10);
  PostMessage(a, WM_USER, 1, 0);
  PostMessage(b, WM_USER, 2, 0);
  DestroyWindow(a);
  MSG m;
  // The message for a was posted first, so getting b's first shows that a's went away together
  // with its window.
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, b);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, FiltersByWindowAndRange) {
  HWND a = MakeWindow(0, 0, 10, 10);
  HWND b = MakeWindow(0, 0, 10, 10);
  PostMessage(a, WM_KEYDOWN, 1, 0);
  PostMessage(b, WM_MOUSEMOVE, 2, 0);
  PostMessage(a, WM_CLOSE, 3, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 2);
  // Equal bounds select a single message number, and a null window matches both windows. The older
  // WM_KEYDOWN is passed over and stays queued.
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3);
  // The only message in this range was b's WM_MOUSEMOVE, already removed above. The WM_KEYDOWN
  // still waiting lies below the range.
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_MOUSEMOVE, WM_MBUTTONDOWN, PM_REMOVE));
  // Bounds of 0 and 0 mean no range filter, so the message skipped twice now comes out.
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 1);
}

// One key message and what translating it should give. charMessage is compared only when
// translated is TRUE, hence the 0 in the other cases. name becomes the test's suffix, so it must
// be unique and hold only letters, digits and underscores.
struct TranslateCase {
  const char* name;
  UINT message;
  BYTE character;
  BOOL translated;
  UINT charMessage;
};

class TranslateTest : public WindowTest, public ::testing::WithParamInterface<TranslateCase> {};

TEST_P(TranslateTest, KeyPostsItsCharacterFirst) {
  const TranslateCase& c = GetParam();
  HWND w = MakeWindow(0, 0, 10, 10);
  PostMessage(w, WM_USER, 0, 0);  // already waiting; the character goes before it
  MSG key{};
  key.hwnd = w;
  key.message = c.message;
  key.wParam = 'A';
  // The low word is a repeat count of 1 and the character sits from bit 16 up: 'a' (0x61) gives
  // 0x00610001. wParam stays 'A' in every case, so the expected 'a', 13 or 'x' can only come from
  // here.
  key.lParam = static_cast<LPARAM>(1u | (static_cast<DWORD>(c.character) << 16));
  EXPECT_EQ(TranslateMessage(&key), c.translated);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  if (c.translated) {
    EXPECT_EQ(m.message, c.charMessage);
    EXPECT_EQ(m.wParam, c.character);
    EXPECT_EQ(m.hwnd, w);
  } else {
    // With no character posted, the message that was already waiting is still at the front.
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  }
}

// key_up carries a character and still posts nothing, so the kind of message matters as well as
// the character. shift_alone is the reverse: a key press whose character is 0.
INSTANTIATE_TEST_SUITE_P(Keys, TranslateTest,
                         ::testing::Values(TranslateCase{"letter", WM_KEYDOWN, 'a', TRUE, WM_CHAR},
                                           TranslateCase{"enter", WM_KEYDOWN, 13, TRUE, WM_CHAR},
                                           TranslateCase{"alt_letter", WM_SYSKEYDOWN, 'x', TRUE, WM_SYSCHAR},
                                           TranslateCase{"shift_alone", WM_KEYDOWN, 0, FALSE, 0},
                                           TranslateCase{"key_up", WM_KEYUP, 'a', FALSE, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {
UINT lastMessage = 0;
// Doubling wParam gives a result the caller can recognise: 21 comes back as 42 through
// SendMessage, and 4 as 8 through DispatchMessage.
LRESULT Recorder(HWND, UINT message, WPARAM wParam, LPARAM) {
  lastMessage = message;
  return static_cast<LRESULT>(wParam) * 2;
}
}  // namespace

TEST_F(QueueTest, SendCallsTheProcedureAtOnceAndDispatchDelivers) {
  WindowCreateInfo info;
  info.proc = &Recorder;
  HWND w = CreateWindowObject(info);
  // No message has been peeked or dispatched yet, so creation itself must have called the
  // procedure.
  EXPECT_EQ(lastMessage, static_cast<UINT>(WM_CREATE));
  EXPECT_EQ(SendMessage(w, WM_USER, 21, 0), 42);
  EXPECT_EQ(QueuedCount(), 0);
  PostMessage(w, WM_USER + 5, 4, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(DispatchMessage(&m), 8);
  EXPECT_EQ(lastMessage, WM_USER + 5u);
}

TEST_F(QueueTest, QuitCarriesTheExitCode) {
  PostQuitMessage(3);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3);
  EXPECT_EQ(m.hwnd, nullptr);
}

namespace {
int pumped = 0;
// Injects a key on the first call only. A key on every call would keep the queue from ever running
// empty. The test must set pumped to 0 before registering it.
void CountingPump() {
  ++pumped;
  if (pumped == 1) InjectKey('Q', 'q');
}
}  // namespace

TEST_F(QueueTest, AnEmptyQueuePumpsEventSourcesBeforeAnswering) {
  HWND w = MakeWindow(0, 0, 10, 10);
  // The injected key names no window; showing w makes it the one that receives input.
  ShowWindow(w, SW_SHOW);
  pumped = 0;
  AddEventPump(&CountingPump);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(m.hwnd, w);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  // Each of the two peeks found the queue empty and pumped once: the first then had a key to
  // return, the second still had nothing.
  EXPECT_EQ(pumped, 2);
  RemoveEventPump(&CountingPump);
}
