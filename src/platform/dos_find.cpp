// The DOS directory search: the whole directory is read, filtered by
// pattern and attribute, and sorted by name before the first entry is handed
// out. Folders of virtual file systems count as system entries: their mount
// points, and any folder whose file system is of such a kind, so that a link
// into /proc (or a walk of /proc itself, where every process's cwd and root
// lead back into the whole tree) goes no further.
#include <dirent.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/dos.h"
#include "platform/dos_internal.h"

namespace {

bool IsVirtualFileSystem(const std::string& type) {
  static const std::set<std::string> kinds = {
      "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "debugfs", "tracefs",
      "pstore", "bpf", "configfs", "fusectl", "mqueue", "hugetlbfs", "binfmt_misc", "autofs", "efivarfs",
      "rpc_pipefs", "nsfs", "selinuxfs"};
  return kinds.count(type) > 0;
}

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// "\040" and the like stand for blanks and other bytes in mountinfo.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && IsOctal(s[i + 1]) && IsOctal(s[i + 2]) && IsOctal(s[i + 3])) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Read once: the host folders where a virtual file system is mounted.
const std::set<std::string>& VirtualMountPoints() {
  static const std::set<std::string> points = [] {
    std::set<std::string> found;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string field, mountPoint;
      for (int i = 0; i < 5 && fields >> field; ++i) mountPoint = field;
      while (fields >> field && field != "-") {
      }
      std::string type;
      if (fields >> type && IsVirtualFileSystem(type)) found.insert(Unescape(mountPoint));
    }
    return found;
  }();
  return points;
}

bool IsVirtualKind(const struct statfs& fs) {
  static const unsigned long kKinds[] = {PROC_SUPER_MAGIC,  SYSFS_MAGIC,     DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC,
                                         CGROUP2_SUPER_MAGIC, SECURITYFS_MAGIC, DEBUGFS_MAGIC,     TRACEFS_MAGIC,
                                         PSTOREFS_MAGIC,    BPF_FS_MAGIC,    BINFMTFS_MAGIC,     EFIVARFS_MAGIC,
                                         NSFS_MAGIC,        SELINUX_MAGIC,   0x62656570 /* configfs */,
                                         0x65735543 /* fusectl */, 0x19800202 /* mqueue */};
  for (unsigned long kind : kKinds)
    if (static_cast<unsigned long>(fs.f_type) == kind) return true;
  return false;
}

// A folder reached through a link, by the kind of file system it is on; one
// that is gone by now counts too. tmpfs is not among the kinds (/tmp is one),
// so /dev is named: in a container it is often a plain tmpfs.
bool OnVirtualFileSystem(const std::string& host) {
  struct statfs fs;
  return host == "/dev" || statfs(host.c_str(), &fs) != 0 || IsVirtualKind(fs);
}

char Fold(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// '*' any run, '?' one character, letters without regard to case; "*.*"
// matches every name, dotted or not, as under DOS.
bool Matches(const char* pattern, const char* name) {
  if (*pattern == '\0') return *name == '\0';
  if (*pattern == '*') {
    if (pattern[1] == '.' && pattern[2] == '*' && pattern[3] == '\0') return true;
    for (const char* n = name;; ++n) {
      if (Matches(pattern + 1, n)) return true;
      if (*n == '\0') return false;
    }
  }
  if (*name == '\0') return false;
  if (*pattern != '?' && Fold(*pattern) != Fold(*name)) return false;
  return Matches(pattern + 1, name + 1);
}

// The entry type comes from readdir where the file system gives it, so a walk
// of a large tree costs no stat per file; links and unknown types are stat'ed.
// A folder in a virtual file system's folder is of that system too.
unsigned Attributes(int dirFd, const dirent* e, const std::string& host, bool inVirtual) {
  unsigned attrib = 0;
  unsigned char type = e->d_type;
  const bool link = type == DT_LNK;
  if (type == DT_UNKNOWN || link) {
    struct stat st;
    if (fstatat(dirFd, e->d_name, &st, 0) != 0) return A_SYSTEM;  // dangling link and the like
    type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
  }
  if (type == DT_DIR) {
    attrib |= A_SUBDIR;
    const bool virtualFolder = link ? OnVirtualFileSystem(host) : inVirtual || host == "/dev";
    if (virtualFolder || VirtualMountPoints().count(host)) attrib |= A_SYSTEM;
  } else if (type != DT_REG) {
    attrib |= A_SYSTEM;
  }
  if (e->d_name[0] == '.') attrib |= A_HIDDEN;
  return attrib;
}

}  // namespace

BOOL FindFirst(const char* pattern, unsigned attrib, DirectorySearch* search, FindEntry* entry) {
  search->entries.clear();
  search->next = 0;
  const PathParts parts = SplitPath(pattern);
  const std::string namePattern = parts.name + parts.ext;
  std::string host = HostPath((parts.drive + (parts.dir.empty() ? "." : parts.dir)).c_str());
  if (host.empty()) return FALSE;
  DIR* dir = opendir(host.c_str());
  if (!dir) return FALSE;
  if (host.back() != '/') host += '/';
  const unsigned hiddenBits = A_HIDDEN | A_SYSTEM | A_SUBDIR;
  struct statfs fs;
  const bool inVirtual = fstatfs(dirfd(dir), &fs) == 0 && IsVirtualKind(fs);
  while (dirent* e = readdir(dir)) {
    const char* name = e->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    if (name[0] == '.' && !(attrib & A_HIDDEN)) continue;
    if (!Matches(namePattern.c_str(), name)) continue;
    FindEntry found{name, 0};
    found.attrib = Attributes(dirfd(dir), e, host + name, inVirtual);
    // An entry with a special bit shows only when the search asks for every one it has.
    if ((found.attrib & hiddenBits & ~attrib) != 0) continue;
    search->entries.push_back(std::move(found));
  }
  closedir(dir);
  std::sort(search->entries.begin(), search->entries.end(),
            [](const FindEntry& a, const FindEntry& b) { return a.name < b.name; });
  return FindNext(search, entry);
}

BOOL FindNext(DirectorySearch* search, FindEntry* entry) {
  if (search->next >= search->entries.size()) return FALSE;
  *entry = search->entries[search->next++];
  return TRUE;
}

bool GetFolderId(const char* dosPath, FolderId* id) {
  const std::string host = HostPath(dosPath);
  struct stat st;
  if (host.empty() || stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  *id = FolderId{st.st_dev, st.st_ino};
  return true;
}
