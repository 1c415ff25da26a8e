// The pieces the JPEG reader hands the library: an error manager whose fatal
// exit unwinds to the reader's recovery point, a source reading the open stream
// from its current position, the comment-marker handler and the progress hook.
#pragma once

#include <cstdio>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>

#include "decode/colour/conversion.h"
#include "decode/colour/beside.h"
#include "decode/gif/writer.h"
#include "decode/gif/writer_file.h"
#include "picture/picture_store.h"
#include "platform/windows.h"
#include "settings/settings.h"

// The reader's state during one decode; the library's callbacks reach it
// through client_data.
struct JpegDecodeState {
  PictureStore* store;
  HWND window;
  const Settings* settings;
  const char* path = "";
  int nextRow;
  GifCopyFile copy;
  GifWriter gif;
  // The embedded colour profile's conversion of full-colour rows (blue,
  // green, red) and of a colour map's entries.
  ColourConversion rowColour;
  ColourConversion mapColour;
  bool rowsConverted = false;
  bool mapConverted = false;
  std::unique_ptr<ConvertBeside> beside;  // converts the stored rows while decoding
  bool overBound = false;  // refused by the decoding bound, which said so
};

struct JpegFileSource {
  jpeg_source_mgr pub;
  FILE* file;
  JOCTET* buffer;  // from the library's permanent pool
  bool started;
  bool ended;  // the stream ran out; EOI markers stand in for the rest
};

struct JpegProgress {
  jpeg_progress_mgr pub;
  HWND window;
};

// Fatal errors go to DecodeGuard::Abort; messages are never shown.
void JpegInitErrors(jpeg_error_mgr* errors);
// Reads from the stream's current position; a missing end is read as EOI.
void JpegFileSourceInit(j_decompress_ptr cinfo, JpegFileSource* source, FILE* file);
// Comment marker bytes go to the decode state's store, zero bytes skipped.
void JpegWatchComments(j_decompress_ptr cinfo);
// Each progress report polls input through InputWatch::CheckAbort.
void JpegWatchProgress(j_decompress_ptr cinfo, JpegProgress* progress, HWND window);
