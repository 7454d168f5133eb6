#include "RenameText.h"

#include <algorithm>

namespace zk {

namespace {

// A path as a rename names it: without "\??\" and a replacement's "!".
Text RenamedPath(Text path) {
    if (!path.empty() && path[0] == '!') path.erase(0, 1);
    if (StartsText("\\??\\", path)) path.erase(0, 4);
    return Trim(path);
}

void AddPath(TextList& paths, const Text& path) {
    const Text bare = RenamedPath(path);
    if (!bare.empty() && !TextEquals(bare, "NUL")) paths.push_back(bare);
}

} // namespace

TextList PendingRenamePaths(const std::string& multiSz) {
    TextList paths;
    // An empty source ends the list; a target may be empty (a deletion).
    size_t at = 0;
    const auto next = [&] {
        const size_t end = std::min(multiSz.find('\0', at), multiSz.size());
        std::string s = multiSz.substr(at, end - at);
        at = end + 1;
        return s;
    };
    while (at < multiSz.size()) {
        const std::string source = next();
        if (source.empty()) break;
        AddPath(paths, source);
        if (at < multiSz.size()) AddPath(paths, next());
    }
    return paths;
}

TextList WininitRenamePaths(const Text& ini) {
    TextList paths;
    bool inRename = false;
    for (size_t start = 0; start < ini.size();) {
        size_t end = ini.find('\n', start);
        if (end == Text::npos) end = ini.size();
        const Text line = Trim(ini.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line[0] == '[') {
            inRename = TextEquals(line, "[Rename]");
            continue;
        }
        const size_t eq = line.find('=');
        if (!inRename || eq == Text::npos) continue;
        AddPath(paths, line.substr(0, eq));
        AddPath(paths, line.substr(eq + 1));
    }
    return paths;
}

} // namespace zk
