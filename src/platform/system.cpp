// Kernel odds and ends: the clock in whole seconds, the program's random
// generator and the free-memory figure, each replaceable by tests.
#include "platform/system.h"

#include <sched.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include "platform/windows.h"

namespace {

int32_t (*gClock)() = nullptr;
int64_t (*gMonotonicClock)() = nullptr;
uint32_t gRandomState = 1;
uint32_t gFreeSpaceOverride = 0;

// MemAvailable in bytes, or 0 when the kernel does not say.
uint64_t AvailableMemory() {
  std::ifstream in("/proc/meminfo");
  std::string name;
  uint64_t kib = 0;
  std::string unit;
  while (in >> name >> kib) {
    std::getline(in, unit);
    if (name == "MemAvailable:") return kib * 1024;
  }
  return 0;
}

}  // namespace

int32_t CurrentTimeSeconds() {
  if (gClock) return gClock();
  // The same clock as MillisecondsUntilSecond: time() reads a coarse copy
  // that lags it by up to a scheduler tick.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int32_t>(now.tv_sec);
}

void SetClockSource(int32_t (*clock)()) { gClock = clock; }

int MillisecondsUntilSecond(int32_t second) {
  if (gClock) return 0;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t nowMs = static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  const int64_t left = static_cast<int64_t>(second) * 1000 - nowMs;
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

int64_t RealMonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t MonotonicMilliseconds() { return gMonotonicClock ? gMonotonicClock() : RealMonotonicMilliseconds(); }

void SetMonotonicClockSource(int64_t (*clock)()) { gMonotonicClock = clock; }

bool KeepToOneProcessor() {
  const int here = sched_getcpu();
  if (here < 0) return false;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(here, &one);
  return sched_setaffinity(0, sizeof one, &one) == 0;
}

void EndProcessNow(int status) {
  std::fflush(nullptr);
  _exit(status);
}

// The classic run-time library generator: state * 1103515245 + 12345, bits 16..30.
void SeedRandom(unsigned seed) { gRandomState = seed; }

int NextRandom() {
  gRandomState = gRandomState * 1103515245u + 12345u;
  return static_cast<int>((gRandomState >> 16) & 0x7FFF);
}

// The product is unsigned 32-bit: in range for any n (a wrapped product for
// n above 131072 still divides to below n), and no signed overflow.
int ScaledRandom(int n) {
  if (n <= 0) return 0;
  const uint32_t r = static_cast<uint32_t>(NextRandom());
  return static_cast<int>((r * static_cast<uint32_t>(n)) / 32768u);
}

int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

unsigned ProcessId() { return static_cast<unsigned>(getpid()); }

unsigned MixSeed(int32_t clockSeconds, unsigned processId) {
  const unsigned clock = static_cast<unsigned>(clockSeconds) & 0xFFFFu;
  return (clock ^ (processId * 2654435761u)) & 0x7FFFFFFFu;
}

void SetFreeSpaceOverride(uint32_t bytes) { gFreeSpaceOverride = bytes; }

uint64_t MachineAvailableMemory() { return AvailableMemory(); }

DWORD GetFreeSpace(UINT) {
  if (gFreeSpaceOverride) return gFreeSpaceOverride;
  const uint64_t bytes = AvailableMemory();
  return bytes > UINT32_MAX ? UINT32_MAX : static_cast<DWORD>(bytes);
}

int lstrcmpi(const char* a, const char* b) { return strcasecmp(a, b); }

void LowerThreadPriority() {
  // Linux keeps a nice value per thread: this one only.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
}
