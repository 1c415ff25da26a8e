// DecodeGif abandoned by input at each of its polls in turn: the n-th poll
// takes a key press, the decode returns 0 and the rows stored before it keep
// the bytes a full decode gives. The sanitizer build checks nothing leaks.
#include <vector>

#include "gif_test_support.h"
#include "shell/input_watch.h"

namespace {

constexpr int kWidth = 6;

// Never 0 (the background), different from row to row.
uint8_t Value(int y, int x) { return static_cast<uint8_t>(1 + (y + x) % 15); }

// An image's screen rows in the order its data holds them: top to bottom, or
// the four interlace passes (every 8th from 0, every 8th from 4, every 4th
// from 2, every 2nd from 1).
std::vector<int> RowOrder(int top, int height, bool interlaced) {
  std::vector<int> order;
  if (!interlaced) {
    for (int y = 0; y < height; ++y) order.push_back(top + y);
    return order;
  }
  const int passes[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
  for (const auto& p : passes)
    for (int y = p[0]; y < height; y += p[1]) order.push_back(top + y);
  return order;
}

struct ImagePart {
  int top, height;
  bool interlaced;
};

struct AbandonCase {
  const char* name;
  int screenHeight;
  std::vector<ImagePart> images;  // stacked, full screen width
};

// Builds the file; *order gets every screen row in the order it is stored.
Bytes MakeFile(const AbandonCase& c, std::vector<int>* order) {
  GifBuilder g;
  g.Screen(kWidth, c.screenHeight, 0x83, 0, RampTable(16));
  for (const ImagePart& im : c.images) {
    const std::vector<int> rows = RowOrder(im.top, im.height, im.interlaced);
    Bytes pixels;
    for (int y : rows)
      for (int x = 0; x < kWidth; ++x) pixels.push_back(Value(y, x));
    g.Image(0, im.top, kWidth, im.height, im.interlaced ? 0x40 : 0, {}, 4, LzwData(pixels, 4));
    order->insert(order->end(), rows.begin(), rows.end());
  }
  return g.Trailer().b;
}

void DrainQueue() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

class GifAbandonTest : public GifTest {
 protected:
  // Polls a full decode makes: each takes one of the harmless messages queued.
  int CountPolls(const Bytes& file) {
    const int queued = 1000;
    for (int i = 0; i < queued; ++i) PostMessage(nullptr, WM_USER, 0, 0);
    EXPECT_EQ(Decode(file), 1);
    int left = 0;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ++left;
    return queued - left;
  }
};

TEST_F(GifAbandonTest, InputAbandonsTheDecodeAtEveryPoll) {
  const AbandonCase cases[] = {
      {"non-interlaced", 5, {{0, 5, false}}},
      {"interlaced", 10, {{0, 10, true}}},
      {"two images", 9, {{0, 4, false}, {4, 5, true}}},
  };
  gInputWatch.password.clear();  // a key ends the saver only without a password
  DrainQueue();
  for (const AbandonCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> order;
    const Bytes file = MakeFile(c, &order);
    ASSERT_EQ(Decode(file), 1);
    std::vector<Bytes> full;
    for (int y = 0; y < c.screenHeight; ++y) full.push_back(Row(y, kWidth));
    const int polls = CountPolls(file);
    ASSERT_EQ(polls, static_cast<int>(order.size()));  // one poll after each row
    for (int n = 1; n <= polls; ++n) {
      SCOPED_TRACE(testing::Message() << "key at poll " << n);
      for (int i = 1; i < n; ++i) PostMessage(nullptr, WM_USER, 0, 0);
      PostMessage(nullptr, WM_KEYDOWN, 'A', 0);
      EXPECT_EQ(Decode(file), 0);
      DrainQueue();
      // Poll n follows the n-th stored row; the next row in order is untouched.
      EXPECT_EQ(Row(order[0], kWidth), full[order[0]]);
      EXPECT_EQ(Row(order[n - 1], kWidth), full[order[n - 1]]);
      if (n < polls) {
        EXPECT_EQ(Row(order[n], kWidth), Bytes(kWidth, 0));
      }
      EXPECT_FALSE(DecodeGuard::Armed());
    }
  }
}

}  // namespace
