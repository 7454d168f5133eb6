#include "KeptNameText.h"

#include <gtest/gtest.h>

using namespace zk;

namespace {

// A folder of `length` characters with its backslash, as "C:\ddd...\".
Text FolderOf(size_t length) {
    return "C:\\" + Text(length - 4, 'd') + "\\";
}

// Every name the install may move a file to is one the uninstall takes back, in a folder with
// room for "zkN.old" and in one so deep that only the short names fit.
TEST(KeptName, EveryNameTheInstallChoosesIsTakenBack) {
    for (const Text& folder : {Text("C:\\App\\"), FolderOf(255)}) {
        const Text target = folder + "x";
        const size_t room = RoomBeside(folder, "x");
        for (unsigned k = 0; k < kOwnNameCount; k += 97) {
            const Text name = OwnFileName(k, room, ".old");
            ASSERT_FALSE(name.empty()) << folder.size() << " " << k;
            EXPECT_TRUE(IsKeptNameOf(target, folder + name)) << folder.size() << " " << name;
        }
    }
    EXPECT_EQ(OwnFileName(0, 40, ".old"), "zk0.old");
    EXPECT_EQ(OwnFileName(0x1f, 40, ".tmp"), "zk1f.tmp");
    EXPECT_EQ(OwnFileName(37, 3, ".old"), "0~") << "short form, \"~\" the zero";
    EXPECT_EQ(OwnFileName(37 * 37, 2, ".old"), "") << "no room left";
}

// A record whose kept name the engine could not have chosen beside its target names a file
// that is not the product's to move.
TEST(KeptName, OnlyTheEnginesNamesBesideTheTargetAreKeptNames) {
    const Text deep = FolderOf(255); // room for 3 characters, or the target's name
    struct Case {
        Text target, kept;
        bool ok;
    } cases[] = {
        {"C:\\App\\x.dll", "C:\\App\\zk0.old", true},
        {"C:\\App\\x.dll", "c:\\app\\ZK1F.OLD", true},
        {"C:\\App\\x.dll", "C:\\App\\zkffff.old", true},
        {"C:\\App\\x.dll", "C:\\windows\\win.ini", false},
        {"C:\\App\\x.dll", "C:\\StkOther\\data.txt", false},
        {"C:\\App\\x.dll", "C:\\App\\..\\StkOther\\zk0.old", false},
        {"C:\\App\\x.dll", "C:\\App\\Sub\\zk0.old", false},
        {"C:\\App\\x.dll", "C:\\zk0.old", false},
        {"C:\\App\\x.dll", "C:\\App\\data.txt", false},
        {"C:\\App\\x.dll", "C:\\App\\zk0.tmp", false},
        {"C:\\App\\x.dll", "C:\\App\\zk01.old", false},
        {"C:\\App\\x.dll", "C:\\App\\zk10000.old", false},
        {"C:\\App\\x.dll", "C:\\App\\zk.old", false},
        {"C:\\App\\x.dll", "C:\\App\\zk0.old.txt", false},
        {"C:\\App\\x.dll", "C:\\App\\1", false}, // a short name where "zkN.old" fits
        {"C:\\App\\zk0.old", "C:\\App\\zk0.old", false},
        {"x.dll", "zk0.old", false},
        {"", "", false},
        {deep + "x", deep + "~", true},
        {deep + "x", deep + "z1", true},
        {deep + "x", deep + "zk0.old", false},
        {deep + "x", deep + "~1", false},
        {deep + "a.txt", deep + "zk0.old", false}, // the room is the name's: the short form
        {deep + "a.txt", deep + "~", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsKeptNameOf(c.target, c.kept), c.ok) << c.target << " | " << c.kept;
}

} // namespace
