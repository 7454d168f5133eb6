// Who a product is on the machine: the script and uninstaller names of a folder's slots, whose a
// script is by its lines, which slot a product takes beside other products, another program's
// uninstaller and files that only look like scripts, the folders another product made or
// still uses, and the keys of an Add/Remove entry.
#include "ProductIdentity.h"

#include "Scramble.h"
#include "TestEnv.h"

#include <windows.h>

#include <gtest/gtest.h>

using namespace zk;

TEST(ProductIdentity, SlotNamesAndScriptNames) {
    const struct {
        const char *folder, *stamp;
        int slot;
        const char* script;
    } slots[] = {
        {"C:\\App", "", 1, "C:\\App\\UnInstall.txt"},
        {"C:\\App\\", "", 2, "C:\\App\\UnInstall_2.txt"},
        {"C:\\App", "v7", 1, "C:\\App\\UnInstall_v7.txt"},
        {"C:\\App", "v7", 12, "C:\\App\\UnInstall_v7_12.txt"},
        {"N:\\", "", 3, "N:\\UnInstall_3.txt"},
    };
    for (const auto& c : slots) {
        EXPECT_EQ(UninstallScriptPath(c.folder, c.stamp, c.slot), c.script) << c.slot;
        const Text engine = UninstallEnginePath(c.script);
        EXPECT_EQ(engine.substr(engine.size() - 4), ".exe");
        EXPECT_EQ(ScriptPathOfEngine(engine), c.script) << "the uninstaller finds its script";
        const Text script = c.script;
        EXPECT_TRUE(IsUninstallScriptName(script.substr(script.rfind('\\') + 1))) << script;
    }
    EXPECT_EQ(ScriptPathOfEngine("C:\\App.d\\UnInstall"), "C:\\App.d\\UnInstall.txt");
    const struct {
        const char* name;
        bool script;
    } names[] = {
        {"UnInstall.txt", true},  {"uninstall_2.TXT", true},    {"UnInstall notes.txt", true},
        {"UnInstall.exe", false}, {"UnInstall.txt.bak", false}, {"MyUnInstall.txt", false},
        {"UnInstal.txt", false},  {"UnInstall", false},
    };
    for (const auto& c : names) EXPECT_EQ(IsUninstallScriptName(c.name), c.script) << c.name;
}

// A slot is the product's only when its script's PROG_NAME line names it; a file without one
// (a run stopped before its header, a vendor's notes) is nobody's to continue, and a vendor's
// uninstaller alone takes the slot too.
TEST(ProductIdentity, WhoseASlotIs) {
    const struct {
        const char* what;
        bool scriptThere;
        TextList lines;
        bool engineThere;
        SlotState state;
    } cases[] = {
        {"nothing there", false, {}, false, SlotState::Free},
        {"the product's script",
         true,
         {"SetupType=Typical", "PROG_NAME=Zk Tool"},
         true,
         SlotState::Own},
        {"its script, the uninstaller not yet", true, {"PROG_NAME=zk TOOL"}, false, SlotState::Own},
        {"another product's", true, {"PROG_NAME=Other"}, true, SlotState::Taken},
        {"the first PROG_NAME wins",
         true,
         {"PROG_NAME=Other", "PROG_NAME=Zk Tool"},
         true,
         SlotState::Taken},
        {"a nameless product's", true, {"PROG_NAME="}, false, SlotState::Taken},
        {"a run stopped before its header",
         true,
         {"SetupType=Typical", "Version=1.0"},
         false,
         SlotState::Taken},
        {"a vendor's notes",
         true,
         {"Remove the tool with its own uninstaller."},
         false,
         SlotState::Taken},
        {"a vendor's uninstaller alone", false, {}, true, SlotState::Taken},
    };
    for (const auto& c : cases) {
        const ScriptOwner owner = OwnerOfScript(c.lines, "Zk Tool");
        EXPECT_EQ(JudgeSlot(c.scriptThere, owner, c.engineThere), c.state) << c.what;
    }
    EXPECT_EQ(OwnerOfScript({"PROG_NAME="}, ""), ScriptOwner::This) << "a nameless product";
    EXPECT_EQ(OwnerOfScript({"SetupType=Typical"}, ""), ScriptOwner::Unknown);
}

