/*
 * Records what the uninstaller must undo while the setup writes the uninstall header, the
 * uninstaller's registration, the product key, the App Paths entry, the info file and the
 * auto-update files. All work goes through an InstallHost whose callbacks may be absent: with no
 * uninstall script every line counts as added, and with no stop callback the setup is never
 * stopped. The registry writes here add their uninstall lines before writing. Keys or files that
 * did not exist before are also noted in host.made, so TakeBack can reverse them newest first.
 * WriteUninstallHeader adds header lines, then first-removal lines, then the uninstaller, service
 * files and operation rows, checking Stopped between steps.
 */
#include "SAppReg.h"

#include <windows.h>

#include <algorithm>

#include "Common.h"
#include "FileLayers.h"
#include "Layers.h"
#include "RegOp.h"
#include "SFormer.h"
#include "SLang.h"
#include "UtilPlus.h"

namespace zk {

namespace {

// Items of a "|"-separated list of file names, blanks trimmed, empty ones left out.
TextList FileNamesOf(const Text& list) {
    TextList names;
    size_t start = 0;
    // The <= also reads the item after the last "|": "a| b||" gives "a" and "b", and the two empty
    // items are dropped.
    while (start <= list.size()) {
        size_t end = list.find('|', start);
        if (end == Text::npos) end = list.size();
        Text name = Trim(list.substr(start, end - start));
        if (!name.empty()) names.push_back(name);
        start = end + 1;
    }
    return names;
}

// A file of the engine's folder put into the target folder under its own name, forced.
InstallFileRequest EngineFileRequest(const InstallHost& host, const Text& name) {
    InstallFileRequest r;
    r.source = FixSlash(host.engineDir, true) + FileNameOfPath(name); // a root keeps its "\\"
    r.target = FixSlash(host.targetDir, true) + FileNameOfPath(name);
    r.force = true;
    return r;
}

bool Stopped(const InstallHost& host) {
    return host.stopRequested && host.stopRequested();
}

// A file where none was is recorded, with the engine folder's copy when the install took it;
// so is one put where the file that was there went aside.
bool Install(const InstallHost& host, const InstallFileRequest& request) {
    // Read before the install, which puts a file at the target.
    const bool fresh = !IsExistingFile(request.target);
    if (!host.installFile || !host.installFile(request)) return false;
    // keptAside names where a former target file went; "" when nothing was set aside.
    const Text kept = host.keptAside ? host.keptAside(request.target) : Text();
    if ((fresh || !kept.empty()) && host.made) {
        // The owner is the canonical script path, which TakeBack later uses to withdraw this
        // owner's file layers.
        if (host.uninstall) host.made->owner = CanonicalizePath(host.uninstall->Path());
        // A source that the install moved away is kept as the place to which TakeBack returns the
        // file.
        const bool consumed = !request.keepSource && !IsExistingFile(request.source);
        host.made->files.push_back({request.target, consumed ? request.source : Text(), kept});
    }
    return true;
}

// After a write that answered `written`, the key it made where none was.
void NoteKeyMade(const InstallHost& host, const Text& topmost, const Text& written) {
    // Noted only when the key was missing before the write (topmost not empty) and the write
    // answered with something.
    if (host.made && !topmost.empty() && !written.empty()) host.made->keys.push_back(topmost);
}

// A file of the extension library or the delivery list: removed at the very end of the
// uninstallation, the engine's copy kept for the setup's own use.
bool InstallServiceFile(const InstallHost& host, const Text& name) {
    InstallFileRequest r = EngineFileRequest(host, name);
    r.serviceLine = true;
    r.keepSource = true;
    return Install(host, r);
}

// The row with field 0 (the INI file) expanded, without its frame again.
Text WithIniFileExpanded(const InstallHost& host, const Text& row) {
    // The row is framed with "|" so that field 0 sits between separators for ListItem and
    // ListSetItem; the frame is cut off afterwards.
    Text framed = "|" + row + "|";
    ListSetItem(framed, 0, ExpandWithHost(host, ListItem(framed, 0), "\\"));
    return framed.substr(1, framed.size() - 2);
}

OperationRowTexts OperationRowsOf(const InstallHost& host) {
    const TScript& s = *host.script;
    OperationRowTexts rows;
    rows.registryFormer = RegistryFormerLines(host);
    rows.iniFormer = IniFormerLines(host);
    rows.associationFormer = AssociationFormerLines(host);
    rows.registryRows = s.GetRegistryRows();
    // Only the INI rows have their file name expanded; the registry rows are passed as the script
    // holds them.
    for (const Text& row : s.GetIniRows()) rows.iniRows.push_back(WithIniFileExpanded(host, row));
    // Environment rows are recorded by their step, and only those that changed a variable:
    // the undo of an Append whose item was there already would take the user's own item.
    rows.associationRows = host.tickedAssociations;
    rows.openWith = s.GetOpenWith();
    rows.openWithName = s.GetOpenWithName();
    rows.openWithExtensions = s.GetOpenWithExtensions();
    rows.executionDllName = s.GetExecutionDllName();
    rows.executeItems = s.GetExecuteItems();
    return rows;
}

bool AddKeyLine(const InstallHost& host, const Text& key) {
    // An empty key means there is nothing to record, and it counts as success.
    return key.empty() || AddUninstall(host, CommandLine("REMOVE_REG_KEY", key));
}

// The uninstall engine first, then the entry that starts it: Add/Remove never names a
// program that is not there. Each key's line comes before the key.
bool RegisterUninstaller(const InstallHost& host, bool& written) {
    const TScript& s = *host.script;
    // The engine's path follows from the uninstall script's path.
    const Text engine = UninstallEnginePath(host.uninstall->Path());
    InstallFileRequest r = EngineFileRequest(host, "UnInstall.exe");
    r.target = engine;
    // The engine file is installed first, and a stop after it ends here before any registry entry
    // is written.
    if (!Install(host, r) || Stopped(host)) return false;
    const Text entryKey = UninstallEntryKey(s.GetProgName(), engine);
    // When the entry's line cannot be added, no entry is written: written turns false, but
    // returning true lets the remaining steps run.
    if (!AddKeyLine(host, entryKey)) {
        written = false;
        return true;
    }
    // Taken before the write, after which the key exists.
    const Text entryMade = TopmostMissingKey(entryKey);
    const Text entry = WriteUninstallEntry(s.GetProgName(), engine, s.GetProgVersion(),
                                           s.GetCompanyUrl(), GetOriginExe(), s.GetCompanyName());
    NoteKeyMade(host, entryMade, entry);
    // Without an entry, no cache record is written either.
    if (entry.empty()) return true;
    const Text program = ExpandWithHost(host, s.GetProgExeName(), "\\");
    const Text entryName = FileNameOfPath(entry); // the cache record goes with the entry's key
    const Text cacheKey = ArpCacheEntryKey(entryName, program, host.requiredSpace);
    if (!AddKeyLine(host, cacheKey)) {
        written = false;
        return true;
    }
    const Text cacheMade = TopmostMissingKey(cacheKey);
    NoteKeyMade(host, cacheMade, WriteArpCacheEntry(entryName, program, host.requiredSpace));
    return true;
}

// App Paths names one program per file name: an entry of another program's stays as it is.
// One that was there without naming another program gets back what it held.
bool RegisterAppPathOf(const InstallHost& host, const Text& program) {
    const Text name = FileNameOfPath(program);
    const Text there = GetAppPath(name);
    // Paths are compared in canonical form, so two spellings of the same program count as one.
    if (!there.empty() && !TextEquals(CanonicalizePath(there), CanonicalizePath(program))) {
        LogLine(host, "App Paths: " + name + " names " + there + ", left as it is");
        return true;
    }
    const Text key = AppPathKeyOf(program);
    // The default value is the program path and "Path" is its folder; for a key that was already
    // there, these get value-level undo lines.
    if (!AddValueLinesFirst(host, key, {{"", program}, {"Path", FolderOfPath(program)}}))
        return false;
    const Text made = TopmostMissingKey(key);
    NoteKeyMade(host, made, RegisterAppPath(program));
    return true;
}

// The auto-update program and its running copy ("X_" and its name) are the product's where
// nothing of their names was there, or where its script already claims them: the uninstaller
// ends and deletes only those. Another program's of the same name is never the product's.
bool ClaimAutoUpdateNames(const InstallHost& host, const Text& name) {
    for (const Text& file : {name, "X_" + name}) {
        const Text path = FixSlash(host.targetDir, true) + file;
        // A name is the product's when no file is there, or when the uninstall script already
        // names that path in either removal line.
        const bool own =
            !IsExistingFile(path) ||
            (host.uninstall && (host.uninstall->NamesPath("REMOVE_AUTO_UPDATE_FILE", path) ||
                                host.uninstall->NamesPath("REMOVE_FILE", path)));
        if (!own)
            LogLine(host, "Auto update: " + path + " was there, another program's: left as it is");
        else if (!AddUninstall(host, CommandLine("REMOVE_AUTO_UPDATE_FILE", path)))
            return false;
    }
    return true;
}

} // namespace

// "" when the key exists; otherwise the last of MissingParentKeys, or the key itself when no
// parent is missing.
Text TopmostMissingKey(const Text& key) {
    if (key.empty() || RegKeyExists(key)) return {};
    const TextList parents = MissingParentKeys(key);
    return parents.empty() ? key : parents.back();
}

bool IsOwnKey(const InstallHost& host, const Text& key) {
    if (!host.uninstall) return false;
    // Each level of the key below its root is checked, and a removal line for any of them makes
    // the key the product's.
    const TextList levels = RegKeyLevels(TextBefore(key, "\\"), key);
    return std::any_of(levels.begin(), levels.end(), [&](const Text& level) {
        return host.uninstall->HasLine(CommandLine("REMOVE_REG_KEY", level)) ||
               host.uninstall->HasLine(CommandLine("REMOVE_EMPTY_REG_KEY", level));
    });
}

bool AddValueLinesFirst(const InstallHost& host, const Text& key,
                        const std::vector<std::pair<Text, Text>>& values) {
    // A new key, or one the product already owns, is taken back whole; only a key that belongs to
    // someone else gets value-level lines.
    if (key.empty() || !RegKeyExists(key) || IsOwnKey(host, key))
        return AddKeyLinesFirst(host, key);
    if (!PushKeyLayers(host, key)) return false;
    UninstallLines lines;
    for (const auto& [name, text] : values) {
        FormerRegValue was;
        // A value that existed gets a RESTORE_REG_VALUE line before the line for the value
        // written.
        if (ReadRegValueRaw(key, name, was))
            lines.push_back({CommandLine("RESTORE_REG_VALUE", FormerRegValueRow(was))});
        lines.push_back({RegistryValueRowLine(key, name, text)});
    }
    LogLine(host, "Registry: " + key + " was there: only the values written are taken back");
    return AddUninstall(host, lines);
}

bool AddKeyLinesFirst(const InstallHost& host, const Text& key) {
    if (key.empty()) return true;
    // Read before the key line is added; the parents missing now get REMOVE_EMPTY_REG_KEY lines
    // after the key's own REMOVE_REG_KEY line.
    const TextList parents = MissingParentKeys(key);
    if (!AddKeyLine(host, key)) return false;
    for (const Text& parent : parents)
        if (!AddUninstall(host, CommandLine("REMOVE_EMPTY_REG_KEY", parent))) return false;
    return PushKeyLayers(host, key);
}

bool MadeBeforeCopy::HasFile(const Text& path) const {
    for (const File& f : files)
        if (TextEquals(f.target, path)) return true;
    return false;
}

void TakeBack(MadeBeforeCopy& made) {
    // Layers are withdrawn first, then keys, then files, and each list is walked in reverse of the
    // order recorded.
    for (auto l = made.layers.rbegin(); l != made.layers.rend(); ++l)
        ChangeLayers(*l, [&](LayerRecord& r) {
            WithdrawLayer(r, made.owner, "", {}, [](const Text&, const Text&) { return false; });
            return true;
        });
    for (auto key = made.keys.rbegin(); key != made.keys.rend(); ++key) DeleteRegKey(*key);
    // File layers are withdrawn only when an owner was recorded and some layers are stored.
    const bool layers = !made.owner.empty() && AnyLayersStored();
    for (auto f = made.files.rbegin(); f != made.files.rend(); ++f) {
        if (layers) WithdrawFileLayer(made.owner, f->target, FileScriptLayer(false, Text()));
        // Attributes are reset so that a read-only target can be moved or deleted.
        SetFileAttributesA(f->target.c_str(), FILE_ATTRIBUTE_NORMAL);
        // The target goes back to a consumed source's place when that place is free and the move
        // works; otherwise it is deleted.
        if (f->consumed.empty() || IsExistingFile(f->consumed) ||
            !MoveFileExA(f->target.c_str(), f->consumed.c_str(), MOVEFILE_COPY_ALLOWED))
            DeleteFileA(f->target.c_str());
        // The file set aside before the install then returns to the target path.
        if (!f->kept.empty()) MoveFileExA(f->kept.c_str(), f->target.c_str(), 0);
    }
    // Cleared, so a second TakeBack does nothing.
    made = {};
}

FolderOwner OwnerByHost(const InstallHost& host, const Text& folder) {
    // Without a callback, every folder counts as another program's.
    return host.folderOwner ? host.folderOwner(folder) : FolderOwner::Other;
}

Text ExpandWithHost(const InstallHost& host, const Text& text, const Text& suffix) {
    return host.expandDirMacros ? host.expandDirMacros(text, suffix)
                                : ExpandFolderMacros(text, suffix);
}

void LogLine(const InstallHost& host, const Text& line) {
    if (host.addSetupLogLine) host.addSetupLogLine(line);
}

bool AddUninstall(const InstallHost& host, const Text& line, bool forced) {
    // Without an uninstall script, nothing is recorded and the call counts as a success.
    return !host.uninstall || host.uninstall->AddLine(line, forced);
}

bool AddUninstall(const InstallHost& host, const UninstallLines& lines) {
    return !host.uninstall || host.uninstall->AddLines(lines);
}

UninstallHeaderTexts HeaderTextsOf(const InstallHost& host) {
    const TScript& s = *host.script;
    UninstallHeaderTexts t;
    t.composerVersion = s.GetComposerBuild();
    t.progName = s.GetProgName();
    t.companyUrl = s.GetCompanyUrl();
    t.charSet = GetLangCharset();
    t.dialogBitmap3DFrame = s.GetDialogBitmap3DFrame();
    t.autoUpdateExeName = s.GetAutoUpdateExeFileName();
    t.progExePath = ExpandWithHost(host, s.GetProgExeName(), "\\");
    t.isRunningTest = s.GetTestExeBeforeUninstall();
    t.isRunningCaption = LangString("UnInstall", "IsRunningCaption", "Attention");
    t.isRunningText = LangString("UnInstall", "IsRunningText", "");
    t.confirmCaption = LangString("UnInstall", "ConfirmCaption", "Confirm");
    t.confirmText =
        LangString("UnInstall", "ConfirmText", "Are you sure you want to uninstall the program");
    t.buttonTexts = LangString("MsgBox", "BtnText", "|OK|Cancel|Yes|No|Abort|Retry|Ignore|");
    t.buttonClose = LangString("UnInstall", "ButtonClose", "Close");
    t.buttonLog = LangString("UnInstall", "ButtonLog", "View Log");
    t.s1 = LangString("UnInstall", "s1", "");
    t.s2 = LangString("UnInstall", "s2", "");
    t.testAdminRights = s.GetTestAdminRightsUninstall();
    t.hideErrorMessages = s.GetHideErrMsgUninstall();
    t.hideLogButton = s.GetHideLogBtnUninstall();
    // Labels are numbered from 1: index 0 reads "Label1".
    for (size_t i = 0; i < t.labels.size(); ++i)
        t.labels[i] = LangString("UnInstall", "Label" + IntToStr(int64_t(i) + 1), "");
    return t;
}

bool WriteUninstallHeader(const InstallHost& host) {
    const TScript& s = *host.script;
    // Nothing is written when no uninstaller is made, and the result is true.
    if (!s.GetCreateUninstall() || !host.uninstall) return true;
    bool written = AddUninstall(host, HeaderValueLines(HeaderTextsOf(host)));

    FirstRemovalTexts first;
    first.scriptPath = host.uninstall->Path();
    if (s.GetCreateSetupLog()) first.setupLogPath = host.setupLogPath;
    if (s.GetUsesCommonFolder()) {
        first.commonFolder = host.sharedDir;
        first.commonOwner = OwnerByHost(host, host.sharedDir);
    }
    if (s.GetUsesAuxiliaryFolder()) {
        first.auxiliaryFolder = host.auxiliaryDir;
        first.auxiliaryOwner = OwnerByHost(host, host.auxiliaryDir);
    }
    first.runTimeDirs = {s.GetRunTimeDir1(), s.GetRunTimeDir2(), s.GetRunTimeDir3()};
    // AddUninstall comes first in the &&, so it runs even after a failed header.
    written = AddUninstall(host, FirstRemovalLines(first)) && written;
    if (!written) return false; // no change the script could not undo

    bool ok = true;
    // The uninstaller is registered only when there is a program name and a script path.
    if (!s.GetProgName().empty() && !host.uninstall->Path().empty())
        ok = RegisterUninstaller(host, written);
    if (ok && !s.GetExecutionDllName().empty())
        ok = InstallServiceFile(host, s.GetExecutionDllName());
    if (ok)
        for (const Text& name : FileNamesOf(s.GetDeliveryFiles())) {
            if (Stopped(host)) break;
            // A delivery file that fails is skipped; only a stop ends the loop.
            InstallServiceFile(host, name);
        }
    // A stop during the service files ends here, before the operation rows.
    if (Stopped(host)) return false;

    // Operation rows are added even when an earlier step failed, as long as no stop came.
    written = AddUninstall(host, OperationRowLines(OperationRowsOf(host))) && written;
    return ok && written && !host.uninstall->Failed();
}

bool TOriginalInfoFile::Place(const InstallHost& host) {
    // Placed only once; later calls reuse the stored path.
    if (!path_.empty()) return true;
    const Text name = host.script->GetOriginalInfoFileName();
    if (name.empty()) return false;
    InstallFileRequest r = EngineFileRequest(host, name);
    // Without the engine folder's copy, nothing is placed and no value is written.
    if (!IsExistingFile(r.source)) return false;
    r.removalLines = true;
    // Only a copy in place takes values: never an INI file of that name made from nothing.
    if (!Install(host, r)) return false;
    path_ = r.target;
    return true;
}

bool TOriginalInfoFile::WriteValue(const InstallHost& host, const Text& section, const Text& key,
                                   const Text& value) {
    if (!Place(host)) return false;
    // IniWriteString's result is not checked; true means only that the file is in place.
    IniWriteString(path_, section, key, value);
    return true;
}

bool WriteAppRegistrationAndInfo(const InstallHost& host, TOriginalInfoFile& info) {
    const TScript& s = *host.script;
    bool written = true;
    if (s.GetRegisterAsApplication()) {
        const Text company = s.GetCompanyName(), product = s.GetProgName();
        const Text key = ProductKeyOf(company, product, s.GetProgVersion());
        // Taken before AddKeyLinesFirst and the create, while the missing levels are still
        // missing.
        const Text made = TopmostMissingKey(key);
        // The product key holds nothing of the engine's: one that was there is left to its own.
        if (RegKeyExists(key) && !IsOwnKey(host, key))
            LogLine(host, "Product key: " + key + " was there, left as it is");
        else if (AddKeyLinesFirst(host, key))
            NoteKeyMade(host, made, CreateProductKey(company, product, s.GetProgVersion()));
        else
            written = false;
        // The App Paths entry is registered together with the product key, and its result counts
        // toward written.
        written =
            RegisterAppPathOf(host, ExpandWithHost(host, s.GetProgExeName(), "\\")) && written;
    }
    // Values go only into a placed info file, and Stopped is checked once the file is in place.
    if (info.Place(host)) {
        if (Stopped(host)) return false;
        const Text script = host.uninstall ? host.uninstall->Path() : Text();
        const Text msgBox[][2] = {
            {"BtnText", "|OK|Cancel|Yes|No|Abort|Retry|Ignore|"},
            {"Error", "Error"},
            {"Confirm", "Confirm"},
            {"Attention", "Attention"},
        };
        const Text values[][3] = {
            {"Directories", "TargetDir", host.targetDir},
            {"Directories", "SharedDir", host.sharedDir},
            {"Directories", "AuxiliaryDir", host.auxiliaryDir},
            {"UnInstall", "Txt", script},
            {"UnInstall", "Exe", script.empty() ? Text() : UninstallEnginePath(script)},
        };
        // Each WriteValue calls Place, which returns at once after the first success.
        for (const auto& v : values) info.WriteValue(host, v[0], v[1], v[2]);
        for (const auto& m : msgBox)
            info.WriteValue(host, "MsgBox", m[0], LangString("MsgBox", m[0], m[1]));
        info.WriteValue(host, "MsgBox", "CharSet", IntToStr(GetLangCharset()));
        for (const char* key : {"s1", "s2", "s3", "s4", "s5", "s11", "s12", "s13", "s14", "s15",
                                "s16", "s17", "s21", "s22", "s23", "s24"})
            info.WriteValue(host, "AutoUpdate", key, LangString("AutoUpdate", key, ""));
    }
    const Text autoUpdate = s.GetAutoUpdateExeFileName();
    if (!autoUpdate.empty()) {
        // Names are claimed before the copy, so a file already there is judged before it is
        // replaced.
        written = ClaimAutoUpdateNames(host, FileNameOfPath(autoUpdate)) && written;
        InstallFileRequest r = EngineFileRequest(host, autoUpdate);
        r.removalLines = true;
        // Installed only when the engine folder has the file; its result does not change the
        // answer.
        if (IsExistingFile(r.source)) Install(host, r);
    }
    // False on a stop, when a line could not be recorded, or when the uninstall script reports a
    // failure.
    return !Stopped(host) && written && !(host.uninstall && host.uninstall->Failed());
}

} // namespace zk
