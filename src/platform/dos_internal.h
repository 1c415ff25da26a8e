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

// Replaces the file with the text: temporary file in the same folder, fsync,
// rename, fsync of the folder. The file gets the given mode when created.
bool WriteFileAtomically(const std::string& hostPath, const std::string& text, unsigned mode);
// Whole file as text; false when it cannot be read.
bool ReadWholeFile(const std::string& hostPath, std::string* text);
