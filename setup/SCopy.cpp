#include "SCopy.h"

#include <algorithm>

#include "Common.h"
#include "FileLayers.h"
#include "Files.h"
#include "FormerText.h"
#include "Global.h"
#include "Handles.h"
#include "RegOp.h"
#include "RenameText.h"
#include "SFileItem.h"
#include "SLang.h"
#include "SLogText.h"
#include "SUnLines.h"
#include "UtilPlus.h"
#include "VerInfo.h"
#include "ZLibOpen.h"
#include "ZMsgBox.h"

namespace zk {

namespace {

const Text Continue = Text(LogContinuation) + " ... "; // the file's line goes on
// Marks that make a target refuse to be replaced, and that a copy takes from its source.
const DWORD TargetMarks = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

const char NotFoundKey[] = "s1";
const char NotFoundText[] =
    "%s<p>File not found!<p><p>Correct the problem and run Setup once again!";
const char NoFolderKey[] = "s2";
const char NoFolderText[] = "Unable to create directory:<p>%s<p><p>Setup will now close.<p>"
                            "Correct the problem and run Setup once again!";
const char BadStreamKey[] = "s4";
const char BadStreamText[] = "%s<p>The compressed file is damaged and cannot be unpacked!<p><p>"
                             "Setup will now close.<p>Correct the problem and run Setup once "
                             "again!";
const char NotCopiedKey[] = "s5";
const char NotCopiedText[] = "%s<p>The file cannot be copied!<p><p>Setup will now close.<p>"
                             "Correct the problem and run Setup once again!";

bool Ask(const std::function<bool()>& f) {
    return f && f();
}

bool Ask(const std::function<bool(const Text&)>& f, const Text& argument) {
    return f && f(argument);
}

Text FolderOf(const Text& path) {
    size_t cut = LastCharOf(path, "\\");
    return cut == Text::npos ? Text() : path.substr(0, cut);
}

Text NameOf(const Text& path) {
    size_t cut = LastCharOf(path, "\\/:");
    return cut == Text::npos ? path : path.substr(cut + 1);
}

Text FullPathOf(const Text& path) {
    char buf[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, buf, nullptr);
    return n == 0 || n >= MAX_PATH ? Text() : Text(buf, n);
}

bool SameFile(const Text& a, const Text& b) {
    Text fa = FullPathOf(a);
    return !fa.empty() && TextEquals(fa, FullPathOf(b));
}

Text ShortPathOf(const Text& path) {
    char buf[MAX_PATH];
    DWORD n = GetShortPathNameA(path.c_str(), buf, MAX_PATH);
    return n == 0 || n >= MAX_PATH ? path : Text(buf, n);
}

int EffectiveMode(int mode, FileFlags flags) {
    int own = FileFlagOverwriteMode(flags);
    return own ? own : mode;
}

// The byte progress of the transfer under way, for the plain ProgressProc of Files.
thread_local const std::function<void(const CopyStep&)>* activeProgress = nullptr;

void BytesProgress(int kind, int, int max, int position, int) {
    if (kind == 0 && activeProgress && *activeProgress)
        (*activeProgress)(CopyStep{CopyStep::Kind::Bytes, Text(), position, max});
}

class ProgressScope {
  public:
    explicit ProgressScope(const std::function<void(const CopyStep&)>& p) : saved_(activeProgress) {
        activeProgress = &p;
    }
    ~ProgressScope() { activeProgress = saved_; }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

