#include "RenameText.h"

#include "CodePage.h"

#include <algorithm>
#include <functional>

namespace zk {

namespace {

// Each pair of the list as stored, a source and its target; an empty source ends the list, a
// target may be empty (a deletion).
void ForEachPendingPair(const std::string& multiSz,
                        const std::function<void(const std::string&, const std::string&)>& pair) {
    const auto next = [&](size_t& at) {
        const size_t end = std::min(multiSz.find('\0', at), multiSz.size());
        std::string s = multiSz.substr(at, end - at);
        at = end + 1;
        return s;
    };
    for (size_t at = 0; at < multiSz.size();) {
        const std::string source = next(at);
        if (source.empty()) break;
        const std::string target = at < multiSz.size() ? next(at) : std::string();
        pair(source, target);
    }
}

// Each line of WININIT.INI with its line end; for a line of its [Rename] section with a "=",
// also where that stands in the trimmed line (`bare`), else npos.
void ForEachWininitLine(
    const Text& ini,
    const std::function<void(const Text& line, const Text& bare, size_t eq)>& visit) {
    bool inRename = false;
    for (size_t start = 0; start < ini.size();) {
        size_t end = ini.find('\n', start);
        end = end == Text::npos ? ini.size() : end + 1;
        const Text line = ini.substr(start, end - start), bare = Trim(line);
        start = end;
        const bool header = !bare.empty() && bare[0] == '[';
        if (header) inRename = TextEquals(bare, "[Rename]");
        visit(line, bare, inRename && !header ? bare.find('=') : Text::npos);
    }
}

Text WithoutNtPrefix(const Text& path) {
    return StartsText("\\??\\", path) ? path.substr(4) : path;
}

// A target as the list stores it without its marks: a replacement's "!" and "\??\".
Text Unmarked(const Text& path) {
    return WithoutNtPrefix(StartsText("!", path) ? path.substr(1) : path);
}

// A path as a rename names it: without its marks and blanks.
Text RenamedPath(const Text& path) {
    return Trim(Unmarked(path));
}

void AddPath(TextList& paths, const Text& path) {
    const Text bare = RenamedPath(path);
    if (!bare.empty() && !TextEquals(bare, "NUL")) paths.push_back(bare);
}

bool IsOneOf(const Text& path, const TextList& files) {
    const Text key = UpperCaseAnsi(Trim(path));
    return !key.empty() && std::any_of(files.begin(), files.end(),
                                       [&](const Text& f) { return UpperCaseAnsi(f) == key; });
}

} // namespace

TextList PendingRenamePaths(const std::string& multiSz) {
    TextList paths;
    ForEachPendingPair(multiSz, [&](const std::string& source, const std::string& target) {
        AddPath(paths, source);
        AddPath(paths, target);
    });
    return paths;
}

TextList WininitRenamePaths(const Text& ini) {
    TextList paths;
    ForEachWininitLine(ini, [&](const Text&, const Text& bare, size_t eq) {
        if (eq == Text::npos) return;
        AddPath(paths, bare.substr(0, eq));
        AddPath(paths, bare.substr(eq + 1));
    });
    return paths;
}

std::string WithoutPendingRenamesFrom(const std::string& multiSz, const TextList& files,
                                      bool& changed, PendingRenames* taken) {
    changed = false;
    std::string kept;
    ForEachPendingPair(multiSz, [&](const std::string& source, const std::string& target) {
        const Text from = WithoutNtPrefix(source);
        if (!IsOneOf(from, files)) {
            kept += source + '\0' + target + '\0';
            return;
        }
        changed = true;
        if (taken) taken->push_back({from, Unmarked(target)});
    });
    return changed ? (kept.empty() ? kept : kept + '\0') : multiSz;
}

Text WithoutWininitRenamesFrom(const Text& ini, const TextList& files, bool& changed,
                               PendingRenames* taken) {
    changed = false;
    Text kept;
    ForEachWininitLine(ini, [&](const Text& line, const Text& bare, size_t eq) {
        if (eq == Text::npos || !IsOneOf(bare.substr(eq + 1), files)) {
            kept += line;
            return;
        }
        changed = true;
        if (taken) taken->push_back({Trim(bare.substr(eq + 1)), Trim(bare.substr(0, eq))});
    });
    return kept;
}

} // namespace zk
