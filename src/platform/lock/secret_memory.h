// Memory for the password: locked into RAM (never swapped), left out of
// core dumps, wiped in a way the compiler keeps. The whole process is made
// undumpable too, so that no core file or ptrace by the user's other
// programs reaches the password.
#pragma once

#include <cstddef>

class SecretPage {
 public:
  SecretPage() = default;
  ~SecretPage();
  SecretPage(const SecretPage&) = delete;
  SecretPage& operator=(const SecretPage&) = delete;
  // One page (or more) of zeroes; false when no memory could be had. A
  // failed mlock is said on stderr and is not fatal.
  bool Allocate(size_t size);
  char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
};

void WipeSecret(void* data, size_t size);
// prctl(PR_SET_DUMPABLE, 0) and no core file size.
void KeepOutOfCoreDumps();
