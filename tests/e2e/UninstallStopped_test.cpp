// An uninstall ended abruptly (TerminateProcess, as a crash or the Task Manager ends it) at a
// chosen moment, then run again from the same Add/Remove entry: the second run ends without a
// box and with 0, and leaves the machine as one whole uninstall would have: what another
// program had is back by its bytes, times and attributes, the products below keep their
// values and their layers in the store, and the product's own records are gone.
#include "ControlIds.h"
#include "FileLayers.h"
#include "InstallKit.h"
#include "Layers.h"
#include "RegOp.h"
#include "RegSnapshot.h"
#include "TestEnv.h"
#include "UiDriver.h"
#include "Utils.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace zkinst;

namespace {

namespace ids = zk::ids;

// The uninstaller of the product's entry, confirmed, ended once `moment` holds (or after a
// minute: then the test fails). A moment, once reached, holds for the rest of the run: a late
// look ends the run a little later, never not at all. False when it could not be started.
bool UninstallKilledWhen(const Package& p, const std::function<bool()>& moment) {
    std::string command = ReadValue(HKEY_LOCAL_MACHINE, p.EntryKey(), "UnInstallString");
    if (command.size() > 1 && command[0] == '"')
        command = command.substr(1, command.find('"', 1) - 1);
    zkui::Program un = zkui::Start(command, "", p.app);
    HWND box = zkui::FindTopWindow(ids::MsgBoxClass, "", un.Pid());
    if (!box) return false;
    zkui::Click(zkui::ChildById(box, ids::MsgBoxButton1));
    zkui::WaitGone(box);
    DWORD start = GetTickCount();
    while (!moment() && GetTickCount() - start < 60000) Sleep(1);
    const bool reached = moment();
    un.Kill();
    EXPECT_TRUE(reached) << "the moment never came";
    return reached;
}

// The run again: no box, exit code 0, the uninstaller gone.
void UninstallAgain(const Package& p, const std::string& uninstaller) {
    long code = -1;
    EXPECT_EQ(UninstallFromEntry(p, "", &code), "") << "a box on the run again";
    EXPECT_EQ(code, zktest::kExitDone);
    EXPECT_TRUE(zktest::WaitRemoved(p.App(uninstaller)));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, p.EntryKey()));
}

// The owners of the layers of a thing, bottom first.
std::string Owners(const std::string& thing) {
    std::string owners;
    for (const zk::Layer& l : zk::LayersOf(thing).layers) owners += l.owner + ";";
    return owners;
}

// A failed run leaves no layer behind for the next one to find.
void ForgetLayers(const std::vector<std::string>& things) {
    for (const std::string& t : things)
        zk::ChangeLayers(t, [](zk::LayerRecord& r) {
            r.layers.clear();
            return true;
        });
}

std::string Group(int files) {
    return Line("SET_GROUP_DATA", "|Main|Main files|10|" + std::to_string(files) + "|0|1|1|1|0|");
}

// Two products of this engine stacked on what another program had: a registry value, an INI
// key, a variable and a file; and a file both count as shared. The upper one's uninstall is
// ended at a moment of its stages (its shared count already lowered).
struct StackedMoment {
    const char* name;
    // Holds once the upper product's uninstall has got that far, given the lower one's value
    // and how many kept files lay beside the file when it began.
    bool (*reached)(const std::string& key, const std::string& file, const std::string& lower,
                    int kept);
    // The user installs the product again after the stop, instead of the run again.
    bool installedAgain = false;
};

void PrintTo(const StackedMoment& m, std::ostream* os) {
    *os << m.name;
}

