// The catalogue's orders; see picture_order.h. Recent is a weighted shuffle
// (each picture drawn with its weight, none twice): over the first picks of
// a large library a picture of last month comes eight times as often as one
// of ten years ago.
#include "show/list/picture_order.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "settings/settings.h"

namespace {

constexpr int64_t kDay = 86400;
constexpr double kMonth = 30.44 * kDay;

// The civil date of a day since 1970.
void CivilOf(int64_t days, int64_t* year, int* month, int* day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = yoe + era * 400 + (*month <= 2);
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

}  // namespace

double RecentWeight(int64_t ageSeconds) {
  const double months = std::max(1.0, static_cast<double>(ageSeconds) / kMonth);
  return 8.0 * std::pow(months, -std::log(8.0) / std::log(120.0));
}

bool TakenOnThisDay(int64_t taken, int64_t now) {
  int64_t takenYear = 0, nowYear = 0;
  int month = 0, day = 0, nowMonth = 0, nowDay = 0;
  const int64_t takenDays = FloorDiv(taken, kDay);
  CivilOf(takenDays, &takenYear, &month, &day);
  CivilOf(FloorDiv(now, kDay), &nowYear, &nowMonth, &nowDay);
  // Today's month and day in the years around the picture's, so that the
  // turn of a year counts as three days too (29 February falls on 1 March).
  for (int64_t y = takenYear - 1; y <= takenYear + 1; ++y) {
    if (y >= nowYear) continue;
    if (std::llabs(takenDays - DaysFromCivil(y, nowMonth, nowDay)) <= 3) return true;
  }
  return false;
}

std::vector<uint32_t> OrderRound(const std::vector<const PictureNote*>& notes, const OrderRules& rules,
                                 std::string* message) {
  message->clear();
  std::vector<uint32_t> round;
  if (rules.favourites) {
    bool rated = false;
    for (uint32_t i = 0; i < notes.size(); ++i) {
      if (!notes[i] || notes[i]->rating < 0) continue;
      rated = true;
      if (notes[i]->rating >= rules.minRating) round.push_back(i);
    }
    if (round.empty())
      *message = rated ? "No pictures rated " + std::to_string(rules.minRating) + " stars or more; showing all"
                       : "No rated pictures; showing all";
  }
  if (round.empty())
    for (uint32_t i = 0; i < notes.size(); ++i) round.push_back(i);
  if (rules.order == kOrderRecent) {
    // Efraimidis and Spirakis: each key log(u) / weight, largest first.
    std::mt19937_64 generator(rules.seed);
    std::uniform_real_distribution<double> uniform(std::nextafter(0.0, 1.0), 1.0);
    std::vector<std::pair<double, uint32_t>> keyed;
    keyed.reserve(round.size());
    for (uint32_t i : round) {
      const double weight = notes[i] ? RecentWeight(rules.now - notes[i]->taken) : 1.0;
      keyed.emplace_back(std::log(uniform(generator)) / weight, i);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t k = 0; k < keyed.size(); ++k) round[k] = keyed[k].second;
  } else if (rules.order == kOrderOnThisDay) {
    const auto firsts = std::stable_partition(round.begin(), round.end(), [&](uint32_t i) {
      return notes[i] && notes[i]->dated && TakenOnThisDay(notes[i]->taken, rules.now);
    });
    if (firsts == round.begin() && message->empty()) *message = "No pictures from this day; showing all";
  }
  return round;
}
