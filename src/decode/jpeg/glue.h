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
  // CMYK to sRGB, of rows or of a colour map's entries (ColorProfiles).
  CmykConversion cmykColour;
  bool cmykConverted = false;
  std::unique_ptr<ConvertBeside> beside;  // converts the stored rows while decoding
  bool overBound = false;  // refused by the decoding bound, which said so
  int mostScans = 0;       // the scans the file may have (0 before its header)
};

// A file's scans at most. Each scan walks every block of the picture, even
// one that codes nothing, so a small file of many empty scans costs many
// passes over a large picture (1,500 over 18000 x 18000 took half a
// minute). Encoders need few: the library's own progression has 10 scans
// for colour, 6 for grey; the most searching optimisers of progressive
// scripts stay under 30. A file gets 100 scans, and fewer when the picture
// is large: scans times blocks at most 200 million (under a second of
// empty scans on one core), never fewer than 16. libjpeg-turbo's tools take an
// option to limit scans for the same reason.
constexpr int kMostScans = 100;
constexpr int kFewestMostScans = 16;
constexpr uint64_t kMostScanBlocks = 200'000'000;
// The limit for a picture of this many blocks (all components).
int JpegMostScans(uint64_t blocks);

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