TEST(ProductIdentity, FoldersAScriptClaims) {
    const TextList lines = {
        "PROG_NAME=A",
        "TargetDir=C:\\T",
        "REMOVE_DIR(C:\\T);",
        "REMOVE_FILE(C:\\T\\a.txt);",
        "  FORCE_REMOVE_DIR(c:\\t\\Cache\\);  ",
        "REMOVE_DIR(C:\\T\\Kept);",
        "AVOID_ERR_REMOVE_DIR(C:\\T\\Kept);",
        "DONT_REMOVE_JUST_DIR(C:\\Shared);",
        "remove_dir(C:\\Lower);",
        "REMOVE_REG_KEY(HKEY_LOCAL_MACHINE\\Software\\A);",
        "SET_PERFORM_INIFILE_OP(|C:\\Ini\\a.ini|S|K|V|Create|Remove|);",
    };
    const struct {
        const char* folder;
        bool made, named;
    } cases[] = {
        {"C:\\T", true, true},        {"C:\\T\\", true, true},
        {"C:\\T\\Cache", true, true}, // forced, any spelling
        {"C:\\T\\Kept", false, true}, // excused: it only may go
        {"C:\\Shared", false, true},  // was there for it, but it uses it
        {"C:\\Lower", false, false},  // the uninstaller reads no lower-case command
        {"C:\\Ini", false, false},    // rows are no paths of the product's
        {"C:\\", false, true},        {"C:\\Te", false, false},
        {"D:\\T", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RemovesAsMade(lines, c.folder), c.made) << c.folder;
        EXPECT_EQ(NamesPathIn(lines, c.folder), c.named) << c.folder;
    }
}

