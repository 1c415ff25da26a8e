// Profile (INI) files with Windows semantics: sections and keys matched
// without regard to case, new keys appended to their section, new sections
// at the end, comments and unknown lines kept. Every write rewrites the file
// atomically. A file is parsed once per change, not once per key.
#include <strings.h>

#include <ctime>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/windows.h"

namespace {

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  const size_t last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// The section a line opens ("[Name]"), or false.
bool SectionName(const std::string& line, std::string* name) {
  // Most lines are keys: no copy for them.
  const size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos || line[first] != '[') return false;
  const std::string t = Trim(line);
  if (t.size() < 2 || t[0] != '[') return false;
  const size_t close = t.find(']');
  if (close == std::string::npos) return false;
  *name = Trim(t.substr(1, close - 1));
  return true;
}

// A "key=value" line; comments (';') and lines without '=' are not keys.
bool KeyLine(const std::string& line, std::string* key, std::string* value) {
  const std::string t = Trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '[') return false;
  const size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  *key = Trim(t.substr(0, eq));
  *value = Trim(t.substr(eq + 1));
  return true;
}

struct ProfileText {
  std::vector<std::string> lines;

  // Index of the section line, or -1; end receives one past its last line.
  int FindSection(const char* section, size_t* end) const {
    std::string name;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (!SectionName(lines[i], &name) || strcasecmp(name.c_str(), section) != 0) continue;
      size_t j = i + 1;
      while (j < lines.size() && !SectionName(lines[j], &name)) ++j;
      *end = j;
      return static_cast<int>(i);
    }
    return -1;
  }

  int FindKey(size_t from, size_t end, const char* key, std::string* value) const {
    std::string k;
    for (size_t i = from; i < end; ++i) {
      if (KeyLine(lines[i], &k, value) && strcasecmp(k.c_str(), key) == 0) return static_cast<int>(i);
    }
    return -1;
  }
};

// A bare file name lives in the Windows directory; anything else is a DOS path.
std::string ProfileHostPath(const char* fileName) {
  if (!fileName || !*fileName) return std::string();
  if (!std::strpbrk(fileName, "\\/:")) return WindowsDirectoryHost() + "/" + fileName;
  return HostPath(fileName);
}

ProfileText Parse(const std::string& text) {
  ProfileText profile;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    profile.lines.push_back(line);
    start = nl + 1;
  }
  return profile;
}

// The last version of each file parsed. A stamp younger than the file
// system's timestamp granularity could hide a change made in the same tick,
// so such an entry is trusted only after the file has been read again and
// found byte for byte the same.
struct CachedProfile {
  FileStamp stamp;
  bool recent = false;
  bool canonical = false;  // the text is what its lines write back, byte for byte
  std::string text;
  ProfileText profile;
};

std::map<std::string, CachedProfile>& Cache() {
  static std::map<std::string, CachedProfile> cache;
  return cache;
}

int parses = 0;

bool Recent(const FileStamp& stamp) { return stamp.modifiedSeconds + 2 > static_cast<long long>(std::time(nullptr)); }

// Lines are written back joined by "\n" with one at the end; "\r\n" is read as "\n".
bool Canonical(const std::string& text) {
  return text.empty() || (text.back() == '\n' && text.find("\r\n") == std::string::npos);
}

void Remember(const std::string& host, const FileStamp& stamp, std::string text, ProfileText profile) {
  const bool canonical = Canonical(text);
  Cache()[host] = CachedProfile{stamp, Recent(stamp), canonical, std::move(text), std::move(profile)};
}

// The file's lines, parsed once per change. Missing reads as empty; Refused
// (not a regular file, too large, unreadable) too, and must not be written over.
// canonical, when asked: the file holds exactly what its lines write back.
ReadResult Load(const std::string& host, const ProfileText** profile, bool* canonical = nullptr) {
  static const ProfileText empty;
  *profile = &empty;
  if (canonical) *canonical = false;
  auto& cache = Cache();
  auto found = cache.find(host);
  FileStamp stamp;
  if (found != cache.end() && !found->second.recent && StampOf(host, &stamp) && stamp == found->second.stamp) {
    *profile = &found->second.profile;
    if (canonical) *canonical = found->second.canonical;
    return ReadResult::Read;
  }
  std::string text;
  const ReadResult result = ReadWholeFile(host, &text, &stamp);
  if (result != ReadResult::Read) {
    if (found != cache.end()) cache.erase(found);
    return result;
  }
  if (found != cache.end() && found->second.text == text) {
    found->second.stamp = stamp;
    found->second.recent = Recent(stamp);
  } else {
    ++parses;
    ProfileText parsed = Parse(text);
    Remember(host, stamp, std::move(text), std::move(parsed));
  }
  *profile = &cache[host].profile;
  if (canonical) *canonical = cache[host].canonical;
  return ReadResult::Read;
}

