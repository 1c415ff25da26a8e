// DecodePng abandoned by input at each of its polls in turn: the n-th poll
// takes a key press, the decode returns 0, and what was decoded before it is
// in the store. The sanitizer build checks that nothing leaks.
#include "png_test_support.h"
#include "shell/input_watch.h"

namespace {

void DrainQueue() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

class PngAbandon : public PngTest {
 protected:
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
  Bytes RowBytes(int y) const {
    return Bytes(store_->rows[y], store_->rows[y] + store_->width * store_->bytesPerPixel);
  }
};

TEST_F(PngAbandon, InputAbandonsTheDecodeAtEveryPoll) {
  gInputWatch.password.clear();  // a key ends the saver only without a password
  struct Case {
    const char* name;
    int colourType;
    bool interlaced;
    int polls;  // one a row; interlaced, one a row of each pass: 3 + 3 + 2 + 5 + 4 + 9 + 8 for 19 x 17
  } cases[] = {{"palette", 3, false, 17}, {"colour", 2, false, 17}, {"alpha", 6, false, 17},
               {"interlaced palette", 3, true, 34}, {"interlaced colour", 2, true, 34}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngRecipe r;
    r.colourType = c.colourType;
    r.bitDepth = c.colourType == 3 ? 4 : 8;
    r.interlaced = c.interlaced;
    const Bytes file = MakePng(r);
    ASSERT_EQ(Read(file), 1);
    std::vector<Bytes> full;
    for (int y = 0; y < r.height; ++y) full.push_back(RowBytes(y));
    ASSERT_EQ(CountPolls(file), c.polls);
    for (int n = 1; n <= c.polls; ++n) {
      SCOPED_TRACE(testing::Message() << "key at poll " << n);
      for (int i = 1; i < n; ++i) PostMessage(nullptr, WM_USER, 0, 0);
      PostMessage(nullptr, WM_KEYDOWN, 'A', 0);
      EXPECT_EQ(Read(file), 0);
      DrainQueue();
      EXPECT_FALSE(DecodeGuard::Armed());
      if (!c.interlaced) {
        // Rows go in top first: poll n follows row n - 1.
        for (int y = 0; y < r.height; ++y)
          EXPECT_EQ(RowBytes(y), y < n ? full[y] : Bytes(full[y].size(), 0)) << "row " << y;
      } else if (n == 1) {
        // Only the first pass's first row: every eighth pixel of row 0.
        EXPECT_EQ(Stored(8, 0), ExpectedColour(r, 8, 0, 0));
        EXPECT_EQ(RowBytes(1), Bytes(full[1].size(), 0));
      } else if (n == c.polls) {
        for (int y = 0; y < r.height; ++y) EXPECT_EQ(RowBytes(y), full[y]) << "row " << y;
      }
    }
  }
}

}  // namespace
