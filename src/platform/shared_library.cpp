// LoadLibrary and GetProcAddress; see shared_library.h.
#include "platform/shared_library.h"

#include <dlfcn.h>

HMODULE LoadLibrary(const char* fileName) {
  // RTLD_NODELETE: entry points handed out stay valid for the process.
  return fileName ? dlopen(fileName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) : nullptr;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) return nullptr;
  return reinterpret_cast<FARPROC>(dlsym(module, name));
}
