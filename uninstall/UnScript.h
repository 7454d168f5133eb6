// The uninstall script as the uninstaller reads it: KEY=value header lines, COMMAND(argument)
// lines filed into one work list per command, and the order in which lists are walked.
// Pure text (no windows.h).
#pragma once
#include <array>
#include <string>
#include <vector>

#include "FormerText.h"
#include "UtilPlusText.h"
#include "Utils.h"

namespace zk {

// GetScriptValue (UtilPlusText.h) reads a header value.
inline bool IsFlagOn(const Text& value) {
    return value == "1";
}

// The execute engine's variables of an uninstall run: "UserName" and "CompanyName" are items
// 0 and 1 of the UserData list, "GroupNameString" is GroupNames, "SetupType" SetupType; any
// other name is empty. Names ignore case.
Text GetUserVariable(const TextList& lines, const Text& name);

// The work lists, in the order their keywords are matched.
enum class WorkList {
    ExecutionDll,
    Ocx,
    Font,
    ReadOnly,
    SharedFile,
    File,
    ServiceFile,
    Dir,
    ForceDir,
    DontRemoveDir,
    DontRemoveJustDir,
    AvoidErrRemoveDir,
    Folder,
    ForceFolder,
    RegKey,
    EmptyRegKey, // REMOVE_EMPTY_REG_KEY: a parent key the installation made, taken when empty
    // What was there before the installation changed it (FormerText.h): records the handlers
    // of the rows consult, never handled as items of their own.
    KeepRegKey,              // KEEP_REG_KEY: a key that was there
    RestoreRegValue,         // RESTORE_REG_VALUE: a value that was there, its type and data
    RestoreIniValue,         // RESTORE_INI_VALUE: an INI key that was there, its value
    RestoreEnvironmentValue, // RESTORE_ENVIRONMENT_VALUE: a variable that was there
    RestoreFile,             // RESTORE_FILE: a file that was there, kept aside
    RegistryOp,
    IniFileOp,
    // An INI section and an INI file the installation made: taken once nothing is in them.
    EmptyIniSection, // REMOVE_EMPTY_INI_SECTION
    EmptyIniFile,    // REMOVE_EMPTY_INI_FILE
    // A thing another product made that this product holds a layer on (Layers.h): an INI file
    // ("INIFILE|file") or section ("INISECTION|file|section"), visited to withdraw the layer.
    WithdrawLayer, // WITHDRAW_LAYER
    // The same line about a registry key that was there when the product wrote in or below it
    // ("REGKEY|key"): filed apart, as its keys are handled after the product's own.
    WithdrawKeyLayer,
    EnvironmentOp,
    Association,
    OpenWith,
    Execute,
    // REMOVE_AUTO_UPDATE_FILE: a name of the auto-update program (or its running copy) that
    // was free at the installation: the product's, ended and deleted at the start-up.
    AutoUpdateFile,
    // UNINSTALLED: what an uninstall that was stopped had done (EarlierRun); only those after
    // the script's last other line count, as an installation since redid the rest (all but a
    // shared count lowered: an installation that finds its line raises none).
    Uninstalled,
    Count
};

struct UninstallWorkLists {
    std::array<TextList, static_cast<size_t>(WorkList::Count)> lists;
    Text executionDllName; // the last acceptable SET_EXECUTION_DLL_NAME argument
    TextList refusedDllNames;

    TextList& operator[](WorkList w) { return lists[static_cast<size_t>(w)]; }
    const TextList& operator[](WorkList w) const { return lists[static_cast<size_t>(w)]; }
};

// Keyword a trimmed line begins with (case-sensitive, first in table order), or Count.
WorkList MatchCommand(const Text& trimmedLine);

// Files every command line into its list (file order, duplicates kept; a WITHDRAW_LAYER of a
// registry key into WithdrawKeyLayer), then drops from the REMOVE_DIR list the folders that
// FORCE_REMOVE_DIR also names.
UninstallWorkLists ParseUninstallScript(const TextList& lines);
void DropForcedRemoveDirs(UninstallWorkLists& lists);

// The records of what was there, malformed ones left out.
FormerState FormerStateOf(const UninstallWorkLists& lists);

// A WITHDRAW_LAYER argument: its kind ("INIFILE" or "INISECTION"), the INI file and the
// section; false for any other.
bool ParseContainerThing(const Text& thing, Text& kind, Text& file, Text& section);

// What an uninstall of the script that was stopped midway had done, from its UNINSTALLED lines,
// so that the run that finishes it never does again what may not be done twice:
// - "LAYER|putBack|state|thing": the product's layer on the thing withdrawn from the store of
//   layers, and what that decided for the machine (putBack "1": the thing to hold `state`);
// - "SHARED|count|file": the file's shared count lowered to `count`;
// - "FILE|file": the file taken, or what was there put back (or left for the restart);
// - "OCX|file", "FONT|file": the COM server unregistered, the font's resource removed;
// - "RENAME|from|to": a rename of the next start's taken out (noted before it is): a move
//   aside it held never happened.
struct EarlierRun {
    struct LayerDone {
        Text thing;
        bool putBack = false;
        Text state;
    };
    std::vector<LayerDone> layers;
    std::vector<std::pair<Text, unsigned>> shared; // file, the count it was lowered to
    TextList files, servers, fonts;
    std::vector<std::pair<Text, Text>> renames; // from, to ("" for a deletion)

    const LayerDone* Layer(const Text& thing) const;
    const unsigned* SharedCountOf(const Text& file) const;
    bool FileDone(const Text& file) const { return Names(files, file); }
    bool ServerDone(const Text& file) const { return Names(servers, file); }
    bool FontDone(const Text& file) const { return Names(fonts, file); }

  private:
    static bool Names(const TextList& list, const Text& file);
};
EarlierRun ParseEarlierRun(const TextList& uninstalledItems);
// The UNINSTALLED lines, CR LF ended. A layer's state is a path or "", never one with "|".
Text LayerDoneLine(const Text& thing, bool putBack, const Text& state);
Text SharedDoneLine(const Text& file, unsigned count);
Text FileDoneLine(const Text& file);
Text ServerDoneLine(const Text& file);
Text FontDoneLine(const Text& file);
Text RenameTakenLine(const Text& from, const Text& to);

// The extension library and the auto-update program are named by file name only: a name that
// could reach outside the uninstaller's folder is refused.
bool IsPlainFileName(const Text& name);

// Ordered by length, then by text ignoring case; any length sorts.
TextList SortByLength(TextList entries);
// The order a list is handled in: longest first (deeper paths before their parents), equal
// lengths in descending text order.
TextList LongestFirst(const TextList& entries);

} // namespace zk
