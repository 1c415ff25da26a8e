// The show's place kept between runs, seen from outside: headless shows of
// eight distinct pictures stopped after k pictures and started again, in name
// order and shuffled; a changed picture tree; resuming turned off; and the
// settings given on the command line, used for the run and never written.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "pivora_run.h"

namespace fs = std::filesystem;

namespace {

const char* const kSamples[] = {"bars_4bit.bmp",  "boat_transparent.gif", "checker_interlaced.gif",
                                "dusk_24bit.bmp", "dusk_comment.jpg",     "poster_1bit.bmp",
                                "rings_grey.jpg", "wheel_8bit.bmp"};
constexpr int kCount = 8;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Frames 0001.png.. of a headless show, as file contents.
std::vector<std::string> ReadFrames(const fs::path& dir, int count) {
  std::vector<std::string> frames;
  for (int n = 1; n <= count; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.png", n);
    frames.push_back(ReadFile(dir / name));
  }
  return frames;
}

class ResumeTest : public PivoraRun {
 protected:
  void SetUp() override {
    PivoraRun::SetUp();
    for (const char* name : kSamples)
      fs::copy_file(fs::path(PIVORA_SOURCE_DIR) / "samples" / name, work_ / "pictures" / name);
    WriteIni("DelayTime=0\r\nAutoScale=1\r\n");
  }

  // The frames (PNG file contents) of a show that ends after `pictures`.
  std::vector<std::string> Show(int pictures, const std::string& options = "") {
    const fs::path frames = work_ / ("frames" + std::to_string(++runs_));
    EXPECT_EQ(Run("--frames='" + frames.string() + "' --quit-after=" + std::to_string(pictures) + " " + options), 0)
        << err_;
    return ReadFrames(frames, pictures);
  }

  // Every picture once, in name order, never touching the place.
  std::vector<std::string> InNameOrder() { return Show(kCount, "--no-resume --no-random"); }

  int runs_ = 0;
};

TEST_F(ResumeTest, InOrderGoesOnAfterThePictureShownLast) {
  const std::vector<std::string> all = InNameOrder();
  ASSERT_EQ(std::set<std::string>(all.begin(), all.end()).size(), static_cast<size_t>(kCount));
  EXPECT_EQ(Show(3), std::vector<std::string>(all.begin(), all.begin() + 3));
  EXPECT_EQ(Show(1), std::vector<std::string>{all[3]});
  // Past the end the list starts over.
  EXPECT_EQ(Show(5), (std::vector<std::string>{all[4], all[5], all[6], all[7], all[0]}));
}

TEST_F(ResumeTest, ShuffleKeepsItsOrderSoNothingRepeatsBeforeAllWereShown) {
  const std::vector<std::string> all = InNameOrder();
  std::vector<std::string> shown = Show(3, "--random");
  const std::vector<std::string> rest = Show(kCount - 3, "--random");
  shown.insert(shown.end(), rest.begin(), rest.end());
  EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()), std::set<std::string>(all.begin(), all.end()));
  // The next round is the same order again.
  EXPECT_EQ(Show(2, "--random"), std::vector<std::string>(shown.begin(), shown.begin() + 2));
}

TEST_F(ResumeTest, ChangedTreeStartsFromTheFirstPicture) {
  struct Change {
    const char* name;
    void (*apply)(const fs::path& pictures);
  };
  const Change changes[] = {
      {"picture added", [](const fs::path& p) { fs::copy_file(p / "wheel_8bit.bmp", p / "wheel_copy.bmp"); }},
      {"picture removed", [](const fs::path& p) { fs::remove(p / "wheel_copy.bmp"); }},
      {"picture renamed", [](const fs::path& p) { fs::rename(p / "poster_1bit.bmp", p / "poster.bmp"); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    Show(2);
    change.apply(work_ / "pictures");
    EXPECT_EQ(Show(1), std::vector<std::string>{InNameOrder()[0]});
  }
}

TEST_F(ResumeTest, TurnedOffEveryShowStartsFromTheFirstPicture) {
  const std::vector<std::string> all = InNameOrder();
  for (const char* way : {"--no-resume", ""}) {
    SCOPED_TRACE(*way ? way : "ResumeShow=0");
    if (!*way) WriteIni("DelayTime=0\r\nAutoScale=1\r\nResumeShow=0\r\n");
    EXPECT_EQ(Show(2, way), std::vector<std::string>(all.begin(), all.begin() + 2));
    EXPECT_EQ(Show(1, way), std::vector<std::string>{all[0]});
  }
  EXPECT_FALSE(fs::exists(work_ / "home" / "Pivora.place"));
}

// A link in place of the place file, into the settings folder, dangling, or
// to a file elsewhere: it is not read (one line on stderr, the show starts
// from the first picture), its target is left as it was, and the record the
// show writes replaces the link with a regular file.
TEST_F(ResumeTest, PlaceFileLinkIsNeitherFollowedNorWrittenThrough) {
  const std::vector<std::string> all = InNameOrder();
  Show(3);
  const fs::path place = work_ / "home" / "Pivora.place";
  const std::string record = ReadFile(place);  // would resume after the third picture
  ASSERT_NE(record, "");
  fs::create_directories(work_ / "outside");
  const struct {
    const char* name;
    fs::path link;  // the link's text
    fs::path target;
    bool exists;
  } cases[] = {{"into the folder", "Other.place", work_ / "home" / "Other.place", true},
               {"dangling", "made.place", work_ / "home" / "made.place", false},
               {"to a file elsewhere", work_ / "outside" / "victim", work_ / "outside" / "victim", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.exists) std::ofstream(c.target, std::ios::binary) << record;
    fs::remove(place);
    fs::create_symlink(c.link, place);
    EXPECT_EQ(Show(1), std::vector<std::string>{all[0]});
    EXPECT_NE(err_.find("Pivora.place: a link"), std::string::npos) << err_;
    // One line of the program's (a sanitizer build adds its own report).
    size_t said = 0;
    for (size_t at = err_.find("pivora: "); at != std::string::npos; at = err_.find("pivora: ", at + 1)) ++said;
    EXPECT_EQ(said, 1u) << err_;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(place)));
    EXPECT_NE(ReadFile(place), record);
    if (c.exists) EXPECT_EQ(ReadFile(c.target), record);
    else EXPECT_FALSE(fs::exists(fs::symlink_status(c.target)));
    // The record written goes on after the picture just shown.
    EXPECT_EQ(Show(1), std::vector<std::string>{all[1]});
  }
}

