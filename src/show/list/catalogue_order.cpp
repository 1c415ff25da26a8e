// The catalogue's worker and the rounds it orders; see catalogue_order.h.
#include "show/list/catalogue_order.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "catalogue/catalogue_store.h"
#include "platform/dos.h"
#include "platform/system.h"
#include "platform/window/window.h"
#include "settings/settings.h"
#include "show/list/picture_list.h"
#include "show/list/picture_order.h"
#include "show/list/show_place.h"
#include "show/list/slot_worker.h"

struct CatalogueSlot {
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  bool finished = false;
  CatalogueFacts facts;
  std::vector<uint32_t> entries;  // the list entry of each note
  std::atomic<bool> stop{false};
};

namespace {

// How long an order that needs the notes holds the show back for them.
constexpr auto kHoldAtMost = std::chrono::seconds(3);

// Fills for a copy of the list, its entries grouped by folder, and hands
// over the notes in that order with the entry of each.
void RunFill(std::shared_ptr<CatalogueSlot> slot, PathTable list, std::vector<std::string> hostFolders,
             std::string root) {
  LowerThreadPriority();
  // A shuffled list scatters a folder's pictures: each folder is read once.
  std::vector<uint32_t> byFolder(list.size());
  for (uint32_t i = 0; i < byFolder.size(); ++i) byFolder[i] = i;
  std::stable_sort(byFolder.begin(), byFolder.end(),
                   [&list](uint32_t a, uint32_t b) { return list.FolderIdOf(a) < list.FolderIdOf(b); });
  std::vector<FolderPictures> pictures;
  uint32_t last = UINT32_MAX;
  for (uint32_t entry : byFolder) {
    const uint32_t folder = list.FolderIdOf(entry);
    if (folder != last) pictures.push_back({hostFolders[folder], {}});
    last = folder;
    pictures.back().names.emplace_back(list.NameOf(entry));
  }
  list = PathTable();  // its names are in pictures now
  CatalogueFacts facts;
  std::string notes;
  FillCatalogue(CataloguePath(), pictures, root, kDefaultFillReadsPerSecond, &slot->stop, &facts, &notes);
  if (!notes.empty()) std::fprintf(stderr, "%s", notes.c_str());
  std::lock_guard<std::mutex> hold(slot->lock);
  slot->facts = std::move(facts);
  slot->entries = std::move(byFolder);
  slot->done = true;
  slot->finished = true;
  slot->ended.notify_all();
  WakeMessageWait();
}

// Now on the local wall clock, read as UTC (as photos write their dates).
int64_t LocalNow() {
  const time_t now = CurrentTimeSeconds();
  struct tm local {};
  localtime_r(&now, &local);
  return static_cast<int64_t>(now) + local.tm_gmtoff;
}

}  // namespace

bool CatalogueOrder::Wanted() {
  const SaverOptions& o = gSaverOptions;
  return o.Order == kOrderRecent || o.Order == kOrderOnThisDay || o.Favourites || o.PortraitPairs;
}

void CatalogueOrder::Begin(const PathTable& list, const std::string& root) {
  Stop();
  known_ = roundMade_ = said_ = false;
  facts_ = {};
  notes_.clear();
  if (upcoming_.valid()) upcoming_.wait();
  upcoming_ = {};
  round_.clear();
  next_ = 0;
  rounds_ = 0;
  message_.clear();
  partners_ = PortraitPartners();
  passOver_.assign(list.size(), false);
  resumedFrom_ = 0;
  // Host folders for the worker; the rest of its work it does itself.
  std::vector<std::string> hostFolders(list.FolderCount());
  for (uint32_t f = 0; f < list.FolderCount(); ++f) {
    hostFolders[f] = HostPath((list.Folder(f).empty() ? "." : list.Folder(f)).c_str());
    if (!hostFolders[f].empty() && hostFolders[f].back() != '/') hostFolders[f] += '/';
  }
  slot_ = std::make_shared<CatalogueSlot>();
  begun_ = std::chrono::steady_clock::now();
  std::string hostRoot = HostPath(root.c_str());
  if (hostRoot.empty() || hostRoot.back() != '/') hostRoot += '/';
  worker_ = std::thread(RunFill, slot_, list, std::move(hostFolders), hostRoot);
}

void CatalogueOrder::Stop() { StopSlotWorker(&worker_, slot_); }

bool CatalogueOrder::Take() {
  if (known_ || !slot_) return known_;
  CatalogueFacts facts;
  std::vector<uint32_t> entries;
  {
    std::lock_guard<std::mutex> hold(slot_->lock);
    if (!slot_->done) return false;
    facts = std::move(slot_->facts);
    entries = std::move(slot_->entries);
  }
  Adopt(std::move(facts), entries);
  return true;
}

