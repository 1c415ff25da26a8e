// Whole-file reads and atomic rewrites for the small text files the
// platform keeps (profiles, the registration database, the show's place): a
// crash leaves either the old file or the new one, never a mix, and the
// temporary of a writer that is gone is removed by the next writer. Every file is opened
// without blocking and checked on its descriptor, so a FIFO or device put in
// a file's place can neither hang nor flood the program.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/memory_file.h"

namespace {

// One line per path and reason, however many keys are read or written.
void WarnOnce(const std::string& hostPath, const char* reason) {
  static std::set<std::string> said;
  if (said.insert(hostPath + '\n' + reason).second) std::fprintf(stderr, "pivora: %s: %s\n", hostPath.c_str(), reason);
}

FileStamp StampFrom(const struct stat& st) {
  return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string FolderOf(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : hostPath.substr(0, slash));
}

void SyncFolderOf(const std::string& hostPath) {
  const int fd = open(FolderOf(hostPath).c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The last steps of every replacement: the data on disk, the name swapped
// while the descriptor (and its lock) is still held, the folder's entry on
// disk. The temporary file is removed on failure.
bool CommitTemporary(int fd, const std::string& temp, const std::string& target, FileStamp* stamp) {
  bool ok = fsync(fd) == 0 && rename(temp.c_str(), target.c_str()) == 0;
  struct stat st;
  if (ok && stamp && fstat(fd, &st) == 0) *stamp = StampFrom(st);
  if (!ok) unlink(temp.c_str());
  ok = (close(fd) == 0) && ok;
  if (!ok) return false;
  SyncFolderOf(target);
  return true;
}

// The file a chain of links ends at (relative targets read from the link's
// folder); the path itself when it is no link. A dangling link gives the
// missing target, which the write then makes.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0) return path;
    target[n] = '\0';
    path = target[0] == '/' ? std::string(target) : FolderOf(path) + "/" + target;
  }
  return path;
}

// Read-only by its mode, even for a user (root) whom the kernel would let write.
bool ReadOnly(const std::string& hostPath, const struct stat& st) {
  return (st.st_mode & 0222) == 0 || access(hostPath.c_str(), W_OK) != 0;
}

// A temporary file of a writer that is gone: nobody holds its lock. Checked
// again after locking that the name still means the file locked, since a
// writer that finished may have renamed it away and another made the name anew.
void RemoveIfAbandoned(const std::string& temp) {
  const int fd = open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat held, named;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
      lstat(temp.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
    unlink(temp.c_str());
  close(fd);
}

// Writers of one target at once: a process per monitor at most. Every name is
// checked for an abandoned file before each write, so the count stays small.
enum : int { kReplacementNames = 16 };

std::string ReplacementName(const std::string& target, int n) { return target + ".~" + std::to_string(n); }

}  // namespace

int OpenRegularFile(const std::string& hostPath) {
  const int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

FILE* DosOpenRegular(const char* dosPath) {
  const std::string host = HostPath(dosPath);
  if (host.empty()) return nullptr;
  if (FILE* memory = OpenMemoryFile(host, "rb")) return memory;
  const int fd = OpenRegularFile(host);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "rb");
  if (!file) close(fd);
  return file;
}

int DuplicateFileDescriptor(FILE* file) {
  const int fd = fileno(file);
  return fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
}

bool ReadFileAt(int fd, uint64_t offset, uint8_t* out, uint64_t size) {
  for (uint64_t done = 0; done < size;) {
    const ssize_t got = pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<uint64_t>(got);
  }
  return true;
}

void CloseFileDescriptor(int fd) {
  if (fd >= 0) close(fd);
}

bool StampOf(const std::string& hostPath, FileStamp* stamp) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *stamp = StampFrom(st);
  return true;
}

ReadResult ReadWholeFile(const std::string& hostPath, std::string* text, FileStamp* stamp) {
  const int fd = OpenRegularFile(hostPath);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
    WarnOnce(hostPath, errno == EINVAL ? "not a regular file; defaults used" : "cannot be read; defaults used");
    return ReadResult::Refused;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && st.st_size <= kMaxSettingsFileBytes;
  std::string all;
  // Read to the end: a file may say one size and hold another.
  char buffer[65536];
  while (ok) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    all.append(buffer, static_cast<size_t>(n));
    ok = static_cast<long long>(all.size()) <= kMaxSettingsFileBytes;
  }
  close(fd);
  if (!ok) {
    WarnOnce(hostPath, "larger than 16 MB or unreadable; defaults used");
    return ReadResult::Refused;
  }
  if (stamp) *stamp = StampFrom(st);
  *text = std::move(all);
  return ReadResult::Read;
}

