// A settings file of four million lines, just under the 16 MB cap: the show
// starts and shows its picture, and an ending signal sent while the file is
// read ends the program, the file left as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "robustness/child_process.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Each test gets a fresh folder with one picture and the huge settings file, and keeps that file's
// text for a byte-for-byte comparison after the run.
class LargeProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pivora-large-ini-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    work_ = pattern;
    for (const char* d : {"home", "pictures", "run", "frames"}) fs::create_directories(work_ / d);
    fs::copy_file(fs::path(PIVORA_SOURCE_DIR) / "samples" / "wheel_8bit.bmp", work_ / "pictures" / "wheel.bmp");
    std::ofstream(work_ / "home" / "REG.DAT") << "PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n";
    std::string text = "[Pivora]\nRootDirectory=" + (work_ / "pictures").string() + "\nDelayTime=0\n";
    // Each filler line is 4 bytes, and 200 bytes are held back to stay under the cap. With a
    // 73-byte head, (16777216 - 200 - 73) / 4 gives 4194235 lines and a file of 16777013 bytes,
    // 203 below 16 MB.
    const size_t lines = ((16u << 20) - 200 - text.size()) / 4;
    text.reserve(text.size() + lines * 4);
    for (size_t i = 0; i < lines; ++i) text += "a=1\n";
    std::ofstream(work_ / "home" / "Pivora.INI", std::ios::binary) << text;
    settings_ = text;
  }
  void TearDown() override { fs::remove_all(work_); }

  // quitAfter is the whole option, such as --quit-after=1, not just its number.
  bool Start(ChildProcess* child, const char* quitAfter) {
    const std::string program = std::string(PIVORA_BINARY_DIR) + "/src/pivora";
    return child->Start(
        {program, "--backend=headless", "--size=64x48", "--frames=" + (work_ / "frames").string(), quitAfter, "/s"},
        (work_ / "run").string(), (work_ / "home").string(), (work_ / "stderr.txt").string());
  }

  fs::path work_;
  std::string settings_;
};

// The settings hold no SaveOnExit line, and the file is expected back unchanged even after a
// normal end.
TEST_F(LargeProfile, ShowStarts) {
  ChildProcess child;
  ASSERT_TRUE(Start(&child, "--quit-after=1"));
  const int status = child.Wait(60);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "; stderr: " << ReadAll(work_ / "stderr.txt");
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadAll(work_ / "stderr.txt");
  EXPECT_TRUE(fs::exists(work_ / "frames" / "0001.png")) << "no picture was shown";
  EXPECT_EQ(ReadAll(work_ / "home" / "Pivora.INI"), settings_);
}

TEST_F(LargeProfile, SignalDuringTheReadEndsTheProgram) {
  ChildProcess child;
  // The high quit count keeps the show from ending by itself, so that a quick exit comes from the
  // signal.
  ASSERT_TRUE(Start(&child, "--quit-after=1000"));
  // The handlers are installed just before the settings are read.
  ASSERT_TRUE(WaitFor(
      30, [](const void* p) { return static_cast<const ChildProcess*>(p)->Catches(SIGTERM); }, &child));
  kill(child.pid, SIGTERM);
  // A shorter limit than in the other test: a program that put off the signal for too long would
  // be killed, and the -1 returned would fail the WIFEXITED check.
  const int status = child.Wait(10);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "; stderr: " << ReadAll(work_ / "stderr.txt");
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadAll(work_ / "stderr.txt");
  EXPECT_EQ(ReadAll(work_ / "home" / "Pivora.INI"), settings_);
}

}  // namespace
