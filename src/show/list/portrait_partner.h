// Partners for portrait pairs: for a portrait picture of the list, a second
// portrait from the catalogue's notes, of the same folder first, else of the
// nearest date, never one already taken this round. Lookups are binary
// searches over the portraits sorted by folder and by date, so a partner
// is found at once in a list of a million.
#pragma once

#include <cstdint>
#include <vector>

#include "catalogue/catalogue_fill.h"

class PathTable;

class PortraitPartners {
 public:
  // notes[i] is list entry i's note (null when not known).
  void Build(const std::vector<const PictureNote*>& notes, const PathTable& list);
  bool Built() const { return built_; }
  // The partner of entry index (itself shown by the show), taken for this
  // round; -1 when it is no portrait or no partner is left.
  int Take(int index);
  // Entry index was shown by itself: it is no partner again this round.
  void Shown(int index);
  size_t Count() const { return byDate_.size(); }

 private:
  bool Free(uint32_t i) const { return !used_[i]; }
  void Use(uint32_t i);
  int SameFolder(uint32_t index) const;
  int NearestDate(uint32_t index) const;

  bool built_ = false;
  std::vector<uint32_t> folder_;   // per entry
  std::vector<int64_t> taken_;     // per entry
  std::vector<bool> portrait_;     // per entry
  std::vector<bool> used_;         // per entry, this round
  size_t usedPortraits_ = 0;
  std::vector<uint32_t> byFolder_;  // portraits by folder, then date
  std::vector<uint32_t> byDate_;    // portraits by date
};
