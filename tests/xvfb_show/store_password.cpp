// Test helper: stores the given password (hashed) in the registration
// database of $PIVORA_HOME, as the settings dialog would.
#include <cstdio>

#include "settings/password.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: store_password TEXT\n");
    return 2;
  }
  return StorePassword(argv[1]) ? 0 : 1;
}