// A show killed at the rename of its place record leaves the temporary
// behind; the next show's write removes it.
TEST_F(ResumeTest, TemporaryOfAKilledPlaceWriteIsGoneAfterTheNextShow) {
  if (Shell("strace -o /dev/null true") != 0) GTEST_SKIP() << "strace cannot trace here: " << err_;
  const fs::path home = work_ / "home";
  auto others = [&home] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(home)) {
      const std::string name = e.path().filename().string();
      if (name != "Pivora.INI" && name != "REG.DAT" && name != "Pivora.place") names.push_back(name);
    }
    return names;
  };
  const fs::path frames = work_ / "killed";
  // Killed at the rename of the place record's temporary itself (-P), not
  // at whatever else renames a file first: a font cache that fontconfig
  // finds stale while packages are being installed beside the test, for one.
  Shell("strace -f -o /dev/null -P '" + (home / "Pivora.place.~0").string() +
        "' -e trace=rename,renameat,renameat2 -e inject=rename,renameat,renameat2:signal=SIGKILL " +
        Invocation("--frames='" + frames.string() + "' --quit-after=2"));
  ASSERT_TRUE(fs::exists(frames / "0002.png")) << "the show did not get as far as its record: " << err_;
  ASSERT_FALSE(fs::exists(home / "Pivora.place"));
  ASSERT_EQ(others().size(), 1u) << "no temporary left by the killed write";
  Show(1);
  EXPECT_TRUE(fs::exists(home / "Pivora.place"));
  EXPECT_EQ(others(), std::vector<std::string>{});
}

TEST_F(ResumeTest, ShowsStartedTogetherShuffleApart) {
  // Two shows of the same tree at once, with no place to resume from.
  const std::string options = "--no-resume --random --quit-after=" + std::to_string(kCount) + " --frames=";
  ASSERT_EQ(Shell(Invocation(options + "a") + " & " + Invocation(options + "b") + "; b=$?; wait $!; exit $(($? | b))"),
            0)
      << err_;
  EXPECT_NE(ReadFrames(work_ / "run" / "a", kCount), ReadFrames(work_ / "run" / "b", kCount));
}

TEST_F(ResumeTest, RunSettingsApplyButAreNeverWritten) {
  // SaveOnExit writes the settings record at the end; a border given on the
  // command line must not reach the file.
  fs::create_directories(work_ / "other");
  fs::copy_file(work_ / "pictures" / "dusk_24bit.bmp", work_ / "other" / "only.bmp");
  WriteIni("DelayTime=0\r\nAutoScale=1\r\nSaveOnExit=1\r\nWhiteBorder=0\r\n");
  const std::vector<std::string> all = InNameOrder();
  const std::string other = "--root-directory='" + (work_ / "other").string() + "'";
  EXPECT_EQ(Show(1, other)[0], all[3]);  // dusk_24bit.bmp, fourth by name
  // At its own size (160x120) on a larger screen, the border shows.
  const std::string own = other + " --no-resume --size=400x300 --no-fit";
  EXPECT_NE(Show(1, own)[0], Show(1, own + " --white-border")[0]);
  const std::string ini = ReadFile(work_ / "home" / "Pivora.INI");
  ASSERT_NE(ini.find("ZoomFactor=1"), std::string::npos) << "the record was not written:\n" << ini;
  EXPECT_NE(ini.find("WhiteBorder=0"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("WhiteBorder=1"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("AutoScale=0"), std::string::npos) << ini;
  EXPECT_NE(ini.find("RootDirectory=" + (work_ / "pictures").string()), std::string::npos) << ini;
}

}  // namespace
