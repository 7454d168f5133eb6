// The removal handlers on the machine: what each item kind deletes, what the protection lists
// and the path spellings keep, and how failures come back.
#include "UnRemove.h"
#include "UnMain.h"

#include "Common.h"
#include "Handles.h"
#include "LayerStates.h"
#include "RegLink.h"
#include "RegOp.h"
#include "RegSvr.h"
#include "Scramble.h"
#include "TestEnv.h"
#include "ThingNames.h"
#include "UtilPlus.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace zk;
using zktest::Exists;
using zktest::WriteBytes;

namespace {

// The short (8.3) spelling of an existing path; the path itself when it has none.
Text ShortName(const Text& path) {
    char buf[MAX_PATH];
    DWORD n = GetShortPathNameA(path.c_str(), buf, MAX_PATH);
    return n > 0 && n < MAX_PATH ? Text(buf, n) : path;
}

UninstallWorkLists ListsWith(WorkList list, const TextList& entries) {
    UninstallWorkLists lists;
    lists[list] = entries;
    return lists;
}

// A copy of a fixture program, started from the scratch folder and ended by its handle.
struct RunningCopy {
    UniqueHandle process;
    explicit RunningCopy(const Text& exe) {
        CopyFileA((zktest::BinDir() + "\\uihost.exe").c_str(), exe.c_str(), FALSE);
        Text cmd = "\"" + exe + "\" msgbox 0 0 0 Busy Busy";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                           &pi)) {
            CloseHandle(pi.hThread);
            process.reset(pi.hProcess);
            WaitForInputIdle(pi.hProcess, 10000);
        }
    }
    ~RunningCopy() {
        if (process) {
            TerminateProcess(process.get(), 0);
            WaitForSingleObject(process.get(), 10000);
        }
    }
};

// The session manager's renames for the next start, set by a test and put back as they were.
class SessionRenames {
  public:
    SessionRenames()
        : key_(
              OpenRegPath("HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Session Manager",
                          KEY_QUERY_VALUE | KEY_SET_VALUE)) {
        had_ = key_ && RegReadRaw(key_.get(), kName, type_, before_);
    }
    ~SessionRenames() {
        if (had_)
            Write(before_);
        else if (key_)
            RegDeleteValueA(key_.get(), kName);
    }
    SessionRenames(const SessionRenames&) = delete;
    SessionRenames& operator=(const SessionRenames&) = delete;

    bool Open() const { return static_cast<bool>(key_); }
    // Source and target strings in turn, as PendingFileRenameOperations holds them.
    void Set(const std::vector<std::string>& strings) const {
        if (strings.empty()) {
            RegDeleteValueA(key_.get(), kName);
            return;
        }
        std::string v;
        for (const std::string& s : strings) v += s + '\0';
        Write(v + '\0');
    }
    // False when there is no value.
    bool Read(std::string& value) const {
        DWORD type = 0;
        return RegReadRaw(key_.get(), kName, type, value);
    }

  private:
    static constexpr const char* kName = "PendingFileRenameOperations";
    void Write(const std::string& v) const {
        RegSetValueExA(key_.get(), kName, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(v.data()),
                       static_cast<DWORD>(v.size()));
    }
    UniqueKey key_;
    bool had_ = false;
    DWORD type_ = 0;
    std::string before_;
};

} // namespace

TEST(RemoveFileItem, SpellingsProtectionAndOwnFile) {
    const Text dir = zktest::ScratchDir("unremove_file");
    CreateDirectoryA((dir + "\\Long Data Folder").c_str(), nullptr);
    CreateDirectoryA((dir + "\\App").c_str(), nullptr);
    const Text own = dir + "\\App\\UnInstall.exe";
    UninstallWorkLists lists =
        ListsWith(WorkList::DontRemoveDir, {"", dir + "/Long Data Folder\\"});
    // Named as shared too (an upgrade found it counted by another product): its count decides.
    lists[WorkList::SharedFile] = {ReplaceAll(dir, "\\", "/") + "/App/shared.dll"};
    const RemovalContext ctx = MakeRemovalContext(lists, own);
    struct Case {
        const char* name; // file below the scratch folder, made before the call ("" none)
        Text item;        // the script's spelling
        bool reported;
        bool survives;
    };
    const Text data = dir + "\\Long Data Folder\\keep.txt";
    const Case cases[] = {
        {"App\\a.txt", dir + "\\App\\a.txt", true, false},
        {"App\\b.txt", ReplaceAll(dir, "\\", "/") + "/App/b.txt", true, false},
        {"App\\c.txt", dir + "\\App\\x\\..\\c.txt", true, false},
        {"App\\UnInstall.exe", ReplaceAll(own, "\\", "/"), true, true},
        {"Long Data Folder\\keep.txt", data, false, true},
        {"Long Data Folder\\short.txt", ShortName(dir + "\\Long Data Folder") + "\\short.txt",
         false, true},
        {"Long Data FolderX.txt", dir + "\\Long Data FolderX.txt", false, true},
        {"App\\shared.dll", dir + "\\App\\shared.dll", true, true},
        {"App\\rel.txt", "App\\rel.txt", true, true},
        {"App\\drive.txt", "C:App\\drive.txt", true, true},
        {"", dir + "\\App\\missing.txt", true, false},
    };
    for (const Case& c : cases) {
        const Text file = dir + "\\" + c.name;
        if (*c.name) {
            ASSERT_TRUE(WriteBytes(file, "x")) << c.name;
        }
        const ItemResult r = RemoveFileItem(ctx, c.item);
        EXPECT_TRUE(r.success) << c.item << ": " << r.reason;
        EXPECT_EQ(r.reported, c.reported) << c.item << ": " << r.reason;
        if (*c.name) {
            EXPECT_EQ(Exists(file), c.survives) << c.item << ": " << r.reason;
        }
    }
    zktest::RemoveScratch(dir);
}

