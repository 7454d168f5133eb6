/*
 * Finds running programs by path or name, starts programs and documents, and checks the user's
 * rights. Process lookup takes one of two routes: ToolHelp snapshots, or PSAPI id lists with each
 * process's first module read. Both routes use Matches to compare a sought path, its short form
 * and, unless skipped, the file name. The PSAPI and ToolHelp entry points are bound once, on first
 * use, into function-local statics. Every wait polls in rounds through WaitWithMessages and gives
 * up once its limit in milliseconds has passed.
 */
#include "Process.h"
#include "Common.h"
#include "Global.h"
#include "Handles.h"
#include "SysLibs.h"
#include "U_DEBUG0.h"
#include "UtilPlus.h"

#include <shellapi.h>
#include <tlhelp32.h>

namespace zk {

namespace {

// Neither library is there on every system the engines run on (PSAPI is missing on a bare
// NT 4, ToolHelp on NT 4 altogether), so both are looked up when first used.
struct PsapiFunctions {
    BOOL(WINAPI* enumProcesses)(DWORD*, DWORD, DWORD*) = nullptr;
    BOOL(WINAPI* enumProcessModules)(HANDLE, HMODULE*, DWORD, DWORD*) = nullptr;
    DWORD(WINAPI* moduleFileName)(HANDLE, HMODULE, LPSTR, DWORD) = nullptr;
    DWORD(WINAPI* moduleBaseName)(HANDLE, HMODULE, LPSTR, DWORD) = nullptr;
    // EnumProcesses alone is not enough: process names can only be read when all four are bound.
    bool Complete() const {
        return enumProcesses && enumProcessModules && moduleFileName && moduleBaseName;
    }
};

template <typename F> void Bind(F& f, HMODULE module, const char* name) {
    f = ProcOf<F>(module, name);
}

const PsapiFunctions& Psapi() {
    // The lambda runs once, on the first call; later calls get the same bound pointers.
    static const PsapiFunctions f = [] {
        PsapiFunctions p;
        HMODULE module = LoadSystemLibrary("psapi.dll"); // kept for the life of the process
        Bind(p.enumProcesses, module, "EnumProcesses");
        Bind(p.enumProcessModules, module, "EnumProcessModules");
        Bind(p.moduleFileName, module, "GetModuleFileNameExA");
        Bind(p.moduleBaseName, module, "GetModuleBaseNameA");
        return p;
    }();
    return f;
}

struct ToolHelpFunctions {
    HANDLE(WINAPI* snapshot)(DWORD, DWORD) = nullptr;
    BOOL(WINAPI* first)(HANDLE, PROCESSENTRY32*) = nullptr;
    BOOL(WINAPI* next)(HANDLE, PROCESSENTRY32*) = nullptr;
};

const ToolHelpFunctions& ToolHelp() {
    static const ToolHelpFunctions f = [] {
        ToolHelpFunctions t;
        // kernel32 is always loaded in the process, so no load is needed and no reference is
        // taken.
        HMODULE kernel = GetModuleHandleA("kernel32.dll");
        Bind(t.snapshot, kernel, "CreateToolhelp32Snapshot");
        Bind(t.first, kernel, "Process32First");
        Bind(t.next, kernel, "Process32Next");
        return t;
    }();
    return f;
}

// Texts that no real path or name can equal.
const Text NoShortPath = "*XX*", NoName = "*X*";

Text ShortPathOr(const Text& path, const Text& none) {
    char buf[MAX_PATH + 1];
    DWORD n = GetShortPathNameA(path.c_str(), buf, sizeof buf);
    // GetShortPathNameA returns the length without the terminator, or the size it needs when the
    // buffer is too small, or 0 on failure. Only a length below the buffer size is a whole result.
    return n > 0 && n < sizeof buf ? Text(buf, n) : none;
}

struct Sought {
    Text text, shortText;
    bool skipName;
};

bool Matches(const Sought& s, const Text& path, const Text& name) {
    // The last test falls back to "", which never equals NoShortPath, so a program with no short
    // path is never matched by short path. A skipped name is compared to NoName, so it never
    // matches either.
    return TextEquals(s.text, path) || TextEquals(s.text, s.skipName ? NoName : name) ||
           TextEquals(ShortPathOr(path, ""), s.shortText);
}

Text FileNamePart(const Text& path) {
    // A path without a backslash is all file name.
    size_t cut = LastCharOf(path, "\\");
    return cut == Text::npos ? path : path.substr(cut + 1);
}

// The full and base name of the process's first module; false when it cannot be read.
bool ReadProcessNames(DWORD id, Text& full, Text& base) {
    // Reached only for ids from GetProcessIdList, which is empty unless all four PSAPI pointers
    // are bound.
    const PsapiFunctions& p = Psapi();
    UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id));
    HMODULE first = nullptr;
    DWORD needed = 0;
    // A buffer with room for one module gets only the first, which is the executable.
    if (!process || !p.enumProcessModules(process.get(), &first, sizeof first, &needed))
        return false;
    char buf[MAX_PATH + 1];
    DWORD n = p.moduleFileName(process.get(), first, buf, sizeof buf);
    if (n == 0) return false;
    full.assign(buf, n);
    n = p.moduleBaseName(process.get(), first, buf, sizeof buf);
    base.assign(buf, n);
    return true;
}

} // namespace