  private:
    const std::function<void(const CopyStep&)>* saved_;
};

} // namespace

CopyPlatform CurrentCopyPlatform() {
    CopyPlatform p;
    p.nt = IsWinNT();
    p.windowsMask = static_cast<uint32_t>(GetWindowsMask());
    p.winInitPath = GetWindowsDir(true) + "WININIT.INI";
    return p;
}

bool ShouldOverwrite(const Text& source, const Text& target, int mode, FileFlags flags) {
    mode = EffectiveMode(mode, flags);
    if (mode < 2 || mode > 4) return true;
    const bool targetThere = IsExistingFile(target);
    if (mode == 4) return !targetThere;
    if (!targetThere || !IsExistingFile(source)) return true;
    int order;
    Text vs = GetFileVersionText(source, 4), vt = GetFileVersionText(target, 4);
    if (!vs.empty() && !vt.empty()) {
        order = CompareVersionTexts(vs, vt);
    } else {
        uint32_t ds = GetFileDateByName(source), dt = GetFileDateByName(target);
        if (ds == 0 || dt == 0) return true;
        order = ds < dt ? -1 : ds > dt ? 1 : 0;
    }
    return mode == 2 ? order >= 0 : order > 0;
}

TCopyEngine::TCopyEngine(CopyInputs inputs, CopyCallbacks callbacks, CopyPlatform platform)
    : inputs_(std::move(inputs)), cb_(std::move(callbacks)), platform_(std::move(platform)) {
    for (const Text& f :
         {GetWindowsDir(false), GetSystemDir(false), GetTempDir(false), GetSystem16Dir(),
          GetFontsDir(), GetProgramFilesDir(), GetCommonFilesDir()})
        if (!f.empty()) wellKnownFolders_.push_back(WithoutTrailingBackslash(f));
}

bool TCopyEngine::Stopped() const {
    return failed_ || Ask(cb_.isAbortRequested);
}

void TCopyEngine::Log(const Text& line) const {
    if (cb_.addSetupLogLine) cb_.addSetupLogLine(line);
}

bool TCopyEngine::AddLine(const Text& line, bool forced) {
    if (!cb_.addUninstallLine || cb_.addUninstallLine(line, forced)) return true;
    failed_ = true;
    return false;
}

void TCopyEngine::Step(const CopyStep& step) const {
    if (cb_.progress) cb_.progress(step);
}

void TCopyEngine::Report(const Text& source, const Text& target, FileOutcome outcome) {
    lastOutcome_ = outcome;
    if (cb_.fileDone) cb_.fileDone(FileReport{source, target, outcome});
}

// While music plays, the script's pause after each file put in place lets it be heard.
void TCopyEngine::PaceAfterFile() {
    if (lastOutcome_ != FileOutcome::Installed) return;
    const TScript& script = inputs_.script;
    const int pause = StrToIntDef(script.GetBgWaveDelay(), 0);
    if (pause > 0 && !script.GetBgWaveFileName().empty() && Ask(cb_.isMusicPlaying))
        WaitWithAppMessages(static_cast<DWORD>(pause));
}

void TCopyEngine::ShowFailure(const Text& key, const Text& def, const Text& value) {
    failed_ = boxShown_ = true;
    Text text = FillTemplate(LangString("Messages", key, def), value);
    if (cb_.showError) {
        cb_.showError(text);
        return;
    }
    ShowErrorBox(inputs_.errorOwner, text, LangString("MsgBox", "Error", "Error"),
                 LangString("MsgBox", "BtnText", DefaultButtonCaptions), GetLangCharset());
}

bool TCopyEngine::FailToPlace(const Text& source, const Text& target, const Text& why) {
    // A temporary file's line that could not be written has stopped the run already.
    if (failed_) return FailFile(source, target, FileOutcome::Failed, Text(), Text(), Text());
    return FailFile(source, target, FileOutcome::Failed, NotCopiedKey, NotCopiedText, target, why);
}

bool TCopyEngine::FailFile(const Text& source, const Text& target, FileOutcome outcome,
                           const Text& key, const Text& def, const Text& value, const Text& why) {
    ++failedFiles_;
    Log(Continue + (outcome == FileOutcome::NotFound ? "File not Found!" : "FAILED"));
    if (!why.empty()) Log("    " + why);
    Report(source, target, outcome);
    if (key.empty())
        failed_ = true; // the uninstall writer reports its own failure
    else
        ShowFailure(key, def, value);
    return false;
}

Text TCopyEngine::ExpandDirMacros(const Text& text) const {
    SetInstallFolders(inputs_.targetDir, inputs_.commonDir, inputs_.auxDir);
    return ExpandFolderMacros(text, "\\");
}

bool TCopyEngine::CopySelectedComponents() {
    running_ = true;
    bool complete = true;
    const auto& groups = inputs_.script.GetFileGroups();
    for (int index : inputs_.selectedGroups) {
        if (index < 0 || index >= static_cast<int>(groups.size())) continue;
        for (const Text& row : groups[index].entries) {
            if (Stopped() || Ask(cb_.isExitDialogShowing)) {
                complete = false;
                break;
            }
            InstallCopyRow(inputs_.engineDir, row);
        }
        if (!complete) break;
    }
    running_ = false;
    return complete && !Stopped();
}

bool TCopyEngine::InstallCopyRow(const Text& sourceDir, const Text& row) {
    size_t bar1 = row.find('|');
    size_t bar2 = bar1 == Text::npos ? Text::npos : row.find('|', bar1 + 1);
    int mode = StrToIntDef(row.substr(0, bar1), 0);
    if (mode == 0) mode = inputs_.script.GetGlobalOverwriteFlag();
    Text folder = bar1 == Text::npos ? Text() : row.substr(bar1 + 1, bar2 - bar1 - 1);
    Text files = bar2 == Text::npos ? Text() : row.substr(bar2 + 1);
    return InstallDirectory(sourceDir, folder, mode, files);
}

bool TCopyEngine::InstallDirectory(const Text& sourceDir, const Text& folderEntry, int mode,
                                   const Text& files) {
    if (folderEntry.empty()) return true;
    Text folder = folderEntry;
    char removeMode = 0;
    if (folder[0] == '*') {
        removeMode = folder.size() > 1 ? folder[1] : 0;
        folder.erase(0, 2);
    }
    folder = WithoutTrailingBackslash(ExpandDirMacros(folder));
    if (!IsAbsolutePath(folder) || !CreateDirLogged(folder, true, removeMode)) {
        if (!failed_) ShowFailure(NoFolderKey, NoFolderText, folder);
        return false;
    }
    if (failed_) return false;
    bool keptSeen = false;
    InstallFileList(sourceDir, folder, keptSeen, mode, files);
    if (keptSeen) AddLine("AVOID_ERR_REMOVE_DIR(" + folder + ")");
    AddLine(Text(), true);
    return !failed_;
}

bool TCopyEngine::CreatedHere(const Text& folder) const {
    return createdFolders_.count(PathKey(folder)) > 0;
}

bool TCopyEngine::CreateDirLogged(const Text& folderIn, bool withLine, char removeMode) {
    const Text folder = WithoutTrailingBackslash(folderIn);
    if (!IsAbsolutePath(folder)) return false;
    const QuietDriveErrors quiet; // a target on an empty drive fails with the engine's own box
    const bool existed = IsExistingDir(folder);
    if (!existed) {
        // Top down, noting each level made here.
        TextList missing;
        for (Text f = folder; !f.empty() && !IsExistingDir(f + (f.back() == ':' ? "\\" : ""));
             f = FolderOf(f))
            missing.push_back(f);
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            if (!CreateDirectoryA(it->c_str(), nullptr) && !IsExistingDir(*it)) return false;
            // Also as judged later (OwnerOf): long names, "\" only.
            createdFolders_.insert(PathKey(*it));
            createdFolders_.insert(PathKey(CanonicalizePath(*it)));
        }
    }
    // A drive's root is never the product's to remove (a product installed at "D:\\").
    if (!withLine || IsRootPath(folder)) return true;
    for (const Text& f : wellKnownFolders_)
        if (TextEquals(f, folder)) return true;
    for (const UninstallLine& line : FolderEntryLines(removeMode, folder, OwnerOf(folder)))
        if (!AddLine(line.text, line.forced)) return false;
    // A folder that stays keeps its parents anyway.
    return removeMode == '2' || removeMode == '3' || AddCreatedParentLines(folder);
}

