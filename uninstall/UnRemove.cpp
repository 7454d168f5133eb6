#include "UnRemove.h"

#include "Common.h"
#include "FileLayers.h"
#include "Files.h"
#include "Handles.h"
#include "KeptNameText.h"
#include "ProductIdentity.h"
#include "LayerStates.h"
#include "RegOp.h"
#include "RegSvr.h"
#include "SysLibs.h"
#include "ThingNames.h"
#include "U_DEBUG0.h"
#include "UtilPlus.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace zk {

namespace {

DWORD AttributesOf(const Text& path) {
    return GetFileAttributesA(path.c_str());
}

bool IsSameFolder(const Text& a, const Text& b) {
    return !b.empty() && TextEquals(a, b);
}

bool RemoveTreeKeeping(const ProtectionLists& p, const Text& dir);

bool IsDots(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Removes what may go of one entry of a folder that holds a protected one; true when all of
// it went.
bool RemoveEntryKeeping(const ProtectionLists& p, const Text& path, DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return RemoveTreeKeeping(p, path);
    if (!IsFileRemovable(p, path)) return true;
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(path.c_str()) != 0;
}

// The folder with its contents, except DONT_REMOVE_DIR subtrees and the folders on the way
// to them; true when everything else went. Links go by themselves (DeleteTree), never with
// what they point to; a link on the way to a protected folder stays.
bool RemoveTreeKeeping(const ProtectionLists& p, const Text& dir) {
    if (IsInProtectedDir(p, dir)) return true;
    if (!HoldsProtectedDir(p, dir)) return DeleteTree(dir, true);
    if (AttributesOf(dir) & FILE_ATTRIBUTE_REPARSE_POINT) return true;
    bool all = true;
    WIN32_FIND_DATAA fd;
    UniqueFind find(FindFirstFileA((dir + "\\*").c_str(), &fd));
    if (find) {
        do {
            if (!IsDots(fd.cFileName))
                all = RemoveEntryKeeping(p, dir + "\\" + fd.cFileName, fd.dwFileAttributes) && all;
        } while (FindNextFileA(find.get(), &fd));
    }
    return all;
}

// True when a folder above the path is a link: a tree named through it lies elsewhere.
bool PassesThroughLink(const Text& path) {
    for (size_t cut = LastCharOf(path, "\\"); cut != Text::npos && cut > 2;
         cut = LastCharOf(path.substr(0, cut), "\\")) {
        const DWORD a = AttributesOf(path.substr(0, cut));
        if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    }
    return false;
}

// The path with the links above its last component resolved, canonical; "" when that cannot
// be done (no such folder, or a system without GetFinalPathNameByHandleA).
Text ResolveLinksAbove(const Text& path) {
    const size_t cut = LastCharOf(path, "\\");
    if (cut == Text::npos || cut < 2) return {};
    using FinalPathFn = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
    static const auto finalPath = KernelProc<FinalPathFn>("GetFinalPathNameByHandleA");
    if (!finalPath) return {};
    UniqueFile parent(CreateFileA(path.substr(0, cut).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!parent) return {};
    char buffer[MAX_PATH * 2];
    const DWORD n = finalPath(parent.get(), buffer, sizeof buffer, 0);
    if (n == 0 || n >= sizeof buffer) return {};
    Text real(buffer, n);
    if (StartsText("\\\\?\\UNC\\", real))
        real = "\\\\" + real.substr(8);
    else if (StartsText("\\\\?\\", real))
        real = real.substr(4);
    return CanonicalizePath(real + path.substr(cut));
}

// The path itself, or its real form when it is named through a link.
Text RealPathOf(const Text& path) {
    if (!PassesThroughLink(path)) return path;
    const Text real = ResolveLinksAbove(path);
    return real.empty() ? path : real;
}

Text ErrorReason(const Text& what) {
    return what + " failed, error " + IntToStr(GetLastError());
}

ItemResult Refused(const char* why) {
    return {true, true, Text("refused: ") + why};
}

constexpr UINT kFontChangeWaitMs = 1000;

constexpr int kUninstallMode = 0;

ItemResult RowResult(bool ok) {
    return {ok, true, ok ? "undone" : "failed"};
}

ItemResult Restored(bool ok, const char* what) {
    return {ok, true, ok ? what : "failed to put back what was there"};
}

// The notes of a withdrawal in the run's journal: an earlier run's found there (`replay` takes
// what it decided), this run's withdrawal noted with what it decides before the record is saved.
// `withState`: the state decided is noted too (a kept file's path, which holds no "|").
WithdrawalNotes LayerNotes(const RemovalContext& ctx, const Text& thing,
                           const std::function<bool(Withdrawal&)>& replay, bool withState) {
    if (!ctx.journal) return {};
    RunJournal& journal = *ctx.journal;
    return {[&journal, thing, replay](Withdrawal& w) {
                const EarlierRun::LayerDone* done = journal.Earlier().Layer(thing);
                if (!done) return false;
                w.putBack = done->putBack;
                w.state = done->state;
                return replay(w);
            },
            [&journal, thing, withState](const Withdrawal& w) {
                return journal.Note(LayerDoneLine(thing, w.putBack, withState ? w.state : Text()));
            }};
}

// The product's layer of a thing withdrawn (Layers.h), the state it leaves put on the machine
// within the record's lock: what the product found comes back only where its own state still
// stands, and a product that wrote over it since finds that in its layer instead.
// Puts a state on the machine and says what it did (or why it failed, when it can tell).
using PutState = std::function<bool(const Text& state, Text& why)>;

ItemResult WithdrawOwnLayer(
    const RemovalContext& ctx, const ThingName& thing, const Text& current,
    const ScriptLayer& script, const SameState& same, const PutState& put,
    const Text& leftWhy = "changed since by the user or another product: left as it is") {
    Withdrawal w;
    bool putOk = true, earlier = false, refused = false;
    Text why;
    // What the withdrawal put on the machine is there once the record is saved: a run that
    // finds its layer gone needs only that the earlier run withdrew it.
    const WithdrawalNotes notes = LayerNotes(
        ctx, thing.thing, [&](Withdrawal&) { return earlier = true; }, false);
    const bool stored = ChangeLayers(thing, [&](LayerRecord& r) {
        if (!WithdrawNoted(r, ctx.owner, current, script, same, notes, w, refused)) return false;
        if (w.putBack) putOk = put(w.state, why);
        return true;
    });
    if (earlier) return {true, true, "withdrawn by the earlier run"};
    if (refused) return {false, true, "the uninstall's note cannot be written, kept"};
    if (!putOk) return {false, true, why.empty() ? "failed to put back what was there" : why};
    if (!stored) return {false, true, "its layer record cannot be written"};
    if (!w.putBack) return {true, true, leftWhy};
    return {true, true, why};
}

// A value's put: deleted, or what was there back.
PutState PutValue(const std::function<bool(const Text&)>& put) {
    return [put](const Text& state, Text& why) {
        if (!put(state)) return false;
        why = state.empty() ? "deleted" : "former value back";
        return true;
    };
}

// The key, when nothing is in it.
bool DeleteKeyIfEmpty(const Text& key, Text& why) {
    HKEY root = nullptr;
    Text subkey;
    SplitRegPath(key, root, subkey);
    UniqueKey open;
    LONG e = RegOpenKeyExA(root, subkey.c_str(), 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS,
                           open.put());
    why = "not found";
    if (e == ERROR_FILE_NOT_FOUND) return true;
    why = "open failed, error " + IntToStr(e);
    if (e != ERROR_SUCCESS) return false;
    DWORD keys = 0, values = 0;
    e = RegQueryInfoKeyA(open.get(), nullptr, nullptr, nullptr, &keys, nullptr, nullptr, &values,
                         nullptr, nullptr, nullptr, nullptr);
    why = "query failed, error " + IntToStr(e);
    if (e != ERROR_SUCCESS) return false;
    why = "not empty, kept";
    if (keys || values) return true;
    open.reset();
    e = RegDeleteKeyA(root, subkey.c_str());
    why = "delete failed, error " + IntToStr(e);
    if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND) return false;
    why = "deleted";
    return true;
}

// The product's layer on a registry key withdrawn (`made`: its script made the key): where
// the product was the last to hold a key that was not there before, the key goes once empty.
ItemResult WithdrawKeyLayer(const RemovalContext& ctx, const Text& key, bool made) {
    const Text current = RegKeyState(key);
    const auto put = [&](const Text& state, Text& why) {
        if (state.empty()) return DeleteKeyIfEmpty(key, why);
        why = "there before, kept";
        return true;
    };
    return WithdrawOwnLayer(ctx, RegKeyThingOf(key), current,
                            {made, {}, made ? ThereState : Text()}, SameThereState, put,
                            current.empty() ? "not found" : "another product holds it, kept");
}

// The keys at or below `key` that another product holds a layer on (as their records name
// them: an earlier engine's by the spelling of its row).
TextList KeysHeldByOthers(const RemovalContext& ctx, const Text& key) {
    TextList held;
    for (const LayerRecord& r : KeyLayersAtOrBelow(key))
        if (Text k; HeldByAnother(r, ctx.owner) && RegKeyOfThing(r.thing, k)) held.push_back(k);
    return held;
}

// Judged by the keys reached.
bool HoldsAny(const TextList& held, const Text& key) {
    const Text k = OneRegKey(key);
    return std::any_of(held.begin(), held.end(), [&](const Text& h) {
        const Text one = OneRegKey(h);
        return IsSameRegKey(one, k) || IsBelowRegKey(one, k);
    });
}

// Keys the product made, held by others: each layer that found one there now finds it was not,
// its maker being gone (WithdrawLayer's rule for a product the record does not hold). A record
// that holds the product too is its own line's to withdraw.
void HandOnMade(const RemovalContext& ctx, const TextList& held) {
    for (const Text& key : held)
        ChangeLayers(RegKeyThingOf(key), [&](LayerRecord& r) {
            if (LayerIndexOf(r, ctx.owner) >= 0) return false;
            WithdrawLayer(r, ctx.owner, ThereState, {true, {}, ThereState}, SameThereState);
            return true;
        });
}

// The subkeys of a key that no held key is in or below, whole; the others gone through alike.
bool TakeSubkeysNotHeld(const Text& key, const TextList& held) {
    bool ok = true;
    for (const Text& name : SubkeysOf(key)) {
        const Text sub = key + "\\" + name;
        ok = (HoldsAny(held, sub) ? TakeSubkeysNotHeld(sub, held) : DeleteRegKey(sub)) && ok;
    }
    return ok;
}

// A value a "Create" row wrote, withdrawn by its layer; the script's record of what was there
// is its layer where the machine's store has none.
ItemResult TakeRowValue(const RemovalContext& ctx, const Text& row) {
    const Text key = ListItem(row, 0), name = ListItem(row, 1);
    const Text own = RegRowState(row);
    if (own.empty()) return RowResult(TakeRegValue(ctx.former, key, name)); // it wrote none
    const FormerRegValue* was = ctx.former.RegValue(key, name);
    return WithdrawOwnLayer(
        ctx, RegValueThingOf(key, name), RegValueState(key, name),
        {true, was ? RegValueState(*was) : Text(), own}, SameRegState,
        PutValue([&](const Text& state) { return PutRegValueState(key, name, state); }));
}

// The values the script's "Create" rows wrote at or below a key.
bool TakeRowValuesIn(const RemovalContext& ctx, const Text& key) {
    bool ok = true;
    for (const Text& item : ctx.registryRows) {
        const Text row = ExpandFolderMacros(item, "\\");
        if (RegistryOpActionOf(RowAction(row, 3, 1)) == RegistryOpAction::Create &&
            !RegKeyLevels(key, ListItem(row, 0)).empty())
            ok = TakeRowValue(ctx, row).success && ok;
    }
    return ok;
}

// A key the product made, taken by a "Remove Key": whole, unless another product holds a
// layer on it or below it. Then only the values the rows wrote in it and the subkeys nobody
// else holds go, and the others' layers learn that the key's maker is gone, so that the last
// of them takes it once empty.
ItemResult TakeMadeKey(const RemovalContext& ctx, const Text& key) {
    const TextList held = KeysHeldByOthers(ctx, key);
    if (held.empty())
        return DeleteRegKey(key) ? ItemResult{true, true, "deleted"}
                                 : ItemResult{false, true, "delete failed"};
    bool ok = TakeRowValuesIn(ctx, key);
    ok = TakeSubkeysNotHeld(key, held) && ok;
    HandOnMade(ctx, held);
    return {ok, true,
            ok ? "another product holds it: only the product's own taken"
               : "another product holds it: not all of the product's own taken"};
}

// What the script's "Create" rows wrote into a key that was there before the installation:
// their values (the former data back where there was some and the row's value still stands),
// and below the key the first level on their way that was not there, as a key the product made.
bool TakeRowsFrom(const RemovalContext& ctx, const Text& key) {
    bool ok = true;
    for (const Text& item : ctx.registryRows) {
        const Text row = ExpandFolderMacros(item, "\\");
        if (RegistryOpActionOf(RowAction(row, 3, 1)) != RegistryOpAction::Create) continue;
        const TextList levels = RegKeyLevels(key, ListItem(row, 0));
        if (levels.empty()) continue;
        const auto made = std::find_if(levels.begin() + 1, levels.end(), [&](const Text& level) {
            return !ctx.former.KeyWasThere(level);
        });
        ok =
            (made == levels.end() ? TakeRowValue(ctx, row) : TakeMadeKey(ctx, *made)).success && ok;
    }
    return ok;
}

enum class SharedCount { None, Found, Unreadable };

// The file's count as the decrement will see it, told apart from a count that is there but
// cannot be read (another type, no access): such a file must stay and the item fail.
SharedCount ReadSharedCount(const Text& file, uint32_t& count) {
    HKEY root = nullptr;
    Text subkey;
    SplitRegPath(SharedDllsKey, root, subkey);
    UniqueKey key;
    LONG e = RegOpenKeyExA(root, subkey.c_str(), 0, KEY_QUERY_VALUE, key.put());
    if (e == ERROR_FILE_NOT_FOUND) return SharedCount::None;
    if (e != ERROR_SUCCESS) return SharedCount::Unreadable;
    DWORD type = 0, size = sizeof count;
    e = RegQueryValueExA(key.get(), file.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&count),
                         &size);
    if (e == ERROR_FILE_NOT_FOUND) return SharedCount::None;
    if (e != ERROR_SUCCESS || type != REG_DWORD || size != sizeof count)
        return SharedCount::Unreadable;
    return SharedCount::Found;
}

// Each entry canonical, and in its real form too when it is named through a link: a removal
// through a link works on real paths.
TextList CanonicalEntries(const TextList& entries) {
    TextList canonical;
    for (const Text& e : entries) {
        Text c = CanonicalizePath(e);
        if (c.empty()) continue;
        canonical.push_back(c);
        const Text real = RealPathOf(c);
        if (!TextEquals(real, c)) canonical.push_back(real);
    }
    return canonical;
}

// The count a shared file starts the run with, as its REMOVE_SHARED_FILE item finds it: under
// the script's spelling first, then the canonical one; `name` comes back as the one used.
SharedCount StartCount(Text& name, const Text& file, uint32_t& count) {
    SharedCount found = ReadSharedCount(name, count);
    if (found == SharedCount::None && name != file) found = ReadSharedCount(name = file, count);
    return found;
}

bool IsSharedItem(const RemovalContext& ctx, const Text& file) {
    return std::any_of(ctx.sharedFiles.begin(), ctx.sharedFiles.end(),
                       [&](const auto& shared) { return TextEquals(shared.first, file); });
}

// True (with the reason) when the file is one of the run's shared files and stays for other
// products: its count does not reach 0 with this run's items, or it has none to reach it.
bool StaysShared(const RemovalContext& ctx, const Text& file, Text& why) {
    const Text* spelling = nullptr;
    uint32_t items = 0;
    for (const auto& [canonical, raw] : ctx.sharedFiles) {
        if (!TextEquals(canonical, file)) continue;
        if (!spelling) spelling = &raw;
        ++items;
    }
    if (!spelling) return false;
    if (ctx.journal && ctx.journal->Earlier().SharedCountOf(file)) {
        why = "its count lowered by the earlier run, which handled it";
        return true;
    }
    uint32_t count = 0;
    Text name = *spelling;
    switch (StartCount(name, file, count)) {
    case SharedCount::None:
        why = "shared without a count: stays, kept registered";
        return true;
    case SharedCount::Unreadable:
        why = "shared count unreadable: stays, kept registered";
        return true;
    case SharedCount::Found:
        break;
    }
    if (count <= items) return false;
    why = "shared count " + IntToStr(count) + ": still used by others, kept registered";
    return true;
}

// The first of the kept names whose file is there, "" when none is.
Text KeptThere(const TextList& kept) {
    for (const Text& k : kept)
        if (IsExistingFile(CanonicalizePath(k))) return k;
    return {};
}

// The first of the kept names whose file is there, else the first.
Text FirstThere(const TextList& kept) {
    const Text there = KeptThere(kept);
    return there.empty() && !kept.empty() ? kept.front() : there;
}

ItemResult DeleteProductFile(const Text& file) {
    if (!IsExistingFile(file)) return {true, true, "not found"};
    if (!DeleteFileA(file.c_str())) return {false, true, ErrorReason("delete")};
    return {true, true, "deleted"};
}

// The kept names the file was moved to: a move this run took out of the next start's renames
// never happened (whatever lies under that name now is someone else's).
TextList MovedTo(const RemovalContext& ctx, const Text& file, const TextList& keptNames) {
    TextList moved;
    for (const Text& kept : keptNames) {
        const bool pending = std::any_of(
            ctx.renamesTaken.begin(), ctx.renamesTaken.end(), [&](const PendingRename& r) {
                return TextEquals(r.from, file) && TextEquals(NamePart(r.to), NamePart(kept));
            });
        if (!pending) moved.push_back(kept);
    }
    return moved;
}

bool IsInUse(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED;
}

// The product's file in use: deleted at the next start, and the kept one renamed back after
// it, in that order (a failed deletion then leaves the kept file where it is). Where that
// cannot be arranged the kept file stays, and so does all the uninstall needs to run again.
ItemResult PutBackAtRestart(const RemovalContext& ctx, const Text& file, const Text& from) {
    const bool queued = IsWinNT() &&
                        MoveFileExA(file.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) &&
                        MoveFileExA(from.c_str(), file.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT);
    if (queued) {
        ItemResult r{true, true, "in use: deleted at the next start, then " + from + " put back"};
        r.atRestart = true;
        return r;
    }
    if (ctx.journal) ctx.journal->OweRerun();
    return {false, true,
            ErrorReason("in use, and its put-back at the next start") + ": " + from +
                " kept for the uninstall run again"};
}

// Where the file that was there comes back: the target, under the name its record gives as it
// stood on the disk (the product may spell it in another case).
Text PutBackPath(const RemovalContext& ctx, const Text& file) {
    const Text name = NamePart(ctx.former.KeptTargetOf(file));
    return !name.empty() && TextEquals(name, NamePart(file)) ? FolderPart(file) + name : file;
}

// The product's file goes and the one that was there comes back under its name. When none of
// its kept names is there, it was never moved (the run ended first, or it was in use and its
// replacement waits for a restart): the target is still the file that was there and stays.
ItemResult TakeAndPutBack(const RemovalContext& ctx, const Text& file, const TextList& keptNames) {
    const Text kept = KeptThere(MovedTo(ctx, file, keptNames));
    if (kept.empty()) {
        // Or its kept file was deleted since: the engine cannot tell it any more.
        TraceLine("No kept file of " + file + " is there: the file there stays");
        return {true, true, "the file that was there never moved: kept"};
    }
    const Text from = CanonicalizePath(kept), target = PutBackPath(ctx, file);
    if (IsExistingFile(target) && !DeleteFileA(target.c_str())) {
        if (IsInUse(GetLastError())) return PutBackAtRestart(ctx, target, from);
        return {false, true, ErrorReason("delete")};
    }
    if (!MoveFileExA(from.c_str(), target.c_str(), 0))
        return {false, true, ErrorReason("put back " + from)};
    return {true, true, "deleted, the file that was there put back from " + from};
}

} // namespace

