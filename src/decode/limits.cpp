// The limits and their one line on stderr.
#include "decode/limits.h"

#include <algorithm>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "decode/notes.h"
#include "platform/system.h"
#include "platform/windows.h"

namespace {

// Decides whether a picture may be decoded, by two tests: the bytes its samples expand to against
// a fixed bound, and the memory it needs against a budget worked out afresh from free memory.
// PictureFits runs both. A refusal comes back as false, and the caller must then stop.
constexpr uint64_t kMaxDecodeMemory = 1ull << 30;

thread_local std::string decodingPath;

// Once per file, however often the show comes back to it.
void SayOverBound(const std::string& path, uint64_t bytes) {
  // Paths are kept per thread but this set is shared by all of them, so the lock covers both
  // lookup and insert.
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
  // Saturating makes an overflowing size fail the bound instead of wrapping to a small one that
  // passes.
  if (__builtin_mul_overflow(rows, rowBytes, &bytes) || __builtin_mul_overflow(bytes, passes, &bytes))
    return UINT64_MAX;
  return bytes;
}

bool DecodeWithinBound(uint64_t decodedBytes, const char* path) {
  if (decodedBytes <= kMaxDecodedBytes) return true;
  SayOverBound(path ? path : decodingPath, decodedBytes);
  return false;
}

// The pointer holds only until this thread next calls SetDecodingPath.
const char* DecodingPath() { return decodingPath.c_str(); }

void SetDecodingPath(const char* path) { decodingPath = path ? path : ""; }

uint64_t DecodeBudgetBytes() {
  // A quarter of 0 gives the full 1 GiB, not a budget that refuses everything.
  const uint64_t quarter = static_cast<uint64_t>(GetFreeSpace(0)) / 4;
  return quarter > 0 ? std::min(quarter, kMaxDecodeMemory) : kMaxDecodeMemory;
}

bool DecodeFitsBudget(uint64_t width, uint64_t height, uint64_t libraryBytesPerPixel, const char* path) {
  // Sides are checked first: 32767 x 32767 stays below 2^30, which leaves the product ample room
  // in 64 bits.
  const bool fits = width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
                    width * height * libraryBytesPerPixel <= DecodeBudgetBytes();
  if (!fits) SayAboutPicture(path, "needs more memory than a picture may take; not shown");
  return fits;
}

bool PictureFits(uint64_t width, uint64_t height, uint64_t samplesPerPixel, uint64_t memoryBytesPerPixel,
                 const char* path) {
  // The work test comes first, so a picture over both limits is reported only for that one.
  return DecodeWithinBound(DecodedBytes(height, width * samplesPerPixel), path) &&
         DecodeFitsBudget(width, height, memoryBytesPerPixel, path);
}

namespace {
unsigned decodeThreads = 0;
}  // namespace

unsigned DecodeThreads() { return decodeThreads ? decodeThreads : static_cast<unsigned>(UsableProcessors()); }

void SetDecodeThreads(unsigned threads) { decodeThreads = threads; }
