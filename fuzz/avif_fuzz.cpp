// Fuzz target of the AVIF paths of the HEIF/AVIF reader through the decode
// driver (libheif reads the boxes; libavif decodes the pictures libheif
// would convert plainly, and those it refuses): an input without an ftyp
// box at offset 4 gets an AVIF one put in front. The last byte picks the
// border colour and whether colour profiles are converted. The process holds
// itself to one processor, so each input's AV1 decode runs on one thread
// (the thread counts follow the affinity mask), and claims 4 MB of free
// memory, so the reader's budget (a quarter) bounds the declared pictures.
#include <sched.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
    break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kFtyp[24] = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f', 0, 0, 0, 0,
                                    'm', 'i', 'f', '1', 'a', 'v', 'i', 'f'};
  FuzzDecodePhoto(data, size, kFtyp, sizeof kFtyp, size >= 8 && std::memcmp(data + 4, "ftyp", 4) == 0);
  return 0;
}
