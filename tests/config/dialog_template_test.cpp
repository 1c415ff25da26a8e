// The settings dialog template and icon as the program embeds them, and the
// resource script reader's refusal of malformed statements.
#include <gtest/gtest.h>

#include "platform/dialog/dialog_template.h"

namespace {

// Checks the embedded dialog and icon against values written out by hand, then tries the reader on
// short scripts held in strings. The table of expected controls is compared with the template
// index by index, so a control that moves in the tab order fails just like one with a wrong place
// or flag. A second pass looks only at the rectangles, to catch controls that overlap or leave the
// dialog. The script cases parse into a fresh ResourceSet and look at the result or the error
// text. An intended change to the dialog therefore needs the same change in the table.
struct ExpectedControl {
  ControlKind kind;
  int id;
  const char* text;
  int x, y, cx, cy;
  uint32_t flags;
};

// The dialog's controls in template (tab) order, as the program's design lists them.
const ExpectedControl kExpected[] = {
    {ControlKind::Icon, -1, "100", 10, 8, 18, 20, 0},
    {ControlKind::StaticText, -1, "Pivora 2.2 - JPEG/GIF Screen Saver", 40, 8, 132, 10, CF_NOPREFIX},
    {ControlKind::BlackRect, -1, "", 40, 36, 260, 1, 0},
    {ControlKind::StaticText, -1, "Root Directory:", 40, 148, 52, 12, 0},
    // The root directory scrolls, so that it takes whole paths.
    {ControlKind::Edit, 101, "", 96, 148, 112, 12, CF_BORDER | CF_TABSTOP | CF_AUTOHSCROLL},
    {ControlKind::StaticText, -1, "Delay (sec):", 217, 148, 40, 12, 0},
    {ControlKind::Edit, 104, "", 260, 148, 40, 12, CF_BORDER | CF_TABSTOP},
    {ControlKind::AutoCheckBox, 105, "JPG", 216, 164, 36, 8, CF_LEFTTEXT | CF_TABSTOP},
    {ControlKind::AutoCheckBox, 107, "BMP", 264, 164, 36, 8, CF_LEFTTEXT | CF_TABSTOP},
    {ControlKind::AutoCheckBox, 106, "GIF", 216, 180, 36, 8, CF_LEFTTEXT | CF_TABSTOP},
    {ControlKind::AutoCheckBox, 108, "Random", 264, 180, 36, 8, CF_LEFTTEXT | CF_TABSTOP},
    {ControlKind::DefPushButton, 1, "&OK", 142, 216, 32, 16, CF_TABSTOP},
    {ControlKind::StaticText, -1, "Password:", 40, 196, 52, 12, 0},
    {ControlKind::Edit, 110, "", 96, 196, 112, 12, CF_BORDER | CF_TABSTOP | CF_PASSWORD},
    // PNG follows every other control in tab order and sits under GIF in the file-type column.
    {ControlKind::AutoCheckBox, 109, "PNG", 216, 196, 36, 8, CF_LEFTTEXT | CF_TABSTOP},
    // The newer picture types right after PNG, in the column's free places.
    {ControlKind::AutoCheckBox, 120, "HEIF", 264, 196, 36, 8, CF_LEFTTEXT | CF_TABSTOP},
    {ControlKind::AutoCheckBox, 121, "WebP", 216, 212, 36, 8, CF_LEFTTEXT | CF_TABSTOP},
    {ControlKind::AutoCheckBox, 122, "JXL", 264, 212, 36, 8, CF_LEFTTEXT | CF_TABSTOP},
    // Added later, after all of the above in tab order: the picture options
    // with a line each under the title, the reason OK refused the root
    // directory, Browse under the root directory field, Cancel beside OK.
    {ControlKind::AutoCheckBox, 111, "Upright photos", 40, 48, 120, 10, CF_TABSTOP},
    {ControlKind::StaticText, -1, "Photos are turned the way the camera was held.", 52, 60, 248, 10, 0},
    {ControlKind::AutoCheckBox, 112, "Full resolution", 40, 76, 120, 10, CF_TABSTOP},
    {ControlKind::StaticText, -1, "Sharper pictures on large screens; takes more memory.", 52, 88, 248, 10, 0},
    {ControlKind::StaticText, 114, "", 40, 128, 260, 12, CF_NOPREFIX},
    {ControlKind::PushButton, 113, "&Browse...", 160, 163, 48, 14, CF_TABSTOP},
    {ControlKind::PushButton, 2, "Cancel", 182, 216, 32, 16, CF_TABSTOP},
    // The show's transition, caption and background in the free band under
    // the picture options, their hint at the foot of the grown dialog.
    {ControlKind::StaticText, -1, "Transition:", 40, 100, 40, 12, 0},
    {ControlKind::Edit, 115, "", 82, 100, 14, 12, CF_BORDER | CF_TABSTOP},
    {ControlKind::StaticText, -1, "Fade (ms):", 102, 100, 38, 12, 0},
    {ControlKind::Edit, 116, "", 140, 100, 26, 12, CF_BORDER | CF_TABSTOP},
    {ControlKind::StaticText, -1, "Caption:", 172, 100, 30, 12, 0},
    {ControlKind::Edit, 117, "", 204, 100, 14, 12, CF_BORDER | CF_TABSTOP},
    {ControlKind::AutoCheckBox, 118, "Blurred fill", 226, 101, 74, 10, CF_TABSTOP},
    {ControlKind::StaticText, -1, "Transition 1 fade, 2 fade and zoom; caption 1 date, 2 name, 3 all.", 40, 113, 260,
     10, 0},
    {ControlKind::StaticText, -1, "Fades, captions and the fill show on 16- and 24-bit displays only.", 40, 238, 260,
     10, 0},
    {ControlKind::AutoCheckBox, 123, "Start automatically", 40, 22, 90, 10, CF_TABSTOP},
    {ControlKind::StaticText, -1, "after (min):", 134, 22, 44, 12, 0},
    {ControlKind::Edit, 124, "", 180, 21, 24, 12, CF_BORDER | CF_TABSTOP},
    // The watcher's lock beside its idle time.
    {ControlKind::StaticText, -1, "lock (min):", 212, 22, 40, 12, 0},
    {ControlKind::Edit, 130, "", 254, 21, 24, 12, CF_BORDER | CF_TABSTOP},
    // The Show section, added below the rest: the dialog grew by 40 units.
    {ControlKind::BlackRect, -1, "", 40, 252, 260, 1, 0},
    {ControlKind::StaticText, -1, "Show", 40, 256, 40, 10, 0},
    {ControlKind::StaticText, -1, "Order:", 40, 268, 26, 12, 0},
    {ControlKind::Edit, 125, "", 68, 268, 14, 12, CF_BORDER | CF_TABSTOP},
    {ControlKind::AutoCheckBox, 126, "Favourites", 90, 269, 50, 10, CF_TABSTOP},
    {ControlKind::StaticText, -1, "Stars:", 142, 268, 22, 12, 0},
    {ControlKind::Edit, 127, "", 166, 268, 14, 12, CF_BORDER | CF_TABSTOP},
    {ControlKind::AutoCheckBox, 128, "Portrait pairs", 188, 269, 66, 10, CF_TABSTOP},
    {ControlKind::StaticText, -1, "Clock:", 258, 268, 24, 12, 0},
    {ControlKind::Edit, 129, "", 286, 268, 14, 12, CF_BORDER | CF_TABSTOP},
    {ControlKind::StaticText, -1, "Order 2 recent, 3 on this day, else as Random; clock 1 time, 2 date too.", 40, 280,
     260, 10, 0},
};

TEST(ConfigureDialogTemplate, HeaderMatchesTheDesign) {
  const DialogTemplate* t = FindDialogTemplate("configuredialog");  // names ignore case
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->caption, "Pivora Settings");
  EXPECT_EQ(t->x, 20);
  EXPECT_EQ(t->y, 20);
  EXPECT_EQ(t->cx, 316);
  // The lowest control, the hint on order and clock, ends at 280 + 10 = 290, just within this
  // height.
  EXPECT_EQ(t->cy, 292);
  EXPECT_EQ(t->pointSize, 8);
  EXPECT_EQ(t->faceName, "Helv");
  // Compared for equality, so an extra style bit fails as well as a missing one.
  EXPECT_EQ(t->style, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME);
}

