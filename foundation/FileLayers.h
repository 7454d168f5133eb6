// Files several products of this engine install under one name, on the machine's store of
// layers (Layers.h): a product that finds a file there keeps it aside and pushes its layer,
// so that whichever of them goes first, the file stays until the last and what was there
// before the first comes back. A layer's states: what it found is the path of the file kept
// aside ("" when nothing was there), what it wrote is the product's file. A product cannot
// tell files apart by their bytes: any kept file counts as a product's, and so does the
// target at the uninstallation, there or not, and the nothing a layer found above another's
// (a kept file is never lost because the user took the product's away: when a lower layer
// goes, what it found passes to the layer above it).
#pragma once
#include "Layers.h"

namespace zk {

// The state a product writes: its file at the target.
extern const char ProductFileState[];

// The record's thing of a file, by its canonical path.
Text FileLayerThing(const Text& path);
// True when the machine holds records of layers at all (the store is there): without them no
// file has one, and no lookup is needed.
bool AnyLayersStored();

// What the owner's own uninstall script says of the file: it removes it (wrote), and where it
// kept the file that was there ("" none).
ScriptLayer FileScriptLayer(bool wrote, const Text& kept);

// Install: the owner's layer pushed before its file comes (`kept`: where the file there goes,
// "" when nothing is there). Kept files no layer needs any more are deleted. False when the
// store could not be written.
bool PushFileLayer(const Text& owner, const Text& target, const Text& kept,
                   const ScriptLayer& script);

// Uninstall (or a run taken back) of the owner: its layer withdrawn, the kept files no layer
// needs deleted. `recorded`: the file has a record (else the script alone decides). putBack:
// the target is to hold `state` (a kept file's path; "": nothing). Without putBack the file
// at the target is another product's and stays.
struct FileWithdrawal {
    bool recorded = false;
    bool ok = true; // the store was read and written
    bool putBack = false;
    Text state;
};
// `notes`: an uninstall run again after a stop (LayersText.h); with an earlier run's withdrawal
// the answer is what that run decided, even where the record has gone since.
FileWithdrawal WithdrawFileLayer(const Text& owner, const Text& target, const ScriptLayer& script,
                                 const WithdrawalNotes& notes = {});

} // namespace zk
