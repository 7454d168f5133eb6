/*
 * Builds the uninstaller's texts from plain strings: the confirmation prompt, memo and log lines,
 * the closing summary and the self-deletion batch. The summary walks a fixed table of parts, each
 * a group of counters with their lines and one closing sentence, and AnyFailed reuses that walk
 * with the restart count set to zero. Every path in the batch goes through one helper that quotes
 * it and doubles its "%".
 */
#include "UnReport.h"

namespace zk {

Text MakeConfirmText(const Text& confirmText, const Text& progName) {
    Text text = confirmText;
    // Without the placeholder the name itself is appended, so the replace below finds nothing:
    // "Remove" with name "Foo" becomes "Remove <b>Foo?</b>".
    if (text.find("PROG_NAME") == Text::npos) text += " <b>" + progName + "?</b>";
    return ReplaceAllSafe(text, "PROG_NAME", progName);
}

TextList MemoHeaderLines(const Text& title) {
    return {"", title + " "};
}

Text MemoItemLine(const Text& item, bool success) {
    return (success ? "\t" : "*\t") + item + " ";
}

namespace {

struct SummaryLine {
    // A pointer to member, so one loop can test whichever counter a line belongs to.
    int RemovalCounters::*counter;
    const char* text;
};

struct SummaryPart {
    std::vector<SummaryLine> lines;
    const char* closing;
};

// Parts in the order the summary shows them; a part appears only when one of its counters is above
// 0, and then with just the lines whose counters are above 0, followed by its closing.
const SummaryPart kSummaryParts[] = {
    {{{&RemovalCounters::registry, "UnInstall was unable to handle one or more Registry keys\\\\n"},
      {&RemovalCounters::iniFile,
       "UnInstall was unable to handle one or more IniFile entries\\\\n"},
      {&RemovalCounters::association,
       "UnInstall was unable to handle one or more File Association entries\\\\n"}},
     "\\\\nTo complete the UnInstall operation, Please handle them manually."},
    {{{&RemovalCounters::directories,
       "UnInstall was unable to remove one or more Directories\\\\n"},
      {&RemovalCounters::files, "UnInstall was unable to remove one or more Files\\\\n"}},
     "\\\\nTo complete the UnInstall operation, Please remove them manually."},
    {{{&RemovalCounters::execute, "UnInstall was unable to execute one or more operations\\\\n"}},
     "\\\\nTo complete the UnInstall operation, Please perform them manually."},
    {{{&RemovalCounters::restart,
       "UnInstall will remove one or more Files when Windows restarts\\\\n"}},
     "\\\\nTo complete the UnInstall operation, Please restart Windows."},
};

Text QuotedBatchPath(const Text& path) {
    // Doubling "%" stops cmd from expanding a path's percent signs as variables; the quotes keep
    // paths with spaces whole.
    return "\"" + ReplaceAll(path, "%", "%%") + "\"";
}

} // namespace

Text SummaryMessage(const RemovalCounters& c) {
    Text message;
    for (const SummaryPart& part : kSummaryParts) {
        Text text;
        for (const SummaryLine& line : part.lines)
            if (c.*line.counter > 0) text += line.text;
        if (text.empty()) continue;
        // With files=1 and restart=1 the message is the files line, its closing, the separator,
        // then the restart line and its closing.
        if (!message.empty()) message += "\\\\n\\\\n";
        message += text + part.closing;
    }
    return message;
}

bool AnyFailed(const RemovalCounters& c) {
    RemovalCounters failures = c;
    // With restart set to zero, a run that only left files for the next start is not a failure;
    // any other counter above 0 makes the message non-empty.
    failures.restart = 0;
    return !SummaryMessage(failures).empty();
}

Text SelfDeleteBatchText(const Text& exe, const Text& dir, const Text& bat, bool removeFolder,
                         int tries, const TextList& parentDirs) {
    const Text qExe = QuotedBatchPath(exe);
    // With tries=30, ZK_TRY reaches 30 after the 30th DEL that left the exe, and the batch goes on
    // to GONE; "PING -n 2" waits about a second between tries.
    TextList lines = {
        "@ECHO OFF",
        "SET /A ZK_TRY=0",
        ":START",
        "DEL /F " + qExe + " >NUL 2>NUL",
        "IF NOT EXIST " + qExe + " GOTO GONE",
        "SET /A ZK_TRY=ZK_TRY+1",
        "IF %ZK_TRY% GEQ " + IntToStr(tries) + " GOTO GONE",
        "PING -n 2 127.0.0.1 >NUL",
        "GOTO START",
        ":GONE",
    };
    if (removeFolder) {
        // RD without /S removes only an empty folder; parents come deepest first so each can be
        // empty once its child is gone.
        lines.push_back("RD " + QuotedBatchPath(dir) + " >NUL 2>NUL");
        for (const Text& parent : parentDirs)
            lines.push_back("RD " + QuotedBatchPath(parent) + " >NUL 2>NUL");
    }
    // The batch deletes its own file last, after everything else it removes.
    lines.push_back("DEL " + QuotedBatchPath(bat) + " >NUL 2>NUL");
    Text text;
    for (const Text& line : lines) text += line + "\r\n";
    return text;
}

} // namespace zk
