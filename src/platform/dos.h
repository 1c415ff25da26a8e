// DOS file services over the host file system: drive letters mapped to host
// folders (PIVORA_DRIVES, C: is / by default), a current drive with one current
// directory per drive, path splitting, the PATH search and the sorted
// directory search. DOS paths use '\' or '/'; long names are kept whole.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/windows.h"

// Drives are numbered from 0 for A:. The mapping is read from PIVORA_DRIVES
// ("C=/,D=/media/photos") on first use; ResetDrives() reads it again and puts
// the process back on C: in the host's working directory (tests use it).
void ResetDrives();
int GetCurrentDrive();            // 0 = A:
BOOL SetCurrentDrive(int drive);  // FALSE when the drive is not mapped
// The current directory of the current drive, as "C:\PICS" (root "C:\").
std::string GetCurrentDirectory();
// Changes the current directory of the drive the path names (or the current
// drive); the current drive itself does not change. FALSE when it does not exist.
BOOL ChangeDirectory(const char* dosPath);

// The host path a DOS path stands for, resolved against the drive's current
// directory; empty when its drive is not mapped.
std::string HostPath(const char* dosPath);
// The DOS path of a host path, on the drive whose folder holds it (the
// deepest); empty when no drive does.
std::string DosPathOfHost(const std::string& hostPath);
// The user's pictures folder (host path): XDG_PICTURES_DIR (environment or
// user-dirs.dirs) when it exists, else ~/Pictures when it exists, else home.
std::string UserPicturesFolder();
// A path with a leading "~", "~/", "$HOME" or "${HOME}" made to start at the home folder; any other path as it is.
std::string ExpandHomeFolder(const std::string& path);
// Under xscreensaver (XSCREENSAVER_WINDOW set): the image folder of its
// preferences (imageDirectory in ~/.xscreensaver) when that is a folder;
// else empty.
std::string SaverHostPicturesFolder();
// The full DOS path ("C:\DIR\NAME.EXT") of a DOS path.
std::string FullDosPath(const char* dosPath);

struct PathParts {
  std::string drive;  // "C:" or empty
  std::string dir;    // ends with a separator, or empty
  std::string name;
  std::string ext;  // from the last dot, dot included, or empty
};
PathParts SplitPath(const char* dosPath);
std::string MakePath(const std::string& drive, const std::string& dir, const std::string& name,
                     const std::string& ext);

// Looks for the file name first in the current directory, then in each
// directory of the PATH variable in order (';' or ':' separated). Returns the
// full DOS path, or empty when not found or the name has wildcards.
std::string SearchPath(const char* name);

// Directory search. Attribute bits as in DOS.
enum : unsigned { A_NORMAL = 0x00, A_RDONLY = 0x01, A_HIDDEN = 0x02, A_SYSTEM = 0x04, A_VOLID = 0x08, A_SUBDIR = 0x10,
                  A_ARCH = 0x20 };
struct FindEntry {
  std::string name;
  unsigned attrib = 0;
};
struct DirectorySearch {
  std::vector<FindEntry> entries;
  size_t next = 0;
};
// pattern: a DOS path whose name part may be "*.*" (all) or a name with
// wildcards ('*', '?', matched without regard to case). Entries are sorted by
// name (byte order). As under DOS, directories (A_SUBDIR), hidden entries
// (name starting ".") and system entries (virtual file-system mount points,
// anything neither a regular file nor a directory) are returned only when
// attrib holds their bits; "." and ".." are never returned. Returns FALSE
// when the directory cannot be read or nothing matches.
BOOL FindFirst(const char* pattern, unsigned attrib, DirectorySearch* search, FindEntry* entry);
BOOL FindNext(DirectorySearch* search, FindEntry* entry);

// What makes a folder itself, whatever path or link leads to it.
struct FolderId {
  unsigned long long device = 0, inode = 0;
  auto operator<=>(const FolderId&) const = default;
};
// The folder a DOS path names (links followed); false when it is none.
bool GetFolderId(const char* dosPath, FolderId* id);

