// Number parsing as "%d"/"%ld" read text, the 79-character cut, and the
// registration-database target.
#include "settings_fixture.h"

namespace {

// Checks the settings layer from both ends. Some tests put raw text into Pivora.INI with the
// Windows profile call and read it back through ProfileStore or ReadSaverOptions; others write
// through ProfileStore and inspect the resulting file or registry key. The scrambling is tested on
// a plain buffer. SettingsTest gives every test an empty home, so a key that was not written is
// missing; inside a table loop the cases share one file, and each replaces the key the previous
// case left.
class Store : public SettingsTest {};

// Leading blanks and one sign are accepted and reading stops at the first non-digit, so "3x" gives
// 3 and "\t12 5" gives 12. Text without a number, such as "" or a lone "-", gives the default 1.
// Numbers beyond 16 bits stop at the limit: 40000 becomes 32767 and does not wrap to -25536.
TEST_F(Store, ReadIntParsesLikeScanf) {
  const struct {
    const char* text;  // nullptr: key missing
    int16_t want;
  } cases[] = {
      {"abc", 1},   {"3x", 3},          {" 2", 2},          {"", 1},      {nullptr, 1},  {"-7", -7},
      {"+4", 4},    {"-", 1},           {"40000", 32767},   {"-40000", -32768},         {"\t12 5", 12},
      {"007", 7},   {"99999999999999999999", 32767},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(missing)");
    // A null value deletes the key, so the nullptr case really reads a missing key and not the
    // text of the case before it.
    WritePrivateProfileString("Pivora", "ZoomFactor", c.text, "Pivora.INI");
    EXPECT_EQ(ProfileStore::ReadInt("ZoomFactor", 1, IniFile), c.want);
  }
}

TEST_F(Store, ReadLongParsesAndClampsTo32Bits) {
  const struct {
    const char* text;
    // The lowest value is spelled -2147483647 - 1 because the literal 2147483648 does not fit a
    // 32-bit int before the minus applies.
    int32_t want;
  } cases[] = {{"45", 45}, {"-5", -5}, {"abc", 3}, {"3000000000", 2147483647}, {"-3000000000", -2147483647 - 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WritePrivateProfileString("Pivora", "DelayTime", c.text, "Pivora.INI");
    EXPECT_EQ(ProfileStore::ReadLong("DelayTime", 3, IniFile), c.want);
  }
}

TEST_F(Store, WritesSignedDecimal) {
  ProfileStore::WriteInt("A", -32768, IniFile);
  ProfileStore::WriteLong("B", 2147483647, IniFile);
  ProfileStore::WriteString("C", "", IniFile);
  // Comparing the whole file also pins the order of the keys, the single section header and that
  // an empty string is kept as "C=".
  EXPECT_EQ(Read("home/Pivora.INI"), "[Pivora]\nA=-32768\nB=2147483647\nC=\n");
}

TEST_F(Store, ValuesAreCutTo79Characters) {
  const std::string hundred(100, 'q');
  char out[80];
  for (ProfileTarget target : {IniFile, RegistrationDatabase}) {
    SCOPED_TRACE(target);
    ProfileStore::WriteString("Long", hundred.c_str(), target);
    // The returned length leaves out the terminating NUL: 79 characters and the NUL fill the 80
    // bytes of out.
    EXPECT_EQ(ProfileStore::ReadString("Long", "", out, target), 79);
    EXPECT_EQ(std::string(out), std::string(79, 'q'));
  }
  // The cut belongs to reading; the key itself still holds all 100 characters.
  EXPECT_EQ(Registered("Corvanta\\license\\Long"), hundred);
}

TEST_F(Store, RegistrationDatabaseReadFallsBackToDefault) {
  char out[80];
  EXPECT_EQ(ProfileStore::ReadString("Password", "none", out, RegistrationDatabase), 4);
  EXPECT_STREQ(out, "none");
  EXPECT_EQ(ProfileStore::WriteString("Password", "", RegistrationDatabase), ERROR_SUCCESS);
  // An empty value that exists is not a missing one: it reads as length 0, and the default "none"
  // is not used.
  EXPECT_EQ(ProfileStore::ReadString("Password", "none", out, RegistrationDatabase), 0);
  // The key was written in mixed case and is found in capitals, so lookup must ignore case.
  EXPECT_EQ(Registered("CORVANTA\\LICENSE\\PASSWORD"), "");
}

TEST_F(Store, ScrambleIsItsOwnInverse) {
  const struct {
    const char* clear;
    const char* stored;
  } cases[] = {{"abc", ";89"}, {"Z", "Z"}, {"aZb", ";Z8"}, {"", ""}};  // 'a' ^ 0x5A = ';'; 'Z' is the mask
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clear);
    char text[16];
    snprintf(text, sizeof text, "%s", c.clear);
    // The text is changed in place, hence the writable copy. 'Z' has to stay as it is because 'Z'
    // ^ 0x5A is 0, which would end the string early: "aZb" would lose its last character.
    ScramblePassword(text);
    EXPECT_STREQ(text, c.stored);
    ScramblePassword(text);
    EXPECT_STREQ(text, c.clear);
  }
}

// The delay is held to 0 to 30, both ends included, while text that is no number and a missing key
// both give 3 and not a bound.
TEST_F(Store, SaverOptionsClampDelay) {
  const struct {
    const char* delay;
    int32_t want;
  } cases[] = {{"45", 30}, {"-5", 0}, {"abc", 3}, {nullptr, 3}, {"12", 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delay ? c.delay : "(missing)");
    WritePrivateProfileString("Pivora", "DelayTime", c.delay, "Pivora.INI");
    SaverOptions o;
    ReadSaverOptions(&o);
    EXPECT_EQ(o.DelayTime, c.want);
  }
  // Only these two switches are written, so the checks on JPG, BMP and PNG show their defaults. No
  // Order key exists here, which lets EnableRND keep its 1.
  WritePrivateProfileString("Pivora", "EnableGIF", "0", "Pivora.INI");
  WritePrivateProfileString("Pivora", "EnableRND", "1", "Pivora.INI");
  SaverOptions o;
  ReadSaverOptions(&o);
  EXPECT_EQ(o.EnableJPG, 1);
  EXPECT_EQ(o.EnableGIF, 0);
  EXPECT_EQ(o.EnableBMP, 1);
  EXPECT_EQ(o.EnableRND, 1);
  EXPECT_EQ(o.EnablePNG, 1);
  WritePrivateProfileString("Pivora", "EnablePNG", "0", "Pivora.INI");
  ReadSaverOptions(&o);
  EXPECT_EQ(o.EnablePNG, 0);
}

// Order decides EnableRND when given, as a word or a number; without it
// EnableRND chooses between name and shuffle. The photo frame's switches
// keep to their ranges.
TEST_F(Store, SaverOptionsOrderAndThePhotoFrame) {
  // EnableRND is rewritten to agree with the order: "recent" with EnableRND=0 reads back as 1, and
  // "name" with EnableRND=1 as 0. An unknown word or number counts as no order, so "newest" with 1
  // shuffles and "9" with 0 sorts by name.
  const struct {
    const char* order;
    const char* random;
    int16_t want;
    int16_t shuffled;
  } cases[] = {{nullptr, "0", kOrderName, 0},          {nullptr, "1", kOrderShuffle, 1},
               {"recent", "0", kOrderRecent, 1},       {"On-This-Day", "0", kOrderOnThisDay, 1},
               {"name", "1", kOrderName, 0},           {"3", "0", kOrderOnThisDay, 1},
               {"newest", "1", kOrderShuffle, 1},      {"9", "0", kOrderName, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order ? c.order : "(missing)");
    WritePrivateProfileString("Pivora", "Order", c.order, "Pivora.INI");
    WritePrivateProfileString("Pivora", "EnableRND", c.random, "Pivora.INI");
    SaverOptions o;
    ReadSaverOptions(&o);
    EXPECT_EQ(o.Order, c.want);
    EXPECT_EQ(o.EnableRND, c.shuffled);
  }
  WritePrivateProfileString("Pivora", "MinRating", "9", "Pivora.INI");
  WritePrivateProfileString("Pivora", "Clock", "3", "Pivora.INI");
  WritePrivateProfileString("Pivora", "Favourites", "7", "Pivora.INI");
  SaverOptions o;
  ReadSaverOptions(&o);
  EXPECT_EQ(o.MinRating, 5);
  // A clock value out of range turns the clock off, whereas the rating above is pulled to its
  // nearest bound, 9 to 5.
  EXPECT_EQ(o.Clock, kClockNone);
  EXPECT_EQ(o.Favourites, 1);
  EXPECT_EQ(o.PortraitPairs, 0);
}

// The first read finds no file and shows the defaults. After that the seconds are held to 1 to
// 600: "601" gives 600 and "0" gives 1, but "abc" returns to the default 30.
TEST_F(Store, ClipSettingsDefaultsAndRange) {
  SaverOptions o;
  ReadSaverOptions(&o);
  EXPECT_EQ(o.Videos, 0);
  EXPECT_EQ(o.LivePhotos, 1);
  EXPECT_EQ(o.VideoSeconds, 30);
  const struct {
    const char* seconds;
    int32_t want;
  } cases[] = {{"0", 1}, {"601", 600}, {"-3", 1}, {"abc", 30}, {"45", 45}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    WritePrivateProfileString("Pivora", "VideoSeconds", c.seconds, "Pivora.INI");
    ReadSaverOptions(&o);
    EXPECT_EQ(o.VideoSeconds, c.want);
  }
  WritePrivateProfileString("Pivora", "Videos", "1", "Pivora.INI");
  WritePrivateProfileString("Pivora", "LivePhotos", "0", "Pivora.INI");
  ReadSaverOptions(&o);
  EXPECT_EQ(o.Videos, 1);
  EXPECT_EQ(o.LivePhotos, 0);
}

}  // namespace
