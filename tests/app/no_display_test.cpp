// Without a display: help and version answer as anywhere else, and the show
// and the dialog end at once with one line that names the way out, unless
// the headless backend is asked for.
#include <chrono>
#include <string>

#include "pivora_run.h"

namespace {

class NoDisplayTest : public PivoraRun {
 protected:
  // `pivora ARGS` with no display in the environment; its stdout in out_.
  int RunBare(const std::string& args) {
    const std::string out = (work_ / "stdout.txt").string();
    const int status = Shell("timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY PIVORA_HOME='" + (work_ / "home").string() +
                             "' '" + PIVORA_BINARY_DIR + "/src/pivora' " + args + " >'" + out + "'");
    std::ifstream in(out);
    out_.assign(std::istreambuf_iterator<char>(in), {});
    return status;
  }
  std::string out_;
};

TEST_F(NoDisplayTest, HelpAndVersionPrintAndEnd) {
  for (const char* arg : {"-h", "-help", "--help", "-v", "--version", "--backend=sdl --help", "-root -v"}) {
    SCOPED_TRACE(arg);
    EXPECT_EQ(RunBare(arg), 0) << err_;
    const bool version = std::string(arg).find("-v") != std::string::npos;
    EXPECT_NE(out_.find(version ? "pivora " : "usage: pivora"), std::string::npos) << out_;
    EXPECT_EQ(err_, "");
  }
}

TEST_F(NoDisplayTest, ShowAndDialogRefuseAtOnce) {
  for (const char* args : {"/s", "/c", "", "--backend=sdl /s", "--backend=x11 /s", "-root", "--root-directory /tmp /s"}) {
    SCOPED_TRACE(args);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunBare(args), 2);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A hang meets the 20-second guard; a refusal takes a few milliseconds.
    EXPECT_LT(seconds, 10.0);
    EXPECT_EQ(err_.find('\n'), err_.size() - 1) << "not one line: " << err_;
    EXPECT_NE(err_.find("no display found"), std::string::npos) << err_;
    EXPECT_NE(err_.find("--backend=headless"), std::string::npos) << err_;
    EXPECT_EQ(out_, "");
  }
}

TEST_F(NoDisplayTest, HeadlessRunsWithoutOne) {
  EXPECT_EQ(RunBare("--backend headless --quit-after 1 /s"), 0) << err_;
}

}  // namespace
