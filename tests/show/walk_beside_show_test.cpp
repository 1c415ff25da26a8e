// The show while its walk goes on: the walk is held after its first folder
// (as a slow or large tree would be) and let go at a chosen tick. The first
// picture in order and shuffled, no repeat in a shuffled round across the
// moment the walk completes, a kept place shown before the walk ends, and
// input while the walk is held.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/dos.h"
#include "settings/run_settings.h"
#include "show/list/picture_feed.h"
#include "show/list/show_place.h"
#include "show_fixture.h"

namespace {

constexpr int kFolders = 4, kPerFolder = 2;

// Holds a walk once it has handed over `after` folders, until let go (0). A
// hold that ignores the stop request stands for a folder read that never
// comes back. Shared with the walks it holds, which may outlive their window.
struct WalkHold {
  std::mutex lock;
  std::condition_variable changed;
  int after = 0;
  bool ignoreStop = false;
};

// Passes everything on to the feed's sink, then waits after each folder
// while the hold says so.
class HeldSink : public WalkSink {
 public:
  HeldSink(WalkSink* sink, std::shared_ptr<WalkHold> hold) : sink_(sink), hold_(std::move(hold)) {}
  bool KeepGoing() override { return sink_->KeepGoing(); }
  void Picture(uint32_t serial, const std::string& prefix, const std::string& name) override {
    sink_->Picture(serial, prefix, name);
  }
  void FolderDone() override {
    sink_->FolderDone();
    ++folders_;
    std::unique_lock<std::mutex> held(hold_->lock);
    // The feed's stop request shows only through KeepGoing, so it is looked at often.
    while (hold_->after != 0 && folders_ >= hold_->after && (hold_->ignoreStop || sink_->KeepGoing()))
      hold_->changed.wait_for(held, std::chrono::milliseconds(1));
  }

 private:
  WalkSink* sink_;
  std::shared_ptr<WalkHold> hold_;
  int folders_ = 0;
};

class WalkBesideShowTest : public ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    // f0..f3, each with p0 and p1: 8 pictures of 8 colours, name order = list order.
    for (int f = 0; f < kFolders; ++f) {
      std::filesystem::create_directories(pictures / ("f" + std::to_string(f)));
      for (int p = 0; p < kPerFolder; ++p) {
        const int n = f * kPerFolder + p;
        WriteSolidBmp(Picture(n), 16, 16, uint8_t(30 * n + 10), uint8_t(200 - 20 * n), uint8_t(n * 7));
      }
    }
  }
  void TearDown() override {
    HoldWalk(0);
    ShowTest::TearDown();
  }

  void HoldWalk(int folders, bool ignoreStop = false) {
    {
      std::lock_guard<std::mutex> held(hold_->lock);
      hold_->after = folders;
      hold_->ignoreStop = ignoreStop;
    }
    hold_->changed.notify_all();
  }
  // The real walk, under this test's hold.
  TreeWalk HeldWalk() {
    return [hold = hold_](const std::string& prefix, int budget, const WalkRules& rules, WalkSink* sink) {
      HeldSink held(sink, hold);
      WalkPictureTree(prefix, budget, rules, &held);
    };
  }

  std::filesystem::path Picture(int n) const {
    return pictures / ("f" + std::to_string(n / kPerFolder)) / ("p" + std::to_string(n % kPerFolder) + ".bmp");
  }
  // The path as the walk builds it.
  std::string WalkPath(int n) const {
    return pictures.string() + "\\f" + std::to_string(n / kPerFolder) + "\\p" + std::to_string(n % kPerFolder) +
           ".bmp";
  }
  static uint32_t Colour(int n) {
    return uint32_t(30 * n + 10) << 16 | uint32_t(200 - 20 * n) << 8 | uint32_t(n * 7);
  }
  // Which picture is on the screen (its centre), -1 for none of them.
  static int OnScreen() {
    const uint32_t c = PixelAt(160, 120);
    for (int n = 0; n < kFolders * kPerFolder; ++n)
      if (Colour(n) == c) return n;
    return -1;
  }
  // Ticks (delay 0) until `count` pictures were drawn; lets the walk go
  // after `releaseAfter` drawings; answers the pictures in the order shown.
  std::vector<int> Shows(SaverWindow& w, int count, int releaseAfter) {
    std::vector<int> shown;
    const int base = HeadlessPresentCount();
    for (int tick = 0; tick < 3000 && int(shown.size()) < count; ++tick) {
      if (int(shown.size()) == releaseAfter) HoldWalk(0);
      const int before = HeadlessPresentCount();
      w.ShowTick();
      if (HeadlessPresentCount() != before) shown.push_back(OnScreen());
      else std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the walk is still going
    }
    EXPECT_EQ(HeadlessPresentCount() - base, count);
    return shown;
  }
  std::shared_ptr<WalkHold> hold_ = std::make_shared<WalkHold>();

  void Open(SaverWindow& w) {
    ASSERT_TRUE(w.Create());
    w.Show(SW_SHOW);
    DrainQueue();
  }
};