DWORD FindProcess9x(const Text& program, bool skipName) {
    const ToolHelpFunctions& t = ToolHelp();
    if (program.empty() || !t.snapshot) return 0;
    // Only path and name are compared here: ToolHelp gives just szExeFile, and its file name part
    // serves as the name.
    Sought s{program, ShortPathOr(program, NoShortPath), skipName};
    UniqueFile snapshot(t.snapshot(TH32CS_SNAPPROCESS, 0)); // INVALID_HANDLE_VALUE on failure
    if (!snapshot) return 0;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    // dwSize must be set before Process32First, or the call fails.
    for (BOOL more = t.first(snapshot.get(), &entry); more; more = t.next(snapshot.get(), &entry)) {
        Text path = entry.szExeFile;
        if (Matches(s, path, FileNamePart(path))) return entry.th32ProcessID;
    }
    return 0;
}

std::vector<DWORD> GetProcessIdList() {
    const PsapiFunctions& p = Psapi();
    if (!p.Complete()) return {};
    std::vector<DWORD> ids(256);
    for (;;) {
        DWORD bytes = 0, size = static_cast<DWORD>(ids.size() * sizeof(DWORD));
        if (!p.enumProcesses(ids.data(), size, &bytes)) return {};
        // A result that fills the buffer may be cut short, so the list is only trusted when bytes
        // < size. For example, 1024 bytes for 256 slots grows the buffer to 512 slots and asks
        // again.
        if (bytes < size) {
            ids.resize(bytes / sizeof(DWORD));
            return ids;
        }
        ids.resize(ids.size() + 256); // a full buffer may have cut the list
    }
}

bool IsProcessIdRunning(DWORD id) {
    for (DWORD running : GetProcessIdList())
        if (running == id) return true;
    return false;
}

DWORD FindProcessNT(const Text& program, bool skipName) {
    if (program.empty()) return 0;
    Sought s{program, ShortPathOr(program, NoShortPath), skipName};
    for (DWORD id : GetProcessIdList()) {
        Text full, base;
        if (ReadProcessNames(id, full, base) && Matches(s, full, base)) return id;
    }
    return 0;
}

bool IsRunning9x(const Text& program) {
    return FindProcess9x(program, false) != 0;
}

bool IsProgramRunning(const Text& program) {
    // A path that is not running and an empty path both give false, on either route.
    return (IsWinNT() ? FindProcessNT(program, false) : FindProcess9x(program, false)) != 0;
}

namespace {

bool WaitedTooLong(DWORD start, DWORD limitMs, const Text& what) {
    // TraceLine runs only on the call that first finds the limit passed, as every loop here stops
    // on true.
    if (!TicksPassed(start, GetTickCount(), limitMs)) return false;
    TraceLine("Wait for " + what + " ended after " + IntToStr(limitMs) + " ms");
    return true;
}

} // namespace

bool WaitForProgramExit(const Text& program, DWORD limitMs) {
    DWORD start = GetTickCount();
    if (IsWinNT()) {
        // By id: a later process of the same program does not extend the wait.
        DWORD id = FindProcessNT(program, false);
        if (id == 0) return true;
        // The first check comes after a one-second round, so even a process that is already gone
        // costs that second.
        do {
            WaitWithMessages(1000);
            if (!IsProcessIdRunning(id)) return true;
        } while (!WaitedTooLong(start, limitMs, program));
        return false;
    }
    // The 9x route has no id to follow, so each round looks the program up by name again.
    do {
        WaitWithMessages(1000);
        if (!IsRunning9x(program)) return true;
    } while (!WaitedTooLong(start, limitMs, program));
    return false;
}

