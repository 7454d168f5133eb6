// The renames the system carries out at its next start, as text: the paths they name, and the
// lists without those of given files. A name one of them names is taken even while nothing
// stands there: a file kept or staged under it would be moved, replaced or deleted at the
// restart. Pure text (no windows.h).
#pragma once
#include "UtilPlusText.h"

#include <string>
#include <vector>

namespace zk {

// NT: PendingFileRenameOperations (REG_MULTI_SZ), pairs of a source and its target (empty for
// a deletion, "!" before it for a replacement), each a "\??\" path; both of each pair, as full
// paths without those marks.
TextList PendingRenamePaths(const std::string& multiSz);
// 9x: WININIT.INI, its [Rename] lines "target=source" (short names; "NUL" as the target of a
// deletion): both sides of each line, but the "NUL".
TextList WininitRenamePaths(const Text& ini);

// A rename the system was to do at its next start, its paths without the "\??\" and "!"
// marks; `to` is empty (or "NUL" on 9x) for a deletion.
struct PendingRename {
    Text from, to;
};
using PendingRenames = std::vector<PendingRename>;

// The renames without those that would bring one of `files` (the script's REMOVE_FILE items,
// canonical) in: a replacement this product staged for a file in use would otherwise come back
// after the uninstallation. `changed` tells whether one was taken out; `taken`, when given,
// gets those.
// PendingFileRenameOperations (REG_MULTI_SZ): pairs of source and target, each "\??\" path.
std::string WithoutPendingRenamesFrom(const std::string& multiSz, const TextList& files,
                                      bool& changed, PendingRenames* taken = nullptr);
// WININIT.INI of the 9x family: [Rename] lines "target=source" by short names, which `files`
// then holds as well.
Text WithoutWininitRenamesFrom(const Text& ini, const TextList& files, bool& changed,
                               PendingRenames* taken = nullptr);

} // namespace zk
