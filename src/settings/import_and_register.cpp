// Legacy import from the WIN.INI section "Corvanta" and registration of the
// picture types with the viewer CORVANTA.EXE when it is on the search path.
#include "settings/import_and_register.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/windows.h"
#include "settings/profile_store.h"

namespace {

const char kClass[] = "Corvanta";
const char kOpenCommandKey[] = "Corvanta\\shell\\open\\command";
const char kPrintCommandKey[] = "Corvanta\\shell\\print\\command";

bool KeyExists(const char* key) {
  char value[80];
  LONG size = sizeof value;
  return RegQueryValue(HKEY_CLASSES_ROOT, key, value, &size) == ERROR_SUCCESS;
}

void SetText(const char* key, const char* text) {
  RegSetValue(HKEY_CLASSES_ROOT, key, REG_SZ, text, static_cast<DWORD>(std::strlen(text)));
}

// A path with a blank is quoted so the shell takes it as one word.
std::string CommandPath(const std::string& path) {
  return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

}  // namespace

void ImportLegacySettings() {
  if (KeyExists(kClass)) return;
  SetText(kClass, "Corvanta Settings");
  // A key that WIN.INI lacks is written empty only where our own INI file
  // lacks it too, so the import never blanks a value already set there.
  const char kAbsent[] = "\x01";
  for (const char* key : {"RootDirectory", "DelayTime", "EnableJPG", "EnableGIF", "EnableBMP"}) {
    char value[80];
    GetProfileString(kClass, key, kAbsent, value, sizeof value);
    if (std::strcmp(value, kAbsent) == 0) {
      char current[80];
      ProfileStore::ReadString(key, kAbsent, current, IniFile);
      if (std::strcmp(current, kAbsent) != 0) continue;
      value[0] = '\0';
    }
    ProfileStore::WriteString(key, value, IniFile);
  }
}

void RegisterFileTypes() {
  if (KeyExists(kOpenCommandKey)) return;
  const std::string viewer = SearchPath("CORVANTA.EXE");
  if (viewer.empty()) return;
  const std::string open = CommandPath(viewer) + " %1";
  const std::string print = CommandPath(viewer) + " -p %1";
  // A command cut to 79 characters would name the wrong file: register nothing.
  if (print.size() > 79) return;
  for (const char* ext : {".GIF", ".BMP", ".DIB", ".JPG", ".SLI"}) SetText(ext, kClass);
  SetText(kOpenCommandKey, open.c_str());
  SetText(kPrintCommandKey, print.c_str());
}
