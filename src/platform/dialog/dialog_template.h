// Dialog templates and icons as plain records, read from the program's
// resource script (src/resources/pivora_rc.inc). Grammar, one statement a line,
// '#' starts a comment line:
//   ICON id width height / PALETTE c RRGGBB|none ... / PIXELS / rows / END
//   DIALOG name x y cx cy / STYLE words / CAPTION "text" / FONT points "face"
//   BEGIN / KIND id "text" x y cx cy [FLAGS...] ... / END
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows.h"

enum : DWORD { WS_DLGFRAME = 0x00400000u };

enum class ControlKind { Icon, StaticText, BlackRect, Edit, AutoCheckBox, PushButton, DefPushButton };

enum : uint32_t {
  CF_BORDER = 1,
  CF_TABSTOP = 2,
  CF_PASSWORD = 4,
  CF_NOPREFIX = 8,
  CF_LEFTTEXT = 16,
  CF_AUTOHSCROLL = 32,  // an edit field that scrolls instead of stopping at its width
};

struct ControlTemplate {
  ControlKind kind = ControlKind::StaticText;
  int id = -1;       // -1: none
  std::string text;  // for an icon: the icon's resource number
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  uint32_t flags = 0;
};

struct DialogTemplate {
  std::string name;
  int x = 0, y = 0, cx = 0, cy = 0;
  DWORD style = 0;
  std::string caption;
  int pointSize = 0;
  std::string faceName;
  std::vector<ControlTemplate> controls;  // template order = tab order
};

struct IconResource {
  int id = 0;
  int width = 0, height = 0;
  std::vector<uint32_t> argb;  // width * height, row by row; alpha 0: transparent
};

struct ResourceSet {
  std::vector<DialogTemplate> dialogs;
  std::vector<IconResource> icons;
};

// Parses a whole script. On a malformed statement returns false and names the
// line in *error; `out` then holds what was read before it.
bool ParseResourceScript(std::string_view text, ResourceSet* out, std::string* error);

// The program's own resources, parsed once on first use. Names compare
// without regard to case, as resource names do.
const DialogTemplate* FindDialogTemplate(const char* name);
const IconResource* FindIcon(int id);
