// PictureList: insertion after the current position, wrap-around, shuffling,
// and the directory walk (type filters, hidden files, the five-level limit,
// input that stops the walk) over trees built in a temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/system.h"
#include "platform/window/window.h"
#include "settings/settings.h"
#include "shell/input_watch.h"
#include "show/list/picture_list.h"

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

namespace {

// Exercises the global gPictureList, both through direct Add, Advance and Shuffle calls and
// through ScanDirectory over real folders. SetUp gives each test an empty list, a private root
// folder, known options and a window whose message queue is drained. Touch then builds the tree,
// Walk scans it, and List copies the entries for comparison with paths built by Found. The list,
// the options and the queue outlive a single walk, so tests that scan repeatedly must reset them
// between cases.
class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A '/' in a test name, as parameterised tests have, would otherwise split the folder name
    // into nested folders.
    std::replace(name.begin(), name.end(), '/', '_');
    root_ = fs::temp_directory_path() / ("pivora_e_list_" + std::to_string(getpid()) + "_" + name);
    // A folder left by an interrupted run with the same process id would add stray pictures to the
    // walk.
    fs::remove_all(root_);
    fs::create_directories(root_);
    setenv("PIVORA_HOME", root_.c_str(), 1);
    gPictureList.Clear();
    gSaverOptions = SaverOptions{1, 1, 1, 0, 5, 1};
    gInputWatch.password[0] = 0;
    WindowCreateInfo info;
    info.proc = DefWindowProc;
    window_ = CreateWindowObject(info);
    MSG msg;
    // The walk polls this queue, so leftover messages would shift the point at which a posted key
    // stops it.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  void TearDown() override {
    gPictureList.Clear();
    DestroyWindow(window_);
    fs::remove_all(root_);
  }

  // One byte of content is enough because the walk chooses files by name and does not need a
  // readable picture.
  void Touch(const std::string& rel) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << "x";
  }
  // The walk from the root folder, with the budget the show uses.
  void Walk(int budget = 5) {
    // The trailing '/' matters: names are appended straight to the given path, which is also what
    // Found expects.
    gPictureList.ScanDirectory(window_, budget, (root_.string() + "/").c_str());
  }
  // A path as the walk builds it: the root as given, then '\' below it.
  std::string Found(const std::string& rel) const { return root_.string() + "/" + rel; }
  static Paths List() { return Paths(gPictureList.entries.begin(), gPictureList.entries.end()); }

  fs::path root_;
  HWND window_ = nullptr;
};

void AddAll(const Paths& paths) {
  for (const std::string& p : paths) gPictureList.Add(p.c_str());
}

// An empty list yields empty text rather than null, so callers can use the result directly.
// Position is 0 here as well as on a single entry, so Count is what tells the two apart.
TEST_F(ListTest, EmptyListGivesEmptyText) {
  EXPECT_STREQ(gPictureList.Advance(), "");
  EXPECT_STREQ(gPictureList.Current(), "");
  EXPECT_EQ(gPictureList.Count(), 0);
  EXPECT_EQ(gPictureList.Position(), 0);
}

TEST_F(ListTest, SingleEntryAlwaysComesBack) {
  gPictureList.Add("ONLY.JPG");
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(gPictureList.Advance(), "ONLY.JPG");
  gPictureList.Shuffle();
  EXPECT_EQ(List(), Paths{"ONLY.JPG"});
}

// Add places the entry after the current one and makes it current, so repeated calls append in
// order. With B current at index 1, D goes to index 2 and C moves to 3; the next Advance then
// gives C, not D again.
TEST_F(ListTest, AddInsertsAfterTheCurrentEntry) {
  AddAll({"A", "B", "C"});
  EXPECT_EQ(gPictureList.Position(), 2);
  EXPECT_STREQ(gPictureList.Advance(), "A");
  EXPECT_STREQ(gPictureList.Advance(), "B");
  gPictureList.Add("D");
  EXPECT_EQ(List(), (Paths{"A", "B", "D", "C"}));
  EXPECT_STREQ(gPictureList.Current(), "D");
  EXPECT_STREQ(gPictureList.Advance(), "C");
  EXPECT_STREQ(gPictureList.Advance(), "A");  // wraps
}

