// The decode driver and the reader entry points. A reader gets the open file
// positioned at the picture data, returns 1 (finished, possibly partly) or 0
// (abandoned through its DecodeGuard recovery point), and never closes it.
#pragma once

#include <cstdio>

#include "picture/picture_store.h"
#include "platform/windows.h"
#include "settings/settings.h"

// A picture that takes longer than the decode clock's budget (see
// DecodeClock) gets the placeholder and a line on stderr.
int DecodePicture(const char* path, PictureStore* store, HWND window, const Settings* settings);
// Decodes abandoned inside a library (input, an ending signal, or the time
// budget came first) that still run on their workers. While there are any,
// the program must end with EndProcessNow, not through exit handlers: the
// libraries must not be torn down under them, and waiting for them would
// hold the window and the host.
int AbandonedDecodes();
int MakePlaceholderPicture(PictureStore* store);

int DecodeBmp(FILE* file, PictureStore* store, HWND window);
int DecodeGif(FILE* file, PictureStore* store, HWND window);
int DecodeJpeg(FILE* file, PictureStore* store, HWND window, const Settings* settings, const char* path);
// Settings give the border colour that alpha is composited over, and
// ColorProfiles; path names the file in a line about a damaged profile.
int DecodePng(FILE* file, PictureStore* store, HWND window, const Settings* settings, const char* path = nullptr);
// The one-call libraries, decoding on a worker thread while input is polled;
// settings give the border colour, AutoOrient (WebP's EXIF) and ColorProfiles.
int DecodeHeif(FILE* file, PictureStore* store, HWND window, const Settings* settings, const char* path);
int DecodeWebp(FILE* file, PictureStore* store, HWND window, const Settings* settings, const char* path);
int DecodeJxl(FILE* file, PictureStore* store, HWND window, const Settings* settings, const char* path);
