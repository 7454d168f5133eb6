/*
 * Tests the UtilPlus helpers: the Windows version the platform reports, the command line, the DVR
 * and DVX switches, themes, standard folders, registry and INI access, and the restart request.
 * Most checks run the zksysinfo fixture as a child and read back its "name=value" lines through
 * SysInfo, so they see what a freshly started program sees. Version rows copy the fixture under a
 * new file name and set that name's Wine AppDefaults "Version" value, deleting the key right after
 * the run. The restart test reroutes this program's ExitWindowsEx import into RecordExit, which
 * appends to exitRequests, and puts the real pointer back at the end.
 */
#include "UtilPlus.h"
#include "Handles.h"
#include "TestEnv.h"

#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <vector>

using namespace zk;

namespace {

// The "name=value" lines of the sysinfo fixture.
std::map<std::string, std::string> SysInfo(const std::string& exe, const std::string& args = "",
                                           const char* commandLine = nullptr) {
    std::map<std::string, std::string> info;
    // With a command line given it is run as spelled, with exe passed beside it, so the child's
    // own command line can hold a bare name; otherwise the path is quoted so a folder with spaces
    // stays one argument.
    std::istringstream in(commandLine ? zktest::RunCapture(commandLine, exe.c_str())
                                      : zktest::RunCapture("\"" + exe + "\" " + args));
    for (std::string line; std::getline(in, line);) {
        // getline splits only at '\n', so a CRLF line would keep its '\r' and every value would
        // end in it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The search starts at 1 so the name is never empty: "=x=1" gives name "=x" and value "1".
        // A line with no '=' past its first character is skipped.
        size_t eq = line.find('=', 1);
        // A repeated name keeps its last value.
        if (eq != std::string::npos) info[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return info;
}

// Wine reads a "Version" value under AppDefaults\<exe file name> and reports that Windows version
// to programs of that name only.
const std::string AppDefaults = "HKEY_CURRENT_USER\\Software\\Wine\\AppDefaults\\";

std::string Fixture(const char* name) {
    return zktest::BinDir() + "\\" + name;
}

} // namespace

TEST(Windows, EachVersionThePlatformReportsMapsToItsNameMaskAndText) {
    struct Case {
        const char* version;
        const char* name;
        const char* mask;
        const char* text;
        const char* family; // IsWin9x, IsWinNT, IsWinXP
    };
    const Case cases[] = {
        {"win95", "95", "1", "Win95  4.0  950", "100"},
        {"win98", "98", "2", "Win98  4.10  2222 (A)", "100"},
        {"winme", "ME", "4", "WinME  4.90  3000", "100"},
        {"nt40", "NT", "8", "WinNT  4.0  1381 (Service Pack 6a)", "010"},
        {"win2k", "2000", "16", "Win2000  5.0  2195 (Service Pack 4)", "010"},
        {"winxp", "XP", "32", "WinXP  5.1  2600 (Service Pack 3)", "011"},
        {"win7", "6.1", "0", "Win6.1  6.1  7601 (Service Pack 1)", "010"}, // later than XP
    };
    std::string dir = zktest::ScratchDir("UtilPlusVersions");
    for (const Case& c : cases) {
        // A separate file name per row lets each row have its own AppDefaults key, so the rows
        // never share an override.
        std::string exeName = std::string("zkwin_") + c.version + ".exe";
        std::string exe = dir + "\\" + exeName;
        ASSERT_TRUE(CopyFileA(Fixture("zksysinfo.exe").c_str(), exe.c_str(), FALSE))
            << GetLastError();
        ASSERT_TRUE(RegPathWriteString(AppDefaults + exeName, "Version", c.version));
        auto info = SysInfo(exe);
        // The key is deleted before the checks, so a failing row leaves no override for the next
        // run of that file name.
        SHDeleteKeyA(HKEY_CURRENT_USER, ("Software\\Wine\\AppDefaults\\" + exeName).c_str());
        EXPECT_EQ(info["name"], c.name) << c.version;
        EXPECT_EQ(info["mask"], c.mask) << c.version;
        EXPECT_EQ(info["version"], c.text) << c.version;
        EXPECT_EQ(info["family"], c.family) << c.version;
    }
    zktest::RemoveScratch(dir);
    // This process runs as the sandbox's XP.
    EXPECT_TRUE(IsWinXP() && IsWinNT() && !IsWin9x());
    // 32 is the winxp row's mask above.
    EXPECT_EQ(GetWindowsMask(), 32);
}

TEST(CommandLine, TailAndSwitchesOfARealCommandLine) {
    struct Case {
        const char* args;
        const char* bareLine;
        const char* tail;
        const char* x;
        const char* y;
    };
    const Case cases[] = {
        {"/X=\"C:\\My Files\\a.info\" /Y", nullptr, "/X=\"C:\\My Files\\a.info\" /Y",
         "C:\\My Files\\a.info", "TRUE"},
        {"/X=a b /Yes", nullptr, "/X=a b /Yes", "a", "es"},
        {"", nullptr, "", "", ""},
        // Started by a bare name the full path is not in the command line.
        {nullptr, "zksysinfo /Y", "/Y", "", "TRUE"},
        {nullptr, "zksysinfo.exe /X=1", "/X=1", "1", ""},
    };
    for (const Case& c : cases) {
        // Rows without args are started from bareLine as spelled, which names the fixture without
        // its folder.
        auto info = c.args ? SysInfo(Fixture("zksysinfo.exe"), c.args)
                           : SysInfo(Fixture("zksysinfo.exe"), "", c.bareLine);
        const char* what = c.args ? c.args : c.bareLine;
        EXPECT_EQ(info["tail"], c.tail) << what;
        EXPECT_EQ(info["switchX"], c.x) << what;
        EXPECT_EQ(info["switchY"], c.y) << what;
    }
}

TEST(DevSwitches, OnOnlyForTheAccessCode) {
    struct Case {
        const char* dvr;
        const char* dvx;
        const char* on;
    };
    // "dev" is two digits, for DVR then DVX, each on only for exactly "947": a trailing space, a
    // leading zero, more digits after it, an empty value or an absent variable all leave it off.
    const Case cases[] = {
        {nullptr, nullptr, "00"}, {"947", nullptr, "10"}, {"947", "947", "11"},
        {nullptr, "947", "01"},   {"947 ", "0947", "00"}, {"9470000000000000000000", "", "00"},
    };
    for (const Case& c : cases) {
        // A nullptr value removes the variable, so the "-" rows test an absent switch and not an
        // empty one.
        SetEnvironmentVariableA("DVR", c.dvr);
        SetEnvironmentVariableA("DVX", c.dvx);
        auto info = SysInfo(Fixture("zksysinfo.exe"));
        EXPECT_EQ(info["dev"], c.on) << (c.dvr ? c.dvr : "-") << " " << (c.dvx ? c.dvx : "-");
    }
    // Removed afterwards so the children of later tests do not see the last row's values.
    SetEnvironmentVariableA("DVR", nullptr);
    SetEnvironmentVariableA("DVX", nullptr);
}

TEST(Themes, OnlyWithAManifestAndOnlyOnXP) {
    auto plain = SysInfo(Fixture("zksysinfo.exe"));
    EXPECT_EQ(plain["manifest"], "0");
    EXPECT_EQ(plain["themes"], "0");
    auto themed = SysInfo(Fixture("zksysinfo_themed.exe"));
    EXPECT_EQ(themed["manifest"], "1");
    // With a manifest, "themes" follows whatever "appthemed" reports, so the check holds whether
    // or not the session draws themes.
    EXPECT_EQ(themed["themes"], themed["appthemed"]);

    std::string dir = zktest::ScratchDir("UtilPlusThemes");
    std::string exe = dir + "\\zkthemed_win2k.exe";
    ASSERT_TRUE(CopyFileA(Fixture("zksysinfo_themed.exe").c_str(), exe.c_str(), FALSE));
    // The themed fixture made to report 2000 has its manifest but no themes.
    ASSERT_TRUE(RegPathWriteString(AppDefaults + "zkthemed_win2k.exe", "Version", "win2k"));
    auto win2k = SysInfo(exe);
    SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\zkthemed_win2k.exe");
    zktest::RemoveScratch(dir);
    EXPECT_EQ(win2k["manifest"], "1");
    EXPECT_EQ(win2k["themes"], "0");
    EXPECT_FALSE(HasManifest()); // the test program itself has none
}

TEST(Folders, StandardFoldersWithAndWithoutBackslash) {
    EXPECT_TRUE(TextEquals(GetExeName(), zktest::BinDir() + "\\foundation_UtilPlus_test.exe"))
        << GetExeName();
    // The flag adds a trailing backslash: false gives the folder as BinDir returns it, true the
    // same with "\\" appended.
    EXPECT_EQ(GetExeDir(false), zktest::BinDir());
    EXPECT_EQ(GetExeDir(true), zktest::BinDir() + "\\");
    EXPECT_TRUE(TextEquals(GetWindowsDir(false), "C:\\windows")) << GetWindowsDir(false);
    EXPECT_TRUE(TextEquals(GetSystemDir(true), GetWindowsDir(true) + "system32\\"))
        << GetSystemDir(true);
    Text temp = GetTempDir(false);
    EXPECT_TRUE(zktest::IsDir(temp)) << temp;
    // Without the flag no trailing backslash is left, so appending "\\" yields exactly the flagged
    // form.
    EXPECT_NE(temp.back(), '\\');
    EXPECT_EQ(GetTempDir(true), temp + "\\");
    EXPECT_FALSE(GetWinUserName().empty());
}

TEST(Registry, RootNamesAndPaths) {
    struct Case {
        const char* path;
        HKEY root;
        const char* sub;
    };
    // Root names match in any case; HKEY_PERFORMANCE_DATA, an unknown first part, or a root with
    // no subkey all fall back to HKEY_CURRENT_USER with the whole path as the subkey.
    const Case cases[] = {
        {"HKEY_CLASSES_ROOT\\.txt", HKEY_CLASSES_ROOT, ".txt"},
        {"hkey_local_machine\\Software", HKEY_LOCAL_MACHINE, "Software"},
        {"HKEY_USERS\\.DEFAULT", HKEY_USERS, ".DEFAULT"},
        {"HKEY_CURRENT_CONFIG\\System", HKEY_CURRENT_CONFIG, "System"},
        {"HKEY_DYN_DATA\\X", HKEY_DYN_DATA, "X"},
        {"HKEY_PERFORMANCE_DATA\\X", HKEY_CURRENT_USER, "X"},
        {"Software\\X", HKEY_CURRENT_USER, "Software\\X"},
        {"HKEY_LOCAL_MACHINE", HKEY_CURRENT_USER, "HKEY_LOCAL_MACHINE"},
    };
    for (const Case& c : cases) {
        HKEY root = nullptr;
        Text sub;
        SplitRegPath(c.path, root, sub);
        EXPECT_EQ(root, c.root) << c.path;
        EXPECT_EQ(sub, c.sub) << c.path;
    }
}

TEST(Registry, WriteReadDeleteAndValuesOfEveryShape) {
    const std::string path = zktest::ScratchKey("UtilPlus");
    // The scratch key lies under HKEY_CURRENT_USER, so the short path, with no root, reaches the
    // same key by the fallback.
    const std::string shortPath = path.substr(strlen("HKEY_CURRENT_USER\\"));
    ASSERT_TRUE(RegPathWriteString(path + "\\Deep\\Er", "Name", "value 1"));
    EXPECT_EQ(RegPathReadString(shortPath + "\\Deep\\Er", "Name", "def"), "value 1");
    // An empty value name is the key's default value.
    ASSERT_TRUE(RegPathWriteString(path, "", "default value"));
    EXPECT_EQ(RegPathReadString(path, "", "def"), "default value");
    std::string longText(5000, 'L');
    ASSERT_TRUE(RegPathWriteString(path, "Long", longText));
    EXPECT_EQ(RegPathReadString(path, "Long", "def"), longText);

    UniqueKey key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, shortPath.c_str(), 0, KEY_SET_VALUE, key.put()),
              ERROR_SUCCESS);
    struct Raw {
        const char* name;
        DWORD type;
        std::string data;
        const char* text;
    };
    // How each stored type reads as text: a DWORD as unsigned decimal (0xFFFFFFFF gives
    // 4294967295), binary as its bytes, REG_SZ data without a terminating NUL still as "abc",
    // %TEMP% left unexpanded, and only the first string of a multi-string.
    const Raw raws[] = {
        {"Dword", REG_DWORD, std::string("\xFF\xFF\xFF\xFF", 4), "4294967295"},
        {"Binary", REG_BINARY, "abc", "abc"},
        {"Unterminated", REG_SZ, "abc", "abc"},
        {"Expand", REG_EXPAND_SZ, std::string("%TEMP%\\x\0", 8), "%TEMP%\\x"},
        {"Multi", REG_MULTI_SZ, std::string("one\0two\0\0", 9), "one"},
    };
    for (const Raw& r : raws) {
        ASSERT_EQ(RegSetValueExA(key.get(), r.name, 0, r.type,
                                 reinterpret_cast<const BYTE*>(r.data.data()),
                                 DWORD(r.data.size())),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegPathReadString(path, r.name, "def"), r.text) << r.name;
    }

