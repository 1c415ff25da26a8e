// The catalogue's fill; see catalogue_fill.h. Writes go in batches, each one
// transaction, so that a show killed mid-fill leaves every batch before it.
#include "catalogue/catalogue_fill.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <unordered_map>

#include "catalogue/catalogue_store.h"
#include "platform/dos.h"

namespace {

// Counts changed rows, puts and drops alike, not folders or pictures. With 1300 changes, Write
// commits after the 512th and the 1024th, and the last 276 wait for the Flush at the end of
// FillCatalogue.
constexpr int kBatch = 512;

// Spaces out file reads to the rate; waits in short steps so a stop is quick.
class ReadPace {
 public:
  explicit ReadPace(int perSecond) : perSecond_(perSecond), begin_(std::chrono::steady_clock::now()) {}
  void Before(const std::atomic<bool>* stop) {
    if (perSecond_ <= 0) return;
    // Due times count from the start, not from the previous read, so time lost on a slow file is
    // caught up without waiting. At 2000 a second the first read is due at once, the second after
    // 500 microseconds, the 2001st after one second.
    const auto due = begin_ + std::chrono::microseconds(count_++ * 1000000LL / perSecond_);
    while (std::chrono::steady_clock::now() < due && !stop->load(std::memory_order_relaxed))
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(due - std::chrono::steady_clock::now(),
                                                                               std::chrono::milliseconds(50)));
  }

 private:
  int perSecond_;
  std::chrono::steady_clock::time_point begin_;
  int64_t count_ = 0;
};

// Appends the faces to out->faces, so firstFace has to be taken before the insert: with 7 faces
// there already, a picture with 2 gets firstFace 7 and faceCount 2. Without a date of its own, the
// picture takes the file's mtime, cut from nanoseconds to whole seconds.
PictureNote NoteOf(const PictureFacts& f, CatalogueFacts* out) {
  PictureNote note;
  note.dated = f.taken != kUnknownDate;
  note.taken = note.dated ? f.taken : f.mtime / 1000000000;
  note.width = f.width;
  note.height = f.height;
  note.rating = static_cast<int8_t>(f.rating);
  note.firstFace = static_cast<uint32_t>(out->faces.size());
  note.faceCount = static_cast<uint8_t>(std::min(f.faces.size(), kMaxFaces));
  out->faces.insert(out->faces.end(), f.faces.begin(), f.faces.begin() + note.faceCount);
  return note;
}

class Filler {
 public:
  Filler(CatalogueStore* store, int rate, const std::atomic<bool>* stop, std::string* notes)
      : store_(store), pace_(rate), stop_(stop), notes_(notes) {}

  // Adds one note for each name, even for a file that is missing or left unread after a stop, so
  // that the notes stay in step with the names.
  void Folder(const FolderPictures& folder, CatalogueFacts* out, FillCounts* counts) {
    std::unordered_map<std::string, PictureFacts> rows;
    if (store_->IsOpen())
      for (CatalogueRow& row : store_->FolderRows(folder.folder)) rows.emplace(std::move(row.name), std::move(row.facts));
    for (const std::string& name : folder.names) {
      PictureFacts facts;
      FileStamp stamp;
      const std::string path = folder.folder + name;
      if (StampOf(path, &stamp)) {
        facts.size = stamp.size;
        facts.mtime = stamp.modifiedSeconds * 1000000000LL + stamp.modifiedNanoseconds;
      }
      auto row = rows.find(name);
      if (row != rows.end() && row->second.size == facts.size && row->second.mtime == facts.mtime) {
        facts = std::move(row->second);
        ++counts->kept;
      } else if (!stop_->load(std::memory_order_relaxed)) {
        pace_.Before(stop_);
        std::string lines;
        ReadPictureFacts(path, &facts, &lines);
        ForEachLine(lines, path);
        if (store_->IsOpen()) Write([&] { return store_->Put(folder.folder, name, facts); });
        ++counts->read;
      }
      // What is left in rows after the loop is what the walk did not name, so each row met has to
      // be taken out here.
      if (row != rows.end()) rows.erase(row);
      out->notes.push_back(NoteOf(facts, out));
    }
    // Rows the walk did not give: dropped when their files are gone.
    for (const auto& [name, facts] : rows) DropIfGone(folder.folder, name, counts);
  }

  // A row the walk left out may still have its file, so only a file without a stamp loses its row.
  void DropIfGone(const std::string& folder, const std::string& name, FillCounts* counts) {
    FileStamp stamp;
    if (StampOf(folder + name, &stamp)) return;
    Write([&] { return store_->Drop(folder, name); });
    ++counts->dropped;
  }

  // The transaction opens with the first change, so a fill that finds nothing changed takes no
  // write lock.
  template <typename Change>
  void Write(Change change) {
    if (pending_ == 0) store_->Begin();
    change();
    if (++pending_ >= kBatch) Flush();
  }
  void Flush() {
    if (pending_ > 0) store_->Commit();
    pending_ = 0;
  }

 private:
  // Each line once a file, with the file's name.
  void ForEachLine(const std::string& lines, const std::string& path) {
    // Copies only lines that end in a newline; text after the last newline is not passed on.
    for (size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1)
      *notes_ += path + ": " + lines.substr(at, end - at) + "\n";
  }

  CatalogueStore* store_;
  ReadPace pace_;
  const std::atomic<bool>* stop_;
  std::string* notes_;
  // Changes in the current batch; 0 means the next Write has to begin a transaction.
  int pending_ = 0;
};

}  // namespace

FillCounts FillCatalogue(const std::string& path, const std::vector<FolderPictures>& pictures,
                         const std::string& rootFolder, int readsPerSecond, const std::atomic<bool>* stop,
                         CatalogueFacts* out, std::string* notes) {
  FillCounts counts;
  CatalogueStore store;
  counts.opened = !path.empty() && store.Open(path, notes) != CatalogueStore::Opened::kNone;
  Filler filler(&store, readsPerSecond, stop, notes);
  for (const FolderPictures& folder : pictures) {
    if (stop->load(std::memory_order_relaxed)) break;
    filler.Folder(folder, out, &counts);
  }
  // Folder has dealt with the leftover rows of the folders it was given; this pass takes the
  // stored folders that the walk did not name at all, and a stop skips it.
  if (counts.opened && !stop->load()) {
    std::vector<std::string> given;
    for (const FolderPictures& folder : pictures) given.push_back(folder.folder);
    std::sort(given.begin(), given.end());
    for (const std::string& folder : store.Folders()) {
      // With root "/p/", a stored "/p/old/" that was not given is checked, while "/q/" is left
      // alone. The binary search relies on the sort above.
      if (folder.compare(0, rootFolder.size(), rootFolder) != 0 || std::binary_search(given.begin(), given.end(), folder))
        continue;
      for (const CatalogueRow& row : store.FolderRows(folder)) filler.DropIfGone(folder, row.name, &counts);
    }
  }
  // Needed after a stop too: SQLite rolls back a transaction still open when its connection
  // closes, and the last partial batch would be lost.
  filler.Flush();
  return counts;
}
