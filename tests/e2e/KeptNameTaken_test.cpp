// Another program's library in use while a product installs its own: the replacement and the
// move of the library aside wait for a restart that does not come. Meanwhile the name it was to
// go to is taken, by the user's own file or by a second product that keeps another file aside
// under it. The uninstallations leave the library as it is (it never moved) and take nothing
// that lies under that name: every file of the folder compared with before by its name, bytes,
// attributes and times, nothing left for the next start, and no record of layers left.
#include "FileLayers.h"
#include "InstallKit.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

using namespace zkinst;

namespace {

struct TakenCase {
    const char* name;
    bool userSaves;      // the user saves a file of the kept name
    bool second;         // a second product keeps the folder's y.dll aside
    bool firstGoesFirst; // the product of x.dll is uninstalled first
};
void PrintTo(const TakenCase& c, std::ostream* os) {
    *os << c.name;
}
class KeptNameTaken : public ::testing::TestWithParam<TakenCase> {};

void Install(Package& p, const std::string& other, const std::string& file) {
    p.Source(file, p.name + "'s " + file);
    p.Script(SilentScript(p, CopyRows(other, file)));
    ASSERT_EQ(RunSetup(p), 0) << p.name;
}

TEST_P(KeptNameTaken, NothingUnderTheNameIsTakenForTheFileThatNeverMoved) {
    const TakenCase& c = GetParam();
    Package a(std::string("kept_taken_a_") + c.name), b(std::string("kept_taken_b_") + c.name);
    const std::string other = a.root + "\\OtherApp", lib = other + "\\x.dll";
    CreateDirectoryA(other.c_str(), nullptr);
    MakeTheirs(lib, "their library");
    MakeTheirs(other + "\\canary.txt", kCanary);
    if (c.second) MakeTheirs(other + "\\y.dll", "their other library");
    std::vector<std::string> expected = FolderState(other);
    PendingRenames renames;

    {
        HANDLE held = CreateFileA(lib.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        Install(a, other, "x.dll");
        CloseHandle(held); // its program ends; no restart comes
    }
    ASSERT_NE(renames.Read().find(zk::UpperCase(other) + "\\ZK0.OLD"), std::string::npos)
        << "the move aside does not wait for the restart";
    ASSERT_EQ(zktest::ReadBytes(lib), "their library");
    if (c.userSaves) {
        ASSERT_TRUE(zktest::WriteBytes(other + "\\zk0.old", "the user's notes"));
        expected.push_back(other + "\\zk0.old: " + FileState(other + "\\zk0.old"));
        std::sort(expected.begin(), expected.end());
    }
    if (c.second) Install(b, other, "y.dll");

    UninstallCleanly(c.firstGoesFirst || !c.second ? a : b);
    if (c.second) UninstallCleanly(c.firstGoesFirst ? b : a);

    ExpectLines(FolderState(other), expected, "the folder");
    EXPECT_EQ(renames.Read().find(zk::UpperCase(other)), std::string::npos)
        << "a rename of the products' stays for the next start";
    for (const char* f : {"x.dll", "y.dll"})
        EXPECT_TRUE(zk::LayersOf(zk::FileLayerThing(other + "\\" + f)).layers.empty()) << f;
    EXPECT_EQ(zktest::ReadBytes(a.root + "\\canary.txt"), kCanary);
    EXPECT_EQ(zktest::ReadBytes(b.root + "\\canary.txt"), kCanary);
    zktest::RemoveScratch(a.root);
    zktest::RemoveScratch(b.root);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptNameTaken,
    ::testing::Values(TakenCase{"user_saves_the_name", true, false, true},
                      TakenCase{"second_product_first_goes_first", false, true, true},
                      TakenCase{"second_product_second_goes_first", false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
