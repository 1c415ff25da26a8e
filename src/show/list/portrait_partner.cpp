// Portrait partners; see portrait_partner.h. A round ends when every
// portrait has been shown or taken: then each may be taken again.
#include "show/list/portrait_partner.h"

#include <algorithm>

#include "show/list/path_table.h"

// Starts a fresh round from scratch. The indexes kept here are list positions, so they go stale
// when the list is reordered, until this runs again.
void PortraitPartners::Build(const std::vector<const PictureNote*>& notes, const PathTable& list) {
  const size_t n = notes.size();
  folder_.assign(n, 0);
  taken_.assign(n, 0);
  portrait_.assign(n, false);
  used_.assign(n, false);
  usedPortraits_ = 0;
  byFolder_.clear();
  byDate_.clear();
  for (uint32_t i = 0; i < n; ++i) {
    folder_[i] = list.FolderIdOf(i);
    if (!notes[i] || !notes[i]->Portrait()) continue;
    taken_[i] = notes[i]->taken;
    portrait_[i] = true;
    byDate_.push_back(i);
  }
  byFolder_ = byDate_;
  // Equal dates fall back to the index, giving a strict total order in which a binary search lands
  // exactly on a given entry.
  std::sort(byDate_.begin(), byDate_.end(), [this](uint32_t a, uint32_t b) {
    return taken_[a] != taken_[b] ? taken_[a] < taken_[b] : a < b;
  });
  // Must stay the same order as the comparison in SameFolder, which searches this vector.
  std::sort(byFolder_.begin(), byFolder_.end(), [this](uint32_t a, uint32_t b) {
    if (folder_[a] != folder_[b]) return folder_[a] < folder_[b];
    return taken_[a] != taken_[b] ? taken_[a] < taken_[b] : a < b;
  });
  built_ = true;
}

void PortraitPartners::Use(uint32_t i) {
  // A repeat must not raise usedPortraits_ twice, or the round would end early.
  if (used_[i]) return;
  used_[i] = true;
  // Other pictures are marked but not counted. With three portraits, the third one marked clears
  // every mark, its own included.
  if (portrait_[i] && ++usedPortraits_ >= byDate_.size()) {
    std::fill(used_.begin(), used_.end(), false);  // a new round
    usedPortraits_ = 0;
  }
}

void PortraitPartners::Shown(int index) {
  if (built_ && index >= 0 && static_cast<size_t>(index) < used_.size()) Use(static_cast<uint32_t>(index));
}

// Outward from the entry's own place in a sorted run, the nearest free one.
template <typename Less>
int Nearest(const std::vector<uint32_t>& sorted, size_t from, size_t to, uint32_t index, Less less,
            const std::vector<bool>& used, const std::vector<int64_t>& taken) {
  const auto at = std::lower_bound(sorted.begin() + static_cast<long>(from), sorted.begin() + static_cast<long>(to),
                                   index, less);
  size_t right = static_cast<size_t>(at - sorted.begin()), left = right;
  // The entry is excluded by index as well, since its own mark is gone when using it has just
  // begun a new round.
  const auto usable = [&](uint32_t c) { return c != index && !used[c]; };
  while (right < to && !usable(sorted[right])) ++right;
  while (left > from && !usable(sorted[left - 1])) --left;
  const bool hasRight = right < to, hasLeft = left > from;
  if (!hasRight && !hasLeft) return -1;
  // Both differences are non-negative because the run is sorted by date. A tie goes right: for 100
  // between 90 and 110, 10 <= 10 picks 110.
  if (hasRight && (!hasLeft || taken[sorted[right]] - taken[index] <= taken[index] - taken[sorted[left - 1]]))
    return static_cast<int>(sorted[right]);
  return static_cast<int>(sorted[left - 1]);
}

int PortraitPartners::SameFolder(uint32_t index) const {
  const auto byFolder = [this](uint32_t a, uint32_t b) { return folder_[a] < folder_[b]; };
  // Comparing folders alone works because byFolder_ is sorted by folder first; the range holds at
  // least the entry itself.
  const auto range = std::equal_range(byFolder_.begin(), byFolder_.end(), index, byFolder);
  const auto less = [this](uint32_t a, uint32_t b) {
    if (folder_[a] != folder_[b]) return folder_[a] < folder_[b];
    return taken_[a] != taken_[b] ? taken_[a] < taken_[b] : a < b;
  };
  return Nearest(byFolder_, static_cast<size_t>(range.first - byFolder_.begin()),
                 static_cast<size_t>(range.second - byFolder_.begin()), index, less, used_, taken_);
}

int PortraitPartners::NearestDate(uint32_t index) const {
  const auto less = [this](uint32_t a, uint32_t b) { return taken_[a] != taken_[b] ? taken_[a] < taken_[b] : a < b; };
  return Nearest(byDate_, 0, byDate_.size(), index, less, used_, taken_);
}

int PortraitPartners::Take(int index) {
  if (!built_ || index < 0 || static_cast<size_t>(index) >= portrait_.size() || !portrait_[index]) return -1;
  const uint32_t self = static_cast<uint32_t>(index);
  // Marked before the search: if this ends the round, the cleared marks make all other portraits
  // available as partners.
  Use(self);
  int partner = SameFolder(self);
  if (partner < 0) partner = NearestDate(self);
  if (partner >= 0) Use(static_cast<uint32_t>(partner));
  return partner;
}