RemovalContext MakeRemovalContext(const UninstallWorkLists& lists, const Text& ownPath) {
    RemovalContext ctx;
    ctx.protection = MakeProtectionLists(CanonicalEntries(lists[WorkList::DontRemoveDir]),
                                         CanonicalEntries(lists[WorkList::DontRemoveJustDir]),
                                         CanonicalEntries(lists[WorkList::AvoidErrRemoveDir]));
    for (const Text& item : lists[WorkList::SharedFile]) {
        const Text canonical = CanonicalizePath(item);
        if (!canonical.empty()) ctx.sharedFiles.emplace_back(canonical, Trim(item));
    }
    ctx.ownPath = CanonicalizePath(ownPath);
    const size_t cut = LastCharOf(ctx.ownPath, "\\");
    if (cut != Text::npos) ctx.ownDir = ctx.ownPath.substr(0, cut == 2 ? 3 : cut);
    ctx.ownRealDir = ctx.ownDir.empty() ? Text() : RealPathOf(ctx.ownDir);
    ctx.former = FormerStateOf(lists);
    ctx.layersStored = AnyLayersStored();
    // The kept files by their targets' canonical paths too, as the file handlers ask.
    FormerFile kept;
    for (const Text& row : lists[WorkList::RestoreFile]) {
        if (!ParseFormerFile(row, kept)) continue;
        const Text canonical = CanonicalizePath(kept.target);
        if (!canonical.empty() && canonical != kept.target)
            ctx.former.Add(FormerFile{canonical, kept.kept});
    }
    ctx.registryRows = lists[WorkList::RegistryOp];
    // Judged before any key goes: the record's entry is gone once the entry's item is handled.
    for (const Text& item : lists[WorkList::RegKey]) {
        const Text key = Trim(item), name = EntryNameOfKey(key);
        Text named;
        if (!name.empty() &&
            OwnerOfEntry(EntryKeyOf(name), ctx.ownPath, &named) == EntryOwner::Another)
            ctx.othersEntries.emplace(RegKeyId(key), named);
    }
    ctx.owner = LayerOwner(ScriptPathOfEngine(ctx.ownPath));
    ctx.ownScript = CanonicalizePath(ScriptPathOfEngine(ctx.ownPath));
    return ctx;
}

