// The idle time as typed: minutes in the INI file, seconds on the command
// line; anything but a whole number in range is refused with the setting
// named.
#include <gtest/gtest.h>

#include <string>

#include "session/idle_time.h"

// Runs ParseIdleTime over a table of texts, each with the seconds in its unit and the outcome
// expected. One body checks both outcomes: an accepted text must give its seconds and no error, a
// refused one must leave the output alone and put the setting and the text in the error.
struct IdleCase {
  const char* name;
  const char* text;
  uint32_t unit;
  bool ok;
  uint32_t seconds;
};

class IdleTimeTest : public ::testing::TestWithParam<IdleCase> {};

TEST_P(IdleTimeTest, Parses) {
  const IdleCase& c = GetParam();
  // A number that no row expects, so an accepted text that writes nothing fails as well.
  uint32_t seconds = 12345;
  std::string error;
  ASSERT_EQ(ParseIdleTime(c.text, c.unit, "Setting", &seconds, &error), c.ok) << error;
  if (c.ok) {
    EXPECT_EQ(seconds, c.seconds);
    EXPECT_TRUE(error.empty());
  } else {
    EXPECT_EQ(seconds, 12345u) << "left alone";
    EXPECT_EQ(error.rfind("Setting must be", 0), 0u) << error;
    EXPECT_NE(error.find(std::string("\"") + c.text + "\""), std::string::npos) << error;
  }
}

// In minutes the edge is one day: 1440 times 60 gives 86400 and passes, 1441 is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, IdleTimeTest,
    ::testing::Values(IdleCase{"default_minutes", "5", 60, true, 300}, IdleCase{"never", "0", 60, true, 0},
                      IdleCase{"seconds", "3", 1, true, 3}, IdleCase{"a_day", "1440", 60, true, 86400},
                      IdleCase{"past_a_day", "1441", 60, false, 0}, IdleCase{"negative", "-1", 1, false, 0},
                      IdleCase{"letters", "abc", 1, false, 0}, IdleCase{"trailing", "5x", 60, false, 0},
                      IdleCase{"empty", "", 1, false, 0}, IdleCase{"space", " 5", 1, false, 0},
                      IdleCase{"huge", "99999999999999", 1, false, 0}, IdleCase{"plus", "+5", 1, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });
