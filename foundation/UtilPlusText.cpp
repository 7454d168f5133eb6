/*
 * Text helpers that work on strings handed to them: splitting lines, reading key=value lines,
 * fixing path slashes, cutting the program out of a command line, reading switch values, naming
 * Windows versions from version facts, splitting RegistryPath text and turning registry data into
 * text. UtilPlus.cpp feeds them what the platform returns.
 */
#include "UtilPlusText.h"

namespace zk {

TextList SplitLines(const Text& text) {
    TextList lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        // A CR LF pair ends one line, not two, so "a\r\n\r\nb" gives "a", "", "b"; a break at the
        // very end adds no empty line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

Text GetScriptValue(const TextList& lines, const Text& key) {
    for (const Text& line : lines) {
        // The first line whose text before its first '=' equals the key wins. A missing key and an
        // empty value both give "".
        const size_t eq = line.find('=');
        if (eq != Text::npos && TextEquals(line.substr(0, eq), key)) return line.substr(eq + 1);
    }
    return {};
}

Text ExtractCommandArgument(const Text& line) {
    const size_t open = line.find('(');
    // The first '(' and the last ')' are used, so "Run(a(b))" gives "a(b)".
    const size_t close = line.rfind(')');
    if (open == Text::npos || close == Text::npos || close < open) return {};
    return line.substr(open + 1, close - open - 1);
}

Text FixSlash(const Text& path, bool withBackslash) {
    Text out = path;
    // A drive root such as "C:\" keeps its backslash, and so does any text of two characters or
    // fewer. Otherwise one trailing backslash is removed and then re-added when asked for, e.g.
    // "C:\Temp\" gives "C:\Temp" or "C:\Temp\".
    const bool driveRoot = out.size() == 3 && out[1] == ':';
    if (out.size() > 2 && !driveRoot && EndsWithChar(out, '\\')) out.pop_back();
    if (withBackslash && !out.empty() && !EndsWithChar(out, '\\')) out += '\\';
    return out;
}

Text RemoveDoubleSlashes(const Text& path) {
    Text out = path.substr(0, 1);
    // A backslash right after one of its own goes; one after a two-byte character stays.
    size_t last = 0;
    for (size_t i = 1; i < path.size(); i = last + 1) {
        last = NextCharOf(path, "\\", i);
        if (last == Text::npos) return out + path.substr(i);
        out += path.substr(i, last - i);
        // A backslash found at i directly follows the one before it and is dropped, except at
        // position 1, which keeps a leading pair. For example, "\\server\\share" gives
        // "\\server\share".
        if (last < 2 || last != i) out += '\\';
    }
    return out;
}

namespace {

Text FileNameOf(const Text& path) {
    size_t p = LastCharOf(path, "\\/");
    return p == Text::npos ? path : path.substr(p + 1);
}

// Without the full path in the command line (a program started by a bare or relative name),
// the first token still is the program when it names the program's file.
Text DropProgramToken(const Text& commandLine, const Text& exePath) {
    // A quoted token runs to its closing quote, or to the end when none closes it; an unquoted one
    // ends at the first space.
    Text t = TrimLeft(commandLine), token, rest;
    if (!t.empty() && t[0] == '"') {
        size_t q = t.find('"', 1);
        token = t.substr(1, q == Text::npos ? Text::npos : q - 1);
        rest = q == Text::npos ? Text() : t.substr(q + 1);
    } else {
        size_t blank = t.find(' ');
        token = t.substr(0, blank);
        rest = blank == Text::npos ? Text() : t.substr(blank);
    }
    Text name = FileNameOf(token), exeName = FileNameOf(exePath);
    bool isProgram =
        !name.empty() && (TextEquals(name, exeName) || TextEquals(name + ".exe", exeName));
    // When the token does not name the program, the command line is returned untrimmed and
    // unchanged.
    return isProgram ? rest : commandLine;
}

} // namespace

Text CommandTailOf(const Text& commandLine, const Text& exePath) {
    Text tail = commandLine;
    int p = PosText(exePath, tail);
    // PosText counts from 1 and gives 0 when not found, so p - 1 is the index. The program path is
    // cut out wherever it is found past the start.
    if (p > 0)
        tail.erase(static_cast<size_t>(p - 1), exePath.size());
    else
        tail = DropProgramToken(tail, exePath);
    tail = Trim(tail);
    while (!tail.empty() && tail.front() == '"') tail = Trim(tail.substr(1));
    // The path's own quotes are left around the gap. For example, "\"C:\App\run.exe\" /x" first
    // becomes "\"\" /x", and the quote loops then reduce it to "/x".
    while (!tail.empty() && tail.back() == '"') {
        tail.pop_back();
        tail = Trim(tail);
    }
    return tail;
}

Text SwitchValueOf(const Text& tail, const Text& switchName) {
    int p = PosText(switchName, tail);
    // An empty name or a switch not found gives "".
    if (switchName.empty() || p == 0) return Text();
    Text value = tail.substr(static_cast<size_t>(p - 1) + switchName.size());
    // A switch at the very end is a bare flag and reads as "TRUE".
    if (value.empty()) return "TRUE";
    if (value[0] == '"') {
        size_t q = value.find('"', 1);
        value = value.substr(1, q == Text::npos ? Text::npos : q - 1);
    } else {
        // An unquoted value ends at the first space or slash, so "/log=x /q" with "/log=" gives
        // "x".
        value = value.substr(0, value.find(' '));
        value = value.substr(0, value.find('/'));
    }
    return Trim(value);
}

namespace {

struct KnownWindows {
    unsigned platform, major, minor;
    const char* name;
    int mask;
};
// Platform 1 is the 9x family and 2 is NT. Each known version has its own mask bit; any other
// version gets mask 0.
const KnownWindows WindowsTable[] = {
    {1, 4, 0, "95", 1}, {1, 4, 10, "98", 2},   {1, 4, 90, "ME", 4},
    {2, 4, 0, "NT", 8}, {2, 5, 0, "2000", 16}, {2, 5, 1, "XP", 32},
};

const KnownWindows* FindWindows(const WindowsFacts& w) {
    for (const KnownWindows& k : WindowsTable)
        if (k.platform == w.platform && k.major == w.major && k.minor == w.minor) return &k;
    return nullptr;
}

Text VersionNumberOf(const WindowsFacts& w) {
    return IntToStr(w.major) + "." + IntToStr(w.minor);
}

} // namespace

Text WindowsNameOf(const WindowsFacts& w) {
    // Platform 0 is Win32s, which is not in the table.
    if (w.platform == 0) return "32S";
    const KnownWindows* k = FindWindows(w);
    // A version not in the table is named by its numbers, e.g. "6.1".
    return k ? Text(k->name) : VersionNumberOf(w);
}

int WindowsMaskOf(const WindowsFacts& w) {
    const KnownWindows* k = FindWindows(w);
    return k ? k->mask : 0;
}

Text WindowsVersionTextOf(const WindowsFacts& w) {
    Text text =
        "Win" + WindowsNameOf(w) + "  " + VersionNumberOf(w) + "  " + IntToStr(w.build & 0xFFFF);
    Text pack = Trim(w.servicePack);
    if (!pack.empty()) text += " (" + pack + ")";
    return text;
}

namespace {
const char* const RootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE",
                                 "HKEY_USERS",        "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};
} // namespace

int RootIndexOfName(const Text& name) {
    // The index matches the roots list of RootKeyFromName; -1 means not a root name.
    for (int i = 0; i < 6; ++i)
        if (TextEquals(name, RootNames[i])) return i;
    return -1;
}

void SplitRegPathText(const Text& path, Text& rootName, Text& subkey) {
    subkey = Trim(path);
    rootName.clear();
    size_t slash = NextCharOf(subkey, "\\");
    // Without an "HKEY_" start or a backslash, rootName stays empty and the whole trimmed path is
    // the subkey, so a lone "HKEY_CURRENT_USER" becomes a subkey under the current user.
    if (!StartsText("HKEY_", subkey) || slash == Text::npos) return;
    rootName = subkey.substr(0, slash);
    subkey = subkey.substr(slash + 1);
}

Text RegDataToText(uint32_t type, const char* data, size_t size) {
    const uint32_t DwordType = 4; // REG_DWORD
    // A four-byte REG_DWORD is read little-endian as decimal, e.g. bytes 10 27 00 00 give "10000";
    // a DWORD of any other size falls through to the text route.
    if (type == DwordType && size == 4) {
        uint32_t v = uint32_t(uint8_t(data[0])) | uint32_t(uint8_t(data[1])) << 8 |
                     uint32_t(uint8_t(data[2])) << 16 | uint32_t(uint8_t(data[3])) << 24;
        return IntToStr(v);
    }
    Text text(data, size);
    // Everything from the first zero on is dropped, which also cuts REG_MULTI_SZ to its first
    // string.
    return text.substr(0, text.find('\0'));
}

bool IsDevAccessCode(const Text& value) {
    return TextEquals(value, "947");
}

Text StripLineBreaks(const Text& text) {
    Text out;
    // Every CR and LF goes, wherever it stands, so "a\r\nb" becomes "ab".
    for (char c : text)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

} // namespace zk
