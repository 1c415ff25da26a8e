// Named values in the program's INI file section or under
// "Corvanta\license\" in the registration database, through 80-byte buffers.
#pragma once

#include <cstdint>

enum ProfileTarget { IniFile = 0, RegistrationDatabase = 1 };

struct ProfileStore {
  static int ReadString(const char* name, const char* defaultText, char* out, ProfileTarget target);
  static int WriteString(const char* name, const char* text, ProfileTarget target);
  static int16_t ReadInt(const char* name, int16_t defaultValue, ProfileTarget target);
  static int32_t ReadLong(const char* name, int32_t defaultValue, ProfileTarget target);
  static int WriteInt(const char* name, int16_t value, ProfileTarget target);
  static int WriteLong(const char* name, int32_t value, ProfileTarget target);
};

// Program-wide names set by LoadSettings.
extern char gApplicationName[20];
extern char gIniFileName[80];

// Legacy reversible form of the password; turns stored text into clear text
// and back, in place.
void ScramblePassword(char* text);
