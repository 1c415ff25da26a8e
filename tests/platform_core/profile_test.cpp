// Profile files: lookups without regard to case, appended keys and
// sections, kept comments, cut output and name resolution.
#include <random>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/profile_text.h"
#include "platform/windows.h"
#include "temp_home.h"

namespace {

class Profile : public TempHome {};

// The default "dflt" tells a missing key from an empty value, which comes back as "". The size
// passed must not exceed the 200 bytes of the buffer.
std::string Get(const char* section, const char* key, const char* file, int size = 80) {
  char out[200];
  GetPrivateProfileString(section, key, "dflt", out, size, file);
  return out;
}

TEST_F(Profile, ReadsWithoutRegardToCase) {
  // Blanks around a value are dropped, so "= 3 " reads as "3". ZoomFactor stands in two sections
  // to show that a lookup stays inside its own.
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

// Names in the file end at a zero byte, as the C strings callers give; a
// caller's name is matched as given, blanks and all (the file's own names
// lose their blanks).
TEST_F(Profile, NamesAreMatchedAsCStringsAndAsGiven) {
  // The length 47 is given because the text holds zero bytes, at which a plain C string would end.
  // "[B" and "k" are cut at theirs. The tab before the zero byte stays part of the name, so "Tab"
  // alone does not find it.
  Make("Z.INI", std::string("[B\0\0junk]\nk\0x=1\n[ Spaced ]\nkey = 2\n[Tab\t\0]\nt=3\n", 47));
  const struct {
    const char* section;
    const char* key;
    const char* want;
  } cases[] = {{"B", "k", "1"},         {"Spaced", "key", "2"},   {" Spaced", "key", "dflt"},
               {"Spaced", " key", "dflt"}, {"Tab\t", "t", "3"}, {"Tab", "t", "dflt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(Get(c.section, c.key, "Z.INI"), c.want);
  }
}

TEST_F(Profile, WritesKeepLinesAndAppendInPlace) {
  // C goes after the last filled line of [One], before the blank line that parts it from [Two].
  // Writing "a" changes the value but keeps the file's spelling "A". The new section gets a blank
  // line before it.
  Make("A.INI", "; keep me\n[One]\nA=1\nodd line\n\n[Two]\nB=2\n");
  EXPECT_TRUE(WritePrivateProfileString("one", "C", "3", "A.INI"));
  EXPECT_TRUE(WritePrivateProfileString("ONE", "a", "10", "A.INI"));
  EXPECT_TRUE(WritePrivateProfileString("Three", "D", "", "A.INI"));
  EXPECT_EQ(Read("A.INI"), "; keep me\n[One]\nA=10\nodd line\nC=3\n\n[Two]\nB=2\n\n[Three]\nD=\n");
  EXPECT_EQ(Get("three", "d", "A.INI"), "");
}

TEST_F(Profile, NewFileHoldsKeysInWrittenOrder) {
  // Keys are appended, not sorted: Zeta stays before Alpha.
  for (const char* key : {"Zeta", "Alpha", "Mid"}) WritePrivateProfileString("S", key, "v", "NEW.INI");
  EXPECT_EQ(Read("NEW.INI"), "[S]\nZeta=v\nAlpha=v\nMid=v\n");
}

TEST_F(Profile, ValueIsCutToSizeLessOne) {
  const std::string hundred(100, 'x');
  Make("A.INI", "[S]\nLong=" + hundred + "\n");
  // A size of 80 leaves room for 79 characters and the closing zero.
  EXPECT_EQ(Get("S", "Long", "A.INI"), std::string(79, 'x'));
  char out[8];
  // The result counts the characters copied without the closing zero: size 5 gives 4. A default is
  // cut in the same way, "defaultlong" to "defa".
  EXPECT_EQ(GetPrivateProfileString("S", "Long", "", out, 5, "A.INI"), 4);
  EXPECT_STREQ(out, "xxxx");
  EXPECT_EQ(GetPrivateProfileString("S", "None", "defaultlong", out, 5, "A.INI"), 4);
  EXPECT_STREQ(out, "defa");
}

TEST_F(Profile, LineBreakInValueCannotAddKeys) {
  // The value ends at the line break; written whole, its second half would become a key of its
  // own.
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

TEST_F(Profile, LineEndsAndUntouchedLinesStayAsTheFileHadThem) {
  // Old lines keep their own ends and blanks, and added lines take the end of the file's first
  // line: in the mixed case "X=1" keeps its "\n" while "Zoom=2" gets "\r\n". A last line without
  // an end is given one before anything follows it.
  const struct {
    const char* name;
    const char* before;
    const char* after;
  } cases[] = {
      {"crlf", "; note\r\n[Pivora]\r\nDelayTime=5\r\n  odd  line \r\n\r\n[Other]\r\nX=1\r\n",
       "; note\r\n[Pivora]\r\nDelayTime=7\r\n  odd  line \r\nZoom=2\r\n\r\n[Other]\r\nX=1\r\n\r\n[New]\r\nK=v\r\n"},
      {"no end on the last line", "[Pivora]\nDelayTime=5", "[Pivora]\nDelayTime=7\nZoom=2\n\n[New]\nK=v\n"},
      {"mixed, the first end wins", "[Pivora]\r\nDelayTime=5\nX=1\n",
       "[Pivora]\r\nDelayTime=7\nX=1\nZoom=2\r\n\r\n[New]\r\nK=v\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same file is made anew for each case, so the writes must start from this text and not
    // from what the last case left.
    Make("E.INI", c.before);
    // The three writes cover the three kinds of edit: a value changed in place, a key added to a
    // section, and a new section at the end.
    EXPECT_TRUE(WritePrivateProfileString("pivora", "delaytime", "7", "E.INI"));
    EXPECT_TRUE(WritePrivateProfileString("Pivora", "Zoom", "2", "E.INI"));
    EXPECT_TRUE(WritePrivateProfileString("New", "K", "v", "E.INI"));
    EXPECT_EQ(Read("E.INI"), c.after);
    EXPECT_EQ(Get("Pivora", "DelayTime", "E.INI"), "7");
  }
}

TEST_F(Profile, HeldWritesReachTheFileOnceAtTheFlush) {
  const std::string host = Make("H.INI", "[S]\r\nA=1\r\n");
  // From here until the flush, writes change just the text in memory, which lookups already read;
  // the file keeps its old bytes.
  HoldProfileWrites("H.INI");
  for (int k = 0; k < 30; ++k)
    EXPECT_TRUE(WritePrivateProfileString("S", ("K" + std::to_string(k)).c_str(), "v", "H.INI"));
  EXPECT_TRUE(WritePrivateProfileString("S", "A", "2", "H.INI"));
  EXPECT_EQ(Read("H.INI"), "[S]\r\nA=1\r\n") << "a held write reached the file";
  EXPECT_EQ(Get("S", "K29", "H.INI"), "v") << "reads see the held writes";
  FileStamp before;
  ASSERT_TRUE(StampOf(host, &before));
  // Null for section, key and value is the flush: it writes the held edits to the file.
  EXPECT_TRUE(WritePrivateProfileString(nullptr, nullptr, nullptr, "H.INI"));
  std::string want = "[S]\r\nA=2\r\n";
  for (int k = 0; k < 30; ++k) want += "K" + std::to_string(k) + "=v\r\n";
  EXPECT_EQ(Read("H.INI"), want);
  // Nothing changed: neither the next flush nor a write of the same value rewrites it.
  FileStamp after, again;
  // The stamp stands in for "was the file written": it must differ after the flush with edits, and
  // stay equal after a held write, a flush and a direct write that change nothing. The direct
  // write says "s" and "k3", so the value must be found without regard to case before it is
  // compared.
  ASSERT_TRUE(StampOf(host, &after));
  EXPECT_NE(after, before);
  HoldProfileWrites("H.INI");
  EXPECT_TRUE(WritePrivateProfileString("S", "A", "2", "H.INI"));
  EXPECT_TRUE(WritePrivateProfileString(nullptr, nullptr, nullptr, "H.INI"));
  EXPECT_TRUE(WritePrivateProfileString("s", "k3", "v", "H.INI"));
  ASSERT_TRUE(StampOf(host, &again));
  EXPECT_EQ(again, after);
}

// Ended while a long file is parsed: defaults for the rest of the run, and
// no write over the file, which was never read whole.
TEST_F(Profile, ReadAbandonedWhenTheProgramIsEndingIsNeverWrittenOver) {
  std::string text = "[S]\nK=file\n";
  // 70,002 lines in all, past the 65,536 at which the parser first asks whether the program is
  // ending.
  for (int i = 0; i < 70000; ++i) text += "a=1\n";
  Make("LONG.INI", text);
  SetEndRequestedCheck([] { return true; });
  // K stands on the second line, long before the parser gives up, yet the default comes back: a
  // partly read file counts as not read at all.
  EXPECT_EQ(Get("S", "K", "LONG.INI"), "dflt");
  EXPECT_FALSE(WritePrivateProfileString("S", "K", "new", "LONG.INI"));
  // Taking the check away does not bring the file back; the abandoned read is remembered, and the
  // text on disk must still be whole.
  SetEndRequestedCheck(nullptr);
  EXPECT_EQ(Get("S", "K", "LONG.INI"), "dflt") << "read again in the same run";
  EXPECT_EQ(Read("LONG.INI"), text);
  Make("SHORT.INI", "[S]\nK=short\n");  // under 65,536 lines: read before any question
  SetEndRequestedCheck([] { return true; });
  EXPECT_EQ(Get("S", "K", "SHORT.INI"), "short");
  SetEndRequestedCheck(nullptr);
}

// The indexed text against a plain list of lines searched from the top, after
// each of many random edits on a file with repeated keys and sections.
class PlainProfile {
 public:
  // Splits at line breaks and needs a text whose last line ends in one, as the test's does. Text()
  // puts the same breaks back.
  explicit PlainProfile(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
      const size_t nl = text.find('\n', start);
      lines_.push_back(text.substr(start, nl - start));
      start = nl + 1;
    }
  }
  std::string Text() const {
    std::string out;
    for (const std::string& line : lines_) out += line + "\n";
    return out;
  }
  // The first section of that name and the first key in it win; later repeats are not seen.
  bool Find(const std::string& section, const std::string& key, std::string* value) const {
    size_t end;
    const int at = Section(section, &end);
    // Section sets end just when it finds the section, so at is tested before end is read.
    for (size_t i = at + 1; at >= 0 && i < end; ++i)
      if (Key(lines_[i]) == Lower(key)) return *value = lines_[i].substr(lines_[i].find('=') + 1), true;
    return false;
  }
  void Set(const std::string& section, const std::string& key, const std::string& value) {
    size_t end;
    const int at = Section(section, &end);
    if (at < 0) {
      // A blank line parts the new section from what is above, unless the text is empty or already
      // ends in one.
      if (!lines_.empty() && !lines_.back().empty()) lines_.push_back("");
      lines_.push_back("[" + section + "]");
      lines_.push_back(key + "=" + value);
      return;
    }
    // The line is kept up to its "=", so the key's spelling stays as it was.
    for (size_t i = at + 1; i < end; ++i)
      if (Key(lines_[i]) == Lower(key)) return void(lines_[i] = lines_[i].substr(0, lines_[i].find('=') + 1) + value);
    // Steps back over blank lines, so that the key joins the section's own lines: with "[A]",
    // "k1=1", "", "[b]" the end is 3, last becomes 2, and the new key lands before the blank line.
    size_t last = end;
    while (last > static_cast<size_t>(at) + 1 && lines_[last - 1].empty()) --last;
    lines_.insert(lines_.begin() + last, key + "=" + value);
  }
  // Takes out one line; a repeat of the key further down is then the one that is found.
  void RemoveKey(const std::string& section, const std::string& key) {
    size_t end;
    const int at = Section(section, &end);
    for (size_t i = at + 1; at >= 0 && i < end; ++i)
      if (Key(lines_[i]) == Lower(key)) return void(lines_.erase(lines_.begin() + i));
  }
  // Removes the header and all lines up to the next header, blank ones too. Another section of the
  // same name stays and becomes the first.
  void RemoveSection(const std::string& section) {
    size_t end;
    const int at = Section(section, &end);
    if (at >= 0) lines_.erase(lines_.begin() + at, lines_.begin() + end);
  }

 private:
  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  // Headers, blank lines and lines without "=" give "[none]", which matches none of the test's
  // keys.
  static std::string Key(const std::string& line) {
    const size_t eq = line.find('=');
    return line.empty() || line[0] == '[' || eq == std::string::npos ? std::string("[none]")
                                                                       : Lower(line.substr(0, eq));
  }
  // The whole line must be the bracketed name. On success end is the index of the next line that
  // starts with "[", or the number of lines; without a match it is left unset and -1 is returned.
  int Section(const std::string& name, size_t* end) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (Lower(lines_[i]) != "[" + Lower(name) + "]") continue;
      size_t j = i + 1;
      while (j < lines_.size() && (lines_[j].empty() || lines_[j][0] != '[')) ++j;
      *end = j;
      return static_cast<int>(i);
    }
    return -1;
  }
  std::vector<std::string> lines_;
};

TEST(ProfileTextIndex, EditsFindWhatALineByLineSearchFinds) {
  const char* sections[] = {"A", "b", "C"};
  const char* keys[] = {"k1", "K2", "k3", "k4", "K5"};
  // A fixed seed makes the same edits in each run, so a step named in a failure can be reached
  // again.
  std::mt19937 random(38);
  std::string text = "; top\n";
  // Twelve headers from three names, and six keys from five, must repeat. Blank lines follow about
  // half of the sections, so that appending has some to step over.
  for (int n = 0; n < 12; ++n) {  // sections repeat, keys repeat within them
    text += std::string("[") + sections[random() % 3] + "]\n";
    for (int k = 0; k < 6; ++k) text += std::string(keys[random() % 5]) + "=" + std::to_string(random() % 100) + "\n";
    if (random() % 2) text += "\n";
  }
  ProfileText indexed(text);
  PlainProfile plain(text);
  for (int step = 0; step < 3000; ++step) {
    const std::string section = sections[random() % 3], key = keys[random() % 5];
    // The step number as value makes each write differ from the ones before it, so a lookup that
    // lands on an old line shows.
    const std::string value = std::to_string(step);
    switch (random() % 10) {
      case 0: indexed.RemoveKey(section, key), plain.RemoveKey(section, key); break;
      case 1:
        // Kept rare, or little text would be left to search: 60 of the 3,000 steps qualify, and
        // one in ten of those draws this case, so about six removals.
        if (step % 50 == 0) indexed.RemoveSection(section), plain.RemoveSection(section);
        break;
      // Committing in the middle of the edits must not disturb later lookups; the plain text has
      // no such step.
      case 2: indexed.Commit(); break;
      default: indexed.SetValue(section, key, value), plain.Set(section, key, value);
    }
    // After each step all 15 pairs are looked up, not just the edited one, because an edit that
    // moves lines could upset the index for other keys.
    for (const char* s : sections) {
      for (const char* k : keys) {
        std::string want, got;
        const bool found = plain.Find(s, k, &want);
        ASSERT_EQ(indexed.FindValue(indexed.FindSection(s), k, &got), found) << "step " << step << " " << s << k;
        ASSERT_EQ(got, found ? want : "") << "step " << step << " " << s << k;
      }
    }
  }
  // Compares the whole text at the end, which also covers what lookups cannot see: blank lines,
  // the comment, and repeated keys and sections.
  EXPECT_EQ(indexed.Commit(), plain.Text());
}

}  // namespace
