// `pivora --lock` hands over to the lock program, pivora-lock: a process of
// its own that holds the session lock and links no decoder; this program
// then draws its pictures as its child.
#pragma once

// Replaces this process with pivora-lock, found beside this program first
// (a build tree), else where it is installed. Returns only when it could
// not be started: a message on stderr and the status to exit with.
// reportFd >= 0 is handed on as the lock's --report-fd.
int ExecLockProgram(int reportFd);
