// Files that are not what they seem: pictures, profiles and the registration
// database opened without blocking and refused unless they are regular files
// of a sane size; settings written through links and never over a read-only
// file; each profile parsed once per change. A hang here fails by SIGALRM.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/windows.h"
#include "temp_home.h"

namespace fs = std::filesystem;

namespace {

class SpecialFiles : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    alarm(20);
  }
  void TearDown() override {
    alarm(0);
    TempHome::TearDown();
  }
  std::string Path(const std::string& relative) const { return root + "/" + relative; }
  void MakeFifo(const std::string& relative) { ASSERT_EQ(mkfifo(Path(relative).c_str(), 0644), 0); }
  void MakeLink(const std::string& target, const std::string& relative) {
    fs::create_symlink(target, Path(relative));
  }
  // A file of the size with the text at its start; the rest is a hole.
  void MakeSparse(const std::string& relative, const std::string& text, long long size) {
    Make(relative, text);
    ASSERT_EQ(truncate(Path(relative).c_str(), size), 0);
  }
};

std::string Get(const char* key, const char* file) {
  char out[200];
  GetPrivateProfileString("Pivora", key, "dflt", out, sizeof out, file);
  return out;
}

// ---- Opening without blocking ------------------------------------------------

TEST_F(SpecialFiles, OnlyRegularFilesOpenAndNothingBlocks) {
  Make("plain.jpg", "\xFF\xD8 data");
  MakeFifo("fifo.jpg");
  MakeDir("folder.jpg");
  MakeLink(Path("plain.jpg"), "to_plain.jpg");
  MakeLink(Path("fifo.jpg"), "to_fifo.jpg");
  MakeLink("/dev/zero", "to_zero.jpg");
  const struct {
    const char* name;
    bool opens;
  } cases[] = {{"plain.jpg", true},   {"to_plain.jpg", true}, {"fifo.jpg", false},
               {"to_fifo.jpg", false}, {"folder.jpg", false},  {"to_zero.jpg", false},
               {"missing.jpg", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = OpenRegularFile(Path(c.name));
    EXPECT_EQ(fd >= 0, c.opens);
    if (fd >= 0) {
      EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "left non-blocking";
      close(fd);
    }
    FILE* file = DosOpenRegular(("C:" + Path(c.name)).c_str());
    EXPECT_EQ(file != nullptr, c.opens);
    if (file) {
      char head[2] = {};
      EXPECT_EQ(fread(head, 1, 2, file), 2u);
      EXPECT_EQ(head[0], '\xFF');
      fclose(file);
    }
  }
}

// ---- Settings files that are no files -----------------------------------------

enum class Oddity { Fifo, LinkToZero, Oversized };

struct SettingsFileCase {
  const char* name;
  const char* file;
  Oddity oddity;
};

class OddSettingsFile : public SpecialFiles, public ::testing::WithParamInterface<SettingsFileCase> {};

void PrintTo(const SettingsFileCase& c, std::ostream* out) { *out << c.name; }

const SettingsFileCase kOddFiles[] = {
    {"FifoRegDat", "REG.DAT", Oddity::Fifo},
    {"FifoPivoraIni", "Pivora.INI", Oddity::Fifo},
    {"FifoWinIni", "WIN.INI", Oddity::Fifo},
    {"ZeroRegDat", "REG.DAT", Oddity::LinkToZero},
    {"ZeroPivoraIni", "Pivora.INI", Oddity::LinkToZero},
    {"OversizedRegDat", "REG.DAT", Oddity::Oversized},
    {"OversizedPivoraIni", "Pivora.INI", Oddity::Oversized},
};

// Read as empty with a word on stderr, never written over, left as it was.
TEST_P(OddSettingsFile, ReadsAsDefaultsAndIsLeftAlone) {
  const SettingsFileCase& c = GetParam();
  const bool registry = std::string(c.file) == "REG.DAT";
  const std::string text = registry ? "PIVORA-REGISTRATION 1\nCorvanta\tkept\n" : "[Pivora]\nZoomFactor=3\n";
  const long long oversize = kMaxSettingsFileBytes + 1;
  switch (c.oddity) {
    case Oddity::Fifo: MakeFifo(c.file); break;
    case Oddity::LinkToZero: MakeLink("/dev/zero", c.file); break;
    case Oddity::Oversized: MakeSparse(c.file, text, oversize); break;
  }
  ::testing::internal::CaptureStderr();
  if (registry) {
    char value[80] = {};
    LONG size = sizeof value;
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "Corvanta", value, &size), ERROR_BADKEY);
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Other", REG_SZ, "x", 1), ERROR_CANTWRITE);
  } else {
    EXPECT_EQ(Get("ZoomFactor", c.file), "dflt");
    EXPECT_FALSE(WritePrivateProfileString("Pivora", "ZoomFactor", "5", c.file));
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(c.file), std::string::npos) << said;
  struct stat st;
  ASSERT_EQ(lstat(Path(c.file).c_str(), &st), 0);
  switch (c.oddity) {
    case Oddity::Fifo: EXPECT_TRUE(S_ISFIFO(st.st_mode)); break;
    case Oddity::LinkToZero: EXPECT_TRUE(S_ISLNK(st.st_mode)); break;
    case Oddity::Oversized: EXPECT_EQ(st.st_size, oversize); break;
  }
}

