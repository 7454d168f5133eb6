/*
 * Answers, from the files in folders and from the registry, whose uninstall scripts, folders and
 * Add/Remove entries are. ProductIdentityText supplies the names and the judging rules. Script
 * files are read through LoadUninstallScript, which unscrambles and splits them. Folder questions
 * look at the folder itself and then at each folder above it, nearest first. The caller's own
 * script is left out by comparing path keys.
 */
#include "ProductIdentity.h"

#include "Common.h"
#include "Files.h"
#include "Handles.h"
#include "RegOp.h"
#include "Scramble.h"

#include <windows.h>

#include <functional>

namespace zk {

namespace {

bool IsThere(const Text& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDots(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// The key of the own script, whatever the spelling it was given in.
Text OwnKey(const Text& ownScript) {
    // A script that cannot be canonicalized still gets a key from the spelling it was given in.
    const Text canonical = CanonicalizePath(ownScript);
    return PathKey(canonical.empty() ? ownScript : canonical);
}

// True when `judge` holds for a file of a script's name in the folder other than the own one.
bool AnyScriptIn(const Text& folder, const Text& ownKey,
                 const std::function<bool(const TextList& lines)>& judge) {
    const Text dir = FixSlash(folder, true);
    WIN32_FIND_DATAA fd;
    // When the search finds nothing, or the folder is missing, the answer is false.
    UniqueFind find(FindFirstFileA((dir + ScriptNameMask).c_str(), &fd));
    if (!find) return false;
    do {
        const Text path = dir + fd.cFileName;
        // The mask match is checked again by name, since a wildcard search can also match a file's
        // short 8.3 name. Only the other scripts are loaded and judged.
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            IsUninstallScriptName(fd.cFileName) && PathKey(path) != ownKey &&
            judge(LoadUninstallScript(path)))
            return true;
    } while (FindNextFileA(find.get(), &fd));
    return false;
}

// A file of a script's name other than the own one in the folder or below it.
bool HoldsScript(const Text& folder, const Text& ownKey) {
    WIN32_FIND_DATAA fd;
    UniqueFind find(FindFirstFileA((FixSlash(folder, true) + "*").c_str(), &fd));
    if (!find) return false;
    do {
        // Skipping "." and ".." keeps the recursion from climbing back up or looping on the folder
        // itself.
        if (IsDots(fd.cFileName)) continue;
        const Text path = FixSlash(folder, true) + fd.cFileName;
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // Here only the name is looked at; the script's content is never read.
            if (IsUninstallScriptName(fd.cFileName) && PathKey(path) != ownKey) return true;
        } else if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                   HoldsScript(path, ownKey)) {
            return true;
        }
    } while (FindNextFileA(find.get(), &fd));
    return false;
}

// The folders above a folder, nearest first, its root last.
TextList FoldersAbove(const Text& folder) {
    TextList above;
    for (Text dir = WithoutTrailingBackslash(folder); !dir.empty() && !IsRootPath(dir);) {
        const size_t cut = LastCharOf(dir, "\\");
        if (cut == Text::npos) break;
        dir = dir.substr(0, cut);
        if (dir.size() == 2 && dir[1] == ':') dir += '\\';
        above.push_back(dir);
    }
    return above;
}

} // namespace

TextList LoadUninstallScript(const Text& path) {
    return SplitLines(ScrambleText(LoadFile(path), false));
}

int OwnScriptSlot(const Text& folder, const Text& stamp, const Text& progName) {
    int free = 0;
    // All slots are scanned, so an own script in a later slot wins over an earlier free one.
    // Example: slot 1 another product's, slot 2 free, slot 3 own gives 3; without slot 3 it gives
    // 2.
    for (int slot = 1; slot <= ScriptSlots; ++slot) {
        const Text script = UninstallScriptPath(folder, stamp, slot);
        const bool there = IsThere(script);
        const ScriptOwner owner =
            there ? OwnerOfScript(LoadUninstallScript(script), progName) : ScriptOwner::Unknown;
        // An uninstaller with no script beside it still takes its slot.
        switch (JudgeSlot(there, owner, IsThere(UninstallEnginePath(script)))) {
        case SlotState::Own:
            return slot;
        case SlotState::Free:
            if (free == 0) free = slot;
            break;
        case SlotState::Taken:
            break;
        }
    }
    // 0 when no slot was own or free.
    return free;
}

Text OwnUninstallScriptPath(const Text& folder, const Text& stamp, const Text& progName) {
    const int slot = OwnScriptSlot(folder, stamp, progName);
    return slot == 0 ? Text() : UninstallScriptPath(folder, stamp, slot);
}

bool MadeByAnotherProduct(const Text& folder, const Text& ownScript) {
    const Text own = OwnKey(ownScript);
    const auto removesIt = [&](const TextList& lines) { return RemovesAsMade(lines, folder); };
    // The folder itself is checked first, then every folder above it.
    if (AnyScriptIn(folder, own, removesIt)) return true;
    for (const Text& dir : FoldersAbove(folder))
        if (AnyScriptIn(dir, own, removesIt)) return true;
    return false;
}

bool UsedByAnotherProduct(const Text& folder, const Text& ownScript) {
    const Text own = OwnKey(ownScript);
    // In and below the folder, any script but the own one counts without being read. Above it, a
    // script counts only when it names the folder.
    if (HoldsScript(folder, own)) return true;
    const auto namesIt = [&](const TextList& lines) { return NamesPathIn(lines, folder); };
    for (const Text& dir : FoldersAbove(folder))
        if (AnyScriptIn(dir, own, namesIt)) return true;
    return false;
}

EntryOwner OwnerOfEntry(const Text& entryKey, const Text& uninstaller, Text* named) {
    if (!RegKeyExists(entryKey)) return EntryOwner::None;
    bool isNumber = false;
    const Text command = ReadRegValueAsText(entryKey, "UnInstallString", isNumber);
    if (named) *named = command;
    // A quoted command is stripped before it is canonicalized. A command that cannot be
    // canonicalized is never this uninstaller's, so the entry is judged Another.
    const Text a = CanonicalizePath(StripQuotes(command)), b = CanonicalizePath(uninstaller);
    return !a.empty() && TextEquals(a, b) ? EntryOwner::This : EntryOwner::Another;
}

} // namespace zk
