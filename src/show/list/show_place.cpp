// The show's place between runs: its text record, the list fingerprint, and
// the steps at start (seed, then position after the walk) and at the end.
#include "show/list/show_place.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "platform/dos.h"
#include "platform/system.h"
#include "settings/profile_store.h"
#include "settings/settings.h"
#include "show/list/path_table.h"
#include "show/list/picture_list.h"

namespace {

const char kMagic[] = "PIVORA-PLACE 1";

struct PlaceState {
  std::string slot;
  bool enabled = false;
  bool loaded = false;
  bool drew = false;  // a picture was shown in this run
  ShowPlace previous;  // as read at the start
  ShowPlace current;   // this run's
};
PlaceState state;

uint64_t Mix(uint64_t h) {  // a 64-bit finaliser, so sums of hashes stay spread
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  return h ^ (h >> 33);
}

const uint64_t kFnvStart = 0xcbf29ce484222325ULL;

uint64_t Fnv(uint64_t h, const char* text) {  // FNV-1a
  for (; *text; ++text) h = (h ^ static_cast<unsigned char>(*text)) * 0x100000001b3ULL;
  return h;
}

uint64_t HashText(const std::string& text) { return Mix(Fnv(kFnvStart, text.c_str())); }

bool ParseUnsigned(const std::string& text, int base, uint64_t max, uint64_t* out) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, base);
  if (*end != 0 || value > max) return false;
  *out = value;
  return true;
}

bool SetField(const std::string& name, const std::string& value, ShowPlace* place) {
  uint64_t n = 0;
  if (name == "root") {
    place->root = value;
    return !value.empty();
  }
  if (name == "random" && ParseUnsigned(value, 10, 1, &n)) place->random = n != 0;
  else if (name == "count" && ParseUnsigned(value, 10, INT32_MAX, &n)) place->count = static_cast<int>(n);
  else if (name == "fingerprint" && ParseUnsigned(value, 16, UINT64_MAX, &n)) place->fingerprint = n;
  else if (name == "seed" && ParseUnsigned(value, 10, UINT32_MAX, &n)) place->seed = static_cast<uint32_t>(n);
  else if (name == "shown" && ParseUnsigned(value, 10, INT32_MAX, &n)) place->shown = static_cast<int>(n);
  else if (name == "next") place->next = value;
  else return false;
  return true;
}

bool SameList(const ShowPlace& a, const ShowPlace& b) {
  return a.root == b.root && a.random == b.random && a.count == b.count && a.fingerprint == b.fingerprint;
}

// 30 bits from the generator, itself seeded from the clock and process.
uint32_t FreshSeed() {
  const uint32_t high = static_cast<uint32_t>(NextRandom());
  return (high << 15) ^ static_cast<uint32_t>(NextRandom());
}

}  // namespace

std::string FormatShowPlace(const ShowPlace& place) {
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, "random=%d\ncount=%d\nfingerprint=%016" PRIx64 "\nseed=%" PRIu32 "\nshown=%d\n",
                place.random ? 1 : 0, place.count, place.fingerprint, place.seed, place.shown);
  return std::string(kMagic) + "\nroot=" + place.root + "\n" + numbers + "next=" + place.next + "\n";
}

bool ParseShowPlace(const std::string& text, ShowPlace* place) {
  const char* names[] = {"root", "random", "count", "fingerprint", "seed", "shown", "next"};
  const size_t fields = sizeof names / sizeof names[0];
  ShowPlace read;
  size_t start = 0, line = 0;
  for (; start < text.size(); ++line) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) return false;  // a record ends with its newline
    const std::string row = text.substr(start, end - start);
    start = end + 1;
    if (line == 0) {
      if (row != kMagic) return false;
      continue;
    }
    const size_t eq = row.find('=');
    if (line > fields || eq == std::string::npos || row.substr(0, eq) != names[line - 1] ||
        !SetField(row.substr(0, eq), row.substr(eq + 1), &read))
      return false;
  }
  // A record of a walk that had not ended (count 0) keeps only the next picture.
  const bool unfinished = read.count == 0 && read.shown == 0 && !read.next.empty();
  if (line != fields + 1 || (read.shown >= read.count && !unfinished)) return false;
  *place = read;
  return true;
}