INSTANTIATE_TEST_SUITE_P(Oddities, OddSettingsFile, ::testing::ValuesIn(kOddFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpecialFiles, SettingsFileJustUnderTheCapIsRead) {
  MakeSparse("BIG.INI", "[Pivora]\nZoomFactor=3\n", kMaxSettingsFileBytes);
  EXPECT_EQ(Get("ZoomFactor", "BIG.INI"), "3");
}

// ---- Writes through links and read-only files ---------------------------------

TEST_F(SpecialFiles, WritesGoThroughLinksToTheirTargets) {
  MakeDir("real");
  Make("real/Target.INI", "[Pivora]\nZoomFactor=3\n");
  MakeLink(Path("real/Target.INI"), "Absolute.INI");
  MakeLink("real/Target.INI", "Relative.INI");
  MakeLink("real/Made.INI", "Dangling.INI");
  const struct {
    const char* link;
    const char* target;
  } cases[] = {{"Absolute.INI", "real/Target.INI"},
               {"Relative.INI", "real/Target.INI"},
               {"Dangling.INI", "real/Made.INI"}};
  int value = 4;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string text = std::to_string(value++);
    EXPECT_TRUE(WritePrivateProfileString("Pivora", "ZoomFactor", text.c_str(), c.link));
    EXPECT_TRUE(fs::is_symlink(Path(c.link)));
    EXPECT_EQ(Get("ZoomFactor", c.link), text);
    EXPECT_NE(Read(c.target).find("ZoomFactor=" + text), std::string::npos) << Read(c.target);
  }
  // No temporary file left in either folder.
  size_t entries = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) entries += e.is_regular_file() && !e.is_symlink();
  EXPECT_EQ(entries, 2u);
}