TEST(ConfigureDialogTemplate, ControlsInTabOrder) {
  const DialogTemplate* t = FindDialogTemplate("CONFIGUREDIALOG");
  ASSERT_NE(t, nullptr);
  // Fatal, because the loop below uses one index for both lists and would run past the end of a
  // shorter template.
  ASSERT_EQ(t->controls.size(), std::size(kExpected));
  for (size_t i = 0; i < std::size(kExpected); ++i) {
    const ExpectedControl& e = kExpected[i];
    const ControlTemplate& c = t->controls[i];
    SCOPED_TRACE(std::string("control ") + std::to_string(i) + " " + e.text);
    EXPECT_EQ(c.kind, e.kind);
    // Labels, rules and the icon have -1 here. The controls with a number of their own, the
    // message line among them, can be reached through it.
    EXPECT_EQ(c.id, e.id);
    EXPECT_EQ(c.text, e.text);
    EXPECT_EQ(c.x, e.x);
    EXPECT_EQ(c.y, e.y);
    EXPECT_EQ(c.cx, e.cx);
    EXPECT_EQ(c.cy, e.cy);
    // The whole flag set must match, so a field that gains or loses its tab stop or its scrolling
    // is caught here.
    EXPECT_EQ(c.flags, e.flags);
  }
}

