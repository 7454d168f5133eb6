/*
 * Reads each kind of layered state from the machine as text, compares it and writes it back.
 * Readers give "" when nothing is there; registry values become "type:hex bytes", variables
 * "type:text", INI keys their line, and INI files, sections and registry keys ThereState. Records
 * of the uninstall script and expanded setup rows are turned into the same forms, so a found state
 * can be matched against the state a layer wrote with the Same functions. The Put functions take
 * "" as an order to delete.
 */
#include "LayerStates.h"

#include "Common.h"
#include "Files.h"
#include "IniText.h"
#include "RegOp.h"
#include "UtilPlus.h"

#include <windows.h>

namespace zk {

namespace {

// "type:data": a number, a colon, then the data as it is.
Text Typed(uint32_t type, const Text& data) {
    // Typed(1, "ab") gives "1:ab".
    return IntToStr(type) + ":" + data;
}

bool SplitTyped(const Text& state, uint32_t& type, Text& data) {
    // The split is at the first colon, so the data may itself hold colons.
    const size_t colon = state.find(':');
    if (colon == Text::npos) return false;
    const int n = StrToIntDef(state.substr(0, colon), -1);
    if (n < 0) return false;
    type = static_cast<uint32_t>(n);
    data = state.substr(colon + 1);
    return true;
}

Text RegValueStateOf(uint32_t type, const std::string& data) {
    return Typed(type, BytesToHexList(data));
}

} // namespace

Text RegValueState(const Text& key, const Text& valueName) {
    FormerRegValue v;
    return ReadRegValueRaw(key, valueName, v) ? RegValueState(v) : Text();
}

Text RegValueState(const FormerRegValue& v) {
    return RegValueStateOf(v.type, v.data);
}

Text IniKeyState(const Text& file, const Text& section, const Text& key) {
    // The line as the file holds it comes first; otherwise a key the profile functions list gives
    // "key=value", with the key spelled as the argument.
    if (Text line; IniReadLine(file, section, key, line)) return line;
    const TextList keys = IniKeyNames(file, section);
    for (const Text& k : keys)
        if (TextEquals(k, key)) return key + "=" + IniReadString(file, section, key, "");
    return {};
}

Text IniKeyState(const FormerIniValue& v) {
    // A record without a line is rebuilt as "key=value".
    return v.line.empty() ? v.key + "=" + v.value : v.line;
}

Text EnvState(const Text& name, bool system) {
    FormerEnvValue v;
    return ReadStoredEnvironment(name, system, v) ? EnvState(v) : Text();
}

Text EnvState(const FormerEnvValue& v) {
    return Typed(v.type, v.value);
}

Text IniFileState(const Text& file) {
    return IsExistingFile(IniFileLocation(Trim(file))) ? ThereState : Text();
}

Text IniSectionState(const Text& file, const Text& section) {
    const TextList sections = IniSectionNames(file);
    for (const Text& s : sections)
        if (TextEquals(s, section)) return ThereState;
    return {};
}

Text RegKeyState(const Text& key) {
    return RegKeyExists(key) ? ThereState : Text();
}

Text RegRowState(const Text& row) {
    FormerRegValue v;
    return RowWrittenValue(row, v) ? RegValueState(v) : Text();
}

Text IniRowState(const Text& row) {
    // The row's key and value fields, with line breaks stripped from the value.
    return ListItem(row, 2) + "=" + StripLineBreaks(ListItem(row, 3));
}

Text EnvRowState(const Text& row) {
    return Typed(1, ExpandPercentVariables(ListItem(row, 1))); // REG_SZ unless it keeps a type
}

bool SameRegState(const Text& found, const Text& own) {
    return found == own;
}

bool SameIniState(const Text& found, const Text& own) {
    // Two empty states never match here; lines compare by value, so "a = \"x\"" matches "a=x".
    return !found.empty() && !own.empty() && IniLineValue(found) == IniLineValue(own);
}

bool SameEnvState(const Text& found, const Text& own) {
    uint32_t t1 = 0, t2 = 0;
    Text a, b;
    // Types are ignored; both texts are trimmed and compared with TextEquals.
    return SplitTyped(found, t1, a) && SplitTyped(own, t2, b) && TextEquals(Trim(a), Trim(b));
}

bool SameThereState(const Text& found, const Text& own) {
    return found == own;
}

bool PutRegValueState(const Text& key, const Text& valueName, const Text& state) {
    if (state.empty()) return DeleteRegValue(key, valueName);
    FormerRegValue v{
        key,
        valueName,
        0,
        {},
    };
    Text hex;
    // A state that is no "type:hex" pair writes nothing and returns false.
    return SplitTyped(state, v.type, hex) && HexListToBytes(hex, v.data) && WriteRegValueRaw(v);
}

bool PutIniKeyState(const Text& file, const Text& section, const Text& key, const Text& state) {
    if (state.empty()) return IniDeleteKey(file, section, key);
    // When the line cannot be written as text, the line's value is written through the profile
    // functions.
    return IniWriteLine(file, section, key, state) ||
           IniWriteString(file, section, key, IniLineValue(state));
}

bool PutEnvState(const Text& name, bool system, const Text& state) {
    if (state.empty()) return DeleteEnvironmentValue(name, system, true);
    FormerEnvValue v{name, system, 0, {}};
    // Split into type and text, the state is written back with its stored type.
    return SplitTyped(state, v.type, v.value) && RestoreEnvironmentValue(v);
}

bool PutIniFileState(const Text& file, const Text& state) {
    const Text path = IniFileLocation(Trim(file));
    // Only "" removes anything, and only a file that is there.
    if (!state.empty() || !IsExistingFile(path)) return true;
    if (!Trim(LoadFile(path)).empty()) return true; // something else is in it: it stays
    return DeleteFileA(path.c_str()) != 0;
}

bool PutIniSectionState(const Text& file, const Text& section, const Text& state) {
    // Nothing is done when the state says the section was there or it is already gone, and a
    // section that still holds keys stays.
    if (!state.empty() || IniSectionState(file, section).empty()) return true;
    if (!IniKeyNames(file, section).empty()) return true;
    return IniDeleteSection(file, section);
}

Text LayerOwner(const Text& scriptPath) {
    // When the path cannot be made canonical, it is used as given.
    const Text canonical = CanonicalizePath(scriptPath);
    return canonical.empty() ? scriptPath : canonical;
}

} // namespace zk