// A file that was there, kept aside by the installation: back in its place once the product's
// goes; never moved (a run ended before the move, or a replacement waiting for the restart):
// the target is still it and stays.
TEST(RemoveFileItem, TheFileThatWasThereComesBackOrStays) {
    const Text dir = zktest::ScratchDir("unremove_kept");
    struct Case {
        const char* name;
        bool keptThere;               // the former file lies under its kept name
        bool productsThere;           // the product's file lies at the target
        const char* after;            // the target's bytes afterwards ("" none)
        const char* theirs = nullptr; // the name the records give it, when not the product's
    } cases[] = {
        {"moved.txt", true, true, "theirs"},
        {"gap.txt", true, false, "theirs"}, // ended between the two renames
        {"never.txt", false, true, "theirs"},
        {"mixed.txt", true, true, "theirs", "MiXed.TXT"}, // back under its own name
    };
    UninstallWorkLists lists;
    unsigned k = 0;
    const auto keptOf = [&](const Case& c) { return dir + "\\zk" + IntToStr(&c - cases) + ".old"; };
    for (const Case& c : cases) {
        const Text target = dir + "\\" + c.name, kept = keptOf(c);
        const Text recorded = c.theirs ? dir + "\\" + c.theirs : target;
        // Two records: a name tried before is not there.
        lists[WorkList::RestoreFile].push_back("|" + recorded + "|" + dir + "\\zkf" +
                                               IntToStr(k++) + ".old|");
        lists[WorkList::RestoreFile].push_back("|" + ReplaceAll(recorded, "\\", "/") + "|" + kept +
                                               "|");
        if (c.keptThere) {
            ASSERT_TRUE(WriteBytes(kept, "theirs"));
            SetFileAttributesA(kept.c_str(), FILE_ATTRIBUTE_SYSTEM);
        }
        if (c.productsThere) {
            ASSERT_TRUE(WriteBytes(target, c.keptThere ? "the product's" : "theirs"));
        }
    }
    const RemovalContext ctx = MakeRemovalContext(lists, dir + "\\UnInstall.exe");
    for (const Case& c : cases) {
        const Text target = dir + "\\" + c.name;
        const ItemResult r = RemoveFileItem(ctx, target);
        EXPECT_TRUE(r.success) << c.name << ": " << r.reason;
        EXPECT_EQ(zktest::ReadBytes(target), c.after) << c.name << ": " << r.reason;
        EXPECT_FALSE(Exists(keptOf(c))) << c.name;
        WIN32_FIND_DATAA fd;
        const HANDLE find = FindFirstFileA(target.c_str(), &fd);
        ASSERT_NE(find, INVALID_HANDLE_VALUE) << c.name;
        FindClose(find);
        EXPECT_STREQ(fd.cFileName, c.theirs ? c.theirs : c.name);
        if (c.keptThere) {
            EXPECT_TRUE(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_SYSTEM) << c.name;
        }
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    zktest::RemoveScratch(dir);
}

// A file that was there comes back only from where the engine could have kept it: a record
// naming another file (lines another program added to the script) moves nothing, and a kept
// name whose move still waited for the restart when the run took it out is someone else's.
// Either way the file at the target is judged as if the record were not there.
TEST(RemoveFileItem, PutsBackOnlyWhatItCouldHaveKept) {
    const Text dir = zktest::ScratchDir("unremove_keptname");
    const Text other = zktest::ScratchDir("unremove_keptname_other");
    struct Case {
        const char* name;  // the product's file
        Text kept;         // the record's kept name, made with the bytes "kept"
        bool pending;      // its move was among the renames the run took out
        const char* after; // the target's bytes afterwards ("" none)
    } cases[] = {
        {"own.dll", dir + "\\zk0.old", false, "kept"},
        {"system.dll", "C:\\windows\\win.ini", false, ""},
        {"other.dll", other + "\\data.txt", false, ""},
        {"dots.dll", dir + "\\..\\unremove_keptname_other\\other.txt", false, ""},
        {"beside.dll", dir + "\\notes.txt", false, ""},
        {"waited.dll", dir + "\\zk1.old", true, "theirs"}, // never replaced either
    };
    UninstallWorkLists lists;
    std::vector<std::pair<Text, Text>> untouched; // path, bytes
    for (const Case& c : cases) {
        const Text target = dir + "\\" + c.name;
        lists[WorkList::RestoreFile].push_back("|" + target + "|" + c.kept + "|");
        ASSERT_TRUE(WriteBytes(target, c.pending ? "theirs" : "the product's"));
        if (c.kept.find("win.ini") == Text::npos) {
            ASSERT_TRUE(WriteBytes(c.kept, "kept"));
        }
        if (c.pending || !*c.after) untouched.emplace_back(c.kept, zktest::ReadBytes(c.kept));
    }
    RemovalContext ctx = MakeRemovalContext(lists, dir + "\\UnInstall.exe");
    ctx.renamesTaken.push_back({dir + "\\waited.dll", dir + "\\ZK1.OLD"});
    ctx.renamesTaken.push_back({dir + "\\zk2.tmp", dir + "\\waited.dll"});
    for (const Case& c : cases) {
        const ItemResult r = RemoveFileItem(ctx, dir + "\\" + c.name);
        EXPECT_TRUE(r.success) << c.name << ": " << r.reason;
        EXPECT_EQ(zktest::ReadBytes(dir + "\\" + c.name), c.after) << c.name << ": " << r.reason;
    }
    for (const auto& [path, bytes] : untouched)
        EXPECT_EQ(zktest::ReadBytes(path), bytes) << path << " was moved";
    zktest::RemoveScratch(dir);
    zktest::RemoveScratch(other);
}

TEST(RemoveFileItem, FilesInUseFailWithTheirError) {
    const Text dir = zktest::ScratchDir("unremove_inuse");
    const RemovalContext ctx = MakeRemovalContext({}, dir + "\\UnInstall.exe");

    const Text readOnly = dir + "\\ro.txt";
    ASSERT_TRUE(WriteBytes(readOnly, "x"));
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);

    const Text open = dir + "\\open.txt";
    ASSERT_TRUE(WriteBytes(open, "x"));
    UniqueFile held(CreateFileA(open.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);

    const Text exe = dir + "\\busy.exe";
    RunningCopy running(exe);
    ASSERT_TRUE(running.process);

    struct Case {
        Text file;
        const char* error;
    };
    const Case cases[] = {{readOnly, "error 5"}, {open, "error 32"}, {exe, "error 5"}};
    for (const Case& c : cases) {
        const ItemResult r = RemoveFileItem(ctx, c.file);
        EXPECT_FALSE(r.success) << c.file;
        EXPECT_TRUE(r.reported) << c.file;
        EXPECT_NE(r.reason.find(c.error), Text::npos) << c.file << ": " << r.reason;
        EXPECT_TRUE(Exists(c.file)) << c.file;
    }

    // Once cleared, the read-only file goes; clearing is never reported.
    const ItemResult cleared = ClearReadOnlyItem(ctx, readOnly);
    EXPECT_FALSE(cleared.reported);
    EXPECT_TRUE(RemoveFileItem(ctx, readOnly).success);
    EXPECT_FALSE(Exists(readOnly));
    held.reset();
    zktest::RemoveScratch(dir);
}

namespace {

// Files and folders below a scratch folder, made from a list of relative names ("\" at the
// end makes a folder).
void MakeTree(const Text& root, const TextList& names) {
    for (const Text& n : names) {
        const Text path = root + "\\" + n;
        if (n.ends_with("\\")) {
            CreateDirectoryA(path.c_str(), nullptr);
        } else {
            ASSERT_TRUE(WriteBytes(path, "x")) << path;
        }
    }
}

} // namespace

TEST(ForceRemoveDirItem, KeepsProtectedSubtreesAndNeverClimbs) {
    const Text dir = zktest::ScratchDir("unremove_force");
    MakeTree(dir, {"P\\", "P\\f.txt", "P\\Sub\\", "P\\Sub\\Deep\\", "P\\Sub\\Deep\\g.txt",
                   "P\\Data\\", "P\\Data\\keep.txt", "P\\Data\\In\\", "P\\Data\\In\\k.txt",
                   "P\\DataX.txt", "P\\Way\\", "P\\Way\\Users\\", "P\\Way\\Users\\u.txt",
                   "P\\Way\\w.txt", "Q\\", "Q\\q.txt", "canary.txt"});
    SetFileAttributesA((dir + "\\P\\Sub\\Deep\\g.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    UninstallWorkLists lists;
    lists[WorkList::DontRemoveDir] = {dir + "\\P\\Data", dir + "/P/Way/Users/", ""};
    lists[WorkList::DontRemoveJustDir] = {dir + "\\P"};
    lists[WorkList::AvoidErrRemoveDir] = {""};
    const RemovalContext ctx = MakeRemovalContext(lists, dir + "\\Own\\UnInstall.exe");

    const ItemResult r = ForceRemoveDirItem(ctx, dir + "\\P\\");
    EXPECT_TRUE(r.success) << r.reason;
    EXPECT_TRUE(r.reported);
    struct Case {
        const char* name;
        bool survives;
    };
    const Case cases[] = {
        {"P\\f.txt", false},
        {"P\\Sub", false},
        {"P\\Data\\keep.txt", true},
        {"P\\Data\\In\\k.txt", true},
        {"P\\DataX.txt", true},
        {"P\\Way\\w.txt", false},
        {"P\\Way\\Users\\u.txt", true},
        {"Q\\q.txt", true},
        {"canary.txt", true},
    };
    for (const Case& c : cases) EXPECT_EQ(Exists(dir + "\\" + c.name), c.survives) << c.name;

    // A forced removal inside a protected folder keeps it whole.
    EXPECT_TRUE(ForceRemoveDirItem(ctx, dir + "\\P\\Data\\In").success);
    EXPECT_TRUE(Exists(dir + "\\P\\Data\\In\\k.txt"));

    // Without protection the whole tree goes, read-only files included; gone is a success.
    const RemovalContext bare = MakeRemovalContext({}, dir + "\\Own\\UnInstall.exe");
    EXPECT_TRUE(ForceRemoveDirItem(bare, dir + "\\P").success);
    EXPECT_FALSE(Exists(dir + "\\P"));
    EXPECT_TRUE(ForceRemoveDirItem(bare, dir + "\\P").success);
    EXPECT_TRUE(Exists(dir + "\\Q\\q.txt"));
    zktest::RemoveScratch(dir);
}

TEST(RemoveDirItem, FiltersOrderAndExcuses) {
    const Text dir = zktest::ScratchDir("unremove_dir");
    MakeTree(dir, {"Data\\", "Data\\Sub\\", "P\\", "P\\Sub\\", "Full\\", "Full\\f.txt", "Excused\\",
                   "Excused\\Never\\", "Excused\\Never\\n.txt", "Own\\", "Own\\UnInstall.exe",
                   "Empty\\"});
    UninstallWorkLists lists;
    lists[WorkList::DontRemoveDir] = {dir + "\\Data"};
    lists[WorkList::DontRemoveJustDir] = {dir + "\\P", ""};
    lists[WorkList::AvoidErrRemoveDir] = {dir + "\\Excused\\Never", "  "};
    const RemovalContext ctx = MakeRemovalContext(lists, dir + "\\Own\\UnInstall.exe");
    struct Case {
        Text item;
        bool success, reported, survives;
    };
    const Case cases[] = {
        {dir, true, false, true},                 // holds a protected folder
        {dir + "\\Data", true, false, true},      // is one
        {dir + "\\Data\\Sub", true, false, true}, // lies in one
        {dir + "\\P\\Sub", true, true, false},    // only P itself is kept
        {dir + "\\P", true, false, true},
        {dir + "\\Full", false, true, true},          // not empty
        {dir + "\\Excused\\Never", true, true, true}, // holds a file: the entry itself
        {dir + "\\Excused", true, true, true},        // an entry lies below it
        {dir + "\\Own", true, true, true},            // the batch removes it
        {dir + "\\Empty\\.\\", true, true, false},
        {dir + "\\Missing", true, true, false},
    };
    for (const Case& c : cases) {
        const ItemResult r = RemoveDirItem(ctx, c.item);
        EXPECT_EQ(r.reported, c.reported) << c.item << ": " << r.reason;
        EXPECT_EQ(Exists(c.item), c.survives) << c.item << ": " << r.reason;
        EXPECT_EQ(r.success, c.success) << c.item << ": " << r.reason;
    }
    zktest::RemoveScratch(dir);
}

namespace {

Text WindowsDir() {
    char buf[MAX_PATH];
    return Text(buf, GetWindowsDirectoryA(buf, MAX_PATH));
}

Text EnvValue(const char* name) {
    char buf[MAX_PATH];
    DWORD n = GetEnvironmentVariableA(name, buf, MAX_PATH);
    return n > 0 && n < MAX_PATH ? Text(buf, n) : Text();
}

// One canary file in each folder a script must never take; removed again at the end.
struct Canaries {
    TextList files;
    explicit Canaries(const TextList& folders) {
        for (const Text& f : folders) {
            const Text file = f + "\\zk_unremove_canary.txt";
            if (WriteBytes(file, "canary")) files.push_back(file);
        }
    }
    ~Canaries() {
        for (const Text& f : files) DeleteFileA(f.c_str());
    }
};

Text ShellFolder(int csidl) {
    char buf[MAX_PATH];
    return SUCCEEDED(SHGetFolderPathA(nullptr, csidl, nullptr, 0, buf)) ? Text(buf) : Text();
}

} // namespace

TEST(FolderHandlers, RefuseWindowsFoldersAndDrivesInEverySpelling) {
    const Text scratch = zktest::ScratchDir("unremove_system");
    ASSERT_TRUE(WriteBytes(scratch + "\\inside.txt", "x"));
    const Text windows = WindowsDir();
    const Text programs = EnvValue("ProgramFiles");
    const Text temp = EnvValue("TEMP");
    const Text documents = ShellFolder(CSIDL_PERSONAL);
    const Text profile = ShellFolder(CSIDL_PROFILE);
    const Text allUsersDocs = ShellFolder(CSIDL_COMMON_DOCUMENTS);
    ASSERT_FALSE(programs.empty());
    ASSERT_FALSE(documents.empty());
    ASSERT_FALSE(profile.empty());
    const Canaries canaries({"C:", windows, windows + "\\system32", programs,
                             programs + "\\Common Files", temp, "C:\\zktest", documents, profile,
                             allUsersDocs, ShellFolder(CSIDL_FONTS)});
    ASSERT_GE(canaries.files.size(), 9u);
    const TextList items = {
        "C:\\",
        "C:",
        "c:/",
        windows + "\\.",
        ReplaceAll(windows, "\\", "/"),
        windows + "\\x\\..",
        windows + "\\\\",
        " " + windows,
        "\\\\?\\" + windows,
        "\\\\.\\C:\\",
        windows + "\\system32",
        ShortName(programs),
        programs + "\\Common Files",
        temp,
        "C:\\zktest\\..",
        scratch + "\\..\\..",
        documents,
        ShortName(documents) + "\\",
        ReplaceAll(documents, "\\", "/"),
        profile,
        profile + "\\..",
        allUsersDocs,
        ShellFolder(CSIDL_DESKTOPDIRECTORY),
        ShellFolder(CSIDL_APPDATA),
        ShellFolder(CSIDL_FONTS),
    };
    // Every entry of the protection lists is also made of such spellings: none may widen
    // what a forced removal takes.
    UninstallWorkLists lists;
    lists[WorkList::DontRemoveDir] = {"relative\\x", "", "C:"};
    const RemovalContext ctx = MakeRemovalContext(lists, scratch + "\\UnInstall.exe");
    for (const Text& item : items) {
        for (auto handler : {ForceRemoveDirItem, RemoveDirItem}) {
            const ItemResult r = handler(ctx, item);
            EXPECT_TRUE(r.success) << item << ": " << r.reason;
            EXPECT_NE(r.reason.find("refused"), Text::npos) << item << ": " << r.reason;
        }
    }
    for (const Text& f : canaries.files) EXPECT_TRUE(Exists(f)) << f;
    EXPECT_TRUE(Exists(scratch + "\\inside.txt"));
    zktest::RemoveScratch(scratch);
}

// Folder links and a drive of its own: the fixture script makes them and names the folder.
TEST(UnRemoveFixture, ForcedRemovalNeverEntersLinks) {
    const char* fixture = std::getenv("ZK_UNREMOVE_FIXTURE");
    if (!fixture) GTEST_SKIP() << "run by the uninstall_UnRemove_links ctest entry";
    const Text root = fixture;
    ASSERT_EQ(GetFileAttributesA((root + "\\tree\\dirlink").c_str()) & 0x410, 0x410u);
    const RemovalContext bare = MakeRemovalContext({}, root + "\\Own\\UnInstall.exe");
    // A link goes by itself where the platform can remove one (Wine cannot: error 145); what
    // it shows is never touched, and an item is a success exactly when its link is gone.
    const Text sublink = root + "\\tree\\Sub\\sublink";
    const ItemResult own = ForceRemoveDirItem(bare, sublink);
    EXPECT_EQ(own.success, !Exists(sublink)) << own.reason;
    EXPECT_TRUE(Exists(root + "\\outside\\deeper\\keep2.txt"));

    // A protected folder reached through a link: the walk keeps the link and never enters it
    // (what lies behind it is not the product's).
    const RemovalContext through =
        MakeRemovalContext(ListsWith(WorkList::DontRemoveDir, {root + "\\tree\\dirlink\\deeper"}),
                           root + "\\Own\\UnInstall.exe");
    EXPECT_TRUE(ForceRemoveDirItem(through, root + "\\tree\\dirlink").success);
    EXPECT_TRUE(Exists(root + "\\outside\\keep.txt"));
    EXPECT_TRUE(Exists(root + "\\tree\\dirlink"));

    // The walk around a protected folder meets links too.
    const RemovalContext ctx = MakeRemovalContext(
        ListsWith(WorkList::DontRemoveDir, {root + "\\tree\\Data"}), root + "\\Own\\UnInstall.exe");
    const ItemResult r = ForceRemoveDirItem(ctx, root + "\\tree");
    EXPECT_EQ(r.success, !Exists(root + "\\tree\\dirlink") && !Exists(sublink)) << r.reason;
    EXPECT_FALSE(Exists(root + "\\tree\\own.txt"));
    EXPECT_FALSE(Exists(root + "\\tree\\Sub\\s.txt"));
    EXPECT_TRUE(Exists(root + "\\tree\\Data\\keep.txt"));
    EXPECT_TRUE(Exists(root + "\\outside\\keep.txt"));
    EXPECT_TRUE(Exists(root + "\\outside\\deeper\\keep2.txt"));
}

// A product folder named through a link (installed below a junction): removed where the link
// leads, behind the guards of that place.
TEST(UnRemoveFixture, ForcedRemovalThroughALinkWorksWhereItLeads) {
    const char* fixture = std::getenv("ZK_UNREMOVE_FIXTURE");
    if (!fixture) GTEST_SKIP() << "run by the uninstall_UnRemove_links ctest entry";
    const Text root = fixture, own = root + "\\Own\\UnInstall.exe";
    const Text product = root + "\\tree\\dirlink\\product";
    // A DONT_REMOVE_DIR entry named through the link holds where the link leads.
    const RemovalContext keeping =
        MakeRemovalContext(ListsWith(WorkList::DontRemoveDir, {product + "\\Keep"}), own);
    ItemResult r = ForceRemoveDirItem(keeping, product);
    EXPECT_TRUE(r.success) << r.reason;
    EXPECT_FALSE(Exists(root + "\\outside\\product\\p.txt")) << r.reason;
    EXPECT_TRUE(Exists(root + "\\outside\\product\\Keep\\k.txt"));
    const RemovalContext bare = MakeRemovalContext({}, own);
    r = ForceRemoveDirItem(bare, product);
    EXPECT_TRUE(r.success) << r.reason;
    EXPECT_FALSE(Exists(root + "\\outside\\product"));
    EXPECT_TRUE(Exists(root + "\\outside\\deeper\\keep2.txt"));
    EXPECT_TRUE(Exists(root + "\\tree\\dirlink"));
    EXPECT_TRUE(ForceRemoveDirItem(bare, product).success) << "gone: not found";

    // Windows' folder behind a link is refused there, and what stays fails the item.
    ASSERT_TRUE(IsSystemFolder("C:\\windows"));
    r = ForceRemoveDirItem(bare, root + "\\links\\croot\\windows");
    EXPECT_FALSE(r.success) << r.reason;
    EXPECT_NE(r.reason.find("refused"), Text::npos) << r.reason;
    EXPECT_TRUE(Exists("C:\\windows\\win.ini"));
}

// A product installed at the root of a drive ("M:\" as the destination) with a forced
// removal of its target: the drive root is refused, the product folder below it goes.
TEST(UnRemoveFixture, DriveRootDestinationIsNeverWiped) {
    const char* fixture = std::getenv("ZK_UNREMOVE_FIXTURE");
    if (!fixture) GTEST_SKIP() << "run by the uninstall_UnRemove_links ctest entry";
    ASSERT_TRUE(Exists("M:\\canary.txt"));
    const RemovalContext ctx = MakeRemovalContext({}, "M:\\UnInstall.exe");
    for (const char* item : {"M:\\", "M:", "m:/", "M:\\.", "M:\\Product\\..", "M:\\\\"}) {
        for (auto handler : {ForceRemoveDirItem, RemoveDirItem}) {
            const ItemResult r = handler(ctx, item);
            EXPECT_TRUE(r.success) << item << ": " << r.reason;
            EXPECT_NE(r.reason.find("refused"), Text::npos) << item << ": " << r.reason;
        }
    }
    EXPECT_TRUE(Exists("M:\\canary.txt"));
    EXPECT_TRUE(ForceRemoveDirItem(ctx, "M:\\Product").success);
    EXPECT_FALSE(Exists("M:\\Product"));
    EXPECT_TRUE(Exists("M:\\canary.txt"));
    EXPECT_TRUE(Exists(Text(fixture) + "\\outside\\keep.txt"));
}

// A replacement staged for the next start comes in only if its rename stays: the product's
// renames go (on NT from the session manager, on 9x from WININIT.INI), every other one stays.
TEST(PendingRenames, TheProductsStagedReplacementsAreTakenOut) {
    const Text dir = zktest::ScratchDir("unremove_pending");
    const Text staged = dir + "\\zk0.tmp", target = dir + "\\busy.exe";
    const Text other = zktest::ScratchDir("unremove_pending_other");
    WriteBytes(staged, "new busy");
    WriteBytes(target, "old busy");
    WriteBytes(other + "\\zk0.tmp", "another product's");
    const TextList items = {target, ShortName(staged)}; // any spelling of the script's item

    SessionRenames session;
    ASSERT_TRUE(session.Open());
    const PendingRenamePlace nt{true, ""};
    const std::vector<std::string> pending = {
        "\\??\\" + other + "\\zk0.tmp",  "!\\??\\" + other + "\\x.exe",
        "\\??\\" + UpperCase(staged),    "!\\??\\" + target,
        "\\??\\" + other + "\\gone.txt", ""};
    const std::string others = "\\??\\" + other + "\\zk0.tmp" + '\0' + "!\\??\\" + other +
                               "\\x.exe" + '\0' + "\\??\\" + other + "\\gone.txt" + '\0' + '\0' +
                               '\0';
    // A note that cannot be written leaves them all where they are; they come to the caller all
    // the same, by the items' canonical paths: their moves have not happened.
    session.Set(pending);
    std::string now;
    ASSERT_TRUE(session.Read(now));
    const std::string all = now;
    PendingRenames offered, taken;
    const auto refuse = [&](const PendingRenames& renames) {
        offered = renames;
        return false;
    };
    EXPECT_NE(DropPendingRenamesOf(items, nt, &taken, refuse).find("not noted"), Text::npos);
    ASSERT_TRUE(session.Read(now));
    EXPECT_EQ(now, all);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].from, staged);
    ASSERT_EQ(taken.size(), 1u);
    // Noted first: the note sees them still pending, then they go.
    taken.clear();
    const auto note = [&](const PendingRenames& renames) {
        offered = renames;
        return session.Read(now) && now == all;
    };
    EXPECT_NE(DropPendingRenamesOf(items, nt, &taken, note).find("taken out"), Text::npos);
    ASSERT_EQ(offered.size(), 1u);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].from, staged) << "named by the item's canonical path";
    EXPECT_EQ(taken[0].to, target);
    ASSERT_TRUE(session.Read(now));
    EXPECT_EQ(now, others);
    session.Set({"\\??\\" + staged, "!\\??\\" + target});
    DropPendingRenamesOf(items, nt);
    EXPECT_FALSE(session.Read(now)) << "nothing else was pending";
    EXPECT_NE(DropPendingRenamesOf(items, nt).find("no pending"), Text::npos);

    // 9x: by short names, a line of its own in [Rename]; other sections keep their lines.
    const PendingRenamePlace nine{false, dir + "\\WININIT.INI"};
    const Text theirs = "NUL=" + ShortName(other + "\\zk0.tmp") + "\r\n";
    WriteBytes(nine.winInitPath, "[Rename]\r\n" + theirs + ShortName(target) + "=" +
                                     ShortName(staged) + "\r\n[Other]\r\nx=" + ShortName(staged) +
                                     "\r\n");
    EXPECT_NE(DropPendingRenamesOf({target, staged}, nine).find("taken out"), Text::npos);
    EXPECT_EQ(zktest::ReadBytes(nine.winInitPath),
              "[Rename]\r\n" + theirs + "[Other]\r\nx=" + ShortName(staged) + "\r\n");
    EXPECT_TRUE(Exists(staged)) << "the file itself goes by its REMOVE_FILE line";
}

