// The records of what was there before an installation: their rows read back whole, malformed
// ones refused, lookups that ignore the spelling of a key, and the first record of a thing
// winning over a later installation's.
#include "FormerText.h"

#include <gtest/gtest.h>

using namespace zk;

TEST(FormerRecords, RowsReadBackWhatTheMachineHeld) {
    // Data no text field could carry: "|", line breaks, zeros.
    const std::string bytes("a|b\r\nc\0", 7);
    FormerRegValue reg{"HKEY_CURRENT_USER\\Software\\Other", "(Default)", 2, bytes}, regBack;
    ASSERT_TRUE(ParseFormerRegValue(FormerRegValueRow(reg), regBack));
    EXPECT_EQ(regBack.key, reg.key);
    EXPECT_EQ(regBack.name, "") << "the default value by its one name";
    EXPECT_EQ(regBack.type, 2u);
    EXPECT_EQ(regBack.data, bytes);

    FormerIniValue ini{"C:\\Ini\\user.ini", "Solo", "Only", "a|b=c", ""}, iniBack;
    ASSERT_TRUE(ParseFormerIniValue(FormerIniValueRow(ini), iniBack));
    EXPECT_EQ(iniBack.file, ini.file);
    EXPECT_EQ(iniBack.section, "Solo");
    EXPECT_EQ(iniBack.key, "Only");
    EXPECT_EQ(iniBack.value, "a|b=c");
    EXPECT_EQ(iniBack.line, "") << "a record without its line";
    ini.line = "  Only = \"a|b=c\"  ";
    ASSERT_TRUE(ParseFormerIniValue(FormerIniValueRow(ini), iniBack));
    EXPECT_EQ(iniBack.line, ini.line);
    EXPECT_EQ(iniBack.value, "a|b=c");

    for (bool system : {false, true}) {
        FormerEnvValue env{"RVHOME", system, 2, "%USERPROFILE%|home"}, envBack;
        ASSERT_TRUE(ParseFormerEnvValue(FormerEnvValueRow(env), envBack));
        EXPECT_EQ(envBack.name, "RVHOME");
        EXPECT_EQ(envBack.system, system);
        EXPECT_EQ(envBack.type, 2u);
        EXPECT_EQ(envBack.value, env.value);
    }

    FormerFile kept{"C:\\Other App\\conf=1.dat", "C:\\Other App\\zk0.old"}, keptBack;
    ASSERT_TRUE(ParseFormerFile(FormerFileRow(kept), keptBack));
    EXPECT_EQ(keptBack.target, kept.target);
    EXPECT_EQ(keptBack.kept, kept.kept);

    Text file, section;
    ASSERT_TRUE(ParseIniSectionRow(IniSectionRow("C:\\made.ini", "Made"), file, section));
    EXPECT_EQ(file, "C:\\made.ini");
    EXPECT_EQ(section, "Made");
}

TEST(FormerRecords, MalformedRowsAreRefused) {
    FormerRegValue reg;
    for (const char* row : {"", "|K|n|1|", "|K|n|x|00|", "|K|n|-1|00|", "||n|1|00|", "| |n|1|00|",
                            "|K|n|1|0g|", "K|n|1|00|", ";K;n;1;00;"})
        EXPECT_FALSE(ParseFormerRegValue(row, reg)) << row;
    EXPECT_TRUE(ParseFormerRegValue("|K|n|$10||", reg));
    EXPECT_EQ(reg.type, 16u);
    EXPECT_EQ(reg.data, "");

    FormerIniValue ini;
    for (const char* row : {"|f|s|k|", "||s|k|00|", "|f|s||00|", "|f|s|k|zz|", "|f|s|k|00|0|"})
        EXPECT_FALSE(ParseFormerIniValue(row, ini)) << row;
    FormerEnvValue env;
    for (const char* row : {"|N|User|1|", "||User|1|00|", "|N|User||00|", "|N|User|1|0|"})
        EXPECT_FALSE(ParseFormerEnvValue(row, env)) << row;
    Text file, section;
    for (const char* row : {"", "|", "||s|", "f|s|"})
        EXPECT_FALSE(ParseIniSectionRow(row, file, section)) << row;
    // A kept file under the target's own name would be put back over itself.
    FormerFile kept;
    for (const char* row : {"", "|C:\\a.txt|", "||C:\\zk0.old|", "|C:\\a.txt| |",
                            "|C:\\a.txt|c:\\A.TXT|", "C:\\a.txt|C:\\zk0.old|"})
        EXPECT_FALSE(ParseFormerFile(row, kept)) << row;
}