// Opens a DOS path with fopen's modes.
FILE* DosOpen(const char* dosPath, const char* mode);
// Opens an existing regular file for reading without ever blocking: the open
// itself does not wait, the type is checked on the open descriptor, then the
// descriptor blocks again. A FIFO, device or folder is refused, even one put
// in place after an earlier check. Returns the descriptor, or -1.
int OpenRegularFile(const std::string& hostPath);
// The same for a DOS path, as a stream for binary reading; null when refused.
FILE* DosOpenRegular(const char* dosPath);
// A descriptor of its own on an open stream's file, so another thread can read
// it without moving the stream; -1 for a stream without one (bytes in memory).
int DuplicateFileDescriptor(FILE* file);
// Reads size bytes at offset from a descriptor, whatever the stream does;
// false when the file gives fewer. CloseFileDescriptor lets it go.
bool ReadFileAt(int fd, uint64_t offset, uint8_t* out, uint64_t size);
void CloseFileDescriptor(int fd);
// Reads a block of the file at the stream's position. Returns bytes read,
// 0 at end, or (UINT)-1 on error.
UINT _lread(FILE* file, void* buffer, UINT count);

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

// Whether the program is being ended (a signal taken, not yet acted on):
// long work before the first window, such as parsing a settings file of
// millions of lines, asks between its parts and gives up. The host's signal
// handling sets the check; without one the answer is no.
void SetEndRequestedCheck(bool (*check)());
bool EndRequested();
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

// The program's own state files in the settings folder (the show's place,
// the registration database) are never followed through a link: a user's
// link there may point anywhere, even at a file the program must not touch.
// Reading a link is refused with a line on stderr and reads as missing;
// writing replaces the name itself, through a temporary beside it and a
// rename, so a link there becomes a regular file and its target is left as
// it was. A link to something that is no regular file (a device, a FIFO) is
// refused and left alone, as that thing itself would be.
ReadResult ReadStateFile(const std::string& hostPath, std::string* text);
bool WriteStateFile(const std::string& hostPath, const std::string& text, unsigned mode);

// A file written beside its target under a temporary name (TARGET.~N, made
// exclusively) and renamed over the target only when complete, flushed and
// synced, so a half-written file never replaces an earlier one. Host paths.
struct ReplacementFile {
  FILE* file = nullptr;  // null: none open
  std::string tempPath;
  std::string targetPath;
};
// A temporary file of the same target left by a writer that is gone (killed
// before it could remove it) is removed first: each writer holds a lock on
// its temporary file for as long as it lives.
bool ReplacementOpen(ReplacementFile* replacement, const std::string& targetHostPath);
// Syncs, closes and renames over the target; false on failure (the temporary
// file is then removed).
bool ReplacementCommit(ReplacementFile* replacement);
// Closes and removes the temporary file; the target is left as it was.
void ReplacementDiscard(ReplacementFile* replacement);

// The Windows directory: $PIVORA_HOME, else ${XDG_CONFIG_HOME:-~/.config}/pivora,
// created on first use. Returned as a host path.
std::string WindowsDirectoryHost();

// The program's cache folder (host path): $XDG_CACHE_HOME/pivora, else
// $PIVORA_HOME/cache when a settings folder of its own is given, else
// ~/.cache/pivora; created (mode 0700) on first use. Empty when none can be had.
std::string CacheFolderHost();
// What a name is, links not followed.
enum class NameKind { Missing, Regular, Folder, Link, Special };
NameKind KindOfName(const std::string& hostPath);
// Renames the name itself (a link, a folder, whatever it is) to the name
// with the suffix, replacing a file set aside before; false with a line on
// stderr when it cannot.
bool SetFileAside(const std::string& hostPath, const std::string& suffix);
// Removes a regular file or a link (never what it points to); true when the
// name is gone.
bool RemoveRegularFile(const std::string& hostPath);
