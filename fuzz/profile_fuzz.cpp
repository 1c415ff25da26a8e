// Fuzz target of the profile (INI) reader and writer: the input becomes
// WIN.INI in a private Windows directory; sections and keys named in it are
// read, one value is written, read back, then the key and the section are
// removed. Values the writes did not aim at must not move.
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
constexpr int kBigBuffer = 4096;
constexpr char kFile[] = "WIN.INI";
constexpr char kDefault[] = "\x01(default)";


std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// Printable ASCII without spaces at either end: such a text must survive a
// write and a read unchanged.
bool PlainText(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return s.empty() || (s.front() != ' ' && s.back() != ' ');
}

// A section or key name that reads back as itself: not empty, and nothing
// that would end a section name, start a value, or make a comment.
bool PlainName(const std::string& s) {
  return !s.empty() && PlainText(s) && s.find_first_of("=[]") == std::string::npos && s[0] != ';';
}

struct Names {
  std::vector<std::string> sections{"Pivora"};
  std::vector<std::string> keys{"Delay"};
};

// Section and key names as the file spells them, so the reads hit.
Names NamesFrom(const std::string& text) {
  Names names;
  size_t start = 0;
  while (start < text.size() && (names.sections.size() < 5 || names.keys.size() < 5)) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    const std::string line = Trim(text.substr(start, nl - start));
    start = nl + 1;
    const size_t close = line.find(']');
    const size_t eq = line.find('=');
    if (!line.empty() && line[0] == '[' && close != std::string::npos && names.sections.size() < 5) {
      names.sections.push_back(Trim(line.substr(1, close - 1)));
    } else if (eq != std::string::npos && names.keys.size() < 5) {
      names.keys.push_back(Trim(line.substr(0, eq)));
    }
  }
  return names;
}

// Reads one value through a buffer of exactly `size` bytes, so a write past
// it is caught; checks the count and the zero, touches every byte.
std::string Read(const std::string& section, const std::string& key, int size, bool viaWinIni) {
  std::vector<char> out(static_cast<size_t>(size));
  const int n = viaWinIni ? GetProfileString(section.c_str(), key.c_str(), kDefault, out.data(), size)
                          : GetPrivateProfileString(section.c_str(), key.c_str(), kDefault, out.data(), size, kFile);
  if (n < 0 || n > size - 1 || out[n] != '\0') __builtin_trap();
  unsigned sum = 0;
  for (int i = 0; i <= n; ++i) sum += static_cast<unsigned char>(out[i]);
  volatile unsigned sink = sum;
  (void)sink;
  return std::string(out.data(), static_cast<size_t>(n));
}

// The key list of a section: names each ended by a zero, then one more zero.
void ListKeys(const std::string& section, int size) {
  std::vector<char> out(static_cast<size_t>(size));
  const int n = GetPrivateProfileString(section.c_str(), nullptr, kDefault, out.data(), size, kFile);
  if (size < 2) {
    if (n != 0) __builtin_trap();
    return;
  }
  if (n < 0 || n > size - 2 || out[n] != '\0' || out[n + 1] != '\0') __builtin_trap();
  unsigned sum = 0;
  for (int i = 0; i < n + 2; ++i) sum += static_cast<unsigned char>(out[i]);
  volatile unsigned sink = sum;
  (void)sink;
}

struct Probe {
  std::string section, key, value;
};

std::vector<Probe> ReadAll(const Names& names) {
  std::vector<Probe> probes;
  for (const std::string& s : names.sections)
    for (const std::string& k : names.keys) probes.push_back({s, k, Read(s, k, kBigBuffer, probes.size() % 2)});
  return probes;
}

// A short buffer gives the start of the value, cut to size - 1 bytes.
void CheckCut(const Probe& p, int size) {
  const std::string cut = Read(p.section, p.key, size, false);
  if (p.value.size() >= kBigBuffer - 1) return;
  if (cut != p.value.substr(0, static_cast<size_t>(size - 1))) __builtin_trap();
}

bool Same(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Every probe outside the touched section (and key, when given) is unchanged.
void CheckOthers(const std::vector<Probe>& before, const std::string& section, const std::string* key) {
  const std::vector<Probe> after = [&] {
    std::vector<Probe> now;
    for (const Probe& p : before) now.push_back({p.section, p.key, Read(p.section, p.key, kBigBuffer, false)});
    return now;
  }();
  for (size_t i = 0; i < before.size(); ++i) {
    const Probe& p = before[i];
    if (Same(p.section, section) && (!key || Same(p.key, *key))) continue;
    if (after[i].value != p.value) __builtin_trap();
  }
}

std::string Slice(const uint8_t* data, size_t size, size_t from, size_t length) {
  if (from >= size) return std::string();
  const std::string s(reinterpret_cast<const char*>(data) + from, std::min(length, size - from));
  return s.substr(0, s.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  WriteHomeFile(kFile, data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Names names = NamesFrom(text);
  const std::vector<Probe> before = ReadAll(names);
  static const int kSizes[] = {0, 1, 2, 3, 8, 40};
  for (size_t i = 0; i < before.size(); i += 3) CheckCut(before[i], kSizes[(i / 3) % 6] + 1);
  for (size_t i = 0; i < names.sections.size(); ++i) ListKeys(names.sections[i], kSizes[i % 6]);
  ListKeys(names.sections.back(), kBigBuffer);
  if (GetPrivateProfileString("Pivora", "Delay", kDefault, nullptr, 0, kFile) != 0) __builtin_trap();

  // The write: a section and key from the file (or new ones), a value cut
  // from the input's end, so line breaks and odd bytes reach it too.
  const uint8_t pick = size ? data[size - 1] : 0;
  const std::string section = (pick & 0x80) ? "New Section" : names.sections[pick % names.sections.size()];
  const std::string key = (pick & 0x40) ? "NewKey" : names.keys[(pick >> 3) % names.keys.size()];
  const std::string value = Slice(data, size, size > 48 ? size - 48 : 0, 47);
  if (!WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), kFile)) __builtin_trap();
  const bool plain = PlainName(section) && PlainName(key);
  if (plain && PlainText(value) && value.size() < 79 && Read(section, key, kBigBuffer, true) != value)
    __builtin_trap();
  if (plain) CheckOthers(before, section, &key);

  // Removing the key, then the whole section, leaves every other value alone.
  const std::vector<Probe> written = ReadAll(names);
  if (!WritePrivateProfileString(section.c_str(), key.c_str(), nullptr, kFile)) __builtin_trap();
  CheckOthers(written, section, &key);
  const std::vector<Probe> removed = ReadAll(names);
  if (!WritePrivateProfileString(section.c_str(), nullptr, nullptr, kFile)) __builtin_trap();
  CheckOthers(removed, section, nullptr);
  return 0;
}
