/*
 * Locates files and folders on the target machine and turns path spellings into comparable forms
 * for the install and uninstall engines. SetInstallFolders stores the three install folders in
 * shared statics, and FolderOf reads them when ExpandFolderMacros replaces folder macros; date
 * macros take today's fields from TodayFields. Standard folders come from registry values, with
 * fallbacks under the Windows folder. CanonicalizePath reduces a path to one absolute long form,
 * and PathIdentity and IsSystemFolder build on it. IsSystemFolder compares that form against
 * protected folders that are canonicalized once per process.
 */
#include "Common.h"
#include "RunTimeDir.h"
#include "SysLibs.h"
#include "UtilPlus.h"

#include <windows.h>

#include <vector>

namespace zk {

namespace {

// These stay empty until SetInstallFolders runs.
Text application, common, auxiliary;

const char ShellFoldersKey[] =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char CommonShellFoldersKey[] =
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char CurrentVersionKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

Text InExeFolder(const char* name, bool withFolder) {
    return withFolder ? GetExeDir(true) + name : Text(name);
}

Text ParentWithBackslash(const Text& path) {
    // Keeps everything up to and including the last backslash: "C:\Users\x\Documents" gives
    // "C:\Users\x\". A text without a backslash gives an empty text.
    size_t cut = LastCharOf(path, "\\");
    return cut == Text::npos ? Text() : path.substr(0, cut + 1);
}

} // namespace

Text GetSetupTextName(bool withFolder) {
    return InExeFolder("Setup.txt", withFolder);
}
Text GetUninstallTextName(bool withFolder) {
    return InExeFolder("UnInstall.txt", withFolder);
}
Text GetSetupLogName(bool withFolder) {
    return InExeFolder("Setup.log", withFolder);
}

void SetInstallFolders(const Text& app, const Text& com, const Text& aux) {
    application = app, common = com, auxiliary = aux;
}

bool IsExistingDir(const Text& path) {
    // An empty path answers false without asking the file system.
    if (path.empty()) return false;
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsExistingFile(const Text& path) {
    if (path.empty()) return false;
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

Text GetSystem16Dir() {
    Text system = GetSystemDir(false);
    // Drops the last "32" of the system folder, so "C:\WINDOWS\SYSTEM32" gives "C:\WINDOWS\SYSTEM"
    // when that folder exists. Otherwise it tries the Windows folder's "System", and finally
    // returns the system folder itself.
    size_t at = system.rfind("32");
    if (at != Text::npos) {
        Text without = system.substr(0, at) + system.substr(at + 2);
        if (IsExistingDir(without)) return FixSlash(without, false);
    }
    Text legacy = GetWindowsDir(true) + "System";
    return IsExistingDir(legacy) ? legacy : system;
}

Text GetFontsDir() {
    Text fonts = RegPathReadString(ShellFoldersKey, "Fonts", "");
    // The registry value is used only if that folder exists.
    return IsExistingDir(fonts) ? fonts : GetWindowsDir(true) + "Fonts";
}

Text GetStartMenuDir() {
    return RegPathReadString(ShellFoldersKey, "Start Menu", "");
}
Text GetProgramFilesDir() {
    return RegPathReadString(CurrentVersionKey, "ProgramFilesDir", "");
}
Text GetCommonFilesDir() {
    return RegPathReadString(CurrentVersionKey, "CommonFilesDir", "");
}

Text GetOriginDir() {
    Text dir = RegPathReadString(DynDataKey, "OriginDir", "");
    // The launcher's registry value wins; otherwise the running program's own folder is used.
    return dir.empty() ? GetExeDir(false) : dir;
}

Text GetOriginExe() {
    Text exe = RegPathReadString(DynDataKey, "OriginExe", "");
    return exe.empty() ? GetExeName() : exe;
}

namespace {

Text FindUserDir() {
    Text candidate;
    // On NT the parent of the Personal shell folder is taken as the user folder. Failing that, the
    // volatile HOMEDRIVE plus HOMEPATH is tried.
    if (IsWinNT()) {
        Text personal = RegPathReadString(ShellFoldersKey, "Personal", "");
        if (IsExistingDir(personal)) candidate = ParentWithBackslash(personal);
        if (!IsExistingDir(candidate)) {
            const char volatileKey[] = "HKEY_CURRENT_USER\\Volatile Environment";
            candidate = RegPathReadString(volatileKey, "HOMEDRIVE", "") +
                        RegPathReadString(volatileKey, "HOMEPATH", "");
        }
    }
    if (!IsExistingDir(candidate))
        candidate = GetWindowsDir(true) + "Profiles\\" + GetWinUserName();
    if (!IsExistingDir(candidate)) candidate = GetWindowsDir(false);
    return FixSlash(candidate, false);
}

} // namespace

Text GetUserDir() {
    // A function-local static: FindUserDir runs on the first call only, and later calls return the
    // stored copy.
    static const Text user = FindUserDir();
    return user;
}

namespace {

DateFields TodayFields() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    DateFields d;
    d.year = now.wYear, d.month = now.wMonth, d.day = now.wDay;
    SYSTEMTIME start{};
    // FILETIME counts 100-nanosecond ticks, so a day is 864000000000 ticks. The division below
    // gives whole days from the start date built here, and the time of day is truncated away.
    start.wYear = 2000, start.wMonth = 1, start.wDay = 1;
    FILETIME a, b;
    SystemTimeToFileTime(&now, &a);
    SystemTimeToFileTime(&start, &b);
    auto ticks = [](const FILETIME& f) {
        return (static_cast<long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    };
    d.daysSince2000 = static_cast<long>((ticks(a) - ticks(b)) / 864000000000LL);
    char buf[128];
    // The month-name constants are consecutive, so adding month - 1 picks the current month. On
    // failure the field keeps its default.
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME1 + now.wMonth - 1, buf, sizeof buf))
        d.monthName = buf;
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, buf, sizeof buf)) d.dateSeparator = buf;
    return d;
}