namespace {

// The names a record gives for the file's kept one that the engine could have chosen itself:
// in the file's folder, of the kept-name form. Any other (a line another program added to the
// script, say) would move a file that is not the product's onto its path: refused and traced.
TextList OwnKeptNames(const Text& item, const Text& file, const TextList& names) {
    TextList own;
    for (const Text& kept : names) {
        if (IsKeptNameOf(file, CanonicalizePath(kept)) || IsKeptNameOf(Trim(item), Trim(kept)))
            own.push_back(kept);
        else
            TraceLine("RESTORE_FILE(|" + file + "|" + kept +
                      "|) refused: not a name the engine keeps a file under beside it");
    }
    return own;
}

// Whether the file may have a record of layers: the store is there, or a stopped run noted its
// withdrawal (the store may have gone with that record).
bool MayBeLayered(const RemovalContext& ctx, const Text& file) {
    return ctx.layersStored || (ctx.journal && !ctx.journal->Earlier().layers.empty() &&
                                ctx.journal->Earlier().Layer(FileLayerThing(file)));
}

// A file with a kept one or a layer: the product's taken, what was there back (or left as it
// is). `layered`: it had either (a run again must not do it twice).
ItemResult TakeLayeredFile(const RemovalContext& ctx, const Text& item, const Text& file,
                           const TextList& kept, bool& layered) {
    layered = !kept.empty();
    if (MayBeLayered(ctx, file)) {
        const FileWithdrawal w = WithdrawFileLayer(
            ScriptPathOfEngine(ctx.ownPath), file, FileScriptLayer(true, FirstThere(kept)),
            LayerNotes(
                ctx, FileLayerThing(file), [](Withdrawal&) { return true; }, true));
        layered = layered || w.recorded;
        if (w.recorded && !w.ok) return {false, true, "layers of the file not written, kept"};
        if (w.recorded && !w.putBack) return {true, true, "another product's layer on it: stays"};
        if (w.recorded && !w.state.empty())
            return TakeAndPutBack(ctx, file, OwnKeptNames(item, file, {w.state}));
        if (w.recorded) return DeleteProductFile(file);
    }
    if (!kept.empty()) return TakeAndPutBack(ctx, file, kept);
    return DeleteProductFile(file);
}

} // namespace