TEST(RemoveRegKeyItem, DeletesTheProductKeyAndRefusesSharedOnes) {
    const Text base = zktest::ScratchKey("unremove_reg");
    const Text cv = "Software\\Microsoft\\Windows\\CurrentVersion";
    // Canaries where a refused line would reach: beside the product and in the shared keys.
    const TextList canaries = {
        base + "\\Canary",
        "HKEY_CURRENT_USER\\" + cv + "\\UnInstall\\ZkTestUnremoveCanary",
        "HKEY_LOCAL_MACHINE\\" + cv + "\\UnInstall\\ZkTestUnremoveCanary",
        "HKEY_LOCAL_MACHINE\\" + cv + "\\App Paths\\zk_unremove_canary.exe",
        "HKEY_LOCAL_MACHINE\\Software\\ZkTestUnremoveCanary",
        "HKEY_CLASSES_ROOT\\CLSID\\{ZkTestUnremoveCanary}",
    };
    for (const Text& c : canaries) ASSERT_TRUE(WriteRegValue(c, "v", "1", false)) << c;
    ASSERT_TRUE(WriteRegValue(base + "\\Product\\Sub", "v", "1", false));
    ASSERT_TRUE(WriteRegValue(base + "\\Bare", "v", "1", false));

    const TextList refused = {
        "",
        "HKEY_CURRENT_USER",
        "HKEY_CURRENT_USER\\",
        "HKEY_CURRENT_USER\\\\\\",
        "HKEY_CURRENT_USER\\Software",
        "HKEY_CURRENT_USER\\Software\\",
        "HKEY_LOCAL_MACHINE\\SOFTWARE",
        " HKEY_LOCAL_MACHINE\\Software ",
        "Software",
        "HKEY_CLASSES_ROOT\\CLSID",
        "HKEY_CURRENT_USER\\Software\\Microsoft",
        "HKEY_CURRENT_USER\\" + cv,
        "HKEY_CURRENT_USER\\" + cv + "\\UnInstall",
        "HKEY_LOCAL_MACHINE\\" + cv + "\\uninstall\\",
        "HKEY_LOCAL_MACHINE\\" + cv + "\\App Paths",
        "HKEY_LOCAL_MACHINE\\" + cv + "\\SharedDLLs",
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows",
        "HKEY_USERS\\.DEFAULT\\Software",
    };
    const RemovalContext ctx = MakeRemovalContext({}, "C:\\P\\UnInstall.exe");
    for (const Text& key : refused) {
        const ItemResult r = RemoveRegKeyItem(ctx, key);
        EXPECT_TRUE(r.success) << key << ": " << r.reason;
        EXPECT_NE(r.reason.find("refused"), Text::npos) << key << ": " << r.reason;
    }
    struct Case {
        Text key;
        bool gone;
    };
    const Case removed[] = {
        {base + "\\Product", true},
        {base.substr(sizeof "HKEY_CURRENT_USER") + "\\Bare", true}, // a current-user subkey
        {base + "\\Missing", true},
    };
    for (const Case& c : removed) {
        const ItemResult r = RemoveRegKeyItem(ctx, c.key);
        EXPECT_TRUE(r.success) << c.key << ": " << r.reason;
        EXPECT_EQ(RegKeyExists(c.key), !c.gone) << c.key;
    }
    EXPECT_FALSE(RegKeyExists(base + "\\Bare"));
    for (const Text& c : canaries) {
        EXPECT_TRUE(RegKeyExists(c)) << c;
        DeleteRegKey(c);
    }
    DeleteRegKey(base);
}

