// Clock, random generator and memory figure, each replaceable by tests.
#pragma once

#include <cstdint>

// Calendar time in whole seconds, from the host or from a clock of the
// caller's (a virtual calendar).
int32_t CurrentTimeSeconds();
void SetClockSource(int32_t (*clock)());  // nullptr restores the real one
// Milliseconds of real time until CurrentTimeSeconds() reaches the second;
// 0 when it has, and always 0 under a test's clock (which only the test moves).
int MillisecondsUntilSecond(int32_t second);
// A clock that only moves forward, in milliseconds from an arbitrary start;
// it times what the calendar clock must not (a change of the date moves it
// not at all). Tests and the headless host may set a clock of their own.
int64_t MonotonicMilliseconds();
void SetMonotonicClockSource(int64_t (*clock)());  // nullptr restores the real one
// The same clock as no test or host replaces it: it times real work (the
// budget of a decode).
int64_t RealMonotonicMilliseconds();
// Ends the process at once with the status, standard streams flushed, with
// no exit handlers and no destructors: for an end while a thread that cannot
// be stopped (a decode abandoned inside a library) still runs.
[[noreturn]] void EndProcessNow(int status);
// Binds the process to the processor it runs on, so that libraries that
// size their thread pools by the processors they may use start one (a
// fuzzer, which decodes one small input after another). False when the
// system refuses.
bool KeepToOneProcessor();

// The program's random generator: 0..32767, seeded once at start-up.
void SeedRandom(unsigned seed);
int NextRandom();
// (r x n) / 32768 with r from NextRandom(): a random integer in 0..n-1.
int ScaledRandom(int n);
// The processors this process may run on (its affinity mask), at least 1:
// what a decode's threads are counted from, not the machine's processors.
int UsableProcessors();
// The process id, which tells apart shows started in the same second.
unsigned ProcessId();
// A seed from the clock's low 16 bits with the process id mixed in. The
// generator's output never sees bit 31 of its state, so neither does the mix.
unsigned MixSeed(int32_t clockSeconds, unsigned processId);

// GetFreeSpace(0) answers the kernel's available memory, or the override
// (launcher --free-memory, tests) when one is set; 0 clears the override.
void SetFreeSpaceOverride(uint32_t bytes);
// The kernel's available memory (MemAvailable) in bytes, whatever the
// override says; 0 when the kernel does not tell.
uint64_t MachineAvailableMemory();

// The calling thread runs at the lowest priority from now on (the others keep theirs).
void LowerThreadPriority();
