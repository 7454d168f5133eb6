// The names the engines give their own files beside a target: a temporary file ("zk0.tmp",
// "zk1.tmp" ...) and a file that was there moved aside ("zk0.old" ...), or shorter names where
// the folder leaves less room. The install chooses them (Files' CreateTempFileBeside and
// FreeNameBeside); the uninstall puts back only a file under such a name beside its target, so
// a record that names any other file cannot move it. Pure text (no windows.h).
#pragma once
#include "Utils.h"

namespace zk {

// "C:\A\" of "C:\A\x.txt" (after the last "\", "/" or drive colon), empty when none; the name
// after it.
Text FolderPart(const Text& path);
Text NamePart(const Text& path);

// How long a name beside `name` in `folder` may be: wherever the target fits, the name fits.
// A target the system takes may be longer than MAX_PATH allows (Wine's limit is one more).
size_t RoomBeside(const Text& folder, const Text& name);

// How many names the search beside one target tries.
constexpr unsigned kOwnNameCount = 65536;
// The k-th of the engine's names with `extension` (".tmp", ".old") in a room of that many
// characters; empty when none is left.
Text OwnFileName(unsigned k, size_t room, const char* extension);

// `kept` is a name the engine could have moved the file at `target` to: in the target's folder
// as the target spells it, not the target itself, and one of the ".old" names of that room.
bool IsKeptNameOf(const Text& target, const Text& kept);

} // namespace zk