// The files named ".old" in the file's folder. Looked at without opening any file: a look that
// opens the file would hold it open now and then, and the uninstall would find it in use.
int KeptBeside(const std::string& file) {
    int n = 0;
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((file.substr(0, file.rfind('\\')) + "\\*.old").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do ++n;
    while (FindNextFileA(find, &fd));
    FindClose(find);
    return n;
}

// Its files are back (the lower product's file came back from its kept name): the stages
// without items and their pauses follow before the registry stage.
bool BetweenTheStages(const std::string&, const std::string& file, const std::string&, int kept) {
    return KeptBeside(file) < kept && GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

const StackedMoment kStackedMoments[] = {
    {"between_the_stages", BetweenTheStages},
    {"between_the_stages_installed_again", BetweenTheStages, true},
    // The registry value is the lower product's again: in the registry stage.
    {"in_the_registry_stage",
     [](const std::string& key, const std::string&, const std::string& lower, int) {
         return ValueState(key, "Pre") == "1:" + zk::BytesToHexList(Sz(lower));
     }},
};

class StoppedAboveAnother : public ::testing::TestWithParam<StackedMoment> {
  protected:
    std::string name, scratch, key, ini, other, tool, common;

    void SetUp() override {
        name = std::string("stop_stacked_") + GetParam().name;
        scratch = zktest::ScratchDir(name);
        key = zktest::ScratchKey(name) + "\\Things";
        ini = scratch + "\\user.ini";
        other = scratch + "\\Other";
        tool = other + "\\tool.dll";
        common = other + "\\common.dll";
        CreateDirectoryA(other.c_str(), nullptr);
        Clear();
        PutValue(key, "Pre", REG_SZ, Sz("orig"));
        ASSERT_TRUE(zktest::WriteBytes(ini, "[S]\r\nPre=orig\r\nOther=kept\r\n"));
        PutValue(kUserEnvironment, "ZKSTOP_PRE", REG_SZ, Sz("orig"));
        MakeTheirs(tool, "their library");
        MakeTheirs(other + "\\canary.txt", kCanary);
    }
    void TearDown() override { Clear(); }
    void Clear() {
        zk::DeleteRegKey(key);
        zk::DeleteRegValue(kUserEnvironment, "ZKSTOP_PRE");
        ForgetLayers(Things());
        zk::DeleteRegValue(
            "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", common);
    }
    std::vector<std::string> Things() const {
        return {zk::RegValueThing(key, "Pre"), zk::IniKeyThing(ini, "S", "Pre"),
                zk::EnvThing("ZKSTOP_PRE", false), zk::FileLayerThing(tool)};
    }

    std::string State() const {
        std::string state = zktest::RegSnapshot(key) + "user.ini: " + zktest::ReadBytes(ini) +
                            "\nZKSTOP_PRE=" + ValueState(kUserEnvironment, "ZKSTOP_PRE") + "\n";
        for (const std::string& f : FolderState(other)) state += f + "\n";
        return state;
    }
    // Each product writes its name over all four.
    void Install(Package& p, const std::string& value) {
        p.Source("tool.dll", value);
        p.Source("own.txt", value);
        p.Source("common.dll", value);
        p.Script(SilentScript(
            p,
            Line("SET_PERFORM_REGISTRY_OP", key + "|Pre|" + value + "|Create|Remove Value|String") +
                Line("SET_PERFORM_INIFILE_OP", ini + "|S|Pre|" + value + "|Create|Remove") +
                Line("SET_PERFORM_ENVIRONMENT_OP", "ZKSTOP_PRE|" + value + "|Create|Remove|User") +
                Group(3) + Line("SET_SUB_DIR", "<Application Folder>") +
                Line("SET_COPY_FILES", "own.txt") + Line("SET_SUB_DIR", other) +
                Line("SET_COPY_FILES", "tool.dll|*common.dll")));
        ASSERT_EQ(RunSetup(p), 0) << value;
    }
    // What the four hold, and who holds a layer on each.
    std::string Stack() const {
        std::string stack = "shared count " + SharedCount(common) + ", " + ValueState(key, "Pre") +
                            " " + ValueState(kUserEnvironment, "ZKSTOP_PRE") + " " +
                            zktest::ReadBytes(tool) + "\n" + zktest::ReadBytes(ini) + "\n";
        for (const std::string& t : Things()) stack += t + ": " + Owners(t) + "\n";
        return stack;
    }
};

TEST_P(StoppedAboveAnother, RunAgainLeavesTheLowerProductAsItStood) {
    const std::string before = State();
    Package lower(name + "_a"), upper(name + "_b");
    Install(lower, "fromA");
    const std::string lowerStack = Stack();
    Install(upper, "fromB");
    ASSERT_EQ(zktest::ReadBytes(tool), "fromB");

    const int kept = KeptBeside(tool);
    ASSERT_TRUE(
        UninstallKilledWhen(upper, [&] { return GetParam().reached(key, tool, "fromA", kept); }));
    EXPECT_EQ(zktest::ReadBytes(tool), "fromA") << "the lower product's file back";
    if (GetParam().installedAgain) {
        upper.Stock();
        Install(upper, "fromB");
        EXPECT_EQ(zktest::ReadBytes(tool), "fromB");
        EXPECT_EQ(ValueState(key, "Pre"), "1:" + zk::BytesToHexList(Sz("fromB")));
    }
    UninstallAgain(upper, "UnInstall.exe");
    EXPECT_EQ(Stack(), lowerStack) << "the lower product's values and layers";
    EXPECT_TRUE(zktest::WaitRemoved(upper.app));

    EXPECT_EQ(UninstallFromEntry(lower), "");
    EXPECT_TRUE(zktest::WaitRemoved(lower.app));
    EXPECT_EQ(State(), before);
    for (const std::string& t : {zk::RegValueThing(key, "Pre"), zk::FileLayerThing(tool)})
        EXPECT_EQ(Owners(t), "") << t;
    for (const Package* p : {&lower, &upper})
        EXPECT_EQ(zktest::ReadBytes(p->root + "\\canary.txt"), kCanary);
}

INSTANTIATE_TEST_SUITE_P(Moments, StoppedAboveAnother, ::testing::ValuesIn(kStackedMoments),
                         [](const auto& info) { return std::string(info.param.name); });

// One product over 300 files another program had, its uninstall ended once about half of them
// are back: the run again puts back the rest, and nothing stays under a kept name.
TEST(StoppedInTheFileStage, RunAgainPutsBackTheRest) {
    constexpr int kFiles = 300;
    Package p("stop_many_files");
    // Shorter paths than the product's script: handled after it, as the list goes longest first.
    const std::string other = zktest::ScratchDir("stop_m");
    std::string list;
    std::vector<std::string> things;
    for (int i = 0; i < kFiles; ++i) {
        const std::string file = "f" + std::to_string(i) + ".txt";
        things.push_back(zk::FileLayerThing(other + "\\" + file));
        MakeTheirs(other + "\\" + file, "theirs " + std::to_string(i));
        p.Source(file, "the product's " + std::to_string(i));
        list += (i ? "|" : "") + file;
    }
    ForgetLayers(things);
    const std::vector<std::string> before = FolderState(other);
    p.Script(
        SilentScript(p, Group(kFiles) + Line("SET_SUB_DIR", other) + Line("SET_COPY_FILES", list)));
    ASSERT_EQ(RunSetup(p, 120000), 0);
    const auto keptLeft = [&] { return KeptBeside(other + "\\f0.txt"); };
    ASSERT_EQ(keptLeft(), kFiles);

    ASSERT_TRUE(UninstallKilledWhen(p, [&] { return keptLeft() <= kFiles / 2; }));
    const int left = keptLeft();
    EXPECT_GT(left, 0) << "the file stage had ended";
    UninstallAgain(p, "UnInstall.exe");
    ExpectLines(FolderState(other), before, "the other program's folder");
    for (const std::string& t : things) EXPECT_EQ(Owners(t), "") << t;
    EXPECT_TRUE(zktest::WaitRemoved(p.app));
    EXPECT_EQ(zktest::ReadBytes(p.root + "\\canary.txt"), kCanary);
    zktest::RemoveScratch(other);
    ForgetLayers(things);
}

// Another program's library in use at the installation: its replacement and its move aside
// wait for a restart that does not come, and the user saves a file of the kept name meanwhile.
// The uninstall is ended once it has taken those renames out of the next start's (the product's
// files and the stages' pauses follow, so the kill lands before its end); the run again leaves
// the library and the user's file as they are, whether or not the first run had come to them.
TEST(StoppedAfterTheRenames, RunAgainKeepsTheFileThatNeverMoved) {
    constexpr int kOwn = 20;
    Package p("stop_renames");
    const std::string other = p.root + "\\OtherApp", lib = other + "\\x.dll";
    CreateDirectoryA(other.c_str(), nullptr);
    MakeTheirs(lib, "their library");
    MakeTheirs(other + "\\canary.txt", kCanary);
    std::string own;
    for (int i = 0; i < kOwn; ++i) {
        const std::string file = "own" + std::to_string(i) + ".txt";
        p.Source(file, "the product's " + file);
        own += (i ? "|" : "") + file;
    }
    p.Source("x.dll", "the product's library");
    p.Script(SilentScript(p, Group(kOwn + 1) + Line("SET_SUB_DIR", "<Application Folder>") +
                                 Line("SET_COPY_FILES", own) + Line("SET_SUB_DIR", other) +
                                 Line("SET_COPY_FILES", "x.dll")));
    std::vector<std::string> before = FolderState(other);
    const PendingRenames renames;
    const auto pendingOf = [&](const std::string& folder) {
        return renames.Read().find(zk::UpperCase(folder) + "\\") != std::string::npos;
    };
    {
        HANDLE held = CreateFileA(lib.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        ASSERT_EQ(RunSetup(p), 0);
        CloseHandle(held); // its program ends; no restart comes
    }
    ASSERT_TRUE(pendingOf(other)) << "the move aside does not wait for the restart";
    ASSERT_TRUE(zktest::WriteBytes(other + "\\zk0.old", "the user's notes"));
    before.push_back(other + "\\zk0.old: " + FileState(other + "\\zk0.old"));
    std::sort(before.begin(), before.end());

    ASSERT_TRUE(UninstallKilledWhen(p, [&] { return !pendingOf(other); }));
    UninstallAgain(p, "UnInstall.exe");
    ExpectLines(FolderState(other), before, "the other program's folder");
    EXPECT_FALSE(pendingOf(other)) << "a rename of the product's stays for the next start";
    EXPECT_FALSE(pendingOf(p.app));
    EXPECT_EQ(Owners(zk::FileLayerThing(lib)), "");
    EXPECT_TRUE(zktest::WaitRemoved(p.app));
    EXPECT_EQ(zktest::ReadBytes(p.root + "\\canary.txt"), kCanary);
    zktest::RemoveScratch(p.root);
}

} // namespace
