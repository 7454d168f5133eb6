/*
 * Wraps Windows calls for version facts, manifest and theme checks, restart, standard folders,
 * command-line switches, RegistryPath values and INI entries, turning failure into false, empty
 * text or the caller's default. Parsing is left to the text helpers (UtilPlusText, IniText). This
 * code fetches the platform's data and retries with a larger buffer where a call reports that its
 * buffer was too small. INI edits take one of two routes, chosen by LoadIniText: a full-path 8-bit
 * file is read whole, changed in memory and saved only when it differs, and any other file goes to
 * the profile functions.
 */
#include "UtilPlus.h"

#include "CommonText.h"
#include "Files.h"
#include "Handles.h"
#include "IniText.h"
#include "SysLibs.h"

#include <functional>
#include <vector>

namespace zk {

WindowsFacts GetWindowsFacts() {
    OSVERSIONINFOA v{};
    // The size field must be set before the call, or GetVersionExA fails.
    v.dwOSVersionInfoSize = sizeof v;
    WindowsFacts w;
    // On failure the default-built facts are returned, which match none of the checks below.
    if (!GetVersionExA(&v)) return w;
    w.platform = v.dwPlatformId;
    w.major = v.dwMajorVersion;
    w.minor = v.dwMinorVersion;
    w.build = v.dwBuildNumber;
    w.servicePack = v.szCSDVersion;
    return w;
}

bool IsWin9x() {
    return GetWindowsFacts().platform == VER_PLATFORM_WIN32_WINDOWS;
}
bool IsWinNT() {
    return GetWindowsFacts().platform == VER_PLATFORM_WIN32_NT;
}

bool IsWinXP() {
    WindowsFacts w = GetWindowsFacts();
    return w.platform == VER_PLATFORM_WIN32_NT && w.major == 5 && w.minor == 1;
}

Text GetWindowsName() {
    return WindowsNameOf(GetWindowsFacts());
}
int GetWindowsMask() {
    return WindowsMaskOf(GetWindowsFacts());
}
Text GetWindowsVersionText() {
    return WindowsVersionTextOf(GetWindowsFacts());
}

namespace {
// Returning FALSE stops the enumeration at the first manifest found; EnumResourceNamesA then
// reports failure, but the flag is already set, so its result is ignored.
BOOL CALLBACK NoteResource(HMODULE, LPCSTR, LPSTR, LONG_PTR found) {
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
}
} // namespace

bool HasManifest() {
    // Evaluated once per process; the program's own resources cannot change while it runs.
    static const bool has = [] {
        bool found = false;
        EnumResourceNamesA(GetModuleHandleA(nullptr), RT_MANIFEST, NoteResource,
                           reinterpret_cast<LONG_PTR>(&found));
        return found;
    }();
    return has;
}

// The cached answer has three states so a probe that found no theme (Probed) is not repeated. Off
// XP the answer stays Unknown and false is returned on each call without loading anything. Without
// a manifest false comes back before the cache is looked at.
bool VisualThemesActive() {
    enum { Unknown, Probed, Themed };
    static int answer = Unknown;
    if (!HasManifest()) return false;
    if (answer == Unknown && IsWinXP()) {
        answer = Probed;
        // Stays loaded: the theme code is used for as long as the windows live.
        HMODULE uxtheme = LoadSystemLibrary("uxtheme.dll");
        using IsAppThemedFn = BOOL(WINAPI*)();
        auto isAppThemed = ProcOf<IsAppThemedFn>(uxtheme, "IsAppThemed");
        if (isAppThemed && isAppThemed()) answer = Themed;
    }
    return answer == Themed;
}

namespace {
bool EnableShutdownPrivilege() {
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put()))
        return false;
    TOKEN_PRIVILEGES tp{};
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &tp.Privileges[0].Luid))
        return false;
    // AdjustTokenPrivileges succeeds even when the privilege is not granted and reports that only
    // through the last error. The error is cleared first so an older error cannot be taken for
    // that result.
    SetLastError(ERROR_SUCCESS);
    AdjustTokenPrivileges(token.get(), FALSE, &tp, 0, nullptr, nullptr);
    return GetLastError() == ERROR_SUCCESS; // ERROR_NOT_ALL_ASSIGNED: not granted
}
} // namespace

