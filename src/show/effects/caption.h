// The caption in the bottom-left corner: the date the photo was taken, its
// file name, or both with the folder under the root, in white with a dark
// outline, 2.5% of the screen high. True-colour displays only.
#pragma once

#include <locale>
#include <string>

#include "platform/windows.h"

// "YYYY:MM:DD HH:MM:SS" as the locale writes a date (its LC_TIME "%x");
// empty for an empty or malformed text.
std::string FormatDateTaken(const char* exifDate, const std::locale& locale);
// The caption's text for Caption mode 1 to 3 (0: none); path is the
// picture's DOS path, root the folder the show walks (ending in '\').
std::string CaptionText(int mode, const char* exifDate, const std::string& path, const std::string& root,
                        const std::locale& locale);
// The user's locale for dates (LC_TIME, else LANG), the classic one when it
// names none that exists.
const std::locale& UserTimeLocale();

// The caption's text height on a screen of that height: 2.5%, at least 12.
int CaptionHeight(int screenHeight);
// Draws the caption text bottom-left on the client rectangle, clear of
// `avoid` (the comment overlay's box; empty for none): when they would meet,
// the caption stands just right of it. Nothing on 1-, 4- and 8-bit displays.
// Answers the box it covered (empty when nothing was drawn).
RECT DrawCaption(HDC dc, const RECT& client, const std::string& text, const RECT& avoid);
