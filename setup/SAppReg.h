// The installation step before the first product file: the uninstall script's header, the
// uninstall engine beside it, the product's registration with Windows (Add/Remove entry, its
// cache record, the product key, App Paths) and the original-info file for the auto-update
// program. The steps take what they need from the wizard through an InstallHost.
#pragma once
#include <cstdint>
#include <functional>

#include "SScript.h"
#include "SUnWriter.h"

namespace zk {

// One file for the copy engine to put in place (its InstallFile).
struct InstallFileRequest {
    Text source, target;
    int overwriteMode = 1;
    uint32_t flags = 0;
    bool serviceLine = false;  // a REMOVE_SERVICE_FILE line for the target
    bool removalLines = false; // its REMOVE_FILE (and UNMARK_READONLY_FILE) lines
    bool force = false;        // overwrite whatever the mode says
    bool keepSource = false;   // the engine folder keeps its copy
};
// True when the file is in place (directly or at the next restart).
using InstallFileProc = std::function<bool(const InstallFileRequest&)>;

// What the steps before the product's first file made where nothing stood, in the order made.
// A run that stops before its product is installed takes it back: nothing else would.
struct MadeBeforeCopy {
    struct File {
        Text target;
        Text consumed; // the engine folder's copy it was moved from ("" when that stays)
        Text kept;     // where the file that was there was moved aside ("" when none was)
    };
    std::vector<File> files;
    TextList keys; // the topmost key each write created, its whole tree the run's
    // The keys, INI files ... the product's layers were pushed on meanwhile (Layers.h).
    TextList layers;
    Text owner; // the uninstall script: the owner of the layers
    bool HasFile(const Text& path) const;
};
// Removes what `made` names, the last made first: the product's layers on what was there, the
// keys, then the files (a file the engine folder gave up goes back there, so that the setup can
// run again; a file that was there and was kept aside comes back, the run's layer on it
// withdrawn) - and forgets it.
void TakeBack(MadeBeforeCopy& made);

// What the installation steps take from the wizard.
struct InstallHost {
    const TScript* script = nullptr;
    TUninstallWriter* uninstall = nullptr;
    Text engineDir;                          // the running engine's folder, source of its own files
    Text targetDir, sharedDir, auxiliaryDir; // without trailing backslash
    int64_t requiredSpace = 0;               // bytes, for the Add/Remove cache record
    TextList tickedAssociations;             // association rows ticked on their page
    Text userName, companyName;              // the user-information page's texts
    // The wizard's macro expansion (folder macros with `suffix` after each folder); when
    // unset, ExpandFolderMacros.
    std::function<Text(const Text& text, const Text& suffix)> expandDirMacros;
    std::function<void(const Text& line)> addSetupLogLine; // may be unset: no log
    InstallFileProc installFile;
    // Where the installation of a file moved the file that was at its target aside ("" when it
    // moved none); unset: none.
    std::function<Text(const Text& target)> keptAside;
    // Whose a folder is (the copy engine's judgement); unset: no folder is the product's.
    FolderOwnerProc folderOwner;
    // The product's own Setup.log in the target folder ("" : none).
    Text setupLogPath;
    // The run's stop, asked after every copy (copies pump): after it nothing more is made.
    // Unset: the run is never stopped.
    std::function<bool()> stopRequested;
    // Where the steps record what they make where nothing stood; null: not recorded.
    MadeBeforeCopy* made = nullptr;
};

// The owner of a folder by the host; Other without a judge.
FolderOwner OwnerByHost(const InstallHost& host, const Text& folder);

// Host helpers shared by the installation steps.
Text ExpandWithHost(const InstallHost& host, const Text& text, const Text& suffix);
void LogLine(const InstallHost& host, const Text& line);
// False when the script could not be written (the installation must fail).
bool AddUninstall(const InstallHost& host, const Text& line, bool forced = false);
bool AddUninstall(const InstallHost& host, const UninstallLines& lines);

// The topmost key a write of `key` makes: the key itself, or the highest parent it makes;
// "" when the key is there already.
Text TopmostMissingKey(const Text& key);

// The key is the product's: it, or a key above it, is named by a removal line of this run or
// of the script it continues (the product made it).
bool IsOwnKey(const InstallHost& host, const Text& key);
// String values the engine writes into a key (name, text). A key that is there and not the
// product's gets, for each value, what was there (RESTORE_REG_VALUE) and a registry row of
// the product: the uninstallation takes only what this installation wrote, by the rows' rule;
// the product's layers are on it and the keys above it (PushKeyLayers).
// Any other key gets its REMOVE_REG_KEY line and its parents' (AddKeyLinesFirst). False when a
// line could not be written, and nothing must be written.
bool AddValueLinesFirst(const InstallHost& host, const Text& key,
                        const std::vector<std::pair<Text, Text>>& values);

// The key's REMOVE_REG_KEY line, then REMOVE_EMPTY_REG_KEY lines for the parents it will make
// (taken when empty, deepest first), then the product's layers on the keys above it
// (PushKeyLayers); false when a line could not be written, and the key must not be made.
bool AddKeyLinesFirst(const InstallHost& host, const Text& key);

// The header values from the script and the language texts.
UninstallHeaderTexts HeaderTextsOf(const InstallHost& host);

// Header lines, the first removal lines, the uninstall engine and the Add/Remove entry, the
// extension library and delivery files, the rows the uninstallation replays. The engine's
// UnInstall.exe is in place before the entry that starts it is written; when it could not be
// put there, no entry is written. False when the uninstall engine or the extension library
// could not be installed, a script line could not be written or the run was stopped: the
// installation must stop before it changes anything. True with SET_CREATE_UNINSTALL off
// (nothing to do).
bool WriteUninstallHeader(const InstallHost& host);

// The original-info file: the setup package's INI file, copied into the target folder at the
// first value and filled with values for the auto-update program and a later setup.
class TOriginalInfoFile {
  public:
    // The package's copy put into the target folder at the first call; true once it is there.
    bool Place(const InstallHost& host);
    // True when the installed copy exists and the value went to it.
    bool WriteValue(const InstallHost& host, const Text& section, const Text& key,
                    const Text& value);
    const Text& Path() const { return path_; } // empty until installed

  private:
    Text path_;
};

// Product key and App Paths (with SET_REGISTER_AS_APPLICATION), the original-info values, the
// auto-update program. False when a script line could not be written or the run was stopped.
bool WriteAppRegistrationAndInfo(const InstallHost& host, TOriginalInfoFile& info);

} // namespace zk
