// Lines are kept as spans of one text, eight bytes each; edited lines are
// appended to that text, and Commit lays the lines out again in file order.
#include "platform/profile_text.h"

#include <cstring>

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  size_t first = 0, last = s.size();
  while (first < last && Blank(s[first])) ++first;
  while (last > first && Blank(s[last - 1])) --last;
  return s.substr(first, last - first);
}

// Only A to Z fold; other bytes, those above 127 included, must match exactly, whatever the
// locale.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// Folds each byte before mixing, so names that SameFolded calls equal also hash alike; the indexes
// would miss them otherwise.
uint64_t Mix(uint64_t hash, std::string_view s) {
  for (char c : s) hash = (hash ^ static_cast<unsigned char>(Fold(c))) * 0x100000001b3ull;
  return hash;
}

// A name as callers give it, a C string: up to its first zero byte.
std::string_view AsCName(std::string_view name) { return name.substr(0, name.find('\0')); }

// The section a line opens ("[Name]", blanks around allowed), or false.
bool SectionNameOf(std::string_view line, std::string_view* name) {
  const std::string_view t = Trim(line);
  if (t.size() < 2 || t[0] != '[') return false;
  // Text after the first ']' is ignored: "[A] x" opens A, and "[]" opens a section with an empty
  // name.
  const size_t close = t.find(']');
  if (close == std::string_view::npos) return false;
  *name = AsCName(Trim(t.substr(1, close - 1)));
  return true;
}

}  // namespace

// ---- Index ---------------------------------------------------------------------

template <typename Same>
ProfileText::Entry* ProfileText::Index::Find(uint64_t hash, Same same) {
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  // Linear probing from the hash's home slot. It ends because Add keeps at least half the slots
  // free, and a free slot (section below 0) means the entry is absent.
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    Entry& e = slots_[i];
    if (e.section < 0) return nullptr;
    if (e.hash == hash && same(e)) return &e;
  }
}

