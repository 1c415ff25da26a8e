// The profile store: named values in the program's INI section or under
// "Corvanta\license\" in the registration database, always through 80-byte
// buffers, with numbers parsed the way "%d" and "%ld" read them.
#include "settings/profile_store.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/windows.h"
#include "settings/run_settings.h"

char gApplicationName[20];
char gIniFileName[80];

namespace {

const int kBufferSize = 80;
const char kLicenseKey[] = "Corvanta\\license\\";

void CopyCut(char* out, const char* text) {
  std::snprintf(out, kBufferSize, "%s", text ? text : "");
}

// Leading blanks, an optional sign and at least one digit, as "%d" wants;
// digits stop at the first non-digit. Values beyond [low, high] are clamped.
bool ParseNumber(const char* text, long long low, long long high, long long* value) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  long long v = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    if (v <= high + 1) v = v * 10 + (*p - '0');  // stop growing once out of range
  }
  if (negative) v = -v;
  *value = v < low ? low : (v > high ? high : v);
  return true;
}

}  // namespace

int ProfileStore::ReadString(const char* name, const char* defaultText, char* out, ProfileTarget target) {
  if (target == IniFile) {
    if (const char* given = RunSetting(name)) {
      CopyCut(out, given);
      return static_cast<int>(std::strlen(out));
    }
    return GetPrivateProfileString(gApplicationName, name, defaultText, out, kBufferSize, gIniFileName);
  }
  char key[kBufferSize];
  std::snprintf(key, sizeof key, "%s%s", kLicenseKey, name);
  LONG size = kBufferSize;
  if (RegQueryValue(HKEY_CLASSES_ROOT, key, out, &size) != ERROR_SUCCESS) CopyCut(out, defaultText);
  return static_cast<int>(std::strlen(out));
}

int ProfileStore::WriteString(const char* name, const char* text, ProfileTarget target) {
  if (target == IniFile && RunSetting(name)) return 1;  // the file keeps the user's value
  if (target == IniFile) return WritePrivateProfileString(gApplicationName, name, text, gIniFileName);
  char key[kBufferSize];
  std::snprintf(key, sizeof key, "%s%s", kLicenseKey, name);
  return RegSetValue(HKEY_CLASSES_ROOT, key, REG_SZ, text, static_cast<DWORD>(std::strlen(text)));
}

namespace {

// The value read as a number within [lowest, highest], else the default.
long long ReadNumber(const char* name, long long defaultValue, long long lowest, long long highest,
                     ProfileTarget target) {
  char text[kBufferSize];
  ProfileStore::ReadString(name, "", text, target);
  long long value = defaultValue;
  ParseNumber(text, lowest, highest, &value);
  return value;
}

}  // namespace

int16_t ProfileStore::ReadInt(const char* name, int16_t defaultValue, ProfileTarget target) {
  return static_cast<int16_t>(ReadNumber(name, defaultValue, INT16_MIN, INT16_MAX, target));
}

int32_t ProfileStore::ReadLong(const char* name, int32_t defaultValue, ProfileTarget target) {
  return static_cast<int32_t>(ReadNumber(name, defaultValue, INT32_MIN, INT32_MAX, target));
}

int ProfileStore::WriteInt(const char* name, int16_t value, ProfileTarget target) {
  char text[kBufferSize];
  std::snprintf(text, sizeof text, "%d", value);
  return WriteString(name, text, target);
}

int ProfileStore::WriteLong(const char* name, int32_t value, ProfileTarget target) {
  char text[kBufferSize];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  return WriteString(name, text, target);
}

// 0x5A is printable-safe enough and never turns a byte into zero: a byte
// equal to the mask is left as it is.
void ScramblePassword(char* text) {
  const unsigned char mask = 0x5A;
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
    if (*p != mask) *p = static_cast<unsigned char>(*p ^ mask);
  }
}
