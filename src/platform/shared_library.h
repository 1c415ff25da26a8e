// Libraries the program opens only when it first needs them, so that a show
// that never meets such a picture neither maps them nor pays for their
// start-up: LoadLibrary and GetProcAddress over the host's loader.
#pragma once

#include "platform/windows.h"

typedef void* HMODULE;
typedef void (*FARPROC)();

// The library of that file name (searched as the host's loader does), opened
// once and kept for the process; nullptr when it cannot be opened.
HMODULE LoadLibrary(const char* fileName);
// An entry point of a loaded library; nullptr when it has none by that name.
FARPROC GetProcAddress(HMODULE module, const char* name);
