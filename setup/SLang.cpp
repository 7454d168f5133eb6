/*
 * Keeps the setup's texts in one state that is made on first use: an English table read from the
 * program's own resource and, optionally, a language file picked from the engine folder.
 * LangString looks a key up in the chosen file when there is one, falling back to the caller's
 * default and then to the English table; otherwise it uses the English table alone.
 * SelectLanguageFile picks the file from the script's names and the user's primary language, and
 * GetLangCharset reports the charset the active table declares.
 */
#include "SLang.h"

#include <windows.h>

#include <optional>

#include "Common.h"
#include "Files.h"
#include "UtilPlus.h"

namespace zk {

// ---------------------------------------------------------------- language state

namespace {

struct LanguageState {
    bool initialized = false;
    TLangTable builtIn;
    std::optional<TLangTable> chosen;
    int charset = 0;
};

// The flag is set before InitializeLanguage runs because that function calls State() again; the
// nested call then returns the half-made state instead of recursing without end.
LanguageState& State() {
    static LanguageState state;
    if (!state.initialized) {
        state.initialized = true;
        InitializeLanguage();
    }
    return state;
}

Text BuiltInText() {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC info = FindResourceA(module, "ENGLISH", "TEXT");
    HGLOBAL data = info ? LoadResource(module, info) : nullptr;
    const char* bytes = data ? static_cast<const char*>(LockResource(data)) : nullptr;
    // The resource is not read as a zero-terminated string: its size bounds the text. Any step
    // that fails yields an empty text, and so an empty table.
    return bytes ? Text(bytes, SizeofResource(module, info)) : Text();
}

int CharsetOf(const TLangTable& table) {
    Text value;
    return table.Find("General", "Charset", value) ? StrToIntDef(value, 0) : 0;
}

int LangIdOf(const Text& file) {
    // A file with no LangID gives -1, which no user language (0 to 1023) equals, so such a file
    // can win only as the single name.
    return StrToIntDef(ReadIniFileString(file, "General", "LangID", ""), -1);
}

// The name of the chosen file without ".lng", or empty when the built-in text stays.
Text ChooseLanguage(const TScript& script, const Text& folder, int userLanguage) {
    if (script.GetLangFlag() != 2) return {};
    const Text names = script.GetLangNames();
    const bool single = ListCount(names) == 1;
    int cursor = 0;
    Text name;
    do {
        ListNextItem(names, cursor, name);
        if (cursor == 0) break;
        if (single || LangIdOf(folder + name + ".lng") == userLanguage) return name;
    } while (true);
    return IsExistingFile(folder + "English.lng") ? Text("English") : Text();
}

} // namespace

void InitializeLanguage() {
    LanguageState& state = State();
    state.builtIn = TLangTable(BuiltInText());
    state.chosen.reset();
    state.charset = CharsetOf(state.builtIn);
}

void SelectLanguageFileIn(const TScript& script, const Text& engineDir, int userLanguage) {
    LanguageState& state = State();
    state.chosen.reset();
    state.charset = 0;
    // A LANG sub-folder is used when it exists; otherwise the files are looked for in the engine
    // folder itself.
    const Text folder = IsExistingDir(engineDir + "LANG") ? engineDir + "LANG\\" : engineDir;
    const Text name = ChooseLanguage(script, folder, userLanguage);
    // When nothing is chosen, the charset stays 0, not the built-in table's value.
    if (name.empty()) return;
    state.chosen = TLangTable(LoadFile(folder + name + ".lng")); // missing: an empty table
    state.charset = CharsetOf(*state.chosen);
}

void SelectLanguageFile(const TScript& script) {
    SelectLanguageFileIn(script, GetExeDir(true), UserPrimaryLanguage());
}

Text LangString(const Text& section, const Text& key, const Text& def) {
    const LanguageState& state = State();
    Text value, fallback = def;
    // Without a file, the caller's default only replaces a key that the English text lacks.
    if (!state.chosen) return state.builtIn.Find(section, key, value) ? value : def;
    // A file's missing key falls back to the caller's default, else to the built-in English;
    // a key present with an empty value stays empty.
    if (fallback.empty()) state.builtIn.Find(section, key, fallback);
    return state.chosen->Find(section, key, value) ? value : fallback;
}

int GetLangCharset() {
    return State().charset;
}

void FinalizeLanguage() {
    LanguageState& state = State();
    state.builtIn = TLangTable();
    state.chosen.reset();
    state.charset = 0;
}

int UserPrimaryLanguage() {
    // Keeps the low ten bits of the user's default LCID, which are its primary language.
    return static_cast<int>(GetUserDefaultLCID() & 0x3FF);
}

Text ReadIniFileString(const Text& file, const Text& section, const Text& key, const Text& def) {
    char buffer[2048];
    DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buffer,
                                       sizeof buffer, file.c_str());
    return Text(buffer, n);
}

Text FillTemplate(const Text& pattern, const Text& value) {
    Text out;
    size_t from = 0;
    // The search goes on in the pattern, not in the output, so a "%s" inside value is not expanded
    // again: "%s-%s" with "a" gives "a-a".
    for (size_t at; (at = pattern.find("%s", from)) != Text::npos; from = at + 2)
        out.append(pattern, from, at - from).append(value);
    return out.append(pattern, from, Text::npos);
}

} // namespace zk
