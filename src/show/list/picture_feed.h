// The show's walk beside the show. A worker thread walks the picture tree
// and hands each folder's pictures over through one slot; the show's thread
// takes them into gPictureList and answers which picture comes next: in
// order, the walk's order; shuffled, one drawn from the pictures found so
// far. Once the walk is complete a shuffled list becomes one round that
// starts with the pictures already shown, so none comes twice before all
// were shown. A kept place shows its picture first, before the walk ends.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows.h"
#include "show/list/picture_walk.h"

struct WalkSlot;

// How the worker walks the tree; WalkPictureTree unless told otherwise.
using TreeWalk = std::function<void(const std::string& prefix, int budget, const WalkRules& rules, WalkSink* sink)>;

class PictureFeed {
 public:
  explicit PictureFeed(TreeWalk walk = WalkPictureTree) : walk_(std::move(walk)) {}
  PictureFeed(const PictureFeed&) = delete;
  PictureFeed& operator=(const PictureFeed&) = delete;
  ~PictureFeed() { Stop(); }

  // Empties gPictureList and starts the walk of the root (a folder ending
  // with '\'). The walk gets a head start while input is watched: a small
  // tree is walked whole before the show begins; a large or slow one goes on
  // beside the show once it has found a picture.
  void Start(HWND window, const std::string& root);
  // Asks the worker to end; waits for it only briefly, never for a slow
  // folder read.
  void Stop();
  // Takes what the worker has handed over; true once the walk is complete.
  bool Take();
  // The picture to decode next (the empty text for an empty list), or null
  // while the walk has yet to find one. Valid until the next call.
  const char* NextPicture();
  // Whether NextPicture would answer a picture now.
  bool Ready();
  // The picture handed out last was not shown: it is handed out again.
  void PutBack() { putBack_ = true; }
  const std::string& LastPath() const { return lastPath_; }

 private:
  // One pass of the head start's wait; true once it is over.
  bool HeadStartOver(HWND window, std::chrono::steady_clock::time_point begin);
  const char* Hand(int index, const std::string& path);
  const char* HandIndex(int index);
  const char* HandNext();
  const char* Wait();
  void Absorb(size_t from);
  void LocateKept(size_t from);
  void Finish();
  void FinishShuffled();
  bool KeptStillThere() const;

  TreeWalk walk_;
  std::shared_ptr<WalkSlot> slot_;
  std::thread worker_;
  std::string root_;
  bool random_ = false;
  bool complete_ = true;
  bool started_ = false;  // a picture has been handed out
  bool putBack_ = false;
  std::string lastPath_;
  int lastIndex_ = -1;
  // The kept place's picture while the walk has not yet reached it.
  std::string kept_;
  bool keptPending_ = false;
  int keptIndex_ = -1;
  // Shuffled, before the walk is complete: which pictures were drawn.
  std::vector<bool> picked_;
  std::vector<uint32_t> pickOrder_;
  size_t unpicked_ = 0;
};
