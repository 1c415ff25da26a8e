// The program-wide picture list: paths in show order with a wrapping current
// position, filled by a recursive walk of the root tree that polls input
// before every directory entry and shuffles after each directory when asked.
#include "show/picture_list.h"

#include <strings.h>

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
  if (gSaverOptions.EnableGIF && strcasecmp(e, ".GIF") == 0) return true;
  if (gSaverOptions.EnableBMP && (strcasecmp(e, ".BMP") == 0 || strcasecmp(e, ".DIB") == 0)) return true;
  if (gSaverOptions.EnableJPG && (strcasecmp(e, ".JPG") == 0 || strcasecmp(e, ".JPEG") == 0)) return true;
  if (gSaverOptions.EnablePNG && strcasecmp(e, ".PNG") == 0) return true;
  return false;
}

void PictureList::ScanDirectory(HWND window, int budget, const char* directory) {
  PathParts parts = SplitPath(directory);
  const std::string prefix = parts.drive + parts.dir;
  DirectorySearch search;
  FindEntry entry;
  BOOL more = FindFirst((prefix + "*.*").c_str(), A_SUBDIR, &search, &entry);
  while (more) {
    if (InputWatch::Poll(window)) break;
    bool isDir = (entry.attrib & A_SUBDIR) != 0 && entry.name != "." && entry.name != "..";
    if (isDir && budget > 0) {
      ScanDirectory(window, budget - 1, (prefix + entry.name + "\\*.*").c_str());
    } else if (IsPictureName(entry.name)) {
      Add((prefix + entry.name).c_str());
    }
    more = FindNext(&search, &entry);
  }
  if (gSaverOptions.EnableRND) Shuffle();
}

void PictureList::Clear() {
  std::vector<std::string>().swap(entries);
  current = 0;
}
