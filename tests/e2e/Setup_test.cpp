// The install engine end to end: a copy of Setup.exe (or of the test host with its seams)
// beside a hand-written Setup.txt in a scratch folder, driven through its boxes, the wizard and
// the exit confirmation; checked by window texts, Setup.log and exit codes.
#include "ControlIds.h"
#include "ExecItemBuilder.h"
#include "Process.h"
#include "TestEnv.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace ids = zk::ids;

namespace {

using zktest::kExitCancelled;
using zktest::kExitCancelledDuring;
using zktest::kExitDone;
using zktest::kExitRefused;

// Builds one script line in the engine's form. Line("SET_PROG_NAME", "Demo") gives
// "SET_PROG_NAME(Demo)\r\n", and with no argument the parentheses stay empty, as in
// "SET_CREATE_SETUP_LOG()\r\n".
std::string Line(const std::string& command, const std::string& argument = "") {
    return command + "(" + argument + ")\r\n";
}

// A setup folder: the engine under `exeName` and its script.
struct SetupFolder {
    // Folder that zktest::ScratchDir returns for the test's name; every file of the run is placed
    // under it.
    std::string root;
    // Full path of the copied engine, which is what StartSetup launches.
    std::string exe;
    std::string Path(const std::string& name) const { return root + "\\" + name; }
};

// Copies `engine` from the build folder into the scratch folder under `exeName`. A test can run
// either the plain engine or the seam host under the name Setup.exe, or give each run its own exe
// name. An empty script writes no Setup.txt at all, which is how the missing-script case is made.
SetupFolder MakeSetup(const std::string& name, const std::string& script,
                      const std::string& exeName = "Setup.exe",
                      const std::string& engine = "Setup.exe") {
    SetupFolder f{zktest::ScratchDir(name), ""};
    f.exe = f.Path(exeName);
    // The FALSE lets the copy overwrite an engine left by an earlier case that reused the same
    // folder name.
    CopyFileA((zktest::BinDir() + "\\" + engine).c_str(), f.exe.c_str(), FALSE);
    if (!script.empty()) zktest::WriteBytes(f.Path("Setup.txt"), script);
    return f;
}

// Script shared by most tests: program name Demo, version 2.1, composer build 77, the given target
// folder and page list, and logging on. Tests append further lines to it, and these values come
// back in the expected Setup.log header and box texts.
std::string BaseScript(const std::string& target, const std::string& pages) {
    return Line("SET_PROG_NAME", "Demo") + Line("SET_PROG_VERSION", "2.1") +
           Line("SET_COMPOSER_BUILD", "77") + Line("SET_TARGET_DIR", target) +
           Line("SET_DIALOGS", pages) + Line("SET_CREATE_SETUP_LOG");
}

// The message is read from the box's body control and not from its caption, which tests check
// separately through TextOf(box).
std::string BoxText(HWND box) {
    return zkui::TextOf(zkui::ChildById(box, ids::MsgBoxBody));
}

// One launched engine process plus its wizard window once found. Every lookup is limited to top
// windows of this process id, so windows of other processes never match.
struct SetupRun {
    zkui::Program program;
    // Stays null until FindWizard succeeds; Control and Title need it set.
    HWND wizard = nullptr;

    HWND Control(int id) const { return zkui::ChildById(wizard, id); }
    std::string Title() const { return zkui::TextOf(wizard); }
    // Waits up to `ms` for a top window of the wizard class in this process and keeps it. A short
    // wait such as 500 ms is used to show that no wizard appears.
    bool FindWizard(DWORD ms = 15000) {
        wizard = zkui::FindTopWindow(ids::WizardClass, "", program.Pid(), ms);
        return wizard != nullptr;
    }
    // Each call searches anew, so after one box is closed the next call finds the next box, or
    // null after the timeout.
    HWND Box(DWORD ms = 15000) const {
        return zkui::FindTopWindow(ids::MsgBoxClass, "", program.Pid(), ms);
    }
    // Presses the first button of the box shown now and gives back its text.
    std::string PressBox() const {
        HWND box = Box();
        // A marker text in place of the box text makes a comparing expectation fail with a
        // readable value instead of clicking a null window.
        if (!box) return "<no box>";
        const std::string text = BoxText(box);
        zkui::Click(zkui::ChildById(box, ids::MsgBoxButton1));
        // Waiting for the box to go before returning keeps the next Box() call from finding this
        // same box again.
        zkui::WaitGone(box);
        return text;
    }
    void Next() const { zkui::Click(Control(ids::NextButton)); }
    // Waits until the window title reads `title`.
    bool WaitTitle(const std::string& title, DWORD ms = 10000) const {
        // Polls every 30 ms. The unsigned DWORD difference stays correct even if the tick count
        // wraps during the wait.
        for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(30))
            if (Title() == title) return true;
        return false;
    }
    // The exit question is its own top-window class and is found the same way as boxes.
    HWND ExitDialog(DWORD ms = 10000) const {
        return zkui::FindTopWindow(ids::ExitSetupClass, "", program.Pid(), ms);
    }
    // Cancel, then answers the exit question with the button (ExitSetupExit/Resume).
    bool CancelAndAnswer(int button) const {
        // Clicking Cancel must raise the exit question. False comes back when no question shows
        // within the default 10 s or when it does not close after the click.
        zkui::Click(Control(ids::CancelButton));
        HWND dialog = ExitDialog();
        if (!dialog) return false;
        zkui::Click(zkui::ChildById(dialog, button));
        return zkui::WaitGone(dialog);
    }
};

// Started in the setup folder, or in `dir`.
SetupRun StartSetup(const SetupFolder& f, const std::string& args = "",
                    const std::string& dir = "") {
    // The working folder defaults to the setup folder's root. The companion test passes another
    // folder so that a relative path resolves there.
    SetupRun r;
    r.program = zkui::Start(f.exe, args, dir.empty() ? f.root : dir);
    return r;
}

// Runs one exe name as another Windows version for the test's length.
struct WindowsVersionFor {
    // Per-exe key under the Wine application defaults in HKCU; its Version value sets the Windows
    // version that this exe name runs as.
    std::string key;
    WindowsVersionFor(const std::string& exeName, const std::string& version)
        : key("Software\\Wine\\AppDefaults\\" + exeName) {
        zktest::SetUserValue(key, "Version", version);
    }
    // Removing the key when the object goes out of scope undoes the setting, even when an
    // assertion ends the loop body early.
    ~WindowsVersionFor() { RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str()); }
};

// ---------------------------------------------------------------------------------------------
// Start checks

