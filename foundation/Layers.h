// The machine's store of layer records (LayersText.h): one record per thing that products of
// this engine have written over one another, kept in the registry under
// Software\Morvane\Zelkon\Layers of HKEY_CURRENT_USER for the user's things and of
// HKEY_LOCAL_MACHINE for all others. The store's keys go with its last record, where it made
// them, so that a machine without products of this engine holds nothing of it.
#pragma once
#include "LayersText.h"

namespace zk {

// Loads the thing's record (no layers when there is none), lets `change` decide and act on the
// machine, and saves what `change` left (no layers: the record goes), all under one lock of
// the machine, so that two runs never interleave on a record. `change` returns false to leave
// the record as it was. False when the store could not be written, or read (then `change` has
// seen no layers).
bool ChangeLayers(const Text& thing, const std::function<bool(LayerRecord&)>& change);
// The same by a thing's one name (ThingNames.h): where the store holds nothing under it, a
// record kept under the legacy name is the thing's, and moves to the one name with the change.
bool ChangeLayers(const ThingName& name, const std::function<bool(LayerRecord&)>& change);
// The record as it stands (no layers when there is none).
LayerRecord LayersOf(const Text& thing);
LayerRecord LayersOf(const ThingName& name);
// The records of the registry key and of the keys below it (REGKEY things), as they stand: the
// key it reaches (OneRegKey) and the key as spelled, for records an earlier engine kept.
std::vector<LayerRecord> KeyLayersAtOrBelow(const Text& key);

// The store's key below its root, for tests and traces.
extern const char LayerStoreKey[];

} // namespace zk
