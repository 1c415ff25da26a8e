// Drives, paths, the PATH search and the sorted directory search.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "temp_home.h"

namespace {

// Maps three drives for the tests: C: is the host's root, D: and E: are folders of the temporary
// home. Drives are numbered from A: as 0, so C: is 2, D: is 3 and E: is 4.
class Dos : public TempHome {
 protected:
  void SetUp() override {
    // The base goes first, because the folders and the drive map are built on its root.
    TempHome::SetUp();
    MakeDir("d/PICS/Deep");
    MakeDir("e");
    // D: is given without a closing slash and E: with one; both forms must work.
    setenv("PIVORA_DRIVES", ("C=/,D=" + root + "/d,E=" + root + "/e/").c_str(), 1);
    // The drive table is reset after the variable changes, here and in TearDown, so that it
    // follows the new value.
    ResetDrives();
  }
  void TearDown() override {
    unsetenv("PIVORA_DRIVES");
    ResetDrives();
    TempHome::TearDown();
  }

  // Collects names in the order the search gives them, without sorting, so callers check the order
  // too. A search that finds nothing gives an empty list.
  std::vector<std::string> Names(const std::string& pattern, unsigned attrib) {
    std::vector<std::string> names;
    DirectorySearch search;
    FindEntry entry;
    for (BOOL ok = FindFirst(pattern.c_str(), attrib, &search, &entry); ok; ok = FindNext(&search, &entry)) {
      names.push_back(entry.name);
    }
    return names;
  }
};

TEST_F(Dos, SplitPathTakesExtensionFromLastDot) {
  // The extension keeps its dot, so ".hidden" is all extension with an empty name, and the four
  // parts joined again give the path back unchanged.
  const struct {
    const char* path;
    PathParts want;
  } cases[] = {
      {"C:\\PICS\\A.B.JPG", {"C:", "\\PICS\\", "A.B", ".JPG"}},
      {"pics/photo.jpeg", {"", "pics/", "photo", ".jpeg"}},
      {"NAME", {"", "", "NAME", ""}},
      {"D:*.*", {"D:", "", "*", ".*"}},
      {"\\.hidden", {"", "\\", "", ".hidden"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const PathParts got = SplitPath(c.path);
    EXPECT_EQ(got.drive, c.want.drive);
    EXPECT_EQ(got.dir, c.want.dir);
    EXPECT_EQ(got.name, c.want.name);
    EXPECT_EQ(got.ext, c.want.ext);
    EXPECT_EQ(MakePath(got.drive, got.dir, got.name, got.ext), c.path);
  }
  // MakePath adds the backslash after the folder and the dot before the extension when they are
  // missing.
  EXPECT_EQ(MakePath("C:", "\\DIR", "NAME", "EXT"), "C:\\DIR\\NAME.EXT");
}

// The current drive and the directory of each drive are separate state. D: stays in \PICS while E:
// is current, and the three failed calls near the end must change neither.
TEST_F(Dos, EachDriveKeepsItsOwnDirectory) {
  EXPECT_EQ(GetCurrentDrive(), 2);
  EXPECT_TRUE(ChangeDirectory("D:\\PICS"));
  EXPECT_EQ(GetCurrentDrive(), 2);  // changing D:'s directory does not move to D:
  EXPECT_TRUE(SetCurrentDrive(3));
  EXPECT_EQ(GetCurrentDirectory(), "D:\\PICS");
  EXPECT_TRUE(ChangeDirectory("Deep"));
  EXPECT_EQ(GetCurrentDirectory(), "D:\\PICS\\Deep");
  EXPECT_TRUE(ChangeDirectory(".."));
  EXPECT_TRUE(SetCurrentDrive(4));
  EXPECT_EQ(GetCurrentDirectory(), "E:\\");
  EXPECT_TRUE(SetCurrentDrive(3));
  EXPECT_EQ(GetCurrentDirectory(), "D:\\PICS");
  EXPECT_FALSE(SetCurrentDrive(5));         // F: is not mapped
  EXPECT_FALSE(ChangeDirectory("\\NONE"));  // missing folder
  EXPECT_FALSE(ChangeDirectory("F:\\"));
  EXPECT_EQ(GetCurrentDrive(), 3);
  EXPECT_EQ(GetCurrentDirectory(), "D:\\PICS");
}

TEST_F(Dos, HostPathResolvesAgainstDrive) {
  // C: stays the current drive, so "D:x.jpg" shows that a path without a leading backslash starts
  // from D:'s own directory.
  ASSERT_TRUE(ChangeDirectory("D:\\PICS"));
  // ".." is folded away, E:'s closing slash is dropped, and an unmapped drive gives an empty path.
  const struct {
    const char* dos;
    std::string want;
  } cases[] = {
      {"D:x.jpg", root + "/d/PICS/x.jpg"},
      {"D:\\PICS\\..\\y.gif", root + "/d/y.gif"},
      {"d:/pics/deep", root + "/d/PICS/Deep"},  // names matched without regard to case
      {"E:\\", root + "/e"},
      {"/etc/hosts", "/etc/hosts"},
      {"F:\\x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(HostPath(c.dos), c.want);
  }
  // Nothing named a\b.c was made: the full path is worked out without the file having to exist.
  EXPECT_EQ(FullDosPath("D:a\\b.c"), "D:\\PICS\\a\\b.c");
}

TEST_F(Dos, StartsOnDriveHoldingWorkingDirectory) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // This folder lies under both C: (the host's root) and D:; the drive with the closer root must
  // win.
  ASSERT_EQ(chdir((root + "/d/PICS").c_str()), 0);
  ResetDrives();
  // The answers are kept and the old working directory restored before anything is checked.
  const int drive = GetCurrentDrive();
  const std::string dir = GetCurrentDirectory();
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(drive, 3);
  EXPECT_EQ(dir, "D:\\PICS");
}

TEST_F(Dos, DirectorySearchSortsAndSkipsHiddenAndSystem) {
  // The attribute bits add kinds to the plain files: folders, dot names, or system entries, for
  // which the named pipe stands. Names sort by bytes, so "PICS" comes before "b.jpg".
  for (const char* f : {"d/b.jpg", "d/A.GIF", "d/c.txt", "d/.secret.jpg", "d/PICS/x"}) Make(f);
  ASSERT_EQ(mkfifo((root + "/d/pipe").c_str(), 0600), 0);
  const struct {
    const char* name;
    const char* pattern;
    unsigned attrib;
    std::vector<std::string> want;
  } cases[] = {
      {"files only", "D:\\*.*", A_NORMAL, {"A.GIF", "b.jpg", "c.txt"}},
      {"with directories", "D:\\*.*", A_SUBDIR, {"A.GIF", "PICS", "b.jpg", "c.txt"}},
      {"with hidden", "D:\\*.*", A_HIDDEN, {".secret.jpg", "A.GIF", "b.jpg", "c.txt"}},
      {"with system", "D:\\*.*", A_SYSTEM, {"A.GIF", "b.jpg", "c.txt", "pipe"}},
      {"pattern", "D:\\*.JPG", A_SUBDIR, {"b.jpg"}},
      {"question mark", "D:\\?.*", A_NORMAL, {"A.GIF", "b.jpg", "c.txt"}},
      {"missing folder", "D:\\NONE\\*.*", A_SUBDIR, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Names(c.pattern, c.attrib), c.want);
  }
}

TEST_F(Dos, VirtualFileSystemMountIsSystem) {
  struct stat st;
  if (stat("/proc/self", &st) != 0) GTEST_SKIP() << "no /proc here";
  // C: is the host's root, so /proc is one of its entries; it must show up just when system
  // entries are asked for.
  const std::vector<std::string> normal = Names("C:\\*.*", A_SUBDIR);
  const std::vector<std::string> all = Names("C:\\*.*", A_SUBDIR | A_SYSTEM);
  EXPECT_EQ(std::count(normal.begin(), normal.end(), "proc"), 0);
  EXPECT_EQ(std::count(all.begin(), all.end(), "proc"), 1);
}

// A walk of / or of /proc, or through a link into /proc or /sys, finds no
// folder there to enter: no process's cwd or root leads the walk back round.
TEST_F(Dos, FoldersOfVirtualFileSystemsAreSystemWhereverTheyAreReached) {
  struct stat st;
  if (stat("/proc/self", &st) != 0 || stat("/sys/kernel", &st) != 0) GTEST_SKIP() << "no /proc or /sys here";
  MakeDir("d/plain");
  ASSERT_EQ(symlink("/proc/self", (root + "/d/self").c_str()), 0);
  ASSERT_EQ(symlink("/sys/kernel", (root + "/d/kernel").c_str()), 0);
  // An ordinary folder behind a link stays a folder to enter: the link's target decides, not the
  // link.
  ASSERT_EQ(symlink((root + "/d/plain").c_str(), (root + "/d/other").c_str()), 0);
  EXPECT_EQ(Names("D:\\*.*", A_SUBDIR), (std::vector<std::string>{"PICS", "other", "plain"}));
  const std::vector<std::string> top = Names("C:\\*.*", A_SUBDIR);
  for (const char* skipped : {"proc", "sys", "dev"})
    EXPECT_EQ(std::count(top.begin(), top.end(), skipped), 0) << skipped;
  EXPECT_GT(top.size(), 0u);
  // Asking for folders inside /proc must add nothing to its plain files. The longer list with
  // A_SYSTEM shows that the folders are there and were held back as system entries.
  const std::vector<std::string> inProc = Names("C:\\proc\\*.*", A_SUBDIR);
  const std::vector<std::string> files = Names("C:\\proc\\*.*", A_NORMAL);
  EXPECT_EQ(inProc, files) << "a folder of /proc was listed as one to enter";
  EXPECT_GT(Names("C:\\proc\\*.*", A_SUBDIR | A_SYSTEM).size(), inProc.size());
}

TEST_F(Dos, SearchPathLooksInCurrentDirectoryThenPath) {
  Make("e/VIEW/CORVANTA.EXE");
  Make("d/PICS/HERE.INI");
  const char* oldPath = getenv("PATH");
  // Copied, because the pointer from getenv may not outlive the setenv below.
  const std::string saved = oldPath ? oldPath : "";
  // Mixes host and DOS forms and both separators. The colon in "E:\VIEW" belongs to the drive and
  // must not split the entry.
  setenv("PATH", ("/nonexistent:E:\\VIEW;" + root + "/d").c_str(), 1);
  ASSERT_TRUE(SetCurrentDrive(3));
  ASSERT_TRUE(ChangeDirectory("\\PICS"));
  // All four searches run before PATH is put back, and the checks come after. "*.EXE" would fit
  // CORVANTA.EXE in E:\VIEW, yet a wildcard must find nothing.
  const std::string viewer = SearchPath("CORVANTA.EXE");
  const std::string here = SearchPath("HERE.INI");
  const std::string missing = SearchPath("NOTHERE.EXE");
  const std::string wild = SearchPath("*.EXE");
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(viewer, "E:\\VIEW\\CORVANTA.EXE");
  EXPECT_EQ(here, "D:\\PICS\\HERE.INI");
  EXPECT_EQ(missing, "");
  EXPECT_EQ(wild, "");
}

TEST_F(Dos, LreadReadsThroughHandle) {
  Make("d/data.bin", "abcdef");
  FILE* f = DosOpen("D:\\DATA.BIN", "rb");
  ASSERT_NE(f, nullptr);
  // Zeroed, so the six bytes read end as a C string. The reads return 4, then the 2 that are left,
  // then 0 at the end of the file.
  char buf[8] = {};
  EXPECT_EQ(_lread(f, buf, 4), 4u);
  EXPECT_EQ(_lread(f, buf + 4, 8), 2u);
  EXPECT_EQ(_lread(f, buf, 8), 0u);
  fclose(f);
  EXPECT_STREQ(buf, "abcdef");
  // A folder must be refused, although fopen on Linux can open one for reading.
  EXPECT_EQ(DosOpen("D:\\PICS", "rb"), nullptr);
}

}  // namespace
