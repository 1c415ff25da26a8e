// Profile files: lookups without regard to case, appended keys and
// sections, kept comments, cut output and name resolution.
#include <string>

#include "platform/dos.h"
#include "platform/windows.h"
#include "temp_home.h"

namespace {

// Tests lay down INI text with Make or let WritePrivateProfileString create it, then check values
// through Get or the file's exact text through Read. A bare file name resolves inside the
// temporary home.
class Profile : public TempHome {};

// The default "dflt" tells a missing key from one that is present but empty. The size must not
// exceed the 200 bytes of the buffer.
std::string Get(const char* section, const char* key, const char* file, int size = 80) {
  char out[200];
  GetPrivateProfileString(section, key, "dflt", out, size, file);
  return out;
}

TEST_F(Profile, ReadsWithoutRegardToCase) {
  // Spaces around the value are trimmed, so "= 3 " reads as 3. ZoomFactor stands in two sections
  // to show that the section is respected.
  Make("A.INI", "; top comment\n[Pivora]\nZoomFactor= 3 \nEmpty=\n[Other]\nZoomFactor=9\n");
  const struct {
    const char* section;
    const char* key;
    const char* want;
  } cases[] = {
      {"Pivora", "ZoomFactor", "3"}, {"PIVORA", "zoomfactor", "3"}, {"other", "ZOOMFACTOR", "9"},
      {"Pivora", "Empty", ""},       {"Pivora", "Missing", "dflt"}, {"Nowhere", "ZoomFactor", "dflt"},
      {"Pivora", "; top comment", "dflt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(Get(c.section, c.key, "A.INI"), c.want);
  }
}

TEST_F(Profile, WritesKeepLinesAndAppendInPlace) {
  Make("A.INI", "; keep me\n[One]\nA=1\nodd line\n\n[Two]\nB=2\n");
  EXPECT_TRUE(WritePrivateProfileString("one", "C", "3", "A.INI"));
  EXPECT_TRUE(WritePrivateProfileString("ONE", "a", "10", "A.INI"));
  EXPECT_TRUE(WritePrivateProfileString("Three", "D", "", "A.INI"));
  // A is changed on its own line and keeps its spelling. C goes after the last filled line of
  // [One], ahead of the blank line, and the new section follows a blank line at the end.
  EXPECT_EQ(Read("A.INI"), "; keep me\n[One]\nA=10\nodd line\nC=3\n\n[Two]\nB=2\n\n[Three]\nD=\n");
  EXPECT_EQ(Get("three", "d", "A.INI"), "");
}

TEST_F(Profile, NewFileHoldsKeysInWrittenOrder) {
  for (const char* key : {"Zeta", "Alpha", "Mid"}) WritePrivateProfileString("S", key, "v", "NEW.INI");
  EXPECT_EQ(Read("NEW.INI"), "[S]\nZeta=v\nAlpha=v\nMid=v\n");
}

TEST_F(Profile, ValueIsCutToSizeLessOne) {
  const std::string hundred(100, 'x');
  Make("A.INI", "[S]\nLong=" + hundred + "\n");
  EXPECT_EQ(Get("S", "Long", "A.INI"), std::string(79, 'x'));
  char out[8];
  // The result counts the characters copied without the terminator: size 5 gives 4. A default is
  // cut in the same way.
  EXPECT_EQ(GetPrivateProfileString("S", "Long", "", out, 5, "A.INI"), 4);
  EXPECT_STREQ(out, "xxxx");
  EXPECT_EQ(GetPrivateProfileString("S", "None", "defaultlong", out, 5, "A.INI"), 4);
  EXPECT_STREQ(out, "defa");
}

TEST_F(Profile, LineBreakInValueCannotAddKeys) {
  // The value ends at the line break, so the rest never becomes a line of its own.
  WritePrivateProfileString("S", "K", "one\nInjected=1", "A.INI");
  EXPECT_EQ(Get("S", "K", "A.INI"), "one");
  EXPECT_EQ(Get("S", "Injected", "A.INI"), "dflt");
}

TEST_F(Profile, DosPathAndWinIni) {
  const std::string host = Make("sub/P.INI", "[S]\nK=here\n");
  Make("WIN.INI", "[Corvanta]\nDelayTime=10\n");
  EXPECT_EQ(Get("S", "K", host.c_str()), "here");  // C: is /, so a host path is a DOS path
  char out[80];
  // GetProfileString takes no file name and reads WIN.INI; 2 is the length of "10".
  EXPECT_EQ(GetProfileString("corvanta", "delaytime", "", out, 80), 2);
  EXPECT_STREQ(out, "10");
}

}  // namespace
