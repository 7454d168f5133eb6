/*
 * Decides what the uninstaller may remove by matching paths against the three ProtectionLists as
 * text prefixes, with empty entries dropped once in MakeProtectionLists. Files are checked in one
 * direction only; folders are checked in both, since a folder inside a protected entry and a
 * folder holding one must both stay. RemoveDirsAboveOwnDir reuses IsDirRemovable to choose the
 * parent folders the self-delete batch removes.
 */
#include "UnFilters.h"

#include "UtilPlusText.h"

#include <algorithm>

namespace zk {

namespace {

TextList WithoutEmpty(TextList entries) {
    std::erase_if(entries, [](const Text& e) { return Trim(e).empty(); });
    return entries;
}

bool AnyEntryPrefixes(const TextList& entries, const Text& path) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const Text& e) { return StartsText(e, path); });
}

bool PathPrefixesAnyEntry(const TextList& entries, const Text& path) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const Text& e) { return StartsText(path, e); });
}

} // namespace

ProtectionLists MakeProtectionLists(TextList dontRemoveDir, TextList dontRemoveJustDir,
                                    TextList avoidErrRemoveDir) {
    return {WithoutEmpty(std::move(dontRemoveDir)), WithoutEmpty(std::move(dontRemoveJustDir)),
            WithoutEmpty(std::move(avoidErrRemoveDir))};
}

bool IsFileRemovable(const ProtectionLists& p, const Text& file) {
    return !AnyEntryPrefixes(p.dontRemoveDir, file);
}

bool IsInProtectedDir(const ProtectionLists& p, const Text& dir) {
    return AnyEntryPrefixes(p.dontRemoveDir, dir);
}

bool HoldsProtectedDir(const ProtectionLists& p, const Text& dir) {
    return PathPrefixesAnyEntry(p.dontRemoveDir, dir);
}

bool IsDirRemovable(const ProtectionLists& p, const Text& dir) {
    // A folder that holds a protected entry is refused too: removing C:\App would take a protected
    // C:\App\Data with it.
    if (IsInProtectedDir(p, dir) || HoldsProtectedDir(p, dir)) return false;
    return std::none_of(p.dontRemoveJustDir.begin(), p.dontRemoveJustDir.end(),
                        [&](const Text& e) { return TextEquals(e, dir); });
}

bool IsDirFailureExcused(const ProtectionLists& p, const Text& dir) {
    return PathPrefixesAnyEntry(p.avoidErrRemoveDir, dir);
}

TextList RemoveDirsAboveOwnDir(const ProtectionLists& p, const TextList& removeDirs,
                               const Text& ownDir) {
    TextList above;
    for (Text dir : removeDirs) {
        while (dir.size() > 3 && EndsWithChar(dir, '\\')) dir.pop_back();
        const bool isAbove = dir.size() > 3 && StartsText(dir + "\\", ownDir);
        const bool listed = std::any_of(above.begin(), above.end(),
                                        [&](const Text& a) { return TextEquals(a, dir); });
        if (isAbove && !listed && IsDirRemovable(p, dir)) above.push_back(dir);
    }
    // Longest first, and a child's path is always longer than its parent's, so C:\A\B goes before
    // C:\A. Equal lengths keep the script's order.
    std::stable_sort(above.begin(), above.end(),
                     [](const Text& a, const Text& b) { return a.size() > b.size(); });
    return above;
}

bool IsRefusedRegistryRow(const Text& row) {
    // The fifth field (index 4) holds the row's action and the first holds the key.
    return TextEquals(Trim(ListItem(row, 4)), "Remove Key") &&
           IsProtectedRegistryKey(ListItem(row, 0));
}

} // namespace zk
