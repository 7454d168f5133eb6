// A product's identity beside what others have: its Add/Remove entry when another program's
// entry of the same name comes and goes, folders two products share, and another vendor's
// uninstaller and notes under the names the product's own would take. Each is made first as
// that program would make it, and compared after the installation and after the uninstallation.
#include "InstallKit.h"
#include "RegOp.h"
#include "RegSnapshot.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zkinst;

namespace {

const std::string kHklm = "HKEY_LOCAL_MACHINE\\";
const std::string kCache =
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Management\\ARPCache\\";

bool Holds(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The lines of the script that name the key (its REMOVE_REG_KEY line).
int LinesNaming(const std::vector<std::string>& lines, const std::string& key) {
    return static_cast<int>(
        std::count(lines.begin(), lines.end(), "REMOVE_REG_KEY(" + kHklm + key + ");"));
}

// Another program's entry of that name and its cache record, as its own installer writes them;
// their snapshot.
std::string WriteTheirEntry(const std::string& key, const std::string& cacheKey,
                            const std::string& name, const std::string& uninstaller) {
    EXPECT_TRUE(zk::WriteRegValue(kHklm + key, "DisplayName", name, false));
    EXPECT_TRUE(zk::WriteRegValue(kHklm + key, "UnInstallString", uninstaller, false));
    EXPECT_TRUE(zk::WriteRegValue(kHklm + key, "Publisher", "Other Vendor", false));
    EXPECT_TRUE(zk::WriteRegValue(kHklm + cacheKey, "Changed", "7", true));
    return zktest::RegSnapshot(kHklm + key) + zktest::RegSnapshot(kHklm + cacheKey);
}

std::string Snapshot(const std::string& key, const std::string& cacheKey) {
    return zktest::RegSnapshot(kHklm + key) + zktest::RegSnapshot(kHklm + cacheKey);
}

} // namespace

// Another program's entry of the product's name was there, so the product took "name (2)".
// The other program is uninstalled, the product installed again: it keeps to its own entry and
// writes none under the freed name. The other program comes back; the product's uninstallation
// takes its own entry and record and leaves the other program's as that program wrote them.
TEST(Entry, AReinstallKeepsItsOwnEntryBesideOneThatCameAndWent) {
    Package p("identity_entry");
    const std::string theirs = p.EntryKey(), ours = theirs + " (2)";
    const std::string theirCache = kCache + p.name, ourCache = theirCache + " (2)";
    for (const std::string& key : {theirs, ours, theirs + " (3)", theirCache, ourCache})
        zk::DeleteRegKey(kHklm + key);
    const std::string otherUninstaller = p.root + "\\Other\\uninst.exe";
    CreateDirectoryA((p.root + "\\Other").c_str(), nullptr);
    ASSERT_TRUE(
        CopyFileA((zktest::BinDir() + "\\zksleeper.exe").c_str(), otherUninstaller.c_str(), FALSE));
    WriteTheirEntry(theirs, theirCache, p.name, otherUninstaller);

    StockToolPackage(p);
    ASSERT_EQ(RunSetup(p), 0) << "first installation";
    ASSERT_EQ(ReadValue(HKEY_LOCAL_MACHINE, ours, "UnInstallString"), p.App("UnInstall.exe"));
    for (const std::string& key : {theirs, theirCache}) zk::DeleteRegKey(kHklm + key);
    StockToolPackage(p);
    ASSERT_EQ(RunSetup(p), 0) << "installed again";
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, theirs)) << "a second entry beside its own";
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, theirCache)) << "a second record beside its own";
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, ours, "UnInstallString"), p.App("UnInstall.exe"));
    const std::vector<std::string> lines = p.Uninstall();
    EXPECT_EQ(LinesNaming(lines, theirs), 0);
    EXPECT_EQ(LinesNaming(lines, theirCache), 0);
    EXPECT_EQ(LinesNaming(lines, ours), 1);

    const std::string theirsBefore = WriteTheirEntry(theirs, theirCache, p.name, otherUninstaller);
    long code = -1;
    EXPECT_EQ(UninstallFromEntry(p, ours, &code), "");
    EXPECT_EQ(code, zktest::kExitDone);
    EXPECT_TRUE(zktest::WaitRemoved(p.app));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ours));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ourCache));
    EXPECT_EQ(Snapshot(theirs, theirCache), theirsBefore);
    EXPECT_EQ(zktest::ReadBytes(p.root + "\\canary.txt"), kCanary);
    for (const std::string& key : {theirs, theirCache}) zk::DeleteRegKey(kHklm + key);
}