TEST_F(ListTest, ClearEmptiesTheList) {
  AddAll({"A", "B"});
  gPictureList.Clear();
  EXPECT_EQ(gPictureList.Count(), 0);
  EXPECT_EQ(gPictureList.Position(), 0);
  EXPECT_STREQ(gPictureList.Current(), "");
}

// Each index i in turn swaps with (r x count) / 32768 for the next r.
TEST_F(ListTest, ShuffleSwapsEachIndexWithAScaledRandomOne) {
  const Paths start = {"A", "B", "C", "D", "E"};
  AddAll(start);
  gPictureList.MoveTo(1);
  SeedRandom(1234);
  std::vector<int> draws;
  // Shuffle must take one number per index, in index order, for these draws to match the ones it
  // makes after the same seed is set again.
  for (size_t i = 0; i < start.size(); ++i) draws.push_back(NextRandom());
  Paths expected = start;
  // Whole-number scaling keeps the target in 0 to 4 for draws up to 32767: 20000 x 5 / 32768 gives
  // 3. The target may lie before or after i, so this is not the usual shuffle over a shrinking
  // range, and swapping in another algorithm would change the order.
  for (size_t i = 0; i < start.size(); ++i) std::swap(expected[i], expected[draws[i] * 5 / 32768]);
  SeedRandom(1234);
  gPictureList.Shuffle();
  EXPECT_EQ(List(), expected);
  // The position is an index and does not follow the entry that was there before.
  EXPECT_EQ(gPictureList.Position(), 1);
}

// Each Add lands at the end because the previous one moved the position there. The last path has 3
// + 200 + 4 = 207 characters and must come back uncut.
TEST_F(ListTest, LongListAndLongPathsAreKeptWhole) {
  const std::string longPath = "C:\\" + std::string(200, 'p') + ".JPG";
  for (int i = 0; i < 20000; ++i) gPictureList.Add(i == 19999 ? longPath.c_str() : "X.JPG");
  EXPECT_EQ(gPictureList.Count(), 20000);
  EXPECT_EQ(gPictureList.Current(), longPath);
}

// Folder b is walked at its place in the name order, between a.jpg and c.jpg, not after the files.
// The position ends on the last entry, so the first Advance wraps round to the first picture.
TEST_F(ListTest, WalkKeepsDirectoryOrderWithSubdirectoriesInPlace) {
  for (const char* f : {"a.jpg", "b/b1.gif", "b/b2.bmp", "c.jpg"}) Touch(f);
  Walk();
  EXPECT_EQ(List(), (Paths{Found("a.jpg"), Found("b\\b1.gif"), Found("b\\b2.bmp"), Found("c.jpg")}));
  EXPECT_EQ(gPictureList.Position(), 3);
  EXPECT_EQ(gPictureList.Advance(), Found("a.jpg"));
}

