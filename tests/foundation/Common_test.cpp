/*
 * Checks path helpers that consult the real system: the shape of absolute paths, the canonical
 * forms and identities of paths on disk, the refusal of system folders, and folder placeholders
 * expanded with this machine's folders and registry. Tests that need folders make scratch ones and
 * remove them. Install folders and registry keys are process-wide or machine-wide state that later
 * tests read, so the tests that change them put them back.
 */
#include "Common.h"
#include "RunTimeDir.h"
#include "TestEnv.h"
#include "UtilPlus.h"

#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

using namespace zk;

namespace {

// Reads one value of the Explorer Shell Folders key under the given root, passing "" as the
// default. An absent value then fails the non-empty assertions below instead of slipping through.
std::string ShellFolder(const char* root, const char* name) {
    return RegPathReadString(std::string(root) +
                                 "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                                 "Shell Folders",
                             name, "");
}

} // namespace

TEST(PathShape, AbsoluteIsADriveOrAShare) {
    struct Case {
        const char* path;
        bool absolute;
    };
    const Case cases[] = {
        {"C:\\x", true},
        {"c:/x", true},
        {"C:\\", true},
        {"\\\\srv\\share", true},
        {"\\\\srv\\share\\x", true},
        {"//srv/share", true},
        {"", false},
        {"x", false},
        {"\\x", false}, // an unset folder's result
        {"C:x", false},
        {"C:", false},
        {"1:\\x", false},
        {"\\\\srv", false},
        {"\\\\srv\\", false},
        {"\\\\.\\C:\\x", false},
        {"\\\\?\\C:\\x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsAbsolutePath(c.path), c.absolute) << c.path;
}

TEST(CanonicalizePath, ResolvesEveryFormOfOneFolderToOneText) {
    std::string dir = zktest::ScratchDir("CommonCanon");
    std::string longDir = dir + "\\A Long Folder Name";
    ASSERT_TRUE(CreateDirectoryA(longDir.c_str(), nullptr));
    std::string shortDir = zktest::ShortPath(longDir);
    ASSERT_FALSE(shortDir.empty());
    ASSERT_NE(shortDir, longDir);
    const std::string win = GetWindowsDir(false);
    struct Case {
        std::string path, canonical;
    };
    const Case cases[] = {
        {"", ""},
        {"relative\\x", ""},
        {"\\x", ""},
        {"C:x", ""},
        {"C:/windows", win},
        {"C:\\windows\\.", win},
        {"C:\\windows\\x\\..", win},
        {"C:\\windows\\\\", win},
        {"\\\\?\\C:\\windows", win},
        {"C:\\", "C:\\"},
        {"C:\\..\\..", "C:\\"},
        {"c:/", "C:\\"},
        {shortDir, longDir},
        {shortDir + "\\not yet\\", longDir + "\\not yet"},
        {"\\\\srv\\share\\dir\\", "\\\\srv\\share\\dir"},
        {"\\\\srv\\share", "\\\\srv\\share"},
    };
    for (const Case& c : cases) {
        std::string got = CanonicalizePath(c.path);
        EXPECT_TRUE(TextEquals(got, c.canonical)) << c.path << " gave " << got;
    }
    zktest::RemoveScratch(dir);
}

// One identity for every spelling of a path, whether it is asked of the system or not.
TEST(PathIdentity, IsTheCanonicalFormInUpperCase) {
    const std::string dir = zktest::ScratchDir("CommonIdentity");
    const std::string longDir = dir + "\\A Long Folder Name";
    ASSERT_TRUE(CreateDirectoryA(longDir.c_str(), nullptr));
    const std::string shortDir = zktest::ShortPath(longDir), id = UpperCase(longDir + "\\f.txt");
    const std::string spellings[] = {
        longDir + "\\f.txt",    longDir + "\\F.TXT",
        shortDir + "\\f.txt",   longDir + "/f.txt",
        longDir + "\\.\\f.txt", longDir + "\\x\\..\\f.txt",
        longDir + "\\\\f.txt",  "\\\\?\\" + longDir + "\\f.txt",
    };
    for (const std::string& s : spellings) EXPECT_EQ(PathIdentity(s), id) << s;
    // Names the system may shorten: what it makes of them.
    for (const std::string& s : {longDir + ".\\f.txt", longDir + " \\f.txt", dir + "\\a..\\b"})
        EXPECT_EQ(PathIdentity(s), PathKey(CanonicalizePath(s))) << s;
    // A trailing backslash is dropped from the identity. A relative path cannot be canonicalized,
    // so it is only upper-cased.
    EXPECT_EQ(PathIdentity(longDir + "\\"), UpperCase(longDir));
    EXPECT_EQ(PathIdentity("relative\\x"), "RELATIVE\\X") << "as given where none can be made";
    zktest::RemoveScratch(dir);
}

// The refused entries cover the system's own folders under several spellings (short name, dot
// segments, forward slash), roots, anything not absolute, and the parents of the user profile and
// of the common desktop. The allowed entries are new folders below such places. Together they show
// that only the folders themselves and their ancestors are refused.
TEST(IsSystemFolder, RefusesSystemFoldersTheirAncestorsAndEveryOtherFormOfThem) {
    std::string dir = zktest::ScratchDir("CommonSystemFolder");
    const std::string win = GetWindowsDir(false),
                      personal = ShellFolder("HKEY_CURRENT_USER", "Personal");
    const std::string commonDesktop = ShellFolder("HKEY_LOCAL_MACHINE", "Common Desktop");
    ASSERT_FALSE(personal.empty());
    ASSERT_FALSE(commonDesktop.empty());
    // If USERPROFILE is unset the buffer stays empty, and the empty entry is refused anyway.
    char profile[MAX_PATH] = "";
    GetEnvironmentVariableA("USERPROFILE", profile, MAX_PATH);
    const std::string refused[] = {
        "",
        "relative",
        "\\windows",
        "C:\\",
        "C:",
        "C:\\.",
        "\\\\srv\\share",
        "\\\\srv\\share\\",
        win,
        win + "\\.",
        "C:/windows",
        win + "\\x\\..",
        zktest::ShortPath(GetProgramFilesDir()),
        GetSystemDir(true),
        GetSystem16Dir(),
        GetTempDir(false),
        GetFontsDir(),
        GetProgramFilesDir(),
        GetCommonFilesDir(),
        GetUserDir(),
        profile,
        personal,
        ShellFolder("HKEY_CURRENT_USER", "Desktop"),
        ShellFolder("HKEY_CURRENT_USER", "Startup"),
        ShellFolder("HKEY_CURRENT_USER", "AppData"),
        ShellFolder("HKEY_CURRENT_USER", "SendTo"),
        GetStartMenuDir(),
        commonDesktop,
        commonDesktop.substr(0, commonDesktop.rfind('\\')),               // the All Users profile
        std::string(profile).substr(0, std::string(profile).rfind('\\')), // the profiles
    };
    for (const std::string& path : refused) EXPECT_TRUE(IsSystemFolder(path)) << path;

    // GetTempDir(true) is joined to a name without a separator because, as the expansion test
    // below shows, its result ends in a backslash.
    const std::string allowed[] = {
        dir,
        dir + "\\App",
        win + "\\ZkApp",
        GetProgramFilesDir() + "\\ZkApp",
        personal + "\\ZkApp",
        GetTempDir(true) + "ZkApp",
        "\\\\srv\\share\\dir",
    };
    for (const std::string& path : allowed) EXPECT_FALSE(IsSystemFolder(path)) << path;
    zktest::RemoveScratch(dir);
}

TEST(FolderMacros, ExpandOnThisMachine) {
    // The expansion reads install folders as process-wide state. They are reset to empty at the
    // end so that later tests see them unset.
    SetInstallFolders("C:\\App", "C:\\Shared", "C:\\Aux");
    const std::string user = GetWinUserName(), exeDir = zktest::BinDir();
    const std::string win = GetWindowsDir(false), sys = GetSystemDir(false);
    // The 16-bit system folder where the machine has one (a 32-bit prefix), else the system
    // folder (a 64-bit prefix has no "system").
    const DWORD legacy = GetFileAttributesA((win + "\\system").c_str());
    // The attribute check requires both that the path exists and that it is a directory, so a file
    // named "system" does not count.
    const std::string sys16 =
        legacy != INVALID_FILE_ATTRIBUTES && (legacy & FILE_ATTRIBUTE_DIRECTORY) ? win + "\\system"
                                                                                 : sys;
    struct Case {
        std::string text, expanded;
    };
    // <UserName> and date codes are text, not folders, so no separator follows them. In
    // "<UserName>\<InstallDir>" the trailing backslash comes only from the install folder.
    const Case cases[] = {
        {"<InstallDir>\\bin", "C:\\App\\bin"},
        {"<InstallCommonDir>x", "C:\\Shared\\x"},
        {"<Auxiliary Folder>x", "C:\\Aux\\x"},
        {"<WINSYSDIR>x", sys + "\\x"},
        {"<WinSys16Dir>x", sys16 + "\\x"},
        {"<FontDir>x", win + "\\Fonts\\x"},
        {"<SrcDir>x", exeDir + "\\x"},
        {"<TempDir>x", GetTempDir(true) + "x"},
        {"<UserDir>", GetUserDir() + "\\"},
        {"<WinDrive>\\x", win.substr(0, 2) + "\\x"},
        // Only "<UserName>" or a date: the doubled backslash stays.
        {"a\\\\<UserName>", "a\\\\" + user},
        {"<UserName>\\\\x<Date=9>", user + "\\\\x<Date=9>"},
        {"<UserName>\\<InstallDir>", user + "\\C:\\App\\"},
    };
    for (const Case& c : cases) {
        std::string got = ExpandFolderMacros(c.text, "\\");
        EXPECT_TRUE(TextEquals(got, c.expanded)) << c.text << " gave " << got;
    }
    // A date code inside folder expansion gives the same text as formatting that code directly.
    // Code 6 is ten characters long, which fits its year-month-day form.
    EXPECT_EQ(ExpandFolderMacros("<Date=6>", "\\"), FormatDateCode('6'));
    EXPECT_EQ(FormatDateCode('6').size(), 10u);
    EXPECT_GT(std::stol(FormatDateCode('0')), 9400); // days since 2000
    // The user folder is expected to be the parent of the Personal shell folder.
    EXPECT_TRUE(TextEquals(
        GetUserDir(), ShellFolder("HKEY_CURRENT_USER", "Personal")
                          .substr(0, ShellFolder("HKEY_CURRENT_USER", "Personal").rfind('\\'))));
    SetInstallFolders("", "", "");
}

// With the key removed, the origin falls back to the program's own folder and executable. Once
// OriginDir and OriginExe are written, <OriginDir> and <OriginDrive> take them, and the drive is
// the first two characters.
TEST(FolderMacros, OriginFolderFromTheLauncherKeyOrTheProgram) {
    const char sub[] = "Software\\Zelkon_Dyn_Data";
    // Removing the key first keeps the fallback case independent of earlier runs. It is removed
    // again at the end.
    SHDeleteKeyA(HKEY_CURRENT_USER, sub);
    EXPECT_EQ(GetOriginDir(), zktest::BinDir());
    EXPECT_TRUE(TextEquals(GetOriginExe(), GetExeName()));
    EXPECT_EQ(ExpandFolderMacros("<OriginDir>x", "\\"), ExpandFolderMacros("<SrcDir>x", "\\"));

    ASSERT_TRUE(RegPathWriteString(DynDataKey, "OriginDir", "E:\\Setup Disk"));
    ASSERT_TRUE(RegPathWriteString(DynDataKey, "OriginExe", "E:\\Setup Disk\\Launch.exe"));
    EXPECT_EQ(ExpandFolderMacros("<OriginDir>\\x", "\\"), "E:\\Setup Disk\\x");
    EXPECT_EQ(ExpandFolderMacros("<OriginDrive>x", "\\"), "E:\\x");
    EXPECT_EQ(GetOriginExe(), "E:\\Setup Disk\\Launch.exe");
    SHDeleteKeyA(HKEY_CURRENT_USER, sub);
}

// With the flag false the text names are bare, while the log name with true is a full path in the
// program's folder. IsExistingDir is false for a file.
TEST(FolderMacros, WellKnownNames) {
    EXPECT_EQ(GetSetupTextName(false), "Setup.txt");
    EXPECT_EQ(GetUninstallTextName(false), "UnInstall.txt");
    EXPECT_EQ(GetSetupLogName(true), zktest::BinDir() + "\\Setup.log");
    EXPECT_FALSE(IsExistingDir(""));
    EXPECT_TRUE(IsExistingDir(zktest::BinDir()));
    EXPECT_FALSE(IsExistingDir(GetExeName()));
}
