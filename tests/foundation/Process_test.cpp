/*
 * Runs the process helpers against real child processes: a sleeper fixture copied into a scratch
 * folder under a name with a blank, plus a second copy planted as Prog.exe one folder up, so a
 * command line split at its blanks would start the wrong program. Started launches a windowless
 * command line and kills it when it goes out of scope. Programs points ZK_MARK at mark.txt; the
 * checks read what the started sleepers left there through Marks, which deletes the file so each
 * check sees only its own runs. Declaring Programs before Started means the children end before
 * the scratch folder is removed.
 */
#include "Process.h"
#include "Handles.h"
#include "TestEnv.h"
#include "UtilPlus.h"

#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace zk;

namespace {

// Helper programs are built next to the tests, in zktest::BinDir.
std::string Fixture(const char* name) {
    return zktest::BinDir() + "\\" + name;
}

// A started program, ended at the latest when the owner goes.
struct Started {
    UniqueHandle process, thread;
    DWORD id = 0;
    // If the start fails, the handles stay empty and id stays 0, which the tests check before
    // going on.
    explicit Started(const std::string& commandLine) {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // CreateProcessA may write into its command-line buffer, so it gets a writable copy rather
        // than the const argument.
        std::string cmd = commandLine;
        if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                            nullptr, &si, &pi))
            return;
        process.reset(pi.hProcess), thread.reset(pi.hThread), id = pi.dwProcessId;
    }
    // Terminates whatever still runs and waits up to 5 s, so the copied executable is no longer in
    // use when ~Programs removes the scratch folder.
    ~Started() {
        if (!process) return;
        TerminateProcess(process.get(), 0);
        WaitForSingleObject(process.get(), 5000);
    }
    // The probe answers through its exit code. After 60 s without an end, GetExitCodeProcess
    // reports STILL_ACTIVE instead of an answer.
    DWORD Finish() {
        WaitForSingleObject(process.get(), 60000);
        DWORD code = 0;
        GetExitCodeProcess(process.get(), &code);
        return code;
    }
};

// The sleeper under the names the running tests look for, and the planted C:\...\Prog.exe.
struct Programs {
    // These members are initialised in declaration order, and each path builds on dir, so the
    // order must stay.
    std::string dir = zktest::ScratchDir("Process");
    std::string progDir = dir + "\\Prog Dir";
    std::string sleeper = progDir + "\\sleep er.exe";
    std::string planted = dir + "\\Prog.exe";
    std::string mark = dir + "\\mark.txt";
    Programs() {
        CreateDirectoryA(progDir.c_str(), nullptr);
        CopyFileA(Fixture("zksleeper.exe").c_str(), sleeper.c_str(), FALSE);
        CopyFileA(Fixture("zksleeper.exe").c_str(), planted.c_str(), FALSE);
        // Set in this process's environment, so every child started afterwards inherits it.
        SetEnvironmentVariableA("ZK_MARK", mark.c_str());
    }
    ~Programs() {
        SetEnvironmentVariableA("ZK_MARK", nullptr);
        zktest::RemoveScratch(dir);
    }
    std::string Marks() {
        std::string m = zktest::ReadBytes(mark);
        DeleteFileA(mark.c_str());
        return m;
    }
};

// Unsigned subtraction keeps the result right even when GetTickCount wraps between the two reads.
DWORD Elapsed(DWORD start) {
    return GetTickCount() - start;
}

} // namespace

TEST(RunningPrograms, FoundByNameFullPathAndShortPath) {
    Programs p;
    Started sleeper("\"" + p.sleeper + "\" 30000");
    ASSERT_NE(sleeper.id, 0u);
    std::string shortPath = zktest::ShortPath(p.sleeper);
    // The blank in "sleep er" makes the 8.3 short form differ, so this case really tests a second
    // spelling.
    ASSERT_NE(shortPath, p.sleeper);
    struct Case {
        std::string text;
        bool found, foundWithoutName;
    };
    // With its second argument true, FindProcessNT matches only full or short paths, never a bare
    // name; both spellings of the name are matched without regard to case.
    const Case cases[] = {
        {"sleep er.exe", true, false},
        {"SLEEP ER.EXE", true, false},
        {p.sleeper, true, true},
        {shortPath, true, true},
        {"C:\\nowhere\\sleep er.exe", false, false},
        {"sleep", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsProgramRunning(c.text), c.found) << c.text;
        DWORD id = FindProcessNT(c.text, false);
        EXPECT_EQ(id, c.found ? sleeper.id : 0u) << c.text;
        EXPECT_EQ(FindProcessNT(c.text, true), c.foundWithoutName ? sleeper.id : 0u) << c.text;
    }
    std::vector<DWORD> ids = GetProcessIdList();
    EXPECT_NE(std::find(ids.begin(), ids.end(), sleeper.id), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), GetCurrentProcessId()), ids.end());
    EXPECT_TRUE(IsProcessIdRunning(sleeper.id));
    // Ended and waited for, so the last check sees the program gone.
    TerminateProcess(sleeper.process.get(), 0);
    WaitForSingleObject(sleeper.process.get(), 5000);
    EXPECT_FALSE(IsProgramRunning(p.sleeper));
}

