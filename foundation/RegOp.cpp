/*
 * Reads and writes the registry, INI files, environment variables, file associations and
 * shared-DLL counts for an installer engine. The Perform*Op functions take one operation row, pick
 * its list columns and the action for the install mode, and dispatch to the helpers below, which
 * reach keys through OpenRegPath or CreateRegPath and write through SetValue. Values recorded in a
 * FormerState before the install let the removal put back what was there, so ReadRegValueRaw must
 * run before the install writes. Two file-level flags are shared: the key-delete guard, consulted
 * by every DeleteRegKey, and associationsChanged, set by association work and cleared by
 * NotifyAssociationsChanged. On 9x the environment lives in SET lines of AUTOEXEC.BAT, on the NT
 * family in the Environment keys.
 */
#include "RegOp.h"
#include "Common.h"
#include "Files.h"
#include "Handles.h"
#include "ProductIdentity.h"
#include "UtilPlus.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <vector>

namespace zk {

namespace {

// Prefix for the HKLM paths built here; its trailing backslash lets a subkey be appended directly.
const Text Hklm = "HKEY_LOCAL_MACHINE\\";
// Shared by AppPathKeyOf and GetAppPath, so the key written and the key read agree; the program's
// file name is appended as the child.
const char* const AppPathsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// True only on ERROR_SUCCESS; the size is narrowed to the DWORD the API takes.
bool SetValue(HKEY key, const Text& name, DWORD type, const void* data, size_t size) {
    return RegSetValueExA(key, name.c_str(), 0, type, static_cast<const BYTE*>(data),
                          static_cast<DWORD>(size)) == ERROR_SUCCESS;
}

bool SetString(HKEY key, const Text& name, const Text& text, DWORD type = REG_SZ) {
    // The size counts the terminating NUL, so "abc" stores 4 bytes.
    return SetValue(key, name, type, text.c_str(), text.size() + 1);
}

bool SetDword(HKEY key, const Text& name, uint32_t value) {
    // Copied into a DWORD so exactly the four bytes REG_DWORD expects are written.
    DWORD v = value;
    return SetValue(key, name, REG_DWORD, &v, sizeof v);
}

// A tree delete that needs nothing newer than the first 32-bit Windows: children first.
LONG DeleteKeyTree(HKEY parent, const Text& name) {
    UniqueKey key;
    // Opened only to enumerate the children; the key itself is deleted through its parent handle
    // afterwards.
    LONG rc = RegOpenKeyExA(parent, name.c_str(), 0, KEY_READ | KEY_WRITE | DELETE, key.put());
    // A key already gone counts as deleted, so a repeated removal still succeeds.
    if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS) return rc;
    // Names first, then the deletes: a child that cannot be deleted (or whose name has no ANSI
    // form) must end the walk, not be enumerated again for ever.
    std::vector<Text> children;
    // Nothing is deleted during this loop, so the index walk sees each child once.
    for (DWORD i = 0;; ++i) {
        char child[256];
        // On return size holds the name's length without its NUL, so the emplace_back below copies
        // exactly the name; a name longer than the buffer ends the delete with that error code.
        DWORD size = sizeof child;
        rc = RegEnumKeyExA(key.get(), i, child, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) return rc;
        children.emplace_back(child, size);
    }
    for (const Text& child : children) {
        // Each child's whole tree goes before the parent, because RegDeleteKeyA on the NT family
        // refuses a key that still has subkeys.
        rc = DeleteKeyTree(key.get(), child);
        if (rc != ERROR_SUCCESS) return rc;
    }
    // The handle is closed before the key itself is deleted.
    key.reset();
    rc = RegDeleteKeyA(parent, name.c_str());
    // A key removed meanwhile by someone else is still a success.
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

} // namespace

// A key that exists but cannot be opened for reading reports false.
bool RegKeyExists(const Text& path) {
    return static_cast<bool>(OpenRegPath(path, KEY_READ));
}

// A missing key gives an empty list; otherwise the walk ends at the first enumeration result that
// is not ERROR_SUCCESS, the normal end included.
std::vector<Text> SubkeysOf(const Text& path) {
    std::vector<Text> names;
    UniqueKey key = OpenRegPath(path, KEY_READ);
    for (DWORD i = 0; key; ++i) {
        char name[256];
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    return names;
}

// With every output null the query only tests presence; an empty valueName asks for the default
// value.
bool RegValueExists(const Text& path, const Text& valueName) {
    UniqueKey key = OpenRegPath(path, KEY_QUERY_VALUE);
    return key && RegQueryValueExA(key.get(), valueName.c_str(), nullptr, nullptr, nullptr,
                                   nullptr) == ERROR_SUCCESS;
}

// isNumber is reset only once the key opens, so callers initialise it. Only REG_DWORD of exactly
// four bytes, REG_SZ and REG_EXPAND_SZ give text; an absent value or any other type gives empty
// text, as an empty string does.
Text ReadRegValueAsText(const Text& path, const Text& valueName, bool& isNumber) {
    UniqueKey key = OpenRegPath(path, KEY_QUERY_VALUE);
    if (!key) return {};
    isNumber = false;
    DWORD type = 0;
    std::string data;
    if (!RegReadRaw(key.get(), valueName, type, data)) return {};
    if (type == REG_DWORD && data.size() == 4) {
        isNumber = true;
        return RegDataToText(type, data.data(), data.size());
    }
    if (type == REG_SZ || type == REG_EXPAND_SZ)
        return RegDataToText(type, data.data(), data.size());
    return {};
}

// The key path is created when missing; asNumber stores the text through DwordOfText as a DWORD.
bool WriteRegValue(const Text& path, const Text& valueName, const Text& text, bool asNumber) {
    UniqueKey key = CreateRegPath(path, KEY_SET_VALUE);
    if (!key) return false;
    return asNumber ? SetDword(key.get(), valueName, DwordOfText(text))
                    : SetString(key.get(), valueName, text);
}

namespace {
// Shared by every DeleteRegKey call; null means no check.
RegKeyDeleteGuard keyDeleteGuard = nullptr;
} // namespace

void SetRegKeyDeleteGuard(RegKeyDeleteGuard guard) {
    keyDeleteGuard = guard;
}

bool DeleteRegKey(const Text& path) {
    // A key the guard refuses is left alone but reported as deleted, so its row does not fail.
    if (keyDeleteGuard && !keyDeleteGuard(path)) return true;
    HKEY root;
    Text subkey;
    SplitRegPath(path, root, subkey);
    // A path that names only a root is refused, so no call here can delete a whole hive.
    if (IsRootOnlySubkey(subkey)) return false;
    // Trailing backslashes are trimmed, so "Software\Maker\" deletes "Software\Maker".
    return DeleteKeyTree(root, TrimBackslashes(subkey)) == ERROR_SUCCESS;
}

// The key is created first; a type word other than String, Integer or Hex writes no value but
// still returns true.
bool WriteRegValueTyped(const Text& path, const Text& valueName, const Text& data,
                        const Text& typeWord) {
    UniqueKey key = CreateRegPath(path, KEY_SET_VALUE);
    if (!key) return false;
    const Text name = RegValueNameOf(valueName);
    if (TextEquals(typeWord, "String")) return SetString(key.get(), name, data);
    if (TextEquals(typeWord, "Integer")) return SetDword(key.get(), name, DwordOfText(data));
    if (TextEquals(typeWord, "Hex")) {
        std::string bytes;
        // A hex list that does not parse writes nothing and fails the row.
        return HexListToBytes(data, bytes) &&
               SetValue(key.get(), name, REG_BINARY, bytes.data(), bytes.size());
    }
    return true;
}

// The key is opened, not created: a missing key means the value is already gone, so true.
bool DeleteRegValue(const Text& path, const Text& valueName) {
    HKEY root;
    Text subkey;
    SplitRegPath(path, root, subkey);
    UniqueKey key;
    LONG rc = RegOpenKeyExA(root, subkey.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.put());
    if (rc == ERROR_FILE_NOT_FOUND) return true;
    if (rc != ERROR_SUCCESS) return false;
    rc = RegDeleteValueA(key.get(), RegValueNameOf(valueName).c_str());
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

// key and name are filled before the read, so even a failed read leaves value naming what was
// looked for; false when the key or value is absent.
bool ReadRegValueRaw(const Text& path, const Text& valueName, FormerRegValue& value) {
    UniqueKey key = OpenRegPath(path, KEY_QUERY_VALUE);
    DWORD type = 0;
    value.key = path;
    value.name = RegValueNameOf(valueName);
    if (!key || !RegReadRaw(key.get(), value.name, type, value.data)) return false;
    value.type = type;
    return true;
}

// The recorded type and bytes go back unchanged, the key path recreated if the removal took it.
bool WriteRegValueRaw(const FormerRegValue& value) {
    UniqueKey key = CreateRegPath(value.key, KEY_SET_VALUE);
    return key && SetValue(key.get(), RegValueNameOf(value.name), value.type, value.data.data(),
                           value.data.size());
}

// A value recorded before the install is written back; without a record it did not exist then, so
// it is deleted.
bool TakeRegValue(const FormerState& former, const Text& path, const Text& valueName) {
    const FormerRegValue* was = former.RegValue(path, valueName);
    return was ? WriteRegValueRaw(*was) : DeleteRegValue(path, valueName);
}

// ---------------------------------------------------------------- product registration

namespace {

// Names tried run from the plain display name up to the one with the suffix " (99)".
constexpr int EntryNames = 99; // entries of one display name kept apart

} // namespace

// Only a display name is needed; the uninstaller decides which entry counts as this program's in
// OwnerOfEntry.
Text UninstallEntryKey(const Text& displayName, const Text& uninstaller) {
    if (displayName.empty()) return {};
    const Text base = EntryKeyOf(displayName);
    // n = 1 gives the plain name, n = 3 gives "App (3)" for the display name "App".
    const auto keyOf = [&](int n) { return n == 1 ? base : base + " (" + IntToStr(n) + ")"; };
    // Its own first: a free name before it (another program's entry gone since) is not taken
    // beside it.
    int free = 0;
    // A full scan: if "App" is another program's, "App (2)" free and "App (3)" this one's, "App
    // (3)" is returned; with no entry of its own "App (2)" is. Empty when all 99 belong to others.
    for (int n = 1; n <= EntryNames; ++n) {
        const EntryOwner owner = OwnerOfEntry(keyOf(n), uninstaller);
        if (owner == EntryOwner::This) return keyOf(n);
        if (owner == EntryOwner::None && free == 0) free = n;
    }
    return free == 0 ? Text() : keyOf(free);
}

Text ArpCacheEntryKey(const Text& entryName, const Text& programPath, int64_t installSize) {
    // Only on Windows versions that ArpCacheWanted accepts for the current system name.
    if (!ArpCacheWanted(GetWindowsName())) return {};
    // An entry needs a name, a program and a positive size; anything else gets no cache entry.
    if (entryName.empty() || programPath.empty() || installSize <= 0) return {};
    return EntryCacheKeyOf(entryName);
}

Text ProductKeyOf(const Text& company, const Text& product, const Text& version) {
    if (company.empty() || product.empty() || version.empty()) return {};
    // Decided before CreateProductKey creates anything: when Software\Maker\Tool is new the whole
    // product key is this install's, otherwise only its version child, e.g. ...\Tool\1.0.
    const Text productPath = Hklm + "Software\\" + company + "\\" + product;
    return RegKeyExists(productPath) ? productPath + "\\" + version : productPath;
}

Text UserInfoKeyOf(const Text& company, const Text& product, const Text& version) {
    if (company.empty() || product.empty() || version.empty()) return {};
    // Doubled backslashes from the parts are collapsed and one trailing backslash dropped, so
    // version "2.0\" ends the path at "2.0".
    Text subkey = RemoveDoubleSlashes("Software\\" + company + "\\" + product + "\\" + version);
    if (EndsWithChar(subkey, '\\')) subkey.pop_back();
    return Hklm + subkey;
}

Text AppPathKeyOf(const Text& programPath) {
    // Only the file name is used, so two programs with the same file name share one App Paths key.
    return programPath.empty() ? Text() : Hklm + AppPathsKey + FileNameOfPath(programPath);
}

// Lists the parents of path that do not exist yet, deepest first, without path itself. With only
// Software present, HKLM\Software\Maker\Tool\1.0 gives ...\Software\Maker\Tool, then
// ...\Software\Maker, and stops at Software.
std::vector<Text> MissingParentKeys(const Text& path) {
    TextList missing;
    Text rootName, subkey;
    SplitRegPathText(path, rootName, subkey);
    const Text root = rootName.empty() ? Text() : rootName + "\\";
    for (size_t cut = subkey.rfind('\\'); cut != Text::npos && cut > 0;
         cut = subkey.rfind('\\', cut - 1)) {
        const Text parent = subkey.substr(0, cut);
        if (parent.find('\\') == Text::npos) break; // a root's direct child is everyone's
        if (RegKeyExists(root + parent)) break;     // and so is everything above it
        missing.push_back(root + parent);
    }
    return missing;
}

Text WriteUninstallEntry(const Text& displayName, const Text& uninstallCommand, const Text& version,
                         const Text& url, const Text& modifyPath, const Text& publisher) {
    // The uninstall command is also the ownership test UninstallEntryKey uses to find this
    // program's own entry again.
    if (displayName.empty() || uninstallCommand.empty()) return {};
    const Text path = UninstallEntryKey(displayName, uninstallCommand);
    if (path.empty()) return {};
    UniqueKey key = CreateRegPath(path, KEY_SET_VALUE);
    if (!key) return {};
    // Add/Remove starts these commands: a blank in an unquoted path would start another file.
    bool ok = SetString(key.get(), "DisplayName", displayName) &&
              SetString(key.get(), "UnInstallString", QuoteIfBlank(uninstallCommand)) &&
              SetString(key.get(), "DisplayVersion", version) &&
              SetString(key.get(), "Publisher", publisher);
    if (ok && !modifyPath.empty())
        ok = SetString(key.get(), "ModifyPath", QuoteIfBlank(modifyPath));
    if (ok && !url.empty()) ok = SetString(key.get(), "UrlInfoAbout", url);
    // Any failed write returns an empty path, though the values written before it stay in the key.
    if (!ok || !SetDword(key.get(), "UserCount", 1)) return {};
    return path;
}

Text WriteArpCacheEntry(const Text& entryName, const Text& programPath, int64_t installSize) {
    const Text path = ArpCacheEntryKey(entryName, programPath, installSize);
    if (path.empty()) return {};
    // The first call only measures: with length -1 the count includes the terminating NUL.
    int n = MultiByteToWideChar(CP_ACP, 0, programPath.c_str(), -1, nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, programPath.c_str(), -1, wide.data(), n);
    // Drops the NUL counted in n, leaving only the path's characters.
    wide.pop_back();
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // A longer path would be cut to another file's name: no record then.
    std::string record = ArpCacheRecord(std::u16string(wide.begin(), wide.end()), installSize,
                                        uint64_t(now.dwHighDateTime) << 32 | now.dwLowDateTime);
    if (record.empty()) return {};
    UniqueKey key = CreateRegPath(path, KEY_SET_VALUE);
    // The key path is returned only when both values are written.
    if (!key || !SetDword(key.get(), "Changed", 0) ||
        !SetValue(key.get(), "SlowInfoCache", REG_BINARY, record.data(), record.size()))
        return {};
    return path;
}

Text CreateProductKey(const Text& company, const Text& product, const Text& version) {
    const Text path = ProductKeyOf(company, product, version);
    if (path.empty()) return {};
    // The version key is created even when ProductKeyOf returned only the product key, so both
    // cases end with the full path present.
    const Text versionPath = Hklm + "Software\\" + company + "\\" + product + "\\" + version;
    // The temporary handle closes at once; only the creation matters.
    if (!CreateRegPath(versionPath, KEY_READ)) return {};
    return path;
}

Text WriteUserInfoKey(const Text& company, const Text& product, const Text& version,
                      const Text& userName, const Text& companyName) {
    const Text path = UserInfoKeyOf(company, product, version);
    if (path.empty()) return {};
    UniqueKey key = CreateRegPath(path, KEY_SET_VALUE);
    if (!key) return {};
    // The Name and Company writes are not checked: the path is returned once the key exists.
    if (!userName.empty()) SetString(key.get(), "Name", userName);
    if (!companyName.empty()) SetString(key.get(), "Company", companyName);
    return path;
}

Text RegisterAppPath(const Text& programPath) {
    const Text path = AppPathKeyOf(programPath);
    if (path.empty()) return {};
    UniqueKey key = CreateRegPath(path, KEY_SET_VALUE);
    // The empty name is the key's default value and holds the program's full path; Path holds its
    // folder.
    if (!key || !SetString(key.get(), "", programPath) ||
        !SetString(key.get(), "Path", FolderOfPath(programPath)))
        return {};
    return path;
}

// ---------------------------------------------------------------- lookups

Text FindUninstallKeyByDisplayName(const Text& displayName) {
    // Returns the name of the first Uninstall subkey whose DisplayName matches by TextEquals, not
    // its full path; the end of the list or any enumeration error gives empty text.
    UniqueKey key = OpenRegPath(Hklm + UninstallKey, KEY_READ);
    if (!key) return {};
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            return {};
        bool isNumber = false;
        // Each read reopens the entry by its full path.
        Text shown = ReadRegValueAsText(Hklm + UninstallKey + "\\" + name, "DisplayName", isNumber);
        if (TextEquals(shown, displayName)) return name;
    }
}

Text GetUninstallString(const Text& displayName) {
    Text subkey = FindUninstallKeyByDisplayName(displayName);
    if (subkey.empty()) return {};
    bool isNumber = false;
    // StripQuotes removes quotes such as those QuoteIfBlank adds in WriteUninstallEntry.
    return StripQuotes(
        ReadRegValueAsText(Hklm + UninstallKey + "\\" + subkey, "UnInstallString", isNumber));
}

Text GetAppPath(const Text& programFileName) {
    // An empty name would read the default value of the App Paths key itself.
    if (programFileName.empty()) return {}; // not the default value of App Paths itself
    bool isNumber = false;
    Text value = ReadRegValueAsText(Hklm + AppPathsKey + programFileName, "", isNumber);
    // A quoted path (some installers write one) is the text inside the quotes.
    if (!value.empty() && value[0] == '"') value = TextBefore(value.substr(1) + "\"", "\"");
    return value;
}

Text GetAppDirectory(const Text& programFileName) {
    // A program with no App Paths entry gives the folder of an empty path.
    return FolderOfPath(GetAppPath(programFileName));
}

namespace {
// 9x keeps the owner under "Windows", the NT family under "Windows NT".
Text RegisteredInfo(const char* valueName) {
    bool isNumber = false;
    // An empty value under "Windows" also falls through to "Windows NT".
    Text v = ReadRegValueAsText(Hklm + "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", valueName,
                                isNumber);
    if (v.empty())
        v = ReadRegValueAsText(Hklm + "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", valueName,
                               isNumber);
    return v;
}
} // namespace

Text GetRegisteredOwner() {
    return RegisteredInfo("RegisteredOwner");
}

Text GetRegisteredOrganization() {
    return RegisteredInfo("RegisteredOrganization");
}

// ---------------------------------------------------------------- operation rows

bool PerformRegistryOp(const Text& row, int installMode) {
    // Columns: 0 key, 1 value name, 2 data, 3 the action, 5 the type word.
    const Text key = ListItem(row, 0), valueName = ListItem(row, 1), data = ListItem(row, 2);
    // RowAction chooses the row's action for the install mode.
    switch (RegistryOpActionOf(RowAction(row, 3, installMode))) {
    case RegistryOpAction::Create:
        return WriteRegValueTyped(key, valueName, data, ListItem(row, 5));
    case RegistryOpAction::RemoveKey:
        return DeleteRegKey(key);
    case RegistryOpAction::RemoveValue:
        return DeleteRegValue(key, valueName);
    case RegistryOpAction::Nothing:
        break;
    }
    return true;
}

bool PerformIniFileOp(const Text& row, int installMode) {
    // Columns: 0 file, 1 section, 2 key, 3 value, 4 the action.
    const Text file = ListItem(row, 0), section = ListItem(row, 1), key = ListItem(row, 2);
    const Text action = RowAction(row, 4, installMode);
    // Without a file name the profile functions would write into WIN.INI.
    if (Trim(file).empty()) return !TextEquals(action, "Create") && !TextEquals(action, "Remove");
    if (TextEquals(action, "Create")) return IniWriteString(file, section, key, ListItem(row, 3));
    if (!TextEquals(action, "Remove")) return true;
    // Only the key: the section, its comments and any section that was empty before stay.
    return IniDeleteKey(file, section, key);
}

// ---------------------------------------------------------------- environment

namespace {

// A fixed path on drive C, the one 9x reads at start.
const char* const AutoexecPath = "C:\\AUTOEXEC.BAT";

// The stored value of one scope with its type; type 0 when there is none.
Text StoredEnvironmentValue(const Text& name, bool system, DWORD& type) {
    // Reset first, so a failed open reports type 0.
    type = 0;
    UniqueKey key = OpenRegPath(GetEnvironmentKeyPath(system), KEY_QUERY_VALUE);
    std::string data;
    // A value of any type other than REG_SZ or REG_EXPAND_SZ is treated as absent.
    if (!key || !RegReadRaw(key.get(), name, type, data) ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        type = 0;
        return {};
    }
    return RegDataToText(type, data.data(), data.size());
}

// False for a missing file; empty text from LoadFile counts as loaded only when the file's size is
// zero, which tells an empty file from a failed load.
bool LoadExisting(const Text& path, Text& text) {
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info)) return false;
    text = LoadFile(path);
    return !text.empty() || (info.nFileSizeLow == 0 && info.nFileSizeHigh == 0);
}

// The value an Append or Remove starts from: on NT the scope's own stored text (the process
// block merges both scopes and has the references expanded), on 9x the SET line this run may
// already have written, else the process block (PATH is set without a line, too).
Text CurrentEnvironmentValue(const Text& name, bool system) {
    if (!IsWinNT()) {
        Text file, value;
        // On 9x a SET line already in AUTOEXEC.BAT wins over the process environment.
        if (LoadExisting(AutoexecPath, file) && FindAutoexecSet(file, name, value)) return value;
        return GetEnvironmentValue(name);
    }
    DWORD type;
    return StoredEnvironmentValue(name, system, type);
}

// What a row can change, to tell whether it did: the NT value with its type, the 9x SET line.
struct StoredVariable {
    bool exists = false;
    DWORD type = 0;
    Text value;
    // The defaulted comparison covers exists, type and value, so a change of type alone counts as
    // a change.
    bool operator==(const StoredVariable&) const = default;
};

StoredVariable ReadStoredVariable(const Text& name, bool system) {
    StoredVariable v;
    if (IsWinNT()) {
        v.value = StoredEnvironmentValue(name, system, v.type);
        // exists follows the type, so a value of a non-string type counts as absent.
        v.exists = v.type != 0;
    } else {
        Text file;
        v.exists = LoadExisting(AutoexecPath, file) && FindAutoexecSet(file, name, v.value);
    }
    return v;
}

} // namespace