TEST_F(WalkBesideShowTest, InOrderTheFirstPictureIsTheWalksFirst) {
  WriteIni("DelayTime=0\r\nEnableRND=0\r\nResumeShow=0\r\nFullResolution=0\r\n");
  HoldWalk(1);
  SaverWindow w(nullptr, "Pivora", nullptr, HeldWalk());
  Open(w);
  EXPECT_LT(gPictureList.Count(), kFolders * kPerFolder) << "the walk was meant to be held";
  EXPECT_EQ(Shows(w, 1, 99), std::vector<int>{0});
  // Held, the show waits after the folder's pictures instead of wrapping.
  EXPECT_EQ(Shows(w, 1, 99), std::vector<int>{1});
  const int before = HeadlessPresentCount();
  w.ShowTick();
  EXPECT_EQ(HeadlessPresentCount(), before) << "drew while the walk had nothing more";
  EXPECT_EQ(Shows(w, 10, 0), (std::vector<int>{2, 3, 4, 5, 6, 7, 0, 1, 2, 3}));
}

// Over several seeds: the first picture comes from the held walk's first
// folder; the first eight shown are all eight pictures, whichever drawing
// the walk completes after; the next round again holds every picture once.
TEST_F(WalkBesideShowTest, ShuffledRoundHasNoRepeatAcrossTheWalksEnd) {
  WriteIni("DelayTime=0\r\nEnableRND=1\r\nResumeShow=0\r\nFullResolution=0\r\n");
  const std::set<int> all = {0, 1, 2, 3, 4, 5, 6, 7};
  std::set<std::vector<int>> orders;
  for (int release = 0; release <= kPerFolder; ++release)
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE("released after " + std::to_string(release) + " drawings, seed " + std::to_string(seed));
      SeedRandom(seed * 7919);
      HoldWalk(1);
      SaverWindow w(nullptr, "Pivora", nullptr, HeldWalk());
      Open(w);
      const std::vector<int> shown = Shows(w, 16, release);
      ASSERT_EQ(shown.size(), 16u);
      if (release > 0) {
        EXPECT_TRUE(shown[0] == 0 || shown[0] == 1) << shown[0];
      }
      EXPECT_EQ(std::set<int>(shown.begin(), shown.begin() + 8), all);
      EXPECT_EQ(std::set<int>(shown.begin() + 8, shown.end()), all);
      orders.insert(shown);
    }
  EXPECT_GE(orders.size(), 3u) << "the order does not follow the seed";
}

// A record kept from an earlier run names the next picture, deep in the
// tree: it shows first although the held walk has not reached it.
TEST_F(WalkBesideShowTest, ResumedShowStartsWithTheKeptPictureBeforeTheWalkEnds) {
  for (int random = 0; random <= 1; ++random) {
    SCOPED_TRACE(random ? "shuffled" : "in order");
    WriteIni(std::string("DelayTime=0\r\nFullResolution=0\r\nEnableRND=") + (random ? "1" : "0") + "\r\n");
    ShowPlace kept;
    kept.root = ShowRootFolder();
    kept.random = random;
    kept.count = 8;
    kept.seed = 42;
    kept.shown = 4;
    kept.next = WalkPath(5);
    std::ofstream(ShowPlacePath()) << FormatShowPlace(kept);
    HoldWalk(1);
    SaverWindow w(nullptr, "Pivora", nullptr, HeldWalk());
    Open(w);
    EXPECT_LT(gPictureList.Count(), 8);
    const std::vector<int> first = Shows(w, 1, 99);
    EXPECT_EQ(first, std::vector<int>{5});
    const std::vector<int> rest = Shows(w, 7, 0);
    if (!random) {
      EXPECT_EQ(rest, (std::vector<int>{6, 7, 0, 1, 2, 3, 4}));
    } else {
      std::set<int> round(rest.begin(), rest.end());
      round.insert(5);
      EXPECT_EQ(round.size(), 8u) << "a picture came twice in the round";
    }
  }
}