void RebootWindows() {
    // 9x has no privileges to enable, so it goes straight to the restart; on NT a privilege that
    // cannot be enabled means no restart request at all.
    if (IsWinNT() && !EnableShutdownPrivilege()) return;
    ExitWindowsEx(EWX_REBOOT, 0);
}

namespace {
// Reads a text of unknown length from a platform call that returns the length written, or
// the size needed when the buffer is too small.
template <typename Read> Text ReadSized(Read read) {
    // The callback returns the length written (no terminator) when the text fits, or the size it
    // needs when the buffer is too small. For example, with 261 bytes and a need of 300, the
    // buffer grows to 301 and the call is repeated. After four tries without a fit the result is
    // empty.
    std::vector<char> buf(MAX_PATH + 1);
    for (int tries = 0; tries < 4; ++tries) {
        DWORD n = read(buf.data(), static_cast<DWORD>(buf.size()));
        if (n < buf.size()) return Text(buf.data(), n);
        buf.resize(n + 1);
    }
    return Text();
}
} // namespace

Text GetExeName() {
    std::vector<char> buf(MAX_PATH + 1);
    for (;;) {
        // A cut-short name comes back with n equal to the buffer size, so the buffer doubles (261,
        // 522, 1044, ...) until n is below it.
        DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n < buf.size()) return Text(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

Text GetExeDir(bool withBackslash) {
    Text exe = GetExeName();
    // Without a backslash, LastCharOf gives npos, and npos + 1 wraps to 0, so the folder is empty.
    return FixSlash(exe.substr(0, LastCharOf(exe, "\\") + 1), withBackslash);
}

Text GetWindowsDir(bool withBackslash) {
    return FixSlash(ReadSized([](char* b, DWORD n) { return GetWindowsDirectoryA(b, n); }),
                    withBackslash);
}

Text GetSystemDir(bool withBackslash) {
    return FixSlash(ReadSized([](char* b, DWORD n) { return GetSystemDirectoryA(b, n); }),
                    withBackslash);
}

Text GetTempDir(bool withBackslash) {
    // GetTempPathA takes the length first; the lambda swaps the arguments into ReadSized's order.
    return FixSlash(ReadSized([](char* b, DWORD n) { return GetTempPathA(n, b); }), withBackslash);
}

Text GetCommandTail() {
    return CommandTailOf(GetCommandLineA(), GetExeName());
}

Text GetSwitchValue(const Text& switchName) {
    return SwitchValueOf(GetCommandTail(), switchName);
}

Text GetWinUserName() {
    // Room for a 256-character name and its zero. A longer name, or any failure, gives "".
    char name[257];
    DWORD n = sizeof name;
    return GetUserNameA(name, &n) ? Text(name) : Text();
}

HKEY RootKeyFromName(const Text& name) {
    static const HKEY roots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,   HKEY_LOCAL_MACHINE,
                                 HKEY_USERS,        HKEY_CURRENT_CONFIG, HKEY_DYN_DATA};
    int i = RootIndexOfName(name);
    // RootIndexOfName counts through the same six names in this order, so the two lists must stay
    // in step.
    return i < 0 ? HKEY_CURRENT_USER : roots[i];
}

void SplitRegPath(const Text& path, HKEY& root, Text& subkey) {
    Text rootName;
    SplitRegPathText(path, rootName, subkey);
    // A path with no root part is taken under the current user.
    root = rootName.empty() ? HKEY_CURRENT_USER : RootKeyFromName(rootName);
}

UniqueKey OpenRegPath(const Text& path, REGSAM access) {
    HKEY root;
    Text subkey;
    SplitRegPath(path, root, subkey);
    UniqueKey key;
    // On failure the owner is left empty, which callers test with !key.
    if (RegOpenKeyExA(root, subkey.c_str(), 0, access, key.put()) != ERROR_SUCCESS) key.release();
    return key;
}

UniqueKey CreateRegPath(const Text& path, REGSAM access) {
    HKEY root;
    Text subkey;
    SplitRegPath(path, root, subkey);
    UniqueKey key;
    if (RegCreateKeyExA(root, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                        key.put(), nullptr) != ERROR_SUCCESS)
        key.release();
    return key;
}

bool RegReadRaw(HKEY key, const Text& valueName, DWORD& type, std::string& data) {
    // Most values fit in the first 2048 bytes; a larger one answers ERROR_MORE_DATA with the size
    // it needs, and the buffer grows to that size plus one. Any other error ends the tries, and at
    // most four reads are made.
    data.resize(2048);
    for (int tries = 0; tries < 4; ++tries) {
        DWORD size = static_cast<DWORD>(data.size());
        LONG rc = RegQueryValueExA(key, valueName.c_str(), nullptr, &type,
                                   reinterpret_cast<BYTE*>(data.data()), &size);
        if (rc == ERROR_SUCCESS) {
            // The buffer is cut to the bytes actually returned, so data holds exactly the value.
            data.resize(size);
            return true;
        }
        if (rc != ERROR_MORE_DATA) break;
        data.resize(size + 1);
    }
    data.clear();
    return false;
}

bool RegPathWriteString(const Text& path, const Text& valueName, const Text& text) {
    UniqueKey key = CreateRegPath(path, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE);
    // The size counts the terminating zero, which a REG_SZ value stores with its text.
    return key && RegSetValueExA(key.get(), valueName.c_str(), 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

Text RegPathReadString(const Text& path, const Text& valueName, const Text& def) {
    UniqueKey key = OpenRegPath(path, KEY_QUERY_VALUE);
    if (!key) return def;
    DWORD type = 0;
    std::string data;
    if (!RegReadRaw(key.get(), valueName, type, data)) return def;
    // A REG_DWORD comes back as decimal text; other types as their bytes up to the first zero.
    return RegDataToText(type, data.data(), data.size());
}

bool RegPathDeleteValue(const Text& path, const Text& valueName) {
    UniqueKey key = OpenRegPath(path, KEY_SET_VALUE);
    return key && RegDeleteValueA(key.get(), valueName.c_str()) == ERROR_SUCCESS;
}

namespace {

// The file's text when it is edited as text: a full path, 8-bit text read whole (a missing
// file is empty). False leaves the file to the profile functions, or to no write at all.
bool LoadIniText(const Text& file, Text& text) {
    // A bare or relative name goes to the profile functions, which resolve it themselves.
    if (!IsAbsolutePath(file)) return false;
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &info)) {
        text.clear();
        // A missing file counts as empty text, so an edit can create it; any other failure to look
        // it up leaves the file to the profile functions.
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    // Directories and files of 4 GB or more are never edited as text.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY || info.nFileSizeHigh != 0) return false;
    text = LoadFile(file);
    if (text.size() != info.nFileSizeLow) return false; // not read whole: never written back
    // A file that starts with the UTF-16 little-endian mark FF FE goes to the profile functions,
    // which read that encoding.
    return !(text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF &&
             static_cast<unsigned char>(text[1]) == 0xFE);
}

// The edit saved where it changed something; a file that is not there yet is made.
bool SaveIniText(const Text& file, const Text& before, const Text& after) {
    // When the edit changed nothing, no write happens and true is returned; a missing file is then
    // not created.
    return after == before || SaveFileAtomic(file, after, 0);
}

} // namespace

bool IniReadLine(const Text& file, const Text& section, const Text& key, Text& line) {
    Text text;
    // False both for a file that cannot be edited as text and for a key that has no line.
    return LoadIniText(file, text) && FindIniKeyLine(text, section, key, line);
}

bool IniWriteLine(const Text& file, const Text& section, const Text& key, const Text& line) {
    Text text;
    if (!LoadIniText(file, text)) return false;
    // Only the line loses its breaks; the section and key are matched as given.
    return SaveIniText(file, text, WithIniKeyLine(text, section, key, StripLineBreaks(line)));
}

bool IniWriteString(const Text& file, const Text& section, const Text& key, const Text& value) {
    // The text lives only in this if statement; the section, key and value are stripped alike on
    // both routes.
    if (Text text; LoadIniText(file, text))
        return SaveIniText(file, text,
                           WithIniKeyLine(text, StripLineBreaks(section), StripLineBreaks(key),
                                          StripLineBreaks(key) + "=" + StripLineBreaks(value)));
    return WritePrivateProfileStringA(StripLineBreaks(section).c_str(),
                                      StripLineBreaks(key).c_str(), StripLineBreaks(value).c_str(),
                                      file.c_str()) != FALSE;
}

Text IniReadString(const Text& file, const Text& section, const Text& key, const Text& def) {
    // Values longer than 10240 characters are cut by GetPrivateProfileStringA; n is the length
    // copied, and def is copied when the key is missing.
    std::vector<char> buf(10241);
    DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buf.data(),
                                       static_cast<DWORD>(buf.size()), file.c_str());
    return Text(buf.data(), n);
}

bool IniDeleteKey(const Text& file, const Text& section, const Text& key) {
    // The text route matches the section and key as given; the profile route strips their line
    // breaks first.
    if (Text text; LoadIniText(file, text))
        return SaveIniText(file, text, WithoutIniKeyLine(text, section, key));
    return WritePrivateProfileStringA(StripLineBreaks(section).c_str(),
                                      StripLineBreaks(key).c_str(), nullptr, file.c_str()) != FALSE;
}

bool IniDeleteSection(const Text& file, const Text& section) {
    if (Text text; LoadIniText(file, text))
        return SaveIniText(file, text, WithoutEmptyIniSection(text, section));
    return WritePrivateProfileStringA(StripLineBreaks(section).c_str(), nullptr, nullptr,
                                      file.c_str()) != FALSE;
}

namespace {

// A list of names, each ended by a zero, as the profile functions give it: read into a buffer
// that grows until the list fits (a list cut short comes back two characters under the size).
TextList ProfileNames(const std::function<DWORD(char*, DWORD)>& read) {
    // Sizes go 4096, 16384, 65536 and so on by four. A list cut short returns two under the size,
    // so n + 2 >= size means read again. At 16 MiB whatever fit is taken.
    for (DWORD size = 4096;; size *= 4) {
        std::vector<char> buf(size);
        const DWORD n = read(buf.data(), size);
        if (n + 2 >= size && size < (1u << 24)) continue;
        TextList names;
        // An empty name, i.e. the list's closing double zero, ends the scan even before n.
        for (size_t at = 0; at < n && buf[at];) {
            const Text name(buf.data() + at);
            names.push_back(name);
            at += name.size() + 1;
        }
        return names;
    }
}

} // namespace

TextList IniSectionNames(const Text& file) {
    return ProfileNames([&](char* buf, DWORD size) {
        return GetPrivateProfileSectionNamesA(buf, size, file.c_str());
    });
}

TextList IniKeyNames(const Text& file, const Text& section) {
    return ProfileNames([&](char* buf, DWORD size) {
        return GetPrivateProfileStringA(section.c_str(), nullptr, "", buf, size, file.c_str());
    });
}

Text IniFileLocation(const Text& file) {
    // A name with no backslash, slash or colon lies in the Windows folder, e.g. "app.ini" becomes
    // "C:\WINDOWS\app.ini". A relative "sub\app.ini" is returned unchanged.
    return NextCharOf(file, "\\/:") == Text::npos ? GetWindowsDir(true) + file : file;
}

namespace {
bool DevSwitchOn(const char* variable) {
    char value[20];
    // An unset variable gives 0; a value too long for the buffer gives its needed size, which is
    // not below 20, so both count as off.
    DWORD n = GetEnvironmentVariableA(variable, value, sizeof value);
    return n > 0 && n < sizeof value && IsDevAccessCode(Text(value, n));
}
} // namespace

bool IsDevSwitchDVR() {
    // Read once per process; changing the variable later is not seen.
    static const bool on = DevSwitchOn("DVR");
    return on;
}

bool IsDevSwitchDVX() {
    static const bool on = DevSwitchOn("DVX");
    return on;
}

} // namespace zk
