// Frames of the headless show: the frames folder is made when missing, and a
// frame that cannot be written ends the program with a reason and a failure.
#include <filesystem>
#include <fstream>
#include <string>

#include "pivora_run.h"

namespace fs = std::filesystem;

namespace {

class FramesTest : public PivoraRun {
 protected:
  void SetUp() override {
    PivoraRun::SetUp();
    fs::copy_file(fs::path(PIVORA_SOURCE_DIR) / "samples" / "wheel_8bit.bmp", work_ / "pictures" / "wheel.bmp");
  }

  // Exit status of a headless show of one picture; stderr lands in err_.
  int Show(const std::string& frames) { return Run("--frames='" + frames + "' --quit-after=1"); }
};

TEST_F(FramesTest, MissingFramesFolderIsMade) {
  EXPECT_EQ(Show("no/such/dir"), 0) << err_;
  EXPECT_TRUE(fs::is_regular_file(work_ / "run" / "no" / "such" / "dir" / "0001.png"));
}

TEST_F(FramesTest, UnwritableFramesFolderFails) {
  // A folder under a file cannot be made; /proc takes no new files, even from root.
  std::ofstream(work_ / "run" / "plain");
  for (const std::string frames : {"plain/frames", "/proc"}) {
    EXPECT_NE(Show(frames), 0) << frames;
    EXPECT_NE(err_.find(frames), std::string::npos) << frames << ": " << err_;
  }
}

}  // namespace

namespace {

// Messages name folders as the desktop does, whatever form the settings use.
TEST_F(PivoraRun, EmptyFolderIsNamedAsAPlainPath) {
  const std::string pictures = (work_ / "pictures").string();
  std::string dos = "C:" + pictures;
  for (char& c : dos)
    if (c == '/') c = '\\';
  for (const std::string& setting : {pictures, dos, dos + "\\"}) {
    SCOPED_TRACE(setting);
    std::ofstream(work_ / "home" / "Pivora.INI") << "[Pivora]\r\nDelayTime=0\r\nRootDirectory=" << setting << "\r\n";
    EXPECT_EQ(Run("--quit-after=1"), 0) << err_;
    EXPECT_NE(err_.find("pivora: no pictures in " + pictures + "\n"), std::string::npos) << err_;
    EXPECT_EQ(err_.find('\\'), std::string::npos) << err_;
  }
}

}  // namespace