TEST(SetupStart, MissingScriptShowsItsBoxAndEndsRefused) {
    // An empty script means the folder holds the engine and no Setup.txt.
    const SetupFolder f = MakeSetup("setup_noscript", "");
    SetupRun r = StartSetup(f);
    HWND box = r.Box();
    ASSERT_TRUE(box);
    EXPECT_EQ(zkui::TextOf(box), "Error");
    // The body names the full path of the script file that was looked for, beside the engine.
    EXPECT_EQ(BoxText(box), "ERROR\r\n\r\n" + f.Path("Setup.txt") +
                                "\r\nScript file not found.\r\n\r\nSetup Aborted!\r\n");
    // Pressing the box's first button lets the engine go on and exit.
    EXPECT_EQ(r.PressBox().empty(), false);
    EXPECT_EQ(r.program.Wait(), kExitRefused);
    // The process has already ended with the refused code, so 500 ms is enough to show that no
    // wizard followed the box.
    EXPECT_FALSE(r.FindWizard(500)) << "no window after the box";
    zktest::RemoveScratch(f.root);
}

TEST(SetupStart, UnknownLinesAndCommentsGiveTheirBoxesInOrderThenTheWizard) {
    // The block comment, the trailing // note and the line starting with ';' are not reported.
    // FOO(1) before the base script and Bar_Baz after it are reported.
    const SetupFolder f =
        MakeSetup("setup_unknown", "/* a comment */\r\nFOO(1) // note\r\n; remark\r\n" +
                                       BaseScript("C:\\zktest\\setup_unknown\\App", "WelcomeDlg") +
                                       "Bar_Baz\r\n");
    SetupRun r = StartSetup(f);
    // Boxes come in script order, one per unknown line, and the FOO line is quoted without its
    // trailing note.
    for (const char* line : {"FOO(1)", "Bar_Baz"})
        EXPECT_EQ(r.PressBox(), std::string("ERROR\r\n\r\n") + line +
                                    "\r\n\r\nUnrecognized command in Script file\r\n");
    ASSERT_TRUE(r.FindWizard());
    EXPECT_EQ(r.Title(), "Welcome");
    // Unknown lines do not stop the run: after the boxes the wizard opens on its first page, and
    // the test leaves through the exit question.
    ASSERT_TRUE(r.CancelAndAnswer(ids::ExitSetupExit));
    EXPECT_EQ(r.program.Wait(), kExitCancelled);
    zktest::RemoveScratch(f.root);
}

// One row of the allowed-OS table: the SET_ALLOWED_OS argument, the Wine version set for the exe,
// the name that follows "Win" in the refusal text, and whether the wizard is expected.
struct OsCase {
    const char* allowed; // nullptr: no SET_ALLOWED_OS line
    const char* wineVersion;
    const char* windowsName;
    // Chooses which branch of the loop checks the row.
    bool allowed_;
};

TEST(SetupStart, AllowedWindowsListAsWritten) {
    // The list is matched as written. A blank after the comma keeps " 2000" from matching 2000
    // while XP still matches, and lower-case "xp" does not match XP. Without the line, the version
    // set for the exe is allowed.
    const OsCase cases[] = {
        {"XP,2000", "winxp", "XP", true},     {"XP,2000", "win2k", "2000", true},
        {"XP, 2000", "win2k", "2000", false}, {"XP, 2000", "winxp", "XP", true},
        {"xp", "winxp", "XP", false},         {nullptr, "win2k", "2000", true},
    };
    int n = 0;
    for (const OsCase& c : cases) {
        // Each row gets its own exe name, so its Wine version key applies only to that row's copy.
        const std::string exeName = "SetupOs" + std::to_string(n++) + ".exe";
        WindowsVersionFor version(exeName, c.wineVersion);
        const std::string script = BaseScript("C:\\zktest\\setup_os\\App", "WelcomeDlg") +
                                   (c.allowed ? Line("SET_ALLOWED_OS", c.allowed) : "");
        // All rows reuse the folder name setup_os. The folder is removed at the end of each row,
        // before the next one is made.
        const SetupFolder f = MakeSetup("setup_os", script, exeName);
        SetupRun r = StartSetup(f);
        const std::string label =
            std::string(c.allowed ? c.allowed : "(unset)") + " on " + c.windowsName;
        if (c.allowed_) {
            ASSERT_TRUE(r.FindWizard()) << label;
            EXPECT_TRUE(r.CancelAndAnswer(ids::ExitSetupExit)) << label;
            EXPECT_EQ(r.program.Wait(), kExitCancelled) << label;
        } else {
            // The refusal names the program from SET_PROG_NAME and the Windows name. For example,
            // the row "XP, 2000" on win2k expects "Win2000".
            EXPECT_EQ(r.PressBox(),
                      std::string("ERROR\r\n\r\n\"Demo\" is not allowed to run on Win") +
                          c.windowsName + ". --- Setup Aborted!\r\n")
                << label;
            EXPECT_EQ(r.program.Wait(), kExitRefused) << label;
        }
        zktest::RemoveScratch(f.root);
    }
}

// The .NET runtime of the sandbox is taken away for a moment.
struct DotNetRemoved {
    // Path of the runtime loader in the system folder, and the name it is moved to while the
    // object lives.
    std::string dll, parked;
    DotNetRemoved() {
        char system[MAX_PATH];
        GetSystemDirectoryA(system, MAX_PATH);
        dll = std::string(system) + "\\mscoree.dll";
        parked = dll + ".zkparked";
        // Renaming the loader makes the runtime look absent to the run; the destructor renames it
        // back.
        MoveFileA(dll.c_str(), parked.c_str());
    }
    ~DotNetRemoved() { MoveFileA(parked.c_str(), dll.c_str()); }
};

