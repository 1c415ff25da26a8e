// The blurred fill drawn behind the picture in place of the border colour,
// when Background asks for it, on true-colour displays whose rows go by the
// direct path (dithered and palette screens keep their border).
#pragma once

#include "platform/windows.h"

// Once the store is laid out and the display palette built: puts the fill
// over the client rectangle. False when it does not apply or cannot be had.
bool DrawBlurredFill(HDC dc, const RECT& client, const RECT& picture, bool directPath);
