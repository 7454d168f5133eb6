// Test support: registry links as Windows has them (CurrentControlSet, the user's classes), made
// and taken away in the current user's keys, and the current user's hive name under HKEY_USERS.
#pragma once
#include <string>

namespace zktest {

// The current user's SID as text: the name of the user's hive under HKEY_USERS.
std::string UserSid();
// A link at `link` (a subkey of HKEY_CURRENT_USER) to `target` (another one); false when it
// could not be made.
bool MakeUserRegLink(const std::string& link, const std::string& target);
// The link itself (never what it leads to); nothing when it is not there.
void DeleteUserRegLink(const std::string& link);

} // namespace zktest
