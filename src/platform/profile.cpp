// Profile (INI) files with Windows semantics: sections and keys matched
// without regard to case, new keys appended to their section, new sections
// at the end, comments, unknown lines and line ends kept. A file is parsed
// once per change; a write that changes a line rewrites the file atomically,
// at once or, while writes are held, once at the flush.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/profile_text.h"
#include "platform/windows.h"

namespace {

// A bare file name lives in the Windows directory; anything else is a DOS path.
std::string ProfileHostPath(const char* fileName) {
  if (!fileName || !*fileName) return std::string();
  if (!std::strpbrk(fileName, "\\/:")) return WindowsDirectoryHost() + "/" + fileName;
  return HostPath(fileName);
}

// The last version of each file parsed. A stamp younger than the file
// system's timestamp granularity could hide a change made in the same tick,
// so such an entry is trusted only after the file has been read again and
// found byte for byte the same. While writes are held the entry is the
// truth until the flush.
struct CachedProfile {
  FileStamp stamp;
  bool recent = false;
  bool held = false;
  bool dirty = false;      // lines changed since the file was read or written
  bool abandoned = false;  // the program was being ended while it was parsed
  ProfileText profile;
};

std::map<std::string, CachedProfile>& Cache() {
  static std::map<std::string, CachedProfile> cache;
  return cache;
}

int parses = 0;

bool Recent(const FileStamp& stamp) { return stamp.modifiedSeconds + 2 > static_cast<long long>(std::time(nullptr)); }

// The file's entry, parsed once per change; null when the file is missing
// (read as empty) or Refused (not a regular file, too large, unreadable: it
// must not be written over).
CachedProfile* Load(const std::string& host, ReadResult* result) {
  auto& cache = Cache();
  auto found = cache.find(host);
  *result = ReadResult::Read;
  if (found != cache.end() && found->second.abandoned) {
    *result = ReadResult::Refused;  // defaults for the little that is left, and no write over it
    return nullptr;
  }
  if (found != cache.end() && found->second.held) return &found->second;
  FileStamp stamp;
  if (found != cache.end() && !found->second.recent && StampOf(host, &stamp) && stamp == found->second.stamp)
    return &found->second;
  std::string text;
  *result = ReadWholeFile(host, &text, &stamp);
  if (*result != ReadResult::Read) {
    if (found != cache.end()) cache.erase(found);
    return nullptr;
  }
  if (found != cache.end() && found->second.profile.Text() == text) {
    found->second.stamp = stamp;
    found->second.recent = Recent(stamp);
    return &found->second;
  }
  ++parses;
  CachedProfile& entry = cache[host];
  entry = CachedProfile{stamp, Recent(stamp), false, false, false, ProfileText(std::move(text), &EndRequested)};
  if (!entry.profile.Complete()) {
    std::fprintf(stderr, "pivora: %s: not read to the end, the program is ending; left as it is\n", host.c_str());
    entry = CachedProfile{};
    entry.abandoned = true;
    *result = ReadResult::Refused;
    return nullptr;
  }
  return &entry;
}

bool Save(const std::string& host, CachedProfile* entry) {
  entry->dirty = false;
  FileStamp stamp;
  if (!WriteFileAtomically(host, entry->profile.Commit(), 0644, &stamp)) {
    Cache().erase(host);
    return false;
  }
  entry->stamp = stamp;
  entry->recent = Recent(stamp);
  return true;
}

// A value is one line: a line break would smuggle in keys of its own.
std::string_view OneLine(const char* text) {
  const std::string_view s = text;
  return s.substr(0, s.find_first_of("\r\n"));
}

// Copies at most size-1 characters and the zero; returns the count copied.
int CopyOut(std::string_view text, char* out, int size) {
  if (!out || size <= 0) return 0;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return static_cast<int>(n);
}

// Key NULL lists the section's keys, each followed by a zero, then a zero.
int ListKeys(const ProfileText& profile, int section, char* out, int size) {
  std::string list;
  for (std::string_view key : profile.Keys(section)) list.append(key).push_back('\0');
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
  ReadResult read;
  const CachedProfile* entry = Load(ProfileHostPath(fileName), &read);
  const int at = entry && section ? entry->profile.FindSection(section) : -1;
  if (at >= 0 && !key) return ListKeys(entry->profile, at, out, size);
  std::string value;
  if (at >= 0 && entry->profile.FindValue(at, key, &value)) return CopyOut(value, out, size);
  return CopyOut(defaultText ? defaultText : "", out, size);
}

int GetProfileString(const char* section, const char* key, const char* defaultText, char* out, int size) {
  return GetPrivateProfileString(section, key, defaultText, out, size, "WIN.INI");
}

void HoldProfileWrites(const char* fileName) {
  ReadResult read;
  const std::string host = ProfileHostPath(fileName);
  if (CachedProfile* entry = Load(host, &read)) {
    entry->held = true;
  } else if (read == ReadResult::Missing) {
    Cache()[host] = CachedProfile{FileStamp{}, true, true, false, false, ProfileText()};
  }
}

// key NULL removes the section, text NULL removes the key; all three NULL
// writes what was held. A write that changes no line writes nothing.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* text, const char* fileName) {
  const std::string host = ProfileHostPath(fileName);
  if (host.empty()) return FALSE;
  if (!section && !key && !text) {
    auto found = Cache().find(host);
    if (found == Cache().end() || !found->second.held) return TRUE;
    found->second.held = false;
    return !found->second.dirty || Save(host, &found->second) ? TRUE : FALSE;
  }
  if (!section) return FALSE;
  ReadResult read;
  CachedProfile* entry = Load(host, &read);
  if (read == ReadResult::Refused) return FALSE;
  if (!entry) {
    CachedProfile& fresh = Cache()[host];
    fresh = CachedProfile{};
    fresh.recent = true;  // no stamp yet: the next read looks at the file
    entry = &fresh;
  }
  ProfileText& profile = entry->profile;
  const bool changed = !key    ? profile.RemoveSection(section)
                       : !text ? profile.RemoveKey(section, key)
                               : profile.SetValue(section, key, OneLine(text));
  entry->dirty = entry->dirty || changed;
  if (entry->held || !entry->dirty) return TRUE;
  return Save(host, entry) ? TRUE : FALSE;
}

int ProfileParseCount() { return parses; }