bool PerformEnvironmentOp(const Text& row, int installMode, bool* changed) {
    // %NAME% references in the row's value are expanded from this process's environment; column 4
    // "User" chooses the user scope, any other text the system.
    const Text name = ListItem(row, 0), value = ExpandPercentVariables(ListItem(row, 1));
    const bool system = !TextEquals(ListItem(row, 4), "User");
    // Snapshot taken before the action, so changed reports what the row really did.
    const StoredVariable before = ReadStoredVariable(name, system);
    bool ok = true;
    switch (EnvironmentOpActionOf(RowAction(row, 2, installMode))) {
    case EnvironmentOpAction::Create:
        ok = SetEnvironmentValue(name, value, system, true);
        break;
    case EnvironmentOpAction::Append:
        // The appended text is built from the current value first, then written whole.
        ok = SetEnvironmentValue(name, AppendToEnvironmentValue(name, value, system), system, true);
        break;
    case EnvironmentOpAction::Remove:
        ok = RemoveFromEnvironmentValue(name, value, system, true);
        break;
    case EnvironmentOpAction::Nothing:
        break;
    }
    // A write that leaves text and type as they were reports no change.
    if (changed) *changed = ReadStoredVariable(name, system) != before;
    return ok;
}

// Name and scope are filled even when the variable is absent; the result says whether it existed,
// and type is 0 then.
bool ReadStoredEnvironment(const Text& name, bool system, FormerEnvValue& value) {
    const StoredVariable v = ReadStoredVariable(name, system);
    value.name = name;
    value.system = system;
    value.type = v.type;
    value.value = v.value;
    return v.exists;
}

