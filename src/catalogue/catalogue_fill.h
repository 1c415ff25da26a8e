// Filling the catalogue from the pictures a walk found: each folder's rows
// are read once; a file whose size and mtime match its row is not read
// again, a new or changed one is read (at most so many a second), a row
// whose file is gone is dropped. What the show needs of each picture comes
// back in a compact note, in the order the pictures were given.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/picture_facts.h"

// What the show orders and pairs by; 24 bytes a picture.
struct PictureNote {
  int64_t taken = kUnknownDate;  // date taken, else the file's mtime (seconds, read as UTC)
  int32_t width = 0, height = 0; // upright; 0 when unknown
  uint32_t firstFace = 0;        // into CatalogueFacts::faces
  uint8_t faceCount = 0;
  int8_t rating = kUnrated;
  bool dated = false;            // taken comes from the picture itself
  bool Portrait() const { return height > width && width > 0; }
};

struct CatalogueFacts {
  std::vector<PictureNote> notes;
  std::vector<FaceBox> faces;
};

// The pictures to fill for: host folders (ending with '/') with their names.
struct FolderPictures {
  std::string folder;
  std::vector<std::string> names;
};

struct FillCounts {
  int64_t kept = 0, read = 0, dropped = 0;
  bool opened = false;
};

// Reads fewer than this many files a second (0: as fast as it can).
inline constexpr int kDefaultFillReadsPerSecond = 2000;

// Fills the catalogue at path (the show goes on without one when it cannot
// be had: facts are then read from the files alone). Rows of folders below
// rootFolder that the walk did not give are checked too, and dropped when
// their files are gone. Stops early, with what it has, when *stop is set.
FillCounts FillCatalogue(const std::string& path, const std::vector<FolderPictures>& pictures,
                         const std::string& rootFolder, int readsPerSecond, const std::atomic<bool>* stop,
                         CatalogueFacts* out, std::string* notes);
