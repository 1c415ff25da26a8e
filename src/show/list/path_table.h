// Picture paths kept compactly, for lists of a million pictures: each
// folder's text once, each name once in one block of names, and per entry
// two 32-bit numbers (folder, name). A path is put together when asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

class PathTable {
 public:
  struct Entry {
    uint32_t folder;
    uint32_t name;  // offset of the zero-terminated name in the block
  };

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void clear();

  // A folder's text (ending with its separator, or empty) and a name in it.
  uint32_t AddFolder(std::string_view folder);
  void AddName(uint32_t folder, std::string_view name);
  // A whole path, split after its last '\' or '/'; the last folder is reused.
  void push_back(std::string_view path);
  void Insert(size_t at, std::string_view path);
  // Everything of another table, after this one's entries.
  void Append(const PathTable& other);

  const std::string& FolderOf(size_t i) const { return folders_[items_[i].folder]; }
  const char* NameOf(size_t i) const { return names_.data() + items_[i].name; }
  std::string operator[](size_t i) const { return FolderOf(i) + NameOf(i); }
  void PathOf(size_t i, std::string* out) const;
  uint32_t FolderIdOf(size_t i) const { return items_[i].folder; }
  size_t FolderCount() const { return folders_.size(); }
  const std::string& Folder(uint32_t id) const { return folders_[id]; }

  void Swap(size_t i, size_t j) { std::swap(items_[i], items_[j]); }
  // Entry k becomes the one at order[k]; order holds every index once.
  void Reorder(const std::vector<uint32_t>& order);

  // Bytes held, for the benchmarks.
  size_t Bytes() const;

  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string;
    const_iterator(const PathTable* table, size_t i) : table_(table), i_(i) {}
    std::string operator*() const { return (*table_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++i_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return i_ == other.i_; }
    bool operator!=(const const_iterator& other) const { return i_ != other.i_; }

   private:
    const PathTable* table_;
    size_t i_;
  };
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }
  // Every path as plain text (small lists and tests).
  operator std::vector<std::string>() const { return std::vector<std::string>(begin(), end()); }

 private:
  Entry MakeEntry(std::string_view path);

  std::vector<std::string> folders_;
  std::vector<char> names_;
  std::vector<Entry> items_;
};
