// The lines of the uninstall script ("UnInstall.txt", its names in ProductIdentityText.h): the
// rules every line passes before it is written, and the builders of the lines an installation
// emits, in the order it emits them. Pure text code (no windows.h).
#pragma once
#include <array>
#include <functional>
#include <vector>

#include "ProductIdentityText.h"

namespace zk {

using TextList = std::vector<Text>;

// One line to write; forced is for the empty lines that separate blocks.
struct UninstallLine {
    Text text;
    bool forced = false;
};
using UninstallLines = std::vector<UninstallLine>;

// --- Line rules (values lose their CR and LF through StripLineBreaks, UtilPlusText.h: no
// value can split a line or start a second one). ---
// ";" after a final ")" of a line without "=".
Text TerminateLine(const Text& line);
// A command line (a "(" with no "=" before it) whose argument is blank: "REMOVE_FILE();".
bool HasEmptyArgument(const Text& line);
// Every "<TARGET_DIR>" (exact case) replaced by the folder without its trailing backslash.
Text ReplaceTargetDirMacro(const Text& line, const Text& targetDir);
// The key of the duplicate rule: lines are equal when they match ignoring case.
Text LineKey(const Text& line);

// --- Line builders. ---
// "COMMAND(argument);"; empty (no line) when the argument is blank.
Text CommandLine(const Text& command, const Text& argument);
// "COMMAND(|row|);" for a row kept without its frame; empty for an empty row.
Text RowCommandLine(const Text& command, const Text& row);
// "KEY=value", line breaks stripped from the value.
Text ValueLine(const Text& key, const Text& value);
// The argument of a line of that command (between the first "(" and the last ")", as the
// uninstaller reads it); "" for a line of another command.
Text CommandArgumentOf(const Text& line, const Text& command);

// SetupType=, GroupNames=, UserData=|name|company| (the first lines of a run). UserData is a
// list whose first character is its delimiter: "|" unless a text holds one, then a character
// neither holds, so that every field reads back whole.
UninstallLines SelectionLines(const Text& setupType, const Text& groupNames, const Text& userName,
                              const Text& companyName);

// The header values the uninstall engine reads, as the installation found them.
struct UninstallHeaderTexts {
    Text composerVersion, progName, companyUrl;
    int charSet = 0;
    bool dialogBitmap3DFrame = false;
    Text autoUpdateExeName; // as the setup script wrote it
    Text progExePath;       // folder macros expanded
    bool isRunningTest = false;
    Text isRunningCaption, isRunningText, confirmCaption, confirmText, buttonTexts, buttonClose,
        buttonLog, s1, s2;
    bool testAdminRights = false, hideErrorMessages = false, hideLogButton = false;
    std::array<Text, 6> labels; // Label1 .. Label6
};
// Version=1.0 to LABEL6=, with the empty lines between the blocks, then a forced empty line.
UninstallLines HeaderValueLines(const UninstallHeaderTexts& texts);

// Whose a folder is, for its removal lines: made by this installation; made by an earlier
// installation of the product into the same script (its removal line is there without an
// excuse); excused: not known to be anyone's (not there yet inside someone else's folder, or
// named by an earlier installation's REMOVE_DIR with its excuse: a parent it made, or in the
// scripts of older versions a folder that was there), it goes when empty; or someone else's:
// there before the installation and named by no line of the product (the user's, another
// product's, Windows'), it stays.
enum class FolderOwner { ThisRun, EarlierRun, Excused, Other };
// The owner of a folder that is there, for a run that did not make it (`madeHere` false):
// an earlier run's when the product's script holds its `forced` line, or its `plain` line
// without an excuse; excused with the excuse; someone else's without a line. `has` answers
// whether the script holds the command's line for the folder.
FolderOwner OwnerByLines(bool madeHere, const std::function<bool(const char* command)>& has,
                         const char* forced, const char* plain);

// The script itself and the setup log (empty path: none), the common and auxiliary folders
// (empty: unused) with their owners (FolderRemovalLines: one that was there stays), the three
// run-time folder definitions as written.
struct FirstRemovalTexts {
    Text scriptPath, setupLogPath, commonFolder, auxiliaryFolder;
    FolderOwner commonOwner = FolderOwner::ThisRun, auxiliaryOwner = FolderOwner::ThisRun;
    std::array<Text, 3> runTimeDirs;
};
UninstallLines FirstRemovalLines(const FirstRemovalTexts& texts);

// The rows the uninstallation replays, each block closed by a forced empty line; the records
// of what the rows will change come before the rows of their block.
struct OperationRowTexts {
    UninstallLines registryFormer, iniFormer, associationFormer;
    TextList registryRows;    // as written
    TextList iniRows;         // field 0 (the INI file) expanded
    TextList environmentRows; // as written
    TextList associationRows; // the ticked ones, as written
    bool openWith = false;
    Text openWithName, openWithExtensions;
    Text executionDllName;
    TextList executeItems;
};
UninstallLines OperationRowLines(const OperationRowTexts& texts);

// The removal of a folder by its owner: the product's by `command` as asked (a forced one
// too); an excused one by `plain` with AVOID_ERR_REMOVE_DIR; someone else's kept with
// DONT_REMOVE_JUST_DIR, and AVOID_ERR_REMOVE_DIR for the folders above it that it keeps.
UninstallLines FolderRemovalLines(const char* command, const char* plain, const Text& folder,
                                  FolderOwner owner);
// The lines of a folder entry by its remove-mode character: '1' FORCE_REMOVE_DIR, '2'
// DONT_REMOVE_DIR, '3' DONT_REMOVE_JUST_DIR, anything else REMOVE_DIR, each by the folder's
// owner (FolderRemovalLines): a folder that is not the product's is never removed with its
// contents.
UninstallLines FolderEntryLines(char removeMode, const Text& folder, FolderOwner owner);
// One of the setup script's own uninstall lines ("<TARGET_DIR>" already replaced): a
// FORCE_REMOVE_DIR or FORCE_REMOVE_FOLDER of a folder that is not the product's becomes the
// lines of its owner (FolderRemovalLines, REMOVE_DIR or REMOVE_FOLDER as the plain form);
// every other line stays as written.
UninstallLines ScriptUninstallLines(const Text& line, FolderOwner owner);
// The folder a FORCE_REMOVE_DIR or FORCE_REMOVE_FOLDER line names; "" for any other line.
Text ForcedRemovalFolder(const Text& line);
// For each parent folder the installation created above one of its folders, deepest first:
// REMOVE_DIR (it goes only when empty, after the folders below it) and AVOID_ERR_REMOVE_DIR
// (what the user put there since keeps it without an error).
UninstallLines CreatedParentLines(const TextList& parents);
// UNMARK_READONLY_FILE when read-only, then REMOVE_SHARED_FILE or REMOVE_FILE.
UninstallLines FileRemovalLines(const Text& target, bool readOnly, bool shared);

// TargetDir=, SharedDir=, AuxiliaryDir=, each without trailing backslash.
UninstallLines FolderValueLines(const Text& targetDir, const Text& sharedDir,
                                const Text& auxiliaryDir);

} // namespace zk
