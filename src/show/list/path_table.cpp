// The compact path table: folders and names stored once, entries as pairs
// of numbers, whole paths put together on demand.
#include "show/list/path_table.h"

// Swapping with empty temporaries gives the memory back, where a plain clear would keep the
// capacity.
void PathTable::clear() {
  std::vector<std::string>().swap(folders_);
  std::vector<char>().swap(names_);
  std::vector<Entry>().swap(items_);
}

uint32_t PathTable::AddFolder(std::string_view folder) {
  folders_.emplace_back(folder);
  return static_cast<uint32_t>(folders_.size() - 1);
}

void PathTable::AddName(uint32_t folder, std::string_view name) {
  // The offset is taken before the name goes in, so it points at the first character. Growing the
  // block can move it, which ends earlier NameOf pointers.
  const uint32_t offset = static_cast<uint32_t>(names_.size());
  names_.insert(names_.end(), name.begin(), name.end());
  names_.push_back('\0');
  items_.push_back(Entry{folder, offset});
}

PathTable::Entry PathTable::MakeEntry(std::string_view path) {
  const size_t cut = path.find_last_of("\\/");
  const std::string_view folder = cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
  const std::string_view name = path.substr(folder.size());
  uint32_t id = 0;
  // Only the last folder is compared, so paths that alternate between two folders store their
  // texts again each time.
  if (!folders_.empty() && folders_.back() == folder) id = static_cast<uint32_t>(folders_.size() - 1);
  else id = AddFolder(folder);
  AddName(id, name);
  const Entry entry = items_.back();
  // AddName has put the entry at the end; it is taken off again so that the caller chooses its
  // place, while the texts stay stored.
  items_.pop_back();
  return entry;
}

void PathTable::push_back(std::string_view path) { items_.push_back(MakeEntry(path)); }

void PathTable::Insert(size_t at, std::string_view path) {
  const Entry entry = MakeEntry(path);
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), entry);
}

void PathTable::Append(const PathTable& other) {
  // Both bases are read before anything is added. With 2 folders and 10 name bytes here, the other
  // table's entry (0, 4) becomes (2, 14).
  const uint32_t folderBase = static_cast<uint32_t>(folders_.size());
  const uint32_t nameBase = static_cast<uint32_t>(names_.size());
  folders_.insert(folders_.end(), other.folders_.begin(), other.folders_.end());
  names_.insert(names_.end(), other.names_.begin(), other.names_.end());
  items_.reserve(items_.size() + other.items_.size());
  for (const Entry& e : other.items_) items_.push_back(Entry{e.folder + folderBase, e.name + nameBase});
}

void PathTable::PathOf(size_t i, std::string* out) const {
  out->assign(FolderOf(i));
  out->append(NameOf(i));
}

void PathTable::Reorder(const std::vector<uint32_t>& order) {
  std::vector<Entry> moved;
  moved.reserve(items_.size());
  // Only the number pairs move. Order {2, 0, 1} puts old entry 2 first; an index left out would
  // lose its entry.
  for (uint32_t k : order) moved.push_back(items_[k]);
  items_.swap(moved);
}

size_t PathTable::Bytes() const {
  size_t bytes = names_.capacity() + items_.capacity() * sizeof(Entry) + folders_.capacity() * sizeof(std::string);
  for (const std::string& f : folders_) bytes += f.capacity();
  return bytes;
}
