// The ordered list of picture paths with a current position that wraps,
// filled by walking the root directory tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/windows.h"
#include "show/list/path_table.h"

struct PictureList {
  PathTable entries;

  void Add(const char* path);
  // The path at the (wrapped) current position; valid until the next call.
  const char* Current();
  // The position, -1 before the first picture.
  int Position() const { return position_; }
  void MoveTo(int index) { position_ = index; }
  // One step on, wrapping past the last; answers the path there.
  const char* Advance();
  // Entry k becomes the one at order[k]; the position follows its picture.
  void Reorder(const std::vector<uint32_t>& order);
  void Shuffle();
  void ScanDirectory(HWND window, int budget, const char* directory);
  void Clear();
  int Count() const { return static_cast<int>(entries.size()); }

 private:
  int position_ = 0;
  std::string path_;  // the path Current handed out last
};

extern PictureList gPictureList;

// Whether a file name's extension belongs to an enabled picture type of
// gSaverOptions (letter case ignored; ".JPEG" counts as ".JPG").
bool IsPictureName(const std::string& name);
// The index the whole-list shuffle swaps with, drawn from the program's
// generator: every index of lists longer than 32768 entries is reached too.
int ShuffleIndex(int count);
