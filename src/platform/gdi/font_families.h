// The fonts the program draws its face names with. Each face name maps to a
// family that the dependency script installs, so the screens look the same
// whatever other font packages a machine has; fontconfig's own match serves
// only a face name not in the table, or a machine without the family.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct FontFamily {
  const char* faceName;  // as the program asks for it, compared ignoring case
  const char* family;    // the installed family drawn instead
  const char* generic;   // fontconfig's alias for the same kind of letters
};

// Null for a face name the table does not hold.
const FontFamily* PinnedFamily(std::string_view faceName);

// Families for a toolkit that takes a list, best first: the pinned family
// and its generic alias, or the face name itself and a sans-serif.
std::vector<std::string> FamilyList(std::string_view faceName);
