// The slow zoom and pan of Transition 2 while a picture shows: from the
// fitted size to 115% of it over DelayTime, the window of the fitted size
// moving across the enlarged picture in a direction picked per picture, at
// most 30 frames a second, each drawn through the store's layout (and so its
// area filter). True-colour displays whose rows go by the direct path only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/windows.h"

inline constexpr int kKenBurnsFrameMilliseconds = 34;  // at most 30 a second
inline constexpr int kKenBurnsMaxZoom = 1150;          // thousandths of the fitted size

// The picture laid out in an area zoom / 1000 times the screen's; the part
// shown is the fitted rectangle's size, placed across what lies beyond it
// at placeX / 1000 and placeY / 1000 (0: the left or top edge, 1000: the
// right or bottom edge).
struct KenBurnsView {
  int zoom;
  int placeX, placeY;
};

// At `gone` of `length` milliseconds. Directions 0 to 7 are the eight ways
// across; a picture whose long side lies across the screen's (a portrait on
// a landscape screen) moves only along its long side.
KenBurnsView KenBurnsViewAt(int fittedWidth, int fittedHeight, int screenWidth, int screenHeight, int direction,
                            int64_t gone, int64_t length);

// Starts the motion of the picture just shown whole, laid out in the area
// on the given device context's screen with `picture` its fitted rectangle,
// its direction picked from the file name in `name` (so a picture moves the same way each
// time it shows); false when it does not apply (and the next picture is then
// decoded as ever).
bool StartKenBurns(HDC dc, const RECT& area, const RECT& picture, bool directPath, int32_t delaySeconds,
                   const std::string& name);
bool KenBurnsRunning();
void StopKenBurns();
// Milliseconds until the next frame; -1 when none runs.
int KenBurnsFrameDueMilliseconds();
// When a frame is due: draws it onto dc (the fitted rectangle only) and
// answers true.
bool DrawKenBurnsFrame(HDC dc);