// The product's entry was written over by another program of the same name (its installer
// takes the name whoever had it). Started from its folder, the product's uninstaller removes
// the product and leaves that entry and its record as the other program wrote them, with no
// error: they are no longer the product's.
TEST(Entry, AnEntryAnotherProgramWroteOverStaysWithTheUninstallation) {
    Package p("identity_entry_over");
    const std::string key = p.EntryKey(), cacheKey = kCache + p.name;
    for (const std::string& k : {key, key + " (2)", cacheKey}) zk::DeleteRegKey(kHklm + k);
    StockToolPackage(p);
    ASSERT_EQ(RunSetup(p), 0);
    ASSERT_EQ(ReadValue(HKEY_LOCAL_MACHINE, key, "UnInstallString"), p.App("UnInstall.exe"));
    ASSERT_EQ(LinesNaming(p.Uninstall(), key), 1);

    const std::string otherUninstaller = p.root + "\\Other\\uninst.exe";
    CreateDirectoryA((p.root + "\\Other").c_str(), nullptr);
    ASSERT_TRUE(
        CopyFileA((zktest::BinDir() + "\\zksleeper.exe").c_str(), otherUninstaller.c_str(), FALSE));
    const std::string theirs = WriteTheirEntry(key, cacheKey, p.name, otherUninstaller);
    long code = -1;
    EXPECT_EQ(RunUninstaller(p, p.App("UnInstall.exe"), &code), "");
    EXPECT_EQ(code, zktest::kExitDone);
    EXPECT_TRUE(zktest::WaitRemoved(p.app));
    EXPECT_EQ(Snapshot(key, cacheKey), theirs);
    EXPECT_TRUE(zktest::Exists(otherUninstaller));
    EXPECT_EQ(zktest::ReadBytes(p.root + "\\canary.txt"), kCanary);
    for (const std::string& k : {key, cacheKey}) zk::DeleteRegKey(kHklm + k);
}

// Two products installed into one new folder, each with a file in the same sub-folder "data".
// The second takes "data" for a folder the first made, not one that was there. Whichever is
// uninstalled first leaves the other whole, without a box and with exit code 0, even where it
// was to remove "data" with its contents; the last takes the folders.
struct SharedCase {
    const char* name;
    bool firstGoesFirst, firstForcesData;
};
void PrintTo(const SharedCase& c, std::ostream* os) {
    *os << c.name;
}
class SharedFolder : public ::testing::TestWithParam<SharedCase> {};

