// Where a show left off, kept in the settings folder between runs: saver
// hosts end and restart a saver every few minutes, and each start should go
// on after the picture shown last instead of from the first one. A record
// holds what the list was made from (root directory, random order), a
// fingerprint of the pictures found, the shuffle's seed (so a restart walks
// to the same order), the index of the picture shown last and the path of
// the one to show next (so a restart shows it before its walk has ended).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PathTable;
struct PictureList;

struct ShowPlace {
  std::string root;
  bool random = false;
  int count = 0;
  uint64_t fingerprint = 0;  // of the entries, whatever their order
  uint32_t seed = 0;         // the generator's seed for the walk's shuffles
  int shown = -1;            // index of the picture shown last
  std::string next;          // the picture to show next; empty when not known
};

std::string FormatShowPlace(const ShowPlace& place);
// False for anything but a whole record.
bool ParseShowPlace(const std::string& text, ShowPlace* place);
uint64_t PictureListFingerprint(const std::vector<std::string>& entries);
uint64_t PictureListFingerprint(const PathTable& entries);

// A name for this show's screen ("WxH+X+Y" of a monitor, or "preview"), so
// that the shows of several monitors keep a place each; empty for the only
// screen.
void SetShowPlaceSlot(const std::string& slot);
// The host path of the record for the current slot.
std::string ShowPlacePath();

// Before the walk: reads the record (unless ResumeShow is 0) and, for a
// shuffled show, seeds the generator with the record's seed when it was made
// from the same root, else with a fresh one.
void BeginShowPlace(const char* root);
// After the walk: when the record describes the same list, the list's
// position moves to the picture shown last, so the next one follows it.
// Answers the index of the picture to show next then, else -1.
int ResumeShowPlace(PictureList* list);
// The picture the record keeps to show next, when the record was made from
// the same root in the same order; empty otherwise.
std::string KeptPicture();
void NoteShownPicture(int index);
// The shown picture moved to another index when the list was reordered.
void MoveShownPicture(int index);
// The seed of a shuffled show's order, when the place chose one.
bool ShowPlaceSeed(uint32_t* seed);
// The picture decoded to be shown next (empty: none yet).
void NoteNextPicture(const std::string& path);
// Index of the picture shown last in this run, -1 before the first.
int ShownPicture();
// At the end of a show that drew a picture: the record replaces the old one
// in one atomic step.
void SaveShowPlace();