void ProfileText::Index::Add(const Entry& entry) {
  // Grows before the table would be more than half full: with 16 slots the ninth entry doubles it
  // to 32. Growth moves the entries, so a pointer from Find must not be kept across an Add.
  if ((used_ + 1) * 2 > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  size_t i = entry.hash & mask;
  while (slots_[i].section >= 0) i = (i + 1) & mask;
  slots_[i] = entry;
  ++used_;
}

// Backward shift: the entries after it that probed past it move up.
void ProfileText::Index::Remove(Entry* entry) {
  const size_t mask = slots_.size() - 1;
  size_t hole = static_cast<size_t>(entry - slots_.data());
  // Simply emptying the slot would cut off entries behind it. With 16 slots, a hole at 3 and an
  // entry at 4: home 3 gives 1 >= 1 and it moves; home 4 gives 0 >= 1 and it stays.
  for (size_t i = (hole + 1) & mask; slots_[i].section >= 0; i = (i + 1) & mask) {
    const size_t home = slots_[i].hash & mask;
    // Movable when its home is not in (hole, i], cyclically.
    if (((i - home) & mask) >= ((i - hole) & mask)) {
      slots_[hole] = slots_[i];
      hole = i;
    }
  }
  slots_[hole] = Entry{};
  --used_;
}

void ProfileText::Index::Grow() {
  std::vector<Entry> old = std::move(slots_);
  // Starting at 16 and doubling keeps the size a power of two, which the masks rely on.
  slots_.assign(old.empty() ? 16 : old.size() * 2, Entry{});
  used_ = 0;
  for (const Entry& e : old)
    if (e.section >= 0) Add(e);
}

// ---- Parsing ---------------------------------------------------------------------

ProfileText::ProfileText(std::string text, bool (*stop)())
    : text_(std::move(text)), fileSize_(static_cast<uint32_t>(text_.size())) {
  // Section 0 has no header and takes the lines before the first one. Its keys are not indexed, so
  // they cannot be looked up, but Commit writes them back.
  sections_.emplace_back();
  bool endingSeen = false;
  const char* data = text_.data();
  size_t start = 0;
  for (uint32_t lineCount = 0; start < text_.size(); ++lineCount) {
    // stop is asked after 65,535 lines and then every 65,536. A yes leaves a partial object with
    // complete_ false, which must not be written back as the file.
    if ((lineCount & 0xFFFF) == 0xFFFF && stop && stop()) {
      complete_ = false;
      return;
    }
    const void* nl = std::memchr(data + start, '\n', text_.size() - start);
    const size_t end = nl ? static_cast<const char*>(nl) - data : text_.size();
    Line line;
    line.start = static_cast<uint32_t>(start);
    line.length = static_cast<uint32_t>(end - start);
    if (nl) {
      line.ending = kLf;
      // "a\r\n" has its '\n' at 2, so the length starts as 2 and drops to 1, leaving the '\r' to
      // the ending.
      if (end > start && data[end - 1] == '\r') line.ending = kCrLf, line.length = line.length - 1;
      if (!endingSeen) newEnding_ = static_cast<Ending>(line.ending);
      endingSeen = true;
    }
    start = end + 1;
    std::string_view name;
    const std::string_view content = Content(line);
    const size_t first = content.find_first_not_of(" \t\r");
    if (first != std::string_view::npos && content[first] == '[' && SectionNameOf(content, &name)) {
      sections_.emplace_back();
      sections_.back().header = true;
      sections_.back().lines.push_back(line);
      IndexSection(static_cast<int>(sections_.size()) - 1);
      continue;
    }
    Section& s = sections_.back();
    s.lines.push_back(line);
    if (s.header) IndexKey(static_cast<int>(sections_.size()) - 1, static_cast<uint32_t>(s.lines.size() - 1));
  }
}

// The view points into text_, so it is good only until Store or Commit changes that; the Line's
// offsets survive a reallocation.
std::string_view ProfileText::Content(const Line& line) const {
  return std::string_view(text_).substr(line.start, line.length);
}

// A "key=value" line; comments (';'), headers and lines without '=' are not keys.
bool ProfileText::KeyOf(const Line& line, std::string_view* key, std::string_view* value) const {
  const std::string_view t = Trim(Content(line));
  if (t.empty() || t[0] == ';' || t[0] == '[') return false;
  // The first '=' splits: "a=b=c" gives key a and value b=c.
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  *key = AsCName(Trim(t.substr(0, eq)));
  if (value) *value = Trim(t.substr(eq + 1));
  return true;
}

uint64_t ProfileText::SectionHash(std::string_view name) { return Mix(0xcbf29ce484222325ull, name); }

uint64_t ProfileText::KeyHash(int section, std::string_view key) {
  return Mix(0xcbf29ce484222325ull ^ (static_cast<uint64_t>(section) * 0x9e3779b97f4a7c15ull), key);
}

// Reads the key text through the entry's position, so an edit that shifts lines has to repair the
// positions before calling this.
ProfileText::Entry* ProfileText::KeyEntry(int section, std::string_view key) {
  return keyIndex_.Find(KeyHash(section, key), [&](const Entry& e) {
    std::string_view k;
    return e.section == section && KeyOf(sections_[section].lines[e.position], &k) && SameFolded(k, key);
  });
}

void ProfileText::IndexKey(int section, uint32_t position) {
  std::string_view key;
  // Of several lines with the same key only the first is indexed; the later ones stay in the
  // section's lines and are written back.
  if (!KeyOf(sections_[section].lines[position], &key) || KeyEntry(section, key)) return;
  keyIndex_.Add(Entry{KeyHash(section, key), section, position});
}

void ProfileText::IndexSection(int section) {
  std::string_view name;
  SectionNameOf(Content(sections_[section].lines[0]), &name);
  // Of sections with the same name the first is found. The keys of a later one are still indexed,
  // under its own number.
  if (FindSection(name) < 0) sectionIndex_.Add(Entry{SectionHash(name), section, 0});
}

// ---- Lookups ---------------------------------------------------------------------

int ProfileText::FindSection(std::string_view name) const {
  const Entry* e = sectionIndex_.Find(SectionHash(name), [&](const Entry& e) {
    std::string_view n;
    return SectionNameOf(Content(sections_[e.section].lines[0]), &n) && SameFolded(n, name);
  });
  return e ? e->section : -1;
}

bool ProfileText::FindValue(int section, std::string_view key, std::string* value) const {
  const Entry* e = section >= 0 ? KeyEntry(section, key) : nullptr;
  if (!e) return false;
  std::string_view k, v;
  KeyOf(sections_[section].lines[e->position], &k, &v);
  value->assign(v);
  return true;
}

std::vector<std::string_view> ProfileText::Keys(int section) const {
  std::vector<std::string_view> keys;
  std::string_view key;
  // Listed in line order, repeated keys included; the views last only until text_ next changes.
  for (const Line& line : sections_[section].lines)
    if (KeyOf(line, &key)) keys.push_back(key);
  return keys;
}

// ---- Edits -----------------------------------------------------------------------

ProfileText::Line ProfileText::Store(const std::string& content) {
  Line line;
  line.start = static_cast<uint32_t>(text_.size());
  line.length = static_cast<uint32_t>(content.size());
  line.ending = newEnding_;
  text_ += content;
  return line;
}

// The last line of the file ends, so that a line can follow it.
int ProfileText::AddSection(std::string_view name) {
  for (auto s = sections_.rbegin(); s != sections_.rend(); ++s) {
    if (s->removed || s->lines.empty()) continue;
    if (s->lines.back().ending == kNone) s->lines.back().ending = newEnding_;
    if (!Trim(Content(s->lines.back())).empty()) s->lines.push_back(Store(""));
    break;
  }
  sections_.emplace_back();
  sections_.back().header = true;
  // Built by appending: g++ 12 at -O3 warns falsely on "[" + std::string(...).
  std::string header = "[";
  header.append(name).append("]");
  sections_.back().lines.push_back(Store(header));
  IndexSection(static_cast<int>(sections_.size()) - 1);
  return static_cast<int>(sections_.size()) - 1;
}

bool ProfileText::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  int s = FindSection(section);
  if (s < 0) s = AddSection(section);
  // Taken after AddSection, which may reallocate sections_ and leave an earlier reference
  // dangling.
  std::vector<Line>& lines = sections_[s].lines;
  std::string line;
  if (Entry* e = KeyEntry(s, key)) {
    std::string_view existing, old;  // the key keeps the spelling the file gave it
    KeyOf(lines[e->position], &existing, &old);
    // Copied out before Store, which may reallocate the text that existing points into.
    line.append(existing).append("=").append(value);
    // The whole line is compared, so setting A to 1 where the file has "A = 1" rewrites it as
    // "A=1" and counts as a change.
    if (Content(lines[e->position]) == line) return false;
    const Ending ending = static_cast<Ending>(lines[e->position].ending);
    Line stored = Store(line);
    stored.ending = ending == kNone ? newEnding_ : ending;
    lines[e->position] = stored;
    return true;
  }
  // After the section's last non-blank line; the lines after it move down.
  size_t at = lines.size();
  while (at > 1 && Trim(Content(lines[at - 1])).empty()) --at;
  if (at == lines.size() && lines.back().ending == kNone) lines.back().ending = newEnding_;
  line.append(key).append("=").append(value);
  lines.insert(lines.begin() + static_cast<long>(at), Store(line));
  for (size_t i = lines.size() - 1; i > at; --i) {
    std::string_view k;
    if (!KeyOf(lines[i], &k)) continue;
    // Matched by position: the entries still count the lines as they were.
    Entry* moved = keyIndex_.Find(KeyHash(s, k), [&](const Entry& x) { return x.section == s && x.position == i - 1; });
    if (moved) moved->position = static_cast<uint32_t>(i);
  }
  IndexKey(s, static_cast<uint32_t>(at));
  return true;
}