// Passed to ExpandFolderMacrosWith as the lookup from macro source to folder. Install folders come
// back exactly as stored, and the others as their getters return them, some with a trailing
// backslash and some without.
Text FolderOf(FolderSource source) {
    switch (source) {
    case FolderSource::RunTime1:
        return GetRunTimeDir1();
    case FolderSource::RunTime2:
        return GetRunTimeDir2();
    case FolderSource::RunTime3:
        return GetRunTimeDir3();
    case FolderSource::Application:
        return application;
    case FolderSource::Common:
        return common;
    case FolderSource::Auxiliary:
        return auxiliary;
    case FolderSource::WindowsSlash:
        return GetWindowsDir(true);
    case FolderSource::SystemSlash:
        return GetSystemDir(true);
    case FolderSource::System16:
        return GetSystem16Dir();
    case FolderSource::ProgramFiles:
        return GetProgramFilesDir();
    case FolderSource::CommonFiles:
        return GetCommonFilesDir();
    case FolderSource::StartMenu:
        return GetStartMenuDir();
    case FolderSource::Fonts:
        return GetFontsDir();
    case FolderSource::Exe:
        return GetExeDir(false);
    case FolderSource::Origin:
        return GetOriginDir();
    case FolderSource::Temp:
        return GetTempDir(false);
    case FolderSource::User:
        return GetUserDir();
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

} // namespace

Text FormatDateCode(char code) {
    return FormatDateCodeOf(code, TodayFields());
}

Text ExpandDateMacro(const Text& text) {
    return ExpandDateMacroWith(text, TodayFields());
}

Text ExpandFolderMacros(const Text& text, const Text& suffix) {
    // Dates are expanded only when "<Date=" occurs, which saves the locale calls. <UserName> is
    // replaced next, and the folders last.
    Text t = PosText("<Date=", text) ? ExpandDateMacro(text) : text;
    t = ReplaceEachText(t, "<UserName>", GetWinUserName());
    return ExpandFolderMacrosWith(t, suffix, FolderOf);
}

Text FullPathName(const Text& path) {
    std::vector<char> buf(MAX_PATH + 1);
    // When the buffer is too small the call returns the size it needs, the null included, so the
    // buffer grows to that and the call is retried. Three tries bound a path whose size keeps
    // changing.
    for (int tries = 0; tries < 3; ++tries) {
        DWORD n =
            GetFullPathNameA(path.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
        if (n == 0) return {};
        if (n < buf.size()) return Text(buf.data(), n);
        buf.resize(n + 1);
    }
    return {};
}

namespace {

// Not in the kernel of Windows 95 and NT 4: looked up, and paths stay as they are without it.
using LongPathNameProc = DWORD(WINAPI*)(LPCSTR, LPSTR, DWORD);
LongPathNameProc LongPathNameFunction() {
    // Looked up once per process; it is null where the kernel lacks the function, and LongPathName
    // then answers empty.
    static const auto proc = KernelProc<LongPathNameProc>("GetLongPathNameA");
    return proc;
}

Text LongPathName(const Text& path) {
    LongPathNameProc longPath = LongPathNameFunction();
    if (!longPath) return {};
    std::vector<char> buf(MAX_PATH + 1);
    for (int tries = 0; tries < 3; ++tries) {
        DWORD n = longPath(path.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        if (n < buf.size()) return Text(buf.data(), n);
        buf.resize(n + 1);
    }
    return {};
}

// The long form of the longest part of the path that exists; the rest is kept. Short names
// carry a '~' (Windows and Wine make them so): without one the long form could differ only
// in case, which no comparison of paths heeds, and its lookup per component costs more than
// the removal of a file.
Text LongFormOfExistingHead(const Text& full) {
    if (full.find('~') == Text::npos) return full;
    // Walks back one component at a time. For "C:\PROGRA~1\New\a.txt", where only "C:\PROGRA~1"
    // exists, the longer heads fail and that head gives "C:\Program Files\New\a.txt". The walk
    // stops before the drive root.
    for (size_t end = full.size(); end > 3;) {
        Text head = full.substr(0, end), longHead = LongPathName(head);
        if (!longHead.empty()) return longHead + full.substr(end);
        size_t cut = LastCharOf(full.substr(0, end), "\\");
        if (cut == Text::npos || cut < 3) break;
        end = cut;
    }
    return full;
}

Text WithoutDevicePrefix(const Text& path) {
    // The UNC form keeps its two leading backslashes: "\\?\UNC\srv\share" becomes "\\srv\share".
    if (StartsText("\\\\?\\UNC\\", path)) return "\\\\" + path.substr(8);
    if (StartsText("\\\\?\\", path)) return path.substr(4);
    return path;
}

} // namespace

std::string CanonicalizePath(const std::string& path) {
    Text p = path;
    // Slashes are converted first so the prefix tests and IsAbsolutePath see only backslashes.
    for (char& c : p)
        if (c == '/') c = '\\';
    p = WithoutDevicePrefix(p);
    // A relative path is refused rather than resolved against the current folder.
    if (!IsAbsolutePath(p)) return {};
    Text full = WithoutDevicePrefix(FullPathName(p));
    if (!IsAbsolutePath(full)) return {};
    // The prefix is removed again after each system call, before the next IsAbsolutePath test.
    full = WithoutTrailingBackslash(WithoutDevicePrefix(LongFormOfExistingHead(full)));
    // Any other result gives an empty text, which callers treat as no canonical form.
    return IsAbsolutePath(full) || IsRootPath(full) ? full : Text();
}

namespace {

// A full path the system gives back as it is: "X:\", then names of their own ("." and "..",
// a name ending in a dot or a space and a short name's "~" are not), "\" alone between them.
// The copy engine asks for every file: these need no call.
bool IsPlainFullPath(const Text& path) {
    // OR with 0x20 lowers an ASCII letter, so both "C:" and "c:" pass the drive test.
    const char drive = static_cast<char>(path.empty() ? 0 : path[0] | 0x20);
    if (path.size() < 4 || drive < 'a' || drive > 'z' || path.compare(1, 2, ":\\") != 0)
        return false;
    // The loop runs one past the end with a virtual backslash, so the last name gets the same
    // checks: "C:\a\b." fails on the dot, "C:\a\\b" fails on the empty name, and "C:\a\b" passes.
    for (size_t i = 3, start = 3; i <= path.size(); ++i) {
        const char c = i < path.size() ? path[i] : '\\';
        if (c == '/' || c == '~' || c == '*' || c == '?') return false;
        if (c != '\\') continue;
        if (i == start || path[i - 1] == '.' || path[i - 1] == ' ') return false;
        start = i + 1;
    }
    return true;
}

} // namespace

std::string PathIdentity(const std::string& path) {
    // Plain paths skip the system calls; any other path is canonicalized, falling back to the text
    // as given.
    if (IsPlainFullPath(path)) return PathKey(path);
    const Text canonical = CanonicalizePath(path);
    return PathKey(canonical.empty() ? path : canonical);
}

namespace {

Text ExpandedEnvironment(const Text& text) {
    char buf[2048];
    DWORD n = ExpandEnvironmentStringsA(text.c_str(), buf, sizeof buf);
    // The returned size includes the null, so n equal to the buffer size still fits; anything
    // larger would be truncated and gives an empty text.
    return n > 0 && n <= sizeof buf ? Text(buf) : Text();
}

Text EnvironmentValue(const char* name) {
    char buf[2048];
    DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    // The returned length excludes the null when the value fits and is the needed size otherwise,
    // hence the strict comparison.
    return n > 0 && n < sizeof buf ? Text(buf, n) : Text();
}

struct RegFolder {
    const char* key;
    const char* value;
};

// A value missing from the registry reads as empty and is dropped during canonicalization.
const RegFolder ProtectedRegFolders[] = {
    {CurrentVersionKey, "ProgramFilesDir"},
    {CurrentVersionKey, "CommonFilesDir"},
    {CurrentVersionKey, "ProgramFilesDir (x86)"},
    {CurrentVersionKey, "CommonFilesDir (x86)"},
    {CurrentVersionKey, "ProgramW6432Dir"},
    {CurrentVersionKey, "CommonW6432Dir"},
    {ShellFoldersKey, "Personal"},
    {ShellFoldersKey, "Desktop"},
    {ShellFoldersKey, "Start Menu"},
    {ShellFoldersKey, "Programs"},
    {ShellFoldersKey, "Startup"},
    {ShellFoldersKey, "AppData"},
    {ShellFoldersKey, "Favorites"},
    {ShellFoldersKey, "SendTo"},
    {ShellFoldersKey, "Templates"},
    {ShellFoldersKey, "Fonts"},
    {CommonShellFoldersKey, "Common Documents"},
    {CommonShellFoldersKey, "Common Desktop"},
    {CommonShellFoldersKey, "Common Start Menu"},
    {CommonShellFoldersKey, "Common Programs"},
    {CommonShellFoldersKey, "Common Startup"},
    {CommonShellFoldersKey, "Common AppData"},
    {CommonShellFoldersKey, "Common Favorites"},
    {CommonShellFoldersKey, "Common Templates"},
};

std::vector<Text> ProtectedFolders() {
    const Text profile = EnvironmentValue("USERPROFILE");
    // The profile's parent is the folder holding the profiles. ProfilesDirectory may contain
    // environment references, hence the expansion.
    std::vector<Text> folders = {
        GetWindowsDir(false),
        GetSystemDir(false),
        GetSystem16Dir(),
        GetTempDir(false),
        GetFontsDir(),
        GetUserDir(),
        profile,
        ParentWithBackslash(FixSlash(profile, false)),
        EnvironmentValue("ALLUSERSPROFILE"),
        ExpandedEnvironment(RegPathReadString(
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList",
            "ProfilesDirectory", "")),
    };
    for (const RegFolder& f : ProtectedRegFolders)
        folders.push_back(RegPathReadString(f.key, f.value, ""));
    return folders;
}

} // namespace

namespace {

// The canonical forms of the protected folders, computed on the first question of a run (a
// score of registry reads and path lookups, far more than one removal costs): Windows does
// not move these folders while a program runs.
const std::vector<Text>& CanonicalProtectedFolders() {
    // Entries that cannot be canonicalized, such as empty or relative values, are left out.
    static const std::vector<Text> folders = [] {
        std::vector<Text> canonical;
        for (const Text& f : ProtectedFolders()) {
            Text known = CanonicalizePath(f);
            if (!known.empty()) canonical.push_back(std::move(known));
        }
        return canonical;
    }();
    return folders;
}

} // namespace

bool IsSystemFolder(const std::string& path) {
    Text folder = CanonicalizePath(path);
    // A path that cannot be canonicalized answers true, so it never counts as removable.
    if (folder.empty() || IsRootPath(folder)) return true;
    for (const Text& known : CanonicalProtectedFolders())
        if (IsSameOrAncestor(folder, known)) return true;
    return false;
}

} // namespace zk
