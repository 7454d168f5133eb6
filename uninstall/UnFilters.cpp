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
    std::stable_sort(above.begin(), above.end(),
                     [](const Text& a, const Text& b) { return a.size() > b.size(); });
    return above;
}

bool IsRefusedRegistryRow(const Text& row) {
    return TextEquals(Trim(ListItem(row, 4)), "Remove Key") &&
           IsProtectedRegistryKey(ListItem(row, 0));
}

namespace {

bool IsOneOf(const Text& path, const TextList& files) {
    const Text key = UpperCaseAnsi(Trim(path));
    return !key.empty() && std::any_of(files.begin(), files.end(),
                                       [&](const Text& f) { return UpperCaseAnsi(f) == key; });
}

Text WithoutNtPrefix(const Text& path) {
    return StartsText("\\??\\", path) ? path.substr(4) : path;
}

} // namespace

std::string WithoutPendingRenamesFrom(const std::string& multiSz, const TextList& files,
                                      bool& changed, PendingRenames* taken) {
    changed = false;
    // Pairs: a source, then its target, which is empty for a deletion; an empty source ends.
    const auto next = [&](size_t& at) {
        size_t end = std::min(multiSz.find('\0', at), multiSz.size());
        std::string s = multiSz.substr(at, end - at);
        at = end + 1;
        return s;
    };
    std::string kept;
    for (size_t at = 0; at < multiSz.size();) {
        const std::string source = next(at);
        if (source.empty()) break;
        const std::string target = at < multiSz.size() ? next(at) : std::string();
        const Text from = WithoutNtPrefix(source);
        if (IsOneOf(from, files)) {
            changed = true;
            if (taken)
                taken->push_back(
                    {from, WithoutNtPrefix(StartsText("!", target) ? target.substr(1) : target)});
            continue;
        }
        kept += source + '\0' + target + '\0';
    }
    return changed ? (kept.empty() ? kept : kept + '\0') : multiSz;
}

Text WithoutWininitRenamesFrom(const Text& ini, const TextList& files, bool& changed,
                               PendingRenames* taken) {
    changed = false;
    Text kept;
    bool inRename = false;
    size_t start = 0;
    while (start < ini.size()) {
        size_t end = ini.find('\n', start);
        end = end == Text::npos ? ini.size() : end + 1;
        const Text line = ini.substr(start, end - start), bare = Trim(line);
        start = end;
        if (!bare.empty() && bare[0] == '[') inRename = TextEquals(bare, "[Rename]");
        const size_t eq = bare.find('=');
        if (inRename && eq != Text::npos && IsOneOf(bare.substr(eq + 1), files)) {
            changed = true;
            if (taken) taken->push_back({Trim(bare.substr(eq + 1)), Trim(bare.substr(0, eq))});
            continue;
        }
        kept += line;
    }
    return kept;
}

} // namespace zk