TEST(ProductIdentity, EntryKeys) {
    EXPECT_EQ(
        EntryKeyOf("Zk Tool"),
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\Zk Tool");
    const struct {
        Text key, name;
    } cases[] = {
        {EntryKeyOf("Zk Tool (2)"), "Zk Tool (2)"},
        {EntryCacheKeyOf("Zk Tool"), "Zk Tool"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\microsoft\\Windows\\CurrentVersion\\Uninstall\\X\\", "X"},
        {EntryKeyOf("X") + "\\Sub", ""},
        {"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall", ""},
        {"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\X", ""},
        {"HKEY_LOCAL_MACHINE\\Software\\Acme\\X", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(EntryNameOfKey(c.key), c.name) << c.key;
}

// One folder, several products: each finds its own script by the PROG_NAME of its header (a
// scrambled one too), a new product the first name no product holds; a stamp keeps its place.
TEST(ProductIdentity, EveryProductFindsAScriptOfItsOwn) {
    const Text dir = zktest::ScratchDir("identity_own");
    const auto script = [&](const char* name) { return dir + "\\" + name; };
    ASSERT_TRUE(
        zktest::WriteBytes(script("UnInstall.txt"), "SetupType=Typical\r\nPROG_NAME=A\r\n"));
    ASSERT_TRUE(zktest::WriteBytes(script("UnInstall_2.txt"),
                                   ScrambleText("SetupType=Typical\r\nPROG_NAME=B\r\n", true)));
    ASSERT_TRUE(zktest::WriteBytes(script("UnInstall_4.txt"), "PROG_NAME=D\r\n"));
    ASSERT_TRUE(zktest::WriteBytes(script("UnInstall_v7.txt"), "PROG_NAME=A\r\n"));
    const struct {
        const char *product, *stamp, *own;
    } cases[] = {
        {"A", "", "UnInstall.txt"},        {"a", "", "UnInstall.txt"}, // names ignore case
        {"B", "", "UnInstall_2.txt"},      {"D", "", "UnInstall_4.txt"},
        {"C", "", "UnInstall_3.txt"}, // the first name no product holds
        {"C", "v7", "UnInstall_v7_2.txt"}, {"A", "v7", "UnInstall_v7.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OwnUninstallScriptPath(dir, c.stamp, c.product), script(c.own))
            << c.product << " " << c.stamp;
    // A script that names no product (a run stopped before its header) is no one's to continue:
    // a product that comes later takes the next free name.
    ASSERT_TRUE(zktest::WriteBytes(script("UnInstall_3.txt"), "SetupType=Typical\r\n"));
    EXPECT_EQ(OwnUninstallScriptPath(dir, "", "C"), script("UnInstall_5.txt"));
    EXPECT_EQ(OwnUninstallScriptPath(dir, "", "E"), script("UnInstall_5.txt"));
    EXPECT_EQ(OwnUninstallScriptPath(dir, "", "D"), script("UnInstall_4.txt"));
    // Another program's uninstaller under the fifth name, and its notes under the sixth.
    ASSERT_TRUE(zktest::WriteBytes(script("UnInstall_5.exe"), "MZ another vendor's"));
    ASSERT_TRUE(zktest::WriteBytes(script("UnInstall_6.txt"), "Notes of another vendor.\r\n"));
    EXPECT_EQ(OwnScriptSlot(dir, "", "C"), 7);
    // A folder under a script's name holds nothing of the product's either.
    ASSERT_TRUE(CreateDirectoryA(script("UnInstall_7.txt").c_str(), nullptr));
    EXPECT_EQ(OwnUninstallScriptPath(dir, "", "C"), script("UnInstall_8.txt"));
    zktest::RemoveScratch(dir);
}

// The folders of a shared target: product A made T and T\data, product B installed into both
// afterwards. B takes T\data for a folder A made; while either remains, the other's
// uninstallation finds T and T\data still used. A vendor's notes under a script's name, above
// a folder, claim nothing of it; in the folder they keep it as another product's.
TEST(ProductIdentity, AnotherProductsFolders) {
    const Text root = zktest::ScratchDir("identity_folders");
    const Text t = root + "\\T", data = t + "\\data", empty = t + "\\empty", u = root + "\\U";
    for (const Text& d : {t, data, empty, u, u + "\\sub"}) CreateDirectoryA(d.c_str(), nullptr);
    const Text a = t + "\\UnInstall.txt", b = t + "\\UnInstall_2.txt";
    ASSERT_TRUE(zktest::WriteBytes(a, "PROG_NAME=A\r\nREMOVE_DIR(" + t + ");\r\nREMOVE_DIR(" +
                                          data + ");\r\nREMOVE_FILE(" + data + "\\a.dat);\r\n"));
    ASSERT_TRUE(zktest::WriteBytes(
        b, ScrambleText("PROG_NAME=B\r\nREMOVE_DIR(" + t + ");\r\nAVOID_ERR_REMOVE_DIR(" + t +
                            ");\r\nREMOVE_FILE(" + data + "\\b.dat);\r\nREMOVE_DIR(" + data +
                            ");\r\nAVOID_ERR_REMOVE_DIR(" + data + ");\r\n",
                        true)));
    ASSERT_TRUE(zktest::WriteBytes(u + "\\UnInstall.txt", "Notes of another vendor.\r\n"));
    ASSERT_TRUE(zktest::WriteBytes(u + "\\sub\\UnInstall.txt", "PROG_NAME=C\r\n"));
    const struct {
        Text folder, own;
        bool made, used;
    } cases[] = {
        {data, b, true, true},    // A's script above it made it and names its files
        {data, a, false, true},   // B's only may remove it
        {t, b, true, true},       // in the folder itself
        {empty, b, false, false}, // neither names it
        {empty, a, false, false},
        {u + "\\sub", u + "\\sub\\UnInstall.txt", false, false}, // notes above name nothing
        {u, u + "\\sub\\UnInstall.txt", false, true}, // any file of a script's name in it
        {u, root + "\\elsewhere.txt", false, true},   // another's script below
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MadeByAnotherProduct(c.folder, c.own), c.made) << c.folder << " for " << c.own;
        EXPECT_EQ(UsedByAnotherProduct(c.folder, c.own), c.used) << c.folder << " for " << c.own;
    }
    zktest::RemoveScratch(root);
}
