// Files held in memory: what DosOpen gives for a registered host path.
#include <cstdio>
#include <string>

#include "platform/dos.h"
#include "platform/memory_file.h"
#include "temp_home.h"

namespace {

// Each test starts with a real file holding "on disk" and may lay bytes in memory over its host
// path. Registration uses the host path while opens use the DOS path, so the drive mapping has to
// lead from one to the other. TearDown removes the registration so that it does not outlast the
// test.
class MemoryFile : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    host = Make("d/PICTURE.DAT", "on disk");
    setenv("PIVORA_DRIVES", ("D=" + root + "/d").c_str(), 1);
    ResetDrives();
  }
  void TearDown() override {
    RemoveMemoryFile(host);
    unsetenv("PIVORA_DRIVES");
    ResetDrives();
    TempHome::TearDown();
  }

  // The whole stream the open gives for the path, or "(none)".
  static std::string ReadAll(const char* dosPath, bool regularOnly = false) {
    FILE* f = regularOnly ? DosOpenRegular(dosPath) : DosOpen(dosPath, "rb");
    if (!f) return "(none)";
    std::string text;
    char buf[4];
    // The four-byte buffer forces several reads for longer content, and appending by count keeps
    // zero bytes.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    return text;
  }

  std::string host;
};

TEST_F(MemoryFile, ReadingGivesTheRegisteredBytesUntilRemoved) {
  // The rows run in order on one path. An empty registration still hides the disk file; only
  // removal brings "on disk" back.
  const struct {
    const char* step;
    bool remove;
    std::string bytes, want;
  } cases[] = {
      {"registered", false, std::string("a\0b\xff", 4), std::string("a\0b\xff", 4)},
      {"replaced by fewer", false, "xy", "xy"},
      {"empty", false, "", ""},
      {"removed", true, "", "on disk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    if (c.remove) RemoveMemoryFile(host);
    else SetMemoryFile(host, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(ReadAll("D:\\PICTURE.DAT"), c.want);
    EXPECT_EQ(ReadAll("D:\\picture.dat"), c.want);  // DOS names match without regard to case
    EXPECT_EQ(ReadAll("D:\\PICTURE.DAT", true), c.want);  // the decode driver's open
  }
}

TEST_F(MemoryFile, WritesAndOtherPathsGoToDisk) {
  SetMemoryFile(host, "memory", 6);
  // Opening for update reaches the disk file: ON overwrites its first two bytes, and the
  // registered bytes stay as they were.
  FILE* f = DosOpen("D:\\PICTURE.DAT", "r+b");
  ASSERT_NE(f, nullptr);
  std::fputs("ON", f);
  std::fclose(f);
  EXPECT_EQ(Read("d/PICTURE.DAT"), "ON disk");
  EXPECT_EQ(ReadAll("D:\\PICTURE.DAT"), "memory");
  Make("d/OTHER.DAT", "other");
  EXPECT_EQ(ReadAll("D:\\OTHER.DAT"), "other");
}

TEST_F(MemoryFile, SeeksInsideTheBytesOnly) {
  SetMemoryFile(host, "0123456789", 10);
  FILE* f = DosOpen("D:\\PICTURE.DAT", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fseek(f, 7, SEEK_SET), 0);
  EXPECT_EQ(std::fgetc(f), '7');
  // Offset 128 lies beyond the ten bytes, so the seek fails, yet the stream must still seek and
  // read afterwards.
  EXPECT_NE(std::fseek(f, 128, SEEK_SET), 0);
  EXPECT_EQ(std::fseek(f, 2, SEEK_SET), 0);
  EXPECT_EQ(std::fgetc(f), '2');
  std::fclose(f);
}

}  // namespace
