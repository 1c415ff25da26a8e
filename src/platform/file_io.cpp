// Whole-file reads and atomic rewrites for the small text files the
// platform keeps (profiles, the registration database): a crash leaves
// either the old file or the new one, never a mix.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/dos.h"
#include "platform/dos_internal.h"

namespace {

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

void SyncFolderOf(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : hostPath.substr(0, slash));
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The last steps of every replacement: the data on disk, the name swapped,
// the folder's entry on disk.
bool CommitTemporary(int fd, const std::string& temp, const std::string& target) {
  bool ok = fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  if (ok) ok = rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  SyncFolderOf(target);
  return true;
}

}  // namespace

bool ReadWholeFile(const std::string& hostPath, std::string* text) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

bool WriteFileAtomically(const std::string& hostPath, const std::string& text, unsigned mode) {
  // Keep the mode of an existing file; a new one gets the mode asked for.
  struct stat st;
  const mode_t fileMode = stat(hostPath.c_str(), &st) == 0 ? (st.st_mode & 07777) : mode;
  std::string temp = hostPath + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  if (fchmod(fd, fileMode) != 0 || !WriteAll(fd, text)) {
    close(fd);
    unlink(temp.c_str());
    return false;
  }
  return CommitTemporary(fd, temp, hostPath);
}

bool ReplacementOpen(ReplacementFile* replacement, const std::string& targetHostPath) {
  *replacement = ReplacementFile{};
  if (targetHostPath.empty()) return false;
  for (int n = 0; n < 100; ++n) {
    std::string temp = targetHostPath + ".~" + std::to_string(n);
    // "x": never reuse a name another writer holds.
    if (FILE* file = std::fopen(temp.c_str(), "wbx")) {
      *replacement = ReplacementFile{file, temp, targetHostPath};
      return true;
    }
  }
  return false;
}

bool ReplacementCommit(ReplacementFile* replacement) {
  if (!replacement->file) return false;
  FILE* file = replacement->file;
  replacement->file = nullptr;
  if (std::fflush(file) != 0) {
    std::fclose(file);
    unlink(replacement->tempPath.c_str());
    return false;
  }
  // The descriptor outlives the stream for the sync.
  const int fd = dup(fileno(file));
  std::fclose(file);
  if (fd < 0) {
    unlink(replacement->tempPath.c_str());
    return false;
  }
  return CommitTemporary(fd, replacement->tempPath, replacement->targetPath);
}

void ReplacementDiscard(ReplacementFile* replacement) {
  if (!replacement->file) return;
  std::fclose(replacement->file);
  replacement->file = nullptr;
  unlink(replacement->tempPath.c_str());
}
