// The catalogue file: one SQLite database per user in the cache folder, one
// row per picture keyed by its folder's id and its name, in WAL mode so that
// the shows of several outputs read and write it at once. What is found at
// its name is trusted only when it is a regular file holding our own schema;
// a folder, a FIFO, a link, a damaged or a foreign database is set aside
// (renamed with ".broken") and a new catalogue is made in its place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/picture_facts.h"

struct sqlite3;
struct sqlite3_stmt;

struct CatalogueRow {
  std::string name;
  PictureFacts facts;
};

class CatalogueStore {
 public:
  enum class Opened { kNone, kKept, kMade, kRebuilt };

  CatalogueStore() = default;
  CatalogueStore(const CatalogueStore&) = delete;
  CatalogueStore& operator=(const CatalogueStore&) = delete;
  ~CatalogueStore() { Close(); }

  // Lines go to *notes for whatever was set aside or could not be opened.
  Opened Open(const std::string& hostPath, std::string* notes);
  bool IsOpen() const { return db_ != nullptr; }
  void Close();

  // Folders are host paths ending with '/'. Writes between Begin and Commit
  // land together; a write outside them lands on its own.
  std::vector<CatalogueRow> FolderRows(const std::string& folder);
  bool Put(const std::string& folder, const std::string& name, const PictureFacts& facts);
  bool Drop(const std::string& folder, const std::string& name);
  std::vector<std::string> Folders();
  bool Begin();
  bool Commit();
  int64_t RowCount();

  // A row's faces as the file keeps them, and back (for the tests).
  static std::string PackFaces(const std::vector<FaceBox>& faces);
  static std::vector<FaceBox> UnpackFaces(const void* data, size_t size);

 private:
  bool OpenFile(const std::string& hostPath, std::string* why);
  bool Prepare();
  int64_t FolderId(const std::string& folder, bool make);
  bool Exec(const char* sql);
  void Damaged();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* findFolder_ = nullptr;
  sqlite3_stmt* addFolder_ = nullptr;
  sqlite3_stmt* rows_ = nullptr;
  sqlite3_stmt* put_ = nullptr;
  sqlite3_stmt* drop_ = nullptr;
  std::string lastFolder_;
  int64_t lastFolderId_ = -1;
  bool damaged_ = false;  // the latest open failed on the file's content
};

// The catalogue's place: catalogue.sqlite in the cache folder; empty when
// there is no cache folder.
std::string CataloguePath();
