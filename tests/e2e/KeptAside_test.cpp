// Where a file that was there may go aside for the product's: only where the uninstallation can
// put it back, under a name nothing else uses or will use at the next start, and never in place
// of a folder. Another program's folder is made first, the product installed and uninstalled
// from its entry, and the folder compared with before by bytes, attributes, times and names.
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

std::string MainGroup(int files) {
    return Line("SET_GROUP_DATA", "|Main|Main files|10|" + std::to_string(files) + "|0|1|1|1|0|");
}

bool Holds(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct PlaceCase {
    const char* name;
    // Makes the other program's folder below the package's root and the file the product
    // installs into it (its path); the product's rows of the setup script.
    std::string (*make)(Package& p, std::string& folder, std::string& file);
    bool refused; // the copy's error box, and the folder as it was
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

std::string InLongFolder(Package& p, std::string& folder, std::string& file, size_t length) {
    folder = zktest::MakeFolderOfLength(p.root + "\\Other", length - 2);
    file = folder + "\\a";
    EXPECT_EQ(file.size(), length);
    MakeTheirs(file, "their file");
    p.Source("a", "the product's file");
    p.Source("app.txt", "the product");
    return MainGroup(2) + Line("SET_SUB_DIR", "<Application Folder>") +
           Line("SET_COPY_FILES", "app.txt") + Line("SET_SUB_DIR", folder) +
           Line("SET_COPY_FILES", "a");
}

const PlaceCase kPlaces[] = {
    // The uninstallation reaches 259 characters: the file goes aside and comes back.
    {"path_of_259",
     [](Package& p, std::string& folder, std::string& file) {
         return InLongFolder(p, folder, file, 259);
     },
     false},
    // Wine lets a rename make one more, which the uninstallation cannot reach.
    {"path_of_260",
     [](Package& p, std::string& folder, std::string& file) {
         return InLongFolder(p, folder, file, 260);
     },
     true},
    // Another program's folder holds a sub-folder of the name the product gives a file.
    {"folder_of_the_name",
     [](Package& p, std::string& folder, std::string& file) {
         folder = p.root + "\\KpDirF";
         file = folder + "\\data.bin";
         EXPECT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
         EXPECT_TRUE(CreateDirectoryA(file.c_str(), nullptr));
         MakeTheirs(file + "\\inside.txt", "their data");
         p.Source("data.bin", "the product's data");
         p.Source("app.txt", "the product");
         return MainGroup(2) + Line("SET_SUB_DIR", "<Application Folder>") +
                Line("SET_COPY_FILES", "app.txt") + Line("SET_SUB_DIR", folder) +
                Line("SET_COPY_FILES", "data.bin");
     },
     true},
};

class Place : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Place, TheFileGoesAsideOnlyWhereItComesBack) {
    const PlaceCase& c = GetParam();
    Package p(std::string("aside_") + c.name);
    std::string folder, file;
    const std::string rows = c.make(p, folder, file);
    MakeTheirs(folder + "\\c", kCanary);
    const std::vector<std::string> before = FolderState(folder);
    ASSERT_FALSE(before.empty());
    const PendingRenames renames;
    p.Script(SilentScript(p, rows));
    long exitCode = -1;
    const std::vector<std::string> boxes =
        RunSetupAnswering(p.src + "\\Setup.exe", p.src, exitCode);
    if (c.refused) {
        EXPECT_EQ(exitCode, zktest::kExitFailed) << "a failure, after its box";
        EXPECT_EQ(boxes.size(), 1u);
        for (const std::string& box : boxes)
            EXPECT_NE(box.find("cannot be copied"), std::string::npos) << box;
        EXPECT_TRUE(Holds(p.Log(), "  Copy File: " + file + " ... FAILED"));
        ExpectLines(FolderState(folder), before, "the other program's folder, installed");
    } else {
        EXPECT_EQ(exitCode, 0);
        EXPECT_TRUE(boxes.empty()) << boxes[0];
        EXPECT_EQ(zktest::ReadBytes(file), "the product's file");
    }
    EXPECT_EQ(renames.Read().find(zk::UpperCase(folder)), std::string::npos)
        << "a rename for the next start in the other program's folder";

    EXPECT_EQ(UninstallFromEntry(p), "") << "no error for what rightly stays";
    EXPECT_TRUE(zktest::WaitRemoved(p.app));
    ExpectLines(FolderState(folder), before, "the other program's folder");
    EXPECT_TRUE(zk::LayersOf(zk::FileLayerThing(file)).layers.empty());
    EXPECT_EQ(zktest::ReadBytes(p.root + "\\canary.txt"), kCanary);
    zktest::RemoveScratch(p.root);
}

INSTANTIATE_TEST_SUITE_P(Cases, Place, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program's x.dll is in use while product A installs its own: its move aside to
// "zk0.old" and the replacement wait for a restart that has not come. Product B then keeps
// another file of that folder aside: never under a name the waiting renames name, so that
// either uninstallation puts back only what it kept.
class PendingNames : public ::testing::TestWithParam<bool> {};

TEST_P(PendingNames, AreNeverTakenForAKeptFile) {
    const bool firstGoesFirst = GetParam();
    Package a(std::string("aside_pending_a_") + (firstGoesFirst ? "first" : "second"));
    Package b(std::string("aside_pending_b_") + (firstGoesFirst ? "first" : "second"));
    const std::string other = a.root + "\\Other";
    ASSERT_TRUE(CreateDirectoryA(other.c_str(), nullptr));
    MakeTheirs(other + "\\x.dll", "their x");
    MakeTheirs(other + "\\y.dll", "their y");
    MakeTheirs(other + "\\c", kCanary);
    const std::vector<std::string> before = FolderState(other);
    const PendingRenames renames;
    const auto script = [&](Package& p, const char* dll) {
        p.Source(dll, std::string("the product's ") + dll);
        p.Source("app.txt", "the product");
        p.Script(SilentScript(p, MainGroup(2) + Line("SET_SUB_DIR", "<Application Folder>") +
                                     Line("SET_COPY_FILES", "app.txt") +
                                     Line("SET_SUB_DIR", other) + Line("SET_COPY_FILES", dll)));
    };

    HANDLE held = CreateFileA((other + "\\x.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    script(a, "x.dll");
    EXPECT_EQ(RunSetup(a), 0);
    CloseHandle(held);
    const std::string waiting = renames.Read(), up = zk::UpperCase(other);
    ASSERT_NE(waiting.find(up + "\\ZK0.OLD"), std::string::npos) << "no rename aside waits";
    script(b, "y.dll");
    ASSERT_EQ(RunSetup(b), 0);
    EXPECT_EQ(zktest::ReadBytes(other + "\\y.dll"), "the product's y.dll");
    size_t keptLines = 0;
    for (const std::string& line : b.Uninstall()) {
        if (line.rfind("RESTORE_FILE(", 0) != 0) continue;
        ++keptLines;
        const std::string kept = line.substr(line.find('|', 14) + 1);
        EXPECT_EQ(waiting.find(zk::UpperCase(kept.substr(0, kept.find('|')))), std::string::npos)
            << "a name the waiting renames name: " << line;
    }
    EXPECT_EQ(keptLines, 1u);

    Package& first = firstGoesFirst ? a : b;
    Package& last = firstGoesFirst ? b : a;
    EXPECT_EQ(UninstallFromEntry(first), "") << first.name;
    EXPECT_TRUE(zktest::WaitRemoved(first.app));
    EXPECT_EQ(UninstallFromEntry(last), "") << last.name;
    EXPECT_TRUE(zktest::WaitRemoved(last.app));
    ExpectLines(FolderState(other), before, "the other program's folder");
    for (const char* f : {"x.dll", "y.dll"})
        EXPECT_TRUE(zk::LayersOf(zk::FileLayerThing(other + "\\" + f)).layers.empty()) << f;
    EXPECT_EQ(renames.Read().find(up), std::string::npos)
        << "a rename for the next start in the other program's folder";
    EXPECT_EQ(zktest::ReadBytes(a.root + "\\canary.txt"), kCanary);
    EXPECT_EQ(zktest::ReadBytes(b.root + "\\canary.txt"), kCanary);
    zktest::RemoveScratch(a.root);
    zktest::RemoveScratch(b.root);
}

INSTANTIATE_TEST_SUITE_P(Orders, PendingNames, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "a_goes_first" : "b_goes_first");
});

} // namespace