// Each check is shown failing alone and together with others. Where several fail, the expected box
// is that of the OS check before admin, and of admin before .NET, as the rows are written. One box
// then ends the run refused.
TEST(SetupStart, OnlyTheFirstFailingCheckIsReported) {
    const std::string dotNet = Line("SET_TEST_FOR_DOT_NET_FRAMEWORK");
    const std::string admin = Line("SET_TEST_ADMIN_RIGHTS");
    const std::string osRefused = Line("SET_ALLOWED_OS", "2000");
    const std::string noAdmin = "ERROR\r\n\r\nUnable to install the program\r\nMake sure you have "
                                "ADMINISTRATOR Rights on this PC!\r\n";
    const std::string noDotNet = "ERROR\r\n\r\n\"Demo\" requires .NET Framework\r\n\r\nPlease "
                                 "install .NET Framework and run this setup program again\r\n";
    const std::string osText =
        "ERROR\r\n\r\n\"Demo\" is not allowed to run on WinXP. --- Setup Aborted!\r\n";
    // One row: the extra script lines, whether the host is told it lacks admin rights, whether the
    // runtime is moved away, and the expected box.
    struct Case {
        std::string lines;
        bool notAdmin, removeDotNet;
        std::string box; // empty: the wizard opens
    } cases[] = {
        {dotNet, false, false, ""},
        {dotNet, false, true, noDotNet},
        {admin + dotNet, true, true, noAdmin},
        {osRefused + admin + dotNet, true, true, osText},
        {admin, false, false, ""},
    };
    for (const Case& c : cases) {
        // Declared first in the loop body, so the runtime is put back only after the row's scratch
        // folder is removed, and also when an assertion ends the row early.
        std::unique_ptr<DotNetRemoved> removed;
        if (c.removeDotNet) removed = std::make_unique<DotNetRemoved>();
        // Passing nullptr removes the variable, so a row without the flag does not carry the value
        // of the row before. It is set before the host is started.
        SetEnvironmentVariableA("ZK_NOT_ADMIN", c.notAdmin ? "1" : nullptr);
        const SetupFolder f = MakeSetup(
            "setup_checks", BaseScript("C:\\zktest\\setup_checks\\App", "WelcomeDlg") + c.lines,
            "Setup.exe", "setuphost.exe");
        SetupRun r = StartSetup(f);
        if (c.box.empty()) {
            ASSERT_TRUE(r.FindWizard()) << c.lines;
            EXPECT_TRUE(r.CancelAndAnswer(ids::ExitSetupExit));
            EXPECT_EQ(r.program.Wait(), kExitCancelled);
        } else {
            EXPECT_EQ(r.PressBox(), c.box) << c.lines;
            EXPECT_EQ(r.program.Wait(), kExitRefused) << c.lines;
            // A 300 ms look after the process ended confirms that only the first failing check
            // produced a box.
            EXPECT_EQ(r.Box(300), nullptr) << "one box only";
        }
        SetEnvironmentVariableA("ZK_NOT_ADMIN", nullptr);
        zktest::RemoveScratch(f.root);
    }
}

TEST(SetupStart, RunningProductIsWarnedOfThenTheWizardOpens) {
    const std::string app = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                            "App Paths\\ZkRunningDemo.exe";
    const SetupFolder f = MakeSetup(
        "setup_running", BaseScript("C:\\zktest\\setup_running\\App", "WelcomeDlg") +
                             Line("SET_PROG_EXE_NAME", "<TARGET_DIR>\\ZkRunningDemo.exe") +
                             Line("SET_TEST_EXE_BEFORE_INSTALL"));
    // The product is a copy of the sleeper helper, placed in the setup folder under the exe name
    // the script gives.
    const std::string product = f.Path("ZkRunningDemo.exe");
    CopyFileA((zktest::BinDir() + "\\zksleeper.exe").c_str(), product.c_str(), FALSE);
    HKEY key;
    // The App Paths entry maps the product's exe name to this copy. Its default value is the full
    // path, and the size counts the terminating null.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                              "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\"
                              "ZkRunningDemo.exe",
                              0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(product.c_str()),
                   static_cast<DWORD>(product.size() + 1));
    RegCloseKey(key);
    // Started with the argument 60000 and killed explicitly at the end of the test.
    zkui::Program running = zkui::Start(product, "60000", f.root);
    // Found by its modules, which a process lists only once its loader has run.
    ASSERT_TRUE(zkui::WaitFor([&] { return zk::IsProgramRunning(product); }, 10000));
    SetupRun r = StartSetup(f);
    HWND box = r.Box();
    ASSERT_TRUE(box);
    EXPECT_EQ(zkui::TextOf(box), "Attention");
    // The warning does not stop the run: after OK the wizard opens on Welcome.
    EXPECT_EQ(r.PressBox(), "ATTENTION\r\n\r\nDemo --- is running!\r\n\r\nPlease close the program "
                            "and then click OK to continue with Installation.\r\n");
    ASSERT_TRUE(r.FindWizard());
    EXPECT_EQ(r.Title(), "Welcome");
    EXPECT_TRUE(r.CancelAndAnswer(ids::ExitSetupExit));
    EXPECT_EQ(r.program.Wait(), kExitCancelled);
    running.Kill();
    // Removing the App Paths key and then the scratch folder leaves no trace of the product for
    // later tests.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE,
                  "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\ZkRunningDemo.exe");
    (void)app;
    zktest::RemoveScratch(f.root);
}

// ---------------------------------------------------------------------------------------------
// Setup Start stage and Setup.log

TEST(SetupLog, SetupStartExitEndsTheRunWithNoWindowAndLogsTheHeader) {
    // One execute item of kind UnConditional whose first slot holds the Exit action. BuildExecItem
    // encodes it into the SET_PERFORM_EXECUTE_OP argument.
    zktest::ExecItemDef exit;
    exit.kind = "UnConditional";
    exit.slot[0] = {"1", "Exit", "", "", ""};
    const std::string root = "C:\\zktest\\setup_startexit";
    const SetupFolder f = MakeSetup(
        "setup_startexit", BaseScript(root + "\\App", "WelcomeDlg") +
                               Line("SET_PERFORM_EXECUTE_OP", zktest::BuildExecItem(exit)));
    CreateDirectoryA(f.Path("App").c_str(), nullptr);
    // A Setup.log with foreign text already sits in the target folder, to show that the run does
    // not overwrite it.
    zktest::WriteBytes(f.Path("App\\Setup.log"), "an earlier run\r\n");
    SetupRun r = StartSetup(f);
    // The Exit before the dialogs ends the run with the refused code and shows neither wizard nor
    // box.
    EXPECT_EQ(r.program.Wait(), kExitRefused);
    EXPECT_FALSE(r.FindWizard(300));
    EXPECT_EQ(r.Box(300), nullptr);
    // A log that is there and not the product's keeps its bytes: the run logs beside it.
    EXPECT_EQ(zktest::ReadBytes(f.Path("App\\Setup.log")), "an earlier run\r\n");
    // The run's own log is Setup_2.log beside the kept one. At least 11 lines are needed for the
    // indexes checked below.
    const std::vector<std::string> log = zktest::ReadLines(f.Path("App\\Setup_2.log"));
    ASSERT_GE(log.size(), 11u);
    EXPECT_EQ(log[0], "Setup Log of: Demo");
    EXPECT_EQ(log[1], "Version: 2.1");
    EXPECT_EQ(log[2], "");
    // rfind with position 0 matches only at the start, so these are prefix checks for lines whose
    // rest depends on the clock or the machine.
    EXPECT_EQ(log[3].rfind("Date: ", 0), 0u) << log[3];
    EXPECT_EQ(log[4].rfind("Operating System: WinXP", 0), 0u) << log[4];
    EXPECT_EQ(log[5], "Composer Version: 77");
    EXPECT_EQ(log[6], "");
    EXPECT_EQ(log[7].rfind("WinTempDir: ", 0), 0u);
    // The temp folder is written without a trailing backslash.
    EXPECT_NE(log[7].back(), '\\');
    // Two blanks follow the colon, then the folder the engine ran from.
    EXPECT_EQ(log[8], "SourceDir:  " + f.root);
    EXPECT_EQ(log[9], "");
    EXPECT_EQ(log[10], "Execute Before Dialogs");
    zktest::RemoveScratch(f.root);
}