namespace {

bool IsDirThere(const Text& folder) {
    return IsExistingDir(folder.back() == ':' ? folder + "\\" : folder);
}

} // namespace

FolderOwner TCopyEngine::OwnerOf(const Text& folderIn) const {
    const Text folder = WithoutTrailingBackslash(CanonicalizePath(folderIn));
    if (folder.empty()) return FolderOwner::Other;
    Text there = folder;
    while (!IsDirThere(there)) {
        const Text up = FolderOf(there);
        if (up.empty()) return FolderOwner::Excused;
        there = up;
    }
    const auto has = [&](const char* command) { return NamesPath(command, folder); };
    const FolderOwner owner =
        OwnerByLines(CreatedHere(there), has, "FORCE_REMOVE_DIR", "REMOVE_DIR");
    if (owner != FolderOwner::Other) return owner;
    // Only a folder that is there was there before; one not there yet is whoever's makes it.
    // One another product made goes once both have left it, with no error for either.
    if (!TextEquals(there, folder) || Ask(cb_.madeByAnotherProduct, folder))
        return FolderOwner::Excused;
    return FolderOwner::Other;
}

void TCopyEngine::RemoveCreatedFolders() {
    std::vector<Text> made(createdFolders_.begin(), createdFolders_.end());
    std::sort(made.begin(), made.end(),
              [](const Text& a, const Text& b) { return a.size() > b.size(); });
    for (const Text& folder : made) RemoveDirectoryA(folder.c_str());
    createdFolders_.clear();
}

bool TCopyEngine::AddCreatedParentLines(const Text& folderIn) {
    const auto isAny = [](const auto& folders, const Text& f) {
        return std::any_of(std::begin(folders), std::end(folders), [&](const Text& k) {
            return TextEquals(WithoutTrailingBackslash(k), f);
        });
    };
    // The install folders have lines of their own, and their parents come with them.
    const Text installFolders[] = {inputs_.targetDir, inputs_.commonDir, inputs_.auxDir};
    TextList parents;
    for (Text f = FolderOf(WithoutTrailingBackslash(folderIn)); CreatedHere(f); f = FolderOf(f)) {
        if (f.size() <= 3 || isAny(wellKnownFolders_, f) || IsSystemFolder(f)) break;
        if (!isAny(installFolders, f)) parents.push_back(f);
    }
    for (const UninstallLine& line : CreatedParentLines(parents))
        if (!AddLine(line.text, line.forced)) return false;
    return true;
}

// keptSeen: a file of the list may keep the folder (never removed, or shared with others).
int TCopyEngine::InstallFileList(const Text& sourceDir, const Text& folder, bool& keptSeen,
                                 int mode, const Text& files) {
    std::vector<FileItem> items = ParseFileList(files);
    if (items.empty()) return 0;
    Log(Text());
    Log("Start Copy Directory");
    Log("  (" + folder + ")");
    int count = 0;
    for (const FileItem& item : items) {
        if (Stopped()) break;
        Step(CopyStep{CopyStep::Kind::Item, Text()});
        if (FileFlagKeep(item.flags)) keptSeen = true;
        if (FileSkippedOnThisOS(item.flags, platform_.windowsMask)) continue;
        FileJob job;
        job.source = FixSlash(sourceDir, true) + item.name; // a drive root keeps its one "\\"
        job.target = FixSlash(folder, true) + item.name;
        job.mode = mode;
        job.flags = FlagsAtTarget(item.flags, StripFileNumberPrefix(job.target));
        if (FileFlagShared(job.flags) || FileFlagKeep(job.flags)) keptSeen = true;
        bool delayed = false;
        if (!InstallFile(job, delayed)) break;
        ++count;
        PaceAfterFile();
    }
    return count;
}

