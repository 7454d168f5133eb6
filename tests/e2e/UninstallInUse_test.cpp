// The product's file held open by a program of the product while it is uninstalled, where the
// installation kept another program's file of that name aside: the uninstall leaves the
// deletion and the put-back after it to the next start and says so; after the restart the
// other program's file is back by its bytes, times and attributes and nothing lies beside it.
#include "FileLayers.h"
#include "InstallKit.h"
#include "TestEnv.h"
#include "Utils.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zkinst;

namespace {

constexpr char kSessionManager[] = "System\\CurrentControlSet\\Control\\Session Manager";

// The renames for the next start, upper case, each string of the list on a line of its own.
std::string PendingRenames() {
    std::string data = StoredPendingRenames();
    for (char& c : data)
        if (c == '\0') c = '\n';
    return zk::UpperCase(data);
}

// A restart of the sandbox's Windows: the renames for the next start are carried out.
void Restart() {
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    const std::string exe = std::string(system) + "\\wineboot.exe";
    std::string command = "\"" + exe + "\" -r";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &si, &pi));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

// The product installed over another program's tool.dll (kept aside as zk0.old), its own
// tool.dll then held as a loaded library is held: no deletion.
class ProductFileInUse : public ::testing::Test {
  protected:
    Package p{std::string("inuse_") +
              ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::string other = p.root + "\\Other", tool = other + "\\tool.dll";
    std::vector<std::string> before;
    HANDLE held = INVALID_HANDLE_VALUE;

    void SetUp() override {
        CreateDirectoryA(other.c_str(), nullptr);
        MakeTheirs(tool, "their library", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
        MakeTheirs(other + "\\canary.txt", kCanary);
        before = FolderState(other);
        p.Source("tool.dll", "the product's library");
        p.Source("app.txt", "the product");
        p.Script(SilentScript(
            p, Line("SET_GROUP_DATA", "|Main|Main files|10|2|0|1|1|1|0|") +
                   Line("SET_SUB_DIR", "<Application Folder>") + Line("SET_COPY_FILES", "app.txt") +
                   Line("SET_SUB_DIR", other) + Line("SET_COPY_FILES", "tool.dll")));
        ASSERT_EQ(RunSetup(p), 0);
        ASSERT_EQ(zktest::ReadBytes(tool), "the product's library");
        ASSERT_TRUE(zktest::Exists(other + "\\zk0.old"));
        held = CreateFileA(tool.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    void TearDown() override { Release(); }
    void Release() {
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
    }
    void ExpectAsBefore(const std::string& when) {
        ExpectLines(FolderState(other), before, "the other program's folder " + when);
        EXPECT_EQ(zktest::ReadBytes(p.root + "\\canary.txt"), kCanary);
    }
};

TEST_F(ProductFileInUse, ComesOutAtTheRestartAndTheOneThatWasThereBack) {
    long code = -1;
    std::string caption;
    const std::string summary = UninstallFromEntry(p, "", &code, &caption);
    EXPECT_EQ(caption, "Attention") << "no error box for a restart to come";
    EXPECT_NE(summary.find("UnInstall will remove one or more Files when Windows restarts"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("Please restart Windows."), std::string::npos) << summary;
    EXPECT_EQ(summary.find("unable"), std::string::npos) << summary;
    EXPECT_EQ(code, zktest::kExitDone);
    EXPECT_TRUE(zktest::WaitRemoved(p.app)) << "the product's own folder stays";
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, p.EntryKey()));

    // The product's file goes first, then the kept one takes its name.
    const std::string renames = PendingRenames(), up = zk::UpperCase(other);
    const size_t deletion = renames.find("\\??\\" + up + "\\TOOL.DLL\n\n");
    const size_t putBack = renames.find("\\??\\" + up + "\\ZK0.OLD\n\\??\\" + up + "\\TOOL.DLL\n");
    EXPECT_NE(deletion, std::string::npos) << renames;
    EXPECT_NE(putBack, std::string::npos) << renames;
    EXPECT_LT(deletion, putBack) << renames;
    EXPECT_EQ(zktest::ReadBytes(tool), "the product's library") << "still held";
    EXPECT_TRUE(zktest::Exists(other + "\\zk0.old"));
    EXPECT_TRUE(zk::LayersOf(zk::FileLayerThing(tool)).layers.empty());

    Release(); // the program ends
    Restart();
    ExpectAsBefore("after the restart");
    EXPECT_EQ(PendingRenames().find(up), std::string::npos);
    zktest::RemoveScratch(p.root);
}

// Where no restart can be arranged (the list of renames for the next start cannot be written),
// the kept file, the script that names it, the uninstaller and its entry stay: the uninstall
// run again once the program has ended finishes it.
TEST_F(ProductFileInUse, WithoutARestartStaysForARunAgain) {
    HKEY session = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &session),
              ERROR_SUCCESS);
    const std::string saved = PendingRenames();
    ASSERT_EQ(saved, "") << "renames of another test queued";
    const DWORD broken = 0;
    RegSetValueExA(session, "PendingFileRenameOperations", 0, REG_DWORD,
                   reinterpret_cast<const BYTE*>(&broken), sizeof broken);
    long code = -1;
    std::string caption;
    const std::string summary = UninstallFromEntry(p, "", &code, &caption);
    RegDeleteValueA(session, "PendingFileRenameOperations");
    EXPECT_EQ(caption, "Error");
    RegCloseKey(session);
    EXPECT_NE(summary.find("UnInstall was unable to remove one or more Files"), std::string::npos)
        << summary;
    EXPECT_EQ(code, zktest::kExitFailed);
    EXPECT_TRUE(zktest::Exists(other + "\\zk0.old"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, p.EntryKey()));
    EXPECT_TRUE(zktest::Exists(p.App("UnInstall.exe")));
    const std::vector<std::string> script = p.Uninstall();
    EXPECT_NE(std::find_if(script.begin(), script.end(),
                           [](const std::string& l) {
                               return l.rfind("RESTORE_FILE(", 0) == 0 &&
                                      l.find("zk0.old") != std::string::npos;
                           }),
              script.end());

    Release();
    EXPECT_EQ(UninstallFromEntry(p, "", &code), "") << "a box on the run again";
    EXPECT_EQ(code, zktest::kExitDone);
    EXPECT_TRUE(zktest::WaitRemoved(p.app));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, p.EntryKey()));
    ExpectAsBefore("after the run again");
    zktest::RemoveScratch(p.root);
}

} // namespace
