// The renames the system carries out at its next start, as text: the paths they name. A name
// one of them names is taken even while nothing stands there: a file kept or staged under it
// would be moved, replaced or deleted at the restart. Pure text (no windows.h).
#pragma once
#include "UtilPlusText.h"

#include <string>

namespace zk {

// NT: PendingFileRenameOperations (REG_MULTI_SZ), pairs of a source and its target (empty for
// a deletion, "!" before it for a replacement), each a "\??\" path; both of each pair, as full
// paths without those marks.
TextList PendingRenamePaths(const std::string& multiSz);
// 9x: WININIT.INI, its [Rename] lines "target=source" (short names; "NUL" as the target of a
// deletion): both sides of each line, but the "NUL".
TextList WininitRenamePaths(const Text& ini);

} // namespace zk
