#include "platform/memory_file.h"

#include <cstring>
#include <map>
#include <vector>

namespace {

std::map<std::string, std::vector<char>>& Files() {
  static std::map<std::string, std::vector<char>> files;
  return files;
}

}  // namespace

void SetMemoryFile(const std::string& hostPath, const void* data, size_t size) {
  std::vector<char>& bytes = Files()[hostPath];
  // assign() keeps the capacity, so a caller that replaces the bytes for
  // every input does not allocate each time.
  bytes.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
}

void RemoveMemoryFile(const std::string& hostPath) { Files().erase(hostPath); }

FILE* OpenMemoryFile(const std::string& hostPath, const char* mode) {
  if (Files().empty() || !mode || mode[0] != 'r' || std::strchr(mode, '+')) return nullptr;
  const auto found = Files().find(hostPath);
  if (found == Files().end()) return nullptr;
  std::vector<char>& bytes = found->second;
  // fmemopen wants a buffer even for an empty file.
  static char empty;
  return fmemopen(bytes.empty() ? &empty : bytes.data(), bytes.size(), mode);
}
