// Naming, opening and finishing the GIF copy file. The copy is written to
// NAME.GIF.~N beside the target and renamed only once the decode has finished.
#include "decode/gif_writer_file.h"

#include <cstdio>

#include "platform/dos.h"

std::string GifCopyPath(const char* picturePath) {
  PathParts parts = SplitPath(picturePath);
  return MakePath(parts.drive, parts.dir, parts.name, ".GIF");
}

bool GifCopyOpen(GifCopyFile* copy, const char* picturePath) {
  *copy = GifCopyFile{};
  if (!picturePath || !*picturePath) return false;
  std::string target = HostPath(GifCopyPath(picturePath).c_str());
  if (target.empty()) return false;
  for (int n = 0; n < 100; ++n) {
    std::string temp = target + ".~" + std::to_string(n);
    // "x": never reuse a name another writer holds.
    FILE* file = fopen(temp.c_str(), "wbx");
    if (file) {
      copy->file = file;
      copy->tempPath = temp;
      copy->targetPath = target;
      return true;
    }
  }
  return false;
}

bool GifCopyCommit(GifCopyFile* copy) {
  if (!copy->file) return false;
  bool ok = fclose(copy->file) == 0;
  copy->file = nullptr;
  if (ok) ok = rename(copy->tempPath.c_str(), copy->targetPath.c_str()) == 0;
  if (!ok) remove(copy->tempPath.c_str());
  return ok;
}

void GifCopyDiscard(GifCopyFile* copy) {
  if (!copy->file) return;
  fclose(copy->file);
  copy->file = nullptr;
  remove(copy->tempPath.c_str());
}
