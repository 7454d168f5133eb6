/*
 * Holds the text-only helpers of registry, INI and environment rows and of product registration:
 * number and path parsing, action words, hex lists, %NAME% expansion, PATH list edits,
 * AUTOEXEC.BAT SET lines and extension lists. Each function turns text into text and keeps no
 * state. The environment edits share SplitItems and CollapseSemicolons, so append and remove split
 * ";" items the same way. The AUTOEXEC pair shares AutoexecLines and SetPattern, so a line
 * FindAutoexecSet reads is one EditAutoexecSet would replace.
 */
#include "RegOpText.h"
#include "UtilPlusText.h"

#include <cstring>

namespace zk {

namespace {

// The cast keeps bytes above 127 from turning negative and counting as blanks; space and every
// control character do count.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// ";"-separated items, kept as written.
std::vector<Text> SplitItems(const Text& text, const char* separators) {
    std::vector<Text> items;
    size_t start = 0;
    for (;;) {
        // Each separator starts a new item, so "a;;b" gives "a", "", "b" and "" gives one empty
        // item.
        size_t end = text.find_first_of(separators, start);
        items.push_back(text.substr(start, end == Text::npos ? Text::npos : end - start));
        if (end == Text::npos) return items;
        start = end + 1;
    }
}

// Keeps only the first ";" of each run: "a;;;b;" becomes "a;b;". A single leading or trailing ";"
// stays.
Text CollapseSemicolons(const Text& text) {
    Text out;
    for (char c : text)
        if (c != ';' || out.empty() || out.back() != ';') out += c;
    return out;
}

Text RemoveBlanks(const Text& text) {
    Text out;
    for (char c : text)
        if (!IsBlank(c)) out += c;
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = UpCaseChar(c);
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Least significant byte first. `out` must already be long enough, because indexing does not grow
// it.
void PutLe(std::string& out, size_t at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

bool IsRootOnlySubkey(const Text& subkey) {
    for (char c : subkey)
        if (c != '\\' && !IsBlank(c)) return false;
    return true;
}

Text TrimBackslashes(const Text& subkey) {
    size_t first = subkey.find_first_not_of('\\');
    if (first == Text::npos) return {};
    Text trimmed = subkey.substr(first);
    while (EndsWithChar(trimmed, '\\')) trimmed.pop_back();
    return trimmed;
}

uint32_t DwordOfText(const Text& text) {
    Text t = Trim(text);
    bool negative = !t.empty() && t[0] == '-';
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.erase(0, 1);
    // At most ten digits, so v cannot overflow 64 bits before the range checks below.
    if (t.empty() || t.size() > 10) return 0;
    uint64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    // "-1" gives v = 1, and 0 - 1 wraps to 0xFFFFFFFF. "-2147483648" is the lowest accepted;
    // "-2147483649" gives 0.
    if (negative) return v <= 0x80000000u ? static_cast<uint32_t>(0 - v) : 0;
    return v <= 0xFFFFFFFFu ? static_cast<uint32_t>(v) : 0;
}

Text RegValueNameOf(const Text& name) {
    return TextEquals(name, "(Default)") ? Text() : name;
}

Text QuoteIfBlank(const Text& path) {
    // Only a space triggers quoting, not a tab. Empty text and text already starting with a quote
    // come back unchanged.
    if (path.empty() || path[0] == '"' || path.find(' ') == Text::npos) return path;
    return "\"" + path + "\"";
}

Text StripQuotes(const Text& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

Text FileNameOfPath(const Text& path) {
    // "C:app.exe" is cut at the ":" and gives "app.exe".
    size_t cut = LastCharOf(path, "\\:");
    return cut == Text::npos ? path : path.substr(cut + 1);
}

Text FolderOfPath(const Text& path) {
    size_t cut = LastCharOf(path, "\\:");
    if (cut == Text::npos) return {};
    // "C:\dir\app.exe" gives "C:\dir"; "C:\app.exe" keeps "C:\" here, and the next line drops that
    // backslash, giving "C:".
    Text folder = path.substr(0, cut + 1);
    if (EndsWithChar(folder, '\\')) folder.pop_back();
    return folder;
}

bool ArpCacheWanted(const Text& windowsName) {
    // Commas around both sides make only whole items match. "ME" is found (Pos not 0) and gives
    // false; "XP" is not found and gives true.
    return !windowsName.empty() && Pos("," + UpperCase(windowsName) + ",", ",95,98,ME,NT,") == 0;
}

std::string ArpCacheRecord(const std::u16string& programPath, int64_t installSize,
                           uint64_t lastUsedFileTime) {
    // 28 header bytes plus 2 × 261 path bytes end at 550, so the zero-filled tail always leaves at
    // least one zero terminator unit.
    if (programPath.size() > ArpCachePathChars) return {};
    std::string r(ArpCacheRecordSize, '\0');
    // Fixed fields at offsets 0, 4, 8, 16 and 24, then the path's UTF-16 units from offset 28.
    // Every byte not written stays zero.
    PutLe(r, 0, ArpCacheRecordSize, 4);
    PutLe(r, 4, 1, 4);
    PutLe(r, 8, static_cast<uint64_t>(installSize), 8);
    PutLe(r, 16, lastUsedFileTime, 8);
    PutLe(r, 24, 5, 4);
    for (size_t i = 0; i < programPath.size(); ++i) PutLe(r, 28 + 2 * i, programPath[i], 2);
    return r;
}

RegistryOpAction RegistryOpActionOf(const Text& word) {
    static const struct {
        const char* word;
        RegistryOpAction action;
    } words[] = {{"Create", RegistryOpAction::Create},
                 {"Remove Key", RegistryOpAction::RemoveKey},
                 {"Remove Value", RegistryOpAction::RemoveValue},
                 {"Remove", RegistryOpAction::RemoveValue}};
    for (const auto& w : words)
        if (TextEquals(word, w.word)) return w.action;
    return RegistryOpAction::Nothing;
}

EnvironmentOpAction EnvironmentOpActionOf(const Text& word) {
    static const struct {
        const char* word;
        EnvironmentOpAction action;
    } words[] = {{"Create", EnvironmentOpAction::Create},
                 {"Append", EnvironmentOpAction::Append},
                 {"Remove", EnvironmentOpAction::Remove}};
    for (const auto& w : words)
        if (TextEquals(word, w.word)) return w.action;
    return EnvironmentOpAction::Nothing;
}

Text RowAction(const Text& row, int installField, int installMode) {
    // A row whose install action is in field installField keeps its uninstall action in the next
    // field.
    return ListItem(row, installMode != 0 ? installField : installField + 1);
}

bool HexListToBytes(const Text& data, std::string& bytes) {
    bytes.clear();
    if (data.empty()) return true;
    // Pairs at 0, 3, 6 ... with a comma after every pair but the last.
    if (data.size() % 3 != 2) return false;
    for (size_t i = 0; i < data.size(); i += 3) {
        int hi = HexDigit(data[i]), lo = HexDigit(data[i + 1]);
        // The comma check is skipped only for the last pair. A bad digit or separator clears the
        // bytes already made, so a false result never leaves part of a value.
        if (hi < 0 || lo < 0 || (i + 2 < data.size() && data[i + 2] != ',')) {
            bytes.clear();
            return false;
        }
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

Text BytesToHexList(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    Text out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ',';
        // High nibble first: byte 0x0A gives "0a".
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

Text ExpandPercentText(const Text& text, const std::function<Text(const Text&)>& lookup) {
    Text out;
    size_t i = 0;
    while (i < text.size()) {
        size_t open = text.find('%', i);
        size_t close = open == Text::npos ? Text::npos : text.find('%', open + 1);
        // With no closing "%" left, the rest, including a lone "%", is copied by the append after
        // the loop.
        if (close == Text::npos) break;
        out.append(text, i, open - i);
        // "%%" calls no lookup and stays "%%". In "%A%%B%", A is resolved first, then B.
        Text value = close > open + 1 ? lookup(text.substr(open + 1, close - open - 1)) : Text();
        // An unresolved pair is copied as written; both of its signs are used up.
        out += value.empty() ? text.substr(open, close - open + 1) : value;
        i = close + 1;
    }
    out.append(text, i, Text::npos);
    return out;
}

bool IsPathVariable(const Text& name) {
    return TextEquals(Trim(name), "PATH");
}

Text AppendEnvironmentText(const Text& name, const Text& current, const Text& addition) {
    // An empty current value takes the addition as it is, even for PATH, without collapsing.
    if (current.empty()) return addition;
    // PosText is 1-based with 0 for not found. For current "abc" and addition "b", the value stays
    // "abc".
    if (!IsPathVariable(name)) return PosText(addition, current) > 0 ? current : current + addition;
    for (const Text& item : SplitItems(current, ";"))
        if (TextEquals(Trim(item), Trim(addition))) return current;
    // "C:\a;" plus "C:\b" gives "C:\a;;C:\b", which collapses to "C:\a;C:\b".
    return CollapseSemicolons(current + ";" + addition);
}

bool RemoveEnvironmentText(const Text& name, const Text& current, const Text& part, Text& rest) {
    rest = current;
    if (part.empty()) return false;
    if (!IsPathVariable(name)) {
        int p = PosText(part, current);
        if (p == 0) return false;
        // p is 1-based. Removing "b" from "abc" joins the text before index p-1 with the text
        // after the part, giving "ac".
        rest = Trim(current.substr(0, p - 1) + current.substr(p - 1 + part.size()));
        return true;
    }
    Text kept;
    bool found = false;
    for (const Text& item : SplitItems(current, ";")) {
        // An empty item never matches, so a blank `part` cannot remove empty items. Empty items
        // are kept and their ";" collapsed below.
        if (!Trim(item).empty() && TextEquals(Trim(item), Trim(part))) {
            found = true;
            continue;
        }
        // Every kept item gets a ";", so "a;b;c" without "b" builds "a;c;" before the final ";" is
        // dropped.
        kept += item + ";";
    }
    if (!found) return false;
    kept = CollapseSemicolons(kept);
    if (!kept.empty()) kept.pop_back(); // one trailing ";"
    rest = Trim(kept);
    return true;
}

namespace {

std::vector<Text> AutoexecLines(const Text& fileText) {
    std::vector<Text> lines;
    for (size_t start = 0; start < fileText.size();) {
        size_t end = fileText.find('\n', start);
        if (end == Text::npos) end = fileText.size();
        Text line = fileText.substr(start, end - start);
        // Dropping the CR lets CRLF and LF files split alike. A final newline adds no empty last
        // line, because the loop ends at the text's size.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

Text SetPattern(const Text& name) {
    // Blanks are removed from the pattern and from each line compared, so "set PATH = x" reads as
    // "setPATH=x" and starts with "SETPATH=".
    return "SET" + RemoveBlanks(StripLineBreaks(name)) + "=";
}

} // namespace

bool FindAutoexecSet(const Text& fileText, const Text& name, Text& value) {
    const Text pattern = SetPattern(name);
    const std::vector<Text> lines = AutoexecLines(fileText);
    // Scans from the end, so the last SET line, the one in effect after the file runs, gives the
    // value.
    for (size_t i = lines.size(); i-- > 0;)
        if (StartsText(pattern, RemoveBlanks(lines[i]))) {
            // The value comes from the original line after its first "=", so blanks inside the
            // value survive and only its ends are trimmed.
            value = Trim(TextAfter(lines[i], "="));
            return true;
        }
    return false;
}

bool EditAutoexecSet(Text& fileText, const Text& name, const Text& value) {
    const Text cleanName = StripLineBreaks(name), cleanValue = StripLineBreaks(value);
    const Text pattern = SetPattern(name);
    std::vector<Text> lines = AutoexecLines(fileText);
    bool changed = false;
    // Walking backwards lets erase run without shifting the lines not yet visited.
    for (size_t i = lines.size(); i-- > 0;)
        if (StartsText(pattern, RemoveBlanks(lines[i]))) {
            lines.erase(lines.begin() + static_cast<long>(i));
            changed = true;
        }
    if (!cleanValue.empty()) {
        lines.push_back("SET " + cleanName + "=" + cleanValue);
        changed = true;
    }
    if (!changed) return false;
    fileText.clear();
    // Every line, the last included, is written back with CRLF, so an LF-only file comes back as
    // CRLF.
    for (const Text& line : lines) fileText += line + "\r\n";
    return true;
}

Text NormalizeExtension(const Text& extension) {
    Text ext = Trim(extension);
    size_t first = ext.find_first_not_of('.');
    // "..txt " gives "txt" and then ".txt"; "..." gives "".
    ext = first == Text::npos ? Text() : Trim(ext.substr(first));
    return ext.empty() ? ext : "." + ext;
}

Text QuoteOpenCommand(const Text& command) {
    Text c = command;
    if (c.empty() || c[0] != '"') c = "\"" + c + "\"";
    // "C:\My App\a.exe" becomes "\"C:\My App\a.exe\" \"%1\"". A command already quoted keeps its
    // own arguments and gets "%1" only when it holds none.
    if (c.find("%1") == Text::npos) c += " \"%1\"";
    return c;
}

std::vector<Text> OpenWithExtensionList(const Text& list) {
    std::vector<Text> out;
    for (const Text& item : SplitItems(list, ",;")) {
        // "*.txt" loses its star and becomes ".txt". "*" alone, and the empty items of ",,", give
        // "" and are dropped.
        Text ext = NormalizeExtension(ReplaceAll(item, "*", ""));
        if (!ext.empty()) out.push_back(ext);
    }
    return out;
}

} // namespace zk