ItemResult RemoveFileItem(const RemovalContext& ctx, const Text& item) {
    const Text file = CanonicalizePath(item);
    if (file.empty()) return Refused("not a full path");
    if (!IsFileRemovable(ctx.protection, file)) return {true, false, "kept: DONT_REMOVE_DIR"};
    if (TextEquals(file, ctx.ownPath)) return {true, true, "left for the self-deletion"};
    if (TextEquals(file, ctx.ownScript)) return {true, true, "left for the end of the run"};
    // Also named as shared (an upgrade found it counted by another product): its count decides.
    if (IsSharedItem(ctx, file)) return {true, true, "shared: goes with its count"};
    const TextList kept = OwnKeptNames(item, file, ctx.former.KeptFilesOf(file));
    if (kept.empty() && !MayBeLayered(ctx, file)) return DeleteProductFile(file);
    // Put back by a run that was stopped: its kept name may be another's by now.
    if (ctx.journal && ctx.journal->Earlier().FileDone(file))
        return {true, true, "done by the earlier run"};
    bool layered = false;
    ItemResult r = TakeLayeredFile(ctx, item, file, kept, layered);
    if (r.success && layered && ctx.journal && !ctx.journal->Note(FileDoneLine(file)))
        r.reason += " (not noted)";
    return r;
}

