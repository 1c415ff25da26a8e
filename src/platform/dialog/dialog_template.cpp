// Reads the resource script into DialogTemplate and IconResource records.
// A line is split into words and quoted texts; a small state machine knows
// whether it is in an icon's palette, its pixel rows, a dialog's header or
// its control list. Every number is range-checked; nothing is trusted.
#include "platform/dialog/dialog_template.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <strings.h>

namespace {

enum class ParseState { Top, IconPalette, IconPixels, DialogHeader, DialogControls };

struct Token {
  std::string text;
  bool quoted;
};

// Splits at spaces, tabs and carriage returns. A quoted text may hold blanks or be empty, has no
// escape for a quote inside it, and must close on the same line or the whole line fails.
bool Tokenize(std::string_view line, std::vector<Token>* tokens) {
  tokens->clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) return false;
      tokens->push_back({std::string(line.substr(i + 1, end - i - 1)), true});
      i = end + 1;
    } else {
      // Only a blank ends a word, so a quote in the middle of one stays part of it: ab"c is a
      // single token.
      size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
      tokens->push_back({std::string(line.substr(i, end - i)), false});
      i = end;
    }
  }
  return true;
}

// Takes a token only if all of it is a decimal number within low..high: "12" passes, "12px" stops
// short of `last` and fails. On failure *value keeps what it had.
bool ToNumber(const Token& token, int low, int high, int* value) {
  if (token.quoted) return false;
  const char* first = token.text.data();
  const char* last = first + token.text.size();
  int v = 0;
  const auto [end, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || end != last || v < low || v > high) return false;
  *value = v;
  return true;
}

// The quoted flag keeps texts apart from keywords: a caption reading "END" is never taken for the
// statement END.
bool Is(const Token& token, const char* word) { return !token.quoted && token.text == word; }

struct KindName {
  const char* name;
  ControlKind kind;
};
constexpr KindName kKinds[] = {
    {"ICON", ControlKind::Icon},           {"LTEXT", ControlKind::StaticText},
    {"BLACKRECT", ControlKind::BlackRect}, {"EDIT", ControlKind::Edit},
    {"AUTOCHECKBOX", ControlKind::AutoCheckBox}, {"PUSHBUTTON", ControlKind::PushButton},
    {"DEFPUSHBUTTON", ControlKind::DefPushButton},
};

struct FlagName {
  const char* name;
  uint32_t flag;
};
constexpr FlagName kFlags[] = {
    {"BORDER", CF_BORDER},     {"TABSTOP", CF_TABSTOP},   {"PASSWORD", CF_PASSWORD},
    {"NOPREFIX", CF_NOPREFIX}, {"LEFTTEXT", CF_LEFTTEXT},   {"AUTOHSCROLL", CF_AUTOHSCROLL},
};

struct StyleName {
  const char* name;
  DWORD style;
};
constexpr StyleName kStyles[] = {
    {"POPUP", WS_POPUP}, {"CAPTION", WS_CAPTION}, {"SYSMENU", WS_SYSMENU}, {"DLGFRAME", WS_DLGFRAME}};

constexpr int kMaxCoordinate = 32767;
constexpr int kMaxIconSide = 256;

bool ParseControl(const std::vector<Token>& t, ControlTemplate* control) {
  // Kind, id, text and four numbers are required, so t[0] to t[6] exist below. A control without
  // text still needs its empty pair of quotes.
  if (t.size() < 7 || !t[2].quoted) return false;
  const auto* kind = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const KindName& k) { return Is(t[0], k.name); });
  if (kind == std::end(kKinds)) return false;
  control->kind = kind->kind;
  control->text = t[2].text;
  control->flags = 0;
  // The id may be -1, which marks a control that the dialog calls cannot address; positions and
  // sizes start at 0.
  if (!ToNumber(t[1], -1, 65535, &control->id) || !ToNumber(t[3], 0, kMaxCoordinate, &control->x) ||
      !ToNumber(t[4], 0, kMaxCoordinate, &control->y) || !ToNumber(t[5], 0, kMaxCoordinate, &control->cx) ||
      !ToNumber(t[6], 0, kMaxCoordinate, &control->cy))
    return false;
  for (size_t i = 7; i < t.size(); ++i) {
    const auto* flag = std::find_if(std::begin(kFlags), std::end(kFlags), [&](const FlagName& f) { return Is(t[i], f.name); });
    // An unknown flag fails the line instead of being skipped, so a misspelt word shows up as a
    // parse error.
    if (flag == std::end(kFlags)) return false;
    control->flags |= flag->flag;
  }
  return true;
}

