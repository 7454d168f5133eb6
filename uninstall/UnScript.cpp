/*
 * Turns the uninstall script's lines into work lists by command keyword, and writes and reads back
 * the UNINSTALLED notes an earlier, stopped run left behind. ParseUninstallScript matches each
 * trimmed line by prefix, sends WITHDRAW_LAYER items of a registry key to their own list, keeps
 * the execution DLL only as a plain file name, and finally drops the REMOVE_DIR items that are
 * also forced. FormerStateOf gathers the before-installation records from the KEEP and RESTORE
 * lists. The note writers and ParseEarlierRun share the "KIND|first|rest" form.
 */
#include "UnScript.h"

#include "LayersText.h"

#include <algorithm>

namespace zk {

namespace {

struct CommandName {
    WorkList list;
    const char* keyword;
};

// Matched by "begins with" in this order, so no keyword may be hidden by an earlier one.
constexpr CommandName kCommands[] = {
    {WorkList::ExecutionDll, "SET_EXECUTION_DLL_NAME"},
    {WorkList::Ocx, "UN_REG_OCX_FILE"},
    {WorkList::Font, "UN_REG_FONT_FILE"},
    {WorkList::ReadOnly, "UNMARK_READONLY_FILE"},
    {WorkList::SharedFile, "REMOVE_SHARED_FILE"},
    {WorkList::File, "REMOVE_FILE"},
    {WorkList::ServiceFile, "REMOVE_SERVICE_FILE"},
    {WorkList::Dir, "REMOVE_DIR"},
    {WorkList::ForceDir, "FORCE_REMOVE_DIR"},
    {WorkList::DontRemoveDir, "DONT_REMOVE_DIR"},
    {WorkList::DontRemoveJustDir, "DONT_REMOVE_JUST_DIR"},
    {WorkList::AvoidErrRemoveDir, "AVOID_ERR_REMOVE_DIR"},
    {WorkList::Folder, "REMOVE_FOLDER"},
    {WorkList::ForceFolder, "FORCE_REMOVE_FOLDER"},
    {WorkList::RegKey, "REMOVE_REG_KEY"},
    {WorkList::EmptyRegKey, "REMOVE_EMPTY_REG_KEY"},
    {WorkList::KeepRegKey, "KEEP_REG_KEY"},
    {WorkList::RestoreRegValue, "RESTORE_REG_VALUE"},
    {WorkList::RestoreIniValue, "RESTORE_INI_VALUE"},
    {WorkList::RestoreEnvironmentValue, "RESTORE_ENVIRONMENT_VALUE"},
    {WorkList::RestoreFile, "RESTORE_FILE"},
    {WorkList::RegistryOp, "SET_PERFORM_REGISTRY_OP"},
    {WorkList::IniFileOp, "SET_PERFORM_INIFILE_OP"},
    {WorkList::EmptyIniSection, "REMOVE_EMPTY_INI_SECTION"},
    {WorkList::EmptyIniFile, "REMOVE_EMPTY_INI_FILE"},
    {WorkList::WithdrawLayer, "WITHDRAW_LAYER"},
    {WorkList::EnvironmentOp, "SET_PERFORM_ENVIRONMENT_OP"},
    {WorkList::Association, "SET_ADD_ASSOCIATION_ITEM"},
    {WorkList::OpenWith, "SET_ADD_OPEN_WITH_ITEM"},
    {WorkList::Execute, "SET_PERFORM_EXECUTE_OP"},
    {WorkList::AutoUpdateFile, "REMOVE_AUTO_UPDATE_FILE"},
    {WorkList::Uninstalled, "UNINSTALLED"},
};

constexpr char kUninstalled[] = "UNINSTALLED";

// Each note is an ordinary command line, e.g. "UNINSTALLED(FILE|C:\a.dll);" with CR LF, so the
// keyword match files it under the Uninstalled list when the script is read again.
Text UninstalledLine(const Text& argument) {
    return Text(kUninstalled) + "(" + argument + ");\r\n";
}

// "KIND|first|rest", the rest taken whole (a thing holds "|" itself).
bool SplitDone(const Text& item, Text& kind, Text& first, Text& rest) {
    // "shared|2|C:\a|b" gives kind "SHARED", first "2" and rest "C:\a|b"; "FILE|x" gives rest "";
    // an item without a bar is refused.
    const size_t a = item.find('|');
    if (a == Text::npos) return false;
    kind = UpperCase(Trim(item.substr(0, a)));
    const size_t b = item.find('|', a + 1);
    first = item.substr(a + 1, b == Text::npos ? Text::npos : b - a - 1);
    rest = b == Text::npos ? Text() : item.substr(b + 1);
    return true;
}

} // namespace

Text GetUserVariable(const TextList& lines, const Text& name) {
    // UserName and CompanyName are items 0 and 1 of the UserData value; an unknown name gives
    // empty text.
    if (TextEquals(name, "UserName")) return ListItem(GetScriptValue(lines, "UserData"), 0);
    if (TextEquals(name, "CompanyName")) return ListItem(GetScriptValue(lines, "UserData"), 1);
    if (TextEquals(name, "GroupNameString")) return GetScriptValue(lines, "GroupNames");
    if (TextEquals(name, "SetupType")) return GetScriptValue(lines, "SetupType");
    return {};
}

bool ParseContainerThing(const Text& thing, Text& kind, Text& file, Text& section) {
    // Accepts only "INIFILE|file" or "INISECTION|file|section" with a non-blank file; a wrong
    // field count or another kind is refused.
    const Text framed = "|" + thing + "|";
    const int parts = ListCount(framed);
    kind = UpperCase(ListItem(framed, 0));
    file = ListItem(framed, 1);
    section = ListItem(framed, 2);
    if (Trim(file).empty()) return false;
    return (kind == "INIFILE" && parts == 2) || (kind == "INISECTION" && parts == 3);
}

WorkList MatchCommand(const Text& trimmedLine) {
    // The first keyword the line begins with wins; WorkList::Count means the line is no command.
    for (const CommandName& c : kCommands)
        if (trimmedLine.starts_with(c.keyword)) return c.list;
    return WorkList::Count;
}

FormerState FormerStateOf(const UninstallWorkLists& lists) {
    FormerState former;
    // Blank KEEP_REG_KEY entries and rows that fail to parse are skipped.
    for (const Text& key : lists[WorkList::KeepRegKey])
        if (!Trim(key).empty()) former.AddKey(key);
    FormerRegValue reg;
    for (const Text& row : lists[WorkList::RestoreRegValue])
        if (ParseFormerRegValue(row, reg)) former.Add(reg);
    FormerIniValue ini;
    for (const Text& row : lists[WorkList::RestoreIniValue])
        if (ParseFormerIniValue(row, ini)) former.Add(ini);
    FormerEnvValue env;
    for (const Text& row : lists[WorkList::RestoreEnvironmentValue])
        if (ParseFormerEnvValue(row, env)) former.Add(env);
    FormerFile file;
    for (const Text& row : lists[WorkList::RestoreFile])
        if (ParseFormerFile(row, file)) former.Add(file);
    return former;
}

// The first layer whose thing IsSameThing matches; the pointer is valid only while `layers` is
// unchanged.
const EarlierRun::LayerDone* EarlierRun::Layer(const Text& thing) const {
    for (const LayerDone& l : layers)
        if (IsSameThing(l.thing, thing)) return &l;
    return nullptr;
}

// The last: a file named twice was lowered twice.
const unsigned* EarlierRun::SharedCountOf(const Text& file) const {
    // Null when the file has no count noted.
    const unsigned* last = nullptr;
    for (const auto& [f, count] : shared)
        if (TextEquals(f, file)) last = &count;
    return last;
}

bool EarlierRun::Names(const TextList& list, const Text& file) {
    return std::any_of(list.begin(), list.end(),
                       [&](const Text& f) { return TextEquals(f, file); });
}

namespace {

// The list of the items of one kind that a run takes whole ("FILE" ...); null for another kind.
TextList* ItemsOfKind(EarlierRun& run, const Text& kind) {
    // Maps each whole-item kind to its member list; "OCX" notes go to `servers`.
    const std::pair<const char*, TextList EarlierRun::*> kinds[] = {
        {"FILE", &EarlierRun::files}, {"OCX", &EarlierRun::servers}, {"FONT", &EarlierRun::fonts}};
    for (const auto& [name, list] : kinds)
        if (kind == name) return &(run.*list);
    return nullptr;
}

} // namespace

EarlierRun ParseEarlierRun(const TextList& uninstalledItems) {
    EarlierRun run;
    for (const Text& item : uninstalledItems) {
        Text kind, first, rest;
        if (!SplitDone(item, kind, first, rest)) continue;
        if (TextList* items = ItemsOfKind(run, kind)) {
            // These notes must be exactly "KIND|file": a field after the file refuses the note.
            if (!Trim(first).empty() && rest.empty()) items->push_back(first);
        } else if (kind == "RENAME" && !Trim(first).empty()) {
            run.renames.emplace_back(first, rest);
        } else if (kind == "SHARED" && !Trim(rest).empty()) {
            // SHARED's count comes first and the file takes the rest, bars included; a count that
            // is not a number, or is negative, drops the note.
            const int count = StrToIntDef(first, -1);
            if (count >= 0) run.shared.emplace_back(rest, static_cast<unsigned>(count));
        } else if (kind == "LAYER" && (first == "0" || first == "1")) {
            Text state, thing;
            // LAYER notes are "LAYER|flag|state|thing": the state ends at the next bar and the
            // thing takes the rest, e.g. "LAYER|1|s|INIFILE|x.ini" gives put-back true, state "s"
            // and thing "INIFILE|x.ini".
            const size_t cut = rest.find('|');
            if (cut == Text::npos) continue;
            state = rest.substr(0, cut);
            thing = rest.substr(cut + 1);
            if (!Trim(thing).empty()) run.layers.push_back({thing, first == "1", state});
        }
    }
    return run;
}

Text LayerDoneLine(const Text& thing, bool putBack, const Text& state) {
    // The same field order ParseEarlierRun reads back; the thing comes last so it may hold bars.
    return UninstalledLine(Text("LAYER|") + (putBack ? "1|" : "0|") + state + "|" + thing);
}

Text SharedDoneLine(const Text& file, unsigned count) {
    return UninstalledLine("SHARED|" + IntToStr(static_cast<int>(count)) + "|" + file);
}

Text FileDoneLine(const Text& file) {
    return UninstalledLine("FILE|" + file);
}

Text ServerDoneLine(const Text& file) {
    return UninstalledLine("OCX|" + file);
}

Text FontDoneLine(const Text& file) {
    return UninstalledLine("FONT|" + file);
}

// `to` comes last and is read back whole; `from` ends at the first bar.
Text RenameTakenLine(const Text& from, const Text& to) {
    return UninstalledLine("RENAME|" + from + "|" + to);
}

bool IsPlainFileName(const Text& name) {
    if (Trim(name).empty()) return false;
    // "x.dll" passes; "..\x.dll", "C:x.dll" and "a/b.dll" are refused.
    return NextCharOf(name, "\\/:") == Text::npos && name.find("..") == Text::npos;
}

UninstallWorkLists ParseUninstallScript(const TextList& lines) {
    UninstallWorkLists work;
    for (const Text& line : lines) {
        const Text trimmed = Trim(line);
        const WorkList list = MatchCommand(trimmed);
        // An installation that continued the script since (it writes a blank line at least)
        // redid what those lines say was done; but for a shared count: it finds its line and
        // raises no count again.
        if (list != WorkList::Uninstalled)
            std::erase_if(work[WorkList::Uninstalled], [](const Text& item) {
                Text kind, first, rest;
                return !SplitDone(item, kind, first, rest) || kind != "SHARED";
            });
        if (list == WorkList::Count) continue;
        Text argument = ExtractCommandArgument(trimmed);
        // A WITHDRAW_LAYER item whose thing names a registry key goes to WithdrawKeyLayer; `key`
        // is only the parse target.
        if (Text key; list == WorkList::WithdrawLayer && RegKeyOfThing(Trim(argument), key)) {
            work[WorkList::WithdrawKeyLayer].push_back(std::move(argument));
        } else if (list != WorkList::ExecutionDll) {
            work[list].push_back(std::move(argument));
        } else if (IsPlainFileName(argument)) {
            work.executionDllName = argument;
        } else {
            work.refusedDllNames.push_back(argument);
        }
    }
    // Runs after every line is read, so a REMOVE_DIR item that a later FORCE_REMOVE_DIR names is
    // still dropped.
    DropForcedRemoveDirs(work);
    return work;
}

void DropForcedRemoveDirs(UninstallWorkLists& work) {
    const TextList& forced = work[WorkList::ForceDir];
    std::erase_if(work[WorkList::Dir], [&](const Text& dir) {
        return std::any_of(forced.begin(), forced.end(),
                           [&](const Text& f) { return TextEquals(f, dir); });
    });
}

TextList SortByLength(TextList entries) {
    // Keys computed once: a 10,000-item list must not fold case inside every comparison.
    std::vector<std::pair<Text, size_t>> keyed;
    keyed.reserve(entries.size());
    // Upper-cased keys with their indexes: "b", "AA", "a" sort as "a", "b", "AA", shorter first,
    // then by upper-cased text; the stable sort keeps entries that differ only in case in input
    // order.
    for (size_t i = 0; i < entries.size(); ++i) keyed.emplace_back(UpperCase(entries[i]), i);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first.size() != b.first.size()) return a.first.size() < b.first.size();
        return a.first < b.first;
    });
    TextList sorted;
    sorted.reserve(entries.size());
    for (const auto& k : keyed) sorted.push_back(std::move(entries[k.second]));
    return sorted;
}

TextList LongestFirst(const TextList& entries) {
    TextList sorted = SortByLength(entries);
    // The whole order is reversed, ties included: "AA", "b", "a".
    std::reverse(sorted.begin(), sorted.end());
    return sorted;
}

} // namespace zk
