// The paths the renames of the next start name, as the system keeps them: NT's pairs of a
// source and a target (a deletion, a replacement), and the [Rename] lines of 9x's WININIT.INI.
#include "RenameText.h"

#include <gtest/gtest.h>

#include <string>

using namespace zk;

namespace {

std::string MultiSz(std::initializer_list<std::string> strings) {
    std::string out;
    for (const std::string& s : strings) out += s + '\0';
    return out + '\0';
}

} // namespace

TEST(RenameText, PendingRenamesNameTheirSourcesAndTargets) {
    struct Case {
        const char* name;
        std::string value;
        TextList paths;
    };
    const Case cases[] = {
        {"a rename aside, then a replacement",
         MultiSz({"\\??\\C:\\App\\x.dll", "\\??\\C:\\App\\zk0.old", "\\??\\C:\\App\\zk0.tmp",
                  "!\\??\\C:\\App\\x.dll"}),
         {"C:\\App\\x.dll", "C:\\App\\zk0.old", "C:\\App\\zk0.tmp", "C:\\App\\x.dll"}},
        {"a deletion has no target", MultiSz({"\\??\\C:\\App\\zk1.tmp", ""}), {"C:\\App\\zk1.tmp"}},
        {"the list ends at an empty source",
         MultiSz({"\\??\\C:\\a", "", "", "\\??\\C:\\never"}),
         {"C:\\a"}},
        {"cut off after a source", std::string("\\??\\C:\\a\0", 9), {"C:\\a"}},
        {"nothing pending", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(PendingRenamePaths(c.value), c.paths) << c.name;
}

TEST(RenameText, WininitRenamesNameBothSidesButNul) {
    const Text ini = "[Other]\r\nC:\\NOT\\THIS=C:\\NOR\\THIS\r\n"
                     "[rename]\r\n"
                     "C:\\APP\\ZK0.OLD=C:\\APP\\X.DLL\r\n"
                     "  C:\\APP\\X.DLL = C:\\APP\\ZK0.TMP  \r\n"
                     "NUL=C:\\APP\\ZK1.TMP\r\n"
                     "no line of a rename\r\n"
                     "[Next]\r\nC:\\NOT\\THIS=C:\\NOR\\THIS";
    EXPECT_EQ(WininitRenamePaths(ini),
              (TextList{"C:\\APP\\ZK0.OLD", "C:\\APP\\X.DLL", "C:\\APP\\X.DLL", "C:\\APP\\ZK0.TMP",
                        "C:\\APP\\ZK1.TMP"}));
    EXPECT_TRUE(WininitRenamePaths("C:\\A=C:\\B\r\n").empty()) << "outside [Rename]";
}

// Pending renames as the system stores them, also cut short or with a deletion (an empty
// target); only pairs whose source is one of the files go.
TEST(PendingRenameText, PairsOfTheFilesGoWhateverTheirShape) {
    using namespace std::string_literals;
    const TextList files = {"C:\\P\\zk0.tmp"};
    struct Case {
        std::string in, out;
        bool changed;
        Text taken; // each rename taken out as "from>to;"
    } cases[] = {
        {""s, ""s, false, ""},
        {"\\??\\c:\\p\\ZK0.TMP\0!\\??\\C:\\P\\a.exe\0\0"s, ""s, true,
         "c:\\p\\ZK0.TMP>C:\\P\\a.exe;"},
        {"\\??\\C:\\P\\zk0.tmp\0\0\0"s, ""s, true, "C:\\P\\zk0.tmp>;"}, // a deletion
        {"\\??\\C:\\P\\zk0.tmp"s, ""s, true, "C:\\P\\zk0.tmp>;"},       // no target, no end
        {"\\??\\C:\\Q\\x\0\0\\??\\C:\\P\\zk0.tmp\0!\\??\\C:\\P\\a\0\0"s, "\\??\\C:\\Q\\x\0\0\0"s,
         true, "C:\\P\\zk0.tmp>C:\\P\\a;"},
        {"\\??\\C:\\Q\\x\0!\\??\\C:\\P\\zk0.tmp\0\0"s, "\\??\\C:\\Q\\x\0!\\??\\C:\\P\\zk0.tmp\0\0"s,
         false, ""}, // another product's file becomes ours: not ours to take back
    };
    for (const Case& c : cases) {
        bool changed = false;
        PendingRenames taken;
        EXPECT_EQ(WithoutPendingRenamesFrom(c.in, files, changed, &taken), c.out) << c.in;
        EXPECT_EQ(changed, c.changed) << c.in;
        Text listed;
        for (const PendingRename& r : taken) listed += r.from + ">" + r.to + ";";
        EXPECT_EQ(listed, c.taken) << c.in;
    }
}
