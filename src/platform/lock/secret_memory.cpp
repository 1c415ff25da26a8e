/*
 * Maps anonymous pages for a secret and wipes them before giving them back.
 */
#include "platform/lock/secret_memory.h"

#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstdio>

bool SecretPage::Allocate(size_t size) {
  void* page = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return false;
  madvise(page, size, MADV_DONTDUMP);
  if (mlock(page, size) != 0) std::fputs("pivora-lock: cannot lock the password's memory (mlock); going on\n", stderr);
  // Set only once the mapping exists; the destructor takes a null data_ to mean there is nothing
  // to free.
  data_ = static_cast<char*>(page);
  size_ = size;
  return true;
}

SecretPage::~SecretPage() {
  if (!data_) return;
  // Wiped while the pages are still locked, so that the bytes cannot be swapped out between the
  // steps.
  WipeSecret(data_, size_);
  munlock(data_, size_);
  munmap(data_, size_);
}

void WipeSecret(void* data, size_t size) { explicit_bzero(data, size); }

void KeepOutOfCoreDumps() {
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}
