// The catalogue's SQLite file; see catalogue_store.h. Statements are
// prepared once per connection; folders are a table of their own so that a
// row holds only numbers, its name and its face boxes.
#include "catalogue/catalogue_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/dos.h"

namespace {

constexpr int kApplicationId = 0x5056524F;  // "PVRO"
// A file with another number is not converted: OpenFile treats it as foreign and Open sets it
// aside, so raising this makes every catalogue start again from empty.
constexpr int kSchemaVersion = 1;
constexpr const char* kAsideSuffix = ".broken";
constexpr int kBusyMs = 5000;  // how long a show waits for another's write
constexpr int kModeWaitMs = 10;
// The suffixes SQLite gives its write-ahead log, shared memory and rollback journal. Open names
// the three by index, so a change in their number has to be made there too.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// NULL stands for an unknown taken, offset or rating and for no faces. The insert in Prepare names
// no columns, so their order here has to match the binding numbers in Put. WITHOUT ROWID stores
// rows in key order, which keeps one folder's rows together for FolderRows.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS folders(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE);"
    "CREATE TABLE IF NOT EXISTS pictures(folder INTEGER NOT NULL, name TEXT NOT NULL, size INTEGER NOT NULL,"
    " mtime INTEGER NOT NULL, taken INTEGER, offset INTEGER, width INTEGER NOT NULL, height INTEGER NOT NULL,"
    " rating INTEGER, faces BLOB, PRIMARY KEY(folder, name)) WITHOUT ROWID;";

// The counterpart of BindOptional: the caller's "none" value is written as NULL and read back as
// the same value, so the sentinel itself never reaches the file.
int64_t OptionalInt(sqlite3_stmt* s, int column, int64_t none) {
  return sqlite3_column_type(s, column) == SQLITE_NULL ? none : sqlite3_column_int64(s, column);
}

void BindOptional(sqlite3_stmt* s, int at, int64_t value, int64_t none) {
  if (value == none) sqlite3_bind_null(s, at);
  else sqlite3_bind_int64(s, at, value);
}

// One line that names the file and what was wrong with it.
void Note(std::string* notes, const std::string& path, const std::string& line) {
  *notes += "catalogue " + path + ": " + line + "\n";
}

}  // namespace

// An empty answer means there is no cache folder; FillCatalogue takes an empty path as a fill
// without a catalogue.
std::string CataloguePath() {
  const std::string folder = CacheFolderHost();
  return folder.empty() ? "" : folder + "/catalogue.sqlite";
}

// Makes at most two attempts: when the first finds a damaged or foreign file, that is set aside
// and the second makes a new one. A file that is only busy or unwritable ends the first attempt
// and stays where it is.
CatalogueStore::Opened CatalogueStore::Open(const std::string& hostPath, std::string* notes) {
  Close();
  bool setAside = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool clean = true;
    for (const std::string& name : {hostPath, hostPath + kCompanions[0], hostPath + kCompanions[1], hostPath + kCompanions[2]}) {
      const NameKind kind = KindOfName(name);
      if (kind == NameKind::Missing || kind == NameKind::Regular) continue;
      Note(notes, name, "not a regular file; set aside");
      if (!SetFileAside(name, kAsideSuffix)) return Opened::kNone;
      clean = false;
    }
    setAside = setAside || !clean;
    // Asked before OpenFile, which creates a missing file; afterwards kKept and kMade could not be
    // told apart.
    const bool existed = KindOfName(hostPath) == NameKind::Regular;
    std::string why;
    damaged_ = false;
    if (OpenFile(hostPath, &why)) return setAside ? Opened::kRebuilt : existed ? Opened::kKept : Opened::kMade;
    // A failed OpenFile can leave the connection, some statements and an open transaction behind.
    // Closing ends them before the file is moved.
    Close();
    if (!damaged_) {  // busy or unwritable: left as it is for another time
      Note(notes, hostPath, why + "; the show goes on without it");
      return Opened::kNone;
    }
    Note(notes, hostPath, why + "; set aside and made again");
    // The companions go with it: a log of another database is no log of a new one.
    if (!SetFileAside(hostPath, kAsideSuffix)) return Opened::kNone;
    for (const char* companion : kCompanions) RemoveRegularFile(hostPath + companion);
    setAside = true;
  }
  return Opened::kNone;
}

