// What an installation found on the machine before its rows changed it: a registry key or value,
// an INI key, an environment variable of another program or of the user. The installation
// records these in its uninstall script ahead of the change; the uninstallation reads them back
// and puts the values back where it takes the product's. Pure text (no windows.h).
#pragma once
#include "UtilPlusText.h"

#include <cstdint>
#include <map>
#include <set>

namespace zk {

// A registry value as it was stored: its type (REG_SZ ...) and bytes.
struct FormerRegValue {
    Text key, name;
    uint32_t type = 0;
    std::string data;
};
// An INI key's value as the profile functions read it, and its line as the file held it ("" in
// a record of an earlier run, or for a file not edited as text).
struct FormerIniValue {
    Text file, section, key, value, line;
};
// An environment variable of one scope: on NT its stored type and text, on 9x its SET line's
// text (type 0).
struct FormerEnvValue {
    Text name;
    bool system = false;
    uint32_t type = 0;
    Text value;
};

// A file that was there where the product installs one: moved aside under a name of its own
// beside it (a rename: its bytes, attributes and times stay), put back when the product's goes.
struct FormerFile {
    Text target, kept;
};

// The records' arguments, "|"-framed rows whose data is a hex list (BytesToHexList): no text of
// the machine can end a field or a line. The row fields come from the setup script's rows,
// which hold no "|".
Text FormerRegValueRow(const FormerRegValue& v);           // |key|name|type|data|
Text FormerIniValueRow(const FormerIniValue& v);           // |file|section|key|value|line|
Text FormerEnvValueRow(const FormerEnvValue& v);           // |name|User or System|type|value|
Text IniSectionRow(const Text& file, const Text& section); // |file|section|
Text FormerFileRow(const FormerFile& f);                   // |target|kept|
// False for an argument that is no whole record (a missing key, name or file, a type that is
// no number, data that is no hex list).
bool ParseFormerRegValue(const Text& row, FormerRegValue& v);
bool ParseFormerIniValue(const Text& row, FormerIniValue& v);
bool ParseFormerEnvValue(const Text& row, FormerEnvValue& v);
bool ParseIniSectionRow(const Text& row, Text& file, Text& section);
bool ParseFormerFile(const Text& row, FormerFile& f);

// What an expanded registry row's "Create" writes (|key|name|data|...|type|): the type and bytes
// its type word gives; false for a type word that writes no value.
bool RowWrittenValue(const Text& row, FormerRegValue& v);
// Whether the value found (false: none) is what the row wrote: its own value still stands.
bool IsRowValueStanding(const Text& row, bool found, const FormerRegValue& now);

// One key however it is spelled in case and trailing backslashes.
Text RegKeyId(const Text& key);
bool IsSameRegKey(const Text& a, const Text& b);
// The key lies below `parent` (not the parent itself).
bool IsBelowRegKey(const Text& key, const Text& parent);
// The levels from `top` down to `key` (both included); empty unless key is top or below it.
TextList RegKeyLevels(const Text& top, const Text& key);

// What the uninstall script says was there. The first record of a thing wins: a later
// installation into the same script may find the product's own value there.
class FormerState {
  public:
    void AddKey(const Text& key);
    void Add(const FormerRegValue& v);
    void Add(const FormerIniValue& v);
    void Add(const FormerEnvValue& v);
    void Add(const FormerFile& f);

    bool KeyWasThere(const Text& key) const;
    const FormerRegValue* RegValue(const Text& key, const Text& name) const;
    const FormerIniValue* IniValue(const Text& file, const Text& section, const Text& key) const;
    const FormerEnvValue* EnvValue(const Text& name, bool system) const;
    // Every name the target's former file was to be moved to, in script order: a run may have
    // tried more than one, and only where one is there did the move happen.
    TextList KeptFilesOf(const Text& target) const;
    // The target as its first record spells it: the name the file that was there had on the
    // disk ("" without a record).
    Text KeptTargetOf(const Text& target) const;

  private:
    std::set<Text> keys_;
    std::map<Text, FormerRegValue> regValues_;
    std::map<Text, FormerIniValue> iniValues_;
    std::map<Text, FormerEnvValue> envValues_;
    std::multimap<Text, Text> keptFiles_;
    std::map<Text, Text> keptTargets_;
};

} // namespace zk