// Text is not measured here; the screenshot under Xvfb shows it fits.
TEST(ConfigureDialogTemplate, ControlsLieInsideTheDialogAndApart) {
  const DialogTemplate* t = FindDialogTemplate("CONFIGUREDIALOG");
  ASSERT_NE(t, nullptr);
  const auto& controls = t->controls;
  for (size_t i = 0; i < controls.size(); ++i) {
    const ControlTemplate& a = controls[i];
    SCOPED_TRACE(a.text);
    // Only the right and bottom edges are compared with the dialog's size. For the left and top,
    // the reader's refusal of a negative position is tested further down.
    EXPECT_LE(a.x + a.cx, t->cx);
    EXPECT_LE(a.y + a.cy, t->cy);
    // Starting after i takes each pair once and keeps a control from being compared with itself.
    for (size_t j = i + 1; j < controls.size(); ++j) {
      const ControlTemplate& b = controls[j];
      // Two rectangles are apart when one ends at or before the start of the other, across or
      // down. Touching is allowed: the "Fade (ms):" label ends at 102 + 38 = 140, exactly where
      // its field begins.
      const bool apart = a.x + a.cx <= b.x || b.x + b.cx <= a.x || a.y + a.cy <= b.y || b.y + b.cy <= a.y;
      EXPECT_TRUE(apart) << "overlaps " << b.text;
    }
  }
}

TEST(ProgramIcon, IsA32By32PictureWithTransparentCorners) {
  const IconResource* icon = FindIcon(100);
  ASSERT_NE(icon, nullptr);
  ASSERT_EQ(icon->width, 32);
  ASSERT_EQ(icon->height, 32);
  // Fatal like the checks before it, since the pixels below are read by index.
  ASSERT_EQ(icon->argb.size(), 32u * 32u);
  // Pixels lie row by row, so the index is row * 32 + column: 2 * 32 + 1 is row 2, column 1. The
  // top byte is the opacity, 0 for transparent and FF for solid.
  EXPECT_EQ(icon->argb[0] >> 24, 0u);                         // top left: outside the frame
  EXPECT_EQ(icon->argb[2 * 32 + 1], 0xFF000000u);            // frame outline
  EXPECT_EQ(icon->argb[10 * 32 + 20], 0xFFF8E020u);          // the sun
  // An id without an icon gives a null pointer and not some default picture.
  EXPECT_EQ(FindIcon(101), nullptr);
}

// A script the reader must refuse, with the name that marks it in a failure message.
struct BadScript {
  const char* name;
  const char* text;
};