// A record made while a walk was still going keeps only the next picture.
TEST_F(WalkBesideShowTest, PlaceSavedBeforeTheWalkEndsKeepsTheNextPicture) {
  WriteIni("DelayTime=0\r\nEnableRND=0\r\nFullResolution=0\r\n");
  {
    HoldWalk(1);
    SaverWindow w(nullptr, "Pivora", nullptr, HeldWalk());
    Open(w);
    EXPECT_EQ(Shows(w, 1, 99), std::vector<int>{0});
    SaveShowPlace();
  }
  std::string text;
  ASSERT_EQ(ReadWholeFile(ShowPlacePath(), &text), ReadResult::Read);
  ShowPlace read;
  ASSERT_TRUE(ParseShowPlace(text, &read)) << text;
  EXPECT_EQ(read.count, 0);
  EXPECT_EQ(read.next, WalkPath(1));
  HoldWalk(0);
  SaverWindow again(nullptr, "Pivora", nullptr, HeldWalk());
  Open(again);
  EXPECT_EQ(Shows(again, 2, 0), (std::vector<int>{1, 2}));
}

// A key while the walk is held: before the window exists the head start
// stops the walk and leaves the close request queued; once the show runs,
// the window closes and the walk's worker, even one that never comes back
// from its folder read, does not keep the show from ending.
TEST_F(WalkBesideShowTest, InputEndsTheShowWhileTheWalkIsHeld) {
  WriteIni("DelayTime=0\r\nEnableRND=0\r\nResumeShow=0\r\nFullResolution=0\r\n");
  HoldWalk(1);
  PostMessage(nullptr, WM_KEYDOWN, 'K', 0);
  {
    SaverWindow w(nullptr, "Pivora", nullptr, HeldWalk());
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
    EXPECT_LT(gPictureList.Count(), 8);
  }
  HoldWalk(1, true);  // stuck: the stop request is not seen
  auto* w = new SaverWindow(nullptr, "Pivora", nullptr, HeldWalk());
  Open(*w);
  EXPECT_EQ(Shows(*w, 1, 99), std::vector<int>{0});
  PostMessage(w->HWindow, WM_KEYDOWN, 'K', 0);
  MSG msg;
  while (w->HWindow && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) DispatchMessage(&msg);
  EXPECT_EQ(w->HWindow, nullptr) << "the key did not close the window";
  delete w;  // returns although the worker is stuck
  HoldWalk(0);
}

// Exclude and ExcludeDefaults as the show reads them, from the INI file and
// from the launcher's setting for one run.
TEST_F(WalkBesideShowTest, ShowLeavesOutWhatTheSettingsName) {
  std::filesystem::create_directories(pictures / "@eaDir");
  WriteSolidBmp(pictures / "@eaDir" / "thumb.bmp", 4, 4, 1, 2, 3);
  const struct {
    const char* name;
    const char* lines;
    const char* runExclude;  // null: none
    int count;
  } cases[] = {
      {"defaults", "", nullptr, 8},
      {"defaults off", "ExcludeDefaults=0\r\n", nullptr, 9},
      {"file patterns", "Exclude=P0.BMP ; f3\r\n", nullptr, 3},
      {"for one run", "Exclude=f3\r\n", "f1;f2", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearRunSettings();
    if (c.runExclude) SetRunSetting("Exclude", c.runExclude);
    WriteIni(std::string("EnableRND=0\r\nResumeShow=0\r\n") + c.lines);
    SaverWindow w(nullptr, "Pivora");
    EXPECT_EQ(gPictureList.Count(), c.count);
  }
  ClearRunSettings();
}

}  // namespace
