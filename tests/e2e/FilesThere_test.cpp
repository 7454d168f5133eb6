// Files another program or the user had where a product installs files of the same names: made
// first as that program would, the product installed (silently, cancelled in its copy, or with
// the file held open by its program) and uninstalled from its entry, then every file of the
// other program's folder compared with before by its bytes, attributes and times; nothing more
// or less lies there, and no box says that something could not be removed.
#include "ControlIds.h"
#include "FileLayers.h"
#include "InstallKit.h"
#include "TestEnv.h"
#include "UiDriver.h"
#include "Utils.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

using namespace zkinst;

namespace {

namespace ids = zk::ids;

// The index of the first line that starts with `prefix`, or the count of lines.
size_t FirstWithPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::find_if(lines.begin(), lines.end(),
                        [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }) -
           lines.begin();
}

bool Holds(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Group(int files) {
    return Line("SET_GROUP_DATA", "|Main|Main files|10|" + std::to_string(files) + "|0|1|1|1|0|");
}

// How the installation runs.
enum class Flow {
    Silent,   // to its end
    Cancel,   // Exit answered to the wizard's Cancel in the middle of its copy
    HeldOpen, // the other program holds its file open during the installation
    Running,  // the other program runs from its file during the installation and uninstallation
};

struct FileCase {
    const char* name;
    Flow flow;
    // Makes what the other program has in `other` (the package's target may be set to it) and
    // gives the product's rows of the setup script.
    std::string (*make)(Package& p, const std::string& other);
    // What the installed product shows.
    void (*installed)(const Package& p, const std::string& other);
    const char* held = ""; // HeldOpen, Running: the file of `other` its program holds or runs
};

std::string Sleeper() {
    return zktest::ReadBytes(zktest::BinDir() + "\\zksleeper.exe");
}

// A program started from its file for a minute.
HANDLE StartProgram(const std::string& exe) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string cmd = "\"" + exe + "\" 60000";
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    WaitForInputIdle(pi.hProcess, 5000);
    return pi.hProcess;
}

constexpr int kSlowFiles = 1000;