TEST_P(SharedFolder, TheLastProductTakesTheFoldersTheProductsMade) {
    const SharedCase c = GetParam();
    Package a(std::string("identity_a_") + c.name), b(std::string("identity_b_") + c.name);
    a.app = b.app = a.root + "\\Shared";
    const std::string data = a.App("data");
    const auto script = [](const Package& p, const std::string& file, bool forced) {
        p.Source(file + ".txt", "the " + p.name + " program");
        p.Source(file + ".dat", "the " + p.name + " data");
        return SilentScript(p, Line("SET_GROUP_DATA", "|Main|Main files|10|2|0|1|1|1|0|") +
                                   Line("SET_SUB_DIR", "<Application Folder>") +
                                   Line("SET_COPY_FILES", file + ".txt") +
                                   Line("SET_SUB_DIR", std::string(forced ? "*1" : "") +
                                                           "<Application Folder>\\data") +
                                   Line("SET_COPY_FILES", file + ".dat"));
    };
    a.Script(script(a, "a", c.firstForcesData));
    ASSERT_EQ(RunSetup(a), 0);
    b.Script(script(b, "b", false));
    ASSERT_EQ(RunSetup(b), 0);
    const std::vector<std::string> bLines = b.Uninstall("UnInstall_2.txt");
    ASSERT_TRUE(Holds(bLines, "PROG_NAME=" + b.name));
    EXPECT_FALSE(Holds(bLines, "DONT_REMOVE_JUST_DIR(" + data + ");")) << "taken for the user's";
    EXPECT_TRUE(Holds(bLines, "REMOVE_DIR(" + data + ");"));

    const Package& first = c.firstGoesFirst ? a : b;
    const Package& last = c.firstGoesFirst ? b : a;
    const std::string firstKey = first.EntryKey();
    const std::string lastUninstaller =
        a.App(c.firstGoesFirst ? "UnInstall_2.exe" : "UnInstall.exe");
    const std::string lastFile = c.firstGoesFirst ? "b" : "a";
    long code = -1;
    EXPECT_EQ(UninstallFromEntry(first, "", &code), "");
    EXPECT_EQ(code, zktest::kExitDone);
    EXPECT_TRUE(zktest::WaitRemoved(a.App(c.firstGoesFirst ? "UnInstall.exe" : "UnInstall_2.exe")));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, firstKey));
    EXPECT_EQ(zktest::ReadBytes(a.App(lastFile + ".txt")), "the " + last.name + " program");
    EXPECT_EQ(zktest::ReadBytes(data + "\\" + lastFile + ".dat"), "the " + last.name + " data");
    EXPECT_TRUE(zktest::Exists(lastUninstaller));

    code = -1;
    EXPECT_EQ(UninstallFromEntry(last, "", &code), "");
    EXPECT_EQ(code, zktest::kExitDone);
    EXPECT_TRUE(zktest::WaitRemoved(a.app)) << "the folders the products made";
    for (const Package* p : {&a, &b}) {
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, p->EntryKey()));
        EXPECT_EQ(zktest::ReadBytes(p->root + "\\canary.txt"), kCanary);
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, SharedFolder,
                         ::testing::Values(SharedCase{"first_goes_first", true, false},
                                           SharedCase{"second_goes_first", false, false},
                                           SharedCase{"forced_first_goes_first", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder that was there holds another vendor's program: its uninstaller "UnInstall.exe",
// which its Add/Remove entry starts, and its notes "UnInstall.txt". The product installed there
// takes names of its own for its script and uninstaller; the vendor's files stay as they were
// (bytes, attributes, times) through the installation and the uninstallation, and its entry
// keeps starting its own uninstaller.
TEST(VendorFiles, AnotherVendorsUninstallerAndNotesStayAsTheyWere) {
    Package p("identity_vendor");
    p.app = p.root + "\\Vendor";
    const std::string vendorEntry = std::string(kUninstallKey) + "ZkTest identity vendor tool";
    zk::DeleteRegKey(kHklm + vendorEntry);
    ASSERT_TRUE(CreateDirectoryA(p.app.c_str(), nullptr));
    const std::string exe = p.App("UnInstall.exe"), notes = p.App("UnInstall.txt");
    ASSERT_TRUE(CopyFileA((zktest::BinDir() + "\\zksleeper.exe").c_str(), exe.c_str(), FALSE));
    ASSERT_TRUE(zktest::WriteBytes(notes, "Vendor tool 3.2\r\nRemove it from Add/Remove.\r\n"));
    ASSERT_TRUE(zk::WriteRegValue(kHklm + vendorEntry, "DisplayName", "Vendor tool", false));
    ASSERT_TRUE(zk::WriteRegValue(kHklm + vendorEntry, "UnInstallString", exe, false));
    const std::string exeBefore = FileState(exe), notesBefore = FileState(notes);
    const std::string entryBefore = zktest::RegSnapshot(kHklm + vendorEntry);
    const auto expectVendorsAsTheyWere = [&](const char* when) {
        EXPECT_EQ(FileState(exe), exeBefore) << when;
        EXPECT_EQ(FileState(notes), notesBefore) << when;
        EXPECT_EQ(zktest::RegSnapshot(kHklm + vendorEntry), entryBefore) << when;
    };

    StockToolPackage(p);
    ASSERT_EQ(RunSetup(p), 0);
    expectVendorsAsTheyWere("after the installation");
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, p.EntryKey(), "UnInstallString"),
              p.App("UnInstall_2.exe"));
    EXPECT_TRUE(Holds(p.Uninstall("UnInstall_2.txt"), "PROG_NAME=" + p.name));
    EXPECT_EQ(zktest::ReadBytes(p.App("tool.exe")), "the product's program");

    long code = -1;
    EXPECT_EQ(UninstallFromEntry(p, "", &code), "");
    EXPECT_EQ(code, zktest::kExitDone);
    EXPECT_TRUE(zktest::WaitRemoved(p.App("UnInstall_2.exe")));
    for (const char* gone : {"tool.exe", "UnInstall_2.txt", "Setup.log"})
        EXPECT_FALSE(zktest::Exists(p.App(gone))) << gone;
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, p.EntryKey()));
    expectVendorsAsTheyWere("after the uninstallation");
    EXPECT_EQ(zktest::ReadBytes(p.root + "\\canary.txt"), kCanary);
    zk::DeleteRegKey(kHklm + vendorEntry);
}
