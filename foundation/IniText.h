// An INI file's own text, found and edited line by line as the profile functions find a key,
// every other byte kept: the profile functions of Wine write a whole file anew (blanks around
// every key and value trimmed, empty lines dropped), and read a value trimmed, unquoted and
// cut to their buffer. Pure text (no windows.h).
#pragma once
#include "Utils.h"

namespace zk {

// The key's line in the first section of that name (names ignore case and blanks), without
// its line end; false when the file has none.
bool FindIniKeyLine(const Text& text, const Text& section, const Text& key, Text& line);
// The value the profile functions read from a key's line: blanks trimmed, then one pair of
// enclosing quotes taken off.
Text IniLineValue(const Text& line);
// The text with the key's line set to `line`: in its place when the key is there, else after
// the last line of the section that is not empty (a section not there is added at the end).
Text WithIniKeyLine(const Text& text, const Text& section, const Text& key, const Text& line);
// The text without the key's line; unchanged when there is none.
Text WithoutIniKeyLine(const Text& text, const Text& section, const Text& key);
// The text without the section, when nothing but empty lines is left in it; unchanged
// otherwise.
Text WithoutEmptyIniSection(const Text& text, const Text& section);
// Whether the text has such a section, and whether the section holds a key line.
bool HasIniSection(const Text& text, const Text& section);
bool HasIniKeys(const Text& text, const Text& section);

} // namespace zk
