/*
 * Carries out the changes that follow the file copy: registry, INI and environment rows, file
 * associations, the Open With verb, shortcuts, COM servers, fonts and the user-info key, and then
 * the script's own uninstall lines. Several steps first add the uninstall lines that undo a change
 * and only then make it, and those steps report whether their lines were written.
 * ApplyPostCopyChanges runs every step in a fixed order and combines these reports. Shortcuts go
 * through a ShortcutRun, which remembers the folders it creates, so that only those can be
 * force-removed and lines for their parent levels are added. Link creation, shell folders and an
 * existing link's target are reached through PostCopyHost callbacks.
 */
#include "SPostCopy.h"

#include <windows.h>

#include <algorithm>
#include <unordered_set>

#include "Common.h"
#include "Process.h"
#include "RegOp.h"
#include "RegSvr.h"
#include "SFormer.h"
#include "UtilPlus.h"

namespace zk {

namespace {

// The wait for each window's answer to the font-change broadcast.
constexpr UINT FontChangeWaitMs = 1000;

Text Framed(const Text& row) {
    // Bars around the row give it the form of the main row that ProgramRows builds, so ListItem
    // counts fields the same way in both.
    return "|" + row + "|";
}

bool IsUrl(const Text& target) {
    // A target starting with one of these needs no file on disk to be valid.
    for (const char* prefix : {"http:", "ftp:", "www.", "mailto:"})
        if (StartsText(prefix, target)) return true;
    return false;
}

// ---------------------------------------------------------------- shortcuts

struct LocationWord {
    const char* word;
    int location;
};
constexpr LocationWord LocationWords[] = {
    {"<Desktop>", 0}, {"<Start Menu>", 1},   {"<Startup>", 3},
    {"<Send To>", 5}, {"<Quick Launch>", 6},
};

int LocationOf(const Text& word) {
    for (const LocationWord& w : LocationWords)
        if (TextEquals(word, w.word)) return w.location;
    // Any other word, the empty one included, means the program group, where SubFolderOf works out
    // the folder.
    return 2;
}

// Levels of a sub-folder, "/" taken as "\", empty levels left out.
TextList LevelsOf(const Text& subFolder) {
    TextList levels;
    // The `<=` lets the last level be read; a trailing separator then gives an empty level, which
    // is dropped: "A\/B\" gives "A" and "B".
    for (size_t start = 0; start <= subFolder.size();) {
        const size_t end = std::min(NextCharOf(subFolder, "\\/", start), subFolder.size());
        const Text level = Trim(subFolder.substr(start, end - start));
        if (!level.empty()) levels.push_back(level);
        start = end + 1;
    }
    return levels;
}

bool IsSameTarget(const Text& a, const Text& b) {
    if (TextEquals(a, b)) return true;
    const Text full = CanonicalizePath(a);
    // A path that cannot be canonicalized counts as different unless the texts match.
    return !full.empty() && TextEquals(full, CanonicalizePath(b));
}

bool HasLinkExtension(const Text& path) {
    const Text lower = LowerCase(path);
    // The length must exceed 4, so a bare ".lnk" is not a link.
    return lower.size() > 4 && (lower.compare(lower.size() - 4, 4, ".lnk") == 0 ||
                                lower.compare(lower.size() - 4, 4, ".url") == 0);
}

// One run of the shortcut step: the folders it made, so that only those are removed with
// their contents.
class ShortcutRun {
  public:
    ShortcutRun(const InstallHost& host, const PostCopyHost& post, TOriginalInfoFile& info)
        : host_(host), post_(post), info_(info), script_(*host.script),
          allUsers_(script_.GetAllUsers() && !IsWin9x() && IsUserAdmin()) {}

    bool Written() const { return written_; }

    // The link file made, "" when none was; leftAlone: another program's link is there.
    Text Make(LinkRequest r, bool* leftAlone = nullptr) {
        r.allUsers = allUsers_;
        if (IsOthersLink(r)) {
            if (leftAlone) *leftAlone = true;
            return {};
        }
        // Taken before the link is made, because afterwards its folders exist and none would count
        // as new.
        const TextList newFolders = MissingFolders(r);
        const Text path = post_.createLink ? post_.createLink(r) : Text();
        // Only a made file with a .lnk or .url extension counts; only then are its new folders
        // recorded for FolderLines and OwnerOf.
        if (!HasLinkExtension(path) || !IsExistingFile(path)) return {};
        for (const Text& f : newFolders) created_.insert(PathKey(f));
        return path;
    }

