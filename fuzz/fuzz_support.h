// Shared set-up of the fuzz targets. The reader targets (one per picture
// format) each pass their bytes to FuzzDecode, which runs them through the
// decode driver and the real picture store; the text targets write theirs
// into the private Windows directory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/settings.h"

// The private Windows directory of a fuzz process (on tmpfs where there is
// one, since every profile write syncs), set as PIVORA_HOME and removed at exit.
const char* FuzzHome();
// Writes the bytes as the named file in FuzzHome().
void WriteHomeFile(const char* name, const uint8_t* data, size_t size);

// Pixels a reader target lets an input declare. A reader whose work follows
// the declared size rather than the input's length (run-length BMP rows go on
// to the last row after the data ends; JPEG pads a short scan) would spend
// seconds on a few hundred bytes; such inputs are skipped.
constexpr uint64_t kFuzzMaxPixels = uint64_t{1} << 18;

// Decodes the bytes as a picture file with the given settings (the store
// fitting pictures to the window with FullResolution as they say), lays the
// picture out in a small window, turned by Rotate, and fetches every row of
// it, and reads every stored row in one checked sweep. The bytes reach the driver as a
// memory-backed file, so nothing goes to disk, and the process claims 64 KB
// of free memory, so the store stays small and sub-samples larger pictures.
int FuzzDecode(const uint8_t* data, size_t size, const Settings& settings);
// Depth-24 defaults, as LoadSettings gives them with no INI file.
Settings FuzzDefaultSettings();
// The one-call photo readers' targets: the file is the head (unless the
// input already has the format's own start) and the input; the last byte
// picks the border colour and whether colour profiles are converted; the
// process claims 4 MB of free memory, so the readers' budget (a quarter)
// bounds the declared pictures.
int FuzzDecodePhoto(const uint8_t* data, size_t size, const uint8_t* head, size_t headSize, bool hasOwnStart);