    EXPECT_EQ(RegPathReadString(path, "Missing", "def"), "def");
    EXPECT_EQ(RegPathReadString(path + "\\NoSuchKey", "Name", "def"), "def");
    EXPECT_TRUE(RegPathDeleteValue(path, "Dword"));
    EXPECT_EQ(RegPathReadString(path, "Dword", "gone"), "gone");
    // Deleting a value that is already gone, or one under a key that does not exist, reports
    // false.
    EXPECT_FALSE(RegPathDeleteValue(path, "Dword"));
    EXPECT_FALSE(RegPathDeleteValue(path + "\\NoSuchKey", "Name"));
    // SHDeleteKeyA removes the key with its Deep\Er subkeys.
    SHDeleteKeyA(HKEY_CURRENT_USER, shortPath.c_str());
}

TEST(Ini, WriteReadDeleteAndNoLineBreakInjection) {
    std::string dir = zktest::ScratchDir("UtilPlusIni");
    std::string ini = dir + "\\test.ini";
    ASSERT_TRUE(IniWriteString(ini, "S", "Key", "value"));
    ASSERT_TRUE(IniWriteString(ini, "S", "Other", "kept"));
    EXPECT_EQ(IniReadString(ini, "S", "Key", "def"), "value");
    EXPECT_EQ(IniReadString(ini, "S", "Missing", "def"), "def");
    EXPECT_EQ(IniReadString(ini, "NoSection", "Key", "def"), "def");

    ASSERT_TRUE(IniWriteString(ini, "S", "Evil", "a\r\n[Injected]\r\nx=1"));
    // The line breaks are dropped on write, so the value stays on one line and no [Injected]
    // section appears.
    EXPECT_EQ(IniReadString(ini, "S", "Evil", "def"), "a[Injected]x=1");
    EXPECT_EQ(IniReadString(ini, "Injected", "x", "def"), "def");

    std::string longValue(10000, 'v');
    ASSERT_TRUE(IniWriteString(ini, "S", "Long", longValue));
    EXPECT_EQ(IniReadString(ini, "S", "Long", ""), longValue);

    EXPECT_TRUE(IniDeleteKey(ini, "S", "Key"));
    EXPECT_EQ(IniReadString(ini, "S", "Key", "def"), "def");
    EXPECT_EQ(IniReadString(ini, "S", "Other", "def"), "kept");
    // Writing under a folder that does not exist fails rather than creating it.
    EXPECT_FALSE(IniWriteString(dir + "\\no such dir\\x.ini", "S", "Key", "v"));
    zktest::RemoveScratch(dir);
}