ItemResult ClearReadOnlyItem(const RemovalContext&, const Text& item) {
    const Text file = CanonicalizePath(item);
    if (file.empty()) return {true, false, "refused: not a full path"};
    if (!IsExistingFile(file)) return {true, false, "not found"};
    if (!SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL))
        return {true, false, ErrorReason("clear attributes")};
    return {true, false, "attributes cleared"};
}

namespace {

// A COM server or font that a stopped run already took out: its registration or resource is
// gone, and a second try would only fail.
bool DoneEarlier(const RemovalContext& ctx, bool (EarlierRun::*done)(const Text&) const,
                 const Text& file) {
    return ctx.journal && (ctx.journal->Earlier().*done)(file);
}

// The item done, noted for a run again after a stop.
ItemResult NotedDone(const RemovalContext& ctx, const Text& line, const char* what) {
    if (ctx.journal) ctx.journal->Note(line);
    return {true, true, what};
}

} // namespace

ItemResult RemoveFontItem(const RemovalContext& ctx, const Text& item) {
    const Text file = CanonicalizePath(item);
    if (file.empty()) return Refused("not a full path");
    if (!IsExistingFile(file)) return {true, true, "not found"};
    if (DoneEarlier(ctx, &EarlierRun::FontDone, file))
        return {true, true, "removed by the earlier run"};
    if (Text why; StaysShared(ctx, file, why)) return {true, true, why};
    if (!RemoveFontResourceA(file.c_str())) return {false, true, ErrorReason("remove font")};
    // A hung top-level window must not hold the run: each one gets a second at most.
    SendMessageTimeoutA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, kFontChangeWaitMs,
                        nullptr);
    return NotedDone(ctx, FontDoneLine(file), "font removed");
}

namespace {

// A shared file whose count a stopped run lowered to `lowered`: never lowered again; at 0 the
// file goes, unless a count came back since (another product counts it now).
ItemResult FinishLowered(const Text& item, const Text& file, unsigned lowered) {
    if (lowered > 0) return {true, true, "count lowered by the earlier run, kept"};
    uint32_t count = 0;
    Text name = Trim(item);
    if (StartCount(name, file, count) != SharedCount::None)
        return {true, true, "counted again since the earlier run, kept"};
    return DeleteProductFile(file);
}

} // namespace

ItemResult RemoveSharedFileItem(const RemovalContext& ctx, const Text& item) {
    const Text file = CanonicalizePath(item);
    if (file.empty()) return Refused("not a full path");
    if (const unsigned* lowered =
            ctx.journal ? ctx.journal->Earlier().SharedCountOf(file) : nullptr)
        return FinishLowered(item, file, *lowered);
    if (!IsExistingFile(file)) return {true, true, "not found, count kept"};
    // The install counted the file under the script's spelling (an 8.3 name, "/"), which the
    // canonical form need not match: that one first.
    uint32_t count = 0;
    Text name = Trim(item);
    switch (StartCount(name, file, count)) {
    case SharedCount::None:
        return {true, true, "no shared count, kept"};
    case SharedCount::Unreadable:
        return {false, true, "shared count unreadable, kept"};
    case SharedCount::Found:
        break;
    }
    // Noted before the count goes down: a run stopped in between leaves the count one too high
    // (the file stays for good), never lowers it twice (another product's file would go).
    const uint32_t expected = count > 0 ? count - 1 : 0;
    if (ctx.journal && !ctx.journal->Note(SharedDoneLine(file, expected)))
        return {false, true, "the uninstall's note cannot be written, count kept"};
    // The decrement tells a failed write only by its "no count" answer, which a count of 101
    // gives as well: what is stored afterwards decides.
    DecrementSharedDllCount(name);
    uint32_t left = 0;
    const SharedCount after = ReadSharedCount(name, left);
    if (expected > 0 ? after != SharedCount::Found || left != expected : after != SharedCount::None)
        return {false, true, "shared count not written, kept"};
    if (left > 0) return {true, true, "shared count " + IntToStr(left) + ", kept"};
    if (!DeleteFileA(file.c_str())) return {false, true, ErrorReason("delete")};
    return {true, true, "shared count 0, deleted"};
}

ItemResult UnregisterOcxItem(const RemovalContext& ctx, const Text& item) {
    const Text file = CanonicalizePath(item);
    if (file.empty()) return Refused("not a full path");
    if (!IsExistingFile(file)) return {true, true, "not found"};
    if (DoneEarlier(ctx, &EarlierRun::ServerDone, file))
        return {true, true, "unregistered by the earlier run"};
    if (Text why; StaysShared(ctx, file, why)) return {true, true, why};
    if (!RegisterServerFile(file, false)) return {false, true, "unregistration failed"};
    return NotedDone(ctx, ServerDoneLine(file), "unregistered");
}

ItemResult ForceRemoveDirItem(const RemovalContext& ctx, const Text& item) {
    Text dir = CanonicalizePath(item);
    if (dir.empty()) return Refused("not a full path");
    if (IsSystemFolder(dir)) return Refused("system folder");
    if (PassesThroughLink(dir)) {
        // The tree lies where the link leads: the guards judge that place. What they keep is
        // the product's and stays, so the item fails.
        const Text real = ResolveLinksAbove(dir);
        if (real.empty())
            return IsExistingDir(dir) ? ItemResult{false, true, "link cannot be resolved, kept"}
                                      : ItemResult{true, true, "not found"};
        if (IsSystemFolder(real)) return {false, true, "refused: system folder " + real};
        if (PassesThroughLink(real)) return {false, true, "refused: still a link in " + real};
        dir = real;
    }
    if (!IsExistingDir(dir)) return {true, true, "not found"};
    const bool own = IsSameFolder(dir, ctx.ownDir) || IsSameFolder(dir, ctx.ownRealDir);
    // Another product installed into it, or names what lies in it: this product's files went by
    // their own lines, and the rest is not its to take.
    if (UsedByAnotherProduct(dir, ScriptPathOfEngine(ctx.ownPath))) {
        if (own) return {true, true, "left for the self-deletion"};
        RemoveDirectoryA(dir.c_str());
        return {true, true, "another product still uses it, only this product's files taken"};
    }
    // The own script stays for the end of the run, which a run stopped before needs.
    ProtectionLists keeping = ctx.protection;
    if (!ctx.ownScript.empty()) keeping.dontRemoveDir.push_back(ctx.ownScript);
    const bool removed = RemoveTreeKeeping(keeping, dir);
    if (own) return {true, true, "left for the self-deletion"};
    if (IsInProtectedDir(ctx.protection, dir)) return {true, true, "kept: DONT_REMOVE_DIR"};
    if (!removed) return {false, true, "not all removed"};
    if (HoldsProtectedDir(ctx.protection, dir))
        return {true, true, "removed but for its DONT_REMOVE_DIR folders"};
    return {true, true, "removed"};
}

ItemResult RemoveDirItem(const RemovalContext& ctx, const Text& item) {
    const Text dir = CanonicalizePath(item);
    if (dir.empty()) return Refused("not a full path");
    if (!IsDirRemovable(ctx.protection, dir)) return {true, false, "kept: DONT_REMOVE_DIR"};
    if (IsSystemFolder(dir)) return Refused("system folder");
    if (!IsExistingDir(dir)) return {true, true, "not found"};
    if (RemoveDirectoryA(dir.c_str()) || !IsExistingDir(dir)) return {true, true, "removed"};
    const Text why = ErrorReason("remove");
    if (IsSameFolder(dir, ctx.ownDir)) return {true, true, "left for the self-deletion"};
    if (IsDirFailureExcused(ctx.protection, dir)) return {true, true, why + ", excused"};
    if (UsedByAnotherProduct(dir, ScriptPathOfEngine(ctx.ownPath)))
        return {true, true, why + ", another product still uses it"};
    return {false, true, why};
}

bool IsEntryItem(const Text& item) {
    return !EntryNameOfKey(Trim(item)).empty();
}

ItemResult RemoveRegKeyItem(const RemovalContext& ctx, const Text& item) {
    // The entry starts a run again: it goes last, with the script.
    if (ctx.journal && IsEntryItem(item)) return {true, true, "left for the end of the run"};
    return RemoveEntryItem(ctx, item);
}

ItemResult RemoveEntryItem(const RemovalContext& ctx, const Text& item) {
    const Text key = Trim(item); // the text the filter judged is the text deleted
    if (IsProtectedRegistryKey(key)) return Refused("shared or top-level key");
    if (auto other = ctx.othersEntries.find(RegKeyId(key)); other != ctx.othersEntries.end())
        return {true, true, "another program's entry (it starts " + other->second + "), kept"};
    if (ctx.journal && ctx.journal->RerunOwed())
        return {true, true, "kept for the uninstall run again"};
    if (!DeleteRegKey(key)) return {false, true, "delete failed"};
    return {true, true, "deleted"};
}

ItemResult RemoveEmptyRegKeyItem(const RemovalContext& ctx, const Text& item) {
    const Text key = Trim(item);
    if (IsProtectedRegistryKey(key)) return Refused("shared or top-level key");
    // Whatever others hold below it lies in a key the product made.
    TextList below = KeysHeldByOthers(ctx, key);
    const Text one = OneRegKey(key);
    std::erase_if(below, [&](const Text& k) { return IsSameRegKey(OneRegKey(k), one); });
    HandOnMade(ctx, below);
    return WithdrawKeyLayer(ctx, key, true);
}

ItemResult WithdrawKeyLayerItem(const RemovalContext& ctx, const Text& item) {
    Text key;
    if (!RegKeyOfThing(Trim(item), key) || IsProtectedRegistryKey(key))
        return Refused("no key of a product");
    return WithdrawKeyLayer(ctx, key, false);
}

ItemResult UndoRegistryOpItem(const RemovalContext& ctx, const Text& item) {
    const Text row = ExpandFolderMacros(item, "\\");
    if (IsRefusedRegistryRow(row)) return Refused("shared or top-level key");
    const Text key = ListItem(row, 0), name = ListItem(row, 1);
    switch (RegistryOpActionOf(RowAction(row, 3, kUninstallMode))) {
    case RegistryOpAction::RemoveKey:
        if (ctx.former.KeyWasThere(key))
            return Restored(TakeRowsFrom(ctx, key), "there before: only the rows' own taken");
        // A key the rows did not make is removed as written.
        if (RegistryOpActionOf(RowAction(row, 3, 1)) == RegistryOpAction::Create)
            return TakeMadeKey(ctx, key);
        break;
    case RegistryOpAction::RemoveValue:
        if (RegistryOpActionOf(RowAction(row, 3, 1)) == RegistryOpAction::Create)
            return TakeRowValue(ctx, row);
        break;
    default:
        break;
    }
    return RowResult(PerformRegistryOp(row, kUninstallMode));
}

ItemResult UndoIniFileOpItem(const RemovalContext& ctx, const Text& item) {
    const Text row = ExpandFolderMacros(item, "\\");
    const Text file = ListItem(row, 0), section = ListItem(row, 1), key = ListItem(row, 2);
    if (Trim(file).empty() || !TextEquals(RowAction(row, 4, kUninstallMode), "Remove") ||
        !TextEquals(RowAction(row, 4, 1), "Create"))
        return RowResult(PerformIniFileOp(row, kUninstallMode));
    // Written over in place (deleted and written again, the key would move to the section's
    // end), the line as the file held it.
    const FormerIniValue* was = ctx.former.IniValue(file, section, key);
    return WithdrawOwnLayer(
        ctx, IniKeyThingOf(file, section, key), IniKeyState(file, section, key),
        {true, was ? IniKeyState(*was) : Text(), IniRowState(row)}, SameIniState,
        PutValue([&](const Text& state) { return PutIniKeyState(file, section, key, state); }));
}

ItemResult UndoEnvironmentOpItem(const RemovalContext& ctx, const Text& item) {
    const Text row = ExpandFolderMacros(item, "");
    const Text name = ListItem(row, 0);
    const bool system = !TextEquals(ListItem(row, 4), "User");
    if (IsPathVariable(name) ||
        EnvironmentOpActionOf(RowAction(row, 2, kUninstallMode)) != EnvironmentOpAction::Remove ||
        EnvironmentOpActionOf(RowAction(row, 2, 1)) != EnvironmentOpAction::Create)
        return RowResult(PerformEnvironmentOp(row, kUninstallMode));
    // A variable the user has changed since stays theirs.
    const FormerEnvValue* was = ctx.former.EnvValue(name, system);
    return WithdrawOwnLayer(
        ctx, EnvThingOf(name, system), EnvState(name, system),
        {true, was ? EnvState(*was) : Text(), EnvRowState(row)}, SameEnvState,
        PutValue([&](const Text& state) { return PutEnvState(name, system, state); }));
}

ItemResult UndoAssociationItem(const RemovalContext& ctx, const Text& item) {
    return RowResult(
        PerformAssociationOp(ExpandFolderMacros(item, "\\"), kUninstallMode, &ctx.former));
}