// An Add/Remove entry and its cache record go only while the entry names this uninstaller, as
// judged when the run starts (the entry's own item goes before its record's); another
// program's entry that took the name since stays whole, however the script spells the key.
TEST(RemoveRegKeyItem, AnEntryGoesOnlyWhileItNamesThisUninstaller) {
    const Text own = "C:\\P\\UnInstall.exe";
    const Text ours = "ZkTest unremove ours", theirs = "ZkTest unremove theirs",
               orphan = "ZkTest unremove orphan";
    const auto clear = [&] {
        for (const Text& name : {ours, theirs, orphan}) {
            DeleteRegKey(EntryKeyOf(name));
            DeleteRegKey(EntryCacheKeyOf(name));
        }
    };
    clear();
    ASSERT_TRUE(
        WriteRegValue(EntryKeyOf(ours), "UnInstallString", "\"c:\\p\\uninstall.exe\"", false));
    ASSERT_TRUE(
        WriteRegValue(EntryKeyOf(theirs), "UnInstallString", "C:\\Other\\uninst.exe", false));
    for (const Text& name : {ours, theirs, orphan})
        ASSERT_TRUE(WriteRegValue(EntryCacheKeyOf(name), "Changed", "0", true));
    const struct {
        Text item;
        bool stays;
    } cases[] = {
        {EntryKeyOf(ours), false},
        {EntryCacheKeyOf(ours), false},
        {UpperCase(EntryKeyOf(theirs)) + "\\", true},
        {EntryCacheKeyOf(theirs), true},
        {EntryCacheKeyOf(orphan), false}, // no entry names anyone: the record is the product's
    };
    UninstallWorkLists lists;
    for (const auto& c : cases) lists[WorkList::RegKey].push_back(c.item);
    const RemovalContext ctx = MakeRemovalContext(lists, own);
    for (const auto& c : cases) {
        const ItemResult r = RemoveRegKeyItem(ctx, c.item);
        EXPECT_TRUE(r.success) << c.item << ": " << r.reason;
        EXPECT_EQ(RegKeyExists(c.item), c.stays) << c.item << ": " << r.reason;
        if (c.stays) {
            EXPECT_NE(r.reason.find("C:\\Other\\uninst.exe"), Text::npos) << r.reason;
        }
    }
    clear();
}

