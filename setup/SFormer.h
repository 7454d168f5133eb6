// The records of what was there before the installation's rows change it (FormerText.h): each
// judged on the machine before the change and written to the uninstall script ahead of it, so
// that the uninstallation puts back what another program or the user had, in its place.
// What an earlier installation of the product made is the product's own: where the script this
// run continues already has a row that changes the same thing, its records (or the lack of
// them) stand, and the product's own value is never recorded as a former one.
#pragma once
#include "SAppReg.h"

namespace zk {

// The registry rows: KEEP_REG_KEY for each key that is there on the way from the key of a
// "Create" row with "Remove Key" down to the keys the "Create" rows write; RESTORE_REG_VALUE
// for each value a "Create" row writes over.
UninstallLines RegistryFormerLines(const InstallHost& host);
// The INI rows: RESTORE_INI_VALUE for each key a "Create" row writes over;
// REMOVE_EMPTY_INI_SECTION and REMOVE_EMPTY_INI_FILE for each section and file it makes.
UninstallLines IniFormerLines(const InstallHost& host);
// The ticked association rows: for a class key that is there, KEEP_REG_KEY for it and for the
// keys of its open command that are there, RESTORE_REG_VALUE for its description and command.
UninstallLines AssociationFormerLines(const InstallHost& host);
// The Open With verb (after the associations): KEEP_REG_KEY for each of its keys that another
// program made: there without the product's mark (and not the verb of an earlier installation's
// line), or kept by an earlier installation already.
UninstallLines OpenWithFormerLines(const InstallHost& host);
// An environment row about to be performed (expanded): RESTORE_ENVIRONMENT_VALUE when its
// "Create" replaces a variable that is there. PATH is edited item by item and needs none.
UninstallLines EnvironmentFormerLines(const InstallHost& host, const Text& expandedRow);

// The product's layer on a thing an expanded "Create" row is about to write (Layers.h), pushed
// before the change where the thing is there or has a record already: the record of what was
// there outlives the product that made it when another product writes over it. Where nothing
// is there and no record exists, the product's own script says it made the thing.
// A registry row's key gets the layers PushKeyLayers gives it.
void PushRegistryRowLayer(const InstallHost& host, const Text& expandedRow);
void PushIniRowLayer(const InstallHost& host, const Text& expandedRow);
void PushEnvironmentRowLayer(const InstallHost& host, const Text& expandedRow);

// Before a write of a registry key: the product's layer (REGKEY, found there) on each level on
// the way down to it that is there, is no shared key (IsProtectedRegistryKey) and is not the
// product's own, each after its WITHDRAW_LAYER line; below such a level, a layer that found
// nothing on the topmost key the write makes, where a REMOVE_EMPTY_REG_KEY line names it. So a
// key another product made stays while this one holds it, and goes with the last holder once
// empty. False when a line could not be written.
bool PushKeyLayers(const InstallHost& host, const Text& key);

} // namespace zk
