// Fuzz target of the registration database: the input becomes REG.DAT in a
// private Windows directory; key paths named in it are queried through
// buffers of several sizes, one value is set and read back, and keys the set
// did not aim at must keep their values.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/windows.h"

namespace {

constexpr size_t kMaxInput = 16 * 1024;  // each call rereads the whole file


// Key paths as the file spells them (before the tab), and their parents.
std::vector<std::string> PathsFrom(const std::string& text) {
  std::vector<std::string> paths{"", ".pvr", "pivora\\shell\\open\\command"};
  size_t start = 0;
  while (start < text.size() && paths.size() < 10) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    const std::string line = text.substr(start, nl - start);
    start = nl + 1;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) continue;
    const std::string path = line.substr(0, tab).c_str();  // the calls see up to a zero
    paths.push_back(path);
    const size_t slash = path.rfind('\\');
    if (slash != std::string::npos) paths.push_back(path.substr(0, slash));
  }
  return paths;
}

// The path as the database keys it: empty components dropped.
std::string Normalised(const std::string& s) {
  std::string path, part;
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

struct Probe {
  std::string path;
  LONG result;
  std::string value;
};

// Asks for the size, then reads through a buffer of exactly that size and
// through shorter ones, each of which must give the start of the value.
Probe Query(const std::string& path) {
  LONG needed = 0;
  const LONG result = RegQueryValue(HKEY_CLASSES_ROOT, path.c_str(), nullptr, &needed);
  if (result != ERROR_SUCCESS) return {path, result, std::string()};
  if (needed < 1 || needed > (1 << 20)) __builtin_trap();
  std::vector<char> full(static_cast<size_t>(needed));
  LONG size = needed;
  if (RegQueryValue(HKEY_CLASSES_ROOT, path.c_str(), full.data(), &size) != ERROR_SUCCESS || size != needed ||
      full[size - 1] != '\0')
    __builtin_trap();
  const std::string value(full.data(), static_cast<size_t>(size - 1));
  for (LONG cut : {1, 2, 5}) {
    if (cut >= needed) break;
    std::vector<char> out(static_cast<size_t>(cut));
    LONG got = cut;
    if (RegQueryValue(HKEY_CLASSES_ROOT, path.c_str(), out.data(), &got) != ERROR_SUCCESS || got != cut ||
        out[cut - 1] != '\0' || std::memcmp(out.data(), value.data(), cut - 1) != 0)
      __builtin_trap();
  }
  return {path, result, value};
}

std::vector<Probe> QueryAll(const std::vector<std::string>& paths) {
  std::vector<Probe> probes;
  for (const std::string& p : paths) probes.push_back(Query(p));
  return probes;
}

std::string Slice(const uint8_t* data, size_t size, size_t from, size_t length) {
  if (from >= size) return std::string();
  const std::string s(reinterpret_cast<const char*>(data) + from, std::min(length, size - from));
  return s.substr(0, s.find('\0'));
}

// The set value reads back exactly, every key on its path now exists, and
// every key read before that is not the one set kept its value.
void CheckSet(const std::vector<Probe>& before, const std::string& path, const std::string& stored) {
  const Probe got = Query(path);
  if (got.result != ERROR_SUCCESS || got.value != stored) __builtin_trap();
  for (size_t i = 0; i < path.size(); ++i)
    if (path[i] == '\\' && Query(path.substr(0, i)).result != ERROR_SUCCESS) __builtin_trap();
  for (const Probe& p : before) {
    if (p.result != ERROR_SUCCESS || strcasecmp(Normalised(p.path).c_str(), path.c_str()) == 0) continue;
    const Probe now = Query(p.path);
    if (now.result != ERROR_SUCCESS || now.value != p.value) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  WriteHomeFile("REG.DAT", data, size);
  const std::vector<std::string> paths = PathsFrom(std::string(reinterpret_cast<const char*>(data), size));
  const std::vector<Probe> before = QueryAll(paths);
  LONG none = 0;
  if (RegQueryValue(nullptr, "x", nullptr, &none) != ERROR_BADKEY) __builtin_trap();

  // The set: a path from the file, perhaps one level deeper, with a value
  // cut from the input's end and a length that may cut it again.
  const uint8_t pick = size ? data[size - 1] : 0;
  std::string path = paths[pick % paths.size()];
  if (pick & 0x80) path += "\\Sub\\\\Key\\";
  const std::string text = Slice(data, size, size > 64 ? size - 64 : 0, 63);
  const DWORD length = (pick & 0x40) ? pick % 32 : 0xFFFFFFFFu;
  const LONG result = RegSetValue(HKEY_CLASSES_ROOT, path.c_str(), REG_SZ, text.c_str(), length);
  const std::string key = Normalised(path);
  if (result != (key.empty() ? ERROR_BADKEY : ERROR_SUCCESS)) __builtin_trap();
  if (!key.empty()) CheckSet(before, key, text.substr(0, std::min<size_t>(text.size(), length)));
  if (RegSetValue(HKEY_CLASSES_ROOT, "x", REG_SZ, nullptr, 0) != ERROR_CANTWRITE) __builtin_trap();
  return 0;
}
