// Files another program had where products install theirs, kept aside by the installation and
// put back by the uninstallation: what the user did between two products, and lines another
// program added to a product's uninstall script. Made first as that program or the user would,
// then every file of the other program's folder compared with before by its name, bytes,
// attributes and times; nothing more or less lies there, no box, and no record of layers left.
#include "FileLayers.h"
#include "InstallKit.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace zkinst;

namespace {

// A product that copies its `common.dat` into the other program's folder.
void InstallCommon(Package& p, const std::string& other, const std::string& bytes) {
    p.Source("common.dat", bytes);
    p.Script(SilentScript(p, CopyRows(other, "common.dat")));
    ASSERT_EQ(RunSetup(p), 0) << p.name;
    EXPECT_EQ(zktest::ReadBytes(other + "\\common.dat"), bytes) << p.name;
}

// Product A keeps the other program's file aside; the user deletes A's; product B installs its
// own there, finding none. After both uninstallations, in either order, the file is back.
struct HandCase {
    const char* name;
    bool second;         // B installs after the deletion
    bool firstGoesFirst; // A is uninstalled first
};
void PrintTo(const HandCase& c, std::ostream* os) {
    *os << c.name;
}
class UsersHand : public ::testing::TestWithParam<HandCase> {};

TEST_P(UsersHand, TheFileThatWasThereComesBackAfterTheLastProduct) {
    const HandCase& c = GetParam();
    Package a(std::string("kept_hand_a_") + c.name), b(std::string("kept_hand_b_") + c.name);
    const std::string other = a.root + "\\OtherApp", common = other + "\\common.dat";
    CreateDirectoryA(other.c_str(), nullptr);
    MakeTheirs(common, "their data", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    MakeTheirs(other + "\\canary.txt", kCanary);
    const std::vector<std::string> before = FolderState(other);

    InstallCommon(a, other, "A's data");
    ASSERT_TRUE(DeleteFileA(common.c_str())) << "the user deletes A's file";
    if (c.second) InstallCommon(b, other, "B's data");

    UninstallCleanly(c.firstGoesFirst || !c.second ? a : b);
    if (c.second) UninstallCleanly(c.firstGoesFirst ? b : a);

    ExpectLines(FolderState(other), before, "the other program's folder");
    EXPECT_TRUE(zk::LayersOf(zk::FileLayerThing(common)).layers.empty()) << "a layer stays";
    EXPECT_EQ(zktest::ReadBytes(a.root + "\\canary.txt"), kCanary);
    EXPECT_EQ(zktest::ReadBytes(b.root + "\\canary.txt"), kCanary);
    zktest::RemoveScratch(a.root);
    zktest::RemoveScratch(b.root);
}

INSTANTIATE_TEST_SUITE_P(Orders, UsersHand,
                         ::testing::Values(HandCase{"first_goes_first", true, true},
                                           HandCase{"second_goes_first", true, false},
                                           HandCase{"first_alone", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file's bytes as they are now, to be put back should a faulty uninstallation move it.
struct Guarded {
    std::string path, bytes, state;
    explicit Guarded(const std::string& p)
        : path(p), bytes(zktest::ReadBytes(p)), state(FileState(p)) {}
    ~Guarded() {
        if (FileState(path) != state) zktest::WriteBytes(path, bytes);
    }
};

// Lines added to an installed product's script by another program, each naming one of the
// product's files as the target and another file (or a name nothing has) as the one kept
// aside: neither the product installed again nor its uninstallation moves a file to or from
// those names; the uninstallation takes the product's files and says nothing went wrong.
TEST(ForeignRestoreLines, MoveNothingOntoTheProductsFiles) {
    Package p("kept_foreign");
    const std::string stkOther = p.root + "\\StkOther", stkE = p.root + "\\StkE";
    CreateDirectoryA(stkOther.c_str(), nullptr);
    CreateDirectoryA(stkE.c_str(), nullptr);
    MakeTheirs(stkOther + "\\data.txt", "another program's data");
    MakeTheirs(stkOther + "\\other.txt", "another program's other");
    const std::vector<std::string> othersBefore = FolderState(stkOther);
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    const Guarded winIni(std::string(windows) + "\\win.ini");
    ASSERT_NE(winIni.state, "<none>");

    const auto stock = [&p] { // the installation consumes its sources
        p.Stock();
        for (const char* f : {"a.dll", "b.dll", "c.dll", "d.dll"})
            p.Source(f, std::string("product's ") + f);
    };
    stock();
    p.Script(SilentScript(p, CopyRows("<Application Folder>", "a.dll|b.dll|c.dll|d.dll")));
    ASSERT_EQ(RunSetup(p), 0);
    const std::pair<const char*, std::string> foreign[] = {
        {"a.dll", winIni.path},
        {"b.dll", stkOther + "\\data.txt"},
        {"c.dll", stkE + "\\..\\StkOther\\other.txt"},
        {"d.dll", stkOther + "\\new.txt"},
    };
    std::string added;
    for (const auto& [target, kept] : foreign)
        added += "RESTORE_FILE(|" + p.App(target) + "|" + kept + "|);\r\n";
    ASSERT_TRUE(zktest::WriteBytes(p.App("UnInstall.txt"),
                                   zktest::ReadBytes(p.App("UnInstall.txt")) + added));
    stock();
    ASSERT_EQ(RunSetup(p), 0) << "installed again";
    ExpectLines(FolderState(stkOther), othersBefore, "the other program's folder, installed again");

    long code = -1;
    EXPECT_EQ(UninstallFromEntry(p, "", &code), "");
    EXPECT_EQ(code, zktest::kExitDone);
    EXPECT_TRUE(zktest::WaitRemoved(p.app)) << "a product's file or a moved one stays";
    EXPECT_EQ(FileState(winIni.path), winIni.state) << "win.ini moved";
    ExpectLines(FolderState(stkOther), othersBefore, "the other program's folder");
    EXPECT_EQ(zktest::ReadBytes(p.root + "\\canary.txt"), kCanary);
    zktest::RemoveScratch(p.root);
}

} // namespace
