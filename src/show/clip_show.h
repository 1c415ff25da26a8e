// A clip as one picture of the show, and the motion of a motion photo or a
// Live Photo: the clip's first frame goes into the store as the picture
// does (and so fades in as one), then its frames follow on the clip's own
// clock, each through the store and the show's drawing (the same fit,
// border and blurred fill as a still). A plain clip ends as its last frame,
// after its length or VideoSeconds; a motion photo's clip plays at most
// kMotionMilliseconds and its still then stands for DelayTime.
#pragma once

#include <cstdint>
#include <string>

#include "picture/picture_store.h"
#include "platform/windows.h"

inline constexpr int64_t kMotionMilliseconds = 3000;

enum class ClipStep { kNone, kFrame, kEnded };

// For the picture about to be decoded (a DOS path, the store's fit target
// set): when it is a clip, or a still with a clip of its own or beside it
// and LivePhotos is on, starts the clip's worker, waits for its first frame
// while input is polled, and puts the frame into the store: true. False
// otherwise; *skip is then set when a clip could not be shown (one line on
// stderr says why) and the show should go on to the next picture.
bool BeginClipPicture(const std::string& path, PictureStore* store, HWND window, bool* skip);
// The store holds a clip's first frame that is not yet on the screen.
bool ClipPending();
// That frame goes onto the screen with the next present: the clip's clock
// starts from now (a virtual clock moves at the present itself).
void ClipAboutToShow();
// That frame is on the screen: the frames that follow it are due.
void StartClip();
bool ClipPlaying();
// kFrame: a frame is due now, to be drawn by one of the two below. kEnded:
// the clip is over.
ClipStep StepClip();
// The due frame straight onto the screen where the first frame's layout put
// the picture (right and bottom inclusive): when its rows went by the direct
// path, the display tables leave colours as they are and the frame is the
// picture's size. False: nothing drawn; it is to go through the store.
bool DrawClipFrame(HDC dc, const RECT& picture, bool directPath);
void PutClipFrame(PictureStore* store);
// The still that follows the clip (a motion photo's), or empty.
const std::string& ClipStill();
// The worker has a frame waiting.
bool ClipFrameReady();
// Milliseconds until the next frame is due; -1 when no clip plays.
int ClipFrameDueMilliseconds();
void StopClip();
