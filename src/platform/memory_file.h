// Files held in memory: bytes registered under a host path are what opening
// that path for reading gives (DosOpen answers a stream over them), so a
// caller that feeds many files through the decode driver writes none to disk.
// Lookups (SearchPath) still look at the disk, so the path must name an
// existing regular file; its own bytes are not read while the registration
// stands. Unlike a disk file, the stream refuses a seek past its end.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Keeps a copy of the bytes under the host path, in place of earlier ones.
void SetMemoryFile(const std::string& hostPath, const void* data, size_t size);
void RemoveMemoryFile(const std::string& hostPath);
// A stream over the bytes registered under the host path; null when none are
// or when the mode would write.
FILE* OpenMemoryFile(const std::string& hostPath, const char* mode);
