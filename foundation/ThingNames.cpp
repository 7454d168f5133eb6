#include "ThingNames.h"

#include <windows.h>

#include <cstring>

#include "Common.h"
#include "Handles.h"
#include "RegOp.h"
#include "SysLibs.h"
#include "UtilPlus.h"

namespace zk {

namespace {

Text AnsiOf(const wchar_t* wide, size_t count) {
    while (count > 0 && wide[count - 1] == L'\0') --count;
    if (count == 0) return {};
    const int n =
        WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(count), nullptr, 0, nullptr, nullptr);
    Text text(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(count), text.data(), n, nullptr,
                            nullptr);
    return text;
}

// The registry's own name of an open key ("\REGISTRY\MACHINE\..."): the key it is, whatever
// the spelling that opened it; "" where the system cannot tell (9x).
Text KernelNameOf(HKEY key) {
    using NtQueryKeyFn = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
    constexpr ULONG KeyNameInformation = 3;
    static const auto query = ProcOf<NtQueryKeyFn>(GetModuleHandleA("ntdll.dll"), "NtQueryKey");
    if (!query) return {};
    alignas(ULONG) char buffer[4096];
    ULONG size = 0, length = 0;
    if (query(key, KeyNameInformation, buffer, sizeof buffer, &size) != 0) return {};
    std::memcpy(&length, buffer, sizeof length);
    if (length > sizeof buffer - sizeof length) return {};
    return AnsiOf(reinterpret_cast<const wchar_t*>(buffer + sizeof length),
                  length / sizeof(wchar_t));
}

// A registry name as a RegistryPath; "" for one outside the machine's and the users' keys.
Text PathOfKernelName(const Text& name) {
    const struct {
        const char* prefix;
        const char* root;
    } roots[] = {{"\\REGISTRY\\MACHINE", "HKEY_LOCAL_MACHINE"}, {"\\REGISTRY\\USER", "HKEY_USERS"}};
    for (const auto& r : roots) {
        const size_t n = std::strlen(r.prefix);
        if (StartsText(r.prefix, name) && (name.size() == n || name[n] == '\\'))
            return r.root + name.substr(n);
    }
    return {};
}

// The current user's hive under HKEY_USERS, by the name of a key of it.
Text UserHive() {
    UniqueKey software;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_QUERY_VALUE, software.put()) !=
        ERROR_SUCCESS)
        return {};
    const Text path = PathOfKernelName(KernelNameOf(software.get()));
    const Text users = "HKEY_USERS\\";
    if (!StartsText(users, path)) return {};
    const Text rest = path.substr(users.size());
    const size_t cut = NextCharOf(rest, "\\");
    return cut == Text::npos ? Text() : rest.substr(0, cut);
}

// A 32-bit program on 64-bit Windows: the registry shows it the 32-bit view.
bool RunsUnderWow64() {
    if (sizeof(void*) != 4) return false;
    using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
    static const auto isWow64 = KernelProc<IsWow64Fn>("IsWow64Process");
    BOOL wow64 = FALSE;
    return isWow64 && isWow64(GetCurrentProcess(), &wow64) && wow64;
}

bool LinkOf(const Text& key, Text& target) {
    HKEY root = nullptr;
    Text subkey;
    SplitRegPath(key, root, subkey);
    UniqueKey open;
    if (subkey.empty() || RegOpenKeyExA(root, subkey.c_str(), REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE,
                                        open.put()) != ERROR_SUCCESS)
        return false;
    target.clear();
    wchar_t link[1024];
    DWORD type = 0, size = sizeof link;
    if (RegQueryValueExW(open.get(), L"SymbolicLinkValue", nullptr, &type,
                         reinterpret_cast<BYTE*>(link), &size) == ERROR_SUCCESS &&
        type == REG_LINK)
        target = PathOfKernelName(AnsiOf(link, size / sizeof(wchar_t)));
    return true;
}

// The classes root shows the user's class where the user has one (Windows 2000 and later):
// the deepest level of the subkey that is there tells whose it is.
bool ReachesUserClasses(const Text& subkey) {
    for (Text level = subkey; !level.empty();) {
        UniqueKey open;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, level.c_str(), 0, KEY_QUERY_VALUE, open.put()) ==
            ERROR_SUCCESS) {
            const Text name = KernelNameOf(open.get());
            if (!name.empty()) return StartsText("\\REGISTRY\\USER\\", name);
            return RegKeyExists("HKEY_CURRENT_USER\\Software\\Classes\\" + level);
        }
        const size_t cut = LastCharOf(level, "\\");
        level = cut == Text::npos ? Text() : level.substr(0, cut);
    }
    return false;
}

// The thing's one name, and its spelling where an earlier engine's record may lie.
ThingName Named(const Text& one, const Text& spelled) {
    return {one, IsSameThing(one, spelled) ? Text() : spelled};
}

} // namespace

const RegKeyAliases& MachineRegKeyAliases() {
    static const RegKeyAliases aliases{UserHive(), RunsUnderWow64(), LinkOf, ReachesUserClasses};
    return aliases;
}

Text OneRegKey(const Text& key) {
    return ReachedRegKey(key, MachineRegKeyAliases());
}

Text OneIniFile(const Text& file) {
    const Text spelled = Trim(file);
    const Text full = CanonicalizePath(IniFileLocation(spelled));
    return full.empty() ? spelled : full;
}

ThingName RegKeyThingOf(const Text& key) {
    return Named(RegKeyThing(OneRegKey(key)), RegKeyThing(key));
}

ThingName RegValueThingOf(const Text& key, const Text& valueName) {
    return Named(RegValueThing(OneRegKey(key), valueName), RegValueThing(key, valueName));
}

ThingName IniKeyThingOf(const Text& file, const Text& section, const Text& key) {
    return Named(IniKeyThing(OneIniFile(file), Trim(section), Trim(key)),
                 IniKeyThing(file, section, key));
}

ThingName IniFileThingOf(const Text& file) {
    return Named(IniFileThing(OneIniFile(file)), IniFileThing(file));
}

ThingName IniSectionThingOf(const Text& file, const Text& section) {
    return Named(IniSectionThing(OneIniFile(file), Trim(section)), IniSectionThing(file, section));
}

ThingName EnvThingOf(const Text& name, bool system) {
    return {EnvThing(name, system), {}};
}

} // namespace zk
