/*
 * Registry symbolic links under the current user, for tests. UserSid turns the process token's
 * user into its string SID. MakeUserRegLink uses that SID to build the native path a link key
 * points to. DeleteUserRegLink removes the link key itself rather than its target.
 */
#include "RegLink.h"

#include <windows.h>

#include <sddl.h>

namespace zktest {

// Returns "" when the token cannot be opened or queried, or the SID cannot be converted. The user
// entry must fit the 256-byte buffer.
std::string UserSid() {
    HANDLE token = nullptr;
    char buffer[256], *text = nullptr;
    DWORD size = 0;
    std::string sid;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
        GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
        ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
        sid = text;
        LocalFree(text);
    }
    if (token) CloseHandle(token);
    return sid;
}

bool MakeUserRegLink(const std::string& link, const std::string& target) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, link.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK,
                        KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // The link value is an absolute native path in UTF-16, stored without a terminating null. Each
    // byte of `to` becomes one wide character.
    const std::string to = "\\Registry\\User\\" + UserSid() + "\\" + target;
    const std::wstring wide(to.begin(), to.end());
    const bool ok =
        RegSetValueExW(key, L"SymbolicLinkValue", 0, REG_LINK,
                       reinterpret_cast<const BYTE*>(wide.data()),
                       static_cast<DWORD>(wide.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

void DeleteUserRegLink(const std::string& link) {
    // RegDeleteKey follows the link: the link's own handle goes through the native call.
    using NtDeleteKeyFn = LONG(WINAPI*)(HANDLE);
    const auto ntDeleteKey = reinterpret_cast<NtDeleteKeyFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtDeleteKey")));
    HKEY key;
    // Opens the link key itself with DELETE access. A missing key or a missing NtDeleteKey leaves
    // nothing done.
    if (!ntDeleteKey || RegOpenKeyExA(HKEY_CURRENT_USER, link.c_str(), REG_OPTION_OPEN_LINK, DELETE,
                                      &key) != ERROR_SUCCESS)
        return;
    ntDeleteKey(key);
    RegCloseKey(key);
}

} // namespace zktest
