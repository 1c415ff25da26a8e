// The program's cache folder and the checks its files need before a library
// opens them: what kind of thing a name is (never following a link), setting
// a file aside under another name.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dos.h"

std::string CacheFolderHost() {
  std::string dir;
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* pivoraHome = std::getenv("PIVORA_HOME");
  const char* home = std::getenv("HOME");
  if (xdg && *xdg && xdg[0] == '/') dir = std::string(xdg) + "/pivora";
  // A run with its own settings folder (tests, portable use) keeps its cache there too.
  else if (pivoraHome && *pivoraHome) dir = std::string(pivoraHome) + "/cache";
  else if (home && *home) dir = std::string(home) + "/.cache/pivora";
  else return "";
  for (size_t i = 1; i <= dir.size(); ++i)
    if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0700);
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  return dir;
}

NameKind KindOfName(const std::string& hostPath) {
  struct stat st;
  if (lstat(hostPath.c_str(), &st) != 0) return NameKind::Missing;
  if (S_ISLNK(st.st_mode)) return NameKind::Link;
  if (S_ISDIR(st.st_mode)) return NameKind::Folder;
  if (S_ISREG(st.st_mode)) return NameKind::Regular;
  return NameKind::Special;
}

bool SetFileAside(const std::string& hostPath, const std::string& suffix) {
  const std::string aside = hostPath + suffix;
  // An older file set aside makes room; anything else there stays and the
  // name is refused.
  const NameKind there = KindOfName(aside);
  if (there == NameKind::Regular || there == NameKind::Link) unlink(aside.c_str());
  if (rename(hostPath.c_str(), aside.c_str()) == 0) return true;
  std::fprintf(stderr, "pivora: %s cannot be set aside\n", hostPath.c_str());
  return false;
}

bool RemoveRegularFile(const std::string& hostPath) {
  const NameKind kind = KindOfName(hostPath);
  if (kind != NameKind::Regular && kind != NameKind::Link) return kind == NameKind::Missing;
  return unlink(hostPath.c_str()) == 0;
}
