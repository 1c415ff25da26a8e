// The ordered list of picture paths with a current position that wraps,
// filled by walking the root directory tree.
#pragma once

#include <string>
#include <vector>

#include "platform/windows.h"

struct PictureList {
  std::vector<std::string> entries;
  int current = 0;

  void Add(const char* path);
  const char* Current();
  const char* Next();
  void Shuffle();
  void ScanDirectory(HWND window, int budget, const char* directory);
  void Clear();
  int Count() const { return static_cast<int>(entries.size()); }
};

extern PictureList gPictureList;

// Whether a file name's extension belongs to an enabled picture type of
// gSaverOptions (letter case ignored; ".JPEG" counts as ".JPG").
bool IsPictureName(const std::string& name);