bool TCopyEngine::NamesPath(const char* command, const Text& path) const {
    return cb_.scriptNamesPath && cb_.scriptNamesPath(command, path);
}

bool TCopyEngine::NamedByProduct(const Text& target) const {
    return NamesPath("REMOVE_FILE", target) || NamesPath("REMOVE_SHARED_FILE", target);
}

// A file of a folder that was there may be someone else's. One another product counts is
// counted by this product too, whatever its item says, and goes only at count 0. A font that
// was there (no line of the product names it: not an earlier installation's) stays its owner's:
// its Fonts value keeps naming it, so it gets no removal line.
FileFlags TCopyEngine::FlagsAtTarget(FileFlags flags, const Text& target) const {
    if (FileFlagShared(flags) || CreatedHere(FolderOf(target))) return flags;
    if (RegValueExists(SharedDllsKey, target)) return flags | kFileFlagShared;
    if (FileFlagFont(flags) && IsExistingFile(target) && !NamedByProduct(target))
        return flags | kFileFlagKeep;
    return flags;
}

void TCopyEngine::ListSourceTree() {
    if (treeListed_) return;
    treeListed_ = true;
    Text& list = inputs_.sourceDirList;
    if (list.empty()) {
        Text origin = RegPathReadString(DynDataKey, "OriginDir", "");
        if (origin.empty()) origin = inputs_.engineDir;
        if (origin.size() == 2 && origin[1] == ':') origin += '\\'; // "E:" is the CD's root
        list = ListFolderTree(origin);
        if (list.empty()) list.assign(1, '|');
    }
    // Each folder's names once: probing a missing name costs a scan of a large folder.
    for (size_t start = 1; start < list.size();) {
        size_t end = list.find('|', start);
        if (end == Text::npos) end = list.size();
        if (end > start) {
            const Text folder = WithoutTrailingBackslash(list.substr(start, end - start));
            const uint32_t at = static_cast<uint32_t>(sourceFolders_.size()) * 2;
            WIN32_FIND_DATAA fd;
            UniqueFind find(FindFirstFileA((FixSlash(folder, true) + "*").c_str(), &fd));
            if (find) {
                do {
                    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
                    Text name = UpperCaseAnsi(fd.cFileName);
                    const bool z = name.size() > 3 && name.compare(name.size() - 3, 3, "._Z") == 0;
                    if (z) name.resize(name.size() - 3);
                    sourceNames_.emplace(std::move(name), at + (z ? 1 : 0));
                } while (FindNextFileA(find.get(), &fd));
            }
            sourceFolders_.push_back(folder);
        }
        start = end + 1;
    }
}

std::vector<uint32_t> TCopyEngine::PlacesOf(const Text& upperName) const {
    std::vector<uint32_t> places;
    const auto add = [&](const Text& key, bool streamsOnly) {
        const auto range = sourceNames_.equal_range(key);
        for (auto it = range.first; it != range.second; ++it)
            if (!streamsOnly || it->second % 2 == 1) // a "._z" named itself: taken as it is
                places.push_back(streamsOnly ? it->second - 1 : it->second);
    };
    add(upperName, false);
    const size_t n = upperName.size();
    if (n > 3 && upperName.compare(n - 3, 3, "._Z") == 0) add(upperName.substr(0, n - 3), true);
    std::sort(places.begin(), places.end());
    return places;
}

bool TCopyEngine::LocateSourceFile(Text& source, bool& packed) {
    packed = false;
    ListSourceTree();
    // The numbered name is the very file; the bare one is a fallback for trees that lost it.
    const Text numbered = NameOf(source), bare = NameOf(StripFileNumberPrefix(source));
    TextList names{numbered};
    if (!TextEquals(bare, numbered)) names.push_back(bare);
    for (const Text& name : names) {
        // The first folder of the search order, the file as it is before its stream.
        for (uint32_t at : PlacesOf(UpperCaseAnsi(name))) {
            const bool z = at % 2 == 1;
            Text path = FixSlash(sourceFolders_[at / 2], true) + name + (z ? "._z" : "");
            if (!IsExistingFile(path)) continue; // gone since the listing (a consumed source)
            source = path;
            packed = z;
            return true;
        }
    }
    return false;
}

bool TCopyEngine::WriteRemovalLines(const FileJob& job, const Text& target) {
    const bool shared = FileFlagShared(job.flags);
    const bool lines = job.removalLines && !FileFlagKeep(job.flags);
    const Text command = shared ? "REMOVE_SHARED_FILE" : "REMOVE_FILE";
    // A re-install finds its own line, however it named the file then: one line for one file,
    // and a count raised by the first run only, to come down once at uninstall.
    const bool known = lines && NamesPath(command.c_str(), target);
    if (shared && !known) IncrementSharedDllCount(target);
    if (lines) {
        if (FileFlagReadOnly(job.flags) && !AddLine("UNMARK_READONLY_FILE(" + target + ")"))
            return false;
        if (!known && !AddLine(command + "(" + target + ")")) return false;
    }
    return !job.serviceLine || AddLine("REMOVE_SERVICE_FILE(" + target + ")");
}

