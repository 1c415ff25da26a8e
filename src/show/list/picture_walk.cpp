// The picture walk: each folder read once through the sorted directory
// search, its marker files looked for first, then its entries in name order,
// subfolders walked where their names stand.
#include "show/list/picture_walk.h"

#include <cctype>
#include <set>

#include "platform/dos.h"
#include "platform/windows.h"
#include "settings/settings.h"
#include "show/list/picture_list.h"

namespace {

// Folders that NAS systems, Windows and fsck make, never picture folders.
const char* const kClutterFolders[] = {"@eaDir",       "#recycle", "#snapshot", ".@__thumb",
                                       "$RECYCLE.BIN", "System Volume Information", "lost+found"};
// A file of one of these names keeps its folder and everything below out.
const char* const kMarkerFiles[] = {".nomedia", ".pivoraignore"};

char Fold(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Where the class opened at p ends (its ']'), or null when it is not closed.
const char* ClassEnd(const char* p) {
  const char* q = p + 1;
  if (*q == '!' || *q == '^') ++q;
  if (*q == ']') ++q;  // a leading ']' is a member
  while (*q && *q != ']') ++q;
  return *q ? q : nullptr;
}

bool ClassMatches(const char* p, const char* end, char c) {
  const char* q = p + 1;
  const bool negated = *q == '!' || *q == '^';
  if (negated) ++q;
  bool hit = false;
  for (; q < end; ++q) {
    if (q[1] == '-' && q + 2 < end) {
      if (Fold(c) >= Fold(q[0]) && Fold(c) <= Fold(q[2])) hit = true;
      q += 2;
    } else if (Fold(*q) == Fold(c)) {
      hit = true;
    }
  }
  return hit != negated;
}

struct Context {
  const WalkRules* rules;
  WalkSink* sink;
  std::set<FolderId> seen;
  uint32_t serial = 0;
};

bool HoldsMarker(const DirectorySearch& search) {
  for (const FindEntry& e : search.entries) {
    if (e.name[0] != '.' || (e.attrib & A_SUBDIR)) continue;
    for (const char* marker : kMarkerFiles)
      if (lstrcmpi(e.name.c_str(), marker) == 0) return true;
  }
  return false;
}

// Each real folder is walked once: links to a folder already seen (on the
// current path or elsewhere in the tree) are skipped, so links to "." or to a
// parent cannot multiply the walk. Links to other folders are followed.
void Walk(const std::string& prefix, int budget, Context* c) {
  FolderId id;
  if (GetFolderId((prefix.empty() ? "." : prefix).c_str(), &id) && !c->seen.insert(id).second) return;
  DirectorySearch search;
  FindEntry first;
  // Hidden entries are asked for only to see the marker files.
  if (FindFirst((prefix + "*.*").c_str(), A_SUBDIR | A_HIDDEN, &search, &first) && HoldsMarker(search)) return;
  const uint32_t serial = ++c->serial;
  for (const FindEntry& entry : search.entries) {
    if (entry.name[0] == '.') continue;  // hidden
    if (!c->sink->KeepGoing()) break;
    const bool enter = (entry.attrib & A_SUBDIR) != 0 && budget > 0;
    if (WalkSkips(*c->rules, entry.name, enter)) continue;
    if (enter) {
      Walk(prefix + entry.name + "\\", budget - 1, c);
    } else if (IsPictureName(entry.name)) {
      c->sink->Picture(serial, prefix, entry.name);
    }
  }
  c->sink->FolderDone();
}

}  // namespace

std::vector<std::string> SplitPatterns(const std::string& text) {
  std::vector<std::string> patterns;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    size_t a = start, b = end;
    while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
    if (b > a) patterns.push_back(text.substr(a, b - a));
    start = end + 1;
  }
  return patterns;
}

WalkRules WalkRulesOf(const SaverOptions& options) {
  WalkRules rules;
  rules.excludeDefaults = options.ExcludeDefaults != 0;
  rules.patterns = SplitPatterns(options.Exclude);
  return rules;
}

bool GlobMatches(const char* pattern, const char* name) {
  for (;; ++pattern, ++name) {
    if (*pattern == '*') {
      while (*pattern == '*') ++pattern;
      if (!*pattern) return true;
      for (; *name; ++name)
        if (GlobMatches(pattern, name)) return true;
      return false;
    }
    if (!*name) return !*pattern;
    if (*pattern == '[') {
      if (const char* end = ClassEnd(pattern)) {
        if (!ClassMatches(pattern, end, *name)) return false;
        pattern = end;
        continue;
      }
    }
    if (!*pattern) return false;
    if (*pattern != '?' && Fold(*pattern) != Fold(*name)) return false;
  }
}

bool WalkSkips(const WalkRules& rules, const std::string& name, bool folder) {
  if (folder && rules.excludeDefaults)
    for (const char* clutter : kClutterFolders)
      if (lstrcmpi(name.c_str(), clutter) == 0) return true;
  for (const std::string& pattern : rules.patterns)
    if (GlobMatches(pattern.c_str(), name.c_str())) return true;
  return false;
}

void WalkPictureTree(const std::string& prefix, int budget, const WalkRules& rules, WalkSink* sink) {
  Context c{&rules, sink, {}, 0};
  Walk(prefix, budget, &c);
}
