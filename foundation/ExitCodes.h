// The exit codes of both programs, one convention (Inno Setup's), as docs/EXIT_CODES.md names
// them: a deployment tool tells a finished run from a failed or a cancelled one.
#pragma once

namespace zk {

enum ExitCode : int {
    ExitDone = 0,            // installed; everything the uninstallation was asked to remove went
    ExitNotStarted = 1,      // refused before anything began: no script, a start check, rights
    ExitCancelledBefore = 2, // the user ended it before it changed anything (Exit, No)
    ExitFailed = 4,          // it began and did not complete: an error, a stop, items left
    ExitCancelledDuring = 5, // the user's Exit during the copy: what arrived stays, removable
};

} // namespace zk
