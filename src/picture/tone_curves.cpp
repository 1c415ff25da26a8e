// The nine tone curves, 255 x (v / 255)^g rounded half up, computed at
// compile time in exact integer arithmetic so no value depends on rounding
// of floating point.
#include <cstdint>

#include "picture/display_mapper.h"

namespace {

constexpr uint64_t Power(uint64_t base, int exponent) {
  uint64_t result = 1;
  while (exponent-- > 0) result *= base;
  return result;
}

// With g = a / b, n is reached when n - 1/2 <= 255 (v/255)^(a/b), that is
// (2n - 1)^b x 255^a <= 2^b x 255^b x v^a. Every product stays below 2^64.
constexpr uint8_t CurveValue(int v, int a, int b) {
  const uint64_t bound = Power(2, b) * Power(255, b) * Power(v, a);
  auto reached = [&](int n) { return Power(2 * n - 1, b) * Power(255, a) <= bound; };
  int low = 0, high = 255;  // reached(low) holds; find the largest such n
  while (low < high) {
    const int mid = (low + high + 1) / 2;
    if (reached(mid)) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return static_cast<uint8_t>(low);
}

struct Curves {
  uint8_t values[9][256];
};

constexpr Curves BuildCurves() {
  // Exponents 1/3, 1/2.5, 1/2, 1/1.5, 1, 1.5, 2, 2.5, 3 as a / b.
  constexpr int kA[9] = {1, 2, 1, 2, 1, 3, 2, 5, 3};
  constexpr int kB[9] = {3, 5, 2, 3, 1, 2, 1, 2, 1};
  Curves curves{};
  for (int k = 0; k < 9; ++k)
    for (int v = 0; v < 256; ++v) curves.values[k][v] = CurveValue(v, kA[k], kB[k]);
  return curves;
}

constexpr Curves kCurves = BuildCurves();

// The table's own sample values.
static_assert(kCurves.values[0][64] == 161 && kCurves.values[3][128] == 161 && kCurves.values[8][64] == 4);

}  // namespace

const uint8_t (&ToneCurves)[9][256] = kCurves.values;
