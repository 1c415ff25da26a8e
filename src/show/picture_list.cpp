// The program-wide picture list: paths in show order with a wrapping current
// position, filled by a recursive walk of the root tree that polls input
// before every directory entry, enters each real folder once, and shuffles
// after each directory when asked.
#include "show/picture_list.h"

#include <set>
#include <utility>

#include "platform/dos.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "shell/input_watch.h"

PictureList gPictureList;

void PictureList::Add(const char* path) {
  if (entries.empty()) {
    entries.emplace_back(path);
    current = 0;
    return;
  }
  if (current < 0 || current >= Count()) current = Count() - 1;  // never insert outside the array
  // During a walk the position is always the last entry, so this appends.
  entries.emplace(entries.begin() + current + 1, path);
  ++current;
}

const char* PictureList::Current() {
  if (current >= Count()) current = 0;
  if (current >= 0 && current < Count()) return entries[current].c_str();
  return "";
}

const char* PictureList::Next() {
  ++current;
  return Current();
}

namespace {
// ScaledRandom's 32-bit product and 15-bit draw only reach every index of a
// list of up to 32768 entries; longer lists draw 30 bits.
int ShuffleIndex(int count) {
  if (count <= 32768) return ScaledRandom(count);
  int64_t r = (static_cast<int64_t>(NextRandom()) << 15) | NextRandom();
  return static_cast<int>((r * count) >> 30);
}
}  // namespace

void PictureList::Shuffle() {
  int count = Count();
  if (count < 2) return;
  for (int i = 0; i < count; ++i) std::swap(entries[i], entries[ShuffleIndex(count)]);
}

bool IsPictureName(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const char* e = name.c_str() + dot;  // the extension: from the last dot
  if (gSaverOptions.EnableGIF && lstrcmpi(e, ".GIF") == 0) return true;
  if (gSaverOptions.EnableBMP && (lstrcmpi(e, ".BMP") == 0 || lstrcmpi(e, ".DIB") == 0)) return true;
  if (gSaverOptions.EnableJPG && (lstrcmpi(e, ".JPG") == 0 || lstrcmpi(e, ".JPEG") == 0)) return true;
  if (gSaverOptions.EnablePNG && lstrcmpi(e, ".PNG") == 0) return true;
  if (gSaverOptions.EnableHEIF && (lstrcmpi(e, ".HEIC") == 0 || lstrcmpi(e, ".HEIF") == 0 ||
                                   lstrcmpi(e, ".HIF") == 0 || lstrcmpi(e, ".AVIF") == 0))
    return true;
  if (gSaverOptions.EnableWEBP && lstrcmpi(e, ".WEBP") == 0) return true;
  if (gSaverOptions.EnableJXL && lstrcmpi(e, ".JXL") == 0) return true;
  return false;
}

namespace {

// Each real folder is walked once: links to a folder already seen (on the
// current path or elsewhere in the tree) are skipped, so links to "." or to a
// parent cannot multiply the walk. Links to other folders are followed.
void Walk(PictureList& list, HWND window, int budget, const std::string& prefix, std::set<FolderId>* seen) {
  FolderId id;
  if (GetFolderId((prefix.empty() ? "." : prefix).c_str(), &id) && !seen->insert(id).second) return;
  DirectorySearch search;
  FindEntry entry;
  BOOL more = FindFirst((prefix + "*.*").c_str(), A_SUBDIR, &search, &entry);
  while (more) {
    if (InputWatch::Poll(window)) break;
    bool isDir = (entry.attrib & A_SUBDIR) != 0 && entry.name != "." && entry.name != "..";
    if (isDir && budget > 0) {
      Walk(list, window, budget - 1, prefix + entry.name + "\\", seen);
    } else if (IsPictureName(entry.name)) {
      list.Add((prefix + entry.name).c_str());
    }
    more = FindNext(&search, &entry);
  }
  if (gSaverOptions.EnableRND) list.Shuffle();
}

}  // namespace

void PictureList::ScanDirectory(HWND window, int budget, const char* directory) {
  const PathParts parts = SplitPath(directory);
  std::set<FolderId> seen;
  Walk(*this, window, budget, parts.drive + parts.dir, &seen);
}

void PictureList::Clear() {
  std::vector<std::string>().swap(entries);
  current = 0;
}
