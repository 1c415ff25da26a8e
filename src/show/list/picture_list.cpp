// The program-wide picture list: paths in show order with a wrapping current
// position, filled by a recursive walk of the root tree that polls input
// before every directory entry and shuffles after each directory when asked.
#include "show/list/picture_list.h"

#include "platform/dos.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "shell/input_watch.h"
#include "show/list/picture_walk.h"

PictureList gPictureList;

void PictureList::Add(const char* path) {
  if (entries.empty()) {
    entries.push_back(path);
    position_ = 0;
    return;
  }
  if (position_ < 0 || position_ >= Count()) position_ = Count() - 1;  // never insert outside the array
  // During a walk the position is always the last entry, so this appends.
  entries.Insert(static_cast<size_t>(position_) + 1, path);
  ++position_;
}

const char* PictureList::Current() {
  if (position_ >= Count()) position_ = 0;
  if (position_ < 0 || position_ >= Count()) return "";
  entries.PathOf(static_cast<size_t>(position_), &path_);
  return path_.c_str();
}

const char* PictureList::Advance() {
  ++position_;
  return Current();
}

void PictureList::Reorder(const std::vector<uint32_t>& order) {
  entries.Reorder(order);
  if (position_ < 0 || position_ >= Count()) return;
  for (size_t k = 0; k < order.size(); ++k)
    if (order[k] == static_cast<uint32_t>(position_)) {
      position_ = static_cast<int>(k);
      return;
    }
}

// ScaledRandom's 32-bit product and 15-bit draw only reach every index of a
// list of up to 32768 entries; longer lists draw 30 bits.
int ShuffleIndex(int count) {
  if (count <= 32768) return ScaledRandom(count);
  int64_t r = (static_cast<int64_t>(NextRandom()) << 15) | NextRandom();
  return static_cast<int>((r * count) >> 30);
}

void PictureList::Shuffle() {
  int count = Count();
  if (count < 2) return;
  for (int i = 0; i < count; ++i) entries.Swap(static_cast<size_t>(i), static_cast<size_t>(ShuffleIndex(count)));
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

// The list's own scan: input polled before every entry, the list shuffled
// after each folder in random order.
class ScanSink : public WalkSink {
 public:
  ScanSink(PictureList* list, HWND window) : list_(list), window_(window) {}
  bool KeepGoing() override { return !InputWatch::Poll(window_); }
  void Picture(uint32_t, const std::string& prefix, const std::string& name) override {
    list_->Add((prefix + name).c_str());
  }
  void FolderDone() override {
    if (gSaverOptions.EnableRND) list_->Shuffle();
  }

 private:
  PictureList* list_;
  HWND window_;
};

}  // namespace

void PictureList::ScanDirectory(HWND window, int budget, const char* directory) {
  const PathParts parts = SplitPath(directory);
  ScanSink sink(this, window);
  WalkPictureTree(parts.drive + parts.dir, budget, WalkRulesOf(gSaverOptions), &sink);
}

void PictureList::Clear() {
  entries.clear();
  position_ = 0;
  std::string().swap(path_);
}
