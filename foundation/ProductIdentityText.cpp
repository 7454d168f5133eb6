/*
 * Builds the names of uninstall scripts and their engines, judges whose a script is, and decides
 * which folders a script claims. All of it works on text and registry key names only. Paths are
 * compared through PathKey. Commands are read from trimmed lines through ExtractCommandArgument.
 */
#include "ProductIdentityText.h"

#include "FormerText.h"

namespace zk {

namespace {

const Text Hklm = "HKEY_LOCAL_MACHINE\\";

// The path with its extension (after the last "." of the file name) replaced, or added.
Text WithExtension(const Text& path, const char* extension) {
    const size_t dot = path.rfind('.');
    const size_t slash = LastCharOf(path, "\\/");
    // A dot inside a folder name is no extension: for C:\a.b\UnInstall, ".exe" is appended.
    if (dot == Text::npos || (slash != Text::npos && dot < slash)) return path + extension;
    return path.substr(0, dot) + extension;
}

// The argument of a line of `command` as the uninstaller files it (a trimmed line beginning
// with the command, case and all), trimmed; false for any other line.
bool CommandArgument(const Text& line, const char* command, Text& argument) {
    const Text trimmed = Trim(line);
    // starts_with is case-sensitive, so a keyword must be written in upper case as the uninstaller
    // files it.
    if (!trimmed.starts_with(command)) return false;
    argument = Trim(ExtractCommandArgument(trimmed));
    return true;
}

// The uninstaller files a trimmed line by the upper-case keyword it begins with: one that
// begins otherwise is no command of any script.
bool MayBeCommand(const Text& trimmed) {
    return !trimmed.empty() && ((trimmed[0] >= 'A' && trimmed[0] <= 'Z') || trimmed[0] == '_');
}

bool IsSamePath(const Text& a, const Text& b) {
    // An empty argument never counts as naming a folder.
    return !a.empty() && PathKey(a) == PathKey(b);
}

} // namespace

Text UninstallScriptPath(const Text& folder, const Text& stamp, int slot) {
    const Text number = slot > 1 ? IntToStr(slot) : Text();
    // Examples: no stamp, slot 1 gives UnInstall.txt; stamp X, slot 1 gives UnInstall_X.txt; no
    // stamp, slot 3 gives UnInstall_3.txt; stamp X, slot 3 gives suffix X_3, so UnInstall_X_3.txt.
    const Text suffix = stamp.empty() || number.empty() ? stamp + number : stamp + "_" + number;
    const Text base = FixSlash(WithoutTrailingBackslash(folder), true) + "UnInstall";
    return base + (suffix.empty() ? "" : "_" + suffix) + ".txt";
}

Text UninstallEnginePath(const Text& scriptPath) {
    return WithExtension(scriptPath, ".exe");
}

Text ScriptPathOfEngine(const Text& enginePath) {
    return WithExtension(enginePath, ".txt");
}

bool IsUninstallScriptName(const Text& fileName) {
    static const Text head = "UnInstall", tail = ".txt";
    // The size test keeps head and tail from overlapping, so the shortest match is UnInstall.txt.
    return fileName.size() >= head.size() + tail.size() && StartsText(head, fileName) &&
           TextEquals(fileName.substr(fileName.size() - tail.size()), tail);
}

ScriptOwner OwnerOfScript(const TextList& lines, const Text& progName) {
    for (const Text& line : lines) {
        const size_t eq = line.find('=');
        // Only the first PROG_NAME line decides. Its value is compared whole, untrimmed, so an
        // empty value matches only an empty progName.
        if (eq == Text::npos || !TextEquals(line.substr(0, eq), "PROG_NAME")) continue;
        return TextEquals(line.substr(eq + 1), progName) ? ScriptOwner::This : ScriptOwner::Another;
    }
    return ScriptOwner::Unknown;
}

SlotState JudgeSlot(bool scriptThere, ScriptOwner owner, bool engineThere) {
    if (scriptThere) return owner == ScriptOwner::This ? SlotState::Own : SlotState::Taken;
    return engineThere ? SlotState::Taken : SlotState::Free;
}

bool RemovesAsMade(const TextList& lines, const Text& folder) {
    bool removes = false;
    Text argument;
    for (const Text& line : lines) {
        // One AVOID_ERR_REMOVE_DIR of the folder overrides any REMOVE_DIR lines of it, whether
        // they come before or after it.
        if ((CommandArgument(line, "REMOVE_DIR", argument) ||
             CommandArgument(line, "FORCE_REMOVE_DIR", argument)) &&
            IsSamePath(argument, folder))
            removes = true;
        else if (CommandArgument(line, "AVOID_ERR_REMOVE_DIR", argument) &&
                 IsSamePath(argument, folder))
            return false;
    }
    return removes;
}

bool NamesPathIn(const TextList& lines, const Text& folder) {
    const Text key = PathKey(folder);
    if (key.empty()) return false;
    // The backslash keeps a sibling from matching: a folder C:\App does not claim C:\Apple\x.
    const Text below = EndsWithChar(key, '\\') ? key : key + "\\";
    for (const Text& line : lines) {
        const Text trimmed = Trim(line);
        if (!MayBeCommand(trimmed)) continue;
        const Text argument = Trim(ExtractCommandArgument(trimmed));
        // Arguments that are not absolute paths, such as rows or registry keys, are skipped.
        if (!IsAbsolutePath(argument)) continue; // rows, keys
        const Text path = PathKey(argument);
        if (path == key || path.starts_with(below)) return true;
    }
    return false;
}

Text EntryKeyOf(const Text& entryName) {
    return Hklm + EntriesKey + "\\" + entryName;
}

Text EntryCacheKeyOf(const Text& entryName) {
    return Hklm + EntryCacheKey + "\\" + entryName;
}

Text EntryNameOfKey(const Text& key) {
    for (const char* top : {EntriesKey, EntryCacheKey}) {
        const TextList levels = RegKeyLevels(Hklm + top, key);
        if (levels.size() == 2) return levels[1].substr(levels[0].size() + 1);
    }
    return {};
}

} // namespace zk
