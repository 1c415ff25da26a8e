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

// Times a profile file has been parsed since the program started.
int ProfileParseCount();
