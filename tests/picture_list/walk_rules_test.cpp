// The walk's rules against a plain recursive oracle (names in byte order, a
// folder's pictures where its name stands, five levels, hidden entries left
// out) on a table of trees, for both the list's own scan and the walk beside
// the show; then what is left out: NAS clutter folders, marked folders and
// the Exclude patterns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/system.h"
#include "settings/settings.h"
#include "show/list/picture_feed.h"
#include "show/list/picture_list.h"
#include "show/list/picture_walk.h"

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

namespace {

// The oracle's own test, so that it shares no code with the walk. Just the part from the last dot
// counts: "a.jpg2" gives ".jpg2" and fails, "Z.JPG" is lowered to ".jpg" and passes.
bool IsPictureExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot);
  // tolower is undefined for negative values, which a plain char may hold in a non-ASCII name;
  // hence the cast.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".jpg" || ext == ".jpeg" || ext == ".gif" || ext == ".bmp" || ext == ".dib" || ext == ".png";
}

// The walk as its rules say, written plainly.
void Oracle(const fs::path& dir, const std::string& prefix, int budget, Paths* out) {
  // A directory iterator gives entries in no set order, so all are gathered before the sort. Names
  // are compared per folder and not as whole paths: folder "a" comes before "a b", though "a b/"
  // would sort before "a/".
  std::vector<fs::directory_entry> entries{fs::directory_iterator(dir), fs::directory_iterator()};
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename().string() < b.path().filename().string(); });
  for (const auto& e : entries) {
    const std::string name = e.path().filename().string();
    if (name[0] == '.') continue;
    // The budget counts the folder levels still open. From 5 at the root, 1/2/3/4/5 is entered
    // with 0 left, so five.jpg is listed and six.jpg, one folder deeper, is not. With nothing left
    // a folder falls to the second branch and is listed itself if its name ends like a picture's.
    if (e.is_directory() && budget > 0) Oracle(e.path(), prefix + name + "\\", budget - 1, out);
    else if ((e.is_regular_file() || e.is_directory()) && IsPictureExtension(name)) out->push_back(prefix + name);
  }
}

// Both walks fill the global gPictureList under the global gSaverOptions, so SetUp resets the two
// and gives the test a tree of its own, named by process and test.
class WalkRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The test's name becomes one folder name, which a slash would split in two.
    std::replace(name.begin(), name.end(), '/', '_');
    root_ = fs::temp_directory_path() / ("pivora_walk_rules_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(root_);
    fs::create_directories(root_);
    gPictureList.Clear();
    // The options are replaced whole, so patterns set by LeftOutFoldersAndPatterns do not reach
    // the next test.
    gSaverOptions = SaverOptions{1, 1, 1, 0, 5, 1};
  }
  void TearDown() override {
    gPictureList.Clear();
    fs::remove_all(root_);
  }
  // The content is one letter and no picture: the expected lists rest on names alone.
  void Touch(const std::string& rel) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << "x";
  }
  // Entries begin with this host path and its "/", while folders below the root are joined with a
  // backslash, as the oracle does.
  std::string Prefix() const { return root_.string() + "/"; }
  // Clears the global list first and returns a copy of its entries; the depth 5 matches the
  // oracle's budget.
  Paths Scan() {
    gPictureList.Clear();
    gPictureList.ScanDirectory(nullptr, 5, Prefix().c_str());
    return gPictureList.entries;
  }
  // The walk beside the show, waited for until complete.
  Paths WalkBeside() {
    PictureFeed feed;
    feed.Start(nullptr, Prefix());
    // Take is asked up to 2,000 times, 5 ms apart, so the wait is bounded at about 10 seconds. The
    // check after the loop asks once more: Take must still answer true when the walk has already
    // ended.
    for (int i = 0; i < 2000 && !feed.Take(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(feed.Take()) << "the walk did not end";
    return gPictureList.entries;
  }

  fs::path root_;
};

// Holds no expected list; the oracle works it out from the files on disk.
struct TreeCase {
  const char* name;
  std::vector<std::string> files;
};

TEST_F(WalkRulesTest, CompleteListIsTheWalkOfTheRules) {
  std::vector<std::string> many;
  // Makes 200 pictures in 40 folders, ten under each of y0 to y3: f = 13 gives y1/m13/p0.jpg to
  // p4.jpg. In byte order m13 comes before m5.
  for (int f = 0; f < 40; ++f)
    for (int p = 0; p < 5; ++p) many.push_back("y" + std::to_string(f % 4) + "/m" + std::to_string(f) + "/p" + std::to_string(p) + ".jpg");
  const TreeCase cases[] = {
      {"flat", {"b.jpg", "a.gif", "c.bmp", "d.png", "e.txt", "f.dib", "g.jpeg"}},
      {"folders between files", {"a.jpg", "a/x.jpg", "a b/y.jpg", "a-c/z.jpg", "B/w.gif", "_x/v.bmp", "a.jpg2", "Z.JPG"}},
      {"seven levels", {"1/2/3/4/5/five.jpg", "1/2/3/4/5/6/six.jpg", "1/2/3/4/5/6/7/seven.jpg", "1/one.jpg"}},
      {"hidden", {".h.jpg", ".d/in.jpg", "v.jpg", "s/.x.jpg", "s/y.jpg"}},
      {"many folders", many},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one root, so the last tree must go first. The folders empty/deeper hold no
    // picture and must add nothing to the list.
    fs::remove_all(root_);
    fs::create_directories(root_ / "empty" / "deeper");
    for (const std::string& f : c.files) Touch(f);
    Paths expected;
    Oracle(root_, Prefix(), 5, &expected);
    EXPECT_EQ(Scan(), expected);
    EXPECT_EQ(WalkBeside(), expected);
  }
}

TEST_F(WalkRulesTest, GlobPatterns) {
  // A pattern must cover the whole name, with case ignored even inside a range: "[!a-c]*" refuses
  // "B.jpg". An unclosed "[" stands for itself.
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.gif", "ANIM.GIF", true},   {"*.gif", "anim.gif.jpg", false}, {"raw*", "Raw photos", true},
      {"raw*", "my raw", false},     {"?.jpg", "a.jpg", true},         {"?.jpg", "ab.jpg", false},
      {"[0-9]*", "2019", true},      {"[0-9]*", "x2019", false},       {"[!a-c]*", "d.jpg", true},
      {"[!a-c]*", "B.jpg", false},   {"*", "", true},                  {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},    {"[abc", "[abc", true},           {"thumb", "Thumb", true},
      {"*thumb*", "x_thumbs_y", true}, {"", "a", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GlobMatches(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
  EXPECT_EQ(SplitPatterns(" *.gif ;;raw* ; [0-9]*;"), (Paths{"*.gif", "raw*", "[0-9]*"}));
}

// Each default clutter folder and marked folder holds a picture; "keep" and
// its pictures always stay.
TEST_F(WalkRulesTest, LeftOutFoldersAndPatterns) {
  for (const char* f : {"@eaDir/a.jpg", "#recycle/b.jpg", "#snapshot/c.jpg", "$RECYCLE.BIN/d.jpg",
                        "System Volume Information/e.jpg", "lost+found/f.jpg", "@EADIR/g.jpg", "keep/k.jpg",
                        "keep/k.gif", "keep/Raw/r.jpg", "marked/m.jpg", "marked/sub/n.jpg", "ignored/i.jpg",
                        "keep/2019.jpg"})
    Touch(f);
  // A marker leaves out its folder and what lies below, such as marked/sub/n.jpg. It works apart
  // from the defaults: with ExcludeDefaults at 0 these pictures are still missing from the
  // expected list.
  Touch("marked/.nomedia");
  Touch("ignored/.PivoraIgnore");
  fs::create_directories(root_ / "keep" / ".nomedia");  // a folder of that name marks nothing
  // In the walk's byte order: "#", "$", "@", and "@EADIR" before "@eaDir" because capitals come
  // first.
  const Paths clutter = {Prefix() + "#recycle\\b.jpg", Prefix() + "#snapshot\\c.jpg",
                         Prefix() + "$RECYCLE.BIN\\d.jpg", Prefix() + "@EADIR\\g.jpg", Prefix() + "@eaDir\\a.jpg"};
  const Paths kept = {Prefix() + "keep\\2019.jpg", Prefix() + "keep\\Raw\\r.jpg", Prefix() + "keep\\k.gif",
                      Prefix() + "keep\\k.jpg"};

  const struct {
    const char* name;
    int16_t excludeDefaults;
    const char* exclude;
    Paths expected;
  } cases[] = {
      {"defaults", 1, "", kept},
      {"defaults walked again", 0, "", [&] {
         // The lists cannot simply be joined: "System Volume Information" sorts between "@eaDir"
         // and "keep", and "lost+found" after "keep".
         Paths all = clutter;
         all.push_back(Prefix() + "System Volume Information\\e.jpg");
         all.insert(all.end(), kept.begin(), kept.end());
         all.push_back(Prefix() + "lost+found\\f.jpg");
         return all;
       }()},
      {"files by pattern", 1, "*.GIF", {Prefix() + "keep\\2019.jpg", Prefix() + "keep\\Raw\\r.jpg", Prefix() + "keep\\k.jpg"}},
      {"folder by pattern", 1, " raw ; [0-9]*", {Prefix() + "keep\\k.gif", Prefix() + "keep\\k.jpg"}},
      {"everything", 1, "*", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before both walks, since each takes its exclusions from the global options. For " raw ;
    // [0-9]*" the blanks are dropped, "raw" leaves out the folder keep/Raw, and "[0-9]*" the file
    // 2019.jpg.
    gSaverOptions.ExcludeDefaults = c.excludeDefaults;
    gSaverOptions.Exclude = c.exclude;
    EXPECT_EQ(Scan(), c.expected);
    EXPECT_EQ(WalkBeside(), c.expected);
  }
}

}  // namespace
