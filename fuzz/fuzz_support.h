// Shared set-up of the reader fuzz targets: one store for the process, each
// input written to a temporary file and decoded through DecodePicture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/settings.h"

// The private Windows directory of a fuzz process (on tmpfs where there is
// one, since every profile write syncs), set as PIVORA_HOME and removed at exit.
const char* FuzzHome();
// Writes the bytes as the named file in FuzzHome().
void WriteHomeFile(const char* name, const uint8_t* data, size_t size);

// Decodes the bytes as a picture file with the given settings; then lays the
// picture out and fetches every row so that each stored byte is touched.
int FuzzDecode(const uint8_t* data, size_t size, const Settings& settings);
// Depth-24 defaults, as LoadSettings gives them with no INI file.
Settings FuzzDefaultSettings();