TEST(SetupLog, ShownPagesAreLoggedAndLinesEndInCrLf) {
    // The license name points into another folder, yet the test writes License.txt beside the
    // engine and expects that file's text on the page.
    const SetupFolder f = MakeSetup(
        "setup_logpages", BaseScript("C:\\zktest\\setup_logpages\\App",
                                     "WelcomeDlg,LicenseDlg,CopyFilesDlg,CompleteDlg") +
                              Line("SET_LICENSE_FILE_NAME", "C:\\elsewhere\\License.txt"));
    CreateDirectoryA(f.Path("App").c_str(), nullptr);
    zktest::WriteBytes(f.Path("License.txt"), "The terms.");
    SetupRun r = StartSetup(f);
    ASSERT_TRUE(r.FindWizard());
    r.Next();
    ASSERT_TRUE(r.WaitTitle("License Agreement"));
    // Next starts disabled on the license page and is enabled only after Yes is chosen.
    EXPECT_FALSE(IsWindowEnabled(r.Control(ids::NextButton))) << "gated by the answer";
    EXPECT_EQ(zkui::TextOf(r.Control(ids::RichEdit11)), "The terms.")
        << "taken from the engine's folder";
    zkui::Click(r.Control(ids::YesRadioButton));
    // Polls up to 5 s for Next to turn enabled, because the click is handled in the other process.
    for (DWORD t = GetTickCount();
         !IsWindowEnabled(r.Control(ids::NextButton)) && GetTickCount() - t < 5000;)
        Sleep(20);
    r.Next();
    ASSERT_TRUE(r.WaitTitle("Setup Complete"));
    // On the complete page Cancel is hidden and Next carries the Finish label, so pressing it ends
    // the run with kExitDone.
    EXPECT_FALSE(IsWindowVisible(r.Control(ids::CancelButton)));
    EXPECT_EQ(zkui::TextOf(r.Control(ids::NextButton)), "&Finish");
    r.Next();
    EXPECT_EQ(r.program.Wait(), kExitDone);
    const std::string bytes = zktest::ReadBytes(f.Path("App\\Setup.log"));
    // Only the part from "Execute Before Dialogs" on is compared, since the header above it holds
    // a date.
    const std::string tail = bytes.substr(bytes.find("Execute Before Dialogs"));
    // The target directory is created and logged after the license page and before the Installing
    // screen. Every line ends in CR LF.
    EXPECT_EQ(tail, "Execute Before Dialogs\r\n"
                    "Show Screen: Welcome\r\n"
                    "Show Screen: License Agreement\r\n"
                    "Create Target Directory: C:\\zktest\\setup_logpages\\App ... TRUE\r\n"
                    "Show Screen: Installing\r\n"
                    "Execute Before Copy\r\n"
                    "Handle First UnInstall Data\r\n"
                    "\r\n"
                    "Execute After Copy\r\n"
                    "Create Start/Program Link(s):\r\n"
                    "Show Screen: Setup Complete\r\n"
                    "Execute After Dialogs\r\n");
    zktest::RemoveScratch(f.root);
}

// A folder the user typed and then left gets its Setup.log back as it was: none when it had
// none, its own (which the run logged beside) when it had one. The folder finally chosen gets
// the whole log.
TEST(SetupLog, ANewTargetFolderGetsTheWholeLogTheEarlierItsOwnBack) {
    // Runs the same flow twice: once for a first folder without a Setup.log and once with one of
    // its own.
    for (const bool firstHadLog : {false, true}) {
        SCOPED_TRACE(firstHadLog ? "with a log of its own" : "without a log");
        const SetupFolder f =
            MakeSetup("setup_logmove", BaseScript("C:\\zktest\\setup_logmove\\First",
                                                  "WelcomeDlg,DestinationDlg,CompleteDlg"));
        for (const char* dir : {"First", "Second"}) CreateDirectoryA(f.Path(dir).c_str(), nullptr);
        const std::string own = "the folder's own log\r\n";
        if (firstHadLog) zktest::WriteBytes(f.Path("First\\Setup.log"), own);
        SetupRun r = StartSetup(f);
        ASSERT_TRUE(r.FindWizard());
        r.Next();
        ASSERT_TRUE(r.WaitTitle("Choose Destination Location"));
        // With a foreign log present, the run writes Setup_2.log beside it; otherwise it writes
        // Setup.log itself.
        const std::string runLog = f.Path(firstHadLog ? "First\\Setup_2.log" : "First\\Setup.log");
        // Read while the wizard is still open, which shows that lines are written as pages are
        // shown and not only at the end.
        const std::string early = zktest::ReadBytes(runLog);
        EXPECT_NE(early.find("Show Screen: Welcome"), std::string::npos) << "logged as it goes";
        // Switches the target to Second after the first folder already holds the run's log.
        zkui::SetEditText(r.Control(ids::TargetDirEdit), f.Path("Second"));
        r.Next();
        ASSERT_TRUE(r.WaitTitle("Setup Complete"));
        r.Next();
        EXPECT_EQ(r.program.Wait(), kExitDone);
        const std::string second = zktest::ReadBytes(f.Path("Second\\Setup.log"));
        EXPECT_EQ(second.rfind("Setup Log of: Demo\r\n", 0), 0u) << "the header came along";
        // Second's log holds the whole run, including the screens shown while First was still the
        // target.
        EXPECT_EQ(second.substr(second.find("Execute Before")),
                  "Execute Before Dialogs\r\n"
                  "Show Screen: Welcome\r\n"
                  "Show Screen: Choose Destination Location\r\n"
                  "Show Screen: Setup Complete\r\n"
                  "Execute After Dialogs\r\n");
        // First keeps a Setup.log only when it had one of its own, and the run's Setup_2.log is
        // gone in both rows.
        EXPECT_EQ(zktest::Exists(f.Path("First\\Setup.log")), firstHadLog);
        EXPECT_FALSE(zktest::Exists(f.Path("First\\Setup_2.log")));
        if (firstHadLog) {
            EXPECT_EQ(zktest::ReadBytes(f.Path("First\\Setup.log")), own);
        }
        zktest::RemoveScratch(f.root);
    }
}

// ---------------------------------------------------------------------------------------------
// Companion files

