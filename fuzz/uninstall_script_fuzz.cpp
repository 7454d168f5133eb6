// Fuzz target: any bytes as "UnInstall.txt", read as the uninstaller reads it (descrambled,
// split into lines, header values, command lines into work lists, the records of what was
// there), then ordered and judged by the protection rules, and judged as another product's
// script (whose it is, the folders it claims, its entry keys). Besides the sanitizers it checks
// that every handling order is a permutation of its list in the promised order, that no
// registry verdict depends on the case of the key's spelling, that every record reads back
// from the row it would be written as, that a script is its own product's, that a folder it
// removes as made is one it names, that entry names read back from their keys, and that a
// kept name taken back lies beside its target while the install's first choice is one. The same
// bytes are read as a record of the machine's store of layers, which must read back from its
// own text, and withdrawing or pushing a layer must change the record by that one layer; the
// script's registry keys are followed to the key they reach on a made-up machine. The same bytes
// are read as the renames of the next start (both systems' forms), whose paths come whole.
#include "KeptNameText.h"
#include "LayersText.h"
#include "ProductIdentityText.h"
#include "RenameText.h"
#include "Scramble.h"
#include "UnFilters.h"
#include "UnScript.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace zk;

namespace {

void CheckOrders(const TextList& list) {
    const TextList longest = LongestFirst(list), shortest = SortByLength(list);
    TextList a = list, b = longest, c = shortest;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::sort(c.begin(), c.end());
    if (a != b || a != c) abort();
    for (size_t i = 1; i < longest.size(); ++i) {
        if (longest[i - 1].size() < longest[i].size()) abort();
        if (shortest[i - 1].size() > shortest[i].size()) abort();
    }
}

void CheckRegistryVerdicts(const TextList& keys) {
    for (const Text& key : keys) {
        const bool refused = IsProtectedRegistryKey(key);
        if (IsProtectedRegistryKey(UpperCase(key)) != refused) abort();
        if (IsProtectedRegistryKey(LowerCase(key)) != refused) abort();
    }
}

// A kept name the uninstall takes back lies beside its target, and the first name the install
// would choose there is always one.
void CheckKeptName(const FormerFile& file) {
    const Text folder = FolderPart(file.target), name = NamePart(file.target);
    if (IsKeptNameOf(file.target, file.kept) &&
        (!TextEquals(FolderPart(file.kept), folder) || TextEquals(NamePart(file.kept), name)))
        abort();
    const Text first = OwnFileName(0, RoomBeside(folder, name), ".old");
    if (!folder.empty() && !first.empty() && !TextEquals(first, name) &&
        !IsKeptNameOf(file.target, folder + first))
        abort();
}

// Every record read back from its own row, found where the state keeps it; the levels between a
// kept key and a row's key lead from the one to the other, one level at a time.
void CheckFormerRecords(const UninstallWorkLists& lists) {
    const FormerState former = FormerStateOf(lists);
    FormerRegValue reg, regAgain;
    for (const Text& row : lists[WorkList::RestoreRegValue]) {
        if (!ParseFormerRegValue(row, reg)) continue;
        if (!ParseFormerRegValue(FormerRegValueRow(reg), regAgain) || regAgain.data != reg.data ||
            regAgain.type != reg.type || !IsSameRegKey(regAgain.key, reg.key))
            abort();
        if (!former.RegValue(reg.key, reg.name)) abort();
    }
    FormerIniValue ini, iniAgain;
    for (const Text& row : lists[WorkList::RestoreIniValue]) {
        if (!ParseFormerIniValue(row, ini)) continue;
        if (!ParseFormerIniValue(FormerIniValueRow(ini), iniAgain) || iniAgain.value != ini.value ||
            iniAgain.line != ini.line)
            abort();
        if (!former.IniValue(ini.file, ini.section, ini.key)) abort();
    }
    FormerEnvValue env, envAgain;
    for (const Text& row : lists[WorkList::RestoreEnvironmentValue]) {
        if (!ParseFormerEnvValue(row, env)) continue;
        if (!ParseFormerEnvValue(FormerEnvValueRow(env), envAgain) || envAgain.value != env.value ||
            envAgain.system != env.system)
            abort();
        if (!former.EnvValue(env.name, env.system)) abort();
    }
    FormerFile file, fileAgain;
    for (const Text& row : lists[WorkList::RestoreFile]) {
        if (!ParseFormerFile(row, file)) continue;
        if (!ParseFormerFile(FormerFileRow(file), fileAgain) || fileAgain.target != file.target ||
            fileAgain.kept != file.kept)
            abort();
        const TextList kept = former.KeptFilesOf(file.target);
        if (std::find(kept.begin(), kept.end(), file.kept) == kept.end()) abort();
        CheckKeptName(file);
        // The name it comes back under is a spelling of its own target.
        if (UpperCase(former.KeptTargetOf(file.target)) != UpperCase(file.target)) abort();
    }
    for (const Text& top : lists[WorkList::KeepRegKey])
        for (const Text& row : lists[WorkList::RegistryOp]) {
            const TextList levels = RegKeyLevels(top, ListItem(row, 0));
            if (levels.empty()) continue;
            if (!IsSameRegKey(levels.front(), top) ||
                !IsSameRegKey(levels.back(), ListItem(row, 0)))
                abort();
            for (size_t i = 1; i < levels.size(); ++i)
                if (!IsBelowRegKey(levels[i], levels[i - 1])) abort();
        }
}

void CheckIdentity(const TextList& lines, const UninstallWorkLists& lists) {
    if (OwnerOfScript(lines, GetScriptValue(lines, "PROG_NAME")) == ScriptOwner::Another) abort();
    for (WorkList w : {WorkList::Dir, WorkList::ForceDir})
        for (const Text& dir : lists[w]) {
            const Text folder = Trim(dir);
            if (RemovesAsMade(lines, folder) && IsAbsolutePath(folder) &&
                !NamesPathIn(lines, folder))
                abort();
        }
    for (const Text& key : lists[WorkList::RegKey]) {
        const Text name = EntryNameOfKey(key);
        if (!name.empty() && EntryNameOfKey(EntryKeyOf(name)) != name) abort();
    }
}

// The key a registry key of the script reaches on a made-up machine: every key named "L" a
// link to an "R" beside it, "Loop" a link to itself, the user's classes for odd lengths. The
// walk ends, and without links the key reached reaches itself.
void CheckReachedKey(const Text& key) {
    RegKeyAliases m{"S-1-5-21-7", key.size() % 3 == 0,
                    [](const Text& level, Text& target) {
                        const size_t cut = level.rfind('\\');
                        const Text last = cut == Text::npos ? level : level.substr(cut + 1);
                        target = TextEquals(last, "L")      ? level.substr(0, cut) + "\\R"
                                 : TextEquals(last, "Loop") ? level
                                                            : Text();
                        return level.size() < 200;
                    },
                    [](const Text& subkey) { return subkey.size() % 2 == 1; }};
    if (ReachedRegKey(key, m).empty()) abort();
    m.linkOf = nullptr;
    const Text reached = ReachedRegKey(key, m);
    if (!IsSameThing(ReachedRegKey(reached, m), reached)) abort();
}

// A container thing read back from the text it names, a registry key's too; a row's written
// value judged standing when the machine holds exactly that.
void CheckLayerLines(const UninstallWorkLists& lists) {
    for (const Text& thing : lists[WorkList::WithdrawKeyLayer]) {
        Text key, again;
        if (!RegKeyOfThing(Trim(thing), key)) abort();
        if (!RegKeyOfThing(RegKeyThing(key), again) || !IsSameRegKey(CanonicalRegKey(key), again))
            abort();
        (void)IsProtectedRegistryKey(key);
        CheckReachedKey(key);
    }
    for (const Text& row : lists[WorkList::RegistryOp]) CheckReachedKey(ListItem(row, 0));
    for (const Text& thing : lists[WorkList::WithdrawLayer]) {
        Text kind, file, section, kindAgain, fileAgain, sectionAgain;
        if (!ParseContainerThing(thing, kind, file, section)) continue;
        const Text again = kind == "INIFILE" ? Thing(kind, {file}) : Thing(kind, {file, section});
        if (!ParseContainerThing(again, kindAgain, fileAgain, sectionAgain) || kindAgain != kind ||
            fileAgain != file || sectionAgain != section)
            abort();
    }
    for (const Text& row : lists[WorkList::RegistryOp]) {
        FormerRegValue wrote;
        if (RowWrittenValue(row, wrote) && !IsRowValueStanding(row, true, wrote)) abort();
    }
}

// The notes of a stopped run: each one read back from the line its builder makes is the same.
void CheckEarlierRun(const UninstallWorkLists& lists) {
    const EarlierRun run = ParseEarlierRun(lists[WorkList::Uninstalled]);
    Text rebuilt;
    for (const EarlierRun::LayerDone& l : run.layers)
        rebuilt += LayerDoneLine(l.thing, l.putBack, l.state);
    for (const auto& [file, count] : run.shared) rebuilt += SharedDoneLine(file, count);
    for (const Text& file : run.files) rebuilt += FileDoneLine(file);
    for (const Text& file : run.servers) rebuilt += ServerDoneLine(file);
    for (const Text& file : run.fonts) rebuilt += FontDoneLine(file);
    for (const auto& [from, to] : run.renames) rebuilt += RenameTakenLine(from, to);
    const EarlierRun again =
        ParseEarlierRun(ParseUninstallScript(SplitLines(rebuilt))[WorkList::Uninstalled]);
    if (again.layers.size() != run.layers.size() || again.shared != run.shared ||
        again.files != run.files || again.servers != run.servers || again.fonts != run.fonts ||
        again.renames != run.renames)
        abort();
    for (size_t i = 0; i < run.layers.size(); ++i)
        if (again.layers[i].thing != run.layers[i].thing ||
            again.layers[i].putBack != run.layers[i].putBack ||
            again.layers[i].state != run.layers[i].state)
            abort();
}

void ReadAndJudge(const Text& text) {
    const TextList lines = SplitLines(text);
    UninstallWorkLists lists = ParseUninstallScript(lines);
    for (const char* key : {"PROG_NAME", "CHAR_SET", "BTN_TEXT", "GET_AUTO_UPDATE_EXE_FILE_NAME"})
        (void)IsPlainFileName(GetScriptValue(lines, key));
    for (const char* name : {"UserName", "CompanyName", "GroupNameString", "SetupType"})
        (void)GetUserVariable(lines, name);
    for (const TextList& list : lists.lists) CheckOrders(list);
    CheckRegistryVerdicts(lists[WorkList::RegKey]);
    CheckRegistryVerdicts(lists[WorkList::EmptyRegKey]);
    for (const Text& row : lists[WorkList::RegistryOp]) (void)IsRefusedRegistryRow(row);
    CheckFormerRecords(lists);
    CheckIdentity(lines, lists);
    CheckLayerLines(lists);
    CheckEarlierRun(lists);
    const ProtectionLists p =
        MakeProtectionLists(lists[WorkList::DontRemoveDir], lists[WorkList::DontRemoveJustDir],
                            lists[WorkList::AvoidErrRemoveDir]);
    for (const Text& dir : lists[WorkList::Dir])
        (void)(IsDirRemovable(p, dir) || IsDirFailureExcused(p, dir));
    for (const Text& file : lists[WorkList::File]) (void)IsFileRemovable(p, file);
    DropForcedRemoveDirs(lists);
}

bool SameText(const Text& a, const Text& b) {
    return a == b;
}

void CheckLayerRecord(const Text& text) {
    LayerRecord r, again;
    if (!ParseLayerRecord(text, r)) return;
    if (!ParseLayerRecord(LayerRecordText(r), again) || again.thing != r.thing ||
        again.layers.size() != r.layers.size())
        abort();
    for (size_t i = 0; i < r.layers.size(); ++i)
        if (again.layers[i].owner != r.layers[i].owner ||
            again.layers[i].below != r.layers[i].below || again.layers[i].own != r.layers[i].own)
            abort();
    if (r.layers.empty()) return;
    const size_t n = r.layers.size();
    const Text owner = r.layers[n / 2].owner;
    LayerRecord pushed = r;
    PushLayer(pushed, owner, "now", "own", {}, SameText);
    if (pushed.layers.size() != n || pushed.layers.back().owner != owner) abort();
    (void)WithdrawLayer(r, owner, "now", {}, SameText);
    if (r.layers.size() + 1 != n) abort();
}

void CheckRenames(const std::string& data) {
    for (const TextList& paths : {PendingRenamePaths(data), WininitRenamePaths(data)})
        for (const Text& path : paths)
            if (path.empty() || Trim(path) != path || TextEquals(path, "NUL")) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Text input(reinterpret_cast<const char*>(data), size);
    ReadAndJudge(input);
    CheckLayerRecord(input);
    CheckRenames(input);
    ReadAndJudge(ScrambleText(input, false)); // as the uninstaller loads its script
    return 0;
}
