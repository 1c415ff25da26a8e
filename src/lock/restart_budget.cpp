#include "lock/restart_budget.h"

bool RestartBudget::Take(int64_t nowMs) {
  // Forget restarts older than the window.
  int kept = 0;
  for (int i = 0; i < count_; ++i)
    if (nowMs - starts_[i] < kWindowMs) starts_[kept++] = starts_[i];
  count_ = kept;
  if (count_ >= kStarts) return false;
  starts_[count_++] = nowMs;
  return true;
}

int64_t RestartBudget::NextAllowedMs(int64_t nowMs) const {
  int live = 0;
  int64_t oldest = nowMs;
  for (int i = 0; i < count_; ++i) {
    if (nowMs - starts_[i] >= kWindowMs) continue;
    if (live == 0) oldest = starts_[i];
    ++live;
  }
  return live < kStarts ? nowMs : oldest + kWindowMs;
}