TEST(SetupStart, CompanionFilesOverrideFoldersAndSwitchBackgroundUpdate) {
    const std::string root = "C:\\zktest\\setup_companion";
    // One row: the command line with %s for the companion base path, the BackgroundUpdate value,
    // whether the run installs with no wizard, and whether the base is passed as a name relative
    // to the start folder.
    struct Case {
        const char* args; // %s: the companion base
        const char* backgroundUpdate;
        bool silent;
        bool relative = false; // %s: "update.dat", started in the companions' folder
    } cases[] = {
        {"/OriginalInfoFile=%s", "1", true},        {"\"/OriginalInfoFile=%s\"", "true", false},
        {"/OriginalInfoFile=%s", "yes", false},     {"/OriginalInfoFile=", "1", false},
        {"/OriginalInfoFile", "1", false},          {"/OriginalInfoFile=%s", "1", true, true},
        {"/OriginalInfoFile=%s", "0", false, true},
    };
    for (const Case& c : cases) {
        const SetupFolder f = MakeSetup(
            "setup_companion",
            BaseScript(root + "\\Script", "WelcomeDlg,DestinationDlg,CopyFilesDlg,CompleteDlg"));
        // Unquoted, a path has no blanks; quoted, it keeps them.
        const bool quoted = c.args[0] == '"';
        const std::string dir = quoted ? "a b" : "ab";
        // The base names update.dat, which the test never writes. The files written are
        // update.original and update.info, with the same stem in the same folder.
        const std::string base = f.Path(dir + "\\update.dat");
        CreateDirectoryA(f.Path(dir).c_str(), nullptr);
        CreateDirectoryA(f.Path("Over").c_str(), nullptr);
        // The original file overrides the target folder with Over.
        zktest::WriteBytes(f.Path(dir + "\\update.original"),
                           "[Directories]\r\nTargetDir=" + f.Path("Over") + "\r\n");
        // In these rows, only BackgroundUpdate "1" together with a named base gives a silent run;
        // "true", "yes" and "0" open the wizard.
        zktest::WriteBytes(f.Path(dir + "\\update.info"),
                           std::string("[NewSetup]\r\nBackgroundUpdate=") + c.backgroundUpdate +
                               "\r\n");
        std::string args = c.args;
        const size_t at = args.find("%s");
        const bool named = at != std::string::npos;
        // Rows without %s keep the switch as written, the bare "=" form and the form without "=",
        // so no companion is named.
        if (named) args.replace(at, 2, c.relative ? "update.dat" : base);
        // Relative rows start in the companion folder, so "update.dat" resolves there.
        SetupRun r = StartSetup(f, args, c.relative ? f.Path(dir) : "");
        if (c.silent) {
            EXPECT_EQ(r.program.Wait(), kExitDone) << args;
            // A silent run still goes through the Installing screen and writes its log into the
            // override folder.
            const std::string log = zktest::ReadBytes(f.Path("Over\\Setup.log"));
            EXPECT_NE(log.find("Show Screen: Installing"), std::string::npos) << log;
        } else {
            ASSERT_TRUE(r.FindWizard()) << args;
            r.Next();
            ASSERT_TRUE(r.WaitTitle("Choose Destination Location")) << args;
            HWND edit = r.Control(ids::TargetDirEdit);
            const LONG style = GetWindowLongA(edit, GWL_STYLE);
            // A named base puts Over into the destination field as read-only. Without one, the
            // script's target stays there and can be edited.
            if (named) {
                EXPECT_EQ(zkui::TextOf(edit), f.Path("Over")) << args;
                EXPECT_TRUE(style & ES_READONLY) << "the override is the folder used";
            } else {
                EXPECT_EQ(zkui::TextOf(edit), root + "\\Script") << args;
                EXPECT_FALSE(style & ES_READONLY);
            }
            EXPECT_TRUE(r.CancelAndAnswer(ids::ExitSetupExit));
            EXPECT_EQ(r.program.Wait(), kExitCancelled);
        }
        zktest::RemoveScratch(f.root);
    }
}

// ---------------------------------------------------------------------------------------------
// Placement

TEST(SetupWizard, PlacementByDialogLocation) {
    // Screen size in pixels, read in the test process, against which the wizard's outer box is
    // checked.
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    struct Case {
        const char* location;
        int expect; // 0 centred, 1 bottom/right, 2 top/left + (10, 20)
    } cases[] = {{"|Bottom/Right|", 1}, {"|Top/Left|10|20|", 2}, {"", 0}};
    for (const Case& c : cases) {
        const SetupFolder f = MakeSetup(
            "setup_place", BaseScript("C:\\zktest\\setup_place\\App", "WelcomeDlg") +
                               (*c.location ? Line("SET_DIALOG_LOCATION", c.location) : ""));
        SetupRun r = StartSetup(f);
        ASSERT_TRUE(r.FindWizard());
        const RECT box = zkui::WindowBox(r.wizard);
        const RECT client = zkui::ClientBox(r.wizard);
        // The client area is 515 by 351 in every placement; only the outer position changes.
        EXPECT_EQ(client.right, 515);
        EXPECT_EQ(client.bottom, 351);
        const int w = box.right - box.left, h = box.bottom - box.top;
        if (c.expect == 1) {
            EXPECT_EQ(box.right, sw);
            EXPECT_EQ(box.bottom, sh);
        } else if (c.expect == 2) {
            EXPECT_EQ(box.left, 10);
            EXPECT_EQ(box.top, 20);
        } else {
            // Centring uses integer halves. For example, a 1024-wide screen and a 521-wide window
            // give (1024 - 521) / 2 = 251.
            EXPECT_EQ(box.left, (sw - w) / 2);
            EXPECT_EQ(box.top, (sh - h) / 2);
        }
        EXPECT_TRUE(r.CancelAndAnswer(ids::ExitSetupExit));
        EXPECT_EQ(r.program.Wait(), kExitCancelled);
        zktest::RemoveScratch(f.root);
    }
}

