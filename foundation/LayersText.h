// The layers of one thing that several products of this engine change (a registry value, an
// INI key, a variable, a file ...): which products wrote it, in the order they wrote it, each
// with what it found and what it wrote. A record outlives the product that made it, so that the
// uninstallation of any of them, in any order, puts back what was there before the first only
// where its own state still stands, and never touches what another product wrote since.
// Pure text (no windows.h); the machine's store of the records is Layers.h.
#pragma once
#include "Utils.h"

#include <functional>
#include <vector>

namespace zk {

using TextList = std::vector<Text>;

// A state of a thing as text; "" means that nothing is there. What a state holds is the
// caller's: a registry value's type and bytes, an INI line, a variable, a kept file's path ...
struct Layer {
    Text owner; // the product: the full path of its uninstall script
    Text below; // the state it found before its write
    Text own;   // the state it wrote
};

struct LayerRecord {
    Text thing;                // what the record is about (the Thing functions below)
    std::vector<Layer> layers; // bottom first; the top one's `own` is on the machine
};

// What a product's own uninstall script says of an earlier write of the thing, for a product
// the record does not hold (it wrote before any record existed): it wrote `own` over `below`.
struct ScriptLayer {
    bool wrote = false;
    Text below, own;
};

// Whether `found` (a state a layer found, or the machine's state now) is `own` (the state a
// layer wrote).
using SameState = std::function<bool(const Text& found, const Text& own)>;

// Install: `owner` writes `own` over `current`. Its layer goes on top, having found `current`;
// a layer of it lower down is taken out first, its `below` handed to the layer above it; an
// owner already on top changes only its `own` (it still found what it found first). With no
// layers and script.wrote, the thing is the owner's own (an earlier installation of it made
// it): nothing is recorded. Returns the states no layer needs any more.
TextList PushLayer(LayerRecord& r, const Text& owner, const Text& current, const Text& own,
                   const ScriptLayer& script, const SameState& same);

struct Withdrawal {
    bool putBack = false; // write `state` to the machine ("" : remove the thing)
    Text state;
    TextList discarded; // states no layer needs any more
};
// Uninstall of `owner`, the machine's state being `current`:
// - owner on top: its `below` goes back only where same(current, own) (its own state still
//   stands); else the machine stays as the user left it. The layer goes.
// - owner lower down: the layer above it, when it found the owner's state, now finds the
//   owner's `below`; the machine is not touched.
// - owner not in the record but script.wrote (it wrote before the record was made, so its
//   state is what the bottom layer found): the bottom layer now finds script.below.
// - no layers at all: script.below goes back where script.wrote and same(current,
//   script.own): one product alone, as its own script records it.
Withdrawal WithdrawLayer(LayerRecord& r, const Text& owner, const Text& current,
                         const ScriptLayer& script, const SameState& same);

// A withdrawal that a stopped uninstall comes to again. `earlier`, asked for an owner the record
// does not hold, tells whether an earlier run withdrew its layer, and fills in what that run
// decided: the record then stays as it is (its script's records must not act again as if no
// layer had been there). `decided` learns the withdrawal of an owner that held a layer before
// the record is saved; false keeps the record as it was.
struct WithdrawalNotes {
    std::function<bool(Withdrawal&)> earlier;
    std::function<bool(const Withdrawal&)> decided;
};
// An earlier run withdrew the owner's layer (w: what it decided).
bool EarlierWithdrawal(const LayerRecord& r, const Text& owner, const WithdrawalNotes& notes,
                       Withdrawal& w);
// WithdrawLayer behind the notes; false when the record is to stay as it was (an earlier run's
// withdrawal, or one `decided` refused: then `refused` is set).
bool WithdrawNoted(LayerRecord& r, const Text& owner, const Text& current,
                   const ScriptLayer& script, const SameState& same, const WithdrawalNotes& notes,
                   Withdrawal& w, bool& refused);

// The index of the owner's layer (owners compared ignoring case); -1 when it has none.
int LayerIndexOf(const LayerRecord& r, const Text& owner);
// A product other than `owner` has a layer in the record.
bool HeldByAnother(const LayerRecord& r, const Text& owner);

// --- Things: one text per thing, "KIND|part|part...", compared ignoring case. The parts are
// taken as given: the one name of a thing on the machine is ThingNames.h's. ---
Text Thing(const Text& kind, const TextList& parts);
// A RegistryPath as one text however it is spelled: the full root name (a subkey of the current
// user without one), the subkey's names joined by single backslashes.
Text CanonicalRegKey(const Text& key);
Text RegKeyThing(const Text& key);                                        // "REGKEY|key"
Text RegValueThing(const Text& key, const Text& valueName);               // "REG|key|name"
Text IniKeyThing(const Text& file, const Text& section, const Text& key); // "INI|f|s|k"
Text IniFileThing(const Text& file);                                      // "INIFILE|f"
Text IniSectionThing(const Text& file, const Text& section);              // "INISECTION|f|s"
Text EnvThing(const Text& name, bool system);                             // "ENV|S|n", "ENV|U|n"
Text FileThing(const Text& path);                                         // "FILE|path"

// A thing by its one name, and the name a record of it may lie under from an engine that keyed
// records by the spelling of the row ("" when the two are one): the store finds it there too.
struct ThingName {
    Text thing, legacy;
};

// What a machine answers about the keys a RegistryPath may reach through (ThingNames.h asks).
struct RegKeyAliases {
    Text userHive;      // the current user's hive under HKEY_USERS: HKEY_CURRENT_USER
    bool wow64 = false; // a 32-bit program on 64-bit Windows: Software\Wow6432Node is Software
    // False when the key is not there; else `target` is the key it links to ("" for none).
    std::function<bool(const Text& key, Text& target)> linkOf;
    // Whether HKEY_CLASSES_ROOT\<subkey> is the user's class rather than the machine's.
    std::function<bool(const Text& subkey)> userClass;
};
// The key a RegistryPath reaches, in CanonicalRegKey's spelling: HKEY_CLASSES_ROOT as the
// user's or the machine's Software\Classes, HKEY_CURRENT_CONFIG as the machine's current
// hardware profile, the current user's hive (and its classes) under HKEY_USERS as
// HKEY_CURRENT_USER, the 32-bit view of WOW64 as the key itself, every link on the way
// followed (a bounded number of times).
Text ReachedRegKey(const Text& key, const RegKeyAliases& machine);
// The key a "REGKEY|key" thing names; false for any other thing.
bool RegKeyOfThing(const Text& thing, Text& key);
// A thing of the current user (a key of HKEY_CURRENT_USER, a variable of the user): its record
// is kept in that user's part of the registry.
bool IsUserThing(const Text& thing);

// A record as the store keeps it, and read back; false for a text that is no whole record.
Text LayerRecordText(const LayerRecord& r);
bool ParseLayerRecord(const Text& text, LayerRecord& r);
// The name a thing's record is stored under: a hash of the thing ignoring case, 16 hex digits,
// then "_2", "_3" ... for the probe-th thing of the same hash.
Text LayerValueName(const Text& thing, int probe);
bool IsSameThing(const Text& a, const Text& b);

} // namespace zk
