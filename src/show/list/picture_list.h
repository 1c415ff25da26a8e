// The ordered list of picture paths with a current position that wraps,
// filled by walking the root directory tree.
#pragma once

#include <string>

#include "platform/windows.h"
#include "show/list/path_table.h"

struct PictureList {
  PathTable entries;
  int current = 0;

  void Add(const char* path);
  // The path at the (wrapped) current position; valid until the next call.
  const char* Current();
  const char* Next();
  void Shuffle();
  void ScanDirectory(HWND window, int budget, const char* directory);
  void Clear();
  int Count() const { return static_cast<int>(entries.size()); }

 private:
  std::string path_;  // the path Current handed out last
};

extern PictureList gPictureList;

// Whether a file name's extension belongs to an enabled picture type of
// gSaverOptions (letter case ignored; ".JPEG" counts as ".JPG").
bool IsPictureName(const std::string& name);
// The index the whole-list shuffle swaps with, drawn from the program's
// generator: every index of lists longer than 32768 entries is reached too.
int ShuffleIndex(int count);
