/*
 * Tests the shape of Windows paths, replaces placeholders case-insensitively, and expands the
 * folder and date macros of a script. UncHeadLength measures a "\\server\share" head.
 * IsAbsolutePath, IsRootPath, WithoutTrailingBackslash and PathKey are built on it.
 * ExpandFolderMacrosWith runs two ordered tables of MacroStep through ApplyStep and
 * ReplaceEachText, and between the two tables it deletes "<InstallDir>" and "<AbsoluteDir>".
 * Folder values come from the caller's FolderLookup, so this code never asks the system itself.
 * ExpandDateMacroWith formats a single "<Date=X>" through FormatDateCodeOf.
 */
#include "CommonText.h"
#include "UtilPlusText.h"

#include <algorithm>
#include <cstdio>

namespace zk {

namespace {

bool IsSlash(char c) {
    return c == '\\' || c == '/';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Length of the "\\server\share" head of a UNC path, 0 when there is none.
size_t UncHeadLength(const Text& path) {
    // Five characters is the shortest head that can pass: two slashes, a server name, a slash and
    // a share name.
    if (path.size() < 5 || !IsSlash(path[0]) || !IsSlash(path[1])) return 0;
    // The min caps the result at the path's end, so a server name with no slash after it runs to
    // the end of the path.
    const size_t server = std::min(NextCharOf(path, "\\/", 2), path.size());
    Text name = path.substr(2, server - 2);
    // "." and "?" are the device forms "\\.\" and "\\?\", which have no share. A server name with
    // nothing after its slash also has no head.
    if (name.empty() || name == "." || name == "?" || server + 1 >= path.size()) return 0;
    const size_t share = std::min(NextCharOf(path, "\\/", server + 1), path.size());
    // For "\\srv\share\x" the server's slash is at 5 and the share's slash is at 11, so the head
    // is 11 characters long. An empty share ("\\srv\\x") gives 0.
    return share > server + 1 ? share : 0;
}

} // namespace

bool IsAbsolutePath(const Text& path) {
    bool drive = path.size() >= 3 && IsLetter(path[0]) && path[1] == ':' && IsSlash(path[2]);
    return drive || UncHeadLength(path) > 0;
}

bool IsRootPath(const Text& canonical) {
    // A three-character absolute path can only be a drive root such as "C:\".
    if (canonical.size() == 3 && IsAbsolutePath(canonical)) return true;
    size_t head = UncHeadLength(canonical);
    // A share root may end in one slash: with "\\srv\share" (head 10), both "\\srv\share" and
    // "\\srv\share\" count.
    return head > 0 && (head == canonical.size() ||
                        (head + 1 == canonical.size() &&
                         (EndsWithChar(canonical, '\\') || EndsWithChar(canonical, '/'))));
}

// Only '\' is stripped, and more than one can go: "C:\a\\" becomes "C:\a". The root check keeps
// "C:\" whole.
Text WithoutTrailingBackslash(Text path) {
    while (path.size() > 1 && EndsWithChar(path, '\\') && !IsRootPath(path)) path.pop_back();
    return path;
}

bool IsSameOrAncestor(const Text& folder, const Text& other) {
    if (folder.empty() || other.empty()) return false;
    if (TextEquals(folder, other)) return true;
    // The added backslash keeps "C:\ab" from being counted an ancestor of "C:\abc".
    Text prefix = EndsWithChar(folder, '\\') ? folder : folder + "\\";
    return StartsText(prefix, other);
}

Text PathKey(const Text& path) {
    return UpperCaseAnsi(WithoutTrailingBackslash(path));
}

Text ReplaceEachText(const Text& text, const Text& pattern, const Text& value) {
    if (pattern.empty()) return text;
    Text out;
    // Positions here are 1-based as PosFromText uses them, and 0 means not found.
    int from = 1;
    for (int at; (at = PosFromText(pattern, text, from)) > 0;) {
        out += text.substr(from - 1, at - from) + value;
        // The search resumes after the matched text in the original string, so an inserted value
        // is never scanned again. For "a<X>b<X>" with value "Q", the loop takes from 1 to 5 to 9
        // and yields "aQbQ".
        from = at + static_cast<int>(pattern.size());
    }
    return out + text.substr(from - 1);
}

namespace {

// One macro: its placeholder, the folder behind it, and how the folder's text is cut or extended.
struct MacroStep {
    const char* name;
    FolderSource source;
    bool drive; // the first two characters of the folder
    // Appends the caller's suffix to the value. Sources that already end in a backslash skip it
    // unless only their drive is taken.
    bool suffix;
};

// The steps before the "<InstallDir>" and "<AbsoluteDir>" deletions.
const MacroStep FirstSteps[] = {
    {"<RunTimeDir_1>", FolderSource::RunTime1, false, true},
    {"<RunTimeDir_2>", FolderSource::RunTime2, false, true},
    {"<RunTimeDir_3>", FolderSource::RunTime3, false, true},
    {"<Application Folder>", FolderSource::Application, false, true},
    {"<Common Folder>", FolderSource::Common, false, true},
    {"<Auxiliary Folder>", FolderSource::Auxiliary, false, true},
    {"<Windows Directory>", FolderSource::WindowsSlash, false, false},
    {"<System Directory>", FolderSource::SystemSlash, false, false},
    {"<System16 Directory>", FolderSource::System16, false, true},
};

// Applied in table order after the deletions. The drive rows put in just the first two characters,
// such as "C:".
const MacroStep LaterSteps[] = {
    {"<InstallDir>", FolderSource::Application, false, true},
    {"<InstallCommonDir>", FolderSource::Common, false, true},
    {"<InstallAuxDir>", FolderSource::Auxiliary, false, true},
    {"<InstallDrive>", FolderSource::Application, true, true},
    {"<WinDir>", FolderSource::WindowsSlash, false, false},
    {"<WinSysDir>", FolderSource::SystemSlash, false, false},
    {"<WinSys32Dir>", FolderSource::SystemSlash, false, false},
    {"<WinSys16Dir>", FolderSource::System16, false, true},
    {"<WinDisk>", FolderSource::WindowsSlash, true, true},
    {"<WinDrive>", FolderSource::WindowsSlash, true, true},
    {"<WinSysDisk>", FolderSource::SystemSlash, true, true},
    {"<WinSysDrive>", FolderSource::SystemSlash, true, true},
    {"<ProgramFilesDir>", FolderSource::ProgramFiles, false, true},
    {"<CommonFilesDir>", FolderSource::CommonFiles, false, true},
    {"<StartMenuDir>", FolderSource::StartMenu, false, true},
    {"<FontDir>", FolderSource::Fonts, false, true},
    {"<SrcDir>", FolderSource::Exe, false, true},
    {"<OriginDir>", FolderSource::Origin, false, true},
    {"<OriginDrive>", FolderSource::Origin, true, true},
    {"<TempDir>", FolderSource::Temp, false, true},
    {"<UserDir>", FolderSource::User, false, true},
};

bool IsRunTimeSource(FolderSource s) {
    return s == FolderSource::RunTime1 || s == FolderSource::RunTime2 ||
           s == FolderSource::RunTime3;
}

// Substitutes one step's placeholder into the text, fetching the folder through the lookup.
Text ApplyStep(const Text& text, const MacroStep& step, const Text& suffix,
               const FolderLookup& folder) {
    // Resolving a run-time folder may search drives and show a box: only when it is used.
    if (IsRunTimeSource(step.source) && PosText(step.name, text) == 0) return text;
    Text value = folder(step.source);
    if (step.drive) value = value.substr(0, 2);
    if (step.suffix) value += suffix;
    return ReplaceEachText(text, step.name, value);
}

} // namespace

Text ExpandFolderMacrosWith(const Text& text, const Text& suffix, const FolderLookup& folder) {
    // Kept so that text without any macro comes back exactly as given, with no slash cleanup.
    const Text before = text;
    Text t = text;
    for (const MacroStep& step : FirstSteps) t = ApplyStep(t, step, suffix, folder);
    // "<Application Folder>\<InstallDir>\x": the folder is in already.
    if (t != before) t = ReplaceEachText(t, "<InstallDir>", "");
    // "<AbsoluteDir>" is always deleted, whether or not any earlier step matched.
    t = ReplaceEachText(t, "<AbsoluteDir>", "");
    for (const MacroStep& step : LaterSteps) t = ApplyStep(t, step, suffix, folder);
    return t != before ? RemoveDoubleSlashes(t) : before;
}

namespace {

Text TwoDigits(int n) {
    char buf[16];
    // Only the last two digits are kept, so year 2024 gives "24".
    snprintf(buf, sizeof buf, "%02d", n % 100);
    return buf;
}

Text FourDigits(int n) {
    char buf[16];
    // Pads to at least four digits, so 5 gives "0005".
    snprintf(buf, sizeof buf, "%04d", n);
    return buf;
}

} // namespace

Text FormatDateCodeOf(char code, const DateFields& d) {
    Text dd = TwoDigits(d.day), mm = TwoDigits(d.month), yy = TwoDigits(d.year);
    Text yyyy = FourDigits(d.year);
    switch (code) {
    // For 7 March 2024, '1' gives "07-03-24", '3' gives "24-03-07" and '6' gives "2024-03-07". '#'
    // uses the locale's separator and month name instead of '-'.
    case '#':
        return dd + d.dateSeparator + d.monthName + d.dateSeparator + yyyy;
    case '0':
        return IntToStr(d.daysSince2000);
    case '1':
        return dd + "-" + mm + "-" + yy;
    case '2':
        return mm + "-" + dd + "-" + yy;
    case '3':
        return yy + "-" + mm + "-" + dd;
    case '4':
        return dd + "-" + mm + "-" + yyyy;
    case '5':
        return mm + "-" + dd + "-" + yyyy;
    case '6':
        return yyyy + "-" + mm + "-" + dd;
    default:
        // The empty result marks an unknown code, and ExpandDateMacroWith then leaves the text
        // alone.
        return {};
    }
}

Text ExpandDateMacroWith(const Text& text, const DateFields& date) {
    const Text head = "<Date=";
    int at = PosText(head, text);
    if (at == 0) return text;
    // This is the 0-based index of the code character. In "x<Date=4>y", at is 2, code is 7 (the
    // '4') and the '>' is at 8.
    size_t code = at - 1 + head.size();
    // The code is a single character, so "<Date=12>" and a placeholder cut off at the end are both
    // left as they stand.
    if (code + 1 >= text.size() || text[code + 1] != '>') return text;
    Text value = FormatDateCodeOf(text[code], date);
    if (value.empty()) return text;
    // Only the first placeholder is replaced. In the example, "x" + value + "y" comes back.
    return text.substr(0, at - 1) + value + text.substr(code + 2);
}

} // namespace zk