TEST(RunningPrograms, TheNinetyEightSearchInAProcessOfItsOwn) {
    Programs p;
    const std::string probe = p.dir + "\\zkproc_win98.exe";
    ASSERT_TRUE(CopyFileA(Fixture("zkproc.exe").c_str(), probe.c_str(), FALSE));
    const std::string appDefaults = "Software\\Wine\\AppDefaults\\zkproc_win98.exe";
    // Wine's per-program AppDefaults key makes only an executable with this name report Windows
    // 98, which drives the probe down its ninety-eight code path.
    ASSERT_TRUE(RegPathWriteString("HKEY_CURRENT_USER\\" + appDefaults, "Version", "win98"));
    auto ask = [&](const std::string& question, const std::string& text) {
        return Started("\"" + probe + "\" " + question + " \"" + text + "\"").Finish();
    };
    {
        Started sleeper("\"" + p.sleeper + "\" 30000");
        // ToolHelp lists base names here, so the name is what can be found.
        EXPECT_EQ(ask("running", "sleep er.exe"), 1u);
        EXPECT_EQ(ask("running", "Sleep Er.exe"), 1u);
        EXPECT_EQ(ask("running", "nosuch.exe"), 0u);
    }
    // The probe adds GaveUp when its 10 s bound ended the wait.
    const DWORD GaveUp = 100000;
    // Even with nothing to wait for, the result must be at least 900 ms and below GaveUp, meaning
    // it ended without reaching the bound.
    DWORD notRunning = ask("wait", "nosuch.exe");
    EXPECT_GE(notRunning, 900u); // the first round always happens
    EXPECT_LT(notRunning, GaveUp);
    Started sleeper("\"" + p.sleeper + "\" 1500");
    DWORD waited = ask("wait", "sleep er.exe");
    EXPECT_GE(waited, 900u);
    EXPECT_LT(waited, GaveUp);
    // A signalled handle proves the probe's wait lasted until the 1.5 s sleeper ended.
    EXPECT_EQ(WaitForSingleObject(sleeper.process.get(), 0), WAIT_OBJECT_0) << "waited for its end";
    SHDeleteKeyA(HKEY_CURRENT_USER, appDefaults.c_str());
}

// Judged by the programs' own state, not by the clock: listing processes is slow on a busy
// machine.
TEST(RunningPrograms, WaitEndsWithTheProgramOrAtTheBound) {
    Programs p;
    // Every round of the wait pumps the queue, so a message posted before survives only a wait
    // that took no round.
    MSG msg;
    // PeekMessageA creates this thread's message queue; without that, PostThreadMessageA fails.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0));
    EXPECT_TRUE(WaitForProgramExit(p.sleeper));
    // The posted message is still there only if the wait returned before its first pumping round.
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE)) << "not running: at once";

    Started brief("\"" + p.sleeper + "\" 1200");
    EXPECT_TRUE(WaitForProgramExit("sleep er.exe"));
    EXPECT_EQ(WaitForSingleObject(brief.process.get(), 0), WAIT_OBJECT_0) << "waited for its end";

    Started longer("\"" + p.sleeper + "\" 30000");
    DWORD start = GetTickCount();
    EXPECT_FALSE(WaitForProgramExit(p.sleeper, 1500));
    EXPECT_GE(Elapsed(start), 1500u);
    // A still-running sleeper shows the false result came from the 1500 ms bound and not from the
    // program ending.
    EXPECT_EQ(WaitForSingleObject(longer.process.get(), 0), WAIT_TIMEOUT) << "ended at the bound";
}

