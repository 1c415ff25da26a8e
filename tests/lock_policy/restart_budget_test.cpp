#include "lock/restart_budget.h"

#include <gtest/gtest.h>

TEST(RestartBudget, FiveRestartsAMinuteAndNoMore) {
  RestartBudget budget;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(budget.Take(1000 + i * 100)) << i;
  EXPECT_FALSE(budget.Take(2000));
  EXPECT_EQ(budget.NextAllowedMs(2000), 61000);
  EXPECT_FALSE(budget.Take(60999));
  EXPECT_TRUE(budget.Take(61000));
  EXPECT_FALSE(budget.Take(61050));
  EXPECT_EQ(budget.NextAllowedMs(61050), 61100);
}

TEST(RestartBudget, AQuietMinuteGivesTheWholeBudgetBack) {
  RestartBudget budget;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(budget.Take(i));
  EXPECT_EQ(budget.NextAllowedMs(200000), 200000);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(budget.Take(200000 + i)) << i;
  EXPECT_FALSE(budget.Take(200010));
}
