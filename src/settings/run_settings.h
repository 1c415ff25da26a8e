// Settings given on the launcher's command line for one run. Reads of such
// an INI key answer the given value, and writes of it leave the file as it
// is, so a saver host's choices never replace the user's own.
#pragma once

#include <string>

void SetRunSetting(const std::string& key, const std::string& value);
// The value given for the key (letter case ignored), or null.
const char* RunSetting(const char* key);
void ClearRunSettings();