namespace {

// Points this program's import of user32!ExitWindowsEx somewhere else, so the restart
// request can be observed without restarting: under Wine a real request ends the session of
// every program in the prefix and runs its pending renames and RunOnce entries.
void* RedirectImport(const char* dll, const char* function, void* replacement) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         imp->Name; ++imp) {
        if (_stricmp(reinterpret_cast<char*>(base + imp->Name), dll) != 0) continue;
        // OriginalFirstThunk lists the imported names; FirstThunk holds the loaded addresses at
        // the same index, so both advance together and the slot at the matching name is the one
        // patched.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal has no name to compare, so it is skipped.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<char*>(byName->Name), function) != 0) continue;
            DWORD old;
            // The import address slots may be read-only after loading; the old protection is
            // restored once the pointer is swapped.
            VirtualProtect(&slots->u1.Function, sizeof(void*), PAGE_READWRITE, &old);
            void* previous = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof(void*), old, &old);
            // The previous pointer is returned so the caller can put it back; nullptr means the
            // DLL or name was not found.
            return previous;
        }
    }
    return nullptr;
}

// RecordExit must have ExitWindowsEx's signature, so it has no context argument and records into
// this global.
std::vector<UINT> exitRequests;
BOOL WINAPI RecordExit(UINT flags, DWORD) {
    exitRequests.push_back(flags);
    return TRUE;
}

