// Path splitting and joining, the PATH search, and file opening and reading
// through DOS paths.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/memory_file.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsRegularFile(const std::string& host) {
  struct stat st;
  return !host.empty() && stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// PATH entries are separated by ';' or ':', except the colon of a drive
// letter ("C:\VIEW;/usr/bin" and "/usr/bin:C:\VIEW" both give two).
std::vector<std::string> PathEntries(const std::string& path) {
  std::vector<std::string> entries;
  std::string entry;
  for (char c : path) {
    const bool driveColon = c == ':' && entry.size() == 1 && std::isalpha(static_cast<unsigned char>(entry[0]));
    if ((c == ';' || c == ':') && !driveColon) {
      if (!entry.empty()) entries.push_back(entry);
      entry.clear();
    } else {
      entry += c;
    }
  }
  if (!entry.empty()) entries.push_back(entry);
  return entries;
}

}  // namespace

PathParts SplitPath(const char* dosPath) {
  PathParts parts;
  std::string path = dosPath ? dosPath : "";
  if (path.size() >= 2 && path[1] == ':') {
    parts.drive = path.substr(0, 2);
    path = path.substr(2);
  }
  size_t slash = path.size();
  while (slash > 0 && !IsSeparator(path[slash - 1])) --slash;
  parts.dir = path.substr(0, slash);
  const std::string file = path.substr(slash);
  const size_t dot = file.rfind('.');
  parts.name = dot == std::string::npos ? file : file.substr(0, dot);
  parts.ext = dot == std::string::npos ? std::string() : file.substr(dot);
  return parts;
}

std::string MakePath(const std::string& drive, const std::string& dir, const std::string& name,
                     const std::string& ext) {
  std::string path;
  if (!drive.empty()) path += drive.substr(0, 1) + ":";
  path += dir;
  if (!dir.empty() && !IsSeparator(dir.back())) path += "\\";
  path += name;
  if (!ext.empty() && ext[0] != '.') path += ".";
  path += ext;
  return path;
}

std::string SearchPath(const char* name) {
  if (!name || !*name) return std::string();
  const std::string file = name;
  if (file.find_first_of("*?") != std::string::npos) return std::string();
  if (IsRegularFile(HostPath(name))) return FullDosPath(name);
  const char* env = std::getenv("PATH");
  for (const std::string& dir : PathEntries(env ? env : "")) {
    std::string candidate = dir;
    if (!IsSeparator(candidate.back())) candidate += "\\";
    candidate += file;
    if (IsRegularFile(HostPath(candidate.c_str()))) return FullDosPath(candidate.c_str());
  }
  return std::string();
}

FILE* DosOpen(const char* dosPath, const char* mode) {
  const std::string host = HostPath(dosPath);
  if (host.empty()) return nullptr;
  if (FILE* memory = OpenMemoryFile(host, mode)) return memory;
  struct stat st;
  // Directories open under Linux but read as errors; refuse them at once.
  if (stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
  return std::fopen(host.c_str(), mode);
}

UINT _lread(FILE* file, void* buffer, UINT count) {
  if (!file) return static_cast<UINT>(-1);
  // Through the stream, not its descriptor: the driver's probe leaves bytes
  // in the stream's buffer and the descriptor's position past them. Large
  // reads go straight to the descriptor once the buffer is drained.
  const size_t got = std::fread(buffer, 1, count, file);
  if (got == 0 && std::ferror(file)) return static_cast<UINT>(-1);
  return static_cast<UINT>(got);
}