namespace {

// An INI file or section: the product's layer on it withdrawn; `made` when the product's
// script says it made it.
ItemResult WithdrawContainer(const RemovalContext& ctx, const Text& file, const Text& section,
                             bool isFile, bool made) {
    const ThingName thing = isFile ? IniFileThingOf(file) : IniSectionThingOf(file, section);
    const Text current = isFile ? IniFileState(file) : IniSectionState(file, section);
    const auto put = [&](const Text& state, Text& why) {
        const bool empty = isFile ? Trim(LoadFile(IniFileLocation(Trim(file)))).empty()
                                  : IniKeyNames(file, section).empty();
        if (!(isFile ? PutIniFileState(file, state) : PutIniSectionState(file, section, state)))
            return false;
        why = !state.empty() ? "another product's, kept" : empty ? "deleted" : "not empty, kept";
        return true;
    };
    ItemResult r = WithdrawOwnLayer(ctx, thing, current, {made, {}, made ? ThereState : Text()},
                                    SameThereState, put);
    if (r.success && current.empty()) r.reason = "not found";
    return r;
}

} // namespace

ItemResult RemoveEmptyIniSectionItem(const RemovalContext& ctx, const Text& item) {
    Text file, section;
    if (!ParseIniSectionRow(Trim(item), file, section)) return Refused("not a section");
    return WithdrawContainer(ctx, file, section, false, true);
}

ItemResult RemoveEmptyIniFileItem(const RemovalContext& ctx, const Text& item) {
    const Text file = CanonicalizePath(IniFileLocation(Trim(item)));
    if (file.empty()) return Refused("not a full path");
    if (!IsFileRemovable(ctx.protection, file)) return {true, false, "kept: DONT_REMOVE_DIR"};
    return WithdrawContainer(ctx, Trim(item), "", true, true);
}

ItemResult WithdrawLayerItem(const RemovalContext& ctx, const Text& item) {
    Text kind, file, section;
    if (!ParseContainerThing(Trim(item), kind, file, section)) return Refused("no such thing");
    return WithdrawContainer(ctx, file, section, kind == "INIFILE", false);
}

PendingRenamePlace CurrentPendingRenamePlace() {
    return {IsWinNT(), GetWindowsDir(true) + "WININIT.INI"};
}

namespace {

constexpr char kLeftPending[] = ": they stay for the next start, their moves not done yet";

// The renames of `files` taken out of the next start's, once `noteFirst` let them go (it gets
// them by the items' canonical paths); the decision, for the trace. `dropped` gets them either
// way: taken out or still waiting, the moves they hold have not happened.
Text DropRenamesOf(const TextList& files, const PendingRenamePlace& place, PendingRenames& dropped,
                   const std::function<bool()>& noteFirst) {
    bool changed = false;
    if (!place.nt) {
        const Text ini = LoadFile(place.winInitPath);
        const Text kept = WithoutWininitRenamesFrom(ini, files, changed, &dropped);
        if (!changed) return "no staged replacement in " + place.winInitPath;
        if (!noteFirst()) return Text("staged replacements not noted") + kLeftPending;
        if (SaveFileAtomic(place.winInitPath, kept, 0))
            return "staged replacements taken out of " + place.winInitPath;
        return ErrorReason("rewrite WININIT.INI") + kLeftPending;
    }
    const char* value = "PendingFileRenameOperations";
    UniqueKey key =
        OpenRegPath("HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Session Manager",
                    KEY_QUERY_VALUE | KEY_SET_VALUE);
    DWORD type = 0;
    std::string pending;
    if (!key || !RegReadRaw(key.get(), value, type, pending) || type != REG_MULTI_SZ)
        return "no pending renames";
    const std::string kept = WithoutPendingRenamesFrom(pending, files, changed, &dropped);
    if (!changed) return "no staged replacement among the pending renames";
    if (!noteFirst()) return Text("staged replacements not noted") + kLeftPending;
    const LONG e = kept.empty() ? RegDeleteValueA(key.get(), value)
                                : RegSetValueExA(key.get(), value, 0, REG_MULTI_SZ,
                                                 reinterpret_cast<const BYTE*>(kept.data()),
                                                 static_cast<DWORD>(kept.size()));
    if (e != ERROR_SUCCESS)
        return "pending renames not written, error " + IntToStr(e) + kLeftPending;
    return "staged replacements taken out of the pending renames";
}

} // namespace

Text DropPendingRenamesOf(const TextList& fileItems, const PendingRenamePlace& place,
                          PendingRenames* taken, const RenamesNote& noteFirst) {
    TextList files, canonical; // each spelling beside the file's canonical path
    for (const Text& item : fileItems) {
        const Text file = CanonicalizePath(item);
        if (file.empty()) continue;
        files.push_back(file);
        canonical.push_back(file);
        char shortName[MAX_PATH];
        const DWORD n = GetShortPathNameA(file.c_str(), shortName, MAX_PATH);
        if (n > 0 && n < MAX_PATH) {
            files.push_back(shortName);
            canonical.push_back(file);
        }
    }
    PendingRenames dropped;
    const Text decision = DropRenamesOf(files, place, dropped, [&] {
        for (PendingRename& r : dropped)
            for (size_t i = 0; i < files.size(); ++i)
                if (TextEquals(files[i], r.from)) r.from = canonical[i];
        return !noteFirst || noteFirst(dropped);
    });
    if (taken) taken->insert(taken->end(), dropped.begin(), dropped.end());
    return decision;
}

ItemResult UndoOpenWithItem(const RemovalContext& ctx, const Text& item) {
    return RowResult(
        RegisterOpenWithVerb(ListItem(item, 0), "", "", false, ListItem(item, 1), &ctx.former));
}

} // namespace zk
