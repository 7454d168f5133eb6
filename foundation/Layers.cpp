#include "Layers.h"

#include <windows.h>

#include "FormerText.h"
#include "Handles.h"
#include "ThingNames.h"
#include "UtilPlusText.h"

#include <algorithm>

namespace zk {

const char LayerStoreKey[] = "Software\\Morvane\\Zelkon\\Layers";

namespace {

// The store's parents, top first; those the store makes are named in its "Made" value and go
// with it.
const char* const StoreParents[] = {"Software\\Morvane", "Software\\Morvane\\Zelkon"};
const char MadeValue[] = "Made";
constexpr int MaxProbes = 64;       // things of one hash: more is a damaged store
constexpr DWORD LockWaitMs = 60000; // a run holds the lock for one record's change

// One process at a time changes records: a wait on a machine-wide mutex. A holder that died
// leaves it abandoned, which hands it on.
// The mutex is opened once per process: its creation by name costs more than a record's change
// (an installation changes one per file it keeps aside).
class StoreLock {
  public:
    StoreLock() {
        static const UniqueHandle mutex(CreateMutexA(nullptr, FALSE, "ZelkonLayerStore"));
        mutex_ = mutex.get();
        if (!mutex_) return;
        const DWORD r = WaitForSingleObject(mutex_, LockWaitMs);
        held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    }
    ~StoreLock() {
        if (held_) ReleaseMutex(mutex_);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool Held() const { return held_; }

  private:
    HANDLE mutex_ = nullptr;
    bool held_ = false;
};

HKEY RootOf(const Text& thing) {
    return IsUserThing(thing) ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

bool ReadBinary(HKEY key, const Text& name, Text& data) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_BINARY)
        return false;
    data.assign(size, '\0');
    if (size == 0) return true;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                         &size) != ERROR_SUCCESS)
        return false;
    data.resize(size);
    return true;
}

LONG QueryValue(HKEY key, const Text& name) {
    return RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, nullptr);
}

bool HasValue(HKEY key, const Text& name) {
    return QueryValue(key, name) == ERROR_SUCCESS;
}

// Where the thing's record lies in the open store: its value name and the record (no layers
// when the name is a free one). False when the thing's every name is taken by others; `gone`
// when the store's key was deleted since it was opened.
bool FindRecord(HKEY store, const Text& thing, Text& name, LayerRecord& record,
                bool* gone = nullptr) {
    record = LayerRecord{thing, {}};
    for (int probe = 1; probe <= MaxProbes; ++probe) {
        name = LayerValueName(thing, probe);
        Text data;
        const LONG e = QueryValue(store, name);
        if (e == ERROR_KEY_DELETED && gone) {
            *gone = true;
            return false;
        }
        if (e != ERROR_SUCCESS) return true;
        LayerRecord found;
        if (ReadBinary(store, name, data) && ParseLayerRecord(data, found) &&
            IsSameThing(found.thing, thing)) {
            record.layers = std::move(found.layers);
            return true;
        }
    }
    return false;
}

bool KeyExists(HKEY root, const char* subkey) {
    UniqueKey key;
    return RegOpenKeyExA(root, subkey, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

bool IsEmptyKey(HKEY root, const char* subkey) {
    UniqueKey key;
    DWORD keys = 0, values = 0;
    return RegOpenKeyExA(root, subkey, 0, KEY_READ, key.put()) == ERROR_SUCCESS &&
           RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &keys, nullptr, nullptr, &values,
                            nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
           keys == 0 && values == 0;
}

// The store's key, made with the parents it lacks; those are named in its "Made" value.
bool CreateStore(HKEY root, UniqueKey& store) {
    Text made = "|";
    for (const char* parent : StoreParents)
        if (!KeyExists(root, parent)) made += Text(parent) + "|";
    const bool fresh = !KeyExists(root, LayerStoreKey);
    if (RegCreateKeyExA(root, LayerStoreKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                        store.put(), nullptr) != ERROR_SUCCESS)
        return false;
    if (!fresh) return true;
    return RegSetValueExA(store.get(), MadeValue, 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(made.c_str()),
                          static_cast<DWORD>(made.size() + 1)) == ERROR_SUCCESS;
}

// After the last record: the store's key goes, then the parents it made, each once empty.
void RemoveStoreIfEmpty(HKEY root, HKEY store) {
    DWORD keys = 0, values = 0;
    if (RegQueryInfoKeyA(store, nullptr, nullptr, nullptr, &keys, nullptr, nullptr, &values,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
        keys != 0 || values > 1 || (values == 1 && !HasValue(store, MadeValue)))
        return;
    Text made;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(store, MadeValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_SZ && size > 0) {
        made.assign(size, '\0');
        RegQueryValueExA(store, MadeValue, nullptr, &type, reinterpret_cast<BYTE*>(made.data()),
                         &size);
        made.resize(made.find('\0') == Text::npos ? made.size() : made.find('\0'));
    }
    if (RegDeleteKeyA(root, LayerStoreKey) != ERROR_SUCCESS) return;
    for (auto p = std::rbegin(StoreParents); p != std::rend(StoreParents); ++p)
        if (made.find("|" + Text(*p) + "|") != Text::npos && IsEmptyKey(root, *p))
            RegDeleteKeyA(root, *p);
}

bool SaveRecord(HKEY root, UniqueKey& store, const Text& name, const LayerRecord& record) {
    if (record.layers.empty()) {
        if (!store) return true; // nothing was stored
        const LONG e = RegDeleteValueA(store.get(), name.c_str());
        if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND) return false;
        RemoveStoreIfEmpty(root, store.get());
        return true;
    }
    if (!store && !CreateStore(root, store)) return false;
    const Text data = LayerRecordText(record);
    return RegSetValueExA(store.get(), name.c_str(), 0, REG_BINARY,
                          reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

// The store's key of each root, kept open from one change to the next: an installation changes
// a record per file it keeps aside, and the key's open and close cost as much as the change.
// Used only under the lock. Every deletion of the key happens under the lock too, so a key
// deleted since the last change answers the first query after the lock is taken
// (ERROR_KEY_DELETED) and is opened again then.
UniqueKey& KeptStore(HKEY root) {
    static UniqueKey user, machine;
    return root == HKEY_CURRENT_USER ? user : machine;
}

// The thing's record in the store of `root` (held open in `store` when the key is there).
bool ReadRecord(HKEY root, UniqueKey& store, const Text& thing, Text& name, LayerRecord& record) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!store) {
            const LONG opened =
                RegOpenKeyExA(root, LayerStoreKey, 0, KEY_READ | KEY_WRITE, store.put());
            if (opened == ERROR_FILE_NOT_FOUND) return true;
            if (opened != ERROR_SUCCESS) return false;
        }
        bool gone = false;
        if (FindRecord(store.get(), thing, name, record, &gone)) return true;
        if (!gone) return false;
        store.reset();
        name.clear();
    }
    return false;
}

} // namespace

