// The saver password: a libsodium hash in the registration value
// "Corvanta\license\Password"; a value that is no hash is a legacy
// scrambled password, compared in clear after unscrambling.
#include "settings/password.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/windows.h"
#include "settings/profile_store.h"

namespace {

const char kPasswordKey[] = "Corvanta\\license\\Password";
const char kHashPrefix[] = "$argon2";

bool IsHash(const std::string& stored) { return stored.compare(0, sizeof kHashPrefix - 1, kHashPrefix) == 0; }

}  // namespace

// Read through a buffer sized for the hash, not the 80-byte one.
std::string LoadStoredPassword() {
  char value[crypto_pwhash_STRBYTES + 32] = {};
  LONG size = sizeof value;
  if (RegQueryValue(HKEY_CLASSES_ROOT, kPasswordKey, value, &size) != ERROR_SUCCESS) return std::string();
  return value;
}

bool PasswordMatches(const std::string& stored, const char* typed) {
  if (!typed) typed = "";
  if (IsHash(stored)) {
    if (sodium_init() < 0) return false;
    return crypto_pwhash_str_verify(stored.c_str(), typed, std::strlen(typed)) == 0;
  }
  // A legacy value is read as its first 79 characters, as typing can reach.
  std::vector<char> clear(stored.begin(), stored.begin() + std::min<size_t>(stored.size(), 79));
  clear.push_back('\0');
  ScramblePassword(clear.data());
  return std::strcmp(clear.data(), typed) == 0;
}

int StorePassword(const char* clearText) {
  if (!clearText || !*clearText) {
    return RegSetValue(HKEY_CLASSES_ROOT, kPasswordKey, REG_SZ, "", 0) == ERROR_SUCCESS;
  }
  if (sodium_init() < 0) return 0;
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, clearText, std::strlen(clearText), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return 0;
  }
  return RegSetValue(HKEY_CLASSES_ROOT, kPasswordKey, REG_SZ, hash, static_cast<DWORD>(std::strlen(hash))) ==
         ERROR_SUCCESS;
}
