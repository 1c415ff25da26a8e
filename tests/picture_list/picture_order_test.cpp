// The catalogue's orders on notes made here: recent weights and their
// proportions over the first picks, this day in earlier years (across the
// turn of the year too), favourites, and rounds that repeat nothing.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "catalogue/picture_facts.h"
#include "settings/settings.h"
#include "show/list/picture_order.h"

namespace {

constexpr int64_t kDay = 86400;

PictureNote Taken(const char* date, int rating = kUnrated) {
  PictureNote n;
  n.taken = DateTakenSeconds(date);
  n.dated = true;
  n.rating = static_cast<int8_t>(rating);
  return n;
}

std::vector<const PictureNote*> Pointers(const std::vector<PictureNote>& notes) {
  std::vector<const PictureNote*> out;
  for (const PictureNote& n : notes) out.push_back(&n);
  return out;
}

}  // namespace

TEST(PictureOrderTest, RecentWeightsAreEightForLastMonthAndOneForTenYears) {
  const double month = 30.44 * kDay;
  EXPECT_NEAR(RecentWeight(static_cast<int64_t>(month)), 8.0, 1e-6);
  EXPECT_NEAR(RecentWeight(static_cast<int64_t>(120 * month)), 1.0, 1e-6);
  EXPECT_NEAR(RecentWeight(0), 8.0, 1e-6);  // younger than a month counts as a month
  EXPECT_GT(RecentWeight(static_cast<int64_t>(12 * month)), RecentWeight(static_cast<int64_t>(24 * month)));
}

// Of a library of 20,000, half last month and half ten years ago, the first
// 1,000 picks hold the recent ones about eight to one (7.7 expected: a round
// shows none twice, which thins the favoured side a little).
TEST(PictureOrderTest, RecentComesEightTimesAsOftenOverAThousandPicks) {
  const int64_t now = DateTakenSeconds("2026:06:15 12:00:00");
  std::vector<PictureNote> notes;
  for (int i = 0; i < 20000; ++i) {
    PictureNote n;
    n.dated = true;
    n.taken = i % 2 ? now - 30 * kDay : now - static_cast<int64_t>(3653) * kDay;
    notes.push_back(n);
  }
  const auto pointers = Pointers(notes);
  for (uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    OrderRules rules;
    rules.order = kOrderRecent;
    rules.now = now;
    rules.seed = seed;
    std::string message;
    const std::vector<uint32_t> round = OrderRound(pointers, rules, &message);
    ASSERT_EQ(round.size(), notes.size());
    EXPECT_EQ(std::set<uint32_t>(round.begin(), round.end()).size(), notes.size());  // none twice
    int recent = 0;
    for (int k = 0; k < 1000; ++k) recent += round[static_cast<size_t>(k)] % 2;
    const double ratio = static_cast<double>(recent) / (1000 - recent);
    EXPECT_GT(ratio, 6.0);
    EXPECT_LT(ratio, 10.0);
    // The same seed makes the same round: a restart goes on where it was.
    EXPECT_EQ(OrderRound(pointers, rules, &message), round);
  }
}

struct DayCase {
  const char* name;
  const char* now;
  const char* taken;
  bool onThisDay;
};

class OnThisDayTest : public ::testing::TestWithParam<DayCase> {};

TEST_P(OnThisDayTest, TellsTheDaysApart) {
  const DayCase& c = GetParam();
  EXPECT_EQ(TakenOnThisDay(DateTakenSeconds(c.taken), DateTakenSeconds(c.now)), c.onThisDay);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OnThisDayTest,
    ::testing::Values(DayCase{"SameDay2015", "2026:07:14 08:00:00", "2015:07:14 23:59:00", true},
                      DayCase{"ThreeDaysBefore", "2026:07:14 08:00:00", "2019:07:11 10:00:00", true},
                      DayCase{"ThreeDaysAfter", "2026:07:14 08:00:00", "2019:07:17 10:00:00", true},
                      DayCase{"AWeekAway", "2026:07:14 08:00:00", "2019:07:21 10:00:00", false},
                      DayCase{"AMonthAway", "2026:07:14 08:00:00", "2019:08:14 10:00:00", false},
                      DayCase{"ThisYear", "2026:07:14 08:00:00", "2026:07:14 07:00:00", false},
                      DayCase{"AcrossNewYear", "2026:01:01 08:00:00", "2019:12:30 10:00:00", true},
                      DayCase{"LeapDay", "2026:03:01 08:00:00", "2024:02:29 10:00:00", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureOrderTest, OnThisDayPutsThoseFirstAndSaysSoWhenThereAreNone) {
  std::vector<PictureNote> notes = {Taken("2019:08:14 12:00:00"), Taken("2015:07:14 12:00:00"),
                                    Taken("2019:07:21 12:00:00"), Taken("2019:07:14 12:00:00")};
  OrderRules rules;
  rules.order = kOrderOnThisDay;
  rules.now = DateTakenSeconds("2026:07:14 09:00:00");
  std::string message;
  const std::vector<uint32_t> round = OrderRound(Pointers(notes), rules, &message);
  ASSERT_EQ(round.size(), 4u);
  EXPECT_EQ(std::set<uint32_t>(round.begin(), round.begin() + 2), (std::set<uint32_t>{1, 3}));
  EXPECT_EQ(message, "");
  rules.now = DateTakenSeconds("2026:02:01 09:00:00");
  EXPECT_EQ(OrderRound(Pointers(notes), rules, &message).size(), 4u);
  EXPECT_EQ(message, "No pictures from this day; showing all");
}

TEST(PictureOrderTest, FavouritesKeepOnlyTheStarsAskedFor) {
  std::vector<PictureNote> notes = {Taken("2019:01:01 00:00:00", 5), Taken("2019:01:01 00:00:00", 3),
                                    Taken("2019:01:01 00:00:00", 4), Taken("2019:01:01 00:00:00", 0),
                                    Taken("2019:01:01 00:00:00")};
  OrderRules rules;
  rules.favourites = true;
  std::string message;
  EXPECT_EQ(OrderRound(Pointers(notes), rules, &message), (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(message, "");
  rules.minRating = 5;
  EXPECT_EQ(OrderRound(Pointers(notes), rules, &message), (std::vector<uint32_t>{0}));
  std::vector<PictureNote> unrated = {Taken("2019:01:01 00:00:00"), Taken("2019:01:01 00:00:00")};
  EXPECT_EQ(OrderRound(Pointers(unrated), rules, &message).size(), 2u);
  EXPECT_EQ(message, "No rated pictures; showing all");
  // Rated, but none with the stars: all are shown, saying so.
  std::vector<PictureNote> low = {Taken("2019:01:01 00:00:00", 2), Taken("2019:01:01 00:00:00", 1)};
  EXPECT_EQ(OrderRound(Pointers(low), rules, &message).size(), 2u);
  EXPECT_EQ(message, "No pictures rated 5 stars or more; showing all");
}