TEST_F(ListTest, WalkFiltersByEnabledTypesIgnoringCase) {
  // Three of these names differ in case alone, so the temporary folder must be on a case-sensitive
  // file system. The expected lists are in byte order, which puts capitals before small letters.
  for (const char* f : {"Photo.Jpg", "PHOTO.JPG", "photo.jpg", "p.jpeg", "g.GIF", "b.Bmp", "d.DIB", "x.pcx",
                        "y.TIF", "z.sli", "nodot", "s.Png"})
    Touch(f);
  // In the option values, the first three switches are JPEG, GIF and BMP, and the last is PNG. The
  // BMP switch covers .dib too, while .pcx, .tif, .sli and names with no extension stay out even
  // with all four on.
  struct Case {
    const char* name;
    SaverOptions options;
    Paths expected;
  } cases[] = {
      {"all types", {1, 1, 1, 0, 5, 1},
       {"PHOTO.JPG", "Photo.Jpg", "b.Bmp", "d.DIB", "g.GIF", "p.jpeg", "photo.jpg", "s.Png"}},
      {"no BMP", {1, 1, 0, 0, 5, 0}, {"PHOTO.JPG", "Photo.Jpg", "g.GIF", "p.jpeg", "photo.jpg"}},
      {"BMP only", {0, 0, 1, 0, 5, 0}, {"b.Bmp", "d.DIB"}},
      {"GIF only", {0, 1, 0, 0, 5, 0}, {"g.GIF"}},
      {"PNG only", {0, 0, 0, 0, 5, 1}, {"s.Png"}},
      {"none", {0, 0, 0, 0, 5, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A walk adds to whatever the list holds, so without this the previous case's pictures would
    // still be there.
    gPictureList.Clear();
    gSaverOptions = c.options;
    Walk();
    Paths expected;
    for (const std::string& f : c.expected) expected.push_back(Found(f));
    EXPECT_EQ(List(), expected);
  }
}

// One switch covers .heic, .heif, .hif and .avif. The sequence forms .heics and .avifs are not
// taken under any setting, and i.jpg shows that the older types are unaffected.
TEST_F(ListTest, WalkTakesTheNewerPhotoTypesByTheirSwitches) {
  for (const char* f : {"a.HEIC", "b.heif", "c.Hif", "d.avif", "e.WebP", "f.jxl", "g.heics", "h.avifs", "i.jpg"})
    Touch(f);
  struct Case {
    const char* name;
    int16_t heif, webp, jxl;
    Paths expected;
  } cases[] = {
      {"all", 1, 1, 1, {"a.HEIC", "b.heif", "c.Hif", "d.avif", "e.WebP", "f.jxl", "i.jpg"}},
      {"no HEIF", 0, 1, 1, {"e.WebP", "f.jxl", "i.jpg"}},
      {"no WebP", 1, 0, 1, {"a.HEIC", "b.heif", "c.Hif", "d.avif", "f.jxl", "i.jpg"}},
      {"no JPEG XL", 1, 1, 0, {"a.HEIC", "b.heif", "c.Hif", "d.avif", "e.WebP", "i.jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gPictureList.Clear();
    gSaverOptions = SaverOptions{1, 1, 1, 0, 5, 1};
    gSaverOptions.EnableHEIF = c.heif;
    gSaverOptions.EnableWEBP = c.webp;
    gSaverOptions.EnableJXL = c.jxl;
    Walk();
    Paths expected;
    for (const std::string& f : c.expected) expected.push_back(Found(f));
    EXPECT_EQ(List(), expected);
  }
}

// The file in .cache has an ordinary name, so leaving it out depends on not entering the dotted
// folder at all.
TEST_F(ListTest, HiddenFilesAndFoldersAreSkipped) {
  for (const char* f : {".secret.jpg", ".cache/in.jpg", "seen.jpg"}) Touch(f);
  Walk();
  EXPECT_EQ(List(), Paths{Found("seen.jpg")});
}

// Each level down uses one of the budget: the root is read with 5, folder 1 with 4, and folder 5
// with 0. At 0 no folder is entered, so six.jpg is not found and names are judged by extension
// alone.
TEST_F(ListTest, WalkGoesFiveLevelsDown) {
  Touch("1/2/3/4/5/five.jpg");
  Touch("1/2/3/4/5/6/six.jpg");
  fs::create_directories(root_ / "1/2/3/4/5/SUMMER.JPG");  // met with budget 0: taken as a file
  Walk();
  EXPECT_EQ(List(), (Paths{Found("1\\2\\3\\4\\5\\SUMMER.JPG"), Found("1\\2\\3\\4\\5\\five.jpg")}));
}

// Neither a missing folder nor a file given as a folder may add an entry or end the test with an
// error.
TEST_F(ListTest, FolderThatCannotBeSearchedAddsNothing) {
  gPictureList.ScanDirectory(window_, 5, (root_.string() + "/missing/").c_str());
  Touch("file.jpg");
  gPictureList.ScanDirectory(window_, 5, Found("file.jpg/").c_str());
  EXPECT_EQ(gPictureList.Count(), 0);
}

// Each poll takes one message: harmless ones let an entry through, a key
// stops this folder and, through the close request, every folder above it.
TEST_F(ListTest, KeyStopsTheWalk) {
  for (const char* f : {"a.jpg", "s/x.jpg", "s/y.jpg", "z.jpg"}) Touch(f);
  // With three harmless messages, the polls for a.jpg, folder s and x.jpg pass, and the one for
  // y.jpg meets the key. z.jpg is missed too, because the stop carries up to the root. A hundred
  // messages outnumber the five entries, so the key is not reached in that case.
  struct Case {
    const char* name;
    int harmless;
    int16_t random;
    Paths expected;
  } cases[] = {
      {"before the first entry", 0, 0, {}},
      {"inside a subfolder", 3, 0, {Found("a.jpg"), Found("s\\x.jpg")}},
      {"inside a subfolder, shuffled", 3, 1, {Found("a.jpg"), Found("s\\x.jpg")}},
      {"no input", 100, 0, {Found("a.jpg"), Found("s\\x.jpg"), Found("s\\y.jpg"), Found("z.jpg")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gPictureList.Clear();
    MSG msg;
    // A stopped walk can leave its close request, and messages posted behind it, in the queue;
    // they would end the next case too early.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    gSaverOptions.EnableRND = c.random;
    for (int i = 0; i < c.harmless; ++i) PostMessage(window_, WM_USER, 0, 0);
    PostMessage(window_, WM_KEYDOWN, 'K', 0);
    Walk();
    Paths got = List();
    // A shuffled list has no fixed order to compare, so sorting checks which pictures were found.
    if (c.random) std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.expected);
  }
}

// With random order the whole list is shuffled after every folder; the
// position stays at the last index, so every picture is still found once.
TEST_F(ListTest, ShuffledWalkFindsEveryPictureOnce) {
  for (const char* f : {"a.jpg", "b.jpg", "s/c.jpg", "s/d.jpg", "t/e.jpg", "f.jpg"}) Touch(f);
  gSaverOptions.EnableRND = 1;
  SeedRandom(99);
  Walk();
  Paths got = List();
  // Six entries put the last index at 5. A position further forward would make pictures from later
  // folders go into the middle of the list.
  EXPECT_EQ(gPictureList.Position(), 5);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (Paths{Found("a.jpg"), Found("b.jpg"), Found("f.jpg"), Found("s\\c.jpg"), Found("s\\d.jpg"),
                        Found("t\\e.jpg")}));
}

// Each real folder is walked once, whichever links lead to it; links to
// folders not yet seen are followed, as users link photo folders in.
TEST_F(ListTest, LinkedFoldersAreWalkedOnce) {
  for (const char* f : {"a.jpg", "s/b.jpg", "s/t/c.jpg"}) Touch(f);
  // Placed beside the root rather than in it, so that the walk can reach it through links and not
  // under its own name.
  const fs::path outside = root_.string() + "_photos";
  fs::create_directories(outside);
  std::ofstream(outside / "d.jpg") << "x";
  // A relative target is resolved from the folder holding the link, so these three lead back to
  // the root, as does ".." inside s. Following them would repeat the tree until the budget ran
  // out.
  for (const char* link : {"here1", "here2", "here3"}) fs::create_directory_symlink(".", root_ / link);
  fs::create_directory_symlink("..", root_ / "s" / "up");
  fs::create_directory_symlink("t", root_ / "s" / "t_again");
  fs::create_directory_symlink(outside, root_ / "photos");
  fs::create_directory_symlink(outside, root_ / "s" / "photos_again");
  Walk();
  // TearDown deletes root_ alone, so this outside folder has to be removed here.
  fs::remove_all(outside);
  // The first name met wins: photos sorts before s, and t before t_again, so d.jpg and c.jpg
  // appear under those paths and the later links add nothing.
  EXPECT_EQ(List(), (Paths{Found("a.jpg"), Found("photos\\d.jpg"), Found("s\\b.jpg"), Found("s\\t\\c.jpg")}));
}

}  // namespace