// With check true, reports whether SeShutdownPrivilege is enabled in this process's token;
// otherwise sets its attributes: 0 disables it, SE_PRIVILEGE_REMOVED takes it out of the token.
bool ShutdownPrivilege(DWORD attributes, bool check) {
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put()))
        return false;
    LUID luid;
    LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &luid);
    if (check) {
        PRIVILEGE_SET set{1, PRIVILEGE_SET_ALL_NECESSARY, {{luid, SE_PRIVILEGE_ENABLED}}};
        BOOL held = FALSE;
        return PrivilegeCheck(token.get(), &set, &held) && held;
    }
    TOKEN_PRIVILEGES tp{1, {{luid, attributes}}};
    // AdjustTokenPrivileges returns TRUE even when the privilege is not in the token, setting
    // ERROR_NOT_ALL_ASSIGNED, so success also needs the last error to stay zero.
    SetLastError(0);
    return AdjustTokenPrivileges(token.get(), FALSE, &tp, 0, nullptr, nullptr) &&
           GetLastError() == ERROR_SUCCESS;
}

} // namespace

// What a file holds by name: its sections and a section's keys in file order, an empty
// section among them; nothing of a file or section that is not there.
TEST(Ini, NamesOfSectionsAndKeysAndWhereABareFileLies) {
    const std::string dir = zktest::ScratchDir("UtilPlusIniNames");
    const std::string ini = dir + "\\names.ini";
    ASSERT_TRUE(zktest::WriteBytes(ini, "[B]\r\nz=1\r\na=\r\n[Empty]\r\n[A]\r\nk=v\r\n"));
    // Names come in file order, not sorted, and an empty section is still listed.
    EXPECT_EQ(IniSectionNames(ini), (TextList{"B", "Empty", "A"}));
    // Section names match in any case: "b" finds [B].
    EXPECT_EQ(IniKeyNames(ini, "b"), (TextList{"z", "a"}));
    EXPECT_TRUE(IniKeyNames(ini, "Empty").empty());
    EXPECT_TRUE(IniKeyNames(ini, "Missing").empty());
    EXPECT_TRUE(IniSectionNames(dir + "\\missing.ini").empty());
    EXPECT_TRUE(IniDeleteSection(ini, "Empty"));
    EXPECT_EQ(IniSectionNames(ini), (TextList{"B", "A"}));
    // A bare file name resolves into the Windows folder; a full path is returned unchanged.
    EXPECT_EQ(IniFileLocation("zk.ini"), GetWindowsDir(true) + "zk.ini");
    EXPECT_EQ(IniFileLocation(ini), ini);
    zktest::RemoveScratch(dir);
}

TEST(Reboot, EnablesTheShutdownPrivilegeThenAsksForAnUnforcedRestart) {
    void* real = RedirectImport("user32.dll", "ExitWindowsEx", reinterpret_cast<void*>(RecordExit));
    ASSERT_NE(real, nullptr);
    // Disabled first so that the check after RebootWindows shows it is RebootWindows that enables
    // the privilege.
    ASSERT_TRUE(ShutdownPrivilege(0, false)); // disabled to start with
    ASSERT_FALSE(ShutdownPrivilege(0, true));
    RebootWindows();
    EXPECT_TRUE(ShutdownPrivilege(0, true));
    // Exactly one request, with EWX_REBOOT alone and no force flag.
    EXPECT_EQ(exitRequests, std::vector<UINT>{EWX_REBOOT});

    // Without the privilege in the token nothing is asked for.
    exitRequests.clear();
    // Removal may fail; the check runs only if it succeeded. A removed privilege cannot be enabled
    // again in this token, so any later test in this process would run without it.
    if (ShutdownPrivilege(SE_PRIVILEGE_REMOVED, false)) {
        RebootWindows();
        EXPECT_TRUE(exitRequests.empty());
    }
    RedirectImport("user32.dll", "ExitWindowsEx", real);
}
