// The file behind a GIF copy: written under a temporary name beside its
// target and renamed over NAME.GIF only when complete, so a half-written copy
// never replaces an earlier one.
#pragma once

#include <cstdio>
#include <string>

struct GifCopyFile {
  FILE* file = nullptr;  // null: no copy is being written
  std::string tempPath;  // host paths
  std::string targetPath;
};

// The copy's DOS path: the picture's path with its extension replaced by ".GIF".
std::string GifCopyPath(const char* picturePath);
// Opens a temporary file beside the copy of picturePath; false when it cannot.
bool GifCopyOpen(GifCopyFile* copy, const char* picturePath);
// Closes the temporary file and renames it over the target; false on failure
// (the temporary file is then removed).
bool GifCopyCommit(GifCopyFile* copy);
// Closes and removes the temporary file; the target is left as it was.
void GifCopyDiscard(GifCopyFile* copy);
