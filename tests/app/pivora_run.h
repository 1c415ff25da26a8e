// The built program run as a child process on the headless backend, in a
// temporary folder of its own: home/ (PIVORA_HOME, with a Pivora.INI and a
// registration database that marks the legacy import done), pictures/ and
// run/ (the working directory, alone on PATH).
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

class PivoraRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pivora-run-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    work_ = pattern;
    for (const char* d : {"home", "pictures", "run"}) std::filesystem::create_directories(work_ / d);
    WriteIni("DelayTime=0\r\n");
    // The one-time legacy import would blank RootDirectory; mark it done.
    std::ofstream(work_ / "home" / "REG.DAT") << "PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n";
  }
  void TearDown() override { std::filesystem::remove_all(work_); }

  // Pivora.INI: RootDirectory is pictures/, then the lines given.
  void WriteIni(const std::string& lines) {
    std::ofstream(work_ / "home" / "Pivora.INI")
        << "[Pivora]\r\nRootDirectory=" << (work_ / "pictures").string() << "\r\n" << lines;
  }

  // The words that run `pivora --backend=headless --size=64x48 OPTIONS /s`
  // from run/ (a shell's working directory there).
  std::string Invocation(const std::string& options) const {
    return "timeout 60 env PATH='" + (work_ / "run").string() + "' PIVORA_HOME='" + (work_ / "home").string() +
           "' XDG_CACHE_HOME='" + (work_ / "cache").string() +
           "' '" + PIVORA_BINARY_DIR + "/src/pivora' --backend=headless --size=64x48 " + options + " /s";
  }

  // Exit status of the shell command run in run/; stderr lands in err_.
  int Shell(const std::string& command) {
    const std::string line = "cd '" + (work_ / "run").string() + "' && { " + command + "; } 2>'" +
                             (work_ / "stderr.txt").string() + "'";
    const int status = std::system(line.c_str());
    std::ifstream in(work_ / "stderr.txt");
    err_.assign(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int Run(const std::string& options) { return Shell(Invocation(options)); }

  std::filesystem::path work_;
  std::string err_;
};