    void RemoveLine(const Text& command, const Text& argument) {
        // AddUninstall runs first, so every line is tried; written_ stays false once any line
        // fails.
        written_ = AddUninstall(host_, CommandLine(command, argument)) && written_;
    }

    // The script's rows, the main row first.
    void ProgramRows() {
        LogLine(host_, "Create Start/Program Link(s):");
        TextList rows = {
            "|" + script_.GetStartProgramLinkName() + "|" + script_.GetProgExeName() + "||" +
            script_.GetStartProgramLinkParam() + "|" + script_.GetStartProgramLinkWorkDir() + "|" +
            script_.GetStartProgramLinkRun() + "|" + script_.GetStartProgramLinkIconFile() + "|" +
            script_.GetStartProgramLinkIconNum() + "|"};
        for (const Text& item : script_.GetProgramGroupItems()) rows.push_back(Framed(item));
        for (const Text& row : rows) ProgramRow(row);
    }

    void OptionalLinks() {
        struct Optional {
            const OptionalLink& link;
            const char* heading;
            int location;
            bool reported; // logs OK or FAILED after the link
        };
        const Optional optionals[] = {
            {post_.startMenu, "Create Start Menu Link:", 1, false},
            {post_.desktop, "Create Desktop Link:", 0, false},
            {post_.sendTo, "Create SendTo Link:", 5, true},
            {post_.startUp, "Create StartUp Link:", 3, true},
            {post_.quickLaunch, "Create Quick Launch Link:", 6, true},
        };
        for (const Optional& o : optionals) {
            // Links the user did not tick are skipped without a log line.
            if (!o.link.ticked) continue;
            LogLine(host_, o.heading);
            LinkRequest r = ProgramLink(o.link.name);
            r.location = o.location;
            // A link without a name, or with a target that IsLinkTargetValid rejects, is left out
            // after its heading.
            if (r.name.empty() || !IsLinkTargetValid(r.target)) continue;
            LogLine(host_, "  " + r.name + "  (" + r.target + ")");
            bool leftAlone = false;
            const Text path = Make(r, &leftAlone);
            if (!path.empty()) RemoveLine("REMOVE_FILE", path);
            if (o.reported && !leftAlone)
                LogLine(host_, path.empty() ? "\\\\x ... FAILED" : "\\\\x ... OK");
        }
    }

    void AutoUpdateLink() {
        if (!script_.GetRunAutoUpdateAtStartup()) return;
        LinkRequest r;
        // Location 3 is the Startup folder, as in LocationWords.
        r.location = 3;
        r.target = FixSlash(host_.targetDir, true) + script_.GetAutoUpdateExeFileName();
        r.arguments = "/DELAY=120";
        r.workDir = host_.targetDir;
        r.showCommand = 0;
        r.name = script_.GetProgName() + " - Auto Update";
        LogLine(host_, "Create AutoUpdate link at StartUp:");
        if (!IsLinkTargetValid(r.target)) return;
        LogLine(host_, "  " + r.name + "  (" + r.target + ")");
        const Text path = Make(r);
        // Quoted: a target folder with a blank would start another program.
        if (post_.setPostSetupCommand)
            post_.setPostSetupCommand("\"" + r.target + "\" " + r.arguments);
        if (path.empty()) return;
        RemoveLine("REMOVE_FILE", path);
        // The link's path is also stored in the info file under UnInstall, StartUpLink.
        info_.WriteValue(host_, "UnInstall", "StartUpLink", path);
    }

  private:
    Text Expand(const Text& text) const { return ExpandWithHost(host_, text, "\\"); }

    // The program's own link settings under a name.
    LinkRequest ProgramLink(const Text& name) const {
        LinkRequest r;
        r.name = name;
        r.target = Expand(script_.GetProgExeName());
        r.arguments = Expand(script_.GetStartProgramLinkParam());
        r.workDir = WithoutTrailingBackslash(Expand(script_.GetStartProgramLinkWorkDir()));
        r.showCommand = WindowStateToShowCmd(script_.GetStartProgramLinkRun());
        r.iconFile = Expand(script_.GetStartProgramLinkIconFile());
        // An icon number that is not numeric gives index 0.
        r.iconIndex = StrToIntDef(script_.GetStartProgramLinkIconNum(), 0);
        return r;
    }

    Text SubFolderOf(const Text& field) const {
        // A leading backslash takes the field as it stands, not under the program group: "\Tools"
        // gives "Tools". An empty field, or the script's own link folder, gives the group itself,
        // and anything else a folder inside it: "Tools" with group "G" gives "G\Tools".
        if (!field.empty() && field[0] == '\\') return field.substr(1);
        if (field.empty() || TextEquals(field, script_.GetStartProgramLinkFolder()))
            return post_.programGroup;
        return post_.programGroup + "\\" + field;
    }