TEST(FormerRecords, KeysAndTheirLevelsWhateverTheSpelling) {
    EXPECT_TRUE(IsSameRegKey("HKEY_CURRENT_USER\\Software\\Other",
                             " hkey_current_user\\\\software\\OTHER\\ "));
    EXPECT_FALSE(IsSameRegKey("HKEY_CURRENT_USER\\Software\\Other", "HKEY_CURRENT_USER\\Software"));
    EXPECT_TRUE(IsBelowRegKey("HKCU\\A\\B", "hkcu\\a\\"));
    EXPECT_FALSE(IsBelowRegKey("HKCU\\A", "HKCU\\A"));
    EXPECT_FALSE(IsBelowRegKey("HKCU\\AB", "HKCU\\A")) << "a longer name is no child";

    struct Case {
        const char* top;
        Text key;
        TextList levels;
    } cases[] = {
        {"HKCU\\A", "HKCU\\A", {"HKCU\\A"}},
        {"HKCU\\A\\", "hkcu\\a\\B\\\\C", {"HKCU\\A", "HKCU\\A\\B", "HKCU\\A\\B\\C"}},
        {"HKCU\\A", "HKCU\\AB\\C", {}},
        {"HKCU\\A\\B", "HKCU\\A", {}},
        // A blank name between backslashes is none, wherever it stands.
        {"HKCU\\A", std::string("HKCU\\A\\\0\\B\\", 11), {"HKCU\\A", "HKCU\\A\\B"}},
        // A name's blank ends go whether it ends the path or not: each level is below the last.
        {"HKCU\\A",
         std::string("HKCU\\A\\\1X\0\\C", 12),
         {"HKCU\\A", "HKCU\\A\\X", "HKCU\\A\\X\\C"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegKeyLevels(c.top, c.key), c.levels) << c.top << " to " << c.key;
}

TEST(FormerRecords, TheFirstRecordOfAThingWins) {
    FormerState former;
    former.AddKey("HKEY_CURRENT_USER\\Software\\Other\\");
    EXPECT_TRUE(former.KeyWasThere("hkey_current_user\\software\\other"));
    EXPECT_FALSE(former.KeyWasThere("HKEY_CURRENT_USER\\Software"));
    EXPECT_FALSE(former.KeyWasThere("HKEY_CURRENT_USER\\Software\\Other\\Sub"));

    // A second installation found the product's own data: the first record stands.
    former.Add(FormerRegValue{"HKCU\\Other2", "Val", 2, "old"});
    former.Add(FormerRegValue{"hkcu\\other2\\", "VAL", 1, "new"});
    former.Add(FormerRegValue{"HKCU\\Other2", "(default)", 1, "description"});
    ASSERT_NE(former.RegValue("HKCU\\OTHER2", "val"), nullptr);
    EXPECT_EQ(former.RegValue("HKCU\\OTHER2", "val")->data, "old");
    EXPECT_EQ(former.RegValue("HKCU\\Other2", "")->data, "description");
    EXPECT_EQ(former.RegValue("HKCU\\Other2", "Other"), nullptr);

    former.Add(FormerIniValue{"C:\\Ini\\user.ini", "Settings", "Color", "blue", ""});
    former.Add(FormerIniValue{"c:\\ini\\USER.INI", "settings", "color", "red", ""});
    ASSERT_NE(former.IniValue("C:\\INI\\User.ini", "SETTINGS", "COLOR"), nullptr);
    EXPECT_EQ(former.IniValue("C:\\INI\\User.ini", "SETTINGS", "COLOR")->value, "blue");
    EXPECT_EQ(former.IniValue("C:\\Ini\\user.ini", "Solo", "Color"), nullptr);

    former.Add(FormerEnvValue{"RVHOME", false, 1, "their home"});
    former.Add(FormerEnvValue{"rvhome", false, 1, "C:\\App"});
    ASSERT_NE(former.EnvValue("RvHome", false), nullptr);
    EXPECT_EQ(former.EnvValue("RvHome", false)->value, "their home");
    EXPECT_EQ(former.EnvValue("RVHOME", true), nullptr) << "the system's is another variable";
}

// What a row's "Create" writes, by its type word, and whether the machine still holds it.
TEST(FormerRecords, ARowsValueStandsOnlyAsItWroteIt) {
    struct Case {
        const char* row;
        bool writes;
        uint32_t type;
        std::string data;
    };
    const Case cases[] = {
        {"|K|v|text|Create|Remove Value|String|", true, 1, std::string("text\0", 5)},
        {"|K|v|258|Create|Remove Value|integer|", true, 4, std::string("\x02\x01\0\0", 4)},
        {"|K|v|0a,FF|Create|Remove Value|Hex|", true, 3, "\x0a\xff"},
        {"|K|v|0a,F|Create|Remove Value|Hex|", false, 0, ""},
        {"|K|v|x|Create|Remove Value|Other|", false, 0, ""},
    };
    for (const Case& c : cases) {
        FormerRegValue wrote;
        ASSERT_EQ(RowWrittenValue(c.row, wrote), c.writes) << c.row;
        EXPECT_TRUE(IsRowValueStanding(c.row, false, {}) != c.writes) << c.row;
        if (!c.writes) continue;
        EXPECT_EQ(wrote.type, c.type) << c.row;
        EXPECT_EQ(wrote.data, c.data) << c.row;
        EXPECT_TRUE(IsRowValueStanding(c.row, true, {"K", "v", c.type, c.data})) << c.row;
        EXPECT_FALSE(IsRowValueStanding(c.row, true, {"K", "v", 2, c.data})) << "another type";
        EXPECT_FALSE(IsRowValueStanding(c.row, true, {"K", "v", c.type, c.data + "x"}));
    }
}

TEST(FormerRecords, EveryKeptNameOfAFileInScriptOrder) {
    FormerState former;
    former.Add(FormerFile{"C:\\Other\\lock.dll", "C:\\Other\\zk0.old"});
    former.Add(FormerFile{"c:\\other\\LOCK.DLL ", "C:\\Other\\zk1.old"});
    EXPECT_EQ(former.KeptFilesOf("C:\\OTHER\\lock.dll"),
              (TextList{"C:\\Other\\zk0.old", "C:\\Other\\zk1.old"}));
    EXPECT_TRUE(former.KeptFilesOf("C:\\Other\\zk0.old").empty());
    // The first record spells the name the file had on the disk.
    EXPECT_EQ(former.KeptTargetOf("c:\\OTHER\\LOCK.dll"), "C:\\Other\\lock.dll");
    EXPECT_EQ(former.KeptTargetOf("C:\\Other\\zk0.old"), "");
}