// The overwrite rule keeps the target. A shared one is still this product's to use: counted,
// given its line and registered like a copied one, so that another product's uninstallation
// cannot take it away while this one needs it.
bool TCopyEngine::KeepFile(const FileJob& job, const Text& source, const Text& target) {
    if (FileFlagShared(job.flags)) {
        if (!WriteRemovalLines(job, target))
            return FailFile(source, target, FileOutcome::Failed, Text(), Text(), Text());
        if (FileFlagRegister(job.flags)) comFiles_.push_back(target);
        if (FileFlagFont(job.flags)) fontFiles_.push_back(target);
    }
    Report(source, target, FileOutcome::Kept);
    return true;
}

namespace {

// A read-only, hidden or system target refuses to be replaced until its marks are gone. Asked
// only after a failure: a lookup of a missing name is slow in large folders.
template <typename Attempt> bool WithTargetMarksCleared(const Text& target, Attempt attempt) {
    if (attempt()) return true;
    DWORD a = GetFileAttributesA(target.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) || !(a & TargetMarks))
        return false;
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    return attempt();
}

void DropFile(Text& path) {
    if (!path.empty()) DeleteFileA(path.c_str());
    path.clear();
}

} // namespace

Text TCopyEngine::CreateTemp(const Text& target) {
    // Named in the uninstall script before it exists: a run killed while it is written leaves
    // nothing the uninstallation does not know.
    return CreateTempFileBeside(
        target, [this](const Text& temp) { return AddLine("REMOVE_FILE(" + temp + ")"); },
        &Reserved());
}

namespace {

const char SessionManagerKey[] =
    "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Session Manager";

// What the renames pending for the next start name, as the system keeps them.
TextList PendingRenamePathsOf(const CopyPlatform& platform) {
    if (!platform.nt) return WininitRenamePaths(LoadFile(platform.winInitPath));
    const UniqueKey key(OpenRegPath(SessionManagerKey, KEY_QUERY_VALUE));
    DWORD type = 0;
    std::string pending;
    if (!key || !RegReadRaw(key.get(), "PendingFileRenameOperations", type, pending) ||
        type != REG_MULTI_SZ)
        return {};
    return PendingRenamePaths(pending);
}

} // namespace

// Read once per run: a kept or staged file must never take a name those renames will move,
// replace or delete at the restart, whoever queued them.
const ReservedNames& TCopyEngine::Reserved() {
    if (!reservedRead_) {
        reservedRead_ = true;
        for (const Text& path : PendingRenamePathsOf(platform_)) reserved_.Add(path);
    }
    return reserved_;
}

void TCopyEngine::Reserve(const Text& path) {
    Reserved();
    if (!path.empty()) reserved_.Add(path);
}

