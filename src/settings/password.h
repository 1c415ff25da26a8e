// The saver password, kept in the registration database value "Password" as
// a salted slow hash. A stored value that is not a hash is a legacy
// scrambled password and is read through ScramblePassword.
#pragma once

#include <string>

// The stored value ("" when none). Longer than the 80-byte buffers allow.
std::string LoadStoredPassword();
// True when the typed clear text matches the stored value (hash or legacy).
bool PasswordMatches(const std::string& stored, const char* typed);
// Stores the hash of the clear text; an empty text clears the password.
// Returns non-zero on success.
int StorePassword(const char* clearText);