// A parent key the installation made goes only when nothing is left in it.
TEST(RemoveEmptyRegKeyItem, TakesAKeyOnlyWhenNothingIsInIt) {
    const Text base = zktest::ScratchKey("unremove_emptykey");
    ASSERT_TRUE(WriteRegValue(base + "\\Valued", "v", "1", false));
    ASSERT_TRUE(WriteRegValue(base + "\\Parent\\Child", "v", "1", false));
    ASSERT_TRUE(WriteRegValue(base + "\\Empty\\x", "v", "1", false));
    DeleteRegKey(base + "\\Empty\\x");
    const RemovalContext ctx = MakeRemovalContext({}, "C:\\P\\UnInstall.exe");
    struct Case {
        Text key;
        bool stays;
        const char* reason;
    };
    const Case cases[] = {
        {base + "\\Valued", true, "not empty"},
        {base + "\\Parent", true, "not empty"},
        {base + "\\Empty", false, "deleted"},
        {base + "\\Missing", false, "not found"},
        {"HKEY_CURRENT_USER\\Software", true, "refused"},
        {"HKEY_LOCAL_MACHINE\\Software\\Microsoft", true, "refused"},
    };
    for (const Case& c : cases) {
        const ItemResult r = RemoveEmptyRegKeyItem(ctx, c.key);
        EXPECT_TRUE(r.success) << c.key << ": " << r.reason;
        EXPECT_TRUE(r.reported) << c.key;
        EXPECT_NE(r.reason.find(c.reason), Text::npos) << c.key << ": " << r.reason;
        EXPECT_EQ(RegKeyExists(c.key), c.stays) << c.key;
    }
    EXPECT_TRUE(RegKeyExists(base + "\\Parent\\Child"));
    DeleteRegKey(base);
}

// A COM server or font that is also a shared file stays registered while other products still
// count it: only the uninstallation that takes the count to 0 (and the file away) unregisters it.
TEST(UnregisterOcxItem, SharedServerStaysRegisteredWhileOthersCountIt) {
    const Text dir = zktest::ScratchDir("unremove_sharedocx");
    const Text server = "HKEY_CURRENT_USER\\Software\\ZkTest\\ComServer";
    const Text dll = dir + "\\zkcom_ok.dll";
    struct Case {
        const char* name;
        int count; // -1: no count
        bool registeredAfter, fileAfter;
    };
    const Case cases[] = {
        {"another product counts it", 2, true, true},
        {"the last user", 1, false, false},
        {"no count", -1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CopyFileA((zktest::BinDir() + "\\zkcom_ok.dll").c_str(), dll.c_str(), FALSE));
        DeleteRegValue(SharedDllsKey, dll);
        if (c.count >= 0) {
            ASSERT_TRUE(WriteRegValue(SharedDllsKey, dll, IntToStr(c.count), true));
        }
        ASSERT_TRUE(RegisterServerFile(dll, true));
        // The shared line in another spelling, as a script may hold it.
        const UninstallWorkLists lists =
            ParseUninstallScript({"UN_REG_OCX_FILE(" + dll + ");", "UN_REG_FONT_FILE(" + dll + ");",
                                  "REMOVE_SHARED_FILE(" + ReplaceAll(dll, "\\", "/") + ");"});
        const RemovalContext ctx = MakeRemovalContext(lists, dir + "\\UnInstall.exe");
        const ItemResult font = RemoveFontItem(ctx, dll);
        EXPECT_EQ(font.reason.find("kept registered") != Text::npos, c.registeredAfter)
            << font.reason;
        RemovalRun run(lists, ctx, nullptr);
        EXPECT_TRUE(run.Perform({}, ""));
        EXPECT_EQ(RegKeyExists(server), c.registeredAfter) << run.Memo();
        EXPECT_EQ(Exists(dll), c.fileAfter) << run.Memo();
        if (Exists(dll)) RegisterServerFile(dll, false);
        DeleteRegValue(SharedDllsKey, dll);
    }
    zktest::RemoveScratch(dir);
}

TEST(UnregisterOcxItem, UnregistersExistingServersOnly) {
    const Text dir = zktest::ScratchDir("unremove_ocx");
    const Text key = "HKEY_CURRENT_USER\\Software\\ZkTest\\ComServer";
    DeleteRegKey(key);
    for (const char* dll : {"zkcom_ok.dll", "zkcom_fail.dll"})
        ASSERT_TRUE(
            CopyFileA((zktest::BinDir() + "\\" + dll).c_str(), (dir + "\\" + dll).c_str(), FALSE));
    ASSERT_TRUE(WriteBytes(dir + "\\plain.txt", "x"));
    ASSERT_TRUE(RegisterServerFile(dir + "\\zkcom_ok.dll", true));
    ASSERT_TRUE(RegKeyExists(key));
    const RemovalContext ctx = MakeRemovalContext({}, dir + "\\UnInstall.exe");
    struct Case {
        Text item;
        bool success;
    };
    const Case cases[] = {
        {ReplaceAll(dir, "\\", "/") + "/zkcom_ok.dll", true},
        {dir + "\\zkcom_fail.dll", false}, // marked and logged, counted nowhere
        {dir + "\\plain.txt", false},
        {dir + "\\missing.ocx", true},
    };
    for (const Case& c : cases) {
        const ItemResult r = UnregisterOcxItem(ctx, c.item);
        EXPECT_EQ(r.success, c.success) << c.item << ": " << r.reason;
        EXPECT_TRUE(r.reported) << c.item;
    }
    EXPECT_FALSE(RegKeyExists(key));
    EXPECT_TRUE(Exists(dir + "\\zkcom_ok.dll")); // the file goes with its REMOVE_FILE line
    zktest::RemoveScratch(dir);
}

// A COM server that a stopped run unregistered, found again by the run again (its file goes in
// a later stage): done, not unregistered a second time.
TEST(RunJournal, AServerUnregisteredBeforeTheStopIsDone) {
    const Text dir = zktest::ScratchDir("unremove_journal_ocx");
    const Text key = "HKEY_CURRENT_USER\\Software\\ZkTest\\ComServer";
    const Text script = dir + "\\UnInstall.txt", own = dir + "\\UnInstall.exe";
    const Text server = dir + "\\zkcom_ok.dll";
    DeleteRegKey(key);
    ASSERT_TRUE(CopyFileA((zktest::BinDir() + "\\zkcom_ok.dll").c_str(), server.c_str(), FALSE));
    ASSERT_TRUE(WriteBytes(script, "PROG_NAME=P\r\n"));
    ASSERT_TRUE(RegisterServerFile(server, true));
    {
        RunJournal first(script, {});
        RemovalContext ctx = MakeRemovalContext({}, own);
        ctx.journal = &first;
        EXPECT_TRUE(UnregisterOcxItem(ctx, server).success);
    }
    EXPECT_FALSE(RegKeyExists(key));
    const UninstallWorkLists lists = ParseUninstallScript(LoadUninstallScript(script));
    RunJournal again(script, ParseEarlierRun(lists[WorkList::Uninstalled]));
    RemovalContext ctx = MakeRemovalContext(lists, own);
    ctx.journal = &again;
    const ItemResult r = UnregisterOcxItem(ctx, server);
    EXPECT_TRUE(r.success) << r.reason;
    EXPECT_TRUE(r.reported);
    EXPECT_EQ(r.reason, "unregistered by the earlier run");
    zktest::RemoveScratch(dir);
}

// Wine keeps fonts per process and never removes one, so only the rows without a font file
// can be checked here.
TEST(RemoveFontItem, MissingOrRelativeFontIsASuccess) {
    const Text dir = zktest::ScratchDir("unremove_font");
    const RemovalContext ctx = MakeRemovalContext({}, dir + "\\UnInstall.exe");
    for (const Text& item : {dir + "\\gone.ttf", Text("fonts\\x.ttf")}) {
        const ItemResult r = RemoveFontItem(ctx, item);
        EXPECT_TRUE(r.success) << item << ": " << r.reason;
        EXPECT_TRUE(r.reported) << item;
    }
    zktest::RemoveScratch(dir);
}

