/*
 * Finds and edits one key line in an INI file's raw text, keeping every other byte as it was.
 * LinesOf splits the text once into line spans; SectionRange finds the first section of the wanted
 * name and the line where it stops; KeyLineIn finds the key within those bounds. The public
 * functions then cut or splice substrings of the original text at those offsets. Section and key
 * names are trimmed and compared with TextEquals, and added lines end with "\r\n".
 */
#include "IniText.h"

#include <vector>

namespace zk {

namespace {

// One line of the text: [begin, end) without its line end, `next` the start of the next line.
struct IniLine {
    // Offsets into the text: for "a=1\r\n", begin 0, end 3 (before the "\r"), next 5.
    size_t begin, end, next;
};

std::vector<IniLine> LinesOf(const Text& text) {
    std::vector<IniLine> lines;
    // An empty text has no lines, and a text ending in "\n" gets no empty last line.
    for (size_t begin = 0; begin < text.size();) {
        const size_t lf = text.find('\n', begin);
        const size_t next = lf == Text::npos ? text.size() : lf + 1;
        size_t end = lf == Text::npos ? text.size() : lf;
        if (end > begin && text[end - 1] == '\r') --end;
        lines.push_back({begin, end, next});
        begin = next;
    }
    return lines;
}

Text Content(const Text& text, const IniLine& l) {
    return text.substr(l.begin, l.end - l.begin);
}

bool SectionOf(const Text& line, Text& name) {
    const Text t = Trim(line);
    if (t.empty() || t[0] != '[') return false;
    const size_t close = t.find(']');
    // An unclosed "[A" still counts as a header; "[ A ] x" gives "A".
    name = Trim(t.substr(1, close == Text::npos ? Text::npos : close - 1));
    return true;
}

// The key a line names; "" for an empty line or a comment.
Text KeyOf(const Text& line) {
    const Text t = Trim(line);
    // Only ";" starts a comment; a line without "=" names its whole trimmed text as its key.
    if (t.empty() || t[0] == ';') return {};
    return Trim(t.substr(0, t.find('=')));
}

// Where the first section of that name lies: the index of its header and of the line after
// its last one; false when there is none.
bool SectionRange(const Text& text, const std::vector<IniLine>& lines, const Text& section,
                  size_t& header, size_t& after) {
    Text name;
    // The first section of that name wins; later ones of the same name are never searched.
    for (header = 0; header < lines.size(); ++header)
        if (SectionOf(Content(text, lines[header]), name) && TextEquals(name, section)) break;
    if (header == lines.size()) return false;
    // A section ends at the next header of any name, or at the end of the text.
    for (after = header + 1; after < lines.size(); ++after)
        if (SectionOf(Content(text, lines[after]), name)) break;
    return true;
}

// The index of the key's line in the section; `after` when there is none.
size_t KeyLineIn(const Text& text, const std::vector<IniLine>& lines, size_t header, size_t after,
                 const Text& key) {
    for (size_t i = header + 1; i < after; ++i) {
        const Text k = KeyOf(Content(text, lines[i]));
        if (!k.empty() && TextEquals(k, key)) return i;
    }
    return after;
}

Text EndedLine(const Text& text) {
    // An empty text stays empty; otherwise a line end is added when missing, so whatever follows
    // starts on its own line.
    return text.empty() || text.back() == '\n' ? text : text + "\r\n";
}

} // namespace

bool FindIniKeyLine(const Text& text, const Text& section, const Text& key, Text& line) {
    const std::vector<IniLine> lines = LinesOf(text);
    size_t header = 0, after = 0;
    if (!SectionRange(text, lines, section, header, after)) return false;
    const size_t i = KeyLineIn(text, lines, header, after, key);
    if (i == after) return false;
    line = Content(text, lines[i]);
    return true;
}

Text IniLineValue(const Text& line) {
    const size_t eq = line.find('=');
    if (eq == Text::npos) return {};
    Text value = Trim(line.substr(eq + 1));
    // Only a matching pair is removed: "'x'" gives x, while "\"x'" and a lone quote stay as they
    // are.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return value;
}

Text WithIniKeyLine(const Text& text, const Text& section, const Text& key, const Text& line) {
    const std::vector<IniLine> lines = LinesOf(text);
    size_t header = 0, after = 0;
    if (!SectionRange(text, lines, section, header, after))
        return EndedLine(text) + "[" + section + "]\r\n" + line + "\r\n";
    const size_t i = KeyLineIn(text, lines, header, after, key);
    // Only the line's content is replaced; its own line end stays.
    if (i != after) return text.substr(0, lines[i].begin) + line + text.substr(lines[i].end);
    size_t last = header;
    // The line goes after the last line of the section that is not blank, so blank lines before
    // the next header stay below it; in an empty section it follows the header.
    for (size_t j = header + 1; j < after; ++j)
        if (!Trim(Content(text, lines[j])).empty()) last = j;
    const size_t at = lines[last].next;
    // EndedLine on the head covers a last line with no line end.
    return EndedLine(text.substr(0, at)) + line + "\r\n" + text.substr(at);
}

Text WithoutIniKeyLine(const Text& text, const Text& section, const Text& key) {
    const std::vector<IniLine> lines = LinesOf(text);
    size_t header = 0, after = 0;
    if (!SectionRange(text, lines, section, header, after)) return text;
    const size_t i = KeyLineIn(text, lines, header, after, key);
    if (i == after) return text;
    // The line is removed with its line end.
    return text.substr(0, lines[i].begin) + text.substr(lines[i].next);
}

Text WithoutEmptyIniSection(const Text& text, const Text& section) {
    const std::vector<IniLine> lines = LinesOf(text);
    size_t header = 0, after = 0;
    if (!SectionRange(text, lines, section, header, after)) return text;
    for (size_t j = header + 1; j < after; ++j)
        if (!Trim(Content(text, lines[j])).empty()) return text;
    const size_t end = after < lines.size() ? lines[after].begin : text.size();
    // The header and its blank lines go, up to the next header or the end of the text.
    return text.substr(0, lines[header].begin) + text.substr(end);
}

bool HasIniSection(const Text& text, const Text& section) {
    const std::vector<IniLine> lines = LinesOf(text);
    size_t header = 0, after = 0;
    return SectionRange(text, lines, section, header, after);
}

bool HasIniKeys(const Text& text, const Text& section) {
    const std::vector<IniLine> lines = LinesOf(text);
    size_t header = 0, after = 0;
    if (!SectionRange(text, lines, section, header, after)) return false;
    for (size_t j = header + 1; j < after; ++j)
        if (!KeyOf(Content(text, lines[j])).empty()) return true;
    return false;
}

} // namespace zk
