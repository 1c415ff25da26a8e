// DecodeBmp abandoned by input at each of its polls in turn: the n-th poll
// takes a key press, the decode returns 0 and the rows stored before it keep
// the bytes a full decode gives. The sanitizer build checks nothing leaks.
#include "bmp_test_support.h"
#include "shell/input_watch.h"

namespace {

constexpr int kWidth = 5, kHeight = 6;  // odd width: rows carry padding

// Pixel x of file row r (bottom row first), never 0 so stored rows stand out
// from the store's fill.
uint8_t Value(int r, int x) { return static_cast<uint8_t>(10 * r + x + 1); }

Bytes Plain8() {
  Bytes px;
  for (int r = 0; r < kHeight; ++r) {
    for (int x = 0; x < kWidth; ++x) px.push_back(Value(r, x));
    px.resize(px.size() + 3);  // 5 bytes padded to 8
  }
  return Bmp40(kWidth, kHeight, 8, 0, 0, Table(256), px);
}

// Each row: a run of two, a literal of three (padded to a word), end of line.
Bytes Rle8() {
  Bytes px;
  for (int r = 0; r < kHeight; ++r)
    px.insert(px.end(), {2, Value(r, 0), 0, 3, Value(r, 2), Value(r, 3), Value(r, 4), 0, 0, 0});
  px.insert(px.end(), {0, 1});
  return Bmp40(kWidth, kHeight, 8, 1, 0, Table(256), px);
}

Bytes Full24() {
  Bytes px;
  for (int r = 0; r < kHeight; ++r) {
    for (int x = 0; x < kWidth; ++x) px.insert(px.end(), {Value(r, x), uint8_t(Value(r, x) + 100), uint8_t(200 - r)});
    px.push_back(0);  // 15 bytes padded to 16
  }
  return Bmp40(kWidth, kHeight, 24, 0, 0, {}, px);
}

// 5-6-5 bit fields: 10 bytes padded to 12.
Bytes Fields16() {
  Bytes px;
  for (int r = 0; r < kHeight; ++r) {
    for (int x = 0; x < kWidth; ++x) px.insert(px.end(), {Value(r, x), uint8_t(0x80 | r)});
    px.resize(px.size() + 2);
  }
  return BmpWithHeader(40, kWidth, kHeight, 16, 3, 0, {0xF800, 0x07E0, 0x001F}, {}, px);
}

// The 124-byte header with the default 32-bit layout: no padding.
Bytes Full32() {
  Bytes px;
  for (int r = 0; r < kHeight; ++r)
    for (int x = 0; x < kWidth; ++x) px.insert(px.end(), {Value(r, x), uint8_t(r + 1), 7, 0});
  return BmpWithHeader(124, kWidth, kHeight, 32, 0, 0, {}, {}, px);
}

struct AbandonCase {
  const char* name;
  Bytes (*make)();
};

void DrainQueue() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

class BmpAbandonTest : public StoreTest {
 protected:
  int RowBytes() const { return store_->width * store_->bytesPerPixel; }
  // Polls a full decode makes: each takes one of the harmless messages queued.
  int CountPolls(const Bytes& file) {
    const int queued = 1000;
    for (int i = 0; i < queued; ++i) PostMessage(nullptr, WM_USER, 0, 0);
    EXPECT_EQ(Read(file), 1);
    int left = 0;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ++left;
    return queued - left;
  }
};

TEST_F(BmpAbandonTest, InputAbandonsTheDecodeAtEveryPoll) {
  gInputWatch.password.clear();  // a key ends the saver only without a password
  const AbandonCase cases[] = {{"8-bit", Plain8}, {"RLE8", Rle8}, {"24-bit", Full24},
                                 {"16-bit bit fields", Fields16}, {"32-bit", Full32}};
  for (const AbandonCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = c.make();
    ASSERT_EQ(Read(file), 1);
    std::vector<Bytes> full;
    for (int y = 0; y < kHeight; ++y) full.push_back(Row(y, RowBytes()));
    const int polls = CountPolls(file);
    ASSERT_EQ(polls, kHeight);  // one poll after each row
    for (int n = 1; n <= polls; ++n) {
      SCOPED_TRACE(testing::Message() << "key at poll " << n);
      for (int i = 1; i < n; ++i) PostMessage(nullptr, WM_USER, 0, 0);
      PostMessage(nullptr, WM_KEYDOWN, 'A', 0);
      EXPECT_EQ(Read(file), 0);
      DrainQueue();
      // Rows go in bottom first: poll n follows row kHeight - n.
      const int lastStored = kHeight - n;
      EXPECT_EQ(Row(kHeight - 1, RowBytes()), full[kHeight - 1]);
      EXPECT_EQ(Row(lastStored, RowBytes()), full[lastStored]);
      if (lastStored > 0) {
        EXPECT_EQ(Row(lastStored - 1, RowBytes()), Bytes(RowBytes(), 0));
      }
      EXPECT_FALSE(DecodeGuard::Armed());
    }
  }
}

}  // namespace
