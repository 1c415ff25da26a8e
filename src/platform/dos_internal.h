// Helpers shared by the platform's DOS, profile and registration files:
// resolved DOS paths and the atomic rewrite of a small text file.
#pragma once

#include <string>
#include <vector>

struct ResolvedPath {
  int drive = 2;                   // 0 = A:
  std::vector<std::string> parts;  // components below the drive's root
};

// Splits on '\' and '/', dropping "." and resolving "..".
std::vector<std::string> SplitComponents(const std::string& path);
// False when the path's drive is not mapped.
bool ResolveDosPath(const char* dosPath, ResolvedPath* out);
std::string HostPathOf(const ResolvedPath& p);
std::string DosPathOf(const ResolvedPath& p);

// Which version of a file a reader saw: a change made in place moves the
// modification time or the size, a replacement changes the inode.
struct FileStamp {
  unsigned long long device = 0, inode = 0;
  long long size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of the file a path names (links followed); false when there is
// no regular file there.
bool StampOf(const std::string& hostPath, FileStamp* stamp);

// Profiles and the registration database are read whole; larger ones are refused.
constexpr long long kMaxSettingsFileBytes = 16ll << 20;

enum class ReadResult { Read, Missing, Refused };
// The whole file as text. Refused (with a line on stderr, once per path): not
// a regular file, larger than kMaxSettingsFileBytes, or unreadable; the
// caller then keeps its defaults and must not write the file over.
ReadResult ReadWholeFile(const std::string& hostPath, std::string* text, FileStamp* stamp = nullptr);

// Replaces the file with the text: temporary file in the same folder, fsync,
// rename, fsync of the folder. A link is written through: its target is
// replaced, in the target's folder, and the link stays. A file whose mode
// makes it read-only, or that is not a regular file, is left untouched (with
// a line on stderr). The file gets the given mode when created; stamp, when
// asked, receives the written file's.
bool WriteFileAtomically(const std::string& hostPath, const std::string& text, unsigned mode,
                         FileStamp* stamp = nullptr);

// Times a profile file has been parsed since the program started.
int ProfileParsesForTesting();
