// What the lock tells the process that started it (the watcher): one line
// "locked\n" on a descriptor it inherited, once the compositor has locked
// the session and every output shows a lock surface. How the lock ended is
// its exit status (0: unlocked by the password). The watcher then sets
// logind's LockedHint; a lock started by hand, with no such descriptor,
// sets it itself.
#pragma once

// The descriptor of "--report-fd=N" (N from 3 to 1023, open): kept out of
// the picture children. false when the text names no open descriptor.
bool TakeReportFd(const char* text, int* fd);
// Writes the line and closes the descriptor; fd < 0: LockedHint true.
void ReportLocked(int fd);
// After the password: fd < 0: LockedHint false (else the exit status says it).
void ReportUnlocked(int fd);