bool ChangeLayers(const Text& thing, const std::function<bool(LayerRecord&)>& change) {
    return ChangeLayers(ThingName{thing, {}}, change);
}

bool ChangeLayers(const ThingName& thing, const std::function<bool(LayerRecord&)>& change) {
    StoreLock lock;
    const HKEY root = RootOf(thing.thing);
    UniqueKey& store = KeptStore(root);
    Text name;
    LayerRecord record{thing.thing, {}};
    bool readable = lock.Held() && ReadRecord(root, store, thing.thing, name, record);
    if (!readable) record = LayerRecord{thing.thing, {}};
    if (readable && name.empty()) name = LayerValueName(thing.thing, 1);
    // The record an earlier engine kept under the row's spelling: it goes with this change.
    const HKEY legacyRoot = RootOf(thing.legacy);
    Text legacyName;
    LayerRecord legacy{thing.legacy, {}};
    if (readable && record.layers.empty() && !thing.legacy.empty() &&
        ReadRecord(legacyRoot, KeptStore(legacyRoot), thing.legacy, legacyName, legacy) &&
        !legacy.layers.empty())
        record.layers = legacy.layers;
    else
        legacyName.clear();
    if (!change(record)) return readable;
    if (!readable || !SaveRecord(root, store, name, record)) return false;
    return legacyName.empty() ||
           SaveRecord(legacyRoot, KeptStore(legacyRoot), legacyName, LayerRecord{thing.legacy, {}});
}

LayerRecord LayersOf(const Text& thing) {
    UniqueKey store;
    Text name;
    LayerRecord record{thing, {}};
    if (RegOpenKeyExA(RootOf(thing), LayerStoreKey, 0, KEY_READ, store.put()) == ERROR_SUCCESS)
        FindRecord(store.get(), thing, name, record);
    return record;
}

LayerRecord LayersOf(const ThingName& thing) {
    LayerRecord record = LayersOf(thing.thing);
    if (record.layers.empty() && !thing.legacy.empty())
        record.layers = LayersOf(thing.legacy).layers;
    return record;
}

std::vector<LayerRecord> KeyLayersAtOrBelow(const Text& key) {
    std::vector<LayerRecord> found;
    const Text tops[] = {OneRegKey(key), CanonicalRegKey(key)};
    const auto atOrBelow = [&](const Text& k) {
        return std::any_of(std::begin(tops), std::end(tops), [&](const Text& top) {
            return IsSameRegKey(k, top) || IsBelowRegKey(k, top);
        });
    };
    // Both stores: a key of the current user's hive spelled from HKEY_USERS was kept by the
    // machine.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        UniqueKey store;
        if (RegOpenKeyExA(root, LayerStoreKey, 0, KEY_READ, store.put()) != ERROR_SUCCESS) continue;
        // Names first: a record read is no change, but another run may change the store
        // meanwhile.
        TextList names;
        for (DWORD i = 0;; ++i) {
            char name[256];
            DWORD size = sizeof name;
            if (RegEnumValueA(store.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            names.emplace_back(name, size);
        }
        for (const Text& name : names) {
            Text data, recordKey;
            LayerRecord r;
            if (ReadBinary(store.get(), name, data) && ParseLayerRecord(data, r) &&
                RegKeyOfThing(r.thing, recordKey) && atOrBelow(recordKey))
                found.push_back(std::move(r));
        }
    }
    return found;
}

} // namespace zk