// Expects at least one token, which Line makes sure of. The styles of several STYLE lines add up,
// while a later CAPTION or FONT replaces an earlier one.
bool ParseDialogHeader(const std::vector<Token>& t, DialogTemplate* dialog) {
  if (Is(t[0], "STYLE")) {
    for (size_t i = 1; i < t.size(); ++i) {
      const auto* s = std::find_if(std::begin(kStyles), std::end(kStyles), [&](const StyleName& n) { return Is(t[i], n.name); });
      if (s == std::end(kStyles)) return false;
      dialog->style |= s->style;
    }
    return true;
  }
  if (Is(t[0], "CAPTION") && t.size() == 2 && t[1].quoted) {
    dialog->caption = t[1].text;
    return true;
  }
  if (Is(t[0], "FONT") && t.size() == 3 && t[2].quoted) {
    dialog->faceName = t[2].text;
    return ToNumber(t[1], 1, 72, &dialog->pointSize);
  }
  return false;
}

// Turns six hex digits into an opaque colour: FF8000 becomes 0xFFFF8000. The word none gives 0,
// whose zero alpha means transparent.
bool ParseColour(const Token& token, uint32_t* argb) {
  if (Is(token, "none")) {
    *argb = 0;
    return true;
  }
  if (token.quoted || token.text.size() != 6) return false;
  uint32_t rgb = 0;
  const char* first = token.text.data();
  const auto [end, ec] = std::from_chars(first, first + 6, rgb, 16);
  if (ec != std::errc() || end != first + 6) return false;
  *argb = 0xFF000000u | rgb;
  return true;
}

// Feeds on one line at a time and writes straight into the caller's ResourceSet. A block's record
// is appended when its first line is read, and later lines fill the last record, so a failure can
// leave a partly filled one behind.
class ScriptParser {
 public:
  explicit ScriptParser(ResourceSet* out) : out_(out) {}

  bool Line(std::string_view line) {
    // Pixel rows must bypass the tokenizer and the comment test, since '#' can be a palette
    // character and a row may begin with it. For the same reason comments and blank lines are not
    // accepted among the rows.
    if (state_ == ParseState::IconPixels) return PixelRow(line);
    std::vector<Token> t;
    if (!Tokenize(line, &t)) return false;
    // An unquoted token has at least one character, so reading text[0] needs no further check.
    if (t.empty() || (!t[0].quoted && t[0].text[0] == '#')) return true;
    switch (state_) {
      case ParseState::Top: return TopLevel(t);
      case ParseState::IconPalette: return PaletteLine(t);
      case ParseState::DialogHeader:
        if (Is(t[0], "BEGIN") && t.size() == 1) {
          state_ = ParseState::DialogControls;
          return true;
        }
        // back() is valid in this state because TopLevel appends the dialog before it enters
        // DialogHeader.
        return ParseDialogHeader(t, &out_->dialogs.back());
      case ParseState::DialogControls: return ControlLine(t);
      case ParseState::IconPixels: break;
    }
    return false;
  }
  bool Finished() const { return state_ == ParseState::Top; }

 private:
  bool TopLevel(const std::vector<Token>& t) {
    if (Is(t[0], "ICON") && t.size() == 4) {
      IconResource icon;
      if (!ToNumber(t[1], 0, 65535, &icon.id) || !ToNumber(t[2], 1, kMaxIconSide, &icon.width) ||
          !ToNumber(t[3], 1, kMaxIconSide, &icon.height))
        return false;
      out_->icons.push_back(std::move(icon));
      // Each icon has its own palette; colours left from the one before would let undefined
      // characters through.
      palette_.clear();
      state_ = ParseState::IconPalette;
      return true;
    }
    if (Is(t[0], "DIALOG") && t.size() == 6 && !t[1].quoted) {
      DialogTemplate dialog;
      dialog.name = t[1].text;
      if (!ToNumber(t[2], 0, kMaxCoordinate, &dialog.x) || !ToNumber(t[3], 0, kMaxCoordinate, &dialog.y) ||
          !ToNumber(t[4], 1, kMaxCoordinate, &dialog.cx) || !ToNumber(t[5], 1, kMaxCoordinate, &dialog.cy))
        return false;
      out_->dialogs.push_back(std::move(dialog));
      state_ = ParseState::DialogHeader;
      return true;
    }
    return false;
  }

