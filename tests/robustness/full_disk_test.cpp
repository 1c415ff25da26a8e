// A full disk under the settings folder: the show still runs and ends
// cleanly, and the place file (and the settings saved on exit) that cannot
// be written say so, once each, on stderr. The folder is a 64 KB tmpfs of a
// mount namespace of the test's own, filled before the program starts.
#include <gtest/gtest.h>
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

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(FullDisk, UnwrittenPlaceFileIsReportedOnce) {
  if (std::system("/usr/bin/unshare -rm /bin/true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespace for the test";
  char pattern[] = "/tmp/pivora-full-disk-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path work = pattern;
  for (const char* d : {"home", "stage", "pictures", "run", "frames"}) fs::create_directories(work / d);
  for (const char* sample : {"wheel_8bit.bmp", "dusk_comment.jpg"})
    fs::copy_file(fs::path(PIVORA_SOURCE_DIR) / "samples" / sample, work / "pictures" / sample);
  std::ofstream(work / "stage" / "REG.DAT") << "PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n";
  std::ofstream(work / "stage" / "Pivora.INI")
      << "[Pivora]\nRootDirectory=" << (work / "pictures").string() << "\nDelayTime=0\nSaveOnExit=1\n";
  const std::string program = std::string(PIVORA_BINARY_DIR) + "/src/pivora";
  const std::string script =
      "/bin/mount -t tmpfs -o size=64k tmpfs \"$PIVORA_HOME\" && /bin/cp \"$0\"/* \"$PIVORA_HOME\"/ && "
      "{ /bin/dd if=/dev/zero of=\"$PIVORA_HOME/fill\" bs=1k 2>/dev/null; true; } && exec \"$1\" --backend=headless "
      "--size=64x48 --quit-after=2 --frames=\"$2\" /s";
  ChildProcess child;
  ASSERT_TRUE(child.Start({"/usr/bin/unshare", "-rm", "/bin/sh", "-c", script, (work / "stage").string(), program,
                           (work / "frames").string()},
                          (work / "run").string(), (work / "home").string(), (work / "stderr.txt").string()));
  const int status = child.Wait(60);
  const std::string log = ReadAll(work / "stderr.txt");
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "; stderr: " << log;
  EXPECT_EQ(WEXITSTATUS(status), 0) << log;
  EXPECT_TRUE(fs::exists(work / "frames" / "0002.png")) << log;
  EXPECT_EQ(Count(log, "Pivora.place: not written: No space left on device\n"), 1) << log;
  EXPECT_EQ(Count(log, "Pivora.INI: not written: No space left on device\n"), 1) << log;
  fs::remove_all(work);
}

}  // namespace
