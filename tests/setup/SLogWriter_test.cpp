// The Setup.log file of a run: a log that was there keeps its own bytes ahead of the run's
// (after a line break when it lacked one) and gets them back when the run withdraws it or
// moves on to another folder; a log the run made goes.
#include "SLogWriter.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace zk;

TEST(SLogWriter, AnEarlierLogIsContinuedAfterItsOwnBytesAndGetsThemBack) {
    struct Case {
        const char* name;
        bool there;
        const char* own;
        const char* lead; // between the log's own bytes and the run's
    } cases[] = {
        {"none", false, "", ""},
        {"ends in a line break", true, "earlier run\r\n", ""},
        {"lacks its line break", true, "earlier run", "\r\n"},
        {"empty", true, "", ""},
    };
    const std::string dir = zktest::ScratchDir("slogwriter_own");
    const std::string left = dir + "\\Left.log", log = dir + "\\Setup.log";
    const auto state = [&log] {
        return zktest::Exists(log) ? zktest::ReadBytes(log) : std::string("(no file)");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = c.there ? c.own : "(no file)";
        DeleteFileA(log.c_str());
        if (c.there) zktest::WriteBytes(log, c.own);
        TSetupLogWriter writer;
        SetupLogLines lines;
        lines.Add("Setup Log of: ", "Demo");
        writer.Write(lines, left);
        ASSERT_EQ(zktest::ReadBytes(left), lines.Bytes());
        // The target changed: the log the run made goes, the new one gets the whole copy.
        EXPECT_EQ(writer.ExistedBefore(log), c.there);
        lines.Add("Show Screen: ", "Welcome");
        writer.Write(lines, log);
        EXPECT_FALSE(zktest::Exists(left));
        lines.Add("\\\\x ... OK");
        writer.Write(lines, log);
        EXPECT_EQ(zktest::ReadBytes(log), c.own + std::string(c.lead) + lines.Bytes());
        EXPECT_EQ(writer.ExistedBefore(log), c.there) << "the run's own lines do not count";
        writer.Withdraw();
        EXPECT_EQ(state(), before);
        lines.Add("after the withdrawal");
        writer.Write(lines, log);
        EXPECT_EQ(state(), before) << "nothing written once withdrawn";
    }
    zktest::RemoveScratch(dir);
}

// Each product its own log in a folder: the first name that is free or the product's.
TEST(SLogWriter, AProductsOwnLogIsTheFirstFreeOrOwnName) {
    struct Case {
        const char* name;
        std::vector<const char*> there; // logs in the folder
        const char* own;                // the one the product's script removes ("" none)
        const char* chosen;
    } cases[] = {
        {"none there", {}, "", "Setup.log"},
        {"another's", {"Setup.log"}, "", "Setup_2.log"},
        {"its own", {"Setup.log"}, "Setup.log", "Setup.log"},
        {"its own second", {"Setup.log", "Setup_2.log"}, "Setup_2.log", "Setup_2.log"},
        {"two others", {"Setup.log", "Setup_2.log"}, "", "Setup_3.log"},
        {"a gap", {"Setup_2.log"}, "Setup_2.log", "Setup.log"},
    };
    for (const Case& c : cases) {
        const std::string dir = zktest::ScratchDir("slogwriter_name");
        for (const char* f : c.there) ASSERT_TRUE(zktest::WriteBytes(dir + "\\" + f, "theirs"));
        const Text own = *c.own ? dir + "\\" + c.own : Text();
        EXPECT_EQ(OwnSetupLogPath(dir, [&](const Text& p) { return TextEquals(p, own); }),
                  dir + "\\" + c.chosen)
            << c.name;
        zktest::RemoveScratch(dir);
    }
}