  bool PaletteLine(const std::vector<Token>& t) {
    if (Is(t[0], "PIXELS") && t.size() == 1) {
      state_ = ParseState::IconPixels;
      return true;
    }
    // The key must be a single byte, because PixelRow looks up one char for each pixel.
    if (!Is(t[0], "PALETTE") || t.size() != 3 || t[1].quoted || t[1].text.size() != 1) return false;
    uint32_t argb = 0;
    if (!ParseColour(t[2], &argb)) return false;
    palette_[t[1].text[0]] = argb;
    return true;
  }

  bool PixelRow(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    IconResource& icon = out_->icons.back();
    const size_t wanted = static_cast<size_t>(icon.width) * icon.height;
    if (line == "END") {
      state_ = ParseState::Top;
      // The block is good only when the rows gave exactly width * height pixels; a 32 by 32 icon
      // needs 1024. IconPixbuf relies on this when it indexes argb without checks.
      return icon.argb.size() == wanted;
    }
    // A row must be exactly as wide as the icon, and a row beyond its height is refused before any
    // pixel is added.
    if (line.size() != static_cast<size_t>(icon.width) || icon.argb.size() >= wanted) return false;
    for (char c : line) {
      const auto found = palette_.find(c);
      if (found == palette_.end()) return false;
      icon.argb.push_back(found->second);
    }
    return true;
  }

  bool ControlLine(const std::vector<Token>& t) {
    if (Is(t[0], "END") && t.size() == 1) {
      state_ = ParseState::Top;
      return true;
    }
    ControlTemplate control{};
    if (!ParseControl(t, &control)) return false;
    out_->dialogs.back().controls.push_back(std::move(control));
    return true;
  }

  ResourceSet* out_;
  ParseState state_ = ParseState::Top;
  std::map<char, uint32_t> palette_;
};

}  // namespace

bool ParseResourceScript(std::string_view text, ResourceSet* out, std::string* error) {
  ScriptParser parser(out);
  int number = 0;
  while (!text.empty()) {
    // A last line without a newline makes find return npos, which min turns into the rest of the
    // text.
    const size_t end = std::min(text.find('\n'), text.size());
    ++number;
    if (!parser.Line(text.substr(0, end))) {
      if (error) *error = "line " + std::to_string(number);
      return false;
    }
    // Drops the line and its newline. For a final "b" end is 1, and min keeps the step at 1
    // instead of 2, past the end.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  // Each line may be correct and the script still stop inside a block, with its END missing.
  if (!parser.Finished()) {
    if (error) *error = "unterminated block at end";
    return false;
  }
  return true;
}

namespace {

const char kProgramScript[] =
#include "resources/pivora_rc.inc"
    ;

const ResourceSet& ProgramResources() {
  // Parsed on the first lookup and never changed afterwards, so the pointers that
  // FindDialogTemplate and FindIcon hand out stay valid until the program's statics are destroyed.
  static const ResourceSet resources = [] {
    ResourceSet set;
    std::string error;
    // Our own embedded text: a failure here is a build fault, caught by the
    // tests; the program then simply finds no template.
    if (!ParseResourceScript(kProgramScript, &set, &error)) set = ResourceSet{};
    return set;
  }();
  return resources;
}

}  // namespace

// Returns the first match in script order, so a second dialog whose name differs only in case is
// never reached.
const DialogTemplate* FindDialogTemplate(const char* name) {
  if (!name) return nullptr;
  for (const DialogTemplate& dialog : ProgramResources().dialogs)
    if (strcasecmp(dialog.name.c_str(), name) == 0) return &dialog;
  return nullptr;
}

const IconResource* FindIcon(int id) {
  for (const IconResource& icon : ProgramResources().icons)
    if (icon.id == id) return &icon;
  return nullptr;
}
