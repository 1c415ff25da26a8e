// The walk beside the show: the worker's sink gathers each folder's pictures
// and hands them over through the slot (waking the show's thread when it
// waits for them); the show's thread appends them to the list, draws from
// them, and settles the whole list's order once the walk is complete.
#include "show/list/picture_feed.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/dos.h"
#include "platform/system.h"
#include "platform/window/window.h"
#include "settings/settings.h"
#include "shell/input_watch.h"
#include "show/list/path_table.h"
#include "show/list/picture_list.h"
#include "show/list/picture_walk.h"
#include "show/list/show_place.h"

// The one hand-over point between the worker and the show's thread.
struct WalkSlot {
  std::mutex lock;
  std::condition_variable ended;
  PathTable found;       // handed over, not yet taken
  uint32_t folders = 0;  // folders read so far
  bool done = false;     // the walk has ended (complete or stopped)
  bool finished = false; // the worker thread is about to return
  std::atomic<bool> stop{false};
  std::atomic<bool> hungry{false};  // the show's thread waits: wake it
};

namespace {

// Up to this the show waits for a walk to end before it begins; after it, or
// once this many folders are read with a picture among them, the walk goes on
// beside the show.
constexpr auto kHeadStart = std::chrono::milliseconds(250);
constexpr uint32_t kHeadStartFolders = 64;

class FeedSink : public WalkSink {
 public:
  explicit FeedSink(WalkSlot* slot) : slot_(slot) {}
  bool KeepGoing() override { return !slot_->stop.load(std::memory_order_relaxed); }
  void Picture(uint32_t serial, const std::string& prefix, const std::string& name) override {
    if (serial != serial_) {
      folder_ = batch_.AddFolder(prefix);
      serial_ = serial;
    }
    batch_.AddName(folder_, name);
  }
  void FolderDone() override {
    ++folders_;
    if (!batch_.empty() || slot_->hungry.load(std::memory_order_relaxed)) HandOver(false);
  }
  void HandOver(bool done) {
    {
      std::lock_guard<std::mutex> hold(slot_->lock);
      if (slot_->found.empty()) std::swap(slot_->found, batch_);
      else slot_->found.Append(batch_);
      slot_->folders = folders_;
      slot_->done = done;
    }
    batch_.clear();
    serial_ = 0;
    if (slot_->hungry.exchange(false) || done) WakeMessageWait();
  }