namespace {

// One value of the shared-count key, written raw so that broken counts can be made too.
void SetSharedValue(const Text& file, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                              "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", 0,
                              nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, file.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

} // namespace

TEST(RemoveSharedFileItem, CountsDecideAndBrokenCountsKeepTheFile) {
    const Text dir = zktest::ScratchDir("unremove_shared");
    enum Count { kNone, kDword, kText, kLong };
    struct Case {
        const char* name;
        Count kind;
        DWORD count;
        bool makeFile;
        bool success, survives;
        int countAfter; // -1: no value; -2: the broken value is kept as it was
    };
    const Case cases[] = {
        {"two.dll", kDword, 2, true, true, true, 1},
        {"one.dll", kDword, 1, true, true, false, -1},
        {"zero.dll", kDword, 0, true, true, false, -1},
        {"many.dll", kDword, 101, true, true, true, 100},
        {"none.dll", kNone, 0, true, true, true, -1},
        {"text.dll", kText, 0, true, false, true, -2},
        {"long.dll", kLong, 0, true, false, true, -2},
        {"gone.dll", kDword, 1, false, true, false, 1},
    };
    const RemovalContext ctx = MakeRemovalContext({}, dir + "\\UnInstall.exe");
    for (const Case& c : cases) {
        const Text file = dir + "\\" + c.name;
        if (c.makeFile) {
            ASSERT_TRUE(WriteBytes(file, "x"));
        }
        const uint64_t wide = 2;
        if (c.kind == kDword) SetSharedValue(file, REG_DWORD, &c.count, sizeof c.count);
        if (c.kind == kText) SetSharedValue(file, REG_SZ, "2", 2);
        if (c.kind == kLong) SetSharedValue(file, REG_BINARY, &wide, sizeof wide);

        const ItemResult r = RemoveSharedFileItem(ctx, file);
        EXPECT_EQ(r.success, c.success) << c.name << ": " << r.reason;
        EXPECT_EQ(Exists(file), c.survives) << c.name << ": " << r.reason;
        bool isNumber = false;
        const Text after = ReadRegValueAsText(SharedDllsKey, file, isNumber);
        if (c.countAfter >= 0) {
            EXPECT_EQ(after, IntToStr(c.countAfter)) << c.name;
        } else if (c.countAfter == -1) {
            EXPECT_FALSE(RegValueExists(SharedDllsKey, file)) << c.name;
        } else {
            EXPECT_TRUE(RegValueExists(SharedDllsKey, file)) << c.name;
        }
        DeleteRegValue(SharedDllsKey, file);
    }

    // The last user's file in use: the count is gone, the file stays and the item fails.
    const Text busy = dir + "\\busy.dll";
    ASSERT_TRUE(WriteBytes(busy, "x"));
    const DWORD one = 1;
    SetSharedValue(busy, REG_DWORD, &one, sizeof one);
    {
        UniqueFile held(CreateFileA(busy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
        const ItemResult r = RemoveSharedFileItem(ctx, ReplaceAll(busy, "\\", "/"));
        EXPECT_FALSE(r.success) << r.reason;
        EXPECT_NE(r.reason.find("error 32"), Text::npos) << r.reason;
    }
    EXPECT_TRUE(Exists(busy));
    EXPECT_FALSE(RegValueExists(SharedDllsKey, busy));

    // Counted under the script's spelling: found there first, then under the canonical one.
    const Text longName = dir + "\\Long Shared Name.dll";
    ASSERT_TRUE(WriteBytes(longName, "x"));
    char shortBuffer[MAX_PATH];
    ASSERT_GT(GetShortPathNameA(longName.c_str(), shortBuffer, MAX_PATH), 0u);
    const Text shortName = shortBuffer, slashName = ReplaceAll(longName, "\\", "/");
    ASSERT_NE(shortName, longName);
    struct Spelling {
        Text item;
        DWORD scriptCount, canonicalCount; // 0: no value
        bool survives;
        DWORD scriptAfter, canonicalAfter;
    } spellings[] = {
        {shortName, 2, 0, true, 1, 0},
        {slashName, 1, 0, false, 0, 0},
        {shortName, 1, 3, false, 0, 3}, // the script's count decides
        {slashName, 0, 2, true, 0, 1},  // only the canonical one
    };
    auto sharedCount = [](const Text& name) -> DWORD {
        bool isNumber = false;
        return static_cast<DWORD>(
            StrToIntDef(ReadRegValueAsText(SharedDllsKey, name, isNumber), 0));
    };
    for (const Spelling& c : spellings) {
        ASSERT_TRUE(WriteBytes(longName, "x"));
        if (c.scriptCount) SetSharedValue(c.item, REG_DWORD, &c.scriptCount, sizeof(DWORD));
        if (c.canonicalCount) SetSharedValue(longName, REG_DWORD, &c.canonicalCount, sizeof(DWORD));
        const ItemResult r = RemoveSharedFileItem(ctx, c.item);
        EXPECT_TRUE(r.success) << c.item << ": " << r.reason;
        EXPECT_EQ(Exists(longName), c.survives) << c.item << ": " << r.reason;
        EXPECT_EQ(sharedCount(c.item), c.scriptAfter) << c.item;
        EXPECT_EQ(sharedCount(longName), c.canonicalAfter) << c.item;
        DeleteRegValue(SharedDllsKey, c.item);
        DeleteRegValue(SharedDllsKey, longName);
    }
    zktest::RemoveScratch(dir);
}

// The notes of a run go after the script's last line in the script's own form, plain or
// scrambled, and read back with it; a script that ends without a line break gets one first.
TEST(RunJournal, NotesReadBackFromPlainAndScrambledScripts) {
    const Text dir = zktest::ScratchDir("unremove_journal_forms");
    const Text script = dir + "\\UnInstall.txt";
    for (bool scrambled : {false, true}) {
        for (const char* end : {"\r\n", ""}) {
            const Text plain = Text("PROG_NAME=P\r\nREMOVE_FILE(C:\\P\\a.txt);") + end;
            ASSERT_TRUE(WriteBytes(script, scrambled ? ScrambleText(plain, true) : plain));
            {
                RunJournal journal(script, {});
                EXPECT_TRUE(journal.Note(FileDoneLine("C:\\P\\a.txt")));
                EXPECT_TRUE(journal.Note(SharedDoneLine("C:\\P\\s.dll", 4)));
                EXPECT_TRUE(journal.Note(RenameTakenLine("C:\\P\\a.txt", "C:\\P\\zk0.old")));
            }
            const Text what = Text(scrambled ? "scrambled" : "plain") + (*end ? "" : ", no end");
            EXPECT_EQ(IsScrambled(zktest::ReadBytes(script)), scrambled) << what;
            const UninstallWorkLists lists = ParseUninstallScript(LoadUninstallScript(script));
            EXPECT_EQ(lists[WorkList::File], TextList{"C:\\P\\a.txt"}) << what;
            const EarlierRun run = ParseEarlierRun(lists[WorkList::Uninstalled]);
            EXPECT_TRUE(run.FileDone("C:\\P\\a.txt")) << what;
            ASSERT_TRUE(run.SharedCountOf("C:\\P\\s.dll")) << what;
            EXPECT_EQ(*run.SharedCountOf("C:\\P\\s.dll"), 4u) << what;
            EXPECT_EQ(run.renames,
                      (std::vector<std::pair<Text, Text>>{{"C:\\P\\a.txt", "C:\\P\\zk0.old"}}))
                << what;
        }
    }
    zktest::RemoveScratch(dir);
}

// A stopped uninstall run again with what the first run noted: a shared count it lowered is
// never lowered again (the file stays for the products that count it), and a file whose count
// it took to 0 goes, unless counted again since the stop.
TEST(RunJournal, ASharedCountIsLoweredOnlyOnce) {
    const Text dir = zktest::ScratchDir("unremove_journal_shared");
    const Text script = dir + "\\UnInstall.txt", own = dir + "\\UnInstall.exe";
    struct Case {
        const char* name;
        DWORD count;
        bool countedAgain;
        bool survives;
        const char* countAfter;
    };
    const Case cases[] = {
        {"three.dll", 3, false, true, "2"},
        {"one.dll", 1, false, false, ""},
        {"again.dll", 1, true, true, "1"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteBytes(script, "PROG_NAME=P\r\n"));
        const Text file = dir + "\\" + c.name;
        ASSERT_TRUE(WriteBytes(file, "x"));
        SetSharedValue(file, REG_DWORD, &c.count, sizeof c.count);
        {
            RunJournal first(script, {});
            RemovalContext ctx = MakeRemovalContext({}, own);
            ctx.journal = &first;
            EXPECT_TRUE(RemoveSharedFileItem(ctx, file).success) << c.name;
        }
        // Stopped before the file went, or another product counted it since.
        ASSERT_TRUE(WriteBytes(file, "x"));
        const DWORD one = 1;
        if (c.countedAgain) SetSharedValue(file, REG_DWORD, &one, sizeof one);
        const UninstallWorkLists lists = ParseUninstallScript(LoadUninstallScript(script));
        RunJournal again(script, ParseEarlierRun(lists[WorkList::Uninstalled]));
        RemovalContext ctx = MakeRemovalContext(lists, own);
        ctx.journal = &again;
        const ItemResult r = RemoveSharedFileItem(ctx, file);
        EXPECT_TRUE(r.success) << c.name << ": " << r.reason;
        EXPECT_EQ(Exists(file), c.survives) << c.name << ": " << r.reason;
        bool isNumber = false;
        EXPECT_EQ(ReadRegValueAsText(SharedDllsKey, file, isNumber), c.countAfter) << c.name;
        DeleteRegValue(SharedDllsKey, file);
    }
    zktest::RemoveScratch(dir);
}

// Another program's x.dll in use at the installation: the product's replacement (zk1.tmp) and
// the move of x.dll aside to zk0.old wait for the next start, and the user saves a zk0.old of
// their own meanwhile. The run notes those renames before it takes them out; one stopped after
// leaves the notes to the run again. Either way x.dll never moved, and both files stay; a note
// that cannot be written leaves the renames for the next start, which changes nothing here.
// Notes a later installation wrote lines after (it moved x.dll aside itself) count no more.
TEST(RunJournal, RenamesAreNotedBeforeTheyAreTakenOut) {
    const Text dir = zktest::ScratchDir("unremove_journal_renames");
    const Text script = dir + "\\UnInstall.txt", own = dir + "\\UnInstall.exe";
    const Text target = dir + "\\x.dll", kept = dir + "\\zk0.old", staged = dir + "\\zk1.tmp";
    const Text noted = RenameTakenLine(target, kept) + RenameTakenLine(staged, target);
    struct Case {
        const char* name;
        Text notes;      // what a stopped run noted, and what an installation wrote after
        bool pending;    // the renames still wait for the next start
        bool unwritable; // the script is held: no note can be written
        const char *targetBefore, *keptBefore, *targetAfter, *keptAfter; // "": none
        size_t notedAfter; // the renames the script notes after the run
    };
    const Case cases[] = {
        {"taken", "", true, false, "theirs", "the user's", "theirs", "the user's", 2},
        {"not noted", "", true, true, "theirs", "the user's", "theirs", "the user's", 0},
        {"taken by the stopped run", noted, false, false, "theirs", "the user's", "theirs",
         "the user's", 2},
        {"installed again since", noted + "\r\n", false, false, "the product's", "theirs", "theirs",
         "", 0},
    };
    SessionRenames session;
    ASSERT_TRUE(session.Open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytes(script, "PROG_NAME=P\r\nRESTORE_FILE(|" + target + "|" + kept +
                                           "|);\r\nREMOVE_FILE(" + target + ");\r\nREMOVE_FILE(" +
                                           staged + ");\r\n" + c.notes));
        ASSERT_TRUE(WriteBytes(target, c.targetBefore));
        ASSERT_TRUE(WriteBytes(kept, c.keptBefore));
        ASSERT_TRUE(WriteBytes(staged, "the product's"));
        session.Set(c.pending ? std::vector<std::string>{"\\??\\" + target, "\\??\\" + kept,
                                                         "\\??\\" + staged, "!\\??\\" + target}
                              : std::vector<std::string>{});
        const UninstallWorkLists lists = ParseUninstallScript(LoadUninstallScript(script));
        {
            UniqueFile held(c.unwritable
                                ? CreateFileA(script.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                              nullptr, OPEN_EXISTING, 0, nullptr)
                                : INVALID_HANDLE_VALUE);
            RunJournal journal(script, ParseEarlierRun(lists[WorkList::Uninstalled]));
            RemovalContext ctx = MakeRemovalContext(lists, own);
            ctx.journal = &journal;
            RemovalRun run(lists, ctx, nullptr);
            EXPECT_TRUE(run.Perform({}, ""));
        }
        EXPECT_EQ(zktest::ReadBytes(target), c.targetAfter);
        EXPECT_EQ(zktest::ReadBytes(kept), c.keptAfter);
        EXPECT_FALSE(Exists(staged));
        std::string now;
        EXPECT_EQ(session.Read(now) && now.find(dir) != std::string::npos,
                  c.pending && c.unwritable)
            << "the renames left for the next start";
        const UninstallWorkLists after = ParseUninstallScript(LoadUninstallScript(script));
        const EarlierRun notes = ParseEarlierRun(after[WorkList::Uninstalled]);
        EXPECT_EQ(notes.renames.size(), c.notedAfter);
    }
    zktest::RemoveScratch(dir);
}

TEST(OperationRows, ReplayTheirUninstallActionAndRefuseSharedKeys) {
    const Text dir = zktest::ScratchDir("unremove_rows");
    const Text base = zktest::ScratchKey("unremove_rows");
    const Text shared =
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall";
    const TextList canaries = {base + "\\Canary", shared + "\\ZkTestUnremoveRowCanary",
                               "HKEY_CLASSES_ROOT\\Folder\\shell\\ZkTestUnremoveCanary"};
    for (const Text& c : canaries) ASSERT_TRUE(WriteRegValue(c, "v", "1", false)) << c;
    ASSERT_TRUE(WriteRegValue(base + "\\Product\\Sub", "v", "1", false));
    ASSERT_TRUE(WriteRegValue(base + "\\Keep", "v", "1", false));
    ASSERT_TRUE(WriteRegValue(base + "\\Keep", "w", "1", false));
    ASSERT_TRUE(RegisterOpenWithVerb("ZkTestUnremoveVerb", "Open", "C:\\x.exe", true, ""));
    ASSERT_TRUE(WriteBytes(dir + "\\app.ini", "[S]\r\nK=1\r\nL=2\r\n"));
    const Text env = "HKEY_CURRENT_USER\\Environment";
    ASSERT_TRUE(WriteRegValue(env, "ZK_UNREMOVE_VAR", "C:\\keep;" + dir, false));
    SetInstallFolders(dir, "", "");
    const RemovalContext ctx = MakeRemovalContext({}, dir + "\\UnInstall.exe");

    struct Case {
        ItemResult (*handler)(const RemovalContext&, const Text&);
        Text row;
        bool success, refused;
    };
    const Case cases[] = {
        {UndoRegistryOpItem, "|" + base + "\\Product|v|1|Create|Remove Key|String|", true, false},
        {UndoRegistryOpItem, "|" + base + "\\Keep|v|1|Create|Remove Value|String|", true, false},
        {UndoRegistryOpItem, "|HKEY_CURRENT_USER\\Software|v|1|Create|Remove Key|String|", true,
         true},
        {UndoRegistryOpItem, "|" + shared + "|||Create|remove key||", true, true},
        // An unset install folder leaves only its backslash: the whole Software key.
        {UndoRegistryOpItem,
         "|HKEY_CURRENT_USER\\Software\\<Common Folder>|||Create|Remove "
         "Key||",
         true, true},
        {UndoIniFileOpItem, "|<Application Folder>app.ini|S|K|1|Create|Remove|", true, false},
        // Environment values take the folder without a backslash after it.
        {UndoEnvironmentOpItem, "|ZK_UNREMOVE_VAR|;<Application Folder>|Append|Remove|User|", true,
         false},
        {UndoOpenWithItem, "|ZkTestUnremoveVerb||", true, false},
        {UndoOpenWithItem, "|||", false, false},
    };
    for (const Case& c : cases) {
        const ItemResult r = c.handler(ctx, c.row);
        EXPECT_EQ(r.success, c.success) << c.row << ": " << r.reason;
        EXPECT_EQ(r.reason.find("refused") != Text::npos, c.refused) << c.row << ": " << r.reason;
        EXPECT_TRUE(r.reported) << c.row;
    }
    EXPECT_FALSE(RegKeyExists(base + "\\Product"));
    EXPECT_FALSE(RegValueExists(base + "\\Keep", "v"));
    EXPECT_TRUE(RegValueExists(base + "\\Keep", "w"));
    EXPECT_FALSE(RegKeyExists("HKEY_CLASSES_ROOT\\Folder\\shell\\ZkTestUnremoveVerb"));
    EXPECT_EQ(IniReadString(dir + "\\app.ini", "S", "K", "gone"), "gone");
    EXPECT_EQ(IniReadString(dir + "\\app.ini", "S", "L", "gone"), "2");
    bool isNumber = false;
    EXPECT_EQ(ReadRegValueAsText(env, "ZK_UNREMOVE_VAR", isNumber), "C:\\keep");
    DeleteRegValue(env, "ZK_UNREMOVE_VAR");
    for (const Text& c : canaries) {
        EXPECT_TRUE(RegKeyExists(c)) << c;
        DeleteRegKey(c);
    }
    DeleteRegKey(base);
    zktest::RemoveScratch(dir);
}

// Rows whose script records what was there before the installation: the undo takes only what
// the rows wrote and puts back what they wrote over, in its place, with its type.
TEST(OperationRows, WhatWasThereComesBackAndOnlyTheRowsOwnGo) {
    const Text dir = zktest::ScratchDir("unremove_former");
    const Text base = zktest::ScratchKey("unremove_former");
    const Text other = base + "\\Other", other2 = base + "\\Other2";
    const auto sz = [](const Text& t) { return Text(t.c_str(), t.size() + 1); };
    // The machine after the installation: another program's values and subkey, and beside them
    // what the rows wrote.
    ASSERT_TRUE(WriteRegValueRaw({other, "Setting", REG_SZ, sz("theirs")}));
    ASSERT_TRUE(WriteRegValueRaw({other + "\\Sub", "v", REG_SZ, sz("1")}));
    ASSERT_TRUE(WriteRegValueRaw({other, "Mine", REG_SZ, sz("x")}));
    ASSERT_TRUE(WriteRegValueRaw({other, "Extra", REG_SZ, sz("e")}));
    ASSERT_TRUE(WriteRegValueRaw({other, "Setting2", REG_SZ, sz("ours now")}));
    ASSERT_TRUE(WriteRegValueRaw({other + "\\Made\\Deep", "v", REG_SZ, sz("1")}));
    ASSERT_TRUE(WriteRegValueRaw({other2, "Val", REG_SZ, sz("new")}));
    const Text ini = dir + "\\user.ini";
    ASSERT_TRUE(WriteBytes(ini, "[S]\r\nK=mine\r\nL=2\r\n[Made]\r\n[Full]\r\nF=1\r\n"));
    ASSERT_TRUE(WriteBytes(dir + "\\made.ini", "\r\n"));
    ASSERT_TRUE(WriteBytes(dir + "\\used.ini", "[P]\r\nQ=1\r\n"));
    const Text env = "HKEY_CURRENT_USER\\Environment";
    ASSERT_TRUE(WriteRegValueRaw({env, "ZK_UNREMOVE_FORMER", REG_SZ, sz("C:\\App")}));
    ASSERT_TRUE(WriteRegValueRaw({env, "ZK_UNREMOVE_LATER", REG_SZ, sz("the user's later")}));
    const Text verb = "HKEY_CLASSES_ROOT\\Folder\\shell\\ZkTestUnremoveOthers";
    ASSERT_TRUE(WriteRegValueRaw({verb, "", REG_SZ, sz("Another program's")}));

    const Text hex = BytesToHexList("their home"); // a variable's text, as stored without its zero
    const UninstallWorkLists lists = ParseUninstallScript(
        {"KEEP_REG_KEY(" + other + ");", "KEEP_REG_KEY(" + verb + ");",
         "RESTORE_REG_VALUE(|" + other + "|Setting2|2|" + BytesToHexList(sz("%TEMP%\\a")) + "|);",
         "RESTORE_REG_VALUE(|" + other2 + "|Val|2|" + BytesToHexList(sz("%TEMP%\\old")) + "|);",
         "SET_PERFORM_REGISTRY_OP(|" + other + "|Mine|x|Create|Remove Key|String|);",
         "SET_PERFORM_REGISTRY_OP(|" + other + "|Extra|e|Create||String|);",
         "SET_PERFORM_REGISTRY_OP(|" + other + "|Setting2|ours now|Create||String|);",
         "SET_PERFORM_REGISTRY_OP(|" + other + "\\Made\\Deep|v|1|Create|Remove Value|String|);",
         "SET_PERFORM_REGISTRY_OP(|" + other2 + "|Val|new|Create|Remove Value|String|);",
         "RESTORE_INI_VALUE(|" + ini + "|S|K|" + BytesToHexList("1") + "|);",
         "RESTORE_ENVIRONMENT_VALUE(|ZK_UNREMOVE_FORMER|User|2|" + hex + "|);",
         "RESTORE_ENVIRONMENT_VALUE(|ZK_UNREMOVE_LATER|User|1|" + hex + "|);"});
    const RemovalContext ctx = MakeRemovalContext(lists, dir + "\\UnInstall.exe");

    struct Case {
        ItemResult (*handler)(const RemovalContext&, const Text&);
        Text item;
        const char* reason;
    };
    const Case cases[] = {
        {UndoRegistryOpItem, "|" + other + "|Mine|x|Create|Remove Key|String|", "only the rows'"},
        {UndoRegistryOpItem, "|" + other2 + "|Val|new|Create|Remove Value|String|",
         "former value back"},
        {UndoIniFileOpItem, "|" + ini + "|S|K|mine|Create|Remove|", "former value back"},
        {RemoveEmptyIniSectionItem, "|" + ini + "|Made|", "deleted"},
        {RemoveEmptyIniSectionItem, "|" + ini + "|Full|", "not empty"},
        {RemoveEmptyIniSectionItem, "|" + ini + "|Gone|", "not found"},
        {RemoveEmptyIniFileItem, dir + "\\made.ini", "deleted"},
        {RemoveEmptyIniFileItem, dir + "\\used.ini", "not empty"},
        {RemoveEmptyIniFileItem, dir + "\\gone.ini", "not found"},
        {UndoEnvironmentOpItem, "|ZK_UNREMOVE_FORMER|C:\\App|Create|Remove|User|",
         "former value back"},
        // Changed by the user since: the undo takes nothing, and nothing is put back over it.
        {UndoEnvironmentOpItem, "|ZK_UNREMOVE_LATER|C:\\App|Create|Remove|User|", "left as it is"},
        {UndoOpenWithItem, "|ZkTestUnremoveOthers||", "undone"},
    };
    for (const Case& c : cases) {
        const ItemResult r = c.handler(ctx, c.item);
        EXPECT_EQ(r.success, Text(c.reason) != "failed") << c.item << ": " << r.reason;
        EXPECT_NE(r.reason.find(c.reason), Text::npos) << c.item << ": " << r.reason;
        EXPECT_TRUE(r.reported) << c.item;
    }
    FormerRegValue v;
    EXPECT_TRUE(ReadRegValueRaw(other, "Setting", v) && v.data == sz("theirs"));
    EXPECT_TRUE(RegKeyExists(other + "\\Sub"));
    EXPECT_FALSE(RegValueExists(other, "Mine"));
    EXPECT_FALSE(RegValueExists(other, "Extra")) << "written by a row, taken with the key";
    EXPECT_TRUE(ReadRegValueRaw(other, "Setting2", v) && v.type == REG_EXPAND_SZ &&
                v.data == sz("%TEMP%\\a"));
    EXPECT_FALSE(RegKeyExists(other + "\\Made")) << "the level the rows made goes whole";
    EXPECT_TRUE(ReadRegValueRaw(other2, "Val", v) && v.type == REG_EXPAND_SZ &&
                v.data == sz("%TEMP%\\old"));
    EXPECT_EQ(zktest::ReadBytes(ini), "[S]\r\nK=1\r\nL=2\r\n[Full]\r\nF=1\r\n");
    EXPECT_FALSE(Exists(dir + "\\made.ini"));
    EXPECT_TRUE(Exists(dir + "\\used.ini"));
    EXPECT_TRUE(ReadRegValueRaw(env, "ZK_UNREMOVE_FORMER", v) && v.type == REG_EXPAND_SZ &&
                v.data == sz("their home"));
    EXPECT_TRUE(ReadRegValueRaw(env, "ZK_UNREMOVE_LATER", v) && v.data == sz("the user's later"));
    EXPECT_TRUE(ReadRegValueRaw(verb, "", v) && v.data == sz("Another program's"));
    for (const char* name : {"ZK_UNREMOVE_FORMER", "ZK_UNREMOVE_LATER"}) DeleteRegValue(env, name);
    DeleteRegKey(verb);
    DeleteRegKey(base);
    zktest::RemoveScratch(dir);
}

// A product an earlier engine installed kept its records of layers under its rows' spellings
// (here the user's hive under HKEY_USERS, whose records the machine's store kept, and an INI
// path with "/"): its uninstallation finds them there, and leaves nothing under them.
TEST(OperationRows, RecordsKeptUnderTheRowsSpellingAreFound) {
    const Text dir = zktest::ScratchDir("unremove_legacy");
    const Text scratch = zktest::ScratchKey("unremove_legacy");
    const Text key = "HKEY_USERS\\" + zktest::UserSid() + scratch.substr(scratch.find('\\'));
    Text ini = dir + "\\user.ini";
    for (char& c : ini)
        if (c == '\\') c = '/';
    const auto sz = [](const Text& t) { return Text(t.c_str(), t.size() + 1); };
    const Text owner = LayerOwner(dir + "\\UnInstall.txt"), other = "C:\\Other\\UnInstall.txt";
    const auto push = [](const Text& thing, const Text& who, const Text& below, const Text& own) {
        return ChangeLayers(thing, [&](LayerRecord& r) {
            PushLayer(r, who, below, own, {}, [](const Text& a, const Text& b) { return a == b; });
            return true;
        });
    };
    // The product alone on the value; under another product on the INI key.
    const Text orig = "1:" + BytesToHexList(sz("orig")), fromA = "1:" + BytesToHexList(sz("fromA"));
    ASSERT_TRUE(WriteRegValueRaw({key, "V", REG_SZ, sz("fromA")}));
    ASSERT_TRUE(push(RegValueThing(key, "V"), owner, orig, fromA));
    ASSERT_TRUE(WriteBytes(ini, "[S]\r\nK=fromB\r\n"));
    ASSERT_TRUE(push(IniKeyThing(ini, "S", "K"), owner, "K=orig", "K=fromA"));
    ASSERT_TRUE(push(IniKeyThing(ini, "S", "K"), other, "K=fromA", "K=fromB"));
    const RemovalContext ctx = MakeRemovalContext({}, dir + "\\UnInstall.exe");

    ItemResult r = UndoRegistryOpItem(ctx, "|" + key + "|V|fromA|Create|Remove Value|String|");
    EXPECT_NE(r.reason.find("former value back"), Text::npos) << r.reason;
    FormerRegValue v;
    EXPECT_TRUE(ReadRegValueRaw(key, "V", v) && v.data == sz("orig"));
    r = UndoIniFileOpItem(ctx, "|" + ini + "|S|K|fromA|Create|Remove|");
    EXPECT_NE(r.reason.find("left as it is"), Text::npos) << r.reason;
    EXPECT_EQ(zktest::ReadBytes(ini), "[S]\r\nK=fromB\r\n");

    for (const Text& spelled : {RegValueThing(key, "V"), IniKeyThing(ini, "S", "K")})
        EXPECT_TRUE(LayersOf(spelled).layers.empty()) << spelled;
    EXPECT_TRUE(LayersOf(RegValueThingOf(key, "V")).layers.empty());
    const LayerRecord left = LayersOf(IniKeyThingOf(ini, "S", "K").thing);
    ASSERT_EQ(left.layers.size(), 1u) << "the other product's layer, under the one name";
    EXPECT_EQ(left.layers[0].owner, other);
    EXPECT_EQ(left.layers[0].below, "K=orig");
    ChangeLayers(left.thing, [](LayerRecord& rec) {
        rec.layers.clear();
        return true;
    });
    DeleteRegKey(scratch);
    zktest::RemoveScratch(dir);
}