namespace {

// Waits on the started process itself, in rounds that keep the caller's windows alive.
void WaitForProcess(HANDLE process, const Text& what) {
    DWORD start = GetTickCount();
    // A zero timeout only polls the handle; the message rounds in between keep the caller's
    // windows responsive.
    while (WaitForSingleObject(process, 0) == WAIT_TIMEOUT &&
           !WaitedTooLong(start, ProgramWaitLimitMs, what))
        WaitWithMessages(100);
}

Text CurrentFolder() {
    char buf[MAX_PATH + 1];
    DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    return n > 0 && n < sizeof buf ? Text(buf, n) : Text();
}

} // namespace

Text ProgramCommandLine(const Text& path, const Text& parameters) {
    // Unquoted, "C:\Prog Dir\app.exe" would start a C:\Prog.exe first.
    bool quote = path.find(' ') != Text::npos && path[0] != '"' &&
                 (IsExistingFile(path) || IsExistingFile(path + ".exe"));
    // The parameters follow a single space even when they are empty. Example: path C:\Prog
    // Dir\app.exe with /s gives "C:\Prog Dir\app.exe" /s. A path that is not an existing file is
    // left unquoted.
    return (quote ? "\"" + path + "\"" : path) + " " + parameters;
}

bool RunProgram(const Text& path, const Text& parameters, bool wait, int show) {
    Text folder = CurrentFolder();
    Text commandLine = ProgramCommandLine(path, parameters);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION pi{};
    // CreateProcessA may write into the command line, so it gets the writable buffer of a local
    // Text.
    bool started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &si, &pi);
    if (started) {
        // The handles are wrapped whether or not the caller waits. Without wait, the call returns
        // as soon as the process has started.
        UniqueHandle process(pi.hProcess), thread(pi.hThread);
        if (wait) WaitForProcess(process.get(), path);
    }
    // The folder read before the start is set back afterwards. When it could not be read, the
    // current folder is left alone.
    if (!folder.empty()) SetCurrentDirectoryA(folder.c_str());
    return started;
}

bool RunRegisteredApp(const Text& name, const Text& parameters, bool wait, int show) {
    // The default value of the App Paths key is used as the program's path.
    Text path = RegPathReadString(
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + name, "",
        "");
    return RunProgram(path, parameters, wait, show);
}

bool ShellOpen(const Text& file, const Text& parameters, int show) {
    auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteA(GetDesktopWindow(), nullptr, file.c_str(),
                      parameters.empty() ? nullptr : parameters.c_str(), nullptr, show));
    // ShellExecuteA reports success with a value above 32 and errors with 32 or less.
    return result > 32;
}

bool GroupsHoldAdministrators(const TOKEN_GROUPS& groups) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                  0, 0, 0, 0, 0, &admins))
        return false;
    bool found = false;
    // Only the group SIDs are compared; the group's attribute flags are not checked.
    for (DWORD i = 0; i < groups.GroupCount && !found; ++i)
        found = EqualSid(groups.Groups[i].Sid, admins);
    FreeSid(admins);
    return found;
}

bool IsUserAdmin() {
    UniqueHandle token;
    // An impersonating thread's token decides. The process token is used only when the thread has
    // none; any other failure gives false.
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.put())) {
        if (GetLastError() != ERROR_NO_TOKEN ||
            !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()))
            return false;
    }
    // Asked for the size it needs: a token of many groups does not fit a fixed buffer.
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenGroups, nullptr, 0, &size);
    if (size == 0) return false;
    // A DWORD vector rounds the byte size up so the TOKEN_GROUPS cast is aligned: 30 bytes become
    // 8 DWORDs.
    std::vector<DWORD> buf((size + sizeof(DWORD) - 1) / sizeof(DWORD)); // aligned
    if (!GetTokenInformation(token.get(), TokenGroups, buf.data(), size, &size)) return false;
    return GroupsHoldAdministrators(*reinterpret_cast<const TOKEN_GROUPS*>(buf.data()));
}

// The path must already end in its separator, as the file name is joined on directly.
bool HasDotNetRuntimeIn(const Text& systemDirWithBackslash) {
    return IsExistingFile(systemDirWithBackslash + "mscoree.dll");
}

bool IsDotNetInstalled() {
    return HasDotNetRuntimeIn(GetSystemDir(true));
}

} // namespace zk
