#include "decode/colour/beside.h"

#include <algorithm>
#include <system_error>

#include "platform/system.h"

namespace {
// Rows handed over at a time: small enough to share the end evenly.
constexpr int kChunk = 16;
}  // namespace

ConvertBeside::ConvertBeside(const ColourConversion& conversion, PictureStore* store)
    : conversion_(conversion), store_(store) {
  if (UsableProcessors() < 2) return;  // a helper on the same processor only takes turns with the decoder
  try {
    helper_ = std::thread(&ConvertBeside::Help, this);
  } catch (const std::system_error&) {
    // No thread: Finish converts every row on the decoder's.
  }
}

bool ConvertBeside::Claim(int* begin, int* end) {
  if (claimed_ >= ready_) return false;
  *begin = claimed_;
  *end = claimed_ = std::min(ready_, claimed_ + kChunk);
  return true;
}

void ConvertBeside::ConvertRows(int begin, int end) {
  for (int y = begin; y < end; ++y) {
    uint8_t* row = store_->rows[y];
    // The spare row stands in for rows that got no memory: no picture there.
    if (row && row != store_->SpareRow) conversion_.Convert(row, static_cast<size_t>(store_->width));
  }
}

void ConvertBeside::Help() {
  for (;;) {
    int begin, end;
    {
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [&] { return finishing_ || ready_ - claimed_ >= kChunk; });
      if (!Claim(&begin, &end)) return;  // finishing, nothing left
    }
    ConvertRows(begin, end);
  }
}

void ConvertBeside::Ready(int rows) {
  std::lock_guard<std::mutex> hold(lock_);
  ready_ = std::clamp(rows, ready_, static_cast<int>(store_->height));
  if (ready_ - claimed_ >= kChunk) wake_.notify_one();
}

void ConvertBeside::Finish() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (finishing_ && !helper_.joinable()) return;
    finishing_ = true;
  }
  wake_.notify_one();
  for (;;) {
    int begin, end;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!Claim(&begin, &end)) break;
    }
    ConvertRows(begin, end);
  }
  if (helper_.joinable()) helper_.join();
}