TCopyEngine::Placed TCopyEngine::PutInPlace(const Text& source, Text staged, const Text& target,
                                            bool move, const Text& kept) {
    // The file that was there goes aside whole (a rename keeps its bytes, attributes and times).
    // One that refuses, in use, must not be replaced now: the new one waits behind it.
    const bool aside = !kept.empty() && MoveFileExA(target.c_str(), kept.c_str(), 0);
    if (!kept.empty() && !aside && IsExistingFile(target))
        return StageBehind(source, staged, target, kept);
    if (move && staged.empty()) {
        Step(CopyStep{CopyStep::Kind::Bytes, Text(), 5, 10});
        const bool moved = WithTargetMarksCleared(target, [&] {
            return MoveFileExA(source.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        });
        Step(CopyStep{CopyStep::Kind::Bytes, Text(), 10, 10});
        if (moved) return Placed::InPlace;
        // Another volume behind the same letter, or a target in use: the copy's way.
    }
    // With the file that was there aside, whole, the name is free: the new bytes go straight
    // under it, as into a fresh target.
    if (aside && staged.empty()) {
        if (WriteNewBytes(source, false, target, true) == Written::Done) return Placed::InPlace;
        MoveFileExA(kept.c_str(), target.c_str(), 0);
        return Placed::Failed;
    }
    // The new bytes go beside the target and are renamed over it: the old file stays whole
    // until the new one is (a full disk, a copy that breaks off).
    if (staged.empty()) staged = StageBeside(source, false, target).path;
    if (!staged.empty() &&
        WithTargetMarksCleared(target, [&] { return ReplaceFileWith(staged, target); }))
        return Placed::InPlace;
    if (aside) { // the name was free: nothing to wait for, the file that was there comes back
        DropFile(staged);
        MoveFileExA(kept.c_str(), target.c_str(), 0);
        return Placed::Failed;
    }
    if (staged.empty()) return Placed::Failed;
    if (StageForRestart(staged, target, Text())) return Placed::Delayed;
    DropFile(staged);
    return Placed::Failed;
}

TCopyEngine::Placed TCopyEngine::StageBehind(const Text& source, Text staged, const Text& target,
                                             const Text& kept) {
    if (staged.empty()) staged = StageBeside(source, false, target).path;
    if (staged.empty()) return Placed::Failed;
    if (StageForRestart(staged, target, kept)) return Placed::Delayed;
    DropFile(staged);
    return Placed::Failed;
}

// With `kept`, the file there is renamed to it first at the restart, so that the staged one
// never replaces it.
bool TCopyEngine::StageForRestart(const Text& staged, const Text& target, const Text& kept) {
    SetFileAttributesA(staged.c_str(), FILE_ATTRIBUTE_NORMAL);
    for (const Text& path : {staged, target, kept}) Reserve(path);
    if (platform_.nt)
        return (kept.empty() ||
                MoveFileExA(target.c_str(), kept.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT)) &&
               MoveFileExA(staged.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
    const auto rename = [&](const Text& to, const Text& from) {
        return WritePrivateProfileStringA("Rename", ShortPathOf(to).c_str(),
                                          ShortPathOf(from).c_str(),
                                          platform_.winInitPath.c_str()) != 0;
    };
    return (kept.empty() || rename(kept, target)) && rename(target, staged);
}

namespace {

size_t PlacedKey(const Text& target) {
    return std::hash<Text>{}(PathIdentity(target));
}

bool IsExistsError(DWORD error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

} // namespace

bool TCopyEngine::IsListedSource(const Text& path) const {
    // Once the origin tree is listed, a name its listing of the folder lacks is not there:
    // asking the system costs a scan of the folder for every file kept elsewhere.
    if (treeListed_) {
        const Text folder = FolderOf(path);
        for (size_t k = 0; k < sourceFolders_.size(); ++k) {
            if (!TextEquals(sourceFolders_[k], folder)) continue;
            const std::vector<uint32_t> places = PlacesOf(UpperCaseAnsi(NameOf(path)));
            const bool listed =
                std::binary_search(places.begin(), places.end(), static_cast<uint32_t>(k) * 2);
            return listed && IsExistingFile(path);
        }
    }
    return IsExistingFile(path);
}

// Nothing can be at the target yet when its folder was made by this run and the run has not
// put the name there: the new bytes may go straight under the target's name. Shared files
// keep the usual way (their count comes with their lines), and so do moves and names too long
// to be created.
bool TCopyEngine::IsFreshTarget(const FileJob& job, const Text& target, bool move) const {
    if (move || FileFlagShared(job.flags)) return false;
    // A name the system takes only as a rename's target (one beyond MAX_PATH under Wine).
    if (target.size() >= MAX_PATH) return false;
    return CreatedHere(FolderOf(target)) && !placed_.count(PlacedKey(target));
}

TCopyEngine::Written TCopyEngine::WriteNewBytes(const Text& source, bool packed, const Text& path,
                                                bool fresh) {
    UniqueFile out(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                               fresh ? CREATE_NEW : TRUNCATE_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!out) return fresh && IsExistsError(GetLastError()) ? Written::Taken : Written::Failed;
    // The second bar moves by tenths of a file when the script shows it.
    const int steps = inputs_.script.GetShowProgBar2() ? 10 : 0;
    Written result = Written::Failed;
    try {
        ProgressScope scope(cb_.progress);
        if (WriteSourceToHandle(source, packed, out.get(), BytesProgress, steps) &&
            CloseHandle(out.release()))
            result = Written::Done;
    } catch (const EZLibError&) {
        result = Written::BadStream;
    }
    if (result != Written::Done) {
        out.reset();
        DeleteFileA(path.c_str());
    }
    return result;
}

TCopyEngine::Staged TCopyEngine::StageBeside(const Text& source, bool packed, const Text& target) {
    Staged staged{CreateTemp(target), Written::Failed};
    if (staged.path.empty()) return staged;
    staged.result = WriteNewBytes(source, packed, staged.path, false);
    if (staged.result != Written::Done) staged.path.clear(); // removed by the writer
    return staged;
}

bool TCopyEngine::FailWrite(const Text& source, const Text& target, Written result) {
    if (result == Written::BadStream)
        return FailFile(source, target, FileOutcome::BadStream, BadStreamKey, BadStreamText,
                        source);
    return FailToPlace(source, target);
}

TCopyEngine::SourceState TCopyEngine::FindSource(const FileJob& job, const Text& target,
                                                 Text& source, bool& packed, bool& keep) {
    if (IsListedSource(source)) {
        Log("  Copy File: " + target);
        return SourceState::Found;
    }
    keep = true; // a file found elsewhere is the setup's, not a working copy
    if (TextEquals(inputs_.setupTypeName, "Partial") && FileFlagSkipPartial(job.flags))
        return SourceState::Skipped;
    Log("  Copy File: " + target);
    return LocateSourceFile(source, packed) ? SourceState::Found : SourceState::Missing;
}

bool TCopyEngine::InstallFile(const FileJob& job, bool& delayed) {
    delayed = false;
    TScript& script = inputs_.script;
    const bool stillUsed = script.ReleaseFileName(job.source);
    bool keep = job.keepSource || stillUsed;
    const Text target = StripFileNumberPrefix(job.target);
    Step(CopyStep{CopyStep::Kind::File, target});

    Text source = job.source;
    bool packed = false;
    switch (FindSource(job, target, source, packed, keep)) {
    case SourceState::Skipped:
        ++installed_;
        Report(source, target, FileOutcome::Skipped);
        return true;
    case SourceState::Missing:
        return FailFile(job.source, target, FileOutcome::NotFound, NotFoundKey, NotFoundText,
                        job.source);
    case SourceState::Found:
        break;
    }
    if (SameFile(source, target)) { // installed onto itself: nothing to move, nothing to drop
        Log(Continue + "OK");
        ++installed_;
        Report(source, target, FileOutcome::Installed);
        return true;
    }
    const bool move = !packed && !keep && !script.GetUseCopy() && platform_.nt &&
                      source.size() >= 3 && target.size() >= 3 &&
                      TextEquals(source.substr(0, 3), target.substr(0, 3));
    // A move keeps the source's marks; the writer's files have none.
    const FileDone done{source, keep,
                        move ? GetFileAttributesA(source.c_str()) : INVALID_FILE_ATTRIBUTES};

    // The target's lines come before its first byte: a run killed while it is written leaves
    // nothing the uninstallation does not know.
    bool linesWritten = false;
    if (IsFreshTarget(job, target, move)) {
        if (!WriteRemovalLines(job, target))
            return FailFile(source, target, FileOutcome::Failed, Text(), Text(), Text());
        linesWritten = true;
        const Written written = WriteNewBytes(source, packed, target, true);
        if (written == Written::Done)
            return FinishFile(job, target, done, Placed::InPlace, delayed);
        if (written != Written::Taken) return FailWrite(source, target, written);
    }

    // A folder of the file's name is nothing to replace: no bytes go beside it, no rename onto
    // it. Asked once, for what stands there.
    const DWORD found = GetFileAttributesA(target.c_str());
    if (found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY))
        return FailToPlace(source, target, "A folder of that name is there: it stays as it is");

    // A stream is inflated beside its target before anything is decided, so a bad one leaves
    // neither a partial file nor the target's uninstall line.
    Text staged;
    if (packed) {
        if (!job.force && EffectiveMode(job.mode, job.flags) == 4 && IsExistingFile(target))
            return KeepFile(job, source, target);
        const Staged inflated = StageBeside(source, true, target);
        if (inflated.path.empty()) return FailWrite(source, target, inflated.result);
        staged = inflated.path;
    }
    if (!job.force && !ShouldOverwrite(packed ? staged : source, target, job.mode, job.flags)) {
        DropFile(staged);
        return KeepFile(job, source, target);
    }
    // Asked before the lines: once they are written, the file is the product's by its script.
    const Former former =
        linesWritten ? Former{} : JudgeFormer(job, target, found != INVALID_FILE_ATTRIBUTES);
    Text kept;
    const Aside aside = NameKeptFile(former, target, kept);
    if (aside == Aside::Refused) {
        DropFile(staged);
        return FailToPlace(source, target,
                           "The file that was there stays: the uninstallation could not put it "
                           "back, its path is too long");
    }
    if (aside == Aside::Failed || (!linesWritten && !WriteRemovalLines(job, target))) {
        DropFile(staged);
        return FailFile(source, target, FileOutcome::Failed, Text(), Text(), Text());
    }
    // A kept name the script holds where nothing stands: the product's earlier file never stood
    // over the one there (its run stopped before the move, or its uninstall, stopped later, put
    // that one back), so no layer below holds it.
    if (former.layer && !PushLayerOf(target, kept,
                                     former.named && former.kept.empty())) { // record not kept
        DropFile(staged);
        return FailToPlace(source, target);
    }
    const Placed placed = PutInPlace(source, staged, target, move, kept);
    if (placed == Placed::Failed) return FailToPlace(source, target);
    return FinishFile(job, target, done, placed, delayed, kept);
}

TCopyEngine::Former TCopyEngine::JudgeFormer(const FileJob& job, const Text& target, bool there) {
    const bool removed = (job.removalLines && !FileFlagKeep(job.flags)) || job.serviceLine;
    if (!removed || FileFlagShared(job.flags) || placed_.count(PlacedKey(target))) return {};
    const bool named = NamedByProduct(target) || NamesPath("REMOVE_SERVICE_FILE", target);
    if (there && !named) return {true, true, false, Text()};
    // An earlier run named the file's kept name and stopped before it moved: what stands there is
    // still the file that was there, and goes to the name the script already holds.
    const Text scriptKept = there && cb_.keptByScript ? cb_.keptByScript(target) : Text();
    if (!scriptKept.empty() && !IsExistingFile(scriptKept)) return {true, true, true, scriptKept};
    // The product's own by its script, or nothing there: a record of the name still tells
    // whose the file is (another product's layer above the product's).
    if (layersStored_ < 0) layersStored_ = AnyLayersStored() ? 1 : 0;
    if (!layersStored_) return {};
    const LayerRecord r = LayersOf(FileLayerThing(target));
    if (r.layers.empty()) return {};
    const bool onTop = LayerIndexOf(r, Owner()) + 1 == static_cast<int>(r.layers.size());
    return {there && !onTop, !onTop, named, Text()};
}

Text TCopyEngine::Owner() const {
    const Text script = cb_.uninstallScriptPath ? cb_.uninstallScriptPath() : Text();
    const Text canonical = CanonicalizePath(script);
    return canonical.empty() ? script : canonical;
}

// The product's layer on the name, before its file comes; kept: where the file there goes.
bool TCopyEngine::PushLayerOf(const Text& target, const Text& kept, bool named) {
    const Text owner = Owner();
    if (owner.empty()) return true; // no script: nothing could withdraw it
    const Text scriptKept = named && cb_.keptByScript ? cb_.keptByScript(target) : Text();
    layersStored_ = 1;
    return PushFileLayer(owner, target, kept, FileScriptLayer(named, scriptKept));
}

// The target's name as the disk spells it (the case may differ from the product's): the record
// of a kept file names it so, and it comes back under its own name. A folder's names are
// listed once: Wine scans the whole folder to find one name.
Text TCopyEngine::NameOnDisk(const Text& target) {
    const Text folder = FolderOf(target);
    if (!diskNamesListed_ || !TextEquals(diskNamesFolder_, folder)) {
        diskNames_.clear();
        diskNamesFolder_ = folder;
        diskNamesListed_ = true;
        WIN32_FIND_DATAA fd;
        UniqueFind find(FindFirstFileA((folder + "\\*").c_str(), &fd));
        if (find) {
            do {
                diskNames_.emplace(UpperCaseAnsi(fd.cFileName), fd.cFileName);
            } while (FindNextFileA(find.get(), &fd));
        }
    }
    const auto it = diskNames_.find(UpperCaseAnsi(NameOf(target)));
    return it == diskNames_.end() ? target : folder + "\\" + it->second;
}

namespace {

// The uninstallation reaches a file by its canonical path, which the system makes only below
// MAX_PATH (Wine takes one character more as a rename's target).
bool Reachable(const Text& path) {
    const Text canonical = CanonicalizePath(path);
    return !canonical.empty() && canonical.size() < MAX_PATH;
}

} // namespace

TCopyEngine::Aside TCopyEngine::NameKeptFile(const Former& former, const Text& target, Text& kept) {
    kept = former.kept;
    if (!former.keep) return Aside::None;
    const bool fresh = kept.empty();
    if (fresh)
        kept = FreeNameBeside(target, &nextKept_[UpperCaseAnsi(FolderOf(target))], &Reserved());
    if (kept.empty()) return Aside::Failed;
    if (!Reachable(target) || !Reachable(kept)) return Aside::Refused;
    // The kept name before the removal line: a run killed between them leaves the file that was
    // there to its own, as the uninstallation finds nothing at the kept name.
    if (!fresh) return Aside::Named;
    const FormerFile record{NameOnDisk(target), kept};
    return AddLine("RESTORE_FILE(" + FormerFileRow(record) + ")") ? Aside::Named : Aside::Failed;
}

Text TCopyEngine::KeptAside(const Text& target) const {
    const auto it = keptAside_.find(PlacedKey(target));
    return it == keptAside_.end() ? Text() : it->second;
}

bool TCopyEngine::FinishFile(const FileJob& job, const Text& target, const FileDone& done,
                             Placed placed, bool& delayed, const Text& kept) {
    if (placed == Placed::InPlace) {
        Log(Continue + "OK");
        // A moved file keeps its source's marks (read-only from a CD); a written one has none.
        const uint32_t attributes = FileFlagAttributes(job.flags);
        const bool marked = done.sourceAttributes != INVALID_FILE_ATTRIBUTES &&
                            (done.sourceAttributes & TargetMarks);
        if (attributes || marked)
            SetFileAttributesA(target.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
    } else {
        Log(Continue + "OK Delayed");
        delayed = restartNeeded_ = true;
    }
    placed_.insert(PlacedKey(target));
    if (!kept.empty() && placed == Placed::InPlace) {
        keptAside_[PlacedKey(target)] = kept;
        Log("    The file that was there kept as " + kept + ", back at the uninstallation");
    } else if (!kept.empty()) {
        Log("    The file that was there is in use: it stays, moved to " + kept +
            " at the restart");
    }
    if (FileFlagRegister(job.flags)) comFiles_.push_back(target);
    if (FileFlagFont(job.flags)) fontFiles_.push_back(target);
    // Only now that the target is in place (or staged) may the working copy go.
    if (!done.keep && IsExistingFile(done.source)) DeleteFileA(done.source.c_str());
    ++installed_;
    Report(done.source, target, delayed ? FileOutcome::Delayed : FileOutcome::Installed);
    return true;
}

} // namespace zk