bool Save(const std::string& host, ProfileText profile) {
  std::string text;
  for (const std::string& line : profile.lines) text += line + "\n";
  FileStamp stamp;
  if (!WriteFileAtomically(host, text, 0644, &stamp)) {
    Cache().erase(host);
    return false;
  }
  Remember(host, stamp, std::move(text), std::move(profile));
  return true;
}

// A value is one line: a line break would smuggle in keys of its own.
std::string OneLine(const char* text) {
  const std::string s = text;
  return s.substr(0, s.find_first_of("\r\n"));
}

// Whether the write would leave every line as it is: nothing to remove, or
// the key's line already reads as it would be written.
bool Unchanged(const ProfileText& profile, const char* section, const char* key, const char* text) {
  size_t end = 0;
  const int at = profile.FindSection(section, &end);
  if (!key) return at < 0;
  std::string existing, value;
  const int line = at >= 0 ? profile.FindKey(at + 1, end, key, &value) : -1;
  if (!text) return line < 0;
  return line >= 0 && KeyLine(profile.lines[line], &existing, &value) &&
         profile.lines[line] == existing + "=" + OneLine(text);
}

// Copies at most size-1 characters and the zero; returns the count copied.
int CopyOut(const std::string& text, char* out, int size) {
  if (!out || size <= 0) return 0;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return static_cast<int>(n);
}

// Key NULL lists the section's keys, each followed by a zero, then a zero.
int ListKeys(const ProfileText& profile, int from, size_t end, char* out, int size) {
  std::string list;
  std::string key, value;
  for (size_t i = from; i < end; ++i) {
    if (KeyLine(profile.lines[i], &key, &value)) list += key + '\0';
  }
  if (!out || size < 2) return 0;
  const size_t n = std::min(list.size(), static_cast<size_t>(size - 2));
  std::memcpy(out, list.data(), n);
  out[n] = '\0';
  out[n + 1] = '\0';
  return static_cast<int>(n);
}

}  // namespace

int GetPrivateProfileString(const char* section, const char* key, const char* defaultText, char* out, int size,
                            const char* fileName) {
  const std::string host = ProfileHostPath(fileName);
  const ProfileText* loaded = nullptr;
  Load(host, &loaded);
  const ProfileText& profile = *loaded;
  size_t end = 0;
  const int at = section ? profile.FindSection(section, &end) : -1;
  if (at >= 0 && !key) return ListKeys(profile, at + 1, end, out, size);
  std::string value;
  if (at >= 0 && profile.FindKey(at + 1, end, key, &value) >= 0) return CopyOut(value, out, size);
  return CopyOut(defaultText ? defaultText : "", out, size);
}

int GetProfileString(const char* section, const char* key, const char* defaultText, char* out, int size) {
  return GetPrivateProfileString(section, key, defaultText, out, size, "WIN.INI");
}

// key NULL removes the section, text NULL removes the key.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* text, const char* fileName) {
  const std::string host = ProfileHostPath(fileName);
  if (host.empty() || !section) return FALSE;
  const ProfileText* loaded = nullptr;
  bool canonical = false;
  const ReadResult read = Load(host, &loaded, &canonical);
  if (read == ReadResult::Refused) return FALSE;
  // A rewrite that would give the same bytes is skipped: saving unchanged
  // settings costs no rewrite of a large file.
  if (read == ReadResult::Read && canonical && Unchanged(*loaded, section, key, text)) return TRUE;
  ProfileText profile = *loaded;
  auto& lines = profile.lines;
  size_t end = 0;
  const int at = profile.FindSection(section, &end);
  if (!key) {
    if (at >= 0) lines.erase(lines.begin() + at, lines.begin() + end);
    return Save(host, std::move(profile)) ? TRUE : FALSE;
  }
  std::string value;
  const int line = at >= 0 ? profile.FindKey(at + 1, end, key, &value) : -1;
  if (!text) {
    if (line >= 0) lines.erase(lines.begin() + line);
  } else if (line >= 0) {
    std::string existing;  // the key keeps the spelling the file gave it
    KeyLine(lines[line], &existing, &value);
    lines[line] = existing + "=" + OneLine(text);
  } else if (at >= 0) {
    size_t last = end;  // after the section's last non-blank line
    while (last > static_cast<size_t>(at) + 1 && Trim(lines[last - 1]).empty()) --last;
    lines.insert(lines.begin() + last, std::string(key) + "=" + OneLine(text));
  } else {
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
    // Built by appending: g++ 12 at -O3 warns falsely on "[" + std::string(...).
    std::string header = "[";
    header.append(section).append("]");
    lines.push_back(header);
    lines.push_back(std::string(key) + "=" + OneLine(text));
  }
  return Save(host, std::move(profile)) ? TRUE : FALSE;
}

int ProfileParsesForTesting() { return parses; }
