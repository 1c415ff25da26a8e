// The show's place between runs: its text record, the list fingerprint, and
// the steps at start (seed, then position after the walk) and at the end.
#include "show/show_place.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "platform/dos.h"
#include "platform/system.h"
#include "settings/profile_store.h"
#include "settings/settings.h"
#include "show/picture_list.h"

namespace {

// The first line of a record must equal this text exactly, so changing it makes ParseShowPlace
// refuse every record written before.
const char kMagic[] = "PIVORA-PLACE 1";

// Shared by the steps of a run, in this order: BeginShowPlace reads the old record and seeds,
// ResumeShowPlace adds count and fingerprint after the walk, NoteShownPicture keeps the index,
// SaveShowPlace writes. The previous record means something only while loaded is true.
struct PlaceState {
  std::string slot;
  bool enabled = false;
  bool loaded = false;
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

uint64_t HashText(const std::string& text) {
  uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ULL;
  return Mix(h);
}

bool ParseUnsigned(const std::string& text, int base, uint64_t max, uint64_t* out) {
  // strtoull would take a sign and wrap "-1" to the largest value, so signs are refused before it
  // runs.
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
  // A known name with a bad value, such as random=2, falls through the whole chain to the final
  // false.
  if (name == "random" && ParseUnsigned(value, 10, 1, &n)) place->random = n != 0;
  else if (name == "count" && ParseUnsigned(value, 10, INT32_MAX, &n)) place->count = static_cast<int>(n);
  else if (name == "fingerprint" && ParseUnsigned(value, 16, UINT64_MAX, &n)) place->fingerprint = n;
  else if (name == "seed" && ParseUnsigned(value, 10, UINT32_MAX, &n)) place->seed = static_cast<uint32_t>(n);
  else if (name == "shown" && ParseUnsigned(value, 10, INT32_MAX, &n)) place->shown = static_cast<int>(n);
  else return false;
  return true;
}

// Seed and shown are left out: they are what a matching record hands over, not what identifies the
// list.
bool SameList(const ShowPlace& a, const ShowPlace& b) {
  return a.root == b.root && a.random == b.random && a.count == b.count && a.fingerprint == b.fingerprint;
}

// 30 bits from the generator, itself seeded from the clock and process.
uint32_t FreshSeed() {
  // Two statements fix the order of the draws, which a single expression would leave open. Draws
  // of 1 and then 2 give 32768 ^ 2 = 32770.
  const uint32_t high = static_cast<uint32_t>(NextRandom());
  return (high << 15) ^ static_cast<uint32_t>(NextRandom());
}

}  // namespace

std::string FormatShowPlace(const ShowPlace& place) {
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, "random=%d\ncount=%d\nfingerprint=%016" PRIx64 "\nseed=%" PRIu32 "\nshown=%d\n",
                place.random ? 1 : 0, place.count, place.fingerprint, place.seed, place.shown);
  return std::string(kMagic) + "\nroot=" + place.root + "\n" + numbers;
}

bool ParseShowPlace(const std::string& text, ShowPlace* place) {
  const char* names[] = {"root", "random", "count", "fingerprint", "seed", "shown"};
  const size_t fields = sizeof names / sizeof names[0];
  // Fields gather in a local, so a refused record leaves the caller's place untouched.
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
    // Only the first '=' splits the row, so a root folder may itself contain one.
    const size_t eq = row.find('=');
    // The line test comes first because it keeps names[line - 1] inside the array: a seventh field
    // would read names[6].
    if (line > fields || eq == std::string::npos || row.substr(0, eq) != names[line - 1] ||
        !SetField(row.substr(0, eq), row.substr(eq + 1), &read))
      return false;
  }
  // The magic line and six fields make 7. A count of 0 is always refused, since no index lies
  // below it.
  if (line != fields + 1 || read.shown >= read.count) return false;
  *place = read;
  return true;
}

// A sum ignores order, so a reshuffled list keeps its fingerprint, while a path listed twice still
// counts twice.
uint64_t PictureListFingerprint(const std::vector<std::string>& entries) {
  uint64_t sum = 0;
  for (const std::string& entry : entries) sum += HashText(entry);
  return Mix(sum ^ entries.size());
}

void SetShowPlaceSlot(const std::string& slot) {
  state.slot.clear();
  // Other characters are dropped, capitals, dots and slashes included: "HDMI-1" becomes "-1".
  for (char c : slot)
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '+' || c == '-') state.slot += c;
}

std::string ShowPlacePath() {
  return WindowsDirectoryHost() + "/Pivora" + (state.slot.empty() ? "" : "-" + state.slot) + ".place";
}

void BeginShowPlace(const char* root) {
  state.enabled = ProfileStore::ReadInt("ResumeShow", 1, IniFile) != 0;
  state.loaded = false;
  state.current = ShowPlace{};
  state.current.root = root;
  state.current.random = gSaverOptions.EnableRND != 0;
  if (!state.enabled) return;
  std::string text;
  state.loaded = ReadStateFile(ShowPlacePath(), &text) == ReadResult::Read && ParseShowPlace(text, &state.previous);
  if (!state.current.random) return;
  // Runs before the walk, whose shuffles draw from this generator. Count and fingerprint are not
  // known yet, so the root alone decides whether the old seed is used again.
  const bool sameRoot = state.loaded && state.previous.random && state.previous.root == state.current.root;
  state.current.seed = sameRoot ? state.previous.seed : FreshSeed();
  SeedRandom(state.current.seed);
}

void ResumeShowPlace(PictureList* list) {
  if (!state.enabled) return;
  state.current.count = list->Count();
  state.current.fingerprint = PictureListFingerprint(list->entries);
  // Parsing held shown below the old count and SameList makes the counts equal, so the index lies
  // inside this list.
  if (state.loaded && SameList(state.previous, state.current)) list->current = state.previous.shown;
}

void NoteShownPicture(int index) { state.current.shown = index; }

int ShownPicture() { return state.current.shown; }

void SaveShowPlace() {
  if (!state.enabled || state.current.shown < 0 || state.current.shown >= state.current.count) return;
  WriteStateFile(ShowPlacePath(), FormatShowPlace(state.current), 0600);
  // The range check above then turns a second call away until another picture is noted.
  state.current.shown = -1;  // written once per show
}
