// Ending signals against the whole program: SIGTERM, SIGINT, SIGHUP and
// SIGQUIT, sent while the show runs, while GIF copies are being written, or
// while the settings dialog is open, end it with status 0, the settings saved
// on exit and no temporary file left behind. SIGPIPE is ignored.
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

// How far the program is let run before the signal. Start and Dialog send it once the SIGTERM
// handler is in place, and Dialog passes /c instead of /s; Show also waits for the first frame,
// and GifCopy then waits for a temporary copy.
enum class Phase { Start, Show, GifCopy, Dialog };

struct SignalCase {
  const char* name;
  int signal;
  Phase phase;
};

// googletest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the struct's raw bytes.
void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

const SignalCase kCases[] = {
    {"TermAtStart", SIGTERM, Phase::Start},   {"TermInShow", SIGTERM, Phase::Show},
    {"IntInShow", SIGINT, Phase::Show},       {"HupInShow", SIGHUP, Phase::Show},
    {"QuitInShow", SIGQUIT, Phase::Show},     {"TermInGifCopy", SIGTERM, Phase::GifCopy},
    {"HupInGifCopy", SIGHUP, Phase::GifCopy}, {"TermInDialog", SIGTERM, Phase::Dialog},
    {"IntInDialog", SIGINT, Phase::Dialog},
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Empty text fails, and so does a last line without its end: "a\r\nb" is refused because it ends
// in b. The test for nl == 0 keeps text[nl - 1] inside the string.
bool EveryLineEndsInCrLf(const std::string& text) {
  for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', nl + 1))
    if (nl == 0 || text[nl - 1] != '\r') return false;
  return !text.empty() && text.back() == '\n';
}

// Matches ".~" anywhere in a file name, as in PIC.GIF.~0, and looks into subfolders too.
bool HasTemporary(const fs::path& folder) {
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.path().filename().string().find(".~") != std::string::npos) return true;
  }
  return false;
}

class EndingSignal : public ::testing::TestWithParam<SignalCase> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pivora-signals-XXXXXX";
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array and is
    // copied to work_ only afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    work_ = pattern;
    for (const char* d : {"home", "pictures", "run", "frames"}) fs::create_directories(work_ / d);
    for (const char* sample : {"rainbow_progressive.jpg", "dusk_comment.jpg", "wheel_8bit.bmp"})
      fs::copy_file(fs::path(PIVORA_SOURCE_DIR) / "samples" / sample, work_ / "pictures" / sample);
    // The one-time legacy import would blank RootDirectory; mark it done.
    std::ofstream(work_ / "home" / "REG.DAT") << "PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n";
  }
  void TearDown() override { fs::remove_all(work_); }

  // The text has CRLF line ends and no ZoomFactor key on purpose of the checks after the run:
  // finding ZoomFactor= then shows that the program saved, and the line ends show that it kept the
  // file's style.
  void WriteSettings(bool gifCopy) {
    std::ofstream(work_ / "home" / "Pivora.INI") << "[Pivora]\r\nRootDirectory=" << (work_ / "pictures").string()
                                                 << "\r\nDelayTime=0\r\nSaveOnExit=1\r\nJPEGWriteGIF="
                                                 << (gifCopy ? 1 : 0) << "\r\n";
  }

  fs::path work_;
};

// WaitFor takes a plain function pointer, so the folder arrives as an untyped context; it must
// point to an fs::path.
bool FirstFrameShown(const void* work) {
  return fs::exists(*static_cast<const fs::path*>(work) / "frames" / "0001.png");
}

bool CopyUnderWay(const void* work) { return HasTemporary(*static_cast<const fs::path*>(work) / "pictures"); }

TEST_P(EndingSignal, EndsCleanly) {
  const SignalCase& c = GetParam();
  WriteSettings(c.phase == Phase::GifCopy);
  ChildProcess child;
  const std::string program = std::string(PIVORA_BINARY_DIR) + "/src/pivora";
  const std::string frames = "--frames=" + (work_ / "frames").string();
  ASSERT_TRUE(child.Start({program, "--backend=headless", "--size=64x48", frames,
                           c.phase == Phase::Dialog ? "/c" : "/s"},
                          (work_ / "run").string(), (work_ / "home").string(), (work_ / "stderr.txt").string()));
  // A signal sent before the handlers exist would kill the child by default action, and the exit
  // status check would fail. The lambda captures nothing, which lets it convert to the function
  // pointer WaitFor needs.
  const bool ready = WaitFor(30, [](const void* p) { return static_cast<const ChildProcess*>(p)->Catches(SIGTERM); },
                             &child);
  if (ready && c.phase != Phase::Start && c.phase != Phase::Dialog) WaitFor(30, FirstFrameShown, &work_);
  // Sent as soon as a temporary copy is seen, or after the wait when copies are quick.
  if (ready && c.phase == Phase::GifCopy) WaitFor(5, CopyUnderWay, &work_);
  // Sent even when the child never became ready, and ready is checked only after Wait, so that a
  // failed case still ends and reaps its child.
  kill(child.pid, c.signal);
  // After a timeout Wait returns -1, whose low seven bits are all set; WIFEXITED is false for
  // that, so a hang fails at the next assertion but one.
  const int status = child.Wait(60);
  EXPECT_TRUE(ready) << "the program never installed its handlers";
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "; stderr: " << ReadAll(work_ / "stderr.txt");
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadAll(work_ / "stderr.txt");
  EXPECT_NE(ReadAll(work_ / "home" / "Pivora.INI").find("ZoomFactor="), std::string::npos)
      << "the settings were not saved on exit";
  EXPECT_TRUE(EveryLineEndsInCrLf(ReadAll(work_ / "home" / "Pivora.INI")))
      << "the CRLF settings file changed its line ends";
  EXPECT_FALSE(HasTemporary(work_ / "pictures"));
}

// The names become part of the test names, such as Phases/EndingSignal.EndsCleanly/TermInShow, so
// they must be unique and hold no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Phases, EndingSignal, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// By default SIGPIPE would kill the child and WIFEXITED would be false. SIGTERM follows because
// the show is started without --quit-after and needs something to end it. GetParam must not be
// called here, as a TEST_F has no parameter.
TEST_F(EndingSignal, BrokenPipeIsIgnored) {
  WriteSettings(false);
  ChildProcess child;
  const std::string program = std::string(PIVORA_BINARY_DIR) + "/src/pivora";
  ASSERT_TRUE(child.Start({program, "--backend=headless", "--size=64x48", "/s"}, (work_ / "run").string(),
                          (work_ / "home").string(), (work_ / "stderr.txt").string()));
  WaitFor(30, [](const void* p) { return static_cast<const ChildProcess*>(p)->Catches(SIGTERM); }, &child);
  kill(child.pid, SIGPIPE);
  kill(child.pid, SIGTERM);
  const int status = child.Wait(60);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
