/*
 * Turns the records of what a machine held before an installation into "|"-framed rows and parses
 * them back, judges whether a registry row's own value still stands, and gives registry key paths
 * one spelling. Each Row builder has a matching Parse function that checks the field count and the
 * required fields before filling its output. Key ids come from KeyComponents, JoinedLevels and
 * UpperCase, so FormerState lookups, IsSameRegKey and IsBelowRegKey agree on spelling. FormerState
 * files each parsed record under an uppercased id with emplace, so the first record of an id stays
 * and later ones are ignored.
 */
#include "FormerText.h"
#include "RegOpText.h"

#include <algorithm>

namespace zk {

namespace {

// Every field is closed on both sides: {"a","b"} gives "|a|b|", and an empty list gives "|".
Text Row(const TextList& fields) {
    Text row = "|";
    for (const Text& f : fields) row += f + "|";
    return row;
}

// A negative number, text StrToIntDef cannot read (its default -1) and a blank field are all
// refused.
bool TypeOf(const Text& text, uint32_t& type) {
    const int n = StrToIntDef(text, -1);
    if (n < 0 || Trim(text).empty()) return false;
    type = static_cast<uint32_t>(n);
    return true;
}

// The fields of a "|"-framed row; false unless it has `count` of them.
bool FieldsOf(const Text& row, int count, TextList& fields) {
    // At least `count` fields are needed; any beyond them are left to the caller, as
    // ParseFormerIniValue reads a fifth.
    if (row.empty() || row[0] != '|' || ListCount(row) < count) return false;
    fields.clear();
    for (int i = 0; i < count; ++i) fields.push_back(ListItem(row, i));
    return true;
}

// Each part is uppercased and ended with "\n", so "AB"+"C" and "A"+"BC" give different ids unless
// a part itself holds a line break.
Text Joined(std::initializer_list<Text> parts) {
    Text id;
    for (const Text& p : parts) id += UpperCase(p) + "\n";
    return id;
}

// The names of a key path, each trimmed and blank ones (doubled or trailing backslashes,
// control characters) left out: a name reads the same whether a level ends in it or not.
TextList KeyComponents(const Text& key) {
    // Running to start == size lets the last piece be read; start = end + 1 then passes the size
    // and ends the loop. "HKLM\\\\Soft\\" gives "HKLM" and "Soft".
    TextList parts;
    for (size_t start = 0; start <= key.size();) {
        // By character: in a two-byte code page a "\\" byte may end a character.
        const size_t end = std::min(NextCharOf(key, "\\", start), key.size());
        const Text part = Trim(key.substr(start, end - start));
        if (!part.empty()) parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

Text JoinedLevels(const TextList& parts) {
    Text path;
    // ("HKLM","Soft") gives "HKLM\\Soft"; an empty list gives "".
    for (const Text& p : parts) path += (path.empty() ? "" : "\\") + p;
    return path;
}

Text IniFileId(const Text& file) {
    return UpperCase(Trim(file));
}

// Only case and surrounding blanks are set aside; separators and relative parts are compared as
// written.
Text FileId(const Text& path) {
    return UpperCase(Trim(path));
}

} // namespace

Text FormerRegValueRow(const FormerRegValue& v) {
    return Row({v.key, v.name, IntToStr(v.type), BytesToHexList(v.data)});
}

Text FormerIniValueRow(const FormerIniValue& v) {
    // The line field is written only when there is one, so a record without a line keeps the four
    // fields of earlier records.
    if (v.line.empty()) return Row({v.file, v.section, v.key, BytesToHexList(v.value)});
    return Row({v.file, v.section, v.key, BytesToHexList(v.value), BytesToHexList(v.line)});
}

Text FormerEnvValueRow(const FormerEnvValue& v) {
    // On parsing, any second field other than "User" reads as the system scope.
    return Row({v.name, v.system ? "System" : "User", IntToStr(v.type), BytesToHexList(v.value)});
}

Text IniSectionRow(const Text& file, const Text& section) {
    return Row({file, section});
}

Text FormerFileRow(const FormerFile& f) {
    return Row({f.target, f.kept});
}

bool ParseFormerFile(const Text& row, FormerFile& f) {
    TextList fields;
    // Both names are required and must differ as FileIds, so no record can name a file as kept for
    // itself.
    if (!FieldsOf(row, 2, fields) || Trim(fields[0]).empty() || Trim(fields[1]).empty() ||
        FileId(fields[0]) == FileId(fields[1]))
        return false;
    f.target = Trim(fields[0]);
    f.kept = Trim(fields[1]);
    return true;
}

bool ParseFormerRegValue(const Text& row, FormerRegValue& v) {
    TextList f;
    if (!FieldsOf(row, 4, f) || Trim(f[0]).empty() || !TypeOf(f[2], v.type)) return false;
    v.key = f[0];
    v.name = RegValueNameOf(f[1]);
    // On false, v may already hold the key, name and type.
    return HexListToBytes(f[3], v.data);
}

bool ParseFormerIniValue(const Text& row, FormerIniValue& v) {
    TextList f;
    // The key must not be empty but is not trimmed for this test; the section may be empty.
    if (!FieldsOf(row, 4, f) || Trim(f[0]).empty() || f[2].empty()) return false;
    v.file = f[0];
    v.section = f[1];
    v.key = f[2];
    v.line.clear();
    // The line came later: a record without one stands by its value.
    if (ListCount(row) >= 5 && !HexListToBytes(ListItem(row, 4), v.line)) return false;
    return HexListToBytes(f[3], v.value);
}

bool ParseFormerEnvValue(const Text& row, FormerEnvValue& v) {
    TextList f;
    if (!FieldsOf(row, 4, f) || Trim(f[0]).empty() || !TypeOf(f[2], v.type)) return false;
    v.name = f[0];
    v.system = !TextEquals(f[1], "User");
    return HexListToBytes(f[3], v.value);
}

bool ParseIniSectionRow(const Text& row, Text& file, Text& section) {
    TextList f;
    if (!FieldsOf(row, 2, f) || Trim(f[0]).empty()) return false;
    file = f[0];
    section = f[1];
    return true;
}

bool RowWrittenValue(const Text& row, FormerRegValue& v) {
    constexpr uint32_t kSz = 1, kBinary = 3, kDword = 4; // REG_SZ, REG_BINARY, REG_DWORD
    v.key = ListItem(row, 0);
    v.name = RegValueNameOf(ListItem(row, 1));
    // The data is the row's third field and the type word its sixth.
    const Text data = ListItem(row, 2), type = ListItem(row, 5);
    if (TextEquals(type, "String")) {
        v.type = kSz;
        // The terminating zero is kept: "ab" gives the three bytes 'a', 'b', 0.
        v.data = std::string(data.c_str(), data.size() + 1);
        return true;
    }
    if (TextEquals(type, "Integer")) {
        const uint32_t n = DwordOfText(data);
        v.type = kDword;
        v.data.clear();
        // Low byte first: 0x01020304 gives the bytes 04 03 02 01.
        for (int i = 0; i < 4; ++i) v.data += static_cast<char>((n >> (8 * i)) & 0xFF);
        return true;
    }
    // The type is set to binary even when the row is refused; any word other than "Hex" writes no
    // value.
    v.type = kBinary;
    return TextEquals(type, "Hex") && HexListToBytes(data, v.data);
}

bool IsRowValueStanding(const Text& row, bool found, const FormerRegValue& now) {
    FormerRegValue wrote;
    if (!RowWrittenValue(row, wrote)) return true; // it wrote none: nothing of it to judge
    // A missing value never stands; otherwise type and bytes must match exactly.
    return found && now.type == wrote.type && now.data == wrote.data;
}

Text RegKeyId(const Text& key) {
    // "hklm\\Software\\" and "HKLM\\\\SOFTWARE" both give "HKLM\\SOFTWARE".
    return UpperCase(JoinedLevels(KeyComponents(key)));
}

bool IsSameRegKey(const Text& a, const Text& b) {
    return RegKeyId(a) == RegKeyId(b);
}

bool IsBelowRegKey(const Text& key, const Text& parent) {
    const Text k = RegKeyId(key), p = RegKeyId(parent) + "\\";
    // The appended "\\" keeps "HKLM\\So" from counting "HKLM\\Soft" as below it, and the strict
    // size test leaves out the parent itself.
    return k.size() > p.size() && k.compare(0, p.size(), p) == 0;
}

TextList RegKeyLevels(const Text& top, const Text& key) {
    if (!IsSameRegKey(top, key) && !IsBelowRegKey(key, top)) return {};
    const TextList topParts = KeyComponents(top), keyParts = KeyComponents(key);
    // The first level is the top as trimmed and joined, not uppercased; the lower levels take the
    // key's own spelling: top "HKLM\\A" and key "hklm\\a\\B" give "HKLM\\A" and "HKLM\\A\\B".
    TextList levels = {JoinedLevels(topParts)};
    for (size_t i = topParts.size(); i < keyParts.size(); ++i)
        levels.push_back(levels.back() + "\\" + keyParts[i]);
    return levels;
}

void FormerState::AddKey(const Text& key) {
    // Stored as an id, so KeyWasThere matches any spelling of the key.
    keys_.insert(RegKeyId(key));
}

void FormerState::Add(const FormerRegValue& v) {
    regValues_.emplace(Joined({RegKeyId(v.key), RegValueNameOf(v.name)}), v);
}

void FormerState::Add(const FormerIniValue& v) {
    // Only the file is trimmed; section and key are uppercased by Joined but compared with their
    // blanks.
    iniValues_.emplace(Joined({IniFileId(v.file), v.section, v.key}), v);
}

void FormerState::Add(const FormerEnvValue& v) {
    // The scope letter keeps a user and a system variable of one name apart.
    envValues_.emplace(Joined({v.name, v.system ? "S" : "U"}), v);
}

void FormerState::Add(const FormerFile& f) {
    // The multimap keeps every kept name of a target in the order added, while keptTargets_ keeps
    // only the first spelling.
    keptFiles_.emplace(FileId(f.target), f.kept);
    keptTargets_.emplace(FileId(f.target), f.target);
}

bool FormerState::KeyWasThere(const Text& key) const {
    return keys_.count(RegKeyId(key)) != 0;
}

const FormerRegValue* FormerState::RegValue(const Text& key, const Text& name) const {
    auto it = regValues_.find(Joined({RegKeyId(key), RegValueNameOf(name)}));
    // The pointer stays valid through later Adds, since inserting into a std::map moves no
    // element.
    return it == regValues_.end() ? nullptr : &it->second;
}

const FormerIniValue* FormerState::IniValue(const Text& file, const Text& section,
                                            const Text& key) const {
    auto it = iniValues_.find(Joined({IniFileId(file), section, key}));
    return it == iniValues_.end() ? nullptr : &it->second;
}

const FormerEnvValue* FormerState::EnvValue(const Text& name, bool system) const {
    auto it = envValues_.find(Joined({name, system ? "S" : "U"}));
    return it == envValues_.end() ? nullptr : &it->second;
}

TextList FormerState::KeptFilesOf(const Text& target) const {
    TextList kept;
    const auto range = keptFiles_.equal_range(FileId(target));
    // Equal keys come out of equal_range in the order they were added.
    for (auto it = range.first; it != range.second; ++it) kept.push_back(it->second);
    return kept;
}

Text FormerState::KeptTargetOf(const Text& target) const {
    const auto it = keptTargets_.find(FileId(target));
    return it == keptTargets_.end() ? Text() : it->second;
}

} // namespace zk
