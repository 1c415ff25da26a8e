// A profile file's text, parsed once: its lines grouped by section, with a
// hash index of section names and of each section's keys (both without
// regard to case), so that a lookup costs the same in a file of four
// million lines as in one of four. Edits change single lines; unchanged
// lines, unknown lines and each line's own ending are written back as read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ProfileText {
 public:
  ProfileText() : ProfileText(std::string()) {}
  // Parsing asks stop, when given, every 65,536 lines; a true answer leaves
  // the text incomplete.
  explicit ProfileText(std::string text, bool (*stop)() = nullptr);
  bool Complete() const { return complete_; }

  // A section's first line in the file, or -1.
  int FindSection(std::string_view name) const;
  // The value of the section's first line with that key, or false.
  bool FindValue(int section, std::string_view key, std::string* value) const;
  // The section's keys, as the file spells them, in order.
  std::vector<std::string_view> Keys(int section) const;

  // Each returns whether a line changed.
  bool SetValue(std::string_view section, std::string_view key, std::string_view value);
  bool RemoveKey(std::string_view section, std::string_view key);
  bool RemoveSection(std::string_view section);

  // The text to write, which becomes the text the lines refer to.
  const std::string& Commit();
  // The file as read or last committed, byte for byte.
  std::string_view Text() const { return std::string_view(text_).substr(0, fileSize_); }

 private:
  enum Ending : uint8_t { kNone, kLf, kCrLf };
  struct Line {
    uint32_t start = 0;
    uint32_t length : 30 = 0;  // without its ending
    uint32_t ending : 2 = kNone;
  };
  struct Section {
    bool header = false;  // lines[0] is its "[name]" line; the first section has none
    bool removed = false;
    std::vector<Line> lines;
  };
  // Open addressing with linear probing; an entry names a section (position
  // 0, its header) or one key line of a section. The first line wins.
  struct Entry {
    uint64_t hash = 0;
    int32_t section = -1;  // -1: free
    uint32_t position = 0;
  };
  class Index {
   public:
    template <typename Same>
    Entry* Find(uint64_t hash, Same same);
    template <typename Same>
    const Entry* Find(uint64_t hash, Same same) const {
      return const_cast<Index*>(this)->Find(hash, same);
    }
    void Add(const Entry& entry);  // the caller has seen it is not there
    void Remove(Entry* entry);
    void Clear() { slots_.clear(), used_ = 0; }

   private:
    void Grow();
    std::vector<Entry> slots_;
    size_t used_ = 0;
  };

  std::string_view Content(const Line& line) const;
  bool KeyOf(const Line& line, std::string_view* key, std::string_view* value = nullptr) const;
  static uint64_t SectionHash(std::string_view name);
  static uint64_t KeyHash(int section, std::string_view key);
  Entry* KeyEntry(int section, std::string_view key);
  const Entry* KeyEntry(int section, std::string_view key) const {
    return const_cast<ProfileText*>(this)->KeyEntry(section, key);
  }
  void IndexKey(int section, uint32_t position);
  void IndexSection(int section);
  Line Store(const std::string& content);
  int AddSection(std::string_view name);

  bool complete_ = true;
  std::string text_;   // what the lines refer to: the file, then edited lines
  uint32_t fileSize_;  // the part of text_ that is the file
  Ending newEnding_ = kLf;
  std::vector<Section> sections_;
  Index sectionIndex_;
  Index keyIndex_;
};
