// Who a product is on the machine, the pure half: the names of its uninstall script and of the
// uninstaller beside it, whose a script is by its lines, the folders a script claims, and the
// keys of an Add/Remove entry and its cache record. Both engines judge by these rules; the
// machine half (ProductIdentity.h) reads the files and keys they judge. Pure text.
#pragma once
#include "CommonText.h"
#include "UtilPlusText.h"

namespace zk {

// --- Names. A folder keeps one script per product: "UnInstall.txt"; with a stamp
// "UnInstall_stamp.txt"; the slots after the first add "_2", "_3" ... after that. ---
constexpr int ScriptSlots = 99;
Text UninstallScriptPath(const Text& folder, const Text& stamp, int slot = 1);
// The uninstaller beside a script: the same path with ".exe"; and the script of an uninstaller.
Text UninstallEnginePath(const Text& scriptPath);
Text ScriptPathOfEngine(const Text& enginePath);
// Every script name matches the mask (any letter case).
inline constexpr char ScriptNameMask[] = "UnInstall*.txt";
bool IsUninstallScriptName(const Text& fileName);

// --- Whose a script is. Its PROG_NAME line names the product (a product without a name has an
// empty one); a file without that line (a run stopped before its header, another program's
// notes under that name) shows no product, so no product can take it for its own. ---
enum class ScriptOwner { This, Another, Unknown };
ScriptOwner OwnerOfScript(const TextList& lines, const Text& progName);

// A slot is a script name and the uninstaller name beside it: the product's when its script is
// there and is the product's; free only when neither file is there; taken otherwise (another
// product's, another program's uninstaller, a script no one can prove theirs).
enum class SlotState { Free, Own, Taken };
SlotState JudgeSlot(bool scriptThere, ScriptOwner owner, bool engineThere);

// --- The folders a script claims (paths compared as PathKey compares them). ---
// The script removes the folder as one its installation made: REMOVE_DIR or FORCE_REMOVE_DIR
// of it without AVOID_ERR_REMOVE_DIR (which marks a folder it only may remove).
bool RemovesAsMade(const TextList& lines, const Text& folder);
// A command of the script names the folder or a path in it: its product uses the folder.
bool NamesPathIn(const TextList& lines, const Text& folder);

// --- The Add/Remove entries and their cache records, under HKEY_LOCAL_MACHINE. ---
inline constexpr char EntriesKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall";
inline constexpr char EntryCacheKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Management\\ARPCache";
Text EntryKeyOf(const Text& entryName);      // HKEY_LOCAL_MACHINE\ EntriesKey \ name
Text EntryCacheKeyOf(const Text& entryName); // HKEY_LOCAL_MACHINE\ EntryCacheKey \ name
// The entry name of a key that is an Add/Remove entry or its cache record, however it is
// spelled; "" for any other key.
Text EntryNameOfKey(const Text& key);

} // namespace zk