    void ProgramRow(const Text& row) {
        LinkRequest r;
        r.name = ListItem(row, 0);
        r.target = Expand(ListItem(row, 1));
        r.arguments = Expand(ListItem(row, 3));
        r.workDir = WithoutTrailingBackslash(Expand(ListItem(row, 4)));
        r.showCommand = WindowStateToShowCmd(ListItem(row, 5));
        r.iconFile = Expand(ListItem(row, 6));
        r.iconIndex = StrToIntDef(ListItem(row, 7), 0);
        const Text where = ListItem(row, 2);
        r.location = LocationOf(where);
        // Only the program-group location has a sub-folder; the other shell folders take the link
        // directly.
        if (r.location == 2) r.subFolder = SubFolderOf(where);
        if (r.name.empty() || !IsLinkTargetValid(r.target)) return;
        LogLine(host_, "  " + r.subFolder + "\\" + r.name + "  (" + r.target + ")");
        const Text path = Make(r);
        if (path.empty()) return;
        // An update-check link's path is stored in the info file as well.
        if (path.find("Check for New Update.lnk") != Text::npos)
            info_.WriteValue(host_, "UnInstall", "CheckforNewUpdateLink", path);
        RemoveLine("REMOVE_FILE", path);
        // Folder lines are added only for links placed in a sub-folder, and only after the link's
        // own line.
        if (!r.subFolder.empty()) FolderLines(FolderOfPath(path), r.subFolder);
    }

    // Whose a shortcut folder is: made by this run, by an earlier one whose script this one
    // continues (its line is there without an excuse), excused by an earlier one's line, or
    // someone else's ("Accessories", a group the user made): the link's folders are there.
    FolderOwner OwnerOf(const Text& folder) const {
        const auto has = [&](const char* command) {
            // Without an uninstall script, no earlier line names the folder.
            return host_.uninstall && host_.uninstall->NamesPath(command, folder);
        };
        return OwnerByLines(MadeHere(folder), has, "FORCE_REMOVE_FOLDER", "REMOVE_FOLDER");
    }

    // PathKey makes the lookup match the keys that Make inserted.
    bool MadeHere(const Text& folder) const { return created_.count(PathKey(folder)) > 0; }

    void FolderLine(const char* command, const Text& folder) {
        written_ = AddUninstall(host_, FolderRemovalLines(command, "REMOVE_FOLDER", folder,
                                                          OwnerOf(folder))) &&
                   written_;
    }

    // The link's folder, then one line per level above it up to the first level.
    void FolderLines(const Text& folder, const Text& subFolder) {
        // Only the link's own folder may be force-removed, and only when this run made it; the
        // levels above it get plain REMOVE_FOLDER lines.
        const bool force = script_.GetForceRemoveShortcutFolder() && MadeHere(folder);
        FolderLine(force ? "FORCE_REMOVE_FOLDER" : "REMOVE_FOLDER", folder);
        const TextList levels = LevelsOf(subFolder);
        Text parent = folder;
        // Walks the levels from the deepest up to the second, so the shell folder above the first
        // level gets no line. Folder "...\Programs\G\Tools" with sub-folder "G\Tools" gives one
        // more line, for "...\Programs\G".
        for (size_t i = levels.size(); i-- > 1;) {
            // Both sides are upper-cased, so the match ignores case.
            const Text upper = UpperCase(parent), level = "\\" + UpperCase(levels[i]);
            size_t cut = upper.rfind(level);
            // A match must start at a backslash of its own, not at a character's second byte.
            while (cut != Text::npos && NextCharOf(parent, "\\", cut) != cut)
                cut = cut == 0 ? Text::npos : upper.rfind(level, cut - 1);
            // A level not found in the path stops the walk; the lines already added stay.
            if (cut == Text::npos) return;
            parent = parent.substr(0, cut);
            FolderLine("REMOVE_FOLDER", parent);
        }
    }

    // A link of the same name that names another target is another program's: it stays as it
    // is. One that names this target is an earlier installation's, replaced as any.
    bool IsOthersLink(const LinkRequest& r) const {
        // Without the callback, no link counts as another program's.
        if (!post_.existingLink) return false;
        const ExistingLink there = post_.existingLink(r);
        if (there.path.empty() || IsSameTarget(there.target, r.target)) return false;
        LogLine(host_, "Link: " + there.path + " names " +
                           (there.target.empty() ? Text("no target") : there.target) +
                           ", left as it is");
        return true;
    }

