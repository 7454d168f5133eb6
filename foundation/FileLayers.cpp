#include "FileLayers.h"

#include <windows.h>

#include "Common.h"
#include "Handles.h"

namespace zk {

const char ProductFileState[] = "file";

namespace {

// Whatever a layer found at the target was the product's below it: a file is not told apart by
// its bytes, and found missing, the user took the product's away. So when a lower layer goes,
// what it found passes to the one above, and a file kept aside is never lost to a deletion.
bool SameFile(const Text&, const Text&) {
    return true;
}

void DeleteKept(const TextList& kept) {
    for (const Text& path : kept) {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
    }
}

} // namespace

Text FileLayerThing(const Text& path) {
    const Text canonical = CanonicalizePath(path);
    return FileThing(canonical.empty() ? path : canonical);
}

bool AnyLayersStored() {
    UniqueKey store;
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, LayerStoreKey, 0, KEY_READ, store.put()) ==
           ERROR_SUCCESS;
}

ScriptLayer FileScriptLayer(bool wrote, const Text& kept) {
    return {wrote, wrote ? kept : Text(), wrote ? ProductFileState : Text()};
}

bool PushFileLayer(const Text& owner, const Text& target, const Text& kept,
                   const ScriptLayer& script) {
    TextList discarded;
    const bool ok = ChangeLayers(FileLayerThing(target), [&](LayerRecord& r) {
        discarded = PushLayer(r, owner, kept, ProductFileState, script, SameFile);
        return true;
    });
    DeleteKept(discarded);
    return ok;
}

FileWithdrawal WithdrawFileLayer(const Text& owner, const Text& target, const ScriptLayer& script,
                                 const WithdrawalNotes& notes) {
    FileWithdrawal f;
    Withdrawal w;
    bool refused = false;
    f.ok = ChangeLayers(FileLayerThing(target), [&](LayerRecord& r) {
        f.recorded = !r.layers.empty() || EarlierWithdrawal(r, owner, notes, w);
        if (!f.recorded) return false;
        return WithdrawNoted(r, owner, ProductFileState, script, SameFile, notes, w, refused);
    });
    f.ok = f.ok && !refused;
    if (!f.recorded || !f.ok) return f;
    DeleteKept(w.discarded);
    f.putBack = w.putBack;
    f.state = w.state;
    return f;
}

} // namespace zk
