// The orders that need the catalogue: recent pictures more often, the
// pictures of this day in earlier years first, favourites only. Each makes
// one round of list indexes from the list's own order (by name, or the
// shuffle's), so a round shows none twice and a seed makes it again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/catalogue_fill.h"

struct OrderRules {
  int16_t order = 0;       // kOrder...
  bool favourites = false;
  int minRating = 4;
  int64_t now = 0;         // the local wall clock, as seconds since 1970 read as UTC
  uint64_t seed = 1;
};

// How much more likely a picture of this age is than one ten years old:
// 8 at a month or less, falling as (months)^-0.434 to 1 at ten years and on.
double RecentWeight(int64_t ageSeconds);
// Taken within three days of now's month and day, in an earlier year.
bool TakenOnThisDay(int64_t taken, int64_t now);
// notes[i] is list entry i's note (null when not known). The round, and the
// line to say once when the order found nothing to put first ("" if none).
std::vector<uint32_t> OrderRound(const std::vector<const PictureNote*>& notes, const OrderRules& rules,
                                 std::string* message);
