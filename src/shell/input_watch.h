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