TEST_F(SpecialFiles, ReadOnlyFileIsNeverReplaced) {
  MakeDir("real");
  Make("Locked.INI", "[Pivora]\nZoomFactor=3\n");
  Make("real/Locked.INI", "[Pivora]\nZoomFactor=3\n");
  MakeLink("real/Locked.INI", "LinkToLocked.INI");
  ASSERT_EQ(chmod(Path("Locked.INI").c_str(), 0444), 0);
  ASSERT_EQ(chmod(Path("real/Locked.INI").c_str(), 0444), 0);
  for (const char* name : {"Locked.INI", "LinkToLocked.INI"}) {
    SCOPED_TRACE(name);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(WritePrivateProfileString("Pivora", "ZoomFactor", "5", name));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("read-only"), std::string::npos) << said;
    EXPECT_EQ(Get("ZoomFactor", name), "3");
  }
  struct stat st;
  ASSERT_EQ(stat(Path("Locked.INI").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_TRUE(fs::is_symlink(Path("LinkToLocked.INI")));
}

// ---- The program's own files are never followed through a link -------------

// A link in place of the registration database, into the folder, dangling, or
// to a file elsewhere: read as empty with a word on stderr, and the next write
// makes the name a regular file while the link's target stays as it was.
TEST_F(SpecialFiles, RegistrationDatabaseLinkBecomesARegularFile) {
  const std::string elsewhere = MakeTempHome("elsewhere");
  ASSERT_FALSE(elsewhere.empty());
  const std::string kept = "PIVORA-REGISTRATION 1\nCorvanta\tthe target's\n";
  // Each case in a settings folder of its own (the warning is said once per path).
  const struct {
    const char* folder;
    std::string link;  // the link's text
    std::string target;
    bool exists;
  } cases[] = {{"into", "REG.OLD", Path("into/REG.OLD"), true},
               {"dangling", "made/REG.DAT", Path("dangling/made/REG.DAT"), false},
               {"outside", elsewhere + "/victim", elsewhere + "/victim", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    MakeDir(std::string(c.folder) + "/made");
    setenv("PIVORA_HOME", Path(c.folder).c_str(), 1);
    if (c.exists) std::ofstream(c.target, std::ios::binary) << kept;
    const std::string name = std::string(c.folder) + "/REG.DAT";
    MakeLink(c.link, name);
    ::testing::internal::CaptureStderr();
    char value[80] = {};
    LONG size = sizeof value;
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "Corvanta", value, &size), ERROR_BADKEY) << value;
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Other", REG_SZ, "written", 7), ERROR_SUCCESS);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("REG.DAT: a link"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    struct stat st;
    ASSERT_EQ(lstat(Path(name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(Read(name).find("Other\twritten"), std::string::npos) << Read(name);
    if (c.exists) {
      std::ifstream in(c.target, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kept);
    } else {
      EXPECT_FALSE(fs::exists(c.target));
    }
    // No temporary left beside it.
    for (const auto& e : fs::directory_iterator(Path(c.folder)))
      EXPECT_TRUE(e.path().filename() == "REG.DAT" || e.path().filename() == "REG.OLD" ||
                  e.path().filename() == "made")
          << e.path();
  }
  setenv("PIVORA_HOME", root.c_str(), 1);
  fs::remove_all(elsewhere);
}

TEST_F(SpecialFiles, StateFileTemporaryOfAKilledWriterIsRemoved) {
  // The temporaries writers killed before their rename leave behind.
  Make("STATE.~0", "half a record");
  Make("STATE.~3", "half a record");
  EXPECT_TRUE(WriteStateFile(Path("STATE"), "whole\n", 0600));
  EXPECT_EQ(Read("STATE"), "whole\n");
  for (const auto& e : fs::directory_iterator(root)) EXPECT_EQ(e.path().filename(), "STATE");
}

// ---- One parse per change ------------------------------------------------------

TEST_F(SpecialFiles, ProfileIsParsedOncePerChange) {
  std::string text = "[Pivora]\n";
  for (int k = 0; k < 200; ++k) text += "Key" + std::to_string(k) + "=" + std::to_string(k) + "\n";
  Make("MANY.INI", text);
  const int before = ProfileParseCount();
  for (int k = 0; k < 200; ++k) EXPECT_EQ(Get(("Key" + std::to_string(k)).c_str(), "MANY.INI"), std::to_string(k));
  EXPECT_EQ(ProfileParseCount() - before, 1);

  // Our own writes are known without parsing the file again.
  for (int k = 0; k < 20; ++k) EXPECT_TRUE(WritePrivateProfileString("Pivora", "Key0", std::to_string(k).c_str(), "MANY.INI"));
  EXPECT_EQ(Get("Key0", "MANY.INI"), "19");
  EXPECT_EQ(ProfileParseCount() - before, 1);

  // Another program's changes are seen at once: a new file, then the same
  // size changed in place within the same second.
  Make("MANY.INI", "[Pivora]\nKey1=one\n");
  EXPECT_EQ(Get("Key1", "MANY.INI"), "one");
  Make("MANY.INI", "[Pivora]\nKey1=two\n");
  EXPECT_EQ(Get("Key1", "MANY.INI"), "two");
  EXPECT_EQ(ProfileParseCount() - before, 3);
}

// ---- Temporary copies left by a writer that is gone ------------------------------

TEST_F(SpecialFiles, AbandonedTemporaryCopiesAreRemoved) {
  const std::string target = Path("PIC.GIF");
  ReplacementFile live;
  ASSERT_TRUE(ReplacementOpen(&live, target));  // another writer still at work
  EXPECT_EQ(live.tempPath, target + ".~0");
  Make("PIC.GIF.~1", "left by a killed writer");
  Make("PIC.GIF.~7", "left by a killed writer");
  ReplacementFile next;
  ASSERT_TRUE(ReplacementOpen(&next, target));
  EXPECT_TRUE(fs::exists(target + ".~0"));
  EXPECT_FALSE(fs::exists(target + ".~7"));
  EXPECT_EQ(next.tempPath, target + ".~1");
  fputs("copy", next.file);
  EXPECT_TRUE(ReplacementCommit(&next));
  ReplacementDiscard(&live);
  EXPECT_EQ(Read("PIC.GIF"), "copy");
  size_t entries = 0;
  for (const auto& e : fs::directory_iterator(root)) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1u);
}

}  // namespace