    // The levels of the link's folder that are not there yet, as far as the shell folder is
    // known.
    TextList MissingFolders(const LinkRequest& r) const {
        TextList missing;
        if (!post_.shellFolder) return missing;
        // Starts from the shell folder of the link's location and all-users setting, then adds the
        // levels one at a time.
        Text folder = WithoutTrailingBackslash(post_.shellFolder(r.location, r.allUsers));
        if (folder.empty()) return missing;
        for (const Text& level : LevelsOf(r.subFolder)) {
            folder += "\\" + level;
            if (!IsExistingDir(folder)) missing.push_back(folder);
        }
        return missing;
    }

    const InstallHost& host_;
    const PostCopyHost& post_;
    TOriginalInfoFile& info_;
    const TScript& script_;
    const bool allUsers_;
    // Holds the PathKey of each folder that a successful Make created.
    std::unordered_set<Text> created_;
    // Stays true until an uninstall line fails to be written.
    bool written_ = true;
};

} // namespace

int WindowStateToShowCmd(const Text& state) {
    // The state is compared exactly, case included; any other state, the empty one too, gives 1.
    if (state == "Minimized") return 7;
    if (state == "Maximized") return 3;
    return 1;
}

bool IsLinkTargetValid(const Text& target) {
    if (target.empty()) return false;
    if (GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES || IsUrl(target)) return true;
    // A target that is not there is accepted only without a backslash and with ".exe" in it:
    // "notepad.exe" passes, "C:\Old\a.exe" does not.
    if (NextCharOf(target, "\\") != Text::npos) return false;
    return PosText(".exe", target) > 0;
}

void ApplyRegistryOps(const InstallHost& host) {
    for (const Text& item : host.script->GetRegistryRows()) {
        // The operation gets the expanded row, while the log line shows the row's fields as the
        // script wrote them.
        const Text row = Framed(item), expanded = ExpandWithHost(host, row, "\\");
        // The row's layer is pushed before the change is made.
        PushRegistryRowLayer(host, expanded);
        PerformRegistryOp(expanded, 1);
        Text line = "RegistryOp: " + ListItem(row, 3) + "  " + ListItem(row, 0);
        if (!ListItem(row, 1).empty()) line += "\\" + ListItem(row, 1);
        if (!ListItem(row, 2).empty()) line += "=" + ListItem(row, 2);
        LogLine(host, line);
    }
}

void ApplyIniFileOps(const InstallHost& host) {
    for (const Text& item : host.script->GetIniRows()) {
        const Text row = Framed(item), expanded = ExpandWithHost(host, row, "\\");
        PushIniRowLayer(host, expanded);
        PerformIniFileOp(expanded, 1);
        LogLine(host, "IniFileOp: " + ListItem(row, 4) + "  " + ListItem(row, 0) + "  [" +
                          ListItem(row, 1) + "] " + ListItem(row, 2) + "=" + ListItem(row, 3));
    }
}

// An undo line only for a row that changed the stored value: an Append of an item already
// there would otherwise have its Remove take the user's own item away.
static bool ChangeEnvironment(const Text& row) {
    bool changed = false;
    return PerformEnvironmentOp(row, 1, &changed) && changed;
}

bool ApplyEnvironmentOps(const InstallHost& host, const PostCopyHost& post) {
    bool written = true, any = false;
    for (const Text& item : host.script->GetEnvironmentRows()) {
        const Text row = Framed(item);
        // Expanded with an empty third argument, unlike the registry, INI and association rows.
        const Text expanded = ExpandWithHost(host, row, "");
        // The lines recording the former value go in before the change is made.
        written = AddUninstall(host, EnvironmentFormerLines(host, expanded)) && written;
        PushEnvironmentRowLayer(host, expanded);
        const bool changed =
            post.environmentOp ? post.environmentOp(expanded) : ChangeEnvironment(expanded);
        LogLine(host, "EnvironmentOp: " + ListItem(row, 0) + "=" + ListItem(row, 1));
        if (!changed) continue;
        // The undo line carries the unexpanded row.
        written = AddUninstall(host, RowCommandLine("SET_PERFORM_ENVIRONMENT_OP", item)) && written;
        any = true;
    }
    // After all rows, one more uninstall call is made, with an empty text and true, only when some
    // row changed a value.
    if (any) written = AddUninstall(host, "", true) && written;
    return written;
}

void ApplyAssociations(const InstallHost& host) {
    bool any = false;
    for (const Text& row : host.tickedAssociations) {
        // A row whose operation fails is not logged and does not count.
        if (!PerformAssociationOp(ExpandWithHost(host, row, "\\"), 1)) continue;
        LogLine(host, "Associate: " + ListItem(row, 0));
        any = true;
    }
    // Notified once, after all rows, and only when at least one operation succeeded.
    if (any) NotifyAssociationsChanged();
}

bool ApplyOpenWith(const InstallHost& host) {
    const TScript& s = *host.script;
    // With no Open With verb asked for, there is nothing to undo, so the step counts as written.
    if (!s.GetOpenWith()) return true;
    // Another program's verb of the same name stays its own: recorded, so that the
    // uninstallation leaves it too, and never written over.
    const UninstallLines kept = OpenWithFormerLines(host);
    const bool written = AddUninstall(host, kept);
    FormerState former;
    for (const UninstallLine& line : kept) {
        const Text key = CommandArgumentOf(line.text, "KEEP_REG_KEY");
        // Each kept key goes into `former`, which RegisterOpenWithVerb receives so that those keys
        // stay as they are.
        former.AddKey(key);
        LogLine(host, "OpenWith: " + key + " is another program's, left as it is");
    }
    if (RegisterOpenWithVerb(s.GetOpenWithName(), s.GetOpenWithMenuText(),
                             ExpandWithHost(host, s.GetProgExeName(), "\\"), true,
                             s.GetOpenWithExtensions(), &former))
        LogLine(host, "OpenWith: " + s.GetOpenWithMenuText());
    return written;
}

bool CreateShortcuts(const InstallHost& host, const PostCopyHost& post, TOriginalInfoFile& info) {
    // Rows, optional links and the auto-update link run in that order and share one set of created
    // folders.
    ShortcutRun run(host, post, info);
    run.ProgramRows();
    run.OptionalLinks();
    run.AutoUpdateLink();
    return run.Written();
}

// Each undo line comes before its change: a run killed in between leaves nothing that no
// line undoes (the uninstaller takes an undo of what was never made as done).
bool RegisterComServers(const InstallHost& host, const TextList& comFiles) {
    bool written = true;
    for (const Text& file : comFiles) {
        // A file whose undo line cannot be written is not registered.
        if (AddUninstall(host, CommandLine("UN_REG_OCX_FILE", file)))
            RegisterServerFile(file, true);
        else
            written = false;
    }
    return written;
}

bool InstallFonts(const InstallHost& host, const TextList& fontFiles) {
    bool written = true;
    for (const Text& file : fontFiles) {
        if (AddUninstall(host, CommandLine("UN_REG_FONT_FILE", file)))
            AddFontResourceA(file.c_str());
        else
            written = false;
    }
    // The broadcast goes out once when there were fonts, even if some fonts were not added;
    // SMTO_ABORTIFHUNG skips windows that hang.
    if (!fontFiles.empty()) {
        DWORD_PTR answer;
        SendMessageTimeoutA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, FontChangeWaitMs,
                            &answer);
    }
    return written;
}

