// Decides when the saver must end (mouse, keys, clicks, activation, password)
// and lets long decodes be abandoned: readers arm a DecodeGuard and poll via
// InputWatch::CheckAbort, which unwinds to the reader's recovery point.
#pragma once

#include <cstdint>
#include <string>

#include "platform/windows.h"

struct InputWatch {
  static int Filter(UINT message, WPARAM wParam, LPARAM lParam, POINT reference);
  static int Poll(HWND window);
  static int CheckAbort(HWND window);
};

struct InputWatchState {
  // The stored password (its hash, or legacy scrambled text); empty: none.
  // Typed text is checked against it with PasswordMatches.
  std::string password;
  char TypedText[80];
  POINT ReferencePoint;
};
extern InputWatchState gInputWatch;

// Password loading at window set-up: empties TypedText and loads the stored
// password (hash or legacy scrambled text).
void LoadPassword();

// The non-local unwind. A reader's recovery point is a try block catching
// DecodeGuard::Unwind; Arm it inside the try, Disarm after the last row.
struct DecodeGuard {
  struct Unwind {};  // thrown by Abort, caught only at a recovery point
  static void Arm();
  [[noreturn]] static void Abort();
  static void Disarm();
  static bool Armed();
};

// The time one picture's decode may take, from the driver's Start to its
// Stop: 30 s. A real photo of 200 megapixels decodes here in about 2 s as
// JPEG and 6 s as HEIC (a 48 MP HEIC takes 1.3 s), and a slow machine of
// ten years ago takes three to four times as long; 30 s is still room to
// spare, and short enough that a hostile file does not seem to hang the show.
// A reader that polls (CheckAbort) is unwound to its recovery point once the
// budget is spent, a worker decode is abandoned; the driver then shows the
// placeholder with one line.
constexpr int64_t kDecodeTimeBudgetMs = 30000;
struct DecodeClock {
  static void Start();
  static void Stop();
  // True once a started decode has spent its budget; it is then timed out.
  static bool Passed();
  // The decode since Start ran out of time.
  static bool TimedOut();
  static void SetBudget(int64_t ms);  // 0 restores kDecodeTimeBudgetMs
};