bool RestoreEnvironmentValue(const FormerEnvValue& value) {
    // A blank name would write the key's default value, which is no variable.
    if (Trim(value.name).empty()) return false;
    if (!IsWinNT()) return UpdateAutoexecSet(value.name, value.value);
    UniqueKey key = CreateRegPath(GetEnvironmentKeyPath(value.system), KEY_SET_VALUE);
    // Any recorded type other than REG_EXPAND_SZ is written back as REG_SZ.
    const DWORD type = value.type == REG_EXPAND_SZ ? REG_EXPAND_SZ : REG_SZ;
    const bool ok = key && SetString(key.get(), value.name, value.value, type);
    if (ok) BroadcastEnvironmentChange();
    return ok;
}

Text GetEnvironmentKeyPath(bool system) {
    return system ? "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session "
                    "Manager\\Environment"
                  : "HKEY_CURRENT_USER\\Environment";
}

Text GetEnvironmentValue(const Text& name) {
    // Starts at 1 KB. When the buffer is too small the call returns the size needed with the NUL:
    // a 1500-character value returns 1501, the buffer grows to 1502 and the next call returns
    // 1500. After four tries empty text is returned; a missing variable gives 0 and so empty text.
    std::string buf(1024, '\0');
    for (int tries = 0; tries < 4; ++tries) {
        DWORD n = GetEnvironmentVariableA(name.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
        if (n < buf.size()) return buf.substr(0, n);
        buf.resize(n + 1);
    }
    return {};
}

Text ExpandPercentVariables(const Text& text) {
    return ExpandPercentText(text, GetEnvironmentValue);
}

bool SetEnvironmentValue(const Text& name, const Text& value, bool system, bool broadcast) {
    if (Trim(name).empty()) return false; // the key's default value is no variable
    if (!IsWinNT()) return UpdateAutoexecSet(name, value);
    DWORD type;
    // Only the existing type is read, so a REG_EXPAND_SZ value keeps its type; a new one becomes
    // REG_SZ.
    StoredEnvironmentValue(name, system, type);
    UniqueKey key = CreateRegPath(GetEnvironmentKeyPath(system), KEY_SET_VALUE);
    bool ok =
        key && SetString(key.get(), name, value, type == REG_EXPAND_SZ ? REG_EXPAND_SZ : REG_SZ);
    if (ok && broadcast) BroadcastEnvironmentChange();
    return ok;
}

bool DeleteEnvironmentValue(const Text& name, bool system, bool broadcast) {
    if (Trim(name).empty()) return false;
    // On 9x the delete is a SET update with empty text.
    if (!IsWinNT()) return UpdateAutoexecSet(name, "");
    bool ok = RegPathDeleteValue(GetEnvironmentKeyPath(system), name);
    if (ok && broadcast) BroadcastEnvironmentChange();
    return ok;
}

Text AppendToEnvironmentValue(const Text& name, const Text& addition, bool system) {
    return AppendEnvironmentText(name, CurrentEnvironmentValue(name, system), addition);
}

bool RemoveFromEnvironmentValue(const Text& name, const Text& part, bool system, bool broadcast) {
    Text rest;
    // When RemoveEnvironmentText fails nothing is written.
    if (!RemoveEnvironmentText(name, CurrentEnvironmentValue(name, system), part, rest))
        return false;
    // An empty remainder deletes the variable, and that delete always broadcasts whatever
    // broadcast says.
    return rest.empty() ? DeleteEnvironmentValue(name, system, true)
                        : SetEnvironmentValue(name, rest, system, broadcast);
}

void BroadcastEnvironmentChange() {
    // Each window gets up to 4000 ms to answer; the result is not used.
    DWORD_PTR result = 0;
    // The NT family gets the wide text: Wine hands the ANSI text of a broadcast to every window
    // as if it were wide (probed), and then no window recognises it.
    if (IsWinNT())
        SendMessageTimeoutW(HWND_BROADCAST, WM_WININICHANGE, 0,
                            reinterpret_cast<LPARAM>(L"Environment"), SMTO_NORMAL, 4000, &result);
    else
        SendMessageTimeoutA(HWND_BROADCAST, WM_WININICHANGE, 0,
                            reinterpret_cast<LPARAM>("Environment"), SMTO_NORMAL, 4000, &result);
}

bool UpdateAutoexecSet(const Text& name, const Text& value) {
    Text text;
    // A missing or unreadable AUTOEXEC.BAT fails the update.
    if (!LoadExisting(AutoexecPath, text)) return false;
    // When EditAutoexecSet reports no edit the file is not rewritten, and that is a success.
    if (!EditAutoexecSet(text, name, value)) return true;
    return SaveFileAtomic(AutoexecPath, text, 0);
}

// ---------------------------------------------------------------- associations

namespace {

// Set by association work; NotifyAssociationsChanged tells the shell once and clears it.
bool associationsChanged = false;
const Text Hkcr = "HKEY_CLASSES_ROOT\\";

// One key name: a backslash would reach other keys, up to the whole root.
bool IsKeyName(const Text& name) {
    // Refuses blank names and any containing a backslash.
    return !Trim(name).empty() && NextCharOf(name, "\\") == Text::npos;
}

// The extension's default before "Create" made it name the product's class; the removal puts
// it back. Only a key that existed before the install gets it.
const char* const ReplacedClassValue = "Zelkon_Replaced";
// Marks a verb key the engine wrote: it belongs to the product, not to the class's owner.
const char* const OwnVerbValue = "Zelkon_Verb";

// Deletes a key only when nothing but its default value is in it. True when it is gone.
bool DeleteIfEmpty(const Text& path) {
    HKEY root;
    Text subkey;
    SplitRegPath(path, root, subkey);
    {
        UniqueKey key;
        // A read-only handle in its own block, closed before the delete below.
        LONG rc = RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, key.put());
        if (rc == ERROR_FILE_NOT_FOUND) return true;
        if (rc != ERROR_SUCCESS) return false;
        DWORD subkeys = 0, values = 0;
        if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                             &values, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return false;
        // One value that is the default still counts as empty; one value under any other name
        // keeps the key.
        bool onlyDefault =
            values == 0 || (values == 1 && RegQueryValueExA(key.get(), "", nullptr, nullptr,
                                                            nullptr, nullptr) == ERROR_SUCCESS);
        if (subkeys != 0 || !onlyDefault) return false;
    }
    // Checked first: on 9x the plain delete would take subkeys with it.
    return RegDeleteKeyA(root, subkey.c_str()) == ERROR_SUCCESS;
}

Text DefaultValueOf(const Text& path) {
    bool isNumber = false;
    return ReadRegValueAsText(path, "", isNumber);
}

// The Open With verbs of the product go with its class; anyone else's keep it.
void DeleteOwnVerbs(const Text& classPath) {
    // Each verb is checked on its own, so verbs without the marker stay.
    for (const Text& verb : SubkeysOf(classPath + "\\shell"))
        if (RegValueExists(classPath + "\\shell\\" + verb, OwnVerbValue))
            DeleteRegKey(classPath + "\\shell\\" + verb);
}

// Points an extension at the class, keeping the default it replaces (an empty text for none)
// unless an earlier install kept one already.
bool PointExtensionAt(const Text& extPath, const Text& className) {
    UniqueKey key = OpenRegPath(extPath, KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (key) {
        // Kept only when the extension key already existed; a new key keeps nothing, and
        // RestoreExtension later deletes it if empty. ".txt" pointing at "txtfile" keeps
        // "txtfile"; a later install finds the kept value or its own class and keeps nothing more,
        // so the first default survives.
        const Text previous = DefaultValueOf(extPath);
        if (!TextEquals(previous, className) && !RegValueExists(extPath, ReplacedClassValue) &&
            !SetString(key.get(), ReplacedClassValue, previous))
            return false;
    }
    // Writes the new default, creating the key when it was absent.
    return WriteRegValue(extPath, "", className, false);
}

// The extension back as it was before the install: its kept default, or no key at all.
bool RestoreExtension(const Text& extPath) {
    bool isNumber = false;
    // Without a kept value the key came from the install; it goes only if nothing else was added
    // since.
    if (!RegValueExists(extPath, ReplacedClassValue)) return DeleteIfEmpty(extPath);
    const Text previous = ReadRegValueAsText(extPath, ReplacedClassValue, isNumber);
    // A kept empty text means there was no default, so the default is removed rather than written
    // empty.
    bool ok = previous.empty() ? DeleteRegValue(extPath, "")
                               : WriteRegValue(extPath, "", previous, false);
    return ok && DeleteRegValue(extPath, ReplacedClassValue);
}

} // namespace

bool PerformAssociationOp(const Text& row, int installMode, const FormerState* former) {
    // Columns: 0 class, 1 description, 2 extension, 4 command, 7 the action.
    const Text action = RowAction(row, 7, installMode);
    bool ok = false;
    if (TextEquals(action, "Remove"))
        ok = RemoveFileAssociation(ListItem(row, 0), ListItem(row, 2), former);
    else if (TextEquals(action, "Create"))
        ok = CreateFileAssociation(ListItem(row, 0), ListItem(row, 1), ListItem(row, 2),
                                   ListItem(row, 4));
    if (ok) associationsChanged = true;
    return ok;
}

bool CreateFileAssociation(const Text& className, const Text& description, const Text& extension,
                           const Text& command) {
    const Text ext = NormalizeExtension(extension);
    // Single key names keep both HKCR paths one level below the root.
    if (command.empty() || !IsKeyName(className) || !IsKeyName(ext)) return false;
    // Written over in place, nothing deleted: an extension of another program (".txt" with its
    // ShellNew) keeps its tree, and its default is kept for the removal.
    const Text classPath = Hkcr + className;
    bool ok =
        PointExtensionAt(Hkcr + ext, className) &&
        WriteRegValue(classPath, "", description, false) &&
        WriteRegValue(classPath + "\\shell\\open\\command", "", QuoteOpenCommand(command), false);
    if (ok) associationsChanged = true;
    return ok;
}

bool RemoveFileAssociation(const Text& className, const Text& extension,
                           const FormerState* former) {
    const Text ext = NormalizeExtension(extension);
    if (!IsKeyName(className) || !IsKeyName(ext)) return false;
    const Text classPath = Hkcr + className;
    bool ok = true;
    // The product's own verbs go first, so the shell key can end up empty.
    DeleteOwnVerbs(classPath);
    // Inner keys first; `written` marks the two whose default the association wrote.
    const struct {
        const char* tail;
        bool written;
    } keys[] = {
        {"\\shell\\open\\command", true}, {"\\shell\\open", false}, {"\\shell", false}, {"", true}};
    for (const auto& k : keys) {
        const Text path = classPath + k.tail;
        // A key present before the install stays; only a default the association wrote is put
        // back.
        if (former && former->KeyWasThere(path)) {
            if (k.written && !TakeRegValue(*former, path, "")) ok = false;
        } else if (!DeleteIfEmpty(path) && !*k.tail) {
            ok = false;
        }
    }
    // The extension may point to another program's class by now: that one stays.
    if (TextEquals(DefaultValueOf(Hkcr + ext), className) && !RestoreExtension(Hkcr + ext))
        ok = false;
    // Set even when nothing was removed or the removal failed.
    associationsChanged = true;
    return ok;
}

bool AssociationsChanged() {
    return associationsChanged;
}

void NotifyAssociationsChanged() {
    if (!associationsChanged) return;
    // SHCNF_FLUSH makes the call return only after the shell has handled the notice; the flag is
    // cleared so a second call does nothing until another change.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_FLUSH, nullptr, nullptr);
    associationsChanged = false;
}

TextList OpenWithVerbKeys(const Text& verb, const Text& extensions) {
    if (!IsKeyName(verb)) return {};
    // The Folder verb is always first in the list, whatever the extensions.
    TextList keys = {Hkcr + "Folder\\shell\\" + verb};
    for (const Text& ext : OpenWithExtensionList(extensions)) {
        // An extension without a class has no menu to extend.
        const Text className = DefaultValueOf(Hkcr + ext);
        // Registry key names ignore case, so "Shell" reaches the same key as "shell".
        if (IsKeyName(className)) keys.push_back(Hkcr + className + "\\Shell\\" + verb);
    }
    return keys;
}

bool IsMarkedVerbKey(const Text& key) {
    return RegValueExists(key, OwnVerbValue);
}

bool RegisterOpenWithVerb(const Text& verb, const Text& menuText, const Text& program, bool install,
                          const Text& extensions, const FormerState* former) {
    if (!IsKeyName(verb)) return false;
    bool ok = true;
    for (const Text& key : OpenWithVerbKeys(verb, extensions)) {
        // A key there before the install is left alone on both install and removal.
        if (former && former->KeyWasThere(key)) continue; // another program's verb
        if (!install)
            ok = DeleteRegKey(key) && ok;
        else if (!menuText.empty() && !program.empty())
            ok = WriteRegValueTyped(key, "", menuText, "String") &&
                 WriteRegValueTyped(key, OwnVerbValue, "1", "String") &&
                 WriteRegValueTyped(key + "\\command", "", QuoteOpenCommand(program), "String") &&
                 ok;
    }
    return ok;
}

// ---------------------------------------------------------------- shared counts

const char* const SharedDllsKey =
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

namespace {
// The DWORD count of a file; false when there is none (absent, or of another type).
bool ReadSharedCount(HKEY key, const Text& path, uint32_t& count) {
    DWORD type = 0;
    std::string data;
    // The value's name is the file's path itself.
    if (!RegReadRaw(key, path, type, data) || type != REG_DWORD || data.size() != 4) return false;
    memcpy(&count, data.data(), 4);
    return true;
}
} // namespace

int IncrementSharedDllCount(const Text& path) {
    UniqueKey key = CreateRegPath(SharedDllsKey, KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (!key) return 0;
    uint32_t count = 0;
    // An absent or non-DWORD count leaves count at 0.
    ReadSharedCount(key.get(), path, count);
    // A file already there without a count belongs to someone: it must outlive our uninstall.
    if (count == 0 && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) count = 1;
    ++count;
    // 0 is returned only when the write fails.
    return SetDword(key.get(), path, count) ? static_cast<int>(count) : 0;
}

int DecrementSharedDllCount(const Text& path) {
    UniqueKey key = OpenRegPath(SharedDllsKey, KEY_QUERY_VALUE | KEY_SET_VALUE);
    uint32_t count = 0;
    // A missing key or count gives 100, so a 0 comes only from the delete below.
    if (!key || !ReadSharedCount(key.get(), path, count)) return 100;
    // A stored 0 is treated as the last reference, so the value is deleted.
    const uint32_t n = count > 0 ? count - 1 : 0;
    if (n > 0) return SetDword(key.get(), path, n) ? static_cast<int>(n) : 100;
    // Reaching zero deletes the value rather than storing 0.
    return RegDeleteValueA(key.get(), path.c_str()) == ERROR_SUCCESS ? 0 : 100;
}

} // namespace zk
