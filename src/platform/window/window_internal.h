// Private links between the window records and the message queue of the
// window layer; not for use outside src/platform/window/.
#pragma once

#include "platform/window/window.h"

// Forgets queued messages addressed to a window that is going away.
void DropMessagesFor(HWND hwnd);
void ClearMessageQueue();
