#include "lock/password_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

int wipes = 0;
void CountingWipe(void* data, size_t size) {
  ++wipes;
  std::memset(data, 0, size);
}

// Storage full of stale bytes before the field takes it over.
struct Stale {
  char storage[64];
  Stale() { std::memset(storage, 'X', sizeof storage); }
};
struct Field : Stale {
  PasswordField field{storage, sizeof storage, &CountingWipe};
};

bool AllZero(const char* data, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (data[i] != 0) return false;
  return true;
}

TEST(PasswordField, OneDotPerCharacterWhateverItsLength) {
  const struct {
    const char* text;
    size_t dots;
  } cases[] = {{"abc", 3}, {"\xC3\xA4\xC3\xB6", 2}, {"\xE2\x82\xAC", 1}, {"\xF0\x9F\x90\xB4x", 2}, {"", 0}};
  for (const auto& c : cases) {
    Field f;
    f.field.Type(c.text, std::strlen(c.text), 0);
    EXPECT_EQ(f.field.dots(), c.dots) << c.text;
    EXPECT_EQ(std::string(f.field.text()), c.text);
  }
}

TEST(PasswordField, BackspaceTakesAWholeCharacterAndLeavesNoByte) {
  Field f;
  f.field.Type("a\xE2\x82\xAC", 4, 0);
  f.field.Backspace(1);
  EXPECT_EQ(std::string(f.field.text()), "a");
  EXPECT_EQ(f.field.dots(), 1u);
  EXPECT_TRUE(AllZero(f.storage + 1, sizeof f.storage - 1));
  f.field.Backspace(2);
  f.field.Backspace(3);
  EXPECT_EQ(f.field.length(), 0u);
  EXPECT_EQ(f.field.dots(), 0u);
}

TEST(PasswordField, TextBeyondTheStorageIsDroppedAndTheEndStaysZero) {
  Field f;
  const std::string huge(10000, 'k');
  f.field.Type(huge.data(), huge.size(), 0);
  EXPECT_EQ(f.field.length(), sizeof f.storage - 1);
  EXPECT_TRUE(f.field.truncated());
  EXPECT_EQ(f.storage[sizeof f.storage - 1], 0);
  f.field.Clear(1);
  EXPECT_FALSE(f.field.truncated());
}

TEST(PasswordField, EscapeWipesTheText) {
  Field f;
  f.field.Type("secret", 6, 0);
  const int before = wipes;
  f.field.Clear(1);
  EXPECT_GT(wipes, before);
  EXPECT_TRUE(AllZero(f.storage, sizeof f.storage));
  EXPECT_EQ(f.field.dots(), 0u);
}

TEST(PasswordField, AFailedTryIsWipedShownAndPausesTheNext) {
  Field f;
  f.field.Type("guess", 5, 0);
  f.field.Submit(0);
  ASSERT_TRUE(f.field.TryDue(0));
  EXPECT_STREQ(f.field.text(), "guess");
  EXPECT_EQ(f.field.phase(0), PasswordField::Phase::Checking);
  f.field.Type("more", 4, 10);  // ignored while PAM is asked
  EXPECT_STREQ(f.field.text(), "guess");
  f.field.Answer(false, 100);
  EXPECT_TRUE(AllZero(f.storage, sizeof f.storage));
  EXPECT_EQ(f.field.phase(100), PasswordField::Phase::Wrong);
  EXPECT_EQ(f.field.failures(), 1);
  // Return during the pause waits for its end.
  f.field.Type("again", 5, 200);
  f.field.Submit(300);
  EXPECT_EQ(f.field.phase(300), PasswordField::Phase::Waiting);
  EXPECT_FALSE(f.field.TryDue(1099));
  EXPECT_EQ(f.field.NextChangeMs(1099), 1);
  EXPECT_TRUE(f.field.TryDue(1100));
  f.field.Answer(true, 1200);
  EXPECT_EQ(f.field.failures(), 0);
  EXPECT_EQ(f.field.phase(1200), PasswordField::Phase::Typing);
}

TEST(PasswordField, AnEmptyFieldStartsNoTry) {
  Field f;
  f.field.Submit(0);
  EXPECT_FALSE(f.field.TryDue(0));
}

TEST(PasswordField, ThePauseDoublesUpToThirtySeconds) {
  const int64_t expected[] = {0, 1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
  for (int n = 0; n < 9; ++n) EXPECT_EQ(PasswordField::BackoffMs(n), expected[n]) << n;
  EXPECT_EQ(PasswordField::BackoffMs(1000000), 30000);
}

TEST(PasswordField, ItFadesAfterTenSecondsWithoutInputAndForgetsTheText) {
  Field f;
  EXPECT_EQ(f.field.Opacity(0), 0);  // nothing until a key or click
  f.field.Type("abc", 3, 1000);
  EXPECT_EQ(f.field.Opacity(10999), 255);
  const int half = f.field.Opacity(11500);
  EXPECT_GT(half, 0);
  EXPECT_LT(half, 255);
  f.field.Tick(11500);
  EXPECT_EQ(f.field.length(), 3u);
  EXPECT_EQ(f.field.Opacity(12000), 0);
  f.field.Tick(12000);
  EXPECT_EQ(f.field.length(), 0u);
  EXPECT_TRUE(AllZero(f.storage, sizeof f.storage));
  f.field.Wake(13000);
  EXPECT_EQ(f.field.Opacity(13000), 255);
}

TEST(PasswordField, CapsLockIsShownAsTold) {
  Field f;
  f.field.SetCapsLock(true);
  EXPECT_TRUE(f.field.capsLock());
  f.field.SetCapsLock(false);
  EXPECT_FALSE(f.field.capsLock());
}

}  // namespace
