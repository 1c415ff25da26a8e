// Naming and opening the GIF copy file: NAME.GIF beside the picture.
#include "decode/gif/writer_file.h"

std::string GifCopyPath(const char* picturePath) {
  PathParts parts = SplitPath(picturePath);
  return MakePath(parts.drive, parts.dir, parts.name, ".GIF");
}

bool GifCopyOpen(GifCopyFile* copy, const char* picturePath) {
  *copy = GifCopyFile{};
  if (!picturePath || !*picturePath) return false;
  return ReplacementOpen(copy, HostPath(GifCopyPath(picturePath).c_str()));
}