const FileCase kCases[] = {
    // A folder of another program named as a folder the product installs into: its readme and
    // its settings file (a system file) replaced by the overwrite rule.
    {"replaced", Flow::Silent,
     [](Package& p, const std::string& other) {
         MakeTheirs(other + "\\readme.txt", "their readme");
         MakeTheirs(other + "\\conf.dat", "their settings", FILE_ATTRIBUTE_SYSTEM);
         p.Source("readme.txt", "the product's readme");
         p.Source("conf.dat", "the product's settings");
         return Group(2) + Line("SET_SUB_DIR", other) +
                Line("SET_COPY_FILES", "readme.txt|conf.dat");
     },
     [](const Package& p, const std::string& other) {
         EXPECT_EQ(zktest::ReadBytes(other + "\\readme.txt"), "the product's readme");
         EXPECT_EQ(GetFileAttributesA((other + "\\conf.dat").c_str()) & FILE_ATTRIBUTE_SYSTEM, 0u);
         // The kept name comes before the removal line: a run killed between the two leaves
         // a file the uninstallation knows is not the product's.
         const std::vector<std::string> lines = p.Uninstall();
         const size_t restore = FirstWithPrefix(lines, "RESTORE_FILE(|" + other + "\\conf.dat|");
         EXPECT_LT(restore, lines.size());
         EXPECT_LT(restore, FirstWithPrefix(lines, "REMOVE_FILE(" + other + "\\conf.dat)"));
     }},
    // Overwrite mode 4 keeps what is there.
    {"kept_by_mode_4", Flow::Silent,
     [](Package& p, const std::string& other) {
         MakeTheirs(other + "\\readme.txt", "their readme");
         p.Source("readme.txt", "the product's readme");
         return Group(1) + Line("SET_GLOBAL_OVERWRITE_FLAG", "4") + Line("SET_SUB_DIR", other) +
                Line("SET_COPY_FILES", "readme.txt");
     },
     [](const Package&, const std::string& other) {
         EXPECT_EQ(zktest::ReadBytes(other + "\\readme.txt"), "their readme");
     }},
    // The same replacement, then the rest of the copy cancelled.
    {"cancelled", Flow::Cancel,
     [](Package& p, const std::string& other) {
         MakeTheirs(other + "\\readme.txt", "their readme");
         MakeTheirs(other + "\\conf.dat", "their settings", FILE_ATTRIBUTE_SYSTEM);
         p.Source("readme.txt", "the product's readme");
         p.Source("conf.dat", "the product's settings");
         return Group(2 + kSlowFiles) + Line("SET_SUB_DIR", other) +
                Line("SET_COPY_FILES", "readme.txt|conf.dat") + SlowCopyFiles(p, kSlowFiles);
     },
     [](const Package&, const std::string& other) {
         EXPECT_EQ(zktest::ReadBytes(other + "\\conf.dat"), "the product's settings");
     }},
    // The other program holds its library open: the product's waits for the next start.
    {"in_use", Flow::HeldOpen,
     [](Package& p, const std::string& other) {
         MakeTheirs(other + "\\lock.dll", "their library");
         p.Source("lock.dll", "the product's library");
         return Group(1) + Line("SET_SUB_DIR", other) + Line("SET_COPY_FILES", "lock.dll");
     },
     [](const Package& p, const std::string& other) {
         EXPECT_TRUE(Holds(p.Log(), "  Copy File: " + other + "\\lock.dll ... OK Delayed"));
         EXPECT_EQ(zktest::ReadBytes(other + "\\lock.dll"), "their library");
     },
     "lock.dll"},
    // The product's target is another program's folder with an INI file and notes of the names
    // the engine copies itself: the original-info file (filled with the product's values) and a
    // delivery file.
    {"info_and_delivery", Flow::Silent,
     [](Package& p, const std::string& other) {
         p.app = other;
         MakeTheirs(other + "\\info.ini", "[Theirs]\r\nKey=1\r\n");
         MakeTheirs(other + "\\notes.txt", "their notes", FILE_ATTRIBUTE_READONLY);
         p.Source("info.ini", "[Product]\r\n");
         p.Source("notes.txt", "the product's notes");
         p.Source("app.txt", "the product");
         return Group(1) + Line("SET_ORIGINAL_INFO_FILE_NAME", "info.ini") +
                Line("SET_DELIVERY_FILES", "notes.txt") +
                Line("SET_SUB_DIR", "<Application Folder>") + Line("SET_COPY_FILES", "app.txt");
     },
     [](const Package&, const std::string& other) {
         const std::string info = zktest::ReadBytes(other + "\\info.ini");
         EXPECT_NE(info.find("TargetDir=" + other), std::string::npos) << info;
         EXPECT_EQ(info.find("[Theirs]"), std::string::npos) << info;
         EXPECT_EQ(zktest::ReadBytes(other + "\\notes.txt"), "the product's notes");
     }},
    // Another program's Setup.log in the target: the product keeps a log of its own beside it.
    {"setup_log", Flow::Silent,
     [](Package& p, const std::string& other) {
         p.app = other;
         MakeTheirs(other + "\\Setup.log", "another program's log, 30 b\r\n");
         p.Source("app.txt", "the product");
         return Group(1) + Line("SET_SUB_DIR", "<Application Folder>") +
                Line("SET_COPY_FILES", "app.txt");
     },
     [](const Package& p, const std::string& other) {
         EXPECT_EQ(zktest::ReadBytes(other + "\\Setup.log"), "another program's log, 30 b\r\n");
         const std::vector<std::string> own =
             SplitLines(zktest::ReadBytes(other + "\\Setup_2.log"));
         ASSERT_FALSE(own.empty());
         EXPECT_EQ(own[0], "Setup Log of: " + p.name);
         EXPECT_TRUE(Holds(p.Uninstall(), "REMOVE_FILE(" + other + "\\Setup_2.log);"));
     }},
    // The auto-update program the script names: another program's of that name, the product
    // shipping none.
    {"auto_update_theirs", Flow::Silent,
     [](Package& p, const std::string& other) {
         p.app = other;
         MakeTheirs(other + "\\Update.exe", "their updater");
         p.Source("app.txt", "the product");
         return Group(1) + Line("SET_AUTO_UPDATE_EXE_FILE_NAME", "Update.exe") +
                Line("SET_SUB_DIR", "<Application Folder>") + Line("SET_COPY_FILES", "app.txt");
     },
     [](const Package& p, const std::string& other) {
         EXPECT_FALSE(Holds(p.Uninstall(), "REMOVE_AUTO_UPDATE_FILE(" + other + "\\Update.exe);"));
         EXPECT_TRUE(Holds(p.Uninstall(), "REMOVE_AUTO_UPDATE_FILE(" + other + "\\X_Update.exe);"));
     }},
    // The product ships its own over another program's, whatever the overwrite mode.
    {"auto_update_shipped", Flow::Silent,
     [](Package& p, const std::string& other) {
         p.app = other;
         MakeTheirs(other + "\\Update.exe", "their updater");
         p.Source("Update.exe", "the product's updater");
         p.Source("app.txt", "the product");
         return Group(1) + Line("SET_GLOBAL_OVERWRITE_FLAG", "4") +
                Line("SET_AUTO_UPDATE_EXE_FILE_NAME", "Update.exe") +
                Line("SET_SUB_DIR", "<Application Folder>") + Line("SET_COPY_FILES", "app.txt");
     },
     [](const Package&, const std::string& other) {
         EXPECT_EQ(zktest::ReadBytes(other + "\\Update.exe"), "the product's updater");
     }},
    // Another program's running copy of an auto-update program of that name.
    {"auto_update_running", Flow::Running,
     [](Package& p, const std::string& other) {
         p.app = other;
         MakeTheirs(other + "\\X_Update.exe", Sleeper());
         p.Source("Update.exe", "the product's updater");
         p.Source("app.txt", "the product");
         return Group(1) + Line("SET_AUTO_UPDATE_EXE_FILE_NAME", "Update.exe") +
                Line("SET_SUB_DIR", "<Application Folder>") + Line("SET_COPY_FILES", "app.txt");
     },
     [](const Package&, const std::string&) {}, "X_Update.exe"},
    // The product's own, shipped where nothing was, and its running copy: both go.
    {"auto_update_own", Flow::Silent,
     [](Package& p, const std::string&) {
         p.CopyIn(zktest::BinDir() + "\\zksleeper.exe", "Update.exe");
         p.Source("app.txt", "the product");
         return Group(1) + Line("SET_AUTO_UPDATE_EXE_FILE_NAME", "Update.exe") +
                Line("SET_SUB_DIR", "<Application Folder>") + Line("SET_COPY_FILES", "app.txt");
     },
     [](const Package& p, const std::string&) {
         ASSERT_TRUE(CopyFileA(p.App("Update.exe").c_str(), p.App("X_Update.exe").c_str(), TRUE));
         HANDLE running = StartProgram(p.App("X_Update.exe"));
         ASSERT_NE(running, nullptr);
         CloseHandle(running);
     }},
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

// The wizard's run to the middle of its copy, then Exit.
void InstallAndCancel(Package& p, const std::string& rows) {
    p.Script(Line("SET_PROG_NAME", p.name) + Line("SET_TARGET_DIR", p.app) +
             Line("SET_DIALOGS", "WelcomeDlg,CopyFilesDlg,CompleteDlg") +
             Line("SET_CREATE_SETUP_LOG") + Line("SET_CREATE_UNINSTALL") + rows);
    zkui::Program setup = zkui::Start(p.src + "\\Setup.exe", "", p.src);
    HWND wizard = zkui::FindTopWindow(ids::WizardClass, "", setup.Pid(), 20000);
    ASSERT_NE(wizard, nullptr);
    zkui::Click(zkui::ChildById(wizard, ids::NextButton));
    const std::string data = p.App("data");
    const auto copied = [&] {
        std::set<std::string> all;
        ListTree(data, all);
        return all.size();
    };
    for (DWORD start = GetTickCount(); GetTickCount() - start < 30000 && copied() < 50;) Sleep(5);
    zkui::Click(zkui::ChildById(wizard, ids::CancelButton));
    HWND question = zkui::FindTopWindow(ids::ExitSetupClass, "", setup.Pid(), 10000);
    ASSERT_NE(question, nullptr);
    zkui::Click(zkui::ChildById(question, ids::ExitSetupExit));
    EXPECT_EQ(setup.Wait(30000), zktest::kExitCancelledDuring);
    EXPECT_LT(copied(), static_cast<size_t>(kSlowFiles)) << "the copy went on to the end";
}

class FilesThere : public ::testing::TestWithParam<FileCase> {};

TEST_P(FilesThere, AreAsTheyWereAfterInstallAndUninstall) {
    const FileCase& c = GetParam();
    Package p(std::string("there_") + c.name);
    const std::string other = p.root + "\\OtherApp";
    CreateDirectoryA(other.c_str(), nullptr);
    MakeTheirs(other + "\\canary.txt", kCanary);
    const std::string rows = c.make(p, other);
    const std::vector<std::string> before = FolderState(other);
    PendingRenames renames;
    HANDLE running = nullptr;

    switch (c.flow) {
    case Flow::Silent:
        p.Script(SilentScript(p, rows));
        ASSERT_EQ(RunSetup(p), 0);
        break;
    case Flow::Cancel:
        InstallAndCancel(p, rows);
        break;
    case Flow::HeldOpen: {
        const std::string held = other + "\\" + c.held;
        HANDLE h = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        p.Script(SilentScript(p, rows));
        EXPECT_EQ(RunSetup(p), 0);
        // The file that was there goes aside at the next start before the staged one comes.
        const std::string pending = renames.Read(), up = zk::UpperCase(other);
        const size_t aside = pending.find(up + "\\ZK0.OLD"),
                     staged = pending.find(up + "\\ZK0.TMP");
        EXPECT_NE(aside, std::string::npos) << "no rename of the file that was there";
        EXPECT_NE(staged, std::string::npos) << "no staged replacement";
        EXPECT_LT(aside, staged) << "the staged file would replace the one that was there";
        CloseHandle(h); // its program ends before the uninstallation
        break;
    }
    case Flow::Running:
        running = StartProgram(other + "\\" + c.held);
        ASSERT_NE(running, nullptr);
        p.Script(SilentScript(p, rows));
        ASSERT_EQ(RunSetup(p), 0);
        break;
    }
    c.installed(p, other);

    EXPECT_EQ(UninstallFromEntry(p), "") << "no error for what rightly stays";
    EXPECT_TRUE(zktest::WaitRemoved(p.App("UnInstall.exe")));
    if (running) {
        EXPECT_EQ(WaitForSingleObject(running, 0), WAIT_TIMEOUT) << "the other program was ended";
        TerminateProcess(running, 0);
        WaitForSingleObject(running, 10000);
        CloseHandle(running);
    }
    ExpectLines(FolderState(other), before, "the other program's folder");
    if (p.app != other) {
        EXPECT_TRUE(zktest::WaitRemoved(p.app)) << "the product's own folder stays";
    }
    EXPECT_EQ(zktest::ReadBytes(p.root + "\\canary.txt"), kCanary);
    EXPECT_EQ(renames.Read().find(zk::UpperCase(other)), std::string::npos)
        << "a rename of the product's stays for the next start";
    zktest::RemoveScratch(p.root);
}

INSTANTIATE_TEST_SUITE_P(Cases, FilesThere, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// Two products of this engine installed into one folder, each with the same plain file and the
// same auto-update program: the file stays, with the bytes of the product that installed it
// last, until the last of them goes, and the first's come back when the second goes first.
// Each keeps its own log. Also with the first installed again over the second's files: they
// come back when it goes. Nothing of the machine's record of layers is left.
struct TwoOrder {
    const char* name;
    bool firstGoesFirst;
    bool firstAgain = false;
};
void PrintTo(const TwoOrder& c, std::ostream* os) {
    *os << c.name;
}
class SharedNames : public ::testing::TestWithParam<TwoOrder> {};

TEST_P(SharedNames, StayUntilTheLastProductGoes) {
    Package a(std::string("there_two_a_") + GetParam().name);
    Package b(std::string("there_two_b_") + GetParam().name);
    a.app = b.app = a.root + "\\Suite";
    const char* shared[] = {"common.txt", "Update.exe"};
    const auto install = [&](Package& p, const std::string& who) {
        p.Source("common.txt", who + "'s common file");
        p.Source("Update.exe", who + "'s updater");
        p.Source(who + ".txt", who + "'s own");
        p.Script(SilentScript(p, Group(2) + Line("SET_AUTO_UPDATE_EXE_FILE_NAME", "Update.exe") +
                                     Line("SET_SUB_DIR", "<Application Folder>") +
                                     Line("SET_COPY_FILES", "common.txt|" + who + ".txt")));
        ASSERT_EQ(RunSetup(p), 0) << who;
    };
    install(a, "first");
    std::vector<std::string> firsts;
    for (const char* f : shared) firsts.push_back(FileState(a.App(f)));
    install(b, "second");
    std::vector<std::string> seconds;
    for (const char* f : shared) {
        EXPECT_EQ(zktest::ReadBytes(a.App(f)).rfind("second's", 0), 0u) << f;
        seconds.push_back(FileState(a.App(f)));
    }
    if (GetParam().firstAgain) {
        a.Stock();
        install(a, "first");
        for (const char* f : shared)
            EXPECT_EQ(zktest::ReadBytes(a.App(f)).rfind("first's", 0), 0u) << f;
    }

    Package& first = GetParam().firstGoesFirst ? a : b;
    Package& last = GetParam().firstGoesFirst ? b : a;
    EXPECT_EQ(UninstallFromEntry(first), "") << "no error for what rightly stays";
    EXPECT_TRUE(zktest::WaitRemoved(first.App(&first == &a ? "UnInstall.exe" : "UnInstall_2.exe")));
    for (size_t i = 0; i < std::size(shared); ++i) {
        if (GetParam().firstAgain) {
            EXPECT_EQ(FileState(a.App(shared[i])), seconds[i])
                << shared[i] << ": the second's back";
        } else if (GetParam().firstGoesFirst) {
            EXPECT_EQ(zktest::ReadBytes(a.App(shared[i])).rfind("second's", 0), 0u) << shared[i];
        } else {
            EXPECT_EQ(FileState(a.App(shared[i])), firsts[i]) << shared[i] << ": the first's back";
        }
    }
    const std::string lastLog = a.App(&last == &a ? "Setup.log" : "Setup_2.log");
    EXPECT_EQ(SplitLines(zktest::ReadBytes(lastLog)).at(0), "Setup Log of: " + last.name);
    EXPECT_FALSE(zktest::Exists(a.App(&first == &a ? "Setup.log" : "Setup_2.log")));
    std::set<std::string> left;
    ListTree(a.app, left);
    for (const std::string& f : left)
        EXPECT_EQ(f.find(".old "), std::string::npos) << "a kept file left: " << f;

    EXPECT_EQ(UninstallFromEntry(last), "");
    EXPECT_TRUE(zktest::WaitRemoved(a.app)) << "the last product's files stay";
    for (const char* f : shared)
        EXPECT_TRUE(zk::LayersOf(zk::FileLayerThing(a.App(f))).layers.empty()) << f;
    EXPECT_EQ(zktest::ReadBytes(a.root + "\\canary.txt"), kCanary);
    EXPECT_EQ(zktest::ReadBytes(b.root + "\\canary.txt"), kCanary);
    zktest::RemoveScratch(a.root);
    zktest::RemoveScratch(b.root);
}

INSTANTIATE_TEST_SUITE_P(Orders, SharedNames,
                         ::testing::Values(TwoOrder{"first_goes_first", true},
                                           TwoOrder{"second_goes_first", false},
                                           TwoOrder{"first_again_goes_first", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });
