// Drive letters over host folders: the PIVORA_DRIVES mapping, the current
// drive with one current directory per drive, and the translation of DOS
// paths into host paths (matching names without regard to case on a miss).
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_internal.h"

namespace {

// Keeps one process-wide table of 26 drive slots, each with a host folder and its own current
// directory, and translates paths through it in both directions. The table is filled on first use
// from the mapping and the working directory. A DOS path is resolved to a drive index and a list
// of components, which are then joined onto the drive's root or onto its letter. HostPathOf reads
// the table without filling it, so a call that goes through Ready, such as ResolveDosPath, has to
// come first.
struct Drive {
  std::string root;               // host folder, no trailing '/' ("" for "/")
  std::vector<std::string> cwd;   // components below the root
  bool mapped = false;
};

struct DriveTable {
  std::array<Drive, 26> drives;
  int current = 2;
  bool ready = false;
};

DriveTable& Table() {
  static DriveTable table;
  return table;
}

// The host root becomes an empty string so that root + "/" + part never starts with two slashes.
std::string TrimRoot(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root == "/" ? std::string() : root;
}

// "C=/,D=/media/photos": later entries override earlier ones.
void ReadMapping(DriveTable& t) {
  t.drives = {};
  // Nothing below unmaps a drive, so C: stays usable as the fallback current drive.
  t.drives[2].mapped = true;  // C: is the host root unless said otherwise
  const char* env = std::getenv("PIVORA_DRIVES");
  std::string mapping = env ? env : "";
  size_t start = 0;
  // The bound includes the size itself, so an empty mapping makes one pass whose empty item is
  // skipped.
  while (start <= mapping.size()) {
    size_t comma = mapping.find(',', start);
    if (comma == std::string::npos) comma = mapping.size();
    std::string item = mapping.substr(start, comma - start);
    start = comma + 1;
    if (item.size() < 3 || item[1] != '=' || item[2] != '/') continue;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(item[0])));
    if (letter < 'A' || letter > 'Z') continue;
    Drive& d = t.drives[letter - 'A'];
    d.root = TrimRoot(item.substr(2));
    d.mapped = true;
  }
}

// The mapped drive whose folder holds the host path (the deepest), or -1.
int DriveHolding(const DriveTable& t, const std::string& hostPath, size_t* rootLength) {
  int best = -1;
  for (int i = 0; i < 26; ++i) {
    const Drive& d = t.drives[i];
    if (!d.mapped) continue;
    // The added "/" keeps "/media/photos2" from counting as under "/media/photos".
    const bool under =
        d.root.empty() || hostPath == d.root || hostPath.compare(0, d.root.size() + 1, d.root + "/") == 0;
    // Equal roots keep the lower letter, since only a longer root replaces the best so far.
    if (under && (best < 0 || d.root.size() > *rootLength)) {
      best = i;
      *rootLength = d.root.size();
    }
  }
  return best;
}

// Starts on the drive whose folder holds the working directory, else on C:
// at its root.
void PlaceAtWorkingDirectory(DriveTable& t) {
  t.current = 2;
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return;
  const std::string cwd = buf;
  size_t rootLength = 0;
  const int drive = DriveHolding(t, cwd, &rootLength);
  if (drive < 0) return;
  t.current = drive;
  // With D=/media/photos and a working directory of /media/photos/1999, the root length is 13 and
  // "/1999" leaves the one component 1999.
  t.drives[drive].cwd = SplitComponents(cwd.substr(rootLength));
}

DriveTable& Ready() {
  DriveTable& t = Table();
  if (!t.ready) {
    // The mapping has to be read first: placing the program searches the mapped roots, and reading
    // the mapping clears every current directory.
    ReadMapping(t);
    PlaceAtWorkingDirectory(t);
    t.ready = true;
  }
  return t;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDirectory(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// On a miss, each component is looked up without regard to case, as DOS
// names are; an unmatched component is kept as typed.
std::string MatchCase(const std::string& root, const std::vector<std::string>& parts) {
  std::string path = root;
  for (const std::string& part : parts) {
    std::string exact = path + "/" + part;
    struct stat st;
    // lstat lets a dangling link count as present. Once a component has no match, the folder below
    // it cannot be opened either, so the rest stays as typed.
    if (lstat(exact.c_str(), &st) != 0) {
      if (DIR* dir = opendir(path.empty() ? "/" : path.c_str())) {
        while (dirent* e = readdir(dir)) {
          if (strcasecmp(e->d_name, part.c_str()) == 0) {
            exact = path + "/" + e->d_name;
            break;
          }
        }
        closedir(dir);
      }
    }
    path = exact;
  }
  return path.empty() ? "/" : path;
}

}  // namespace

std::vector<std::string> SplitComponents(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    if (part == "..") {
      // At the root ".." is dropped, so "\..\A" gives just A.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char c : path) {
    if (IsSeparator(c)) flush();
    else part += c;
  }
  flush();
  return parts;
}

bool ResolveDosPath(const char* dosPath, ResolvedPath* out) {
  DriveTable& t = Ready();
  std::string path = dosPath ? dosPath : "";
  int drive = t.current;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    drive = std::toupper(static_cast<unsigned char>(path[0])) - 'A';
    path = path.substr(2);
  }
  if (!t.drives[drive].mapped) return false;
  std::string joined;
  // A relative path is joined to the current directory of its own drive before splitting, so a
  // leading ".." can climb it. With D: at 1999, "D:VIEW" gives 1999, VIEW, while "D:\VIEW" gives
  // VIEW alone.
  if (path.empty() || !IsSeparator(path[0])) {
    for (const std::string& part : t.drives[drive].cwd) joined += "/" + part;
    joined += "/";
  }
  joined += path;
  out->drive = drive;
  out->parts = SplitComponents(joined);
  return true;
}

std::string HostPathOf(const ResolvedPath& p) {
  const std::string& root = Table().drives[p.drive].root;
  std::string path = root;
  for (const std::string& part : p.parts) path += "/" + part;
  if (path.empty()) return "/";
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) return path;
  // A path that does not exist still comes back, so a caller can create the file under it.
  return MatchCase(root, p.parts);
}

std::string DosPathOf(const ResolvedPath& p) {
  std::string path(1, static_cast<char>('A' + p.drive));
  path += ":";
  for (const std::string& part : p.parts) path += "\\" + part;
  // Only a drive's root ends in a backslash: "C:\" but "C:\VIEW".
  if (p.parts.empty()) path += "\\";
  return path;
}

void ResetDrives() {
  // Refilling rereads the environment and forgets the current directory of every drive.
  Table().ready = false;
  Ready();
}

int GetCurrentDrive() { return Ready().current; }

BOOL SetCurrentDrive(int drive) {
  DriveTable& t = Ready();
  if (drive < 0 || drive >= 26 || !t.drives[drive].mapped) return FALSE;
  t.current = drive;
  return TRUE;
}

std::string GetCurrentDirectory() {
  DriveTable& t = Ready();
  return DosPathOf(ResolvedPath{t.current, t.drives[t.current].cwd});
}

BOOL ChangeDirectory(const char* dosPath) {
  ResolvedPath p;
  if (!dosPath || !*dosPath || !ResolveDosPath(dosPath, &p)) return FALSE;
  if (!IsDirectory(HostPathOf(p))) return FALSE;
  // Changes the directory of the path's drive without making that drive current. The components
  // keep the case typed, and HostPathOf matches them to the host's names on each use.
  Table().drives[p.drive].cwd = p.parts;
  return TRUE;
}

std::string HostPath(const char* dosPath) {
  ResolvedPath p;
  // An empty result means an unmapped drive; a drive at the host root gives "/".
  if (!ResolveDosPath(dosPath, &p)) return std::string();
  return HostPathOf(p);
}

std::string DosPathOfHost(const std::string& hostPath) {
  if (hostPath.empty() || hostPath[0] != '/') return std::string();
  size_t rootLength = 0;
  const int drive = DriveHolding(Ready(), hostPath, &rootLength);
  if (drive < 0) return std::string();
  return DosPathOf(ResolvedPath{drive, SplitComponents(hostPath.substr(rootLength))});
}

std::string FullDosPath(const char* dosPath) {
  ResolvedPath p;
  if (!ResolveDosPath(dosPath, &p)) return std::string();
  return DosPathOf(p);
}

std::string WindowsDirectoryHost() {
  std::string dir;
  const char* home = std::getenv("PIVORA_HOME");
  if (home && *home) {
    dir = home;
  } else {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* user = std::getenv("HOME");
    // With neither variable set, HOME missing as well gives "/.config/pivora".
    dir = (xdg && *xdg) ? std::string(xdg) : std::string(user ? user : "") + "/.config";
    dir += "/pivora";
  }
  // Create each missing level; failures show later as failed reads/writes.
  for (size_t i = 1; i <= dir.size(); ++i) {
    // Starting at 1 skips the leading slash: "/a/b" makes "/a", then "/a/b". For a level that
    // already exists, mkdir just fails and changes nothing.
    if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0700);
  }
  return dir;
}
