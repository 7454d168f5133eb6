// Pure text parts of the uninstaller: script reading, handling order, protection rules,
// summary and the self-deletion batch.
#include "UnFilters.h"
#include "UnReport.h"
#include "UnScript.h"
#include "MsgMarkup.h"

#include <gtest/gtest.h>

using namespace zk;

// GetScriptValue splits each line at its first '=', matches the key without regard to case and
// returns the first match's value, so "prog_name=Second" is never reached. A missing key and a key
// with nothing after '=' both give "". The lone "\r" after "EMPTY=" still ends a line: EMPTY reads
// as "", and the next line is found under its own key "REMOVE_FILE(C:\x" with the value "y.txt)".
TEST(UninstallScriptReader, HeaderValuesFirstLineWinsIgnoringKeyCase) {
    const TextList lines = SplitLines("PROG_NAME=First\r\nprog_name=Second\r\nS1=a=b\nEMPTY=\r"
                                      "REMOVE_FILE(C:\\x=y.txt)\r\nCHAR_SET=177");
    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = {{"PROG_NAME", "First"},
                          {"Prog_Name", "First"},
                          {"S1", "a=b"},
                          {"EMPTY", ""},
                          {"MISSING", ""},
                          {"CHAR_SET", "177"},
                          {"REMOVE_FILE(C:\\x", "y.txt)"}};
    for (const Case& c : cases) EXPECT_EQ(GetScriptValue(lines, c.key), c.value) << c.key;
    // IsFlagOn accepts only the exact text "1", so a leading space or a word such as "true" reads
    // as off.
    EXPECT_TRUE(IsFlagOn("1"));
    EXPECT_FALSE(IsFlagOn(" 1"));
    EXPECT_FALSE(IsFlagOn("true"));
}

