// The cross-fade from the screen as it is to the next picture: the picture
// is drawn whole into a frame of its own, then each frame on the screen mixes
// the two by the time gone on the monotonic clock, at most 60 a second, until
// TransitionTime has passed. True-colour displays only.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/windows.h"

// Frames at most this often.
inline constexpr int kFadeFrameMilliseconds = 17;

// Whether the next picture fades in on this device context: a transition is
// chosen and the display is true colour (at 1, 4 and 8 bits it never does).
bool FadeWanted(HDC dc);
// The screen's present contents become the fade's start, and the answer is
// the device context to draw the next picture into (the whole screen's size);
// null when the frames cannot be had, and the picture is then drawn as ever.
HDC BeginFade(HDC window);
// The first frame, on the window's device context the caller holds: the fade's
// clock starts now (a TransitionTime of 0 shows the picture whole at once).
void StartFade(HDC window);
bool FadeRunning();
// One frame when one is due: mixes, presents (through ReleaseDC), and polls
// for input. True when this frame ended the fade (the picture stands whole,
// or input ended the saver and the fade was dropped).
bool StepFade(HWND window, const std::function<HDC()>& windowDc);
// Milliseconds until the next frame is due; -1 when no fade runs.
int FadeFrameDueMilliseconds();
void DropFade();
// Frees the two frames (the show window going away).
void FreeFadeFrames();
