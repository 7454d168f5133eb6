// Who a product is on the machine, the half that looks: which script and uninstaller names in
// a folder are the product's, whether another product made or still uses a folder, and whose
// an Add/Remove entry is. The rules are ProductIdentityText's; both engines ask here.
#pragma once
#include "ProductIdentityText.h"

namespace zk {

// The lines of a script on disk, plain or scrambled; none when it cannot be read.
TextList LoadUninstallScript(const Text& path);

// The product's slot in the folder (ProductIdentityText's names): its own, where its script
// is (a re-install continues it), else the first free one; 0 when every slot is taken.
int OwnScriptSlot(const Text& folder, const Text& stamp, const Text& progName);
// That slot's script ("" when every slot is taken); the uninstaller lies beside it.
Text OwnUninstallScriptPath(const Text& folder, const Text& stamp, const Text& progName);

// A script of another product (any but ownScript) in the folder or in one above it removes
// the folder as one its installation made: the folder is a product's, not the user's, and
// may go once both have left it.
bool MadeByAnotherProduct(const Text& folder, const Text& ownScript);
// Another product still uses the folder: a file of a script's name (any but ownScript) lies in
// it or below it (folder links are not entered), or a script in a folder above it names the
// folder or a path in it. `folder` is canonical.
bool UsedByAnotherProduct(const Text& folder, const Text& ownScript);

// Whose an Add/Remove entry is: there or not, and when there, whether its UnInstallString
// names this uninstaller (an entry belongs to the uninstaller it names). `named` takes the
// command the entry holds.
enum class EntryOwner { None, This, Another };
EntryOwner OwnerOfEntry(const Text& entryKey, const Text& uninstaller, Text* named = nullptr);

} // namespace zk