void CatalogueOrder::Adopt(CatalogueFacts facts, const std::vector<uint32_t>& entries) {
  facts_ = std::move(facts);
  known_ = true;
  // An entry whose note did not come (a fill stopped early) has none.
  notes_.assign(entries.empty() ? facts_.notes.size() : entries.size(), nullptr);
  for (size_t k = 0; k < facts_.notes.size(); ++k) {
    const size_t entry = entries.empty() ? k : k < entries.size() ? entries[k] : notes_.size();
    if (entry < notes_.size()) notes_[entry] = &facts_.notes[k];
  }
  passOver_.resize(notes_.size(), false);
  if (Wanted()) PrepareRound();
}

bool CatalogueOrder::Holding() {
  if (!Wanted() || !slot_) return false;
  const bool ready = Take() && (roundMade_ || (upcoming_.valid() &&
                                               upcoming_.wait_for(std::chrono::seconds(0)) == std::future_status::ready));
  return !ready && std::chrono::steady_clock::now() - begun_ < kHoldAtMost;
}

const PictureNote* CatalogueOrder::NoteOf(size_t i) const { return known_ && i < notes_.size() ? notes_[i] : nullptr; }

// The next round is made on a thread of its own from what the show's thread
// holds now; the notes stay where they are until the next Begin, which
// waits for it.
void CatalogueOrder::PrepareRound() {
  OrderRules rules;
  rules.order = gSaverOptions.Order;
  rules.favourites = gSaverOptions.Favourites != 0;
  rules.minRating = gSaverOptions.MinRating;
  rules.now = LocalNow();
  uint32_t seed = 1;
  ShowPlaceSeed(&seed);
  rules.seed = (static_cast<uint64_t>(seed) << 20) + rounds_;
  upcoming_ = std::async(std::launch::async, [this, rules] {
    Made made;
    made.round = OrderRound(notes_, rules, &made.message);
    return made;
  });
}

// Takes the round made, and starts the next; false while it is in the making.
bool CatalogueOrder::TakeRound(int shown, int resumeAt) {
  if (!upcoming_.valid() || upcoming_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
  Made made = upcoming_.get();
  round_ = std::move(made.round);
  ++rounds_;
  if (!said_ && !made.message.empty()) {
    message_ = made.message;
    said_ = true;
    std::fprintf(stderr, "pivora: %s\n", made.message.c_str());
  }
  // A restart goes on from the picture its place keeps to show next, or
  // after the one shown first, where the round has it.
  next_ = 0;
  const int from = resumeAt >= 0 ? resumeAt : shown;
  if (!roundMade_ && from >= 0) {
    const auto at = std::find(round_.begin(), round_.end(), static_cast<uint32_t>(from));
    if (at != round_.end()) next_ = static_cast<size_t>(at - round_.begin()) + (resumeAt >= 0 ? 0 : 1);
    resumedFrom_ = next_;
  }
  roundMade_ = true;
  PrepareRound();
  return true;
}

int CatalogueOrder::Next(int shown, int resumeAt) {
  if (!Wanted() || !Take()) return -1;
  if ((!roundMade_ || next_ >= round_.size()) && !TakeRound(shown, resumeAt) && !roundMade_) return -1;
  if (round_.empty()) return -1;
  // A round goes on from its start while the next is in the making; a new
  // round does not begin with the picture that ended the last one.
  if (next_ >= round_.size()) next_ = 0;
  if (round_.size() > 1 && static_cast<int>(round_[next_]) == shown) ++next_;
  if (next_ >= round_.size()) next_ = 0;
  return static_cast<int>(round_[next_++]);
}

int CatalogueOrder::PortraitPartner(int index) {
  if (!Take() || index < 0 || static_cast<size_t>(index) >= passOver_.size()) return -1;
  if (!partners_.Built()) {
    partners_.Build(notes_, gPictureList.entries);
    // A resumed round takes again the pairs its earlier run showed, as that
    // run took them, so their partners are passed over in this one too.
    for (size_t k = 0; k < resumedFrom_ && k < round_.size(); ++k) {
      const uint32_t earlier = round_[k];
      if (PassOver(static_cast<int>(earlier))) continue;
      const int taken = partners_.Take(static_cast<int>(earlier));
      if (taken >= 0) passOver_[static_cast<size_t>(taken)] = true;
    }
  }
  const int partner = partners_.Take(index);
  if (partner >= 0) passOver_[static_cast<size_t>(partner)] = true;
  return partner;
}

bool CatalogueOrder::PassOver(int index) {
  if (index < 0 || static_cast<size_t>(index) >= passOver_.size() || !passOver_[static_cast<size_t>(index)])
    return false;
  passOver_[static_cast<size_t>(index)] = false;
  partners_.Shown(index);
  return true;
}

std::string CatalogueOrder::TakeMessage() {
  std::string m;
  std::swap(m, message_);
  return m;
}
