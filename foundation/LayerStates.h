// The states of the things whose layers the store keeps (Layers.h), as text, read from the
// machine and put back on it: a registry value (its type and bytes), an INI key (its line), a
// variable (its type and text), an INI file or section or a registry key (there or not). "" is
// nothing there.
// The installation pushes its layer with these, the uninstallation withdraws it with them.
#pragma once
#include "FormerText.h"
#include "Layers.h"

namespace zk {

// The state of an INI file or section or a registry key that is there.
inline const Text ThereState = "1";

Text RegValueState(const Text& key, const Text& valueName);
Text IniKeyState(const Text& file, const Text& section, const Text& key);
Text EnvState(const Text& name, bool system);
Text IniFileState(const Text& file);
Text IniSectionState(const Text& file, const Text& section);
Text RegKeyState(const Text& key);
// What an expanded row's "Create" leaves: the registry row's type and bytes ("" for a type
// word that writes none), the INI row's line, the environment row's text.
Text RegRowState(const Text& row);
Text IniRowState(const Text& row);
Text EnvRowState(const Text& row);
// A state a record of the uninstall script holds.
Text RegValueState(const FormerRegValue& v);
Text IniKeyState(const FormerIniValue& v);
Text EnvState(const FormerEnvValue& v);

// Whether a found state is the one a layer wrote: registry values by type and bytes, INI keys
// and variables by the value the programs read (an INI line's blanks and quotes aside, a
// variable's type and case aside), INI files and sections and registry keys by being there.
bool SameRegState(const Text& found, const Text& own);
bool SameIniState(const Text& found, const Text& own);
bool SameEnvState(const Text& found, const Text& own);
bool SameThereState(const Text& found, const Text& own);

// The state written back: "" deletes the value, the key or the variable, and an INI file or
// section only when nothing is left in it; an INI file or section that is there stays.
bool PutRegValueState(const Text& key, const Text& valueName, const Text& state);
bool PutIniKeyState(const Text& file, const Text& section, const Text& key, const Text& state);
bool PutEnvState(const Text& name, bool system, const Text& state);
bool PutIniFileState(const Text& file, const Text& state);
bool PutIniSectionState(const Text& file, const Text& section, const Text& state);

// The owner of the layers of a product: its uninstall script's full path, one spelling.
Text LayerOwner(const Text& scriptPath);

} // namespace zk