TEST(RunProgram, StartsThePathItNamesNotAProgramAlongItsBlanks) {
    Programs p;
    struct Case {
        std::string path, parameters, commandLine;
    };
    // From these cases: an existing path with blanks is quoted (with or without .exe), an already
    // quoted one is not quoted again, and a missing path with blanks is left as it stands. A blank
    // always separates the parameters, even empty ones.
    const Case lines[] = {
        {p.sleeper, "10", "\"" + p.sleeper + "\" 10"},
        {p.progDir + "\\sleep er", "", "\"" + p.progDir + "\\sleep er\" "},
        {"\"" + p.sleeper + "\"", "1", "\"" + p.sleeper + "\" 1"},
        {"zksleeper.exe", "", "zksleeper.exe "},
        {"C:\\no such\\x.exe", "a", "C:\\no such\\x.exe a"},
    };
    for (const Case& c : lines) EXPECT_EQ(ProgramCommandLine(c.path, c.parameters), c.commandLine);

    DWORD start = GetTickCount();
    ASSERT_TRUE(RunProgram(p.sleeper, "400", true, SW_HIDE)) << GetLastError();
    EXPECT_GE(Elapsed(start), 400u); // waited for the end of the process it started
    std::string marks = p.Marks();
    // The mark names the full sleeper path, and Prog.exe never appears, so the blank in the path
    // did not split the command.
    EXPECT_NE(marks.find(p.sleeper + "|"), std::string::npos) << marks;
    EXPECT_EQ(marks.find("Prog.exe"), std::string::npos) << marks;
    // Exactly one line means exactly one program was started.
    EXPECT_EQ(std::count(marks.begin(), marks.end(), '\n'), 1);

    ASSERT_TRUE(RunProgram(p.sleeper, "", true, SW_HIDE)); // ends at once
    std::string m = p.Marks();
    // With empty parameters, the trailing blank still reaches the started program's command line.
    EXPECT_NE(m.find("\"" + p.sleeper + "\" \n"), std::string::npos) << m;

    EXPECT_FALSE(RunProgram(p.dir + "\\missing.exe", "", true, SW_HIDE));
    EXPECT_FALSE(RunProgram("", "", false, SW_HIDE));

    // RunProgram must leave this process's current directory as it found it.
    char before[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, before);
    ASSERT_TRUE(RunProgram(p.sleeper, "0", false, SW_HIDE));
    char after[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, after);
    EXPECT_STREQ(before, after);
}

TEST(RunProgram, ThroughAppPathsAndTheShell) {
    Programs p;
    const std::string key =
        "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\zkSleeperTest.exe";
    ASSERT_TRUE(RegPathWriteString("HKEY_LOCAL_MACHINE\\" + key, "", p.sleeper));
    EXPECT_TRUE(RunRegisteredApp("zkSleeperTest.exe", "5", true, SW_HIDE));
    EXPECT_NE(p.Marks().find(p.sleeper + "|"), std::string::npos);
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
    // Once the App Paths entry is deleted, the name alone no longer resolves.
    EXPECT_FALSE(RunRegisteredApp("zkSleeperTest.exe", "5", true, SW_HIDE));

    EXPECT_TRUE(ShellOpen(p.sleeper, "5", SW_HIDE));
    // ShellOpen returns without waiting, so the test waits for the mark before reading it.
    zktest::WaitLines(p.mark); // the shell starts it without a wait
    EXPECT_NE(p.Marks().find("sleep er.exe|"), std::string::npos);
    EXPECT_FALSE(ShellOpen(p.dir + "\\missing.exe", "", SW_HIDE));
    // Lets the shell-started sleeper end before Programs removes the folder it runs from.
    WaitForProgramExit(p.sleeper, 5000);
}

TEST(Machine, AdministratorsGroupAndTheDotNetRuntime) {
    EXPECT_TRUE(IsUserAdmin()); // the sandbox's user always is one

    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr, users = nullptr, world = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins));
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0, &users));
    SID_IDENTIFIER_AUTHORITY everyone = SECURITY_WORLD_SID_AUTHORITY;
    ASSERT_TRUE(
        AllocateAndInitializeSid(&everyone, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &world));
    // Groups of many entries (past 1024 bytes), the Administrators group last.
    const DWORD count = 200;
    // TEST_GROUPS already holds one entry, so the buffer has room for 200 with one to spare, well
    // over 1024 bytes.
    std::vector<BYTE> buf(sizeof(TOKEN_GROUPS) + count * sizeof(SID_AND_ATTRIBUTES));
    auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buf.data());
    groups->GroupCount = count;
    for (DWORD i = 0; i < count; ++i) groups->Groups[i] = {i % 2 ? users : world, SE_GROUP_ENABLED};
    EXPECT_FALSE(GroupsHoldAdministrators(*groups));
    groups->Groups[count - 1] = {admins, SE_GROUP_USE_FOR_DENY_ONLY}; // deny-only counts too
    EXPECT_TRUE(GroupsHoldAdministrators(*groups));
    // With a count of zero, the entries still in the buffer must be ignored.
    groups->GroupCount = 0;
    EXPECT_FALSE(GroupsHoldAdministrators(*groups));
    FreeSid(admins), FreeSid(users), FreeSid(world);

    EXPECT_TRUE(IsDotNetInstalled()); // present in the sandbox's system folder
    std::string dir = zktest::ScratchDir("ProcessDotNet");
    // The folder is passed with its trailing backslash. Only the presence of mscoree.dll matters:
    // a one-byte file is enough.
    EXPECT_FALSE(HasDotNetRuntimeIn(dir + "\\"));
    ASSERT_TRUE(zktest::WriteBytes(dir + "\\mscoree.dll", "x"));
    EXPECT_TRUE(HasDotNetRuntimeIn(dir + "\\"));
    zktest::RemoveScratch(dir);
}
