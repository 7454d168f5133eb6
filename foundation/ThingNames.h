// The one name of each thing whose layers the store keeps (Layers.h), whatever a row calls it:
// a registry key by the key it reaches on this machine (ReachedRegKey over the machine's
// aliases and links), an INI file by its full long path (a bare name lies in the Windows
// folder), a section's and a key's names trimmed as the profile functions trim them. Every
// record of a thing is made and found by these names, with the row's own spelling beside as
// where an earlier engine kept its record.
#pragma once
#include "LayersText.h"

namespace zk {

// The key a RegistryPath reaches here, as one text.
Text OneRegKey(const Text& key);
// An INI file as the profile functions reach it: its full long path; a relative path that
// names a folder stays as spelled.
Text OneIniFile(const Text& file);

ThingName RegKeyThingOf(const Text& key);
ThingName RegValueThingOf(const Text& key, const Text& valueName);
ThingName IniKeyThingOf(const Text& file, const Text& section, const Text& key);
ThingName IniFileThingOf(const Text& file);
ThingName IniSectionThingOf(const Text& file, const Text& section);
ThingName EnvThingOf(const Text& name, bool system);

// This machine's answers for ReachedRegKey, asked once per process (the links each time).
const RegKeyAliases& MachineRegKeyAliases();

} // namespace zk