// On failure it fills *why, sets damaged_ when the file itself is at fault, and leaves the
// cleaning up to Open, which calls Close.
bool CatalogueStore::OpenFile(const std::string& hostPath, std::string* why) {
  // NOFOLLOW refuses a path that is a symbolic link. NOMUTEX turns off SQLite's own locking of the
  // connection, so two threads must not use one store at the same time.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(hostPath.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    *why = db_ ? sqlite3_errmsg(db_) : "cannot be opened";
    return Damaged(), false;
  }
  sqlite3_busy_timeout(db_, kBusyMs);
  sqlite3_stmt* s = nullptr;
  std::string mode;
  // Turning a new file to WAL takes its lock without the busy handler, so a
  // second show making the same catalogue at once waits here, as long.
  for (int waited = 0;; waited += kModeWaitMs) {
    int step = SQLITE_ERROR;
    if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &s, nullptr) == SQLITE_OK) step = sqlite3_step(s);
    if (step == SQLITE_ROW) mode = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    s = nullptr;
    // The mask strips SQLite's extended codes: 517, a kind of busy, becomes 5, SQLITE_BUSY. Waits
    // of 10 ms up to 5000 ms make at most 501 tries; errors other than busy end the loop at once.
    if ((sqlite3_errcode(db_) & 0xFF) != SQLITE_BUSY || step == SQLITE_ROW || waited >= kBusyMs) break;
    sqlite3_sleep(kModeWaitMs);
  }
  if (mode != "wal") {
    const bool busy = (sqlite3_errcode(db_) & 0xFF) == SQLITE_BUSY;
    Damaged();
    *why = std::string(busy ? "held by another program" : "not a database of ours") + " (" + sqlite3_errmsg(db_) + ")";
    return false;
  }
  Exec("PRAGMA synchronous=NORMAL");
  // The write lock is taken before the tables are counted. Of two shows that find a new file, one
  // makes the schema while the other waits here, then sees the tables finished.
  if (!Exec("BEGIN IMMEDIATE")) return Damaged(), *why = sqlite3_errmsg(db_), false;
  // -1 marks a query that gave no answer, which keeps an unreadable file apart from an empty one
  // with 0 tables.
  int id = -1, version = -1, tables = -1;
  if (sqlite3_prepare_v2(db_, "SELECT (SELECT application_id FROM pragma_application_id),"
                              " (SELECT user_version FROM pragma_user_version),"
                              " (SELECT count(*) FROM sqlite_schema)", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW) {
    id = sqlite3_column_int(s, 0);
    version = sqlite3_column_int(s, 1);
    tables = sqlite3_column_int(s, 2);
  }
  sqlite3_finalize(s);
  if (tables == 0) {
    // Tables, id and version are made in the same transaction, so a show killed here leaves an
    // empty database that the next one fills again, not a half-made one.
    const std::string make = std::string(kSchema) + "PRAGMA application_id=" + std::to_string(kApplicationId) +
                             ";PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";";
    if (!Exec(make.c_str())) return *why = sqlite3_errmsg(db_), false;
  } else if (id != kApplicationId || version != kSchemaVersion) {
    Exec("ROLLBACK");
    if (tables >= 0) damaged_ = true;  // a database, but another program's
    else Damaged();
    return *why = tables < 0 ? sqlite3_errmsg(db_) : "not a catalogue of ours", false;
  }
  if (!Exec("COMMIT")) return *why = sqlite3_errmsg(db_), false;
  std::string check;
  // Runs after the commit, so other shows can write during the check. An intact file answers with
  // the single row "ok"; the 1 stops the check at its first finding.
  if (sqlite3_prepare_v2(db_, "PRAGMA quick_check(1)", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    check = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  sqlite3_finalize(s);
  if (check != "ok") return damaged_ = true, *why = "damaged (" + (check.empty() ? std::string(sqlite3_errmsg(db_)) : check) + ")", false;
  if (!Prepare()) return *why = sqlite3_errmsg(db_), false;
  return true;
}

// Needs the tables to exist, so it comes last in OpenFile. The column order of the SELECT is what
// FolderRows reads by number.
bool CatalogueStore::Prepare() {
  const auto prepare = [this](const char* sql, sqlite3_stmt** s) {
    return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, s, nullptr) == SQLITE_OK;
  };
  return prepare("SELECT id FROM folders WHERE path=?", &findFolder_) &&
         prepare("INSERT INTO folders(path) VALUES(?)", &addFolder_) &&
         prepare("SELECT name,size,mtime,taken,offset,width,height,rating,faces FROM pictures WHERE folder=?",
                 &rows_) &&
         prepare("INSERT OR REPLACE INTO pictures VALUES(?,?,?,?,?,?,?,?,?,?)", &put_) &&
         prepare("DELETE FROM pictures WHERE folder=? AND name=?", &drop_);
}

// Works from a half-opened state as well, since finalizing a null statement does nothing.
// Statements go first because sqlite3_close refuses a connection that still has some. The
// remembered folder id is cleared because it means nothing in another file.
void CatalogueStore::Close() {
  for (sqlite3_stmt** s : {&findFolder_, &addFolder_, &rows_, &put_, &drop_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  lastFolder_.clear();
  lastFolderId_ = -1;
}

// Only what SQLite calls damage or no database sets the file aside; a lock
// held too long by another show does not.
void CatalogueStore::Damaged() {
  // Must run before another SQLite call on the connection replaces the error code. Without a
  // connection the code counts as cannot open, which is not damage.
  const int code = db_ ? sqlite3_errcode(db_) & 0xFF : SQLITE_CANTOPEN;
  damaged_ = code == SQLITE_NOTADB || code == SQLITE_CORRUPT || code == SQLITE_FORMAT;
}

bool CatalogueStore::Exec(const char* sql) { return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
// IMMEDIATE asks for the write lock here, so any wait for another show comes at the start of a
// batch and not at its first write.
bool CatalogueStore::Begin() { return Exec("BEGIN IMMEDIATE"); }
bool CatalogueStore::Commit() { return Exec("COMMIT"); }

// Answers -1 when the store is closed, or the folder is unknown and not to be made. The last id
// found is remembered, since a fill works folder by folder; that holds because no statement here
// deletes from folders. Misses are not remembered, so a later Put can still add the folder.
int64_t CatalogueStore::FolderId(const std::string& folder, bool make) {
  if (!db_) return -1;
  if (folder == lastFolder_ && lastFolderId_ >= 0) return lastFolderId_;
  int64_t id = -1;
  sqlite3_bind_text(findFolder_, 1, folder.data(), static_cast<int>(folder.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(findFolder_) == SQLITE_ROW) id = sqlite3_column_int64(findFolder_, 0);
  sqlite3_reset(findFolder_);
  if (id < 0 && make) {
    sqlite3_bind_text(addFolder_, 1, folder.data(), static_cast<int>(folder.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(addFolder_) == SQLITE_DONE) id = sqlite3_last_insert_rowid(db_);
    sqlite3_reset(addFolder_);
  }
  if (id >= 0) {
    lastFolder_ = folder;
    lastFolderId_ = id;
  }
  return id;
}

// Reads all rows into memory before returning, so callers can drop rows while they go through the
// result.
std::vector<CatalogueRow> CatalogueStore::FolderRows(const std::string& folder) {
  std::vector<CatalogueRow> rows;
  const int64_t id = FolderId(folder, false);
  if (id < 0) return rows;
  sqlite3_bind_int64(rows_, 1, id);
  while (sqlite3_step(rows_) == SQLITE_ROW) {
    CatalogueRow row;
    const unsigned char* name = sqlite3_column_text(rows_, 0);
    row.name = name ? reinterpret_cast<const char*>(name) : "";
    PictureFacts& f = row.facts;
    f.size = sqlite3_column_int64(rows_, 1);
    f.mtime = sqlite3_column_int64(rows_, 2);
    f.taken = OptionalInt(rows_, 3, kUnknownDate);
    f.offset = static_cast<int>(std::clamp<int64_t>(OptionalInt(rows_, 4, kNoOffset), kNoOffset, 14 * 60));
    // SQLite does not enforce the range of a column, so values are bounded before they are
    // narrowed: a stored width of 5000000000 becomes 2147483647 instead of wrapping.
    f.width = static_cast<int32_t>(std::clamp<int64_t>(sqlite3_column_int64(rows_, 5), 0, INT32_MAX));
    f.height = static_cast<int32_t>(std::clamp<int64_t>(sqlite3_column_int64(rows_, 6), 0, INT32_MAX));
    const int64_t rating = OptionalInt(rows_, 7, kUnrated);
    // A rating outside 0 to 5 counts as none; it is not pulled to the nearest end, so 9 does not
    // become 5.
    f.rating = rating >= 0 && rating <= 5 ? static_cast<int>(rating) : kUnrated;
    f.faces = UnpackFaces(sqlite3_column_blob(rows_, 8), static_cast<size_t>(sqlite3_column_bytes(rows_, 8)));
    rows.push_back(std::move(row));
  }
  // The statement is used again for the next folder, and SQLite refuses new bindings on one that
  // has not been reset.
  sqlite3_reset(rows_);
  return rows;
}

// Adds the folder if it is new and replaces a row of the same folder and name. Bindings outlast a
// reset, so all ten are set on each call, NULLs included; one left out would keep the previous
// picture's value.
bool CatalogueStore::Put(const std::string& folder, const std::string& name, const PictureFacts& f) {
  const int64_t id = FolderId(folder, true);
  if (id < 0) return false;
  sqlite3_bind_int64(put_, 1, id);
  sqlite3_bind_text(put_, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(put_, 3, f.size);
  sqlite3_bind_int64(put_, 4, f.mtime);
  BindOptional(put_, 5, f.taken, kUnknownDate);
  BindOptional(put_, 6, f.offset, kNoOffset);
  sqlite3_bind_int64(put_, 7, f.width);
  sqlite3_bind_int64(put_, 8, f.height);
  BindOptional(put_, 9, f.rating, kUnrated);
  const std::string faces = PackFaces(f.faces);
  if (faces.empty()) sqlite3_bind_null(put_, 10);
  else sqlite3_bind_blob(put_, 10, faces.data(), static_cast<int>(faces.size()), SQLITE_TRANSIENT);
  const bool done = sqlite3_step(put_) == SQLITE_DONE;
  sqlite3_reset(put_);
  return done;
}

// True means the row is not there afterwards: an unknown folder or a name without a row counts as
// success.
bool CatalogueStore::Drop(const std::string& folder, const std::string& name) {
  const int64_t id = FolderId(folder, false);
  if (id < 0) return true;
  sqlite3_bind_int64(drop_, 1, id);
  sqlite3_bind_text(drop_, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  const bool done = sqlite3_step(drop_) == SQLITE_DONE;
  sqlite3_reset(drop_);
  return done;
}

std::vector<std::string> CatalogueStore::Folders() {
  std::vector<std::string> folders;
  sqlite3_stmt* s = nullptr;
  if (db_ && sqlite3_prepare_v2(db_, "SELECT path FROM folders", -1, &s, nullptr) == SQLITE_OK)
    while (sqlite3_step(s) == SQLITE_ROW)
      if (const unsigned char* text = sqlite3_column_text(s, 0)) folders.emplace_back(reinterpret_cast<const char*>(text));
  sqlite3_finalize(s);
  return folders;
}

// Answers -1 when the rows cannot be counted, which differs from 0 for an empty catalogue.
int64_t CatalogueStore::RowCount() {
  int64_t count = -1;
  sqlite3_stmt* s = nullptr;
  if (db_ && sqlite3_prepare_v2(db_, "SELECT count(*) FROM pictures", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    count = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  return count;
}

// Four 16-bit fractions of 65535 a face, low byte first.
std::string CatalogueStore::PackFaces(const std::vector<FaceBox>& faces) {
  std::string out;
  for (const FaceBox& f : faces) {
    for (float v : {f.x, f.y, f.w, f.h}) {
      // Clamped first so that the result fits 16 bits. For 0.5 the product 32767.5 rounds to
      // 32768, 0x8000, stored as the bytes 00 80.
      const auto q = static_cast<uint16_t>(std::lround(std::clamp(v, 0.f, 1.f) * 65535));
      out += static_cast<char>(q & 0xFF);
      out += static_cast<char>(q >> 8);
    }
  }
  return out;
}

std::vector<FaceBox> CatalogueStore::UnpackFaces(const void* data, size_t size) {
  std::vector<FaceBox> faces;
  const auto* p = static_cast<const uint8_t*>(data);
  // Takes whole groups of 8 bytes only: a blob of 20 gives at most two faces and its last 4 bytes
  // are ignored. A NULL column arrives as a null pointer and gives none.
  for (size_t at = 0; p && at + 8 <= size && faces.size() < kMaxFaces; at += 8) {
    float v[4];
    for (int i = 0; i < 4; ++i) v[i] = static_cast<float>(p[at + 2 * i] | p[at + 2 * i + 1] << 8) / 65535.f;
    // The margin allows for rounding in PackFaces: x and w of 0.5 both come back as 32768 / 65535,
    // and their sum is about 1.000015. Boxes skipped here do not count towards kMaxFaces.
    if (v[2] <= 0 || v[3] <= 0 || v[0] + v[2] > 1.0001f || v[1] + v[3] > 1.0001f) continue;
    faces.push_back(FaceBox{v[0], v[1], v[2], v[3]});
  }
  return faces;
}
