// The file behind a GIF copy: written under a temporary name beside its
// target and renamed over NAME.GIF only when complete, so a half-written copy
// never replaces an earlier one.
#pragma once

#include <string>

#include "platform/dos.h"

using GifCopyFile = ReplacementFile;

// The copy's DOS path: the picture's path with its extension replaced by ".GIF".
std::string GifCopyPath(const char* picturePath);
// Opens a temporary file beside the copy of picturePath; false when it cannot.
bool GifCopyOpen(GifCopyFile* copy, const char* picturePath);
// Renames the finished copy over the target; false on failure.
inline bool GifCopyCommit(GifCopyFile* copy) { return ReplacementCommit(copy); }
// Removes the unfinished copy; the target is left as it was.
inline void GifCopyDiscard(GifCopyFile* copy) { ReplacementDiscard(copy); }
