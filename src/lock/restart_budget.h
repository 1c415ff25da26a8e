// How often a crashed picture child is started again: at most kStarts
// restarts in any window of kWindowMs; beyond that its output keeps its
// plain colour until the window has room again.
#pragma once

#include <cstdint>

class RestartBudget {
 public:
  static constexpr int kStarts = 5;
  static constexpr int64_t kWindowMs = 60000;

  // True (and counted) when a restart at nowMs fits the budget.
  bool Take(int64_t nowMs);
  // When the next restart fits, at or after nowMs.
  int64_t NextAllowedMs(int64_t nowMs) const;

 private:
  int64_t starts_[kStarts] = {};
  int count_ = 0;  // restarts recorded, at most kStarts (oldest first)
};
