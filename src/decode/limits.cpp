// The decoding-work bound and its one line on stderr.
#include "decode/decode_bound.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace {

thread_local std::string decodingPath;

// Once per file, however often the show comes back to it.
void SayOverBound(const std::string& path, uint64_t bytes) {
  static std::mutex guard;
  static std::set<std::string> said;
  std::lock_guard<std::mutex> lock(guard);
  if (!said.insert(path).second) return;
  std::fprintf(stderr, "pivora: %s: a picture of %llu MB decoded, over the %llu MB a picture may take; not shown\n",
               path.empty() ? "(picture)" : path.c_str(), static_cast<unsigned long long>(bytes / 1000000),
               static_cast<unsigned long long>(kMaxDecodedBytes / 1000000));
}

}  // namespace

uint64_t DecodedBytes(uint64_t rows, uint64_t rowBytes, uint64_t passes) {
  uint64_t bytes = 0;
  if (__builtin_mul_overflow(rows, rowBytes, &bytes) || __builtin_mul_overflow(bytes, passes, &bytes))
    return UINT64_MAX;
  return bytes;
}

bool DecodeWithinBound(uint64_t decodedBytes, const char* path) {
  if (decodedBytes <= kMaxDecodedBytes) return true;
  SayOverBound(path ? path : decodingPath, decodedBytes);
  return false;
}

const char* DecodingPath() { return decodingPath.c_str(); }

void SetDecodingPath(const char* path) { decodingPath = path ? path : ""; }
