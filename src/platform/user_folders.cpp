// The user's pictures folder as the desktop names it: XDG_PICTURES_DIR from
// the environment or user-dirs.dirs, else ~/Pictures, else the home folder;
// the image folder of xscreensaver's preferences; the home folder at the
// start of a path.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/dos.h"

namespace {

bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* user = getpwuid(getuid());
  return user && user->pw_dir ? user->pw_dir : "/";
}

// A value of user-dirs.dirs: "$HOME/Pictures" or an absolute path, quoted.
std::string ExpandHome(std::string value, const std::string& home) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
  return value;
}

std::string FromUserDirs(const std::string& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string file = (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const std::string key = "XDG_PICTURES_DIR=";
    if (line.rfind(key, 0) == 0) return ExpandHome(line.substr(key.size()), home);
  }
  return "";
}

}  // namespace

std::string UserPicturesFolder() {
  const std::string home = HomeFolder();
  const char* env = std::getenv("XDG_PICTURES_DIR");
  std::string named = env && *env ? ExpandHome(env, home) : FromUserDirs(home);
  // The desktop sets it to the home folder itself when pictures have no folder.
  if (IsFolder(named)) return named;
  if (IsFolder(home + "/Pictures")) return home + "/Pictures";
  return home;
}

std::string ExpandHomeFolder(const std::string& path) {
  for (const char* prefix : {"${HOME}", "$HOME", "~"}) {
    const size_t n = std::char_traits<char>::length(prefix);
    if (path.compare(0, n, prefix) != 0) continue;
    if (path.size() > n && path[n] != '/') continue;  // ~user, $HOMEDIR
    return HomeFolder() + path.substr(n);
  }
  return path;
}

std::string SaverHostPicturesFolder() {
  const char* window = std::getenv("XSCREENSAVER_WINDOW");
  if (!window || !*window) return "";
  std::ifstream in(HomeFolder() + "/.xscreensaver");
  for (std::string line; std::getline(in, line);) {
    const std::string key = "imageDirectory:";
    if (line.rfind(key, 0) != 0) continue;
    const size_t start = line.find_first_not_of(" \t", key.size());
    const size_t end = line.find_last_not_of(" \t\r");
    if (start == std::string::npos) return "";
    // A feed's address is no folder; IsFolder refuses it.
    const std::string folder = ExpandHomeFolder(line.substr(start, end - start + 1));
    return IsFolder(folder) ? folder : "";
  }
  return "";
}
