// Fuzz target of the resource script parser (dialog templates and icons).
// Whatever the input, the records must keep their ranges; a script that
// parses is written back out and must parse again to the very same records.
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "platform/dialog/dialog_template.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;
constexpr int kMaxCoordinate = 32767;

bool InRange(int v, int low, int high) { return v >= low && v <= high; }

// Sums every byte of the records, so each one is read at least once.
unsigned Touch(const ResourceSet& set) {
  unsigned sum = 0;
  for (const IconResource& icon : set.icons)
    for (uint32_t argb : icon.argb) sum += argb;
  for (const DialogTemplate& d : set.dialogs) {
    for (unsigned char c : d.name + d.caption + d.faceName) sum += c;
    for (const ControlTemplate& c : d.controls)
      for (unsigned char ch : c.text) sum += ch + c.flags;
  }
  return sum;
}

void CheckRanges(const ResourceSet& set, bool complete) {
  for (const IconResource& icon : set.icons) {
    if (!InRange(icon.width, 1, 256) || !InRange(icon.height, 1, 256) || !InRange(icon.id, 0, 65535)) __builtin_trap();
    const size_t wanted = static_cast<size_t>(icon.width) * icon.height;
    if (icon.argb.size() > wanted || (complete && icon.argb.size() != wanted)) __builtin_trap();
  }
  for (const DialogTemplate& d : set.dialogs) {
    if (!InRange(d.x, 0, kMaxCoordinate) || !InRange(d.y, 0, kMaxCoordinate) || !InRange(d.cx, 1, kMaxCoordinate) ||
        !InRange(d.cy, 1, kMaxCoordinate))
      __builtin_trap();
    if (d.pointSize != 0 && !InRange(d.pointSize, 1, 72)) __builtin_trap();
    for (const ControlTemplate& c : d.controls)
      if (!InRange(c.id, -1, 65535) || !InRange(c.x, 0, kMaxCoordinate) || !InRange(c.y, 0, kMaxCoordinate) ||
          !InRange(c.cx, 0, kMaxCoordinate) || !InRange(c.cy, 0, kMaxCoordinate))
        __builtin_trap();
  }
}

// Pixel-row characters: never a space, a quote or the letters of "END", so
// no row can read as the end of the icon.
const std::string& PaletteChars() {
  static const std::string chars = [] {
    std::string s;
    for (char c = '!'; c <= '~'; ++c)
      if (c != '"' && c != 'E' && c != 'N' && c != 'D') s += c;
    return s;
  }();
  return chars;
}

// False when the icon has more colours than there are row characters.
bool WriteIcon(const IconResource& icon, std::string* out) {
  std::map<uint32_t, char> palette;
  for (uint32_t argb : icon.argb) {
    if (palette.count(argb)) continue;
    if (palette.size() == PaletteChars().size()) return false;
    palette[argb] = PaletteChars()[palette.size()];
  }
  *out += "ICON " + std::to_string(icon.id) + " " + std::to_string(icon.width) + " " + std::to_string(icon.height) + "\n";
  char hex[8];
  for (const auto& [argb, c] : palette) {
    std::snprintf(hex, sizeof hex, "%06X", argb & 0xFFFFFFu);
    *out += std::string("PALETTE ") + c + " " + (argb == 0 ? "none" : hex) + "\n";
  }
  *out += "PIXELS\n";
  for (size_t i = 0; i < icon.argb.size(); ++i) {
    *out += palette[icon.argb[i]];
    if ((i + 1) % static_cast<size_t>(icon.width) == 0) *out += "\n";
  }
  *out += "END\n";
  return true;
}

std::string Numbers(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += " " + std::to_string(v);
  return s;
}

void WriteDialog(const DialogTemplate& d, std::string* out) {
  static const char* kKinds[] = {"ICON", "LTEXT", "BLACKRECT", "EDIT", "AUTOCHECKBOX", "PUSHBUTTON", "DEFPUSHBUTTON"};
  static const std::pair<uint32_t, const char*> kFlags[] = {
      {CF_BORDER, "BORDER"}, {CF_TABSTOP, "TABSTOP"}, {CF_PASSWORD, "PASSWORD"}, {CF_NOPREFIX, "NOPREFIX"}, {CF_LEFTTEXT, "LEFTTEXT"},
      {CF_AUTOHSCROLL, "AUTOHSCROLL"}};
  static const std::pair<DWORD, const char*> kStyles[] = {
      {WS_POPUP, "POPUP"}, {WS_CAPTION, "CAPTION"}, {WS_SYSMENU, "SYSMENU"}, {WS_DLGFRAME, "DLGFRAME"}};
  *out += "DIALOG " + d.name + Numbers({d.x, d.y, d.cx, d.cy}) + "\nSTYLE";
  for (const auto& [bit, name] : kStyles)
    if ((d.style & bit) == bit) *out += std::string(" ") + name;
  *out += "\nCAPTION \"" + d.caption + "\"\n";
  if (d.pointSize) *out += "FONT " + std::to_string(d.pointSize) + " \"" + d.faceName + "\"\n";
  *out += "BEGIN\n";
  for (const ControlTemplate& c : d.controls) {
    *out += std::string(kKinds[static_cast<int>(c.kind)]) + " " + std::to_string(c.id) + " \"" + c.text + "\"" +
            Numbers({c.x, c.y, c.cx, c.cy});
    for (const auto& [bit, name] : kFlags)
      if (c.flags & bit) *out += std::string(" ") + name;
    *out += "\n";
  }
  *out += "END\n";
}

// The script that gives these records, or false when one cannot be written.
bool Write(const ResourceSet& set, std::string* out) {
  for (const IconResource& icon : set.icons)
    if (!WriteIcon(icon, out)) return false;
  for (const DialogTemplate& d : set.dialogs) WriteDialog(d, out);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  ResourceSet set;
  std::string error;
  const bool ok = ParseResourceScript(std::string_view(reinterpret_cast<const char*>(data), size), &set, &error);
  if (ok != error.empty()) __builtin_trap();  // a failure always names its line
  CheckRanges(set, ok);
  volatile unsigned sink = Touch(set);
  (void)sink;
  if (!ok) return 0;

  // Written back in our own spelling, the records must read the same.
  std::string script;
  if (!Write(set, &script)) return 0;
  ResourceSet again;
  if (!ParseResourceScript(script, &again, &error)) __builtin_trap();
  std::string twice;
  if (!Write(again, &twice) || twice != script) __builtin_trap();
  return 0;
}