// A 24-bit bitmap file of that size.
std::string BitmapBytes(int width, int height) {
    // Rows are padded to four bytes. Width 100 gives 300 bytes, already a multiple, while width 5
    // gives 15, rounded up to 16. The 54 is the 14-byte file header plus the 40-byte info header.
    const int row = (width * 3 + 3) / 4 * 4, size = 54 + row * height;
    // Every byte starts as 0x80, so the pixel data needs no further writes.
    std::string b(static_cast<size_t>(size), '\x80');
    // Writes `v` little-endian into `n` bytes, as the BMP header fields are laid out.
    auto put = [&b](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B', b[1] = 'M';
    // File header: total size, two reserved fields and the pixel-data offset 54. Then the info
    // header's size 40 and the width.
    put(2, size, 4), put(6, 0, 4), put(10, 54, 4), put(14, 40, 4), put(18, width, 4);
    // Positive height, one plane, 24 bits per pixel, no compression, and the pixel-data size.
    put(22, height, 4), put(26, 1, 2), put(28, 24, 2), put(30, 0, 4), put(34, row * height, 4);
    // The two resolution fields, then zero for both palette counts.
    put(38, 2835, 4), put(42, 2835, 4), put(46, 0, 4), put(50, 0, 4);
    return b;
}

// Compares position and size, so the expectations can state width and height directly.
bool SameBox(const RECT& r, int left, int top, int width, int height) {
    return r.left == left && r.top == top && r.right - r.left == width &&
           r.bottom - r.top == height;
}

// Printable "left,top WxH" form used in failure messages.
std::string BoxOf(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
           std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

TEST(SetupWizard, ClassicAndModernLayouts) {
    for (const bool modern : {false, true}) {
        const SetupFolder f =
            MakeSetup("setup_layout", BaseScript("C:\\zktest\\setup_layout\\App",
                                                 "WelcomeDlg,SetupTypeDlg,CustomDlg") +
                                          (modern ? Line("SET_DIALOG_STYLE_MODERN") : ""));
        // Bitmaps under the file names the modern layout uses, sized so the placement can be
        // checked: a 100x50 picture and a 40x30 icon.
        zktest::WriteBytes(f.Path("Modern_Setup.bmp"), BitmapBytes(100, 50));
        zktest::WriteBytes(f.Path("Modern_Icon.bmp"), BitmapBytes(40, 30));
        SetupRun r = StartSetup(f);
        ASSERT_TRUE(r.FindWizard());
        const RECT page = zkui::ChildBox(r.Control(ids::Panel0));
        const RECT picture = zkui::ChildBox(r.Control(ids::Panel1));
        const RECT image = zkui::ChildBox(r.Control(ids::Image1));
        if (!modern) {
            // Classic layout: the page sits at 141,6 beside the picture area, and Label21 shows.
            EXPECT_TRUE(SameBox(page, 141, 6, 370, 275)) << BoxOf(page);
            EXPECT_TRUE(IsWindowVisible(r.Control(ids::Label21)));
        } else {
            EXPECT_TRUE(SameBox(picture, 0, 0, 120, 307)) << BoxOf(picture);
            // The picture is centred in the 120 by 307 panel: (120 - 100) / 2 = 10 and (307 - 50)
            // / 2 = 128 after truncation.
            EXPECT_TRUE(SameBox(image, 10, 128, 100, 50)) << "centred: " << BoxOf(image);
            // The page fills the rest of the client width: 120 + 395 = 515.
            EXPECT_TRUE(SameBox(page, 120, 0, 395, 307)) << BoxOf(page);
            EXPECT_FALSE(IsWindowVisible(r.Control(ids::Label2)));
        }
        r.Next();
        ASSERT_TRUE(r.WaitTitle("Setup Type"));
        const RECT typePage = zkui::ChildBox(r.Control(ids::Panel0));
        if (modern) {
            // Inner modern pages get a heading. The page moves to 50,60, Label2 holds the page
            // title and Bevel2 shows.
            EXPECT_TRUE(SameBox(typePage, 50, 60, 415, 241)) << BoxOf(typePage);
            EXPECT_TRUE(IsWindowVisible(r.Control(ids::Label2)));
            EXPECT_EQ(zkui::TextOf(r.Control(ids::Label2)), "Setup Type");
            EXPECT_TRUE(IsWindowVisible(r.Control(ids::Bevel2)));
            const RECT icon = zkui::ChildBox(r.Control(ids::Image1));
            // The icon sits 14 pixels from the top and from the right edge of the 515-wide client:
            // 515 - 40 - 14 = 461.
            EXPECT_TRUE(SameBox(icon, 515 - 40 - 14, 14, 40, 30)) << BoxOf(icon);
        } else {
            EXPECT_TRUE(SameBox(typePage, 141, 6, 370, 275)) << BoxOf(typePage);
            EXPECT_FALSE(IsWindowVisible(r.Control(ids::Label2)));
        }
        // Every control of the shown sheet lies inside the page area.
        for (int id :
             {ids::RichEdit7, ids::TypicalRadioButton, ids::CustomRadioButton, ids::Label19}) {
            const RECT c = zkui::ChildBox(r.Control(id));
            EXPECT_TRUE(IsWindowVisible(r.Control(id))) << id;
            EXPECT_GE(c.left, typePage.left) << id;
            EXPECT_GE(c.top, typePage.top) << id;
            EXPECT_LE(c.bottom, typePage.bottom) << id;
        }
        EXPECT_TRUE(r.CancelAndAnswer(ids::ExitSetupExit));
        EXPECT_EQ(r.program.Wait(), kExitCancelled);
        zktest::RemoveScratch(f.root);
    }
}

// ---------------------------------------------------------------------------------------------
// Close protocol

TEST(SetupWizard, ResumeKeepsThePageAndAsksAgainExitEnds) {
    const SetupFolder f =
        MakeSetup("setup_close", BaseScript("C:\\zktest\\setup_close\\App",
                                            "WelcomeDlg,SetupTypeDlg,CompleteDlg"));
    SetupRun r = StartSetup(f);
    ASSERT_TRUE(r.FindWizard());
    r.Next();
    ASSERT_TRUE(r.WaitTitle("Setup Type"));
    HWND dialog;
    {
        // First round: Cancel raises the exit question, whose caption, buttons and message are
        // checked before Resume is chosen.
        zkui::Click(r.Control(ids::CancelButton));
        dialog = r.ExitDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(zkui::TextOf(dialog), "Exit Setup");
        EXPECT_EQ(zkui::TextOf(zkui::ChildById(dialog, ids::ExitSetupResume)), "&Resume");
        EXPECT_EQ(zkui::TextOf(zkui::ChildById(dialog, ids::ExitSetupExit)), "&Exit Setup");
        EXPECT_EQ(zkui::TextOf(zkui::ChildById(dialog, ids::ExitSetupMemo)),
                  "Setup is not complete. If you exit now, the program will not be "
                  "installed.\r\n\r\nYou may run Setup again at another time to complete the "
                  "installation.\r\n\r\nExit Setup?");
        zkui::Click(zkui::ChildById(dialog, ids::ExitSetupResume));
        ASSERT_TRUE(zkui::WaitGone(dialog));
    }
    EXPECT_EQ(r.Title(), "Setup Type") << "Resume keeps the page";
    // The close box of the wizard asks too; the dialog's own close box counts as Resume.
    zkui::PostClose(r.wizard);
    dialog = r.ExitDialog();
    ASSERT_TRUE(dialog) << "asked again";
    zkui::PostClose(dialog);
    ASSERT_TRUE(zkui::WaitGone(dialog));
    // Closing the question through its close box leaves the engine running on the same page.
    EXPECT_TRUE(r.program.Running());
    // Escape in the dialog is Resume as well.
    zkui::Click(r.Control(ids::CancelButton));
    dialog = r.ExitDialog();
    ASSERT_TRUE(dialog);
    // Escape is posted as a key press to the question's Resume button.
    PostMessageA(zkui::ChildById(dialog, ids::ExitSetupResume), WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(zkui::WaitGone(dialog));
    EXPECT_EQ(r.Title(), "Setup Type");
    // Only the final Exit ends the run, with the cancelled code.
    EXPECT_TRUE(r.CancelAndAnswer(ids::ExitSetupExit));
    EXPECT_EQ(r.program.Wait(), kExitCancelled);
    zktest::RemoveScratch(f.root);
}

TEST(SetupWizard, AfterTheCompletePageNoQuestion) {
    const SetupFolder f = MakeSetup(
        "setup_complete", BaseScript("C:\\zktest\\setup_complete\\App", "WelcomeDlg,CompleteDlg"));
    SetupRun r = StartSetup(f);
    ASSERT_TRUE(r.FindWizard());
    r.Next();
    ASSERT_TRUE(r.WaitTitle("Setup Complete"));
    // On the complete page the close box ends the run as done with no exit question. 200 ms is
    // enough because the process has already exited.
    zkui::PostClose(r.wizard);
    EXPECT_EQ(r.program.Wait(), kExitDone);
    EXPECT_EQ(r.ExitDialog(200), nullptr);
    zktest::RemoveScratch(f.root);
}

TEST(SetupWizard, ExitWhileBusyClosesOnceBusyClears) {
    const SetupFolder f =
        MakeSetup("setup_busy",
                  BaseScript("C:\\zktest\\setup_busy\\App", "WelcomeDlg,CopyFilesDlg,CompleteDlg"),
                  "Setup.exe", "setuphost.exe");
    // The host gets this path through ZK_BUSY_FLAG. The test treats writing the file as the end of
    // the busy installation.
    const std::string flag = f.Path("release.flag");
    SetEnvironmentVariableA("ZK_BUSY_FLAG", flag.c_str());
    SetupRun r = StartSetup(f);
    // Cleared right after the start, since only that run needs it.
    SetEnvironmentVariableA("ZK_BUSY_FLAG", nullptr);
    ASSERT_TRUE(r.FindWizard());
    r.Next();
    ASSERT_TRUE(r.WaitTitle("Installing"));
    // Waits up to 5 s for Next to turn disabled, the sign that the installation is under way.
    for (DWORD t = GetTickCount();
         IsWindowEnabled(r.Control(ids::NextButton)) && GetTickCount() - t < 5000;)
        Sleep(20); // the installation starts 10 ms after the page
    EXPECT_FALSE(IsWindowEnabled(r.Control(ids::NextButton)));
    EXPECT_FALSE(IsWindowEnabled(r.Control(ids::BackButton)));
    // Exit is accepted while busy, but the close is put off.
    ASSERT_TRUE(r.CancelAndAnswer(ids::ExitSetupExit));
    Sleep(600); // several deferred-close ticks while the installation is still busy
    // After 600 ms the wizard still exists and no second question has been raised.
    EXPECT_TRUE(IsWindow(r.wizard)) << "not closed while busy";
    EXPECT_EQ(r.ExitDialog(100), nullptr) << "no second question";
    zktest::WriteBytes(flag, "go");
    EXPECT_TRUE(zkui::WaitGone(r.wizard, 10000)) << "closed once busy cleared";
    // A close put off during the installation gives its own exit code, apart from kExitCancelled.
    EXPECT_EQ(r.program.Wait(), kExitCancelledDuring);
    zktest::RemoveScratch(f.root);
}

// ---------------------------------------------------------------------------------------------
// Follow-up command

TEST(SetupEnd, FollowUpCommandRunsInItsFolderThroughItsQuotedPath) {
    // The seam host takes its follow-up command from ZK_POST_COMMAND, set only around the start.
    const SetupFolder f = MakeSetup(
        "setup_followup", BaseScript("C:\\zktest\\setup_followup\\App", "WelcomeDlg,CopyFilesDlg"),
        "Setup.exe", "setuphost.exe");
    CreateDirectoryA(f.Path("Program Files").c_str(), nullptr);
    // A tool in a folder whose name holds a blank, named in the command without quotes.
    const std::string tool = f.Path("Program Files\\tool.exe");
    // A second copy sits where the unquoted path breaks at the blank, so splitting there would
    // start a different program than the tool.
    const std::string planted = f.Path("Program.exe");
    CopyFileA((zktest::BinDir() + "\\setuphost.exe").c_str(), tool.c_str(), FALSE);
    CopyFileA((zktest::BinDir() + "\\setuphost.exe").c_str(), planted.c_str(), FALSE);
    const std::string mark = f.Path("mark.txt");
    // Unquoted command: the tool's path, the word note and the mark file.
    const std::string command = tool + " note " + mark;
    SetEnvironmentVariableA("ZK_POST_COMMAND", command.c_str());
    SetupRun r = StartSetup(f);
    SetEnvironmentVariableA("ZK_POST_COMMAND", nullptr);
    ASSERT_TRUE(r.FindWizard());
    r.Next(); // Copy: the installation leaves the command; the page list ends there
    EXPECT_EQ(r.program.Wait(), kExitDone);
    // The mark holds the working folder, a bar and the command line as run. The path is quoted and
    // the tool runs in its own folder, Program Files.
    EXPECT_EQ(zktest::WaitLines(mark),
              f.Path("Program Files") + "|\"" + tool + "\" note " + mark + "\n");
    zktest::RemoveScratch(f.root);
}

// ---------------------------------------------------------------------------------------------
// Readme window

TEST(SetupEnd, ReadmeWindowShowsTextAndRichText) {
    // Each row gives a file name, its content and the text expected in the readme window. The
    // plain file keeps its braces verbatim, while the RTF content is rendered.
    struct Case {
        const char* file;
        std::string content;
        std::string shown;
    } cases[] = {
        {"ReadMe.TXT", "Plain {\\b not rtf}", "Plain {\\b not rtf}"},
        {"readme.rtf", "{\\rtf1\\ansi Rich {\\b bold} text}", "Rich bold text"},
    };
    for (const Case& c : cases) {
        const SetupFolder f = MakeSetup(
            "setup_readme", BaseScript("C:\\zktest\\setup_readme\\App", "WelcomeDlg,CompleteDlg") +
                                Line("SET_README_FILE_NAME_2", std::string("D:\\x\\") + c.file) +
                                Line("SET_PROPOSE_README") + Line("SET_PROPOSE_README_CHECKED"));
        zktest::WriteBytes(f.Path(c.file), c.content);
        SetupRun r = StartSetup(f);
        ASSERT_TRUE(r.FindWizard());
        r.Next();
        ASSERT_TRUE(r.WaitTitle("Setup Complete"));
        // SET_PROPOSE_README_CHECKED makes the offer start ticked, so Finish opens the readme
        // window.
        EXPECT_EQ(zkui::CheckState(r.Control(ids::DisplayReadmeCheckBox)), BST_CHECKED);
        r.Next(); // Finish
        HWND readme = zkui::FindTopWindow(ids::ReadmeClass, "", r.program.Pid());
        ASSERT_TRUE(readme) << c.file;
        EXPECT_EQ(zkui::TextOf(readme), "Readme");
        EXPECT_EQ(zkui::TextOf(zkui::ChildById(readme, ids::ReadmeText)), c.shown) << c.file;
        // The run ends as done only after the readme window is closed.
        zkui::PostClose(readme);
        EXPECT_EQ(r.program.Wait(), kExitDone);
        zktest::RemoveScratch(f.root);
    }
}

// ---------------------------------------------------------------------------------------------
// Page texts

TEST(SetupWizard, PageTextsOfTheLanguageFile) {
    const SetupFolder f = MakeSetup(
        "setup_texts",
        BaseScript("C:\\zktest\\setup_texts\\App",
                   "WelcomeDlg,UserInformationDlg,ShortcutsDlg,ConfirmSetupDlg,CompleteDlg") +
            Line("SET_REQUEST_USER_NAME") + Line("SET_DESKTOP_LINK_NAME", "^Demo Link") +
            Line("SET_START_PROGRAM_LINK_FOLDER", "Demo Group"));
    SetupRun r = StartSetup(f);
    ASSERT_TRUE(r.FindWizard());
    EXPECT_EQ(
        zkui::TextOf(r.Control(ids::RichEdit1)).rfind("Welcome to the Demo Setup program.", 0), 0u);
    r.Next();
    ASSERT_TRUE(r.WaitTitle("User Information"));
    EXPECT_EQ(zkui::TextOf(r.Control(ids::RichEdit9)), "Please enter your name.");
    EXPECT_TRUE(IsWindowVisible(r.Control(ids::NameEdit)));
    // The company field stays hidden, since only the name is requested.
    EXPECT_FALSE(IsWindowVisible(r.Control(ids::CompanyEdit)));
    zkui::SetEditText(r.Control(ids::NameEdit), "Ann");
    r.Next();
    ASSERT_TRUE(r.WaitTitle("Select Program Folder"));
    EXPECT_EQ(zkui::TextOf(r.Control(ids::RichEdit3)),
              "Setup will add program icons to the Program Folder named below. You may type a "
              "new folder name.\r\n\r\nSelect the additional shortcuts you want Setup to create.")
        << "the page has a folder field and no list of folders";
    EXPECT_TRUE(IsWindowVisible(r.Control(ids::DesktopCheckBox)));
    EXPECT_FALSE(IsWindowVisible(r.Control(ids::StartMenuCheckBox)));
    // Page top 6 plus 112: the desktop box, the only link offered, takes the first row while the
    // start-menu box is hidden.
    EXPECT_EQ(zkui::ChildBox(r.Control(ids::DesktopCheckBox)).top, 6 + 112)
        << "the one offered link takes the first row";
    r.Next();
    ASSERT_TRUE(r.WaitTitle("Start Copying Files"));
    // The summary drops the caret from the link name and lists the entered name after a tab.
    EXPECT_EQ(zkui::TextOf(r.Control(ids::Memo1)), "Target Directory:\r\n"
                                                   "   C:\\zktest\\setup_texts\\App\r\n"
                                                   "\r\n"
                                                   "Program Folder:\r\n"
                                                   "   Demo Group\r\n"
                                                   "\r\n"
                                                   "Desktop Shortcut:\r\n"
                                                   "   Demo Link\r\n"
                                                   "\r\n"
                                                   "User Information:\r\n"
                                                   "   Name:     \tAnn");
    // The bold line under the summary says what comes next (a heading would stand under what
    // it heads).
    EXPECT_EQ(zkui::TextOf(r.Control(ids::Panel4)), "Click Next to begin copying files.");
    EXPECT_TRUE(r.CancelAndAnswer(ids::ExitSetupExit));
    EXPECT_EQ(r.program.Wait(), kExitCancelled);
    zktest::RemoveScratch(f.root);
}

// A Hebrew language file chosen by the user's language: right-to-left texts. Wine fixes the
// locale when the test starts, so this runs in its own entry under LC_ALL=he_IL.
TEST(SetupWizard, LanguageFileByLangIdAndRightToLeft) {
    // The result depends on the process locale, so the test skips under any other primary
    // language.
    if (PRIMARYLANGID(LANGIDFROMLCID(GetUserDefaultLCID())) != LANG_HEBREW)
        GTEST_SKIP() << "runs under the Hebrew locale entry";
    const SetupFolder f = MakeSetup(
        "setup_hebrew", BaseScript("C:\\zktest\\setup_hebrew\\App", "WelcomeDlg") +
                            Line("SET_LANG_FLAG", "2") + Line("SET_LANG_NAMES", "|German|Hebrew|"));
    CreateDirectoryA(f.Path("LANG").c_str(), nullptr);
    zktest::WriteBytes(f.Path("LANG\\German.lng"),
                       "[General]\r\nLangID=7\r\nCharset=0\r\n[Welcome]\r\nCaption=Willkommen\r\n");
    // The Hebrew file's LangID 13 equals LANG_HEBREW, which the locale gives, while German's 7
    // does not match.
    zktest::WriteBytes(
        f.Path("LANG\\Hebrew.lng"),
        "[General]\r\nLangID=13\r\nCharset=177\r\n[Welcome]\r\nCaption=\xE1\xF8\xE5\xEA\r\n"
        "s1=\xF9\xEC\xE5\xED PROG_NAME\r\n");
    SetupRun r = StartSetup(f);
    ASSERT_TRUE(r.FindWizard());
    // The title is the Caption of the Hebrew file, compared byte for byte.
    EXPECT_EQ(r.Title(), "\xE1\xF8\xE5\xEA");
    HWND text = r.Control(ids::RichEdit1);
    // The welcome text window carries right-to-left reading order.
    EXPECT_TRUE(GetWindowLongA(text, GWL_EXSTYLE) & WS_EX_RTLREADING);
    EXPECT_TRUE(r.CancelAndAnswer(ids::ExitSetupExit));
    EXPECT_EQ(r.program.Wait(), kExitCancelled);
    zktest::RemoveScratch(f.root);
}

} // namespace