uint64_t PictureListFingerprint(const std::vector<std::string>& entries) {
  uint64_t sum = 0;
  for (const std::string& entry : entries) sum += HashText(entry);
  return Mix(sum ^ entries.size());
}

// The same sum, each folder's text hashed once.
uint64_t PictureListFingerprint(const PathTable& entries) {
  std::vector<uint64_t> folderHash(entries.FolderCount());
  for (size_t f = 0; f < folderHash.size(); ++f)
    folderHash[f] = Fnv(kFnvStart, entries.Folder(static_cast<uint32_t>(f)).c_str());
  uint64_t sum = 0;
  for (size_t i = 0; i < entries.size(); ++i) sum += Mix(Fnv(folderHash[entries.FolderIdOf(i)], entries.NameOf(i)));
  return Mix(sum ^ entries.size());
}

void SetShowPlaceSlot(const std::string& slot) {
  state.slot.clear();
  for (char c : slot)
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '+' || c == '-') state.slot += c;
}

std::string ShowPlacePath() {
  return WindowsDirectoryHost() + "/Pivora" + (state.slot.empty() ? "" : "-" + state.slot) + ".place";
}

void BeginShowPlace(const char* root) {
  state.enabled = ProfileStore::ReadInt("ResumeShow", 1, IniFile) != 0;
  state.loaded = false;
  state.drew = false;
  state.current = ShowPlace{};
  state.current.root = root;
  state.current.random = gSaverOptions.EnableRND != 0;
  if (!state.enabled) return;
  std::string text;
  state.loaded = ReadStateFile(ShowPlacePath(), &text) == ReadResult::Read && ParseShowPlace(text, &state.previous);
  if (!state.current.random) return;
  const bool sameRoot = state.loaded && state.previous.random && state.previous.root == state.current.root;
  state.current.seed = sameRoot ? state.previous.seed : FreshSeed();
  SeedRandom(state.current.seed);
}

namespace {

// The kept next picture where the record says, else wherever it now stands.
// -1 when an unfinished record's picture is not in the list.
int IndexOfNext(const PictureList& list, const ShowPlace& place) {
  const int guess = place.count == 0 ? -1 : (place.shown + 1) % list.Count();
  if (guess >= 0 && (place.next.empty() || list.entries[static_cast<size_t>(guess)] == place.next)) return guess;
  std::string path;
  for (int i = 0; i < list.Count(); ++i) {
    list.entries.PathOf(static_cast<size_t>(i), &path);
    if (path == place.next) return i;
  }
  return guess;
}

}  // namespace

int ResumeShowPlace(PictureList* list) {
  if (!state.enabled) return -1;
  state.current.count = list->Count();
  state.current.fingerprint = PictureListFingerprint(list->entries);
  const ShowPlace& p = state.previous;
  // A record made before its walk ended cannot be matched; its next picture
  // still says where the show goes on.
  const bool unfinished = p.count == 0;
  if (!state.loaded || list->Count() == 0) return -1;
  if (unfinished ? p.root != state.current.root || p.random != state.current.random : !SameList(p, state.current))
    return -1;
  const int next = IndexOfNext(*list, p);
  if (next < 0) return -1;
  list->MoveTo(next - 1);
  return next;
}

std::string KeptPicture() {
  const ShowPlace& p = state.previous;
  if (!state.enabled || !state.loaded || p.root != state.current.root || p.random != state.current.random) return "";
  return p.next;
}

void NoteShownPicture(int index) {
  state.current.shown = index;
  state.current.next.clear();
  state.drew = true;
}

void MoveShownPicture(int index) { state.current.shown = index; }

bool ShowPlaceSeed(uint32_t* seed) {
  if (!state.enabled || !state.current.random) return false;
  *seed = state.current.seed;
  return true;
}

void NoteNextPicture(const std::string& path) { state.current.next = path; }

int ShownPicture() { return state.current.shown; }

// Before the walk has ended the record keeps the next picture alone.
void SaveShowPlace() {
  ShowPlace& place = state.current;
  if (!state.enabled || !state.drew) return;
  if (place.count == 0) place.shown = 0;
  if ((place.shown < 0 || place.shown >= place.count) && !(place.count == 0 && !place.next.empty())) return;
  WriteStateFile(ShowPlacePath(), FormatShowPlace(place), 0600);
  state.drew = false;  // written once per show
}
