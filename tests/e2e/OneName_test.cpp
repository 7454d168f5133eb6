// One file whatever the installation calls it: another program's file in its folder, which the
// product installs over and keeps aside, named by the product in another case, or its folder
// named by its long and its short name in two installations of the product. After the
// uninstallation the other program's folder is as it was: bytes, attributes, times and names.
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

enum class Spelling { Long, Short };

struct OneFileCase {
    const char* name;
    const char* theirs;         // the other program's file in its folder
    const char* ours;           // the product's name for it
    std::vector<Spelling> runs; // the folder as each installation of the product names it
};

void PrintTo(const OneFileCase& c, std::ostream* os) {
    *os << c.name;
}

const OneFileCase kCases[] = {
    {"short_after_long", "conf.txt", "conf.txt", {Spelling::Long, Spelling::Short}},
    {"long_after_short", "conf.txt", "conf.txt", {Spelling::Short, Spelling::Long}},
    {"case", "MiXed.TXT", "mixed.txt", {Spelling::Long}},
    {"case_again_by_short", "MiXed.TXT", "mixed.txt", {Spelling::Long, Spelling::Short}},
};

size_t CountWithPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

class OneFile : public ::testing::TestWithParam<OneFileCase> {};

// The product's target is the other program's folder, typed in its long or its short name.
TEST_P(OneFile, ComesBackAsItWasWhateverTheProductCallsIt) {
    const OneFileCase& c = GetParam();
    Package p(std::string("onename_") + c.name);
    const std::string other = p.root + "\\KpRespell Folder";
    ASSERT_TRUE(CreateDirectoryA(other.c_str(), nullptr));
    const std::string shortName = zktest::ShortPath(other);
    ASSERT_NE(shortName, other) << "no short name to type";
    MakeTheirs(other + "\\" + c.theirs, "their settings");
    MakeTheirs(other + "\\canary.txt", kCanary);
    const std::vector<std::string> before = FolderState(other);

    for (Spelling s : c.runs) {
        p.app = s == Spelling::Long ? other : shortName;
        p.Stock();
        p.Source(c.ours, "the product's settings");
        p.Script(SilentScript(p, Line("SET_GROUP_DATA", "|Main|Main files|10|1|0|1|1|1|0|") +
                                     Line("SET_SUB_DIR", "<Application Folder>") +
                                     Line("SET_COPY_FILES", c.ours)));
        ASSERT_EQ(RunSetup(p), 0) << p.app;
        EXPECT_EQ(zktest::ReadBytes(other + "\\" + c.ours), "the product's settings") << p.app;
    }
    // The file that was there is kept once: the product's own is never taken for it, nor its
    // log for another's.
    const std::vector<std::string> lines = p.Uninstall();
    EXPECT_EQ(CountWithPrefix(lines, "RESTORE_FILE("), 1u);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& l) {
                                return l.rfind("REMOVE_FILE(", 0) == 0 &&
                                       zk::UpperCase(l).find(zk::UpperCase(c.ours)) !=
                                           std::string::npos;
                            }),
              1)
        << "one removal line for one file";
    EXPECT_FALSE(zktest::Exists(other + "\\Setup_2.log"));

    EXPECT_EQ(UninstallFromEntry(p), "") << "no error for what rightly stays";
    EXPECT_TRUE(zktest::WaitRemoved(other + "\\UnInstall.exe"));
    ExpectLines(FolderState(other), before, "the other program's folder");
    EXPECT_TRUE(zk::LayersOf(zk::FileLayerThing(other + "\\" + c.ours)).layers.empty());
    EXPECT_EQ(zktest::ReadBytes(p.root + "\\canary.txt"), kCanary);
    zktest::RemoveScratch(p.root);
}

INSTANTIATE_TEST_SUITE_P(Cases, OneFile, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