bool ProfileText::RemoveKey(std::string_view section, std::string_view key) {
  const int s = FindSection(section);
  Entry* e = s >= 0 ? KeyEntry(s, key) : nullptr;
  if (!e) return false;
  std::vector<Line>& lines = sections_[s].lines;
  // Saved first, since Remove overwrites the slot that e points to.
  const size_t at = e->position;
  keyIndex_.Remove(e);
  lines.erase(lines.begin() + static_cast<long>(at));
  // The entries of the lines after it move up; then a later line with the
  // same key becomes the one found.
  for (size_t i = at; i < lines.size(); ++i) {
    std::string_view k;
    if (!KeyOf(lines[i], &k)) continue;
    Entry* moved = keyIndex_.Find(KeyHash(s, k), [&](const Entry& x) { return x.section == s && x.position == i + 1; });
    if (moved) moved->position = static_cast<uint32_t>(i);
  }
  for (size_t i = at; i < lines.size(); ++i) {
    std::string_view k;
    if (KeyOf(lines[i], &k) && SameFolded(k, key)) {
      IndexKey(s, static_cast<uint32_t>(i));
      break;
    }
  }
  return true;
}

bool ProfileText::RemoveSection(std::string_view section) {
  const int s = FindSection(section);
  if (s < 0) return false;
  const std::string name(section);
  Entry* e = sectionIndex_.Find(SectionHash(name), [&](const Entry& x) { return x.section == s; });
  sectionIndex_.Remove(e);
  // Kept as an empty slot rather than erased, because index entries hold section numbers and the
  // later ones would shift.
  sections_[s].removed = true;
  sections_[s].lines.clear();
  // Its keys' entries stay behind, unreachable: no lookup names this section again.
  for (size_t t = static_cast<size_t>(s) + 1; t < sections_.size(); ++t) {
    std::string_view n;
    if (!sections_[t].removed && SectionNameOf(Content(sections_[t].lines[0]), &n) && SameFolded(n, name)) {
      // With two [A] sections, once the first is gone the second answers to the name; its keys
      // already have their entries.
      sectionIndex_.Add(Entry{SectionHash(name), static_cast<int32_t>(t), 0});
      break;
    }
  }
  return true;
}

// Rebuilds text_ from the live lines, dropping replaced and removed ones. Only each line's start
// changes, not its place in its section, so both indexes stay valid; views taken earlier do not.
const std::string& ProfileText::Commit() {
  std::string out;
  out.reserve(text_.size());
  for (Section& s : sections_) {
    for (Line& line : s.lines) {
      const std::string_view content = Content(line);
      const uint32_t start = static_cast<uint32_t>(out.size());
      out.append(content);
      if (line.ending == kCrLf) out += "\r\n";
      if (line.ending == kLf) out += '\n';
      line.start = start;
    }
  }
  text_ = std::move(out);
  // Store leaves this alone, so until the next Commit the first fileSize_ bytes remain the text as
  // last laid out, with edits behind them.
  fileSize_ = static_cast<uint32_t>(text_.size());
  return text_;
}