 private:
  WalkSlot* slot_;
  PathTable batch_;
  uint32_t serial_ = 0;  // the walk numbers folders from 1
  uint32_t folder_ = 0;
  uint32_t folders_ = 0;
};

void RunWalk(std::shared_ptr<WalkSlot> slot, TreeWalk walk, std::string prefix, WalkRules rules) {
  FeedSink sink(slot.get());
  walk(prefix, 5, rules, &sink);
  sink.HandOver(true);
  std::lock_guard<std::mutex> hold(slot->lock);
  slot->finished = true;
  slot->ended.notify_all();
}

// The walk's order of two paths of one tree: names in byte order, a folder's
// pictures where its name stands, so separators sort before everything.
int WalkOrder(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto key = [](char c) { return c == '\\' || c == '/' ? 0 : static_cast<unsigned char>(c); };
    if (key(a[i]) != key(b[i])) return key(a[i]) < key(b[i]) ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

void PictureFeed::Start(HWND window, const std::string& root) {
  Stop();
  gPictureList.Clear();
  gPictureList.MoveTo(-1);
  root_ = root;
  random_ = gSaverOptions.EnableRND != 0;
  complete_ = started_ = putBack_ = keptPending_ = false;
  lastPath_.clear();
  lastIndex_ = keptIndex_ = -1;
  kept_.clear();
  picked_.clear();
  pickOrder_.clear();
  unpicked_ = 0;
  WaitMessageTimeout(0);  // sets up the wake-up the worker uses
  slot_ = std::make_shared<WalkSlot>();
  const PathParts parts = SplitPath(root.c_str());
  worker_ = std::thread(RunWalk, slot_, walk_, parts.drive + parts.dir, WalkRulesOf(gSaverOptions));
  const auto begin = std::chrono::steady_clock::now();
  for (;;) {
    if (Take()) return;
    if (HeadStartOver(window, begin)) break;
  }
  // The walk goes on beside the show: a kept place's picture can show first.
  kept_ = KeptPicture();
  if (!KeptStillThere()) kept_.clear();
}

bool PictureFeed::HeadStartOver(HWND window, std::chrono::steady_clock::time_point begin) {
  const auto spent = std::chrono::steady_clock::now() - begin;
  uint32_t folders = 0;
  {
    std::lock_guard<std::mutex> hold(slot_->lock);
    folders = slot_->folders;
  }
  if (spent >= kHeadStart || (gPictureList.Count() > 0 && folders >= kHeadStartFolders)) return true;
  if (InputWatch::Poll(window)) {  // the show ends with what was found
    Stop();
    Take();
    return true;
  }
  slot_->hungry = true;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kHeadStart - spent).count();
  WaitMessageTimeout(static_cast<int>(std::max<long long>(1, left)));
  return false;
}

void PictureFeed::Stop() {
  if (!worker_.joinable()) return;
  slot_->stop = true;
  bool finished = false;
  {
    std::unique_lock<std::mutex> hold(slot_->lock);
    finished = slot_->ended.wait_for(hold, std::chrono::milliseconds(100), [this] { return slot_->finished; });
  }
  // A worker held up in a slow folder read keeps only its own slot alive.
  if (finished) worker_.join();
  else worker_.detach();
}

bool PictureFeed::Take() {
  if (complete_ || !slot_) return complete_;
  PathTable got;
  bool done = false;
  {
    std::lock_guard<std::mutex> hold(slot_->lock);
    std::swap(got, slot_->found);
    done = slot_->done;
  }
  if (!got.empty()) {
    const size_t from = gPictureList.entries.size();
    gPictureList.entries.Append(got);
    Absorb(from);
  }
  if (done) Finish();
  return complete_;
}

void PictureFeed::Absorb(size_t from) {
  const size_t count = gPictureList.entries.size();
  if (random_) {
    picked_.resize(count, false);
    unpicked_ += count - from;
  }
  if (keptPending_) LocateKept(from);
}

// In order, the kept picture's place is where the walk's order puts it, even
// when the picture itself has gone; shuffled, only the picture itself counts.
void PictureFeed::LocateKept(size_t from) {
  std::string path;
  for (size_t i = from; i < gPictureList.entries.size(); ++i) {
    gPictureList.entries.PathOf(i, &path);
    const int order = WalkOrder(path, kept_);
    if (order < 0 || (random_ && order != 0)) continue;
    keptPending_ = false;
    if (order == 0) {
      keptIndex_ = static_cast<int>(i);
      if (ShownPicture() < 0) MoveShownPicture(keptIndex_);
      if (lastIndex_ < 0 && lastPath_ == kept_) lastIndex_ = keptIndex_;
    }
    if (random_) {
      picked_[i] = true;
      --unpicked_;
    } else {
      gPictureList.MoveTo(order == 0 ? static_cast<int>(i) : static_cast<int>(i) - 1);
    }
    return;
  }
}

const char* PictureFeed::Hand(int index, const std::string& path) {
  started_ = true;
  lastIndex_ = index;
  lastPath_ = path;
  NoteNextPicture(lastPath_);
  return lastPath_.c_str();
}

const char* PictureFeed::HandIndex(int index) {
  gPictureList.MoveTo(index);
  std::string path = gPictureList.Current();
  return Hand(gPictureList.Position(), path);
}

const char* PictureFeed::HandNext() {
  std::string path = gPictureList.Advance();
  return Hand(gPictureList.Position(), path);
}

const char* PictureFeed::Wait() {
  if (slot_) slot_->hungry = true;
  return nullptr;
}

bool PictureFeed::KeptStillThere() const {
  if (kept_.size() <= root_.size() || kept_.compare(0, root_.size(), root_) != 0) return false;
  const WalkRules rules = WalkRulesOf(gSaverOptions);
  const std::string below = kept_.substr(root_.size());
  size_t start = 0, levels = 0;
  for (size_t cut; (cut = below.find('\\', start)) != std::string::npos; start = cut + 1, ++levels) {
    const std::string folder = below.substr(start, cut - start);
    if (folder.empty() || folder[0] == '.' || WalkSkips(rules, folder, true)) return false;
  }
  const std::string name = below.substr(start);
  FileStamp stamp;
  return levels <= 5 && !name.empty() && name[0] != '.' && IsPictureName(name) && !WalkSkips(rules, name, false) &&
         StampOf(HostPath(kept_.c_str()), &stamp);
}

bool PictureFeed::Ready() {
  Take();
  if (putBack_ || complete_) return true;
  if (!started_ && !kept_.empty()) return true;
  if (random_) return unpicked_ > 0;
  return !keptPending_ && gPictureList.Position() + 1 < gPictureList.Count();
}

const char* PictureFeed::NextPicture() {
  Take();
  if (putBack_) {
    putBack_ = false;
    gPictureList.MoveTo(lastIndex_);
    return lastPath_.c_str();
  }
  if (!started_ && !complete_ && !kept_.empty()) {
    keptPending_ = true;
    LocateKept(0);
    if (random_) gPictureList.MoveTo(keptIndex_);
    return Hand(keptIndex_, kept_);
  }
  if (complete_) return HandNext();
  if (!random_) {
    if (keptPending_ || gPictureList.Position() + 1 >= gPictureList.Count()) return Wait();
    return HandNext();
  }
  if (unpicked_ == 0) return Wait();
  // Drawn evenly from the pictures not yet drawn; after a few misses the
  // next free one from a random place serves.
  const int count = gPictureList.Count();
  int at = ShuffleIndex(count);
  for (int tries = 0; picked_[static_cast<size_t>(at)] && tries < 16; ++tries) at = ShuffleIndex(count);
  while (picked_[static_cast<size_t>(at)]) at = (at + 1) % count;
  picked_[static_cast<size_t>(at)] = true;
  --unpicked_;
  pickOrder_.push_back(static_cast<uint32_t>(at));
  return HandIndex(at);
}

void PictureFeed::Finish() {
  complete_ = true;
  slot_->hungry = false;
  if (random_) {
    FinishShuffled();
    return;
  }
  const int current = gPictureList.Position();
  ResumeShowPlace(&gPictureList);
  // Once the show has begun, its own position holds; the kept picture, if
  // the walk never reached its place, is followed by the first picture.
  if (started_) gPictureList.MoveTo(keptPending_ ? gPictureList.Count() - 1 : current);
  keptPending_ = false;
}

// The whole list shuffled as a restart with the same seed shuffles it; the
// pictures already shown go first, then the round goes on from the kept
// place (when the record matches) through the rest.
void PictureFeed::FinishShuffled() {
  keptPending_ = false;
  const int count = gPictureList.Count();
  std::vector<uint32_t> order(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
  uint32_t seed = 0;
  if (ShowPlaceSeed(&seed)) SeedRandom(seed);
  for (int i = 0; i < count; ++i) std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(ShuffleIndex(count))]);
  gPictureList.Reorder(order);
  std::vector<uint32_t> placeOf(static_cast<size_t>(count));  // walk index -> shuffled index
  for (int i = 0; i < count; ++i) placeOf[order[static_cast<size_t>(i)]] = static_cast<uint32_t>(i);
  const int resumeAt = ResumeShowPlace(&gPictureList);
  if (!started_) return;  // the list is the round, resumed or from its start
  std::vector<uint32_t> shown;  // shuffled indexes, in the order shown
  if (keptIndex_ >= 0) shown.push_back(placeOf[static_cast<size_t>(keptIndex_)]);
  for (uint32_t walkIndex : pickOrder_) shown.push_back(placeOf[walkIndex]);
  std::vector<bool> isShown(static_cast<size_t>(count), false);
  for (uint32_t i : shown) isShown[i] = true;
  std::vector<uint32_t> round = shown;
  const int from = std::max(resumeAt, 0);
  for (int k = 0; k < count; ++k) {
    const uint32_t i = static_cast<uint32_t>((from + k) % count);
    if (!isShown[i]) round.push_back(i);
  }
  gPictureList.Reorder(round);
  std::vector<int> roundPlace(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) roundPlace[round[static_cast<size_t>(k)]] = k;
  const auto moved = [&](int walkIndex) { return walkIndex < 0 ? -1 : roundPlace[placeOf[static_cast<size_t>(walkIndex)]]; };
  const int shownPicture = ShownPicture();
  if (shownPicture >= 0) MoveShownPicture(moved(shownPicture));
  lastIndex_ = moved(lastIndex_);
  gPictureList.MoveTo(static_cast<int>(shown.size()) - 1);
  picked_.clear();
  pickOrder_.clear();
}
