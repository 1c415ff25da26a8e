// The registration database: keys along a path, case, cut reads, long
// values and the file's mode.
#include <sys/stat.h>

#include <string>

#include "platform/windows.h"
#include "temp_home.h"

namespace {

// Each test fills a registration database in a fresh home through RegSetValue and reads it back
// through Query. The data lives in REG.DAT in that home, so one test's keys do not reach the next.
class Registry : public TempHome {};

LONG Query(const char* key, std::string* out, LONG size = 80) {
  char buf[300] = {};
  // The size goes in as the room in the buffer and may be at most 300. The zeroed buffer makes a
  // failed query read as empty.
  LONG n = size;
  const LONG rc = RegQueryValue(HKEY_CLASSES_ROOT, key, buf, &n);
  *out = buf;
  return rc;
}

TEST_F(Registry, SetCreatesPathAndQueryIgnoresCase) {
  std::string v;
  EXPECT_EQ(Query("Corvanta", &v), ERROR_BADKEY);
  // One call creates the parent keys too, with empty values, so Corvanta changes from ERROR_BADKEY
  // to success.
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Corvanta\\shell\\open\\command", REG_SZ, "C:\\V.EXE %1", 11),
            ERROR_SUCCESS);
  const struct {
    const char* key;
    LONG rc;
    const char* want;
  } cases[] = {
      {"CORVANTA\\SHELL\\OPEN\\COMMAND", ERROR_SUCCESS, "C:\\V.EXE %1"},
      {"corvanta\\shell", ERROR_SUCCESS, ""},
      {"Corvanta", ERROR_SUCCESS, ""},
      {"Corvanta\\shell\\print\\command", ERROR_BADKEY, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Query(c.key, &v), c.rc);
    EXPECT_EQ(v, c.want);
  }
  struct stat st;
  ASSERT_EQ(stat((root + "/REG.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Registry, LongValuesKeptAndCutOnlyByReader) {
  // The tab and line break must survive being stored in a text file.
  const std::string hundred = std::string(90, 'h') + "\ttab%\n";
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "K", REG_SZ, hundred.c_str(), hundred.size()), ERROR_SUCCESS);
  // The length decides, not the terminator: 17 characters leave out the two exclamation marks.
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Short", REG_SZ, "Corvanta Settings!!", 17), ERROR_SUCCESS);
  std::string v;
  EXPECT_EQ(Query("K", &v, 200), ERROR_SUCCESS);
  EXPECT_EQ(v, hundred);
  EXPECT_EQ(Query("K", &v, 80), ERROR_SUCCESS);
  EXPECT_EQ(v, std::string(79, 'h'));
  EXPECT_EQ(Query("short", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, "Corvanta Settings");
  // Setting an empty value keeps the key, so the query still succeeds.
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "K", REG_SZ, "", 0), ERROR_SUCCESS);
  EXPECT_EQ(Query("K", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, "");
}

}  // namespace
