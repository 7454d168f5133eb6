// The changes after the copy: shortcut lines (links made or not, folders made here or found),
// the rows and what they log, an environment row that changed nothing, COM servers, fonts
// with a window that does not answer, the user-information key and the script's own lines.
// The shortcut writer is stood in for by one that writes marker files into scratch folders.
#include "SPostCopy.h"

#include "Common.h"
#include "RegOp.h"
#include "RegSvr.h"
#include "SScriptRead.h"
#include "TestEnv.h"
#include "UnRemove.h"
#include "UnScript.h"
#include "UtilPlus.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace zk;

namespace {

// A target folder, the script, the writer and the host; every log line kept.
struct Installation {
    // The scratch folder and, inside it, the "Program Dir" folder that stands as the
    // installation's target. The destructor removes the whole scratch folder.
    Text root, target;
    TScript script;
    // Held by pointer so the host can point at it and the destructor can close it before the
    // scratch folder goes.
    std::unique_ptr<TUninstallWriter> writer;
    InstallHost host;
    // Every line the code under test passes to host.addSetupLogLine, in order. Logged and the
    // tests' direct comparisons read it.
    TextList log;

    // The target folder must exist and the script must be read before the host is wired to them.
    // SetInstallFolders makes the target stand for all three folders.
    Installation(const Text& name, const Text& scriptText) {
        root = zktest::ScratchDir(name);
        target = root + "\\Program Dir";
        CreateDirectoryA(target.c_str(), nullptr);
        ReadScriptText(script, scriptText, {});
        SetInstallFolders(target, target, target);
        const Text path = target + "\\UnInstall.txt";
        // The lambda copies path, so the writer still finds its file after the constructor's local
        // is gone.
        writer = std::make_unique<TUninstallWriter>(true, false, [path] { return path; });
        host.script = &script;
        host.uninstall = writer.get();
        host.targetDir = host.sharedDir = host.auxiliaryDir = target;
        // The lambda holds this, so a copy of host, as the environment test makes, still logs into
        // this object's list.
        host.addSetupLogLine = [this](const Text& line) { log.push_back(line); };
    }
    // The writer goes first so its file is closed before RemoveScratch deletes the folder holding
    // it.
    ~Installation() {
        writer.reset();
        zktest::RemoveScratch(root);
    }
    // Closes the writer before reading so that everything written reaches the file. A file ending
    // in a line break gives an empty last element, as the expected lists with a trailing "" show.
    TextList Lines() {
        writer->Close();
        return SplitLines(zktest::ReadBytes(writer->Path()));
    }
    // Matches whole lines only, so a line must be given exactly as logged, leading spaces
    // included.
    bool Logged(const Text& line) const {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

} // namespace

// An existing file or folder, a web or mail address in any case, or a bare program name with or
// without arguments passes. An empty text, a missing full path or a bare word without an extension
// does not.
TEST(PostCopy, LinkTargetsAndWindowStates) {
    const Text dir = zktest::ScratchDir("postcopy_targets");
    zktest::WriteBytes(dir + "\\app.bin", "x");
    struct Case {
        Text target;
        bool valid;
    };
    const Case cases[] = {
        {"", false},
        {dir + "\\app.bin", true},
        {dir, true},
        {"http://example.com", true},
        {"WWW.example.com", true},
        {"MAILTO:a@b.c", true},
        {"notepad.exe", true},
        {"NOTEPAD.EXE /x", true},
        {dir + "\\missing.exe", false},
        {"readme", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsLinkTargetValid(c.target), c.valid) << c.target;
    // These are the ShowWindow commands for normal, minimized without activation and maximized.
    // The lower-case "maximized" shows that names match case-sensitively and that any other text
    // falls back to a normal window.
    EXPECT_EQ(WindowStateToShowCmd("Normal Window"), 1);
    EXPECT_EQ(WindowStateToShowCmd("Minimized"), 7);
    EXPECT_EQ(WindowStateToShowCmd("Maximized"), 3);
    EXPECT_EQ(WindowStateToShowCmd("maximized"), 1);
    zktest::RemoveScratch(dir);
}

// The script asks for the main link, five items and an auto-update link. Missing's target does not
// exist and Broken's link is not written, so neither gets an undo line.
TEST(PostCopy, ShortcutLinesForLinksMadeAndFoldersMadeHere) {
    Installation inst(
        "postcopy_links",
        "SET_PROG_NAME(Demo)\r\n"
        "SET_PROG_EXE_NAME(<InstallDir>demo.exe)\r\n"
        "SET_START_PROGRAM_LINK_NAME(Demo)\r\n"
        "SET_START_PROGRAM_LINK_FOLDER(Demo Group)\r\n"
        "SET_START_PROGRAM_LINK_RUN(Maximized)\r\n"
        "SET_FORCE_REMOVE_SHORTCUT_FOLDER(1)\r\n"
        "SET_START_PROGRAM_LINK_ITEM(Readme|<InstallDir>readme.txt|Docs/Deep||||||)\r\n"
        "SET_START_PROGRAM_LINK_ITEM(Web|www.example.com|<Desktop>||||||)\r\n"
        "SET_START_PROGRAM_LINK_ITEM(Broken|<InstallDir>demo.exe|||||||)\r\n"
        "SET_START_PROGRAM_LINK_ITEM(Missing|C:\\nowhere\\x.exe|||||||)\r\n"
        "SET_START_PROGRAM_LINK_ITEM(Own|<InstallDir>demo.exe|\\Existing Group||||||)\r\n"
        "SET_RUN_AUTO_UPDATE_AT_STARTUP(1)\r\n"
        "SET_AUTO_UPDATE_EXE_FILE_NAME(update.exe)\r\n");
    // The items' targets must exist on disk, since IsLinkTargetValid rejects a missing full path.
    for (const char* f : {"demo.exe", "readme.txt", "update.exe"})
        zktest::WriteBytes(inst.target + "\\" + f, "x");
    const Text shell = inst.root + "\\Shell";
    CreateDirectoryA(shell.c_str(), nullptr);
    // Shell folders by location number: 0 is Desktop, 3 Startup and 5 SendTo, while 4 names the
    // shell folder itself.
    const char* folders[] = {"Desktop", "Start Menu", "Programs",    "Startup",
                             "",        "SendTo",     "Quick Launch"};
    for (const char* f : folders) CreateDirectoryA((shell + "\\" + f).c_str(), nullptr);
    const Text programs = shell + "\\Programs", desktop = shell + "\\Desktop";
    // Made before the run, so the run treats it as a folder that was there and writes lines that
    // keep it.
    CreateDirectoryA((programs + "\\Existing Group").c_str(), nullptr);

    std::vector<LinkRequest> made;
    PostCopyHost post;
    post.programGroup = "Demo Group";
    post.desktop = {true, "Demo Desk"};
    post.sendTo = {true, "Broken Send"};
    post.startMenu = {false, "Not Ticked"};
    // Every location resolves below the scratch shell folder, whatever the bool says.
    post.shellFolder = [&](int location, bool) { return shell + "\\" + folders[location]; };
    post.createLink = [&](const LinkRequest& r) {
        made.push_back(r);
        Text folder = shell + "\\" + folders[r.location];
        if (!r.subFolder.empty()) {
            const Text sub = ReplaceAll(r.subFolder, "/", "\\");
            // Makes each parent first. For "Demo Group\Docs\Deep" it makes "Demo Group" and "Demo
            // Group\Docs" here, and the full path just after.
            for (size_t p = sub.find('\\'); p != Text::npos; p = sub.find('\\', p + 1))
                CreateDirectoryA((folder + "\\" + sub.substr(0, p)).c_str(), nullptr);
            folder += "\\" + sub;
            CreateDirectoryA(folder.c_str(), nullptr);
        }
        if (r.name.find("Broken") != Text::npos) return folder; // not made
        const Text path = folder + "\\" + r.name + (r.target.find("www.") == 0 ? ".url" : ".lnk");
        zktest::WriteBytes(path, "link");
        return path;
    };
    Text postCommand;
    post.setPostSetupCommand = [&](const Text& c) { postCommand = c; };
    TOriginalInfoFile info;
    ASSERT_TRUE(CreateShortcuts(inst.host, post, info));

    const Text group = programs + "\\Demo Group";
    // Shortcut folder removal is forced here, so a folder a link was made in gets
    // FORCE_REMOVE_FOLDER and each parent made by the run a plain REMOVE_FOLDER. The desktop gets
    // no folder line.
    const TextList expected = {
        "REMOVE_FILE(" + group + "\\Demo.lnk);",
        "FORCE_REMOVE_FOLDER(" + group + ");",
        "REMOVE_FILE(" + group + "\\Docs\\Deep\\Readme.lnk);",
        "FORCE_REMOVE_FOLDER(" + group + "\\Docs\\Deep);",
        "REMOVE_FOLDER(" + group + "\\Docs);",
        "REMOVE_FOLDER(" + group + ");",
        "REMOVE_FILE(" + desktop + "\\Web.url);",
        "REMOVE_FILE(" + programs + "\\Existing Group\\Own.lnk);",
        "DONT_REMOVE_JUST_DIR(" + programs + "\\Existing Group);", // there before: it stays,
        "AVOID_ERR_REMOVE_DIR(" + programs + "\\Existing Group);", // and keeps no folder above
        "REMOVE_FILE(" + desktop + "\\Demo Desk.lnk);",
        "REMOVE_FILE(" + shell + "\\Startup\\Demo - Auto Update.lnk);",
    };
    EXPECT_EQ(inst.Lines(), expected);

    // The eight requests are the main link, Readme, Web, Broken, Own, the desktop and SendTo boxes
    // and the auto-update link. Missing fails the target check and the Start Menu box is not
    // ticked.
    ASSERT_EQ(made.size(), 8u) << "no link for an invalid target or an unticked box";
    EXPECT_EQ(made[0].subFolder, "Demo Group");
    EXPECT_EQ(made[0].target, inst.target + "\\demo.exe");
    EXPECT_EQ(made[0].showCommand, 3);
    EXPECT_EQ(made[1].subFolder, "Demo Group\\Docs/Deep");
    // "<Desktop>" as an item's folder puts the link at location 0 with no subfolder, which is why
    // its log line reads "\Web".
    EXPECT_EQ(made[2].location, 0);
    // A folder that starts with a backslash is taken from the programs folder rather than from the
    // program group.
    EXPECT_EQ(made[4].subFolder, "Existing Group");
    EXPECT_EQ(made[5].name, "Demo Desk");
    // The desktop box's link takes the main link's run setting, Maximized, which is show command
    // 3.
    EXPECT_EQ(made[5].showCommand, 3);
    // The auto-update link goes to Startup with a delay argument and show command 0. The same
    // program, its path quoted, and the same argument become the post-setup command.
    EXPECT_EQ(made[7].location, 3);
    EXPECT_EQ(made[7].arguments, "/DELAY=120");
    EXPECT_EQ(made[7].showCommand, 0);
    EXPECT_EQ(postCommand, "\"" + inst.target + "\\update.exe\" /DELAY=120");

    // Each section heading is logged, and so is each link made under it. The SendTo link's attempt
    // is logged and then marked as failed.
    const TextList logged = {"Create Start/Program Link(s):",
                             "  Demo Group\\Demo  (" + inst.target + "\\demo.exe)",
                             "  \\Web  (www.example.com)",
                             "Create Desktop Link:",
                             "Create SendTo Link:",
                             "  Broken Send  (" + inst.target + "\\demo.exe)",
                             "\\\\x ... FAILED",
                             "Create AutoUpdate link at StartUp:"};
    for (const Text& line : logged) EXPECT_TRUE(inst.Logged(line)) << line;
    // An unticked box does not even log its heading.
    EXPECT_FALSE(inst.Logged("Create Start Menu Link:"));
}

// A link of the same name already where a link goes: another program's (another target, or
// none that can be read) stays as it is with a log line and no removal line; one naming this
// target is an earlier installation's and is written again.
TEST(PostCopy, AnotherProgramsLinkOfTheSameNameStays) {
    // Each link this script asks for meets a link of the same name. The main link in Group, the
    // desktop Tool item and the SendTo link point elsewhere or nowhere, and only Mine names this
    // run's program.
    Installation inst("postcopy_others",
                      "SET_PROG_EXE_NAME(<InstallDir>demo.exe)\r\n"
                      "SET_START_PROGRAM_LINK_NAME(Tool)\r\n"
                      "SET_START_PROGRAM_LINK_FOLDER(Group)\r\n"
                      "SET_START_PROGRAM_LINK_ITEM(Tool|<InstallDir>demo.exe|<Desktop>||||||)\r\n"
                      "SET_START_PROGRAM_LINK_ITEM(Mine|<InstallDir>demo.exe|<Desktop>||||||)\r\n");
    const Text exe = inst.target + "\\demo.exe";
    zktest::WriteBytes(exe, "x");
    const Text shell = inst.root + "\\Shell";
    // Maps a link path to the target read from that link. An empty target stands for a link whose
    // target could not be read.
    const std::map<Text, Text> there = {
        {shell + "\\2\\Group\\Tool.lnk", "C:\\OtherVendor\\tool.exe"},
        {shell + "\\0\\Tool.lnk", ""},
        {shell + "\\0\\Mine.lnk", exe},
        {shell + "\\5\\Tool.lnk", "C:\\OtherVendor\\tool.exe"},
    };
    // Builds the path from location number, subfolder and name, so existingLink and createLink
    // agree on it.
    const auto pathOf = [&](const LinkRequest& r) {
        return shell + "\\" + std::to_string(r.location) +
               (r.subFolder.empty() ? "" : "\\" + r.subFolder) + "\\" + r.name + ".lnk";
    };
    TextList made;
    PostCopyHost post;
    post.programGroup = "Group";
    post.sendTo = {true, "Tool"};
    // A path not in the map yields an empty ExistingLink, meaning no link is there.
    post.existingLink = [&](const LinkRequest& r) {
        const auto it = there.find(pathOf(r));
        return it == there.end() ? ExistingLink{} : ExistingLink{it->first, it->second};
    };
    // Only Mine is expected here, and it has no subfolder, so making the shell and location
    // folders is enough.
    post.createLink = [&](const LinkRequest& r) {
        const Text path = pathOf(r);
        made.push_back(path);
        CreateDirectoryA(shell.c_str(), nullptr);
        CreateDirectoryA((shell + "\\" + std::to_string(r.location)).c_str(), nullptr);
        zktest::WriteBytes(path, "link");
        return path;
    };
    TOriginalInfoFile info;
    ASSERT_TRUE(CreateShortcuts(inst.host, post, info));
    // Mine's existing link names this program, so it counts as an earlier installation's and is
    // written again with its removal line.
    EXPECT_EQ(made, TextList{shell + "\\0\\Mine.lnk"});
    EXPECT_EQ(inst.Lines(), TextList{"REMOVE_FILE(" + shell + "\\0\\Mine.lnk);"});
    // Every other entry must be logged with its path and what it names, with "no target" for an
    // unreadable one.
    for (const auto& [path, target] : there) {
        if (target == exe) continue;
        const Text named = target.empty() ? "no target" : target;
        EXPECT_TRUE(inst.Logged("Link: " + path + " names " + named + ", left as it is")) << path;
    }
    EXPECT_FALSE(inst.Logged("\\\\x ... FAILED")) << "a link left alone is no failure";
}

TEST(PostCopy, RowsAreLoggedAndAnUnchangedEnvironmentRowWritesNoLine) {
    const Text key = zktest::ScratchKey("postcopy_rows");
    Installation inst(
        "postcopy_rows",
        "SET_PERFORM_REGISTRY_OP(" + key +
            "|Path|<InstallDir>|Create|RemoveKey|String)\r\n"
            "SET_PERFORM_INIFILE_OP(<InstallDir>demo.ini|Sec|Key|Val|Create|Remove)\r\n"
            "SET_PERFORM_ENVIRONMENT_OP(ZK_NEW|1|Create|Remove|User)\r\n"
            "SET_PERFORM_ENVIRONMENT_OP(PATH|x|Append|Remove|User)\r\n");
    ApplyRegistryOps(inst.host);
    ApplyIniFileOps(inst.host);
    TextList performed;
    PostCopyHost post;
    post.environmentOp = [&](const Text& row) {
        performed.push_back(row);
        // Returning false tells the run that the row changed nothing, so PATH's row gets a log
        // line but no undo line.
        return ListItem(row, 0) == "ZK_NEW"; // the Append found its item there already
    };
    ASSERT_TRUE(ApplyEnvironmentOps(inst.host, post));

    bool isNumber = false;
    // "<InstallDir>" in a registry value expands with a trailing backslash.
    EXPECT_EQ(ReadRegValueAsText(key, "Path", isNumber), inst.target + "\\");
    EXPECT_EQ(IniReadString(inst.target + "\\demo.ini", "Sec", "Key", ""), "Val");
    // Rows reach environmentOp in a normalised form, with a bar before and after each field.
    EXPECT_EQ(performed,
              (TextList{"|ZK_NEW|1|Create|Remove|User|", "|PATH|x|Append|Remove|User|"}));
    // The row's key is made below one that was there, which the product holds while installed.
    const Text above = "HKEY_CURRENT_USER\\Software\\ZkTest";
    const TextList log = {
        "Layers: REGKEY|" + above + " recorded over what was there",
        "RegistryOp: Create  " + key + "\\Path=<InstallDir>",
        "IniFileOp: Create  <InstallDir>demo.ini  [Sec] Key=Val",
        "EnvironmentOp: ZK_NEW=1",
        "EnvironmentOp: PATH=x",
    };
    EXPECT_EQ(inst.log, log);
    const TextList lines = inst.Lines();
    // Only the layer and the environment row that changed something write lines. The empty last
    // element comes from the file's final line break.
    EXPECT_EQ(lines, (TextList{"WITHDRAW_LAYER(REGKEY|" + above + ");",
                               "SET_PERFORM_ENVIRONMENT_OP(|ZK_NEW|1|Create|Remove|User|);", ""}));
    // The uninstaller reads the line back and withdraws the layer: the key that was there stays.
    const UninstallWorkLists work = ParseUninstallScript(lines);
    ASSERT_EQ(work[WorkList::WithdrawKeyLayer], TextList{"REGKEY|" + above});
    const RemovalContext ctx = MakeRemovalContext(work, inst.target + "\\UnInstall.exe");
    // Withdrawing a layer over a key that was there before keeps that key and gives the reason.
    EXPECT_EQ(WithdrawKeyLayerItem(ctx, work[WorkList::WithdrawKeyLayer][0]).reason,
              "there before, kept");
    EXPECT_TRUE(RegKeyExists(above));
    // Only the row's key is deleted, because the key above it was there before the test.
    DeleteRegKey(key);
}

// Each undo line is written before its change (a run killed in between leaves nothing that no
// line undoes), so a server that fails to register has its line too; a line that cannot be
// written leaves the change unmade.
TEST(PostCopy, ComServersAndFonts) {
    Installation inst("postcopy_comfont", "");
    const Text ok = zktest::BinDir() + "\\zkcom_ok.dll",
               bad = zktest::BinDir() + "\\zkcom_fail.dll";
    const Text server = "HKEY_CURRENT_USER\\Software\\ZkTest\\ComServer";
    // Succeeds even though the second server fails, since its undo line was written before the
    // attempt.
    ASSERT_TRUE(RegisterComServers(inst.host, {ok, bad}));
    EXPECT_TRUE(RegKeyExists(server));
    // Passing false takes the ok server out again, so its key is gone before the second run. The
    // check after that run relies on this.
    RegisterServerFile(ok, false);
    EXPECT_EQ(inst.Lines(),
              (TextList{"UN_REG_OCX_FILE(" + ok + ");", "UN_REG_OCX_FILE(" + bad + ");"}));

    // Its file lies in a folder that does not exist, so no line can be written through it.
    TUninstallWriter lost(true, false, [&] { return inst.root + "\\gone\\UnInstall.txt"; });
    inst.host.uninstall = &lost;
    // The undo line cannot be written, so the run fails and leaves the server unregistered.
    EXPECT_FALSE(RegisterComServers(inst.host, {ok}));
    EXPECT_FALSE(RegKeyExists(server)) << "registered without its undo line";
    // Points the host back at its own writer before lost goes out of scope, so the host keeps no
    // pointer to a dead writer.
    inst.host.uninstall = inst.writer.get();
}

TEST(PostCopy, FontsAddedAndAWindowThatDoesNotAnswerIsNotWaitedFor) {
    const Text font = zktest::BinDir() + "\\zkfont.ttf";
    // Skips rather than fails when the font file is absent from the binaries folder.
    if (!zktest::Exists(font)) GTEST_SKIP() << "no TrueType font on the build machine";
    Installation inst("postcopy_font", "");
    const Text good = inst.target + "\\zkpostcopy_font.ttf", junk = inst.target + "\\junk.ttf";
    ASSERT_TRUE(CopyFileA(font.c_str(), good.c_str(), FALSE));
    zktest::WriteBytes(junk, "not a font");
    // The window hangs until the fonts are in, or a minute: a wait for it would last that long.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The window belongs to this thread, so any message sent to it waits until the thread pumps,
    // which it never does before release.
    std::thread hung([ready, release] {
        HWND w = CreateWindowExA(0, "STATIC", "zk hung", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
        SetEvent(ready);
        WaitForSingleObject(release, 60000); // no message pumped meanwhile
        DestroyWindow(w);
    });
    // Waits at most five seconds for the window, so that the run below starts with the window in
    // place.
    WaitForSingleObject(ready, 5000);
    const DWORD start = GetTickCount();
    // Succeeds even with junk among the files, and each file still gets its undo line.
    EXPECT_TRUE(InstallFonts(inst.host, {good, junk}));
    // Unsigned tick arithmetic keeps the difference right across a counter wrap. Thirty seconds is
    // half the window's hang.
    EXPECT_LT(GetTickCount() - start, 30000u) << "waited for a window that does not answer";
    // Released only after the timing, so a run that had waited for the window would already have
    // been caught.
    SetEvent(release);
    hung.join();
    CloseHandle(release);
    CloseHandle(ready);
    // Removes the font the run added. Its undo line stays in the file.
    RemoveFontResourceA(good.c_str());
    EXPECT_EQ(inst.Lines(),
              (TextList{"UN_REG_FONT_FILE(" + good + ");", "UN_REG_FONT_FILE(" + junk + ");"}));
}

// The key's line first, then lines for the parents it makes (taken only when empty); the
// script's forced removal of a folder stays forced only for the product's own folder.
TEST(PostCopy, UserInfoKeyAndTheScriptsOwnLinesCloseTheRun) {
    const Text company = "HKEY_LOCAL_MACHINE\\Software\\ZkTestCo PostCopy";
    // The target's cache folder line depends on the host's folderOwner: forced for the product's
    // own folder, a plain removal excused from errors, and kept when no owner check is given.
    const struct {
        const char* name;
        FolderOwnerProc owner;
        TextList cacheLines; // %T%: the target folder
    } cases[] = {
        {"the product's",
         [](const Text&) { return FolderOwner::ThisRun; },
         {"FORCE_REMOVE_DIR(%T%\\cache);"}},
        {"excused",
         [](const Text&) { return FolderOwner::Excused; },
         {"REMOVE_DIR(%T%\\cache);", "AVOID_ERR_REMOVE_DIR(%T%\\cache);"}},
        {"not judged: kept",
         nullptr,
         {"DONT_REMOVE_JUST_DIR(%T%\\cache);", "AVOID_ERR_REMOVE_DIR(%T%\\cache);"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Deleted first so the company and product keys are made by this run and get their
        // empty-key lines.
        DeleteRegKey(company);
        Installation inst("postcopy_userinfo",
                          "SET_COMPANY_NAME(ZkTestCo PostCopy)\r\n"
                          "SET_PROG_NAME(Demo)\r\n"
                          "SET_PROG_VERSION(1.0)\r\n"
                          "SET_FORCE_REMOVE_TARGET_SUB_DIR(cache)\r\n"
                          "SET_REMOVE_ABSOLUTE_FILE(C:\\zk\\<TARGET_DIR>.bak)\r\n");
        // The line break is dropped from the stored name, giving "AnnB".
        inst.host.userName = "Ann\r\nB";
        inst.host.companyName = "Acme";
        inst.host.folderOwner = c.owner;
        PostCopyHost post;
        TOriginalInfoFile info;
        ASSERT_TRUE(ApplyPostCopyChanges(inst.host, post, info));
        // The key's path is company, program name and version, each taken from the script.
        const Text key = company + "\\Demo\\1.0";
        bool isNumber = false;
        EXPECT_EQ(ReadRegValueAsText(key, "Name", isNumber), "AnnB");
        EXPECT_EQ(ReadRegValueAsText(key, "Company", isNumber), "Acme");
        // The key's own line comes first, then its parents from the innermost outward, each
        // removed only if empty.
        TextList expected = {"REMOVE_REG_KEY(" + key + ");",
                             "REMOVE_EMPTY_REG_KEY(" + company + "\\Demo);",
                             "REMOVE_EMPTY_REG_KEY(" + company + ");"};
        for (const Text& l : c.cacheLines) expected.push_back(ReplaceAll(l, "%T%", inst.target));
        // <TARGET_DIR> in an absolute removal is replaced by the full target path as it stands.
        expected.push_back("REMOVE_FILE(C:\\zk\\" + inst.target + ".bak);");
        EXPECT_EQ(inst.Lines(), expected);
    }

    // A line that cannot be written: no key either.
    DeleteRegKey(company);
    Installation inst("postcopy_userinfo", "SET_COMPANY_NAME(ZkTestCo PostCopy)\r\n"
                                           "SET_PROG_NAME(Demo)\r\n"
                                           "SET_PROG_VERSION(1.0)\r\n");
    TUninstallWriter lost(true, false, [&] { return inst.root + "\\gone\\UnInstall.txt"; });
    inst.host.uninstall = &lost;
    // The key's line cannot be written, so the call fails and no key is made, not even the company
    // key.
    EXPECT_FALSE(ApplyUserInfoKey(inst.host));
    EXPECT_FALSE(RegKeyExists(company));
    inst.host.uninstall = inst.writer.get();
}

TEST(PostCopy, AssociationsAndOpenWithLogOnlyWhatWasMade) {
    const Text hkcr = "HKEY_CLASSES_ROOT\\";
    Installation inst("postcopy_assoc", "SET_PROG_EXE_NAME(<InstallDir>demo.exe)\r\n"
                                        "SET_OPEN_WITH(1)\r\n"
                                        "SET_OPEN_WITH_NAME(ZkTestOpen)\r\n"
                                        "SET_OPEN_WITH_MENU_TEXT(Open with Demo)\r\n"
                                        "SET_OPEN_WITH_EXTENSIONS(*.zkpc)\r\n");
    const Text row = "|ZkTestPostCopy.Doc|ZK document|.zkpc||<InstallDir>demo.exe|||Create|Remove|";
    const Text noCommand = "|ZkTestPostCopy.Bad|ZK bad|.zkpb||||||Create|Remove|";
    // Two ticked association rows: the first names a program, the second names none.
    inst.host.tickedAssociations = {row, noCommand};
    ApplyAssociations(inst.host);
    ApplyOpenWith(inst.host);

    bool isNumber = false;
    // The extension's default value names the class, and the class's open command quotes both the
    // program and the document.
    EXPECT_EQ(ReadRegValueAsText(hkcr + ".zkpc", "", isNumber), "ZkTestPostCopy.Doc");
    EXPECT_EQ(ReadRegValueAsText(hkcr + "ZkTestPostCopy.Doc\\shell\\open\\command", "", isNumber),
              "\"" + inst.target + "\\demo.exe\" \"%1\"");
    // The open-with verb goes under the class of the extension listed in the script.
    EXPECT_EQ(ReadRegValueAsText(hkcr + "ZkTestPostCopy.Doc\\Shell\\ZkTestOpen", "", isNumber),
              "Open with Demo");
    // The row without a program makes no key and logs nothing.
    EXPECT_FALSE(RegKeyExists(hkcr + ".zkpb"));
    EXPECT_EQ(inst.log, (TextList{"Associate: ZkTestPostCopy.Doc", "OpenWith: Open with Demo"}));

    // After the undo calls, neither the class key nor a Folder verb of that name may remain.
    RegisterOpenWithVerb("ZkTestOpen", "", "", false, "*.zkpc");
    PerformAssociationOp(row, 0);
    EXPECT_FALSE(RegKeyExists(hkcr + "ZkTestPostCopy.Doc"));
    EXPECT_FALSE(RegKeyExists(hkcr + "Folder\\shell\\ZkTestOpen"));
}

// A variable that was there is recorded before its row replaces it; one the row leaves as it
// is, or that an earlier installation of the product set, is not.
TEST(PostCopy, AVariableThatWasThereIsRecordedBeforeItsChange) {
    const Text env = "HKEY_CURRENT_USER\\Environment";
    const TextList names = {"ZK_POSTCOPY_HOME", "ZK_POSTCOPY_SAME", "ZK_POSTCOPY_NEW"};
    // Registry string data carries its terminating null, which sz appends.
    const auto sz = [](const Text& t) { return Text(t.c_str(), t.size() + 1); };
    // HOME was there with another value, SAME already holds what its row sets, and NEW is absent.
    ASSERT_TRUE(WriteRegValueRaw({env, names[0], REG_EXPAND_SZ, sz("%USERPROFILE%\\home")}));
    ASSERT_TRUE(WriteRegValueRaw({env, names[1], REG_SZ, sz("same")}));
    DeleteRegValue(env, names[2]);
    const Text rows =
        "SET_PERFORM_ENVIRONMENT_OP(ZK_POSTCOPY_HOME|<InstallDir>|Create|Remove|User)\r\n"
        "SET_PERFORM_ENVIRONMENT_OP(ZK_POSTCOPY_SAME|same|Create|Remove|User)\r\n"
        "SET_PERFORM_ENVIRONMENT_OP(ZK_POSTCOPY_NEW|new|Create|Remove|User)\r\n";
    Installation inst("postcopy_former", rows);
    // With an empty PostCopyHost the rows change the real user environment.
    ASSERT_TRUE(ApplyEnvironmentOps(inst.host, {}));
    // HOME is recorded with its type (2, REG_EXPAND_SZ) and its data before its row runs. SAME
    // writes nothing because its value is unchanged. NEW has a row line but nothing to restore.
    EXPECT_EQ(
        inst.Lines(),
        (TextList{"RESTORE_ENVIRONMENT_VALUE(|ZK_POSTCOPY_HOME|User|2|" +
                      BytesToHexList("%USERPROFILE%\\home") + "|);",
                  "SET_PERFORM_ENVIRONMENT_OP(|ZK_POSTCOPY_HOME|<InstallDir>|Create|Remove|User|);",
                  "SET_PERFORM_ENVIRONMENT_OP(|ZK_POSTCOPY_NEW|new|Create|Remove|User|);", ""}));

    // The product again, setting its own variable anew: what it finds there is its own.
    TScript again;
    ReadScriptText(
        again, "SET_PERFORM_ENVIRONMENT_OP(ZK_POSTCOPY_HOME|<InstallDir>v2|Create|Remove|User)\r\n",
        {});
    // A second writer on the same file, which keeps the first run's lines. The copied host still
    // logs into inst.
    TUninstallWriter writer(true, false, [&] { return inst.writer->Path(); });
    InstallHost host = inst.host;
    host.script = &again;
    host.uninstall = &writer;
    ASSERT_TRUE(ApplyEnvironmentOps(host, {}));
    writer.Close();
    const TextList lines = inst.Lines();
    // Only the first run's RESTORE line may appear. What HOME holds now is this product's own
    // value, so the second run records nothing for it.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const Text& l) { return l.starts_with("RESTORE_"); }),
              1);
    FormerRegValue v;
    // The type found is kept, and the data is the target followed directly by "v2".
    EXPECT_TRUE(ReadRegValueRaw(env, names[0], v) && v.type == REG_EXPAND_SZ &&
                v.data == sz(inst.target + "v2"))
        << "environment values take the folder without a backslash after it";
    // Removes all three test variables from the user environment.
    for (const Text& name : names) DeleteRegValue(env, name);
}
