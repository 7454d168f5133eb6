/*
 * Builds uninstall-script lines as text: "COMMAND(arg);" commands, "COMMAND(|row|);" rows and
 * "KEY=value" values, each with line breaks stripped so that one value makes one line. The block
 * builders gather these into UninstallLines in the order they are written, with forced empty lines
 * closing blocks. A blank argument gives no command line at all. Every folder removal, whether
 * from a folder entry, a script line, a first removal or a created parent, goes through
 * FolderRemovalLines, which picks the commands from the folder's FolderOwner.
 */
#include "SUnLines.h"

#include "CodePage.h"
#include "CommonText.h"

namespace zk {

namespace {

Text FlagText(bool on) {
    return on ? "1" : "0";
}

void AddValue(UninstallLines& lines, const char* key, const Text& value) {
    lines.push_back({ValueLine(key, value)});
}

// CommandLine answers "" for a blank argument, so an unused path adds nothing here instead of an
// empty "COMMAND();".
void AddCommand(UninstallLines& lines, const char* command, const Text& argument) {
    Text line = CommandLine(command, argument);
    if (!line.empty()) lines.push_back({line});
}

void AddRows(UninstallLines& lines, const char* command, const TextList& rows) {
    for (const Text& row : rows) {
        Text line = RowCommandLine(command, row);
        if (!line.empty()) lines.push_back({line});
    }
}

// Header lines use unforced empty lines inside a block; forced ones mark block ends.
void AddEmpty(UninstallLines& lines, bool forced) {
    lines.push_back({"", forced});
}

// The first of "|" and a few other marks, else of every byte, that neither text holds.
char ListDelimiterFor(const Text& a, const Text& b) {
    const auto unused = [&](char c) { return a.find(c) == Text::npos && b.find(c) == Text::npos; };
    for (char c : Text("|~^#!`"))
        if (unused(c)) return c;
    // Byte 0 is never tried, and CR and LF are skipped because a delimiter must not split the
    // line.
    for (int c = 1; c < 256; ++c)
        if (c != '\r' && c != '\n' && unused(static_cast<char>(c))) return static_cast<char>(c);
    return '|'; // both texts together hold every byte
}

} // namespace

Text TerminateLine(const Text& line) {
    // '=' anywhere keeps a value line as it is: "KEY=f(x)" stays, while "REMOVE_FILE(x)" becomes
    // "REMOVE_FILE(x);".
    if (!line.empty() && line.back() == ')' && line.find('=') == Text::npos) return line + ";";
    return line;
}

bool HasEmptyArgument(const Text& line) {
    const size_t open = line.find('(');
    // '=' before '(' marks a value line, as in "KEY=a()". With no '=', find gives npos, which is
    // never below open.
    if (open == Text::npos || line.find('=') < open) return false;
    const size_t close = line.rfind(')');
    // Guards a ")" that only comes before the "(", as in "a)b(".
    if (close == Text::npos || close < open) return false;
    return Trim(line.substr(open + 1, close - open - 1)).empty();
}

Text ReplaceTargetDirMacro(const Text& line, const Text& targetDir) {
    // One pass: the inserted folder is never searched again.
    static const Text macro = "<TARGET_DIR>";
    const Text folder = WithoutTrailingBackslash(targetDir);
    // A root keeps its backslash: the one that follows the macro is then not doubled.
    const bool root = EndsWithChar(folder, '\\');
    Text out;
    size_t from = 0;
    for (size_t p; (p = line.find(macro, from)) != Text::npos; from = p + macro.size()) {
        out += line.substr(from, p - from) + folder;
        // Raising p moves the next search start past that backslash, so it is dropped from the
        // output.
        if (root && line.compare(p + macro.size(), 1, "\\") == 0) ++p;
    }
    return out + line.substr(from);
}

Text LineKey(const Text& line) {
    return UpperCase(line);
}

Text CommandLine(const Text& command, const Text& argument) {
    const Text clean = StripLineBreaks(argument);
    // Only the blank test trims; the line keeps the argument's own spaces.
    if (Trim(clean).empty()) return {};
    return command + "(" + clean + ");";
}

Text RowCommandLine(const Text& command, const Text& row) {
    const Text clean = StripLineBreaks(row);
    if (Trim(clean).empty()) return {};
    return command + "(|" + clean + "|);";
}

Text ValueLine(const Text& key, const Text& value) {
    return key + "=" + StripLineBreaks(value);
}

Text CommandArgumentOf(const Text& line, const Text& command) {
    const Text trimmed = Trim(line);
    // The match is case-sensitive and needs "(" right after the keyword, so "REMOVE_FILEX(a)" is
    // not a REMOVE_FILE line.
    if (!trimmed.starts_with(command + "(")) return {};
    return ExtractCommandArgument(trimmed);
}

UninstallLines SelectionLines(const Text& setupType, const Text& groupNames, const Text& userName,
                              const Text& companyName) {
    UninstallLines lines;
    AddValue(lines, "SetupType", setupType);
    AddValue(lines, "GroupNames", groupNames);
    // The delimiter is chosen against the stripped texts, which are the ones actually written.
    const Text name = StripLineBreaks(userName), company = StripLineBreaks(companyName);
    const Text d(1, ListDelimiterFor(name, company));
    // Example: "Ann" and "Co|X" give "~Ann~Co|X~".
    AddValue(lines, "UserData", d + name + d + company + d);
    return lines;
}

UninstallLines HeaderValueLines(const UninstallHeaderTexts& t) {
    UninstallLines lines;
    AddValue(lines, "Version", "1.0");
    AddValue(lines, "ComposerVersion", t.composerVersion);
    AddEmpty(lines, false);
    AddValue(lines, "PROG_NAME", t.progName);
    AddValue(lines, "COMPANY_URL", t.companyUrl);
    AddValue(lines, "CHAR_SET", IntToStr(t.charSet));
    AddValue(lines, "GET_DIALOG_BITMAP_3D_FRAME", FlagText(t.dialogBitmap3DFrame));
    AddValue(lines, "GET_AUTO_UPDATE_EXE_FILE_NAME", t.autoUpdateExeName);
    AddValue(lines, "GET_PROG_EXE_NAME", t.progExePath);
    AddEmpty(lines, false);
    AddValue(lines, "IS_RUNNING_TEST", FlagText(t.isRunningTest));
    AddValue(lines, "IS_RUNNING_CAPTION", t.isRunningCaption);
    AddValue(lines, "IS_RUNNING_TEXT", t.isRunningText);
    AddValue(lines, "CONFIRM_CAPTION", t.confirmCaption);
    AddValue(lines, "CONFIRM_TEXT", t.confirmText);
    AddValue(lines, "BTN_TEXT", t.buttonTexts);
    AddValue(lines, "BUTTON_CLOSE", t.buttonClose);
    AddValue(lines, "BUTTON_LOG", t.buttonLog);
    AddValue(lines, "S1", t.s1);
    AddValue(lines, "S2", t.s2);
    AddValue(lines, "GET_TEST_ADMIN_RIGHTS_UNINSTALL", FlagText(t.testAdminRights));
    AddValue(lines, "GET_HIDE_ERR_MSG_UNINSTALL", FlagText(t.hideErrorMessages));
    AddValue(lines, "GET_HIDE_LOG_BTN_UNINSTALL", FlagText(t.hideLogButton));
    // labels[0] is written as LABEL1.
    for (size_t i = 0; i < t.labels.size(); ++i)
        lines.push_back({ValueLine("LABEL" + IntToStr(int64_t(i) + 1), t.labels[i])});
    AddEmpty(lines, true);
    return lines;
}

UninstallLines FirstRemovalLines(const FirstRemovalTexts& t) {
    UninstallLines lines;
    AddCommand(lines, "REMOVE_FILE", t.scriptPath);
    AddCommand(lines, "REMOVE_FILE", t.setupLogPath);
    // The pairs refer to t's own members. An empty folder gives no lines for any owner, because
    // every command it would make has a blank argument.
    const std::pair<const Text&, FolderOwner> folders[] = {{t.commonFolder, t.commonOwner},
                                                           {t.auxiliaryFolder, t.auxiliaryOwner}};
    for (const auto& [folder, owner] : folders)
        for (UninstallLine& line : FolderRemovalLines("REMOVE_DIR", "REMOVE_DIR", folder, owner))
            lines.push_back(std::move(line));
    // ValueLine always adds a line, so all three RunTimeDir_ lines appear even when empty.
    for (size_t i = 0; i < t.runTimeDirs.size(); ++i)
        lines.push_back({ValueLine("RunTimeDir_" + IntToStr(int64_t(i) + 1), t.runTimeDirs[i])});
    return lines;
}

UninstallLines OperationRowLines(const OperationRowTexts& t) {
    UninstallLines lines;
    // Former-state records go in just before the rows of their block, so the uninstaller sees what
    // a row changed before the row.
    const auto records = [&](const UninstallLines& former) {
        lines.insert(lines.end(), former.begin(), former.end());
    };
    AddEmpty(lines, true);
    records(t.registryFormer);
    AddRows(lines, "SET_PERFORM_REGISTRY_OP", t.registryRows);
    AddEmpty(lines, true);
    records(t.iniFormer);
    AddRows(lines, "SET_PERFORM_INIFILE_OP", t.iniRows);
    AddEmpty(lines, true);
    // The environment block has no former records.
    AddRows(lines, "SET_PERFORM_ENVIRONMENT_OP", t.environmentRows);
    AddEmpty(lines, true);
    records(t.associationFormer);
    for (const Text& row : t.associationRows) AddCommand(lines, "SET_ADD_ASSOCIATION_ITEM", row);
    AddEmpty(lines, true);
    // Written only when Open With is ticked and its name is not blank; the row joins name and
    // extensions with "|".
    if (t.openWith && !Trim(t.openWithName).empty())
        lines.push_back({RowCommandLine("SET_ADD_OPEN_WITH_ITEM",
                                        t.openWithName + "|" + t.openWithExtensions)});
    AddCommand(lines, "SET_EXECUTION_DLL_NAME", t.executionDllName);
    for (const Text& item : t.executeItems) AddCommand(lines, "SET_PERFORM_EXECUTE_OP", item);
    AddEmpty(lines, true);
    return lines;
}

FolderOwner OwnerByLines(bool madeHere, const std::function<bool(const char* command)>& has,
                         const char* forced, const char* plain) {
    // A folder this run made wins outright. A forced line, or a plain line without its
    // AVOID_ERR_REMOVE_DIR excuse, means an earlier run's; plain with the excuse means excused; no
    // line means someone else's.
    if (madeHere) return FolderOwner::ThisRun;
    if (has(forced) || (has(plain) && !has("AVOID_ERR_REMOVE_DIR"))) return FolderOwner::EarlierRun;
    return has(plain) ? FolderOwner::Excused : FolderOwner::Other;
}

UninstallLines FolderRemovalLines(const char* command, const char* plain, const Text& folder,
                                  FolderOwner owner) {
    // The trailing backslash is removed so the argument reads the same as other lines naming the
    // folder.
    const Text clean = WithoutTrailingBackslash(folder);
    UninstallLines lines;
    switch (owner) {
    // The product's folders get only the asked command, with no AVOID_ERR_REMOVE_DIR.
    case FolderOwner::ThisRun:
    case FolderOwner::EarlierRun:
        AddCommand(lines, command, clean);
        return lines;
    case FolderOwner::Excused:
        AddCommand(lines, plain, clean);
        break;
    case FolderOwner::Other:
        AddCommand(lines, "DONT_REMOVE_JUST_DIR", clean);
        break;
    }
    // Both excused and other owners end here, so each gets AVOID_ERR_REMOVE_DIR after its own
    // line.
    AddCommand(lines, "AVOID_ERR_REMOVE_DIR", clean);
    return lines;
}

UninstallLines FolderEntryLines(char removeMode, const Text& folder, FolderOwner owner) {
    // The keep modes ignore the owner and never write a removal.
    if (removeMode == '2' || removeMode == '3') {
        UninstallLines lines;
        AddCommand(lines, removeMode == '2' ? "DONT_REMOVE_DIR" : "DONT_REMOVE_JUST_DIR",
                   WithoutTrailingBackslash(folder));
        return lines;
    }
    // For a folder that is not the product's, '1' still ends as plain REMOVE_DIR, because
    // FolderRemovalLines only uses command for ThisRun and EarlierRun.
    return FolderRemovalLines(removeMode == '1' ? "FORCE_REMOVE_DIR" : "REMOVE_DIR", "REMOVE_DIR",
                              folder, owner);
}

namespace {

// The forced removals and what they become for a folder that is not the product's. The
// uninstaller files a trimmed line by the keyword it begins with.
struct ForcedCommand {
    const char* forced;
    const char* plain;
};
constexpr ForcedCommand kForcedCommands[] = {{"FORCE_REMOVE_DIR", "REMOVE_DIR"},
                                             {"FORCE_REMOVE_FOLDER", "REMOVE_FOLDER"}};

const ForcedCommand* ForcedCommandOf(const Text& line) {
    // Prefix match, case-sensitive; neither keyword is a prefix of the other, so table order does
    // not matter.
    for (const ForcedCommand& c : kForcedCommands)
        if (line.starts_with(c.forced)) return &c;
    return nullptr;
}

} // namespace

Text ForcedRemovalFolder(const Text& line) {
    const Text trimmed = Trim(line);
    return ForcedCommandOf(trimmed) ? Trim(ExtractCommandArgument(trimmed)) : Text();
}

UninstallLines ScriptUninstallLines(const Text& line, FolderOwner owner) {
    const Text folder = ForcedRemovalFolder(line);
    // Lines that are not forced removals, and forced removals of the product's folders, are
    // returned untrimmed and unchanged.
    if (folder.empty() || owner == FolderOwner::ThisRun || owner == FolderOwner::EarlierRun)
        return {{line}};
    // A non-empty folder means ForcedCommandOf already matched this trimmed line, so command is
    // not null.
    const ForcedCommand* command = ForcedCommandOf(Trim(line));
    return FolderRemovalLines(command->forced, command->plain, folder, owner);
}

UninstallLines CreatedParentLines(const TextList& parents) {
    UninstallLines lines;
    // Each parent gets REMOVE_DIR then AVOID_ERR_REMOVE_DIR, in the order the caller lists them.
    for (const Text& parent : parents)
        for (UninstallLine& line :
             FolderRemovalLines("REMOVE_DIR", "REMOVE_DIR", parent, FolderOwner::Excused))
            lines.push_back(std::move(line));
    return lines;
}

UninstallLines FileRemovalLines(const Text& target, bool readOnly, bool shared) {
    UninstallLines lines;
    // The read-only mark is cleared on the line before the removal.
    if (readOnly) AddCommand(lines, "UNMARK_READONLY_FILE", target);
    AddCommand(lines, shared ? "REMOVE_SHARED_FILE" : "REMOVE_FILE", target);
    return lines;
}

UninstallLines FolderValueLines(const Text& targetDir, const Text& sharedDir,
                                const Text& auxiliaryDir) {
    UninstallLines lines;
    // All three values are written even when a folder is empty.
    AddValue(lines, "TargetDir", WithoutTrailingBackslash(targetDir));
    AddValue(lines, "SharedDir", WithoutTrailingBackslash(sharedDir));
    AddValue(lines, "AuxiliaryDir", WithoutTrailingBackslash(auxiliaryDir));
    return lines;
}

} // namespace zk