bool ApplyUserInfoKey(const InstallHost& host) {
    const TScript& s = *host.script;
    const Text key = UserInfoKeyOf(s.GetCompanyName(), s.GetProgName(), s.GetProgVersion());
    // Line breaks are stripped; an empty name or company adds no value.
    const Text name = StripLineBreaks(host.userName), company = StripLineBreaks(host.companyName);
    std::vector<std::pair<Text, Text>> values;
    if (!name.empty()) values.emplace_back("Name", name);
    if (!company.empty()) values.emplace_back("Company", company);
    // When the lines cannot be written, the key is not written and the step reports failure.
    if (!AddValueLinesFirst(host, key, values)) return false;
    WriteUserInfoKey(s.GetCompanyName(), s.GetProgName(), s.GetProgVersion(), name, company);
    return true;
}

bool ApplyPostCopyChanges(const InstallHost& host, const PostCopyHost& post,
                          TOriginalInfoFile& info) {
    // The registry, INI and association steps report nothing, so they never make the result false.
    ApplyRegistryOps(host);
    ApplyIniFileOps(host);
    // Each step is called before `&& written` is evaluated, so a failed step never skips the later
    // ones.
    bool written = ApplyEnvironmentOps(host, post);
    ApplyAssociations(host);
    written = ApplyOpenWith(host) && written;
    written = CreateShortcuts(host, post, info) && written;
    written = RegisterComServers(host, post.comFiles) && written;
    written = InstallFonts(host, post.fontFiles) && written;
    written = ApplyUserInfoKey(host) && written;
    // The script's own uninstall lines are added last, and only when there is an uninstall script.
    if (host.uninstall)
        written = AddScriptUninstallLines(*host.uninstall, host.script->GetUninstallLines(),
                                          host.targetDir, host.folderOwner) &&
                  written;
    return written;
}

} // namespace zk
