// The stored password: hashed round trip, clearing, and a legacy scrambled
// value.
#include "settings/password.h"
#include "settings_fixture.h"

namespace {

class Password : public SettingsTest {};

TEST_F(Password, HashRoundTripAndClear) {
  ASSERT_NE(StorePassword("open sesame"), 0);
  const std::string stored = LoadStoredPassword();
  EXPECT_EQ(stored.rfind("$argon2", 0), 0u);
  EXPECT_GT(stored.size(), 79u);  // longer than the 80-byte buffers, read whole
  EXPECT_EQ(stored.find("open sesame"), std::string::npos);
  const struct {
    const char* typed;
    bool want;
  } cases[] = {{"open sesame", true}, {"Open sesame", false}, {"open sesam", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(PasswordMatches(stored, c.typed), c.want);
  }
  ASSERT_NE(StorePassword(""), 0);
  EXPECT_EQ(LoadStoredPassword(), "");
  EXPECT_EQ(Registered("Corvanta\\license\\Password"), "");
}

TEST_F(Password, LegacyScrambledValue) {
  // "abcZ" scrambled with 0x5A: a->';', b->'8', c->'9', and 'Z' (the mask) kept.
  RegSetValue(HKEY_CLASSES_ROOT, "Corvanta\\license\\Password", REG_SZ, ";89Z", 4);
  const std::string stored = LoadStoredPassword();
  EXPECT_EQ(stored, ";89Z");
  const struct {
    const char* typed;
    bool want;
  } cases[] = {{"abcZ", true}, {"abc", false}, {"ABCZ", false}, {";89Z", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(PasswordMatches(stored, c.typed), c.want);
  }
}

TEST_F(Password, LegacyValueLongerThanTypingCanReachCountsItsFirst79) {
  // 100 scrambled 'a's (';'): only the first 79 can be typed before Enter.
  const std::string scrambled(100, ';');
  RegSetValue(HKEY_CLASSES_ROOT, "Corvanta\\license\\Password", REG_SZ, scrambled.c_str(), 100);
  const std::string stored = LoadStoredPassword();
  EXPECT_TRUE(PasswordMatches(stored, std::string(79, 'a').c_str()));
  EXPECT_FALSE(PasswordMatches(stored, std::string(78, 'a').c_str()));
}

TEST_F(Password, NoneStoredMatchesOnlyEmpty) {
  const std::string stored = LoadStoredPassword();
  EXPECT_EQ(stored, "");
  EXPECT_TRUE(PasswordMatches(stored, ""));
  EXPECT_FALSE(PasswordMatches(stored, "x"));
}

}  // namespace
