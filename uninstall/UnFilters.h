// What the uninstaller must leave alone, as text rules over canonical paths (the callers
// canonicalise first) and registry paths. Pure text (no windows.h).
#pragma once
#include "RegKeyRules.h"
#include "UnScript.h"

namespace zk {

// The script's DONT_REMOVE_DIR, DONT_REMOVE_JUST_DIR and AVOID_ERR_REMOVE_DIR entries. Empty
// entries are dropped: an empty prefix would protect everything and the run would "complete"
// having removed nothing.
struct ProtectionLists {
    TextList dontRemoveDir;
    TextList dontRemoveJustDir;
    TextList avoidErrRemoveDir;
};
ProtectionLists MakeProtectionLists(TextList dontRemoveDir, TextList dontRemoveJustDir,
                                    TextList avoidErrRemoveDir);

// False when the file lies in a DONT_REMOVE_DIR entry (a plain text prefix, as the installer
// writes it: C:\Data also covers C:\DataFiles).
bool IsFileRemovable(const ProtectionLists& p, const Text& file);
// False when the folder lies in a DONT_REMOVE_DIR entry, holds one, or is a
// DONT_REMOVE_JUST_DIR entry.
bool IsDirRemovable(const ProtectionLists& p, const Text& dir);
// True when some DONT_REMOVE_DIR entry lies below the folder (or is it): a forced removal of
// the folder must keep that entry and the folders on the way to it.
bool HoldsProtectedDir(const ProtectionLists& p, const Text& dir);
// True when the folder lies in a DONT_REMOVE_DIR entry: a forced removal leaves it whole.
bool IsInProtectedDir(const ProtectionLists& p, const Text& dir);
// A failed REMOVE_DIR is excused when an AVOID_ERR_REMOVE_DIR entry is the folder or lies below.
bool IsDirFailureExcused(const ProtectionLists& p, const Text& dir);
// The REMOVE_DIR folders above the uninstaller's own folder that may go, deepest first, each
// once: they can be empty only after the self-deletion has removed that folder. Canonical
// paths.
TextList RemoveDirsAboveOwnDir(const ProtectionLists& p, const TextList& removeDirs,
                               const Text& ownDir);

// A registry row whose uninstall action is "Remove Key" of a key IsProtectedRegistryKey refuses.
bool IsRefusedRegistryRow(const Text& row);

} // namespace zk
