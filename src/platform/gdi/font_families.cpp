#include "platform/gdi/font_families.h"

#include <strings.h>

namespace {

// Courier: the comment overlay. Helv: the dialogs, which Windows 3.1 draws
// in MS Sans Serif. System: text on a device context with no font selected.
constexpr FontFamily kFamilies[] = {
    {"Courier", "Liberation Mono", "monospace"},
    {"Courier New", "Liberation Mono", "monospace"},
    {"Helv", "Liberation Sans", "sans-serif"},
    {"MS Sans Serif", "Liberation Sans", "sans-serif"},
    {"System", "Liberation Sans", "sans-serif"},
};

}  // namespace

const FontFamily* PinnedFamily(std::string_view faceName) {
  for (const FontFamily& f : kFamilies)
    if (faceName.size() == std::char_traits<char>::length(f.faceName) &&
        strncasecmp(faceName.data(), f.faceName, faceName.size()) == 0)
      return &f;
  return nullptr;
}

std::vector<std::string> FamilyList(std::string_view faceName) {
  if (const FontFamily* f = PinnedFamily(faceName)) return {f->family, f->generic};
  if (faceName.empty()) return {"sans-serif"};
  return {std::string(faceName), "sans-serif"};
}
