// The one name of a thing on the machine: the spellings a row may give an INI file, its
// sections and keys, and the aliases and links a registry key is reached through.
#include "ThingNames.h"

#include "RegLink.h"
#include "RegOp.h"
#include "TestEnv.h"
#include "UtilPlus.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace zk;
using zktest::UserSid;

namespace {

Text WindowsDir() {
    char dir[MAX_PATH];
    return Text(dir, GetWindowsDirectoryA(dir, MAX_PATH));
}

Text ShortName(const Text& path) {
    char buf[MAX_PATH];
    const DWORD n = GetShortPathNameA(path.c_str(), buf, MAX_PATH);
    return n > 0 && n < MAX_PATH ? Text(buf, n) : path;
}

// Every spelling of one INI key names one thing; another file, section or key does not.
TEST(ThingNames, AnIniKeyIsOneThingWhateverItsSpelling) {
    const Text dir = zktest::ScratchDir("thingnames_ini"), folder = dir + "\\Long Folder Name";
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(zktest::WriteBytes(folder + "\\user.ini", "[S]\r\nK=1\r\n"));
    ASSERT_NE(ShortName(folder), folder) << "no short name";
    Text slashed = folder + "\\sub\\..\\USER.INI";
    for (char& c : slashed)
        if (c == '\\') c = '/';
    const Text one = IniKeyThingOf(folder + "\\user.ini", "S", "K").thing;
    for (const auto& [file, section, key] :
         {std::tuple<Text, Text, Text>{ShortName(folder) + "\\user.ini", "S", "K"},
          {slashed, " S ", "k "},
          {"  " + folder + "\\user.ini  ", "s", "K"}})
        EXPECT_TRUE(IsSameThing(IniKeyThingOf(file, section, key).thing, one)) << file;
    for (const auto& [file, section, key] :
         {std::tuple<Text, Text, Text>{folder + "\\other.ini", "S", "K"},
          {folder + "\\user.ini", "T", "K"},
          {folder + "\\user.ini", "S", "L"}})
        EXPECT_FALSE(IsSameThing(IniKeyThingOf(file, section, key).thing, one)) << file;
    // A bare name lies in the Windows folder, as the profile functions find it.
    EXPECT_TRUE(IsSameThing(IniFileThingOf("zkthing.ini").thing,
                            IniFileThingOf(WindowsDir() + "\\ZKTHING.INI").thing));
    EXPECT_TRUE(
        IsSameThing(IniSectionThingOf("zkthing.ini", "S").thing,
                    IniSectionThingOf(WindowsDir() + "/system32/../zkthing.ini", " S").thing));
    // A relative path with a folder has no one place: it stays as spelled.
    EXPECT_EQ(OneIniFile(" sub\\x.ini "), "sub\\x.ini");
    zktest::RemoveScratch(dir);
}

// The aliases of a registry key reach one key: a record made under one is found under any.
TEST(ThingNames, ARegistryKeyIsOneThingWhateverItsAlias) {
    const Text scratch = zktest::ScratchKey("thingnames_reg");
    const Text sub = scratch.substr(scratch.find('\\') + 1);
    ASSERT_FALSE(UserSid().empty());
    const struct {
        Text a, b;
    } aliases[] = {
        {"HKEY_CLASSES_ROOT\\ZkThing.Doc", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\ZkThing.Doc"},
        {scratch + "\\K", "HKEY_USERS\\" + UserSid() + "\\" + sub + "\\K"},
        {"HKEY_CURRENT_CONFIG\\Software\\ZkThing",
         "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\"
         "ZkThing"},
    };
    for (const auto& [a, b] : aliases) {
        EXPECT_TRUE(IsSameThing(RegValueThingOf(a, "V").thing, RegValueThingOf(b, "V").thing)) << a;
        EXPECT_TRUE(IsSameThing(RegKeyThingOf(a + "\\Sub").thing, RegKeyThingOf(b + "\\Sub").thing))
            << a;
    }
    // The spelling is where an earlier engine's record lies, unless it is the one name.
    EXPECT_EQ(RegValueThingOf(aliases[0].a, "V").legacy, RegValueThing(aliases[0].a, "V"));
    EXPECT_EQ(RegValueThingOf(aliases[1].b, "V").legacy, RegValueThing(aliases[1].b, "V"));
    EXPECT_EQ(RegValueThingOf(aliases[1].a, "V").legacy, "");
    EXPECT_FALSE(IsSameThing(RegValueThingOf(scratch + "\\K", "V").thing,
                             RegValueThingOf("HKEY_LOCAL_MACHINE\\" + sub + "\\K", "V").thing));
    DeleteRegKey(scratch);
}

// A key reached through a registry link (as CurrentControlSet is on Windows) is the key the
// link leads to, for the keys below it too, there or not yet.
TEST(ThingNames, ALinkLeadsToItsKey) {
    const Text scratch = zktest::ScratchKey("thingnames_link");
    const Text sub = scratch.substr(scratch.find('\\') + 1);
    ASSERT_TRUE(CreateRegPath(scratch + "\\Real\\There", KEY_WRITE));
    ASSERT_TRUE(zktest::MakeUserRegLink(sub + "\\Link", sub + "\\Real"));
    for (const char* below : {"", "\\There", "\\NotYet\\Deeper"})
        EXPECT_TRUE(IsSameRegKey(OneRegKey(scratch + "\\Link" + below), scratch + "\\Real" + below))
            << below << ": " << OneRegKey(scratch + "\\Link" + below);
    zktest::DeleteUserRegLink(sub + "\\Link");
    DeleteRegKey(scratch);
}

} // namespace