namespace {

// The temporary made under the first free name, exclusively and never through
// a link, after the temporaries of writers that are gone were removed.
bool OpenReplacement(ReplacementFile* replacement, const std::string& targetHostPath, unsigned mode) {
  *replacement = ReplacementFile{};
  if (targetHostPath.empty()) return false;
  for (int n = 0; n < kReplacementNames; ++n) RemoveIfAbandoned(ReplacementName(targetHostPath, n));
  for (int n = 0; n < kReplacementNames; ++n) {
    std::string temp = ReplacementName(targetHostPath, n);
    // Made exclusively: never reuse a name another writer holds.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) continue;
    // Lost to a cleaner that took the new file for an abandoned one: it removes it.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      continue;
    }
    FILE* file = fdopen(fd, "wb");
    if (!file) {
      unlink(temp.c_str());
      close(fd);
      return false;
    }
    *replacement = ReplacementFile{file, temp, targetHostPath};
    return true;
  }
  return false;
}

bool CommitReplacement(ReplacementFile* replacement, FileStamp* stamp) {
  if (!replacement->file) return false;
  FILE* file = replacement->file;
  replacement->file = nullptr;
  if (std::fflush(file) != 0) {
    unlink(replacement->tempPath.c_str());
    std::fclose(file);
    return false;
  }
  // The descriptor, with the lock, outlives the stream for the sync and the rename.
  const int fd = dup(fileno(file));
  if (fd < 0) unlink(replacement->tempPath.c_str());
  std::fclose(file);
  if (fd < 0) return false;
  return CommitTemporary(fd, replacement->tempPath, replacement->targetPath, stamp);
}

// The text under the name, through a temporary beside it renamed over it.
// A file that cannot be written (a full disk, a quota) says so once: the
// settings or the show's place would otherwise be lost without a word.
bool ReplaceWithText(const std::string& target, const std::string& text, unsigned mode, FileStamp* stamp) {
  ReplacementFile replacement;
  bool written = OpenReplacement(&replacement, target, mode);
  int error = errno;
  // The mode asked for, whatever the umask.
  if (written && (fchmod(fileno(replacement.file), mode) != 0 || !WriteAll(fileno(replacement.file), text))) {
    error = errno;
    ReplacementDiscard(&replacement);
    written = false;
  } else if (written) {
    errno = 0;
    written = CommitReplacement(&replacement, stamp);
    error = errno;
  }
  if (!written) WarnOnce(target, (std::string("not written: ") + (error ? std::strerror(error) : "failed")).c_str());
  return written;
}

// A link whose target exists and is no regular file (a device, a FIFO): left
// alone like the thing itself would be.
bool LinkToSpecialFile(const std::string& hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace

namespace {
bool (*endRequestedCheck)() = nullptr;
}  // namespace

void SetEndRequestedCheck(bool (*check)()) { endRequestedCheck = check; }

bool EndRequested() { return endRequestedCheck && endRequestedCheck(); }

bool WriteFileAtomically(const std::string& hostPath, const std::string& text, unsigned mode, FileStamp* stamp) {
  const std::string target = FollowLinks(hostPath);
  // Keep the mode of an existing file; a new one gets the mode asked for.
  struct stat st;
  mode_t fileMode = mode;
  if (lstat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      WarnOnce(hostPath, "not a regular file; left as it is");
      return false;
    }
    if (ReadOnly(target, st)) {
      WarnOnce(hostPath, "read-only; left as it is");
      return false;
    }
    fileMode = st.st_mode & 07777;
  }
  return ReplaceWithText(target, text, fileMode, stamp);
}

ReadResult ReadStateFile(const std::string& hostPath, std::string* text) {
  struct stat st;
  if (lstat(hostPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && !LinkToSpecialFile(hostPath)) {
    WarnOnce(hostPath, "a link, not the program's own file; not followed, and replaced on the next write");
    return ReadResult::Missing;
  }
  return ReadWholeFile(hostPath, text);
}

bool WriteStateFile(const std::string& hostPath, const std::string& text, unsigned mode) {
  struct stat st;
  mode_t fileMode = mode;
  if (lstat(hostPath.c_str(), &st) == 0) {
    const bool link = S_ISLNK(st.st_mode);
    if ((link && LinkToSpecialFile(hostPath)) || (!link && !S_ISREG(st.st_mode))) {
      WarnOnce(hostPath, "not a regular file; left as it is");
      return false;
    }
    if (!link && ReadOnly(hostPath, st)) {
      WarnOnce(hostPath, "read-only; left as it is");
      return false;
    }
    if (!link) fileMode = st.st_mode & 07777;
  }
  // The rename replaces the name itself: a link there becomes a regular file.
  return ReplaceWithText(hostPath, text, fileMode, nullptr);
}

bool ReplacementOpen(ReplacementFile* replacement, const std::string& targetHostPath) {
  return OpenReplacement(replacement, targetHostPath, 0666);
}

bool ReplacementCommit(ReplacementFile* replacement) { return CommitReplacement(replacement, nullptr); }

void ReplacementDiscard(ReplacementFile* replacement) {
  if (!replacement->file) return;
  // Removed while its lock is held, so the name cannot be another writer's yet.
  unlink(replacement->tempPath.c_str());
  std::fclose(replacement->file);
  replacement->file = nullptr;
}
