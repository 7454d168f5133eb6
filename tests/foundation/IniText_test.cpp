// An INI file's text edited by key: only the key's line changes, every other byte stays, and a
// key is found as the profile functions find it.
#include "IniText.h"

#include <gtest/gtest.h>

using namespace zk;

namespace {

const Text kFile = "; comment\r\n"
                   "[Look]\r\n"
                   "Quoted=\"  quoted  \"\r\n"
                   "  Spaced  =   lead and trail   \r\n"
                   "; Hidden=no key\r\n"
                   "\r\n"
                   "[ other ]\n"
                   "Key=1\n"
                   "[Look]\r\n"
                   "Late=second section\r\n";

TEST(IniText, FindsAKeyAsTheProfileFunctionsDo) {
    struct Case {
        const char *section, *key;
        bool found;
        const char *line, *value;
    };
    const Case cases[] = {
        {"look", "quoted", true, "Quoted=\"  quoted  \"", "  quoted  "},
        {"Look", "Spaced", true, "  Spaced  =   lead and trail   ", "lead and trail"},
        {"Other", "KEY", true, "Key=1", "1"},
        {"Look", "Hidden", false, "", ""}, // a comment
        {"Look", "Late", false, "", ""},   // only the first section of a name counts
        {"Missing", "Key", false, "", ""},
    };
    for (const Case& c : cases) {
        Text line;
        EXPECT_EQ(FindIniKeyLine(kFile, c.section, c.key, line), c.found) << c.key;
        if (!c.found) continue;
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(IniLineValue(line), c.value);
    }
}

TEST(IniText, EditsChangeOnlyTheKeysLine) {
    struct Case {
        const char* what;
        Text edited, expected;
    };
    const Case cases[] = {
        {"replaced in place", WithIniKeyLine(kFile, "LOOK", "spaced", "Spaced=x"),
         "; comment\r\n[Look]\r\nQuoted=\"  quoted  \"\r\nSpaced=x\r\n; Hidden=no key\r\n\r\n"
         "[ other ]\nKey=1\n[Look]\r\nLate=second section\r\n"},
        {"added after the section's last line", WithIniKeyLine(kFile, "other", "New", "New=2"),
         "; comment\r\n[Look]\r\nQuoted=\"  quoted  \"\r\n  Spaced  =   lead and trail   \r\n"
         "; Hidden=no key\r\n\r\n[ other ]\nKey=1\nNew=2\r\n[Look]\r\nLate=second section\r\n"},
        {"a section added", WithIniKeyLine("[A]\r\nK=1", "B", "K", "K=2"),
         "[A]\r\nK=1\r\n[B]\r\nK=2\r\n"},
        {"a file made", WithIniKeyLine("", "S", "K", "K=v"), "[S]\r\nK=v\r\n"},
        {"a key removed", WithoutIniKeyLine(kFile, "Look", "Quoted"),
         "; comment\r\n[Look]\r\n  Spaced  =   lead and trail   \r\n; Hidden=no key\r\n\r\n"
         "[ other ]\nKey=1\n[Look]\r\nLate=second section\r\n"},
        {"no such key", WithoutIniKeyLine(kFile, "Look", "Hidden"), kFile},
        {"an empty section removed", WithoutEmptyIniSection("[A]\r\n\r\n[B]\r\nK=1\r\n", "a"),
         "[B]\r\nK=1\r\n"},
        {"a section with a comment kept", WithoutEmptyIniSection("[A]\r\n;c\r\n", "A"),
         "[A]\r\n;c\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.edited, c.expected) << c.what;
    EXPECT_TRUE(HasIniSection(kFile, "OTHER"));
    EXPECT_FALSE(HasIniSection(kFile, "Hidden"));
    EXPECT_TRUE(HasIniKeys(kFile, "Look"));
    EXPECT_FALSE(HasIniKeys("[A]\r\n; only a comment\r\n", "A"));
}

} // namespace
