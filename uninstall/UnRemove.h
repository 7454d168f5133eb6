// The removal handlers of the uninstaller: each undoes one script item on the machine (a file,
// a folder or folder tree, a registry key or row, an INI, environment or association row, a
// shared count, a COM server, a font, an execute item) behind the protection filters.
// Every path is made canonical before any filter sees it; a relative path is refused.
#pragma once
#include "RenameText.h"
#include "UnFilters.h"
#include "UnJournal.h"
#include "UnScript.h"

#include <functional>
#include <map>

namespace zk {

// What one handler decided about one item.
struct ItemResult {
    bool success = true;
    // False for an item the protection lists keep: it is neither shown, logged nor counted.
    bool reported = true;
    // What was decided and why ("deleted", "refused: system folder", "error 32" ...), for the
    // debug channel; the memo and the failure log show the item as the script holds it.
    Text reason;
    // Left to the next start of Windows (a file in use): the summary says a restart finishes.
    bool atRestart = false;
};

// What every handler of one run shares: the protection lists with canonical entries, and the
// uninstaller's own path and folder (canonical, no trailing backslash), which the
// self-deletion batch removes later.
struct RemovalContext {
    ProtectionLists protection;
    // The REMOVE_SHARED_FILE items, canonical beside their spelling: a COM server or font
    // among them is unregistered only by the run that takes its count to 0.
    std::vector<std::pair<Text, Text>> sharedFiles;
    Text ownPath;
    Text ownDir;
    Text ownRealDir; // ownDir with the links above it resolved
    // What was there before the installation changed it, and the registry rows as the script
    // holds them: a "Remove Key" of a key that was there takes only what the rows wrote in it.
    FormerState former;
    TextList registryRows;
    // The machine holds records of layers (FileLayers.h): a file may be several products'.
    bool layersStored = false;
    // The REMOVE_REG_KEY items that are Add/Remove entries, or their cache records, of another
    // program by the time the run starts (the entry names another uninstaller), by RegKeyId,
    // with what the entry names.
    std::map<Text, Text> othersEntries;
    // The product's name in the machine's records of layers (Layers.h): its script's path.
    Text owner;
    // The renames of the product's files this run or an earlier, stopped one took out of the
    // next start's (or left there, unnoted), by the file's canonical path
    // (DropPendingRenamesOf): a move aside that still waited for them never happened, and what
    // lies under its kept name is not the file that was there.
    PendingRenames renamesTaken;
    // The script itself (canonical): the last thing the run takes, so that a run stopped
    // before can be run again.
    Text ownScript;
    // What an earlier, stopped run did and this one's notes of the same; none: nothing noted.
    RunJournal* journal = nullptr;
};
// From the script's DONT_REMOVE_DIR, DONT_REMOVE_JUST_DIR and AVOID_ERR_REMOVE_DIR lists
// (entries made canonical, with their real form beside those named through a link; empty and
// relative ones dropped) and the uninstaller's path.
RemovalContext MakeRemovalContext(const UninstallWorkLists& lists, const Text& ownPath);

// REMOVE_FILE, REMOVE_SERVICE_FILE and the execution DLL: a file in a DONT_REMOVE_DIR entry
// is not reported; the uninstaller itself is left for the batch; a file the script also names
// as shared goes only with its count; a missing file is a success. Where the installation kept
// the file that was there aside (RESTORE_FILE), that one is put back in its place; when it was
// never moved (none of its kept names is there, or the move to it still waited for a restart),
// the target is still it and stays. A RESTORE_FILE naming a file the engine could not have kept
// itself (another folder, not of its kept-name form) is refused and traced. A file with a record
// of layers goes only with the product on top of them, and what that one found comes back; under
// another product's layer it stays. Where the product's file is in use, its deletion and the
// put-back after it are left to the next start. The own script is left for the end of the run.
ItemResult RemoveFileItem(const RemovalContext& ctx, const Text& item);
// REMOVE_SHARED_FILE: lowers the file's shared count and deletes it at 0; a file without a
// count, or one still in use by others, stays. A count that cannot be read or written keeps
// the file and fails the item.
ItemResult RemoveSharedFileItem(const RemovalContext& ctx, const Text& item);
// UNMARK_READONLY_FILE: clears every attribute of an existing file; never reported.
ItemResult ClearReadOnlyItem(const RemovalContext& ctx, const Text& item);
// UN_REG_OCX_FILE: unregisters the COM server of an existing file, unless the file is a
// shared one that stays for other products (its count stays above 0, or it has none).
ItemResult UnregisterOcxItem(const RemovalContext& ctx, const Text& item);
// UN_REG_FONT_FILE: removes the font resource of an existing file and tells the top-level
// windows (WM_FONTCHANGE, with a time-out so a hung window cannot stop the run); a shared
// font that stays keeps its resource.
ItemResult RemoveFontItem(const RemovalContext& ctx, const Text& item);

// FORCE_REMOVE_DIR and FORCE_REMOVE_FOLDER: the folder with its contents, except the
// DONT_REMOVE_DIR subtrees and the folders on the way to them; links are removed, never
// entered. A folder another product still uses (UsedByAnotherProduct) keeps all but the
// product's own files, which went by their own lines. Windows' own folders and the drives are
// refused (success, nothing changed). A tree named through a link is removed where the link leads,
// behind the same guards; one that the guards refuse there stays and fails the item.
ItemResult ForceRemoveDirItem(const RemovalContext& ctx, const Text& item);
// REMOVE_DIR and REMOVE_FOLDER: an empty folder. A protected folder is not reported; a
// failure is excused by AVOID_ERR_REMOVE_DIR, and where another product still uses the folder
// (UsedByAnotherProduct): that product's uninstallation takes it.
ItemResult RemoveDirItem(const RemovalContext& ctx, const Text& item);

// REMOVE_REG_KEY: the key and everything below it; a missing key counts as removed. Keys
// every program shares, and keys too short to be a product's, are refused; an Add/Remove entry
// and its cache record stay once the entry names another uninstaller (another program wrote
// it since).
// With a journal (a run that can be run again), the product's Add/Remove entry and its cache
// record are left for the end of the run (RemoveEntryItem).
ItemResult RemoveRegKeyItem(const RemovalContext& ctx, const Text& item);
// REMOVE_REG_KEY of the Add/Remove entry or its cache record, at the end of the run; kept while
// a run again is owed.
bool IsEntryItem(const Text& item);
ItemResult RemoveEntryItem(const RemovalContext& ctx, const Text& item);
// REMOVE_EMPTY_REG_KEY: a key the installation made (a parent of its writes, which others may
// have used since), taken when it holds neither a key nor a value; refused as REMOVE_REG_KEY
// refuses. Where other products of this engine hold a layer on it or below it (Layers.h), it
// stays for the last of them, who now finds it made by a product that is gone.
ItemResult RemoveEmptyRegKeyItem(const RemovalContext& ctx, const Text& item);
// WITHDRAW_LAYER of a registry key ("REGKEY|key"): the product's layer on a key that was there
// when it wrote in or below it. The key goes once empty only where the product was the last to
// hold it and its maker, another product, is gone; one that was there before them stays.
ItemResult WithdrawKeyLayerItem(const RemovalContext& ctx, const Text& item);
// SET_PERFORM_REGISTRY_OP, SET_PERFORM_INIFILE_OP, SET_PERFORM_ENVIRONMENT_OP,
// SET_ADD_ASSOCIATION_ITEM and SET_ADD_OPEN_WITH_ITEM rows, replayed with their uninstall
// action, except where the script records what was there before the installation:
// - a value, INI key or variable a "Create" row wrote is taken by its layer (Layers.h): what
//   was there comes back only where the product's own value still stands, and a product that
//   wrote over it since gets, in its layer, what this one found;
// - registry: "Remove Key" of a key that was there takes only the values the script's
//   "Create" rows wrote in it and the levels below it that were not there; a key the rows
//   made, or such a level, goes whole unless another product holds a layer on it or below it:
//   then only the rows' values and the subkeys nobody else holds go;
// - association: a class key that was there stays, with its former description and command;
// - Open With: a verb key of another program that was there stays.
ItemResult UndoRegistryOpItem(const RemovalContext& ctx, const Text& item);
ItemResult UndoIniFileOpItem(const RemovalContext& ctx, const Text& item);
ItemResult UndoEnvironmentOpItem(const RemovalContext& ctx, const Text& item);
ItemResult UndoAssociationItem(const RemovalContext& ctx, const Text& item);
ItemResult UndoOpenWithItem(const RemovalContext& ctx, const Text& item);
// REMOVE_EMPTY_INI_SECTION and REMOVE_EMPTY_INI_FILE: a section (|file|section|) or a file the
// installation made, taken only when nothing is in it and no other product of this engine
// holds it (its layer); a bare file name lies in the Windows folder, as for the profile
// functions.
ItemResult RemoveEmptyIniSectionItem(const RemovalContext& ctx, const Text& item);
ItemResult RemoveEmptyIniFileItem(const RemovalContext& ctx, const Text& item);
// WITHDRAW_LAYER: the product's layer on an INI file or section another product made; taken
// when empty only where the product's layer was the last above a maker that is gone.
ItemResult WithdrawLayerItem(const RemovalContext& ctx, const Text& item);

// Where the system keeps the renames it does at its next start.
struct PendingRenamePlace {
    bool nt = true;   // PendingFileRenameOperations of the session manager
    Text winInitPath; // 9x: WININIT.INI of the Windows folder
};
PendingRenamePlace CurrentPendingRenamePlace();
// Takes out of those renames the ones that would bring one of the REMOVE_FILE items in (a
// replacement the installation staged for a file in use); asked before the files go, while
// their short names can still be read. `noteFirst`, when given, gets them (by the items'
// canonical paths) before they are taken out: false leaves them all where they are. The
// decision, for the trace; `taken`, when given, gets them, taken out or left (a failed note or
// write): either way the moves they hold have not happened.
using RenamesNote = std::function<bool(const PendingRenames&)>;
Text DropPendingRenamesOf(const TextList& fileItems, const PendingRenamePlace& place,
                          PendingRenames* taken = nullptr, const RenamesNote& noteFirst = {});

// The execute stages of SET_PERFORM_EXECUTE_OP items that the uninstaller runs.
constexpr int kUninstallStartStage = 5;
constexpr int kUninstallEndStage = 6;

} // namespace zk
