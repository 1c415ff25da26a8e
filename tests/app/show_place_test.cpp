// The show's place record: its text form read back, malformed records
// refused, the list fingerprint, a kill in the middle of writing the record,
// and the start-up seed that sets apart shows started in the same second.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/system.h"
#include "show/list/picture_list.h"
#include "show/list/show_place.h"
#include "support/temp_home.h"

namespace {

// The refusal cases search the formatted text for these values, so a changed value here has to be
// changed there too. With count 12, shown 11 is the last valid index, which makes "shown=12" the
// nearest value past the end.
ShowPlace Sample() {
  ShowPlace place;
  place.root = "C:\\PHOTOS\\2019 SUMMER\\";
  place.random = true;
  place.count = 12;
  place.fingerprint = 0x0123456789abcdefULL;
  place.seed = 987654321u;
  place.shown = 11;
  return place;
}

// Compares field by field, so a field added to the record is only covered by the round trip once
// it is listed here and set in Sample().
bool Same(const ShowPlace& a, const ShowPlace& b) {
  return a.root == b.root && a.random == b.random && a.count == b.count && a.fingerprint == b.fingerprint &&
         a.seed == b.seed && a.shown == b.shown;
}

TEST(ShowPlaceRecord, ReadsBackWhatItWrites) {
  ShowPlace read;
  ASSERT_TRUE(ParseShowPlace(FormatShowPlace(Sample()), &read)) << FormatShowPlace(Sample());
  EXPECT_TRUE(Same(read, Sample()));
}

TEST(ShowPlaceRecord, RefusesAnythingButAWholeRecord) {
  const std::string good = FormatShowPlace(Sample());
  // Swaps the first occurrence only. If the wanted text is absent, find gives npos and replace
  // throws std::out_of_range, so a case cannot quietly test an unaltered record.
  auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // Each text departs from the good record in one way. The seed case uses 4294967296, which is
  // 2^32 and so one more than 32 unsigned bits can hold.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() / 2)},
      {"last newline missing", good.substr(0, good.size() - 1)},
      {"other magic", replaced("PIVORA-PLACE 1", "PIVORA-PLACE 2")},
      {"field missing", replaced("seed=987654321\n", "")},
      {"fields swapped", replaced("count=12\n", "") + "count=12\n"},
      {"extra line", good + "more=1\n"},
      {"shown past the end", replaced("shown=11", "shown=12")},
      {"shown negative", replaced("shown=11", "shown=-1")},
      {"number with junk", replaced("count=12", "count=12x")},
      {"random not 0 or 1", replaced("random=1", "random=2")},
      {"seed too large", replaced("seed=987654321", "seed=4294967296")},
      {"empty root", replaced("root=C:\\PHOTOS\\2019 SUMMER\\", "root=")},
  };
  for (const auto& c : cases) {
    ShowPlace read = Sample();
    // The good text says shown=11, so a 3 that survives proves the parser did not store fields
    // before it refused the record.
    read.shown = 3;
    EXPECT_FALSE(ParseShowPlace(c.text, &read)) << c.name;
    EXPECT_EQ(read.shown, 3) << c.name << ": a refused record changed the result";
  }
}

TEST(ShowPlaceRecord, FingerprintIgnoresOrderButNotContent) {
  const std::vector<std::string> list{"C:\\P\\A.JPG", "C:\\P\\B.GIF", "C:\\P\\SUB\\C.BMP"};
  const uint64_t print = PictureListFingerprint(list);
  EXPECT_EQ(PictureListFingerprint({list[2], list[0], list[1]}), print);
  // The list with its last entry twice holds the same set of names as the original, so repeats
  // have to count towards the fingerprint.
  const std::vector<std::vector<std::string>> others{
      {list[0], list[1]},
      {list[0], list[1], list[2], list[2]},
      {list[0], list[1], "C:\\P\\SUB\\D.BMP"},
      {"C:\\Q\\A.JPG", list[1], list[2]},
      {},
  };
  for (const auto& other : others) EXPECT_NE(PictureListFingerprint(other), print) << other.size();
}

// A writer killed at any moment leaves the old record or the new one whole,
// never a mix or a cut: each is written beside and renamed over the last.
TEST(ShowPlaceRecord, KillWhileWritingLeavesAWholeRecord) {
  const std::string home = MakeTempHome("place");
  ASSERT_FALSE(home.empty());
  SetShowPlaceSlot("");
  PictureList list;
  for (int i = 0; i < 40; ++i) list.entries.push_back("C:\\PICTURES\\PICTURE" + std::to_string(i) + ".JPG");
  for (int round = 0; round < 40; ++round) {
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      BeginShowPlace("C:\\PICTURES\\");
      ResumeShowPlace(&list);
      // The child never leaves this loop, so it cannot fall through into the parent's checks; only
      // the kill ends it. The modulus keeps shown below the list's count.
      for (int shown = 0;; shown = (shown + 1) % list.Count()) {
        NoteShownPicture(shown);
        SaveShowPlace();
      }
    }
    // Spreads the kill over 1000 to 20999 microseconds: round 1 waits 8919, round 3 waits 4757.
    usleep(1000 + (round * 7919) % 20000);
    kill(writer, SIGKILL);
    // Reaping the writer makes sure it is gone before the record is read and before the next round
    // starts another on the same path.
    waitpid(writer, nullptr, 0);
    std::string text;
    // The folder is kept between rounds, so later writers replace a record that is already there.
    if (ReadWholeFile(ShowPlacePath(), &text) != ReadResult::Read) continue;  // killed before the first record
    ShowPlace read;
    ASSERT_TRUE(ParseShowPlace(text, &read)) << "round " << round << ":\n" << text;
    EXPECT_EQ(read.count, list.Count());
  }
  std::filesystem::remove_all(home);
}

TEST(StartSeed, ProcessesOfOneSecondShuffleApart) {
  std::set<std::vector<std::string>> orders;
  for (unsigned pid = 4000; pid < 4032; ++pid) {
    // Seeding again before each shuffle, on a list rebuilt from A to L, leaves the process id as
    // the only input that differs.
    SeedRandom(MixSeed(1700000000, pid));
    PictureList list;
    for (int i = 0; i < 12; ++i) list.entries.push_back(std::string(1, static_cast<char>('A' + i)));
    list.Shuffle();
    orders.insert(list.entries);
  }
  // The set merges equal orders, so 32 entries mean no two ids shuffled alike. Twelve entries have
  // 479001600 orders, which makes a chance match unlikely.
  EXPECT_EQ(orders.size(), 32u);
  // The clock still counts: one process a second apart gets another seed.
  EXPECT_NE(MixSeed(1700000000, 4000), MixSeed(1700000001, 4000));
}

}  // namespace
