// The registration database under HKEY_CLASSES_ROOT, kept in REG.DAT in the
// Windows directory: one line per key, "path<TAB>value", with tabs, line
// breaks and '%' written as %XX. Key paths match without regard to case.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/windows.h"

namespace {

const char kHeader[] = "PIVORA-REGISTRATION 1";

struct RegKey {
  std::string path;  // components joined by '\'
  std::string value;
};

std::string DatabasePath() { return WindowsDirectoryHost() + "/REG.DAT"; }

std::string Escape(const std::string& s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x20 || c == '%' || c == 0x7F) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A database that cannot be read reads as empty; lines that do not parse are
// dropped. refused: it is there but no file to read (or too large), and must
// not be written over.
std::vector<RegKey> Load(bool* refused = nullptr) {
  std::vector<RegKey> keys;
  std::string text;
  const ReadResult result = ReadStateFile(DatabasePath(), &text);
  if (refused) *refused = result == ReadResult::Refused;
  if (result != ReadResult::Read) return keys;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    const std::string line = text.substr(start, nl - start);
    start = nl + 1;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) continue;
    keys.push_back(RegKey{Unescape(line.substr(0, tab)), Unescape(line.substr(tab + 1))});
  }
  return keys;
}

bool Save(const std::vector<RegKey>& keys) {
  std::string text = std::string(kHeader) + "\n";
  for (const RegKey& k : keys) text += Escape(k.path) + "\t" + Escape(k.value) + "\n";
  return WriteStateFile(DatabasePath(), text, 0600);
}

// "a\\b\" and "A\B" name the same key.
std::string Normalise(const char* subKey) {
  std::string path;
  std::string part;
  const std::string s = subKey ? subKey : "";
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '\\') {
      if (!part.empty()) path += (path.empty() ? "" : "\\") + part;
      part.clear();
    } else {
      part += s[i];
    }
  }
  return path;
}

RegKey* Find(std::vector<RegKey>& keys, const std::string& path) {
  for (RegKey& k : keys) {
    if (strcasecmp(k.path.c_str(), path.c_str()) == 0) return &k;
  }
  return nullptr;
}

}  // namespace

LONG RegQueryValue(HKEY key, const char* subKey, char* value, LONG* size) {
  if (key != HKEY_CLASSES_ROOT) return ERROR_BADKEY;
  std::vector<RegKey> keys = Load();
  const std::string path = Normalise(subKey);
  std::string text;
  if (!path.empty()) {
    const RegKey* found = Find(keys, path);
    if (!found) return ERROR_BADKEY;
    text = found->value;
  }
  if (!size) return ERROR_SUCCESS;
  if (!value || *size <= 0) {
    *size = static_cast<LONG>(text.size() + 1);
    return ERROR_SUCCESS;
  }
  // A value longer than the buffer is cut to fit, as the profile reads are.
  const size_t n = std::min(text.size(), static_cast<size_t>(*size - 1));
  std::memcpy(value, text.data(), n);
  value[n] = '\0';
  *size = static_cast<LONG>(n + 1);
  return ERROR_SUCCESS;
}

// Creates the key and every key along its path; length cuts the text.
LONG RegSetValue(HKEY key, const char* subKey, DWORD type, const char* data, DWORD length) {
  if (key != HKEY_CLASSES_ROOT) return ERROR_BADKEY;
  if (type != REG_SZ || !data) return ERROR_CANTWRITE;
  const std::string path = Normalise(subKey);
  if (path.empty()) return ERROR_BADKEY;
  bool refused = false;
  std::vector<RegKey> keys = Load(&refused);
  if (refused) return ERROR_CANTWRITE;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '\\') continue;
    const std::string prefix = path.substr(0, i);
    if (!Find(keys, prefix)) keys.push_back(RegKey{prefix, std::string()});
  }
  const size_t n = std::min(std::strlen(data), static_cast<size_t>(length));
  Find(keys, path)->value.assign(data, n);
  return Save(keys) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}