// GetUserVariable answers execute-variable names from header lines, matching names without regard
// to case. UserName and CompanyName are the first and second '|'-separated fields of the first
// UserData line, and GroupNameString is the raw GroupNames value. "UserData" itself and an empty
// name are not variables and give "".
TEST(UninstallScriptReader, ExecuteVariablesComeFromTheHeader) {
    const TextList lines = SplitLines("SetupType=Custom\r\nGroupNames=|Main|Help|\r\n"
                                      "UserData=|Ann|Acme|\r\nUserData=|Bob|Other|\r\n");
    struct Case {
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"UserName", "Ann"},     {"companyname", "Acme"}, {"GroupNameString", "|Main|Help|"},
        {"SETUPTYPE", "Custom"}, {"UserData", ""},        {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(GetUserVariable(lines, c.name), c.value) << c.name;
}

// ExtractCommandArgument returns the text between the first '(' and the last ')' with nothing
// trimmed, so inner parentheses and surrounding spaces survive, and a ';' after the ')' is
// dropped. A ')' before the '(', a missing ')' or no parentheses at all give "".
TEST(UninstallScriptReader, CommandArgumentIsBetweenFirstOpenAndLastClose) {
    struct Case {
        const char* line;
        const char* argument;
    };
    const Case cases[] = {
        {"REMOVE_FILE(C:\\A(1)\\b.txt)", "C:\\A(1)\\b.txt"},
        {"REMOVE_FILE(C:\\x.txt);", "C:\\x.txt"},
        {"REMOVE_FILE( C:\\x.txt \"q\" )", " C:\\x.txt \"q\" "},
        {"REMOVE_FILE()", ""},
        {"REMOVE_FILE)x(", ""},
        {"REMOVE_FILE(C:\\x", ""},
        {"REMOVE_FILE", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ExtractCommandArgument(c.line), c.argument) << c.line;
}

// ParseUninstallScript trims blanks around each line, then files it under its exact,
// case-sensitive command name, so "remove_file(...)" reaches no File entry. Repeated arguments
// such as the two "C:\b.txt" both stay. Header lines, blank lines and the unknown command appear
// in none of the checked lists.
TEST(UninstallScriptReader, FilesEachCommandIntoItsListInFileOrder) {
    const TextList lines = SplitLines("PROG_NAME=Demo\r\n"
                                      "\r\n"
                                      "   REMOVE_FILE(C:\\A(1)\\b.txt);   \r\n"
                                      "remove_file(C:\\lower.txt);\r\n"
                                      "REMOVE_FILE(C:\\b.txt);\r\n"
                                      "REMOVE_FILE(C:\\b.txt);\r\n"
                                      "REMOVE_SHARED_FILE(C:\\s.dll);\r\n"
                                      "REMOVE_SERVICE_FILE(C:\\svc.dll);\r\n"
                                      "UN_REG_OCX_FILE(C:\\o.ocx);\r\n"
                                      "UN_REG_FONT_FILE(C:\\f.ttf);\r\n"
                                      "UNMARK_READONLY_FILE(C:\\r.txt);\r\n"
                                      "REMOVE_DIR(C:\\P);\r\n"
                                      "REMOVE_DIR(C:\\Q);\r\n"
                                      "FORCE_REMOVE_DIR(c:\\p);\r\n"
                                      "DONT_REMOVE_DIR(C:\\Data);\r\n"
                                      "DONT_REMOVE_JUST_DIR(C:\\J);\r\n"
                                      "AVOID_ERR_REMOVE_DIR(C:\\A);\r\n"
                                      "REMOVE_FOLDER(C:\\G);\r\n"
                                      "FORCE_REMOVE_FOLDER(C:\\FG);\r\n"
                                      "REMOVE_REG_KEY(HKEY_CURRENT_USER\\Software\\X);\r\n"
                                      "SET_PERFORM_REGISTRY_OP(|r|);\r\n"
                                      "SET_PERFORM_INIFILE_OP(|i|);\r\n"
                                      "SET_PERFORM_ENVIRONMENT_OP(|e|);\r\n"
                                      "SET_ADD_ASSOCIATION_ITEM(|a|);\r\n"
                                      "SET_ADD_OPEN_WITH_ITEM(|o|);\r\n"
                                      "SET_PERFORM_EXECUTE_OP(|x(1)|);\r\n"
                                      "KEEP_REG_KEY(HKEY_CURRENT_USER\\Software\\K);\r\n"
                                      "RESTORE_REG_VALUE(|k|v|1|00|);\r\n"
                                      "RESTORE_INI_VALUE(|f|s|k|00|);\r\n"
                                      "RESTORE_ENVIRONMENT_VALUE(|N|User|1|00|);\r\n"
                                      "REMOVE_EMPTY_INI_SECTION(|f|s|);\r\n"
                                      "REMOVE_EMPTY_INI_FILE(C:\\f.ini);\r\n"
                                      "WITHDRAW_LAYER(INIFILE|C:\\f.ini);\r\n"
                                      "WITHDRAW_LAYER(REGKEY|HKEY_CURRENT_USER\\Software\\K);\r\n"
                                      "WITHDRAW_LAYER(INISECTION|C:\\f.ini|s);\r\n"
                                      "WITHDRAW_LAYER(REGKEY|);\r\n"
                                      "SET_EXECUTION_DLL_NAME(first.dll);\r\n"
                                      "SET_EXECUTION_DLL_NAME(ext.dll);\r\n"
                                      "SET_EXECUTION_DLL_NAME(..\\evil.dll);\r\n"
                                      "UNKNOWN_CMD(C:\\u);\r\n");
    // The work lists are read by WorkList through the subscript operator. The execution library
    // name and the refused names sit beside them in the same result.
    const UninstallWorkLists w = ParseUninstallScript(lines);
    struct Case {
        WorkList list;
        TextList items;
    };
    const Case cases[] = {
        {WorkList::File, {"C:\\A(1)\\b.txt", "C:\\b.txt", "C:\\b.txt"}},
        {WorkList::SharedFile, {"C:\\s.dll"}},
        {WorkList::ServiceFile, {"C:\\svc.dll"}},
        {WorkList::Ocx, {"C:\\o.ocx"}},
        {WorkList::Font, {"C:\\f.ttf"}},
        {WorkList::ReadOnly, {"C:\\r.txt"}},
        {WorkList::Dir, {"C:\\Q"}}, // the forced removal of the same folder replaces it
        {WorkList::ForceDir, {"c:\\p"}},
        {WorkList::DontRemoveDir, {"C:\\Data"}},
        {WorkList::DontRemoveJustDir, {"C:\\J"}},
        {WorkList::AvoidErrRemoveDir, {"C:\\A"}},
        {WorkList::Folder, {"C:\\G"}},
        {WorkList::ForceFolder, {"C:\\FG"}},
        {WorkList::RegKey, {"HKEY_CURRENT_USER\\Software\\X"}},
        {WorkList::RegistryOp, {"|r|"}},
        {WorkList::IniFileOp, {"|i|"}},
        {WorkList::EnvironmentOp, {"|e|"}},
        {WorkList::Association, {"|a|"}},
        {WorkList::OpenWith, {"|o|"}},
        {WorkList::Execute, {"|x(1)|"}},
        {WorkList::KeepRegKey, {"HKEY_CURRENT_USER\\Software\\K"}},
        {WorkList::RestoreRegValue, {"|k|v|1|00|"}},
        {WorkList::RestoreIniValue, {"|f|s|k|00|"}},
        {WorkList::RestoreEnvironmentValue, {"|N|User|1|00|"}},
        {WorkList::EmptyIniSection, {"|f|s|"}},
        {WorkList::EmptyIniFile, {"C:\\f.ini"}},
        // A registry key's apart; one that names no key stays with the others, which refuse it.
        {WorkList::WithdrawLayer, {"INIFILE|C:\\f.ini", "INISECTION|C:\\f.ini|s", "REGKEY|"}},
        {WorkList::WithdrawKeyLayer, {"REGKEY|HKEY_CURRENT_USER\\Software\\K"}},
    };
    // The list's number is printed on failure, so a mismatch names the WorkList it came from.
    for (const Case& c : cases) EXPECT_EQ(w[c.list], c.items) << static_cast<int>(c.list);
    // Each SET_EXECUTION_DLL_NAME with a plain file name replaces the one before, so "ext.dll"
    // beats "first.dll". A name with a path part such as "..\evil.dll" neither replaces it nor is
    // lost: it goes to refusedDllNames.
    EXPECT_EQ(w.executionDllName, "ext.dll");
    EXPECT_EQ(w.refusedDllNames, TextList{"..\\evil.dll"});
}

// What a stopped uninstall noted in its script reads back as noted; notes that an installation
// wrote lines after (it redid what they say was done, and writes a blank line at least) count no
// more, but for a shared count lowered; malformed ones none.
TEST(UninstallScriptReader, EarlierRunsNotesCountOnlyAfterTheLastOtherLine) {
    // The file, layer and rename notes on void.dll come before the later "REMOVE_FILE(C:\P\y.dll)"
    // line, and blank.dll's note comes before the empty line, so all of them are dropped;
    // kept.dll's shared count is the exception. Everything after the empty line counts, except the
    // eight UNINSTALLED lines at the end. Those are malformed, with for example a negative count,
    // an empty path, a blank rename source, an unknown kind or no argument. Note lines come from
    // helpers such as FileDoneLine instead of being spelled out.
    const TextList lines = SplitLines(
        "PROG_NAME=P\r\n"
        "REMOVE_FILE(C:\\P\\x.dll);\r\n" +
        FileDoneLine("C:\\P\\void.dll") + LayerDoneLine("ENV|U|VOID", false, "") +
        RenameTakenLine("C:\\P\\void.dll", "C:\\P\\zk9.old") +
        SharedDoneLine("C:\\S\\kept.dll", 3) + "REMOVE_FILE(C:\\P\\y.dll);\r\n" +
        FileDoneLine("C:\\P\\blank.dll") + "\r\n" + LayerDoneLine("INI|C:\\a.ini|S|K", false, "") +
        LayerDoneLine("FILE|C:\\P\\x.dll", true, "C:\\P\\zk0.old") +
        SharedDoneLine("C:\\S\\c.dll", 2) + SharedDoneLine("C:\\S\\c.dll", 0) +
        FileDoneLine("C:\\P\\x.dll") + ServerDoneLine("C:\\P\\s.ocx") +
        FontDoneLine("C:\\P\\f.ttf") + RenameTakenLine("C:\\P\\x.dll", "C:\\P\\zk0.old") +
        RenameTakenLine("C:\\P\\zk1.tmp", "C:\\P\\x.dll") + RenameTakenLine("C:\\P\\gone.txt", "") +
        "UNINSTALLED(LAYER|2|C:\\x|FILE|C:\\bad);\r\n"
        "UNINSTALLED(LAYER|1|no thing);\r\n"
        "UNINSTALLED(SHARED|-1|C:\\bad);\r\n"
        "UNINSTALLED(SHARED|1|);\r\n"
        "UNINSTALLED(FILE|);\r\n"
        "UNINSTALLED(RENAME| |C:\\bad);\r\n"
        "UNINSTALLED(SOMETHING|C:\\bad);\r\n"
        "UNINSTALLED();\r\n");
    const UninstallWorkLists lists = ParseUninstallScript(lines);
    // UNINSTALLED notes go to their own list and never to File, so File holds just the two
    // REMOVE_FILE arguments.
    EXPECT_EQ(lists[WorkList::File], (TextList{"C:\\P\\x.dll", "C:\\P\\y.dll"}));
    const EarlierRun run = ParseEarlierRun(lists[WorkList::Uninstalled]);
    EXPECT_FALSE(run.FileDone("C:\\P\\void.dll"));
    EXPECT_FALSE(run.FileDone("C:\\P\\blank.dll"));
    EXPECT_FALSE(run.Layer("ENV|U|VOID"));
    // Lookups ignore case, so "c:\p\X.DLL" finds the note made for "C:\P\x.dll".
    EXPECT_TRUE(run.FileDone("c:\\p\\X.DLL"));
    // Layer keys match as whole text without regard to case. putBack reads false here because the
    // note was built with false and no state.
    const EarlierRun::LayerDone* ini = run.Layer("ini|c:\\A.INI|s|k");
    ASSERT_TRUE(ini);
    EXPECT_FALSE(ini->putBack);
    // The FILE layer was noted with true and a state path, and both read back unchanged.
    const EarlierRun::LayerDone* file = run.Layer("FILE|C:\\P\\x.dll");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->putBack);
    EXPECT_EQ(file->state, "C:\\P\\zk0.old");
    // A file named twice was lowered twice: the last count holds.
    ASSERT_TRUE(run.SharedCountOf("C:\\S\\C.DLL"));
    EXPECT_EQ(*run.SharedCountOf("C:\\S\\C.DLL"), 0u);
    // "C:\bad" appears only in refused SHARED notes, one with a negative count, so it has no count
    // at all.
    EXPECT_FALSE(run.SharedCountOf("C:\\bad"));
    // An installation that finds its line raises no count again: that note stays.
    ASSERT_TRUE(run.SharedCountOf("C:\\S\\kept.dll"));
    EXPECT_EQ(*run.SharedCountOf("C:\\S\\kept.dll"), 3u);
    // Two layers survive, the INI and FILE notes: the ENV note was overruled, and both LAYER lines
    // at the end are malformed. One file survives, x.dll, because void.dll and blank.dll were
    // overruled and "FILE|" names nothing.
    EXPECT_EQ(run.layers.size(), 2u);
    EXPECT_EQ(run.files.size(), 1u);
    // Server, font and file notes are kept apart: the server note on s.ocx does not make FileDone
    // true for it.
    EXPECT_TRUE(run.ServerDone("C:\\P\\S.OCX"));
    EXPECT_FALSE(run.FileDone("C:\\P\\s.ocx"));
    EXPECT_TRUE(run.FontDone("C:\\P\\f.ttf"));
    // Renames keep their order and keep a pair with an empty target. The void.dll rename was
    // overruled, and the RENAME line with a blank source is refused.
    const std::vector<std::pair<Text, Text>> renames = {{"C:\\P\\x.dll", "C:\\P\\zk0.old"},
                                                        {"C:\\P\\zk1.tmp", "C:\\P\\x.dll"},
                                                        {"C:\\P\\gone.txt", ""}};
    EXPECT_EQ(run.renames, renames);
}

// FormerStateOf turns KEEP_REG_KEY and the three RESTORE_*_VALUE lines into lookups. Registry
// records carry key, value name, type and comma-separated hex bytes. The first record for a value
// wins, so "Val" keeps type 2 and the first byte run, not the type-1 record after it. A blank
// KEEP_REG_KEY and a record with non-hex bytes ("zz") are left out.
TEST(UninstallScriptReader, RecordsOfWhatWasThereFirstOneWinsMalformedOnesLeftOut) {
    const FormerState former = FormerStateOf(ParseUninstallScript(
        SplitLines("KEEP_REG_KEY(HKEY_CURRENT_USER\\Software\\Other);\r\n"
                   "KEEP_REG_KEY(  );\r\n"
                   "RESTORE_REG_VALUE(|HKEY_CURRENT_USER\\Software\\Other|Val|2|6f,6c,64,00|);\r\n"
                   "RESTORE_REG_VALUE(|HKEY_CURRENT_USER\\Software\\Other|Val|1|6e,00|);\r\n"
                   "RESTORE_REG_VALUE(|HKEY_CURRENT_USER\\Software\\Other|Bad|1|zz|);\r\n"
                   "RESTORE_INI_VALUE(|C:\\u.ini|Solo|Only|75,73,65,72|);\r\n"
                   "RESTORE_INI_VALUE(|C:\\u.ini|Solo||75|);\r\n"
                   "RESTORE_ENVIRONMENT_VALUE(|RVHOME|User|1|68,6f,6d,65,00|);\r\n"
                   "RESTORE_ENVIRONMENT_VALUE(|RVHOME|System|x|00|);\r\n")));
    EXPECT_TRUE(former.KeyWasThere("HKEY_CURRENT_USER\\Software\\Other"));
    EXPECT_FALSE(former.KeyWasThere(""));
    const FormerRegValue* val = former.RegValue("HKEY_CURRENT_USER\\Software\\Other", "Val");
    ASSERT_NE(val, nullptr);
    EXPECT_EQ(val->type, 2u);
    // The hex bytes become raw bytes, and the trailing zero byte stays part of the data.
    EXPECT_EQ(val->data, std::string("old\0", 4));
    EXPECT_EQ(former.RegValue("HKEY_CURRENT_USER\\Software\\Other", "Bad"), nullptr);
    ASSERT_NE(former.IniValue("C:\\u.ini", "Solo", "Only"), nullptr);
    // An INI record has no type field; its bytes become the value text.
    EXPECT_EQ(former.IniValue("C:\\u.ini", "Solo", "Only")->value, "user");
    // The User record for RVHOME is kept, so the call with false finds it. The System record,
    // typed "x", is dropped, so the call with true finds nothing.
    ASSERT_NE(former.EnvValue("RVHOME", false), nullptr);
    EXPECT_EQ(former.EnvValue("RVHOME", true), nullptr);
}

// A plain file name has no path part: any '\' or '/', a drive colon or a UNC start is refused.
// Empty or blank names, ".." and names with ".." inside such as "x..dll" are refused too. Inner
// spaces and single dots pass.
TEST(UninstallScriptReader, OnlyPlainFileNamesNameTheLibraryOrTheUpdater) {
    for (const char* ok : {"ext.dll", "Auto Update.exe", "a.b.c"}) EXPECT_TRUE(IsPlainFileName(ok));
    for (const char* bad : {"", " ", "..", "..\\x.dll", "sub\\x.dll", "sub/x.dll", "C:x.dll",
                            "C:\\Windows\\x.dll", "\\\\srv\\s\\x.dll", "x..dll"})
        EXPECT_FALSE(IsPlainFileName(bad)) << bad;
}

// LongestFirst orders by length, longest first, and breaks ties by descending text: "C:\P\c",
// "C:\P\b" and "C:\P\A" all have six characters. Duplicates such as the two "C:\P" stay, and an
// empty list stays empty. A child path is always longer than its parent, so children come before
// parents.
TEST(UninstallOrder, DeepestFirstThenDescendingText) {
    const TextList in = {"C:\\P",    "C:\\P\\Sub\\Deep", "C:\\P\\Sub", "C:\\P\\b",
                         "C:\\P\\A", "C:\\P\\c",         "C:\\P"};
    const TextList expected = {"C:\\P\\Sub\\Deep", "C:\\P\\Sub", "C:\\P\\c", "C:\\P\\b",
                               "C:\\P\\A",         "C:\\P",      "C:\\P"};
    EXPECT_EQ(LongestFirst(in), expected);
    EXPECT_TRUE(LongestFirst({}).empty());
}

TEST(UninstallOrder, PathsOfAnyLengthSortByLength) {
    // A four-digit length prefix would put a 10,000-character entry among the short ones.
    const Text longPath = "C:\\" + Text(10000, 'x');
    const Text longer = "C:\\" + Text(12345, 'a');
    const TextList in = {"C:\\a", longPath, "C:\\" + Text(999, 'z'), longer, "C:\\a\\b"};
    const TextList out = LongestFirst(in);
    ASSERT_EQ(out.size(), in.size());
    EXPECT_EQ(out[0], longer);
    EXPECT_EQ(out[1], longPath);
    // The lengths here are 12,348, 10,003, 1,002, 6 and 4, so the two long entries must lead. The
    // loop checks that no entry is longer than the one before it.
    for (size_t i = 1; i < out.size(); ++i) EXPECT_GE(out[i - 1].size(), out[i].size());
}

// The input is 200,000 paths spread over 500 folders. Only the size is asserted, so a slow sort
// shows up only in the test's run time.
TEST(UninstallOrder, LargeListsSortQuickly) {
    TextList in;
    for (int i = 0; i < 200000; ++i)
        in.push_back("C:\\P\\d" + IntToStr(i % 500) + "\\f" + IntToStr(i));
    const TextList out = LongestFirst(in);
    EXPECT_EQ(out.size(), in.size());
}

// The first list protects a folder's contents and its ancestors, the second blocks just the
// folder, and the third only excuses failures. Matching is by text prefix without regard to case,
// so "C:\DataFiles\y.txt" counts as inside "C:\Data". Ancestors of a protected folder, up to "C:\"
// and "C:", cannot be removed as folders, but files in them can. "C:\P" from the second list
// blocks only that folder, not its files or its subfolder.
TEST(ProtectionFilters, DontRemoveDirProtectsContentsAndAncestors) {
    const ProtectionLists p =
        MakeProtectionLists({"C:\\Data", "", "  "}, {"C:\\P", ""}, {"C:\\Keep\\Sub", ""});
    struct Case {
        const char* path;
        bool fileRemovable;
        bool dirRemovable;
    };
    const Case cases[] = {
        {"C:\\Data\\x.txt", false, false},
        {"C:\\DataFiles\\y.txt", false, false},
        {"c:\\data", false, false},
        {"C:\\Data\\Sub", false, false},
        {"C:\\", true, false},
        {"C:", true, false},
        {"C:\\P", true, false},
        {"C:\\P\\Sub", true, true},
        {"C:\\Other\\z.txt", true, true},
        {"D:\\Data", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFileRemovable(p, c.path), c.fileRemovable) << c.path;
        EXPECT_EQ(IsDirRemovable(p, c.path), c.dirRemovable) << c.path;
    }
}

// An empty entry would be a prefix of every path; here it protects nothing and excuses nothing.
TEST(ProtectionFilters, EmptyEntriesProtectNothing) {
    const ProtectionLists p = MakeProtectionLists({""}, {""}, {""});
    EXPECT_TRUE(IsFileRemovable(p, "C:\\P\\x.txt"));
    EXPECT_TRUE(IsDirRemovable(p, "C:\\P"));
    EXPECT_FALSE(IsDirFailureExcused(p, "C:\\P"));
}

// HoldsProtectedDir is true for a protected folder and every folder above it, so a forced removal
// of "C:\P" has to spare "C:\P\UserData". IsInProtectedDir is true only below a protected folder.
TEST(ProtectionFilters, ForcedRemovalKeepsProtectedSubtrees) {
    const ProtectionLists p = MakeProtectionLists({"C:\\P\\UserData"}, {}, {});
    EXPECT_TRUE(HoldsProtectedDir(p, "C:\\P"));
    EXPECT_TRUE(HoldsProtectedDir(p, "C:\\P\\UserData"));
    EXPECT_FALSE(HoldsProtectedDir(p, "C:\\Q"));
    EXPECT_TRUE(IsInProtectedDir(p, "C:\\P\\UserData\\Deep"));
    EXPECT_FALSE(IsInProtectedDir(p, "C:\\P"));
}

// An excused failure covers the AVOID_ERR folder and its ancestors in any case, but not folders
// beneath it or unrelated ones.
TEST(ProtectionFilters, AvoidErrExcusesTheFolderAndItsAncestors) {
    const ProtectionLists p = MakeProtectionLists({}, {}, {"C:\\P\\Sub"});
    EXPECT_TRUE(IsDirFailureExcused(p, "C:\\P\\Sub"));
    EXPECT_TRUE(IsDirFailureExcused(p, "c:\\p"));
    EXPECT_FALSE(IsDirFailureExcused(p, "C:\\P\\Sub\\Deep"));
    EXPECT_FALSE(IsDirFailureExcused(p, "C:\\Q"));
}

// Only real ancestors of own are returned. "C:\Zk\Vend" is a text prefix but not a folder above
// own, so it is skipped, and so are own itself, its "Bin" child, the drive root and "". The
// trailing backslash is cut, so "c:\zk\vendor\" and "C:\Zk\Vendor" are one folder, and its first
// spelling is kept. The result runs deepest first.
TEST(ProtectionFilters, RemoveDirsAboveTheOwnFolderAreLeftForTheBatchDeepestFirst) {
    const Text own = "C:\\Zk\\Vendor\\Product";
    const TextList dirs = {"C:\\Zk",
                           "c:\\zk\\vendor\\",
                           own,
                           "C:\\Zk\\Vendor",
                           "C:\\Zk\\Vend",
                           "C:\\Zk\\Vendor\\Product\\Bin",
                           "C:\\",
                           ""};
    EXPECT_EQ(RemoveDirsAboveOwnDir(MakeProtectionLists({}, {}, {}), dirs, own),
              (TextList{"c:\\zk\\vendor", "C:\\Zk"}));
    // A protected folder below, or the folder itself kept: it stays, and so do those above.
    EXPECT_EQ(RemoveDirsAboveOwnDir(MakeProtectionLists({}, {"C:\\Zk\\Vendor"}, {}), dirs, own),
              (TextList{"C:\\Zk"}));
    // With the vendor folder blocked by the second list, only "C:\Zk" is returned. With
    // "C:\Zk\Vendor\Data" protected, both Vendor and Zk are its ancestors, so nothing is returned.
    EXPECT_EQ(
        RemoveDirsAboveOwnDir(MakeProtectionLists({"C:\\Zk\\Vendor\\Data"}, {}, {}), dirs, own),
        TextList{});
}

// The roots alone, their Software and Microsoft\Windows chains and well-known shared keys are
// refused in any case and with doubled or trailing backslashes. A product's keys one step further
// down, such as Uninstall\Demo or its own service, may be deleted. A key without a root is read as
// the current user's, so "Software" alone is refused.
TEST(ProtectionFilters, RegistryKeysThatNoUninstallLineMayDelete) {
    struct Case {
        const char* path;
        bool refused;
    };
    const Case cases[] = {
        {"", true},
        {"HKEY_CURRENT_USER\\", true},
        {"HKEY_CURRENT_USER\\\\\\", true},
        {"HKEY_CURRENT_USER", true}, // a subkey "HKEY_CURRENT_USER" of the current user
        {"HKEY_CURRENT_USER\\Software", true},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\", true},
        {"Software", true},
        {"Software\\Microsoft", true},
        {"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows", true},
        {"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion", true},
        {"hkey_local_machine\\software\\microsoft\\windows\\currentversion\\uninstall", true},
        {"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths", true},
        {"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs\\", true},
        {"HKEY_LOCAL_MACHINE\\Software\\\\Microsoft\\Windows\\CurrentVersion\\Uninstall", true},
        {"HKEY_CLASSES_ROOT\\CLSID", true},
        {"HKEY_CURRENT_USER\\Software\\Classes", true},
        {"HKEY_USERS\\.DEFAULT", true},
        {"HKEY_USERS\\S-1-5-21-1\\Software", true},
        {"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services", true},
        {"HKEY_CURRENT_CONFIG\\Software", true},
        {"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo",
         false},
        {"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\d.exe",
         false},
        {"HKEY_CURRENT_USER\\Software\\Maker", false},
        {"HKEY_CURRENT_USER\\Software\\Maker\\Product", false},
        {"HKEY_USERS\\S-1-5-21-1\\Software\\Maker", false},
        {"HKEY_CLASSES_ROOT\\CLSID\\{0}", false},
        {"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\DemoSvc", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsProtectedRegistryKey(c.path), c.refused) << c.path;
}

namespace {

// Every spelling of one key that reaches the same key: upper and lower case, a trailing and
// doubled backslashes.
TextList SpellingsOf(const Text& key) {
    // Each backslash becomes two, and two more are added at the end. For "Ab\C" the spellings are
    // "Ab\C", "AB\C", "ab\c", "Ab\C\" and "Ab\\C\\".
    Text doubled;
    for (char c : key) doubled += c == '\\' ? Text("\\\\") : Text(1, c);
    return {key, UpperCase(key), LowerCase(key), key + "\\", doubled + "\\\\"};
}

// The key and every key above it, down to one component below the root.
TextList KeyAndParents(Text key) {
    TextList all = {key};
    // erase(cut) shortens key in place and returns it, so each pass pushes the next parent.
    // "Software\Classes\CLSID" adds "Software\Classes" and then "Software"; that has no backslash
    // left, so the loop ends.
    for (size_t cut; (cut = key.rfind('\\')) != Text::npos;) all.push_back(key.erase(cut));
    return all;
}

} // namespace

TEST(ProtectionFilters, SharedKeysAndTheirParentsStayProductKeysGo) {
    // cv is the common prefix of the Windows keys under either root.
    const Text cv = "Software\\Microsoft\\Windows\\CurrentVersion";
    // Keys Windows shares between products, in the form either root has them.
    const TextList shared = {
        cv + "\\Run",
        cv + "\\RunOnce",
        cv + "\\Explorer\\Shell Folders",
        cv + "\\Uninstall",
        cv + "\\App Paths",
        cv + "\\App Management\\ARPCache",
        "Control Panel\\Desktop",
        "Environment",
        "Software\\Policies\\Microsoft",
        "Software\\Classes\\CLSID",
        "Software\\Classes\\Interface",
        "Software\\Classes\\TypeLib",
        "Software\\Classes\\AppID",
        "Software\\Classes\\*\\shellex\\ContextMenuHandlers",
        "Software\\Classes\\Folder\\shell",
        "Software\\Classes\\txtfile",
        "Software\\Wow6432Node",
        "System\\CurrentControlSet\\Services",
        "System\\CurrentControlSet\\Services\\EventLog\\Application",
        "System\\CurrentControlSet\\Control\\Session Manager",
    };
    // Each of the 20 shared keys and each of its parents must be refused under both roots and in
    // all five spellings.
    for (const Text& key : shared)
        for (const Text& inRoot : KeyAndParents(key))
            for (const char* root : {"HKEY_LOCAL_MACHINE\\", "HKEY_CURRENT_USER\\"})
                for (const Text& spelling : SpellingsOf(root + inRoot))
                    EXPECT_TRUE(IsProtectedRegistryKey(spelling)) << spelling;

    // sid names one user hive under HKEY_USERS. The list checks it alone, with shared keys below
    // it, and in its "_Classes" form.
    const Text sid = "HKEY_USERS\\S-1-5-21-1004336348-1177238915-682003330-1000";
    // The same shared keys through their other names.
    const TextList aliases = {
        "HKEY_CLASSES_ROOT",
        "HKEY_CLASSES_ROOT\\CLSID",
        "HKEY_CLASSES_ROOT\\Wow6432Node\\CLSID",
        "HKEY_CLASSES_ROOT\\*",
        "HKEY_CLASSES_ROOT\\Directory\\Background\\shellex\\ContextMenuHandlers",
        "HKEY_CLASSES_ROOT\\.txt",
        "HKEY_CLASSES_ROOT\\exefile\\shell",
        "HKEY_LOCAL_MACHINE\\Software\\Classes",
        "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Classes\\CLSID",
        "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432NODE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN\\",
        "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Microsoft",
        "HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services",
        "HKEY_LOCAL_MACHINE\\system\\controlset002\\services\\eventlog",
        "HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Control",
        "HKEY_LOCAL_MACHINE\\SYSTEM\\Select",
        "HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System",
        "HKEY_CURRENT_CONFIG\\System\\CurrentControlSet",
        "HKEY_CURRENT_CONFIG\\Software",
        "HKEY_CURRENT_CONFIG\\Software\\Microsoft\\Windows",
        "HKEY_USERS",
        sid,
        sid + "\\Software",
        sid + "\\" + cv + "\\Run",
        sid + "\\Control Panel\\Desktop\\",
        sid + "_Classes",
        sid + "_Classes\\CLSID",
        "HKEY_USERS\\.DEFAULT\\Environment",
        "HKEY_LOCAL_MACHINE\\\\Software\\\\\\Microsoft\\Windows\\CurrentVersion\\Run",
        "HKEY_CURRENT_USER\\Printers\\Settings",
        "HKEY_CURRENT_USER\\Keyboard Layout\\Preload",
        "Control Panel\\Desktop", // no root: the current user's
        "Software\\Classes\\CLSID",
    };
    // Besides the two main roots, shared keys must be caught through HKEY_CLASSES_ROOT,
    // Wow6432Node, numbered ControlSet keys, HKEY_CURRENT_CONFIG and HKEY_USERS names.
    for (const Text& key : aliases) EXPECT_TRUE(IsProtectedRegistryKey(key)) << key;

    // What a product's own uninstallation must still remove.
    const TextList own = {
        cv + "\\Uninstall\\Demo",
        cv + "\\Uninstall\\{6F9619FF-8B86-D011-B42D-00C04FC964FF}\\Sub",
        cv + "\\App Paths\\demo.exe",
        cv + "\\App Management\\ARPCache\\Demo",
        cv + "\\Explorer\\FileExts\\.demo",
        "Software\\Classes\\.demo",
        "Software\\Classes\\Demo.Document",
        "Software\\Classes\\Demo.Document\\shell\\open\\command",
        "Software\\Classes\\CLSID\\{6F9619FF-8B86-D011-B42D-00C04FC964FF}",
        "Software\\Classes\\TypeLib\\{6F9619FF-8B86-D011-B42D-00C04FC964FF}",
        "Software\\Classes\\AppID\\{6F9619FF-8B86-D011-B42D-00C04FC964FF}",
        "Software\\Classes\\Interface\\{6F9619FF-8B86-D011-B42D-00C04FC964FF}",
        "Software\\Classes\\*\\shellex\\ContextMenuHandlers\\DemoMenu",
        "Software\\Classes\\Folder\\shell\\DemoVerb",
        "Software\\Classes\\txtfile\\shell\\DemoVerb",
        "System\\CurrentControlSet\\Services\\DemoSvc",
        "System\\CurrentControlSet\\Services\\EventLog\\Application\\Demo",
        "Software\\DemoCo",
        "Software\\DemoCo\\Demo",
        "Software\\DemoCo\\Demo\\1.0",
        "Software\\Wow6432Node\\DemoCo\\Demo",
        "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo",
    };
    // A product's keys below shared ones stay deletable in every spelling, so refusal stops at the
    // shared key and does not spread to what lies beneath it.
    for (const Text& key : own)
        for (const char* root : {"HKEY_LOCAL_MACHINE\\", "HKEY_CURRENT_USER\\"})
            for (const Text& spelling : SpellingsOf(root + key))
                EXPECT_FALSE(IsProtectedRegistryKey(spelling)) << spelling;
    const TextList ownAliases = {
        "HKEY_CLASSES_ROOT\\.demo",
        "hkey_classes_root\\demo.document\\",
        "HKEY_CLASSES_ROOT\\CLSID\\{6F9619FF-8B86-D011-B42D-00C04FC964FF}\\InprocServer32",
        "HKEY_CLASSES_ROOT\\Wow6432Node\\CLSID\\{6F9619FF-8B86-D011-B42D-00C04FC964FF}",
        "HKEY_CLASSES_ROOT\\Directory\\shell\\DemoVerb",
        "HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\DemoSvc",
        "HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet003\\Services\\DemoSvc\\Parameters",
        "HKEY_CURRENT_CONFIG\\Software\\DemoCo",
        sid + "\\Software\\DemoCo\\Demo",
        sid + "\\" + cv + "\\Uninstall\\Demo",
        sid + "_Classes\\.demo",
        "HKEY_USERS\\.DEFAULT\\Software\\DemoCo",
        "Software\\DemoCo\\Demo", // no root: the current user's
        "HKEY_LOCAL_MACHINE\\DemoTop\\Demo",
        "HKEY_DYN_DATA\\DemoCo\\Demo",
    };
    // The same holds through alias roots, numbered ControlSet keys and a path without a root. It
    // also holds for keys outside any shared branch, such as under HKEY_DYN_DATA.
    for (const Text& key : ownAliases) EXPECT_FALSE(IsProtectedRegistryKey(key)) << key;
}

// IsRefusedRegistryRow splits a '|'-separated row; the second field is the key and the sixth the
// uninstall action. Only "Remove Key", in any case, on a protected key is refused, and the empty
// key counts as protected. "Remove Value" and plain "Remove" are not key removals. "Remove Key" in
// the fifth field, where "Create" normally stands, does not count.
TEST(ProtectionFilters, RemoveKeyRowsOfSharedKeysAreRefused) {
    struct Case {
        const char* row;
        bool refused;
    };
    const Case cases[] = {
        {"|HKEY_CURRENT_USER\\Software|||Create|Remove Key|String|", true},
        {"||||Create|remove key|String|", true},
        {"|HKEY_CURRENT_USER\\Software\\Maker|||Create|Remove Key|String|", false},
        {"|HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run|||Create|"
         "Remove Key|String|",
         true},
        {"|hkey_classes_root\\clsid\\|||Create|Remove Key|String|", true},
        {"|HKEY_CLASSES_ROOT\\Demo.Document|||Create|Remove Key|String|", false},
        {"|HKEY_CURRENT_USER\\Software|v||Create|Remove Value|String|", false},
        {"|HKEY_CURRENT_USER\\Software|v||Create|Remove|String|", false},
        {"|HKEY_CURRENT_USER\\Software|v|d|Remove Key|Create|String|", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsRefusedRegistryRow(c.row), c.refused) << c.row;
}

// MakeConfirmText replaces every PROG_NAME in the text with the name, and a PROG_NAME inside the
// name is not replaced again. A text without PROG_NAME gets " <b>", the name and "?</b>" appended,
// which for empty input leaves " <b>?</b>".
TEST(UninstallTexts, ConfirmTextGetsTheProductName) {
    struct Case {
        const char* text;
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {"Are you sure you want to uninstall the program", "Demo",
         "Are you sure you want to uninstall the program <b>Demo?</b>"},
        {"Remove PROG_NAME and PROG_NAME data?", "Demo", "Remove Demo and Demo data?"},
        {"Remove PROG_NAME?", "X PROG_NAME", "Remove X PROG_NAME?"},
        {"", "", " <b>?</b>"},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeConfirmText(c.text, c.name), c.shown) << c.text;
}

// A header is a blank line plus the title with a trailing space. An item line starts with a tab,
// gains a "*" in front when the flag is false, and ends with a space. A log line ends in CRLF.
TEST(UninstallTexts, MemoAndLogLines) {
    EXPECT_EQ(MemoHeaderLines("REMOVE FILES"), (TextList{"", "REMOVE FILES "}));
    EXPECT_EQ(MemoItemLine("C:\\a.txt", true), "\tC:\\a.txt ");
    EXPECT_EQ(MemoItemLine("C:\\a.txt", false), "*\tC:\\a.txt ");
    EXPECT_EQ(LogLine("C:\\a.txt"), "C:\\a.txt\r\n");
}

// Counters are given in the order registry, ini, association, dirs, files, execute. Each nonzero
// count adds its sentence whatever its size. Registry, INI and association sentences close with
// "handle", directories and files with "remove", and execute with "perform". Groups are joined by
// two markup breaks, and all zero gives "". The "\\n" in these texts is markup, not a newline.
TEST(UninstallTexts, SummaryPartsInOrderEachWithItsClosingSentence) {
    const Text reg = "UnInstall was unable to handle one or more Registry keys\\\\n";
    const Text ini = "UnInstall was unable to handle one or more IniFile entries\\\\n";
    const Text assoc = "UnInstall was unable to handle one or more File Association entries\\\\n";
    const Text dirs = "UnInstall was unable to remove one or more Directories\\\\n";
    const Text files = "UnInstall was unable to remove one or more Files\\\\n";
    const Text exec = "UnInstall was unable to execute one or more operations\\\\n";
    const Text endA = "\\\\nTo complete the UnInstall operation, Please handle them manually.";
    const Text endB = "\\\\nTo complete the UnInstall operation, Please remove them manually.";
    const Text endC = "\\\\nTo complete the UnInstall operation, Please perform them manually.";
    struct Case {
        RemovalCounters c;
        Text message;
    };
    const Case cases[] = {
        {{}, ""},
        {{1, 0, 0, 1, 0, 0}, reg + endA + "\\\\n\\\\n" + dirs + endB},
        {{2, 3, 4, 0, 0, 0}, reg + ini + assoc + endA},
        {{0, 0, 0, 5, 6, 0}, dirs + files + endB},
        {{0, 0, 0, 0, 1, 0}, files + endB},
        {{0, 0, 0, 0, 0, 1}, exec + endC},
        {{0, 1, 0, 0, 0, 1}, ini + endA + "\\\\n\\\\n" + exec + endC},
        {{1, 1, 1, 1, 1, 1},
         reg + ini + assoc + endA + "\\\\n\\\\n" + dirs + files + endB + "\\\\n\\\\n" + exec +
             endC},
    };
    // ParseMessageMarkup turns each markup break into CRLF, so a sentence's ending break and the
    // closing's leading break make a blank line.
    for (const Case& c : cases) EXPECT_EQ(SummaryMessage(c.c), c.message);
    // As the box shows it: the markup's breaks become real ones.
    EXPECT_EQ(ParseMessageMarkup(SummaryMessage({0, 0, 0, 0, 1, 0})).plain,
              "UnInstall was unable to remove one or more Files\r\n\r\n"
              "To complete the UnInstall operation, Please remove them manually.");
}

// A file left to the next start is no failure: the box says that a restart finishes the
// uninstall, after the parts of what failed, in the words of the others.
TEST(UninstallTexts, ARestartFinishesTheUninstall) {
    // The restart group comes after every failure group. AnyFailed ignores the restart count, so
    // an uninstall that finishes at restart reports no failure.
    const Text restart = "UnInstall will remove one or more Files when Windows restarts\\\\n"
                         "\\\\nTo complete the UnInstall operation, Please restart Windows.";
    RemovalCounters atRestart;
    atRestart.restart = 2;
    EXPECT_EQ(SummaryMessage(atRestart), restart);
    EXPECT_FALSE(AnyFailed(atRestart));
    RemovalCounters alsoFailed = atRestart;
    alsoFailed.files = 1;
    EXPECT_EQ(SummaryMessage(alsoFailed),
              "UnInstall was unable to remove one or more Files\\\\n"
              "\\\\nTo complete the UnInstall operation, Please remove them manually.\\\\n\\\\n" +
                  restart);
    EXPECT_TRUE(AnyFailed(alsoFailed));
    EXPECT_FALSE(AnyFailed({}));
}

TEST(UninstallTexts, SelfDeleteBatchRetriesUntilTheExeIsGone) {
    // With four arguments the retry limit is 30. The batch deletes the exe until it is gone,
    // counting tries and waiting between them by pinging the local host twice, and after 30 tries
    // it goes on anyway. RD without /S removes only an empty folder, and the batch deletes itself
    // last.
    const Text bat = SelfDeleteBatchText("C:\\Program Files\\Demo\\UnInstall.exe",
                                         "C:\\Program Files\\Demo", "C:\\Temp\\_DEL_ME_.BAT", true);
    const Text expected = "@ECHO OFF\r\n"
                          "SET /A ZK_TRY=0\r\n"
                          ":START\r\n"
                          "DEL /F \"C:\\Program Files\\Demo\\UnInstall.exe\" >NUL 2>NUL\r\n"
                          "IF NOT EXIST \"C:\\Program Files\\Demo\\UnInstall.exe\" GOTO GONE\r\n"
                          "SET /A ZK_TRY=ZK_TRY+1\r\n"
                          "IF %ZK_TRY% GEQ 30 GOTO GONE\r\n"
                          "PING -n 2 127.0.0.1 >NUL\r\n"
                          "GOTO START\r\n"
                          ":GONE\r\n"
                          "RD \"C:\\Program Files\\Demo\" >NUL 2>NUL\r\n"
                          "DEL \"C:\\Temp\\_DEL_ME_.BAT\" >NUL 2>NUL\r\n";
    EXPECT_EQ(bat, expected);
}

TEST(UninstallTexts, SelfDeleteBatchRemovesTheParentsAfterTheFolderOnlyWithIt) {
    const TextList parents = {"C:\\Zk\\Vendor", "C:\\Zk 100%"};
    // The parent folders are removed after the program folder, in the order given, and only when
    // the fourth argument is true. A '%' in their names is doubled to "%%" so cmd does not read it
    // as a variable. With false, no RD line appears at all, even with parents given.
    const Text bat = SelfDeleteBatchText("C:\\Zk\\Vendor\\P\\U.exe", "C:\\Zk\\Vendor\\P",
                                         "C:\\T\\_DEL_ME_.BAT", true, 30, parents);
    EXPECT_NE(bat.find("RD \"C:\\Zk\\Vendor\\P\" >NUL 2>NUL\r\n"
                       "RD \"C:\\Zk\\Vendor\" >NUL 2>NUL\r\n"
                       "RD \"C:\\Zk 100%%\" >NUL 2>NUL\r\n"
                       "DEL \"C:\\T\\_DEL_ME_.BAT\""),
              Text::npos)
        << bat;
    EXPECT_EQ(SelfDeleteBatchText("C:\\Zk\\Vendor\\P\\U.exe", "C:\\Zk\\Vendor\\P",
                                  "C:\\T\\_DEL_ME_.BAT", false, 30, parents)
                  .find("RD "),
              Text::npos);
}

TEST(UninstallTexts, SelfDeleteBatchDoublesPercentAndKeepsFolderWhenAsked) {
    // Doubling applies to every path in the batch, the exe and the batch's own path alike. "&" and
    // parentheses stay as they are inside the quotes. The fifth argument sets the try limit, here
    // 5.
    const Text bat = SelfDeleteBatchText("C:\\A %x% & (b)\\U.exe", "C:\\A %x% & (b)",
                                         "C:\\T%\\_DEL_ME_.BAT", false, 5);
    EXPECT_NE(bat.find("DEL /F \"C:\\A %%x%% & (b)\\U.exe\""), Text::npos);
    EXPECT_NE(bat.find("IF %ZK_TRY% GEQ 5 GOTO GONE"), Text::npos);
    EXPECT_EQ(bat.find("RD "), Text::npos);
    EXPECT_NE(bat.find("DEL \"C:\\T%%\\_DEL_ME_.BAT\""), Text::npos);
}