// Most rows are a valid script spoilt in one place. An EDIT needs four numbers after its text, so
// "1 2 3" is one short. "ICON 1 2 1" announces one row of two letters, which makes "a" too short
// and "aaa" too long, while "ICON 1 2 2" followed by a single row ends too early.
const BadScript kBadScripts[] = {
    {"unknown statement", "WIDGET 1\n"},
    {"dialog without end", "DIALOG D 0 0 10 10\nBEGIN\n"},
    {"control with too few numbers", "DIALOG D 0 0 10 10\nBEGIN\nEDIT 1 \"\" 1 2 3\nEND\n"},
    {"unknown control kind", "DIALOG D 0 0 10 10\nBEGIN\nSLIDER 1 \"\" 1 2 3 4\nEND\n"},
    {"unknown flag", "DIALOG D 0 0 10 10\nBEGIN\nEDIT 1 \"\" 1 2 3 4 SHINY\nEND\n"},
    {"negative position", "DIALOG D 0 0 10 10\nBEGIN\nEDIT 1 \"\" -1 2 3 4\nEND\n"},
    {"number out of range", "DIALOG D 0 0 10 10\nBEGIN\nEDIT 1 \"\" 99999 2 3 4\nEND\n"},
    {"unterminated text", "DIALOG D 0 0 10 10\nCAPTION \"open\nBEGIN\nEND\n"},
    {"icon row too short", "ICON 1 2 1\nPALETTE a 000000\nPIXELS\na\nEND\n"},
    {"icon row too long", "ICON 1 2 1\nPALETTE a 000000\nPIXELS\naaa\nEND\n"},
    {"icon missing rows", "ICON 1 2 2\nPALETTE a 000000\nPIXELS\naa\nEND\n"},
    {"icon extra rows", "ICON 1 1 1\nPALETTE a 000000\nPIXELS\na\na\nEND\n"},
    {"icon unknown colour letter", "ICON 1 1 1\nPALETTE a 000000\nPIXELS\nb\nEND\n"},
    {"icon bad colour", "ICON 1 1 1\nPALETTE a 00zz00\nPIXELS\na\nEND\n"},
    {"icon too large", "ICON 1 4000 1\n"},
};

TEST(ResourceScript, RefusesMalformedStatements) {
  for (const BadScript& bad : kBadScripts) {
    SCOPED_TRACE(bad.name);
    // Both are new in each round, so an error text left by one script cannot pass for the next
    // one's.
    ResourceSet set;
    std::string error;
    // A refusal has two parts: the false result and a text that tells the reason.
    EXPECT_FALSE(ParseResourceScript(bad.text, &set, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(ResourceScript, ReadsASmallDialogAndIcon) {
  // Starts with a comment line, which the reader must skip. The icon comes before the dialog, and
  // both must arrive in the same set.
  const char* text =
      "# comment\n"
      "ICON 7 2 1\nPALETTE . none\nPALETTE r ff0000\nPIXELS\n.r\nEND\n"
      "DIALOG Small 1 2 30 40\nSTYLE POPUP\nCAPTION \"Hi there\"\nFONT 10 \"Helv\"\nBEGIN\n"
      "PUSHBUTTON 5 \"&Go\" 1 2 3 4 TABSTOP\nEDIT 6 \"\" 1 8 3 4 BORDER AUTOHSCROLL\nEND\n";
  ResourceSet set;
  std::string error;
  ASSERT_TRUE(ParseResourceScript(text, &set, &error)) << error;
  ASSERT_EQ(set.icons.size(), 1u);
  // The row ".r" gives two pixels: "none" becomes 0, fully transparent, and ff0000 gets a solid
  // top byte, giving FFFF0000.
  EXPECT_EQ(set.icons[0].argb, (std::vector<uint32_t>{0x00000000u, 0xFFFF0000u}));
  ASSERT_EQ(set.dialogs.size(), 1u);
  const DialogTemplate& d = set.dialogs[0];
  EXPECT_EQ(d.name, "Small");
  EXPECT_EQ(d.caption, "Hi there");
  EXPECT_EQ(d.pointSize, 10);
  // Only the style named in the script is set; a caption text does not add WS_CAPTION by itself.
  EXPECT_EQ(d.style, WS_POPUP);
  ASSERT_EQ(d.controls.size(), 2u);
  EXPECT_EQ(d.controls[0].kind, ControlKind::PushButton);
  // The ampersand that marks the access key stays in the text.
  EXPECT_EQ(d.controls[0].text, "&Go");
  EXPECT_EQ(d.controls[0].flags, CF_TABSTOP);
  EXPECT_EQ(d.controls[1].kind, ControlKind::Edit);
  // Several flag words on one line are combined. TABSTOP was not given for this field, so it must
  // not be set.
  EXPECT_EQ(d.controls[1].flags, CF_BORDER | CF_AUTOHSCROLL);
}

}  // namespace
