// Frames of the headless show: the frames folder is made when missing, and a
// frame that cannot be written ends the program with a reason and a failure.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class FramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pivora-frames-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    work_ = pattern;
    for (const char* d : {"home", "pictures", "run"}) fs::create_directories(work_ / d);
    fs::copy_file(fs::path(PIVORA_SOURCE_DIR) / "samples" / "wheel_8bit.bmp", work_ / "pictures" / "wheel.bmp");
    std::ofstream(work_ / "home" / "Pivora.INI")
        << "[Pivora]\r\nRootDirectory=" << (work_ / "pictures").string() << "\r\nDelayTime=0\r\n";
    // The one-time legacy import would blank RootDirectory; mark it done.
    std::ofstream(work_ / "home" / "REG.DAT") << "PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n";
  }
  void TearDown() override { fs::remove_all(work_); }

  // Exit status of a headless show of one picture; stderr lands in err_.
  int Show(const std::string& frames) {
    std::ostringstream command;
    command << "cd '" << (work_ / "run").string() << "' && timeout 60 env PATH='" << (work_ / "run").string()
            << "' PIVORA_HOME='" << (work_ / "home").string() << "' '" << PIVORA_BINARY_DIR
            << "/src/pivora' --backend=headless --size=64x48 --frames='" << frames << "' --quit-after=1 /s 2>'"
            << (work_ / "stderr.txt").string() << "'";
    const int status = std::system(command.str().c_str());
    std::ifstream in(work_ / "stderr.txt");
    err_.assign(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path work_;
  std::string err_;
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
