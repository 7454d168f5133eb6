// The registry keys that belong to no one product: Windows' own, the branches every program
// shares and the containers whose children are one product's each. The uninstaller deletes none
// of them, and an installation records no layer of its own on them (Layers.h). Pure text (no
// windows.h).
#pragma once
#include "Utils.h"

namespace zk {

// Registry keys no uninstall line may delete, judged by the key reached, not its spelling
// (case, doubled or trailing backslashes, HKEY_CLASSES_ROOT or Software\Classes, the
// Wow6432Node view, ControlSetNNN, a user's hive under HKEY_USERS). Under the branches Windows
// shares (Software\Microsoft, Software\Policies, the classes, Control Panel, Environment,
// System ...) a key may go only below a container whose children are one product's each
// (Uninstall, App Paths, ARPCache, Services, CLSID, an extension or class of its own ...);
// the containers and every key above them are refused. Elsewhere a key needs two
// components below its root (Software\Maker may go, Software may not).
bool IsProtectedRegistryKey(const Text& registryPath);

} // namespace zk
