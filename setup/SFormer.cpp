#include "SFormer.h"

#include <windows.h>

#include <algorithm>
#include <map>

#include "IniText.h"
#include "LayerStates.h"
#include "RegKeyRules.h"
#include "RegOp.h"
#include "ThingNames.h"
#include "UtilPlus.h"

namespace zk {

namespace {

const Text Hkcr = "HKEY_CLASSES_ROOT\\";

bool AnyOf(const TextList& rows, const std::function<bool(const Text&)>& test) {
    return std::any_of(rows.begin(), rows.end(), test);
}

// The rows of one command in the script this run continues, expanded as this run expands its
// own.
TextList EarlierRows(const InstallHost& host, const char* command, const Text& suffix) {
    TextList rows;
    if (!host.uninstall) return rows;
    for (const Text& line : host.uninstall->EarlierLines()) {
        const Text row = CommandArgumentOf(line, command);
        if (!row.empty()) rows.push_back(ExpandWithHost(host, row, suffix));
    }
    return rows;
}

bool Creates(const Text& row, int installField) {
    return TextEquals(ListItem(row, installField), "Create");
}

// The keys that rows name, each as the key it reaches (the product's own whatever its rows
// called it), asked of the machine once per judgement.
class ReachedKeys {
  public:
    const Text& Of(const Text& key) {
        auto [at, fresh] = keys_.try_emplace(RegKeyId(key));
        if (fresh) at->second = OneRegKey(key);
        return at->second;
    }

  private:
    std::map<Text, Text> keys_;
};

// A registry row of this run, expanded.
struct RegRow {
    Text row, key, name;
    bool creates = false, removesKey = false, isNew = true;
};

std::vector<RegRow> RegRowsOf(const InstallHost& host, const TextList& earlier) {
    std::vector<RegRow> rows;
    for (const Text& item : host.script->GetRegistryRows()) {
        RegRow r;
        r.row = ExpandWithHost(host, "|" + item + "|", "\\");
        r.key = ListItem(r.row, 0);
        r.name = RegValueNameOf(ListItem(r.row, 1));
        r.creates = Creates(r.row, 3);
        r.removesKey = RegistryOpActionOf(ListItem(r.row, 4)) == RegistryOpAction::RemoveKey;
        r.isNew = !AnyOf(earlier, [&](const Text& e) { return TextEquals(e, r.row); });
        if (!Trim(r.key).empty()) rows.push_back(r);
    }
    return rows;
}

// An earlier "Create" row wrote to this key (by the key it reaches), and to this value when
// one is named.
bool WritesTo(const Text& earlier, const Text& key, const Text* name, ReachedKeys& reached) {
    return Creates(earlier, 3) &&
           (!name || TextEquals(RegValueNameOf(ListItem(earlier, 1)), *name)) &&
           IsSameRegKey(reached.Of(ListItem(earlier, 0)), reached.Of(key));
}

bool EarlierWrote(const TextList& earlier, const Text& key, ReachedKeys& reached,
                  const Text* name = nullptr) {
    return AnyOf(earlier, [&](const Text& e) { return WritesTo(e, key, name, reached); });
}

// An earlier installation made the key: it, or a key above it, is one its writes made
// (REMOVE_EMPTY_REG_KEY names the topmost key of each).
bool EarlierMade(const TextList& made, const Text& key, ReachedKeys& reached) {
    return AnyOf(made, [&](const Text& m) {
        return IsSameRegKey(reached.Of(m), reached.Of(key)) ||
               IsBelowRegKey(reached.Of(key), reached.Of(m));
    });
}

bool HasName(const TextList& names, const Text& name) {
    return AnyOf(names, [&](const Text& n) { return TextEquals(n, name); });
}

Text OwnerOf(const InstallHost& host) {
    return host.uninstall ? LayerOwner(host.uninstall->Path()) : Text();
}

// Pushes the product's layer where the thing is there or has a record (or `always`); true when
// the record holds it afterwards.
bool PushLayerOf(const InstallHost& host, const ThingName& thing, const Text& current,
                 const Text& own, const ScriptLayer& script, const SameState& same,
                 bool always = false) {
    const Text owner = OwnerOf(host);
    if (owner.empty() || (!always && current.empty() && LayersOf(thing).layers.empty()))
        return false;
    bool held = false;
    const bool stored = ChangeLayers(thing, [&](LayerRecord& r) {
        PushLayer(r, owner, current, own, script, same);
        held = LayerIndexOf(r, owner) >= 0;
        return true;
    });
    if (!stored)
        LogLine(host, "Layers: " + thing.thing + " not recorded, the store cannot be written");
    else if (held)
        LogLine(host,
                "Layers: " + thing.thing +
                    (current.empty() ? " recorded as made here" : " recorded over what was there"));
    if (stored && held && host.made) {
        host.made->owner = owner;
        host.made->layers.push_back(thing.thing);
    }
    return stored && held;
}

// An INI file or section that is there: the product's layer on it, unless its own earlier
// installation made it (the script it continues removes it once empty).
bool PushContainerLayer(const InstallHost& host, const ThingName& thing, const Text& current,
                        const TextList& earlierMade) {
    const bool own = AnyOf(earlierMade, [&](const Text& m) { return IsSameThing(m, thing.thing); });
    return PushLayerOf(host, thing, current, current, {own, {}, own ? ThereState : Text()},
                       SameThereState);
}

// The INI files and sections the script this run continues made, by their one names.
TextList EarlierMadeIni(const InstallHost& host) {
    TextList made;
    for (const Text& file : EarlierRows(host, "REMOVE_EMPTY_INI_FILE", "\\"))
        made.push_back(IniFileThingOf(file).thing);
    for (const Text& row : EarlierRows(host, "REMOVE_EMPTY_INI_SECTION", "\\"))
        made.push_back(IniSectionThingOf(ListItem(row, 0), ListItem(row, 1)).thing);
    return made;
}

// The product's own earlier write of a thing, as the script this run continues tells it: the
// state the last of its rows on the thing wrote, over what its record says was there before the
// first ("": nothing), whatever its rows called the thing. A product run again over another
// one's layer hands that one what the product first found, not what it wrote.
ScriptLayer EarlierRegWrite(const InstallHost& host, const Text& key, const Text& name) {
    ReachedKeys reached;
    ScriptLayer script;
    for (const Text& row : EarlierRows(host, "SET_PERFORM_REGISTRY_OP", "\\"))
        if (WritesTo(row, key, &name, reached)) script = {true, {}, RegRowState(row)};
    if (!script.wrote) return script;
    for (const Text& row : EarlierRows(host, "RESTORE_REG_VALUE", "")) {
        FormerRegValue was; // the first record of a thing is what was there
        if (ParseFormerRegValue(row, was) && TextEquals(was.name, name) &&
            IsSameRegKey(reached.Of(was.key), reached.Of(key)))
            return {true, RegValueState(was), script.own};
    }
    return script;
}

ScriptLayer EarlierIniWrite(const InstallHost& host, const Text& file, const Text& section,
                            const Text& key) {
    const Text thing = IniKeyThingOf(file, section, key).thing;
    const auto isThing = [&](const Text& f, const Text& s, const Text& k) {
        return IsSameThing(IniKeyThingOf(f, s, k).thing, thing);
    };
    ScriptLayer script;
    for (const Text& row : EarlierRows(host, "SET_PERFORM_INIFILE_OP", "\\"))
        if (Creates(row, 4) && isThing(ListItem(row, 0), ListItem(row, 1), ListItem(row, 2)))
            script = {true, {}, IniRowState(row)};
    if (!script.wrote) return script;
    for (const Text& row : EarlierRows(host, "RESTORE_INI_VALUE", "\\")) {
        FormerIniValue was;
        if (ParseFormerIniValue(row, was) && isThing(was.file, was.section, was.key))
            return {true, IniKeyState(was), script.own};
    }
    return script;
}

ScriptLayer EarlierEnvWrite(const InstallHost& host, const Text& name, bool system) {
    const auto isThing = [&](const Text& n, bool s) { return TextEquals(n, name) && s == system; };
    ScriptLayer script;
    for (const Text& row : EarlierRows(host, "SET_PERFORM_ENVIRONMENT_OP", ""))
        if (isThing(ListItem(row, 0), !TextEquals(ListItem(row, 4), "User")))
            script = {true, {}, EnvRowState(row)};
    if (!script.wrote) return script;
    for (const Text& row : EarlierRows(host, "RESTORE_ENVIRONMENT_VALUE", "")) {
        FormerEnvValue was;
        if (ParseFormerEnvValue(row, was) && isThing(was.name, was.system))
            return {true, EnvState(was), script.own};
    }
    return script;
}

} // namespace

bool PushKeyLayers(const InstallHost& host, const Text& key) {
    const Text path = Trim(key);
    bool holdsAbove = false; // the product's layer is on the level above
    for (const Text& level : RegKeyLevels(TextBefore(path, "\\"), path)) {
        if (IsProtectedRegistryKey(level)) {
            holdsAbove = false;
        } else if (RegKeyExists(level)) {
            if (IsOwnKey(host, level)) return true; // and so is everything below it
            const Text line = CommandLine("WITHDRAW_LAYER", RegKeyThing(level));
            // Held already, by an earlier row or installation of the product.
            holdsAbove = host.uninstall && host.uninstall->HasLine(line);
            if (holdsAbove) continue;
            if (!AddUninstall(host, line)) return false;
            holdsAbove =
                PushLayerOf(host, RegKeyThingOf(level), ThereState, ThereState, {}, SameThereState);
        } else {
            // The topmost key the write makes, inside a key others may hold: its own removal
            // line takes it once empty, and its layer tells another product's removal of a key
            // above that it is held.
            if (holdsAbove && host.uninstall &&
                host.uninstall->HasLine(CommandLine("REMOVE_EMPTY_REG_KEY", level)))
                PushLayerOf(host, RegKeyThingOf(level), "", ThereState, {}, SameThereState, true);
            return true;
        }
    }
    return true;
}

void PushRegistryRowLayer(const InstallHost& host, const Text& expandedRow) {
    if (!Creates(expandedRow, 3)) return;
    const Text key = ListItem(expandedRow, 0), name = RegValueNameOf(ListItem(expandedRow, 1));
    if (Trim(key).empty()) return;
    PushKeyLayers(host, key);
    const Text own = RegRowState(expandedRow);
    if (own.empty()) return;
    PushLayerOf(host, RegValueThingOf(key, name), RegValueState(key, name), own,
                EarlierRegWrite(host, key, name), SameRegState);
}

void PushIniRowLayer(const InstallHost& host, const Text& expandedRow) {
    const Text file = ListItem(expandedRow, 0), section = ListItem(expandedRow, 1),
               key = ListItem(expandedRow, 2);
    if (!Creates(expandedRow, 4) || Trim(file).empty()) return;
    PushLayerOf(host, IniKeyThingOf(file, section, key), IniKeyState(file, section, key),
                IniRowState(expandedRow), EarlierIniWrite(host, file, section, key), SameIniState);
}

void PushEnvironmentRowLayer(const InstallHost& host, const Text& expandedRow) {
    const Text name = ListItem(expandedRow, 0);
    const bool system = !TextEquals(ListItem(expandedRow, 4), "User");
    if (!Creates(expandedRow, 2) || IsPathVariable(name) || Trim(name).empty()) return;
    const Text current = EnvState(name, system), own = EnvRowState(expandedRow);
    if (SameEnvState(current, own)) return; // no change, no undo line: nothing to withdraw
    PushLayerOf(host, EnvThingOf(name, system), current, own, EarlierEnvWrite(host, name, system),
                SameEnvState);
}

UninstallLines RegistryFormerLines(const InstallHost& host) {
    const TextList earlier = EarlierRows(host, "SET_PERFORM_REGISTRY_OP", "\\");
    ReachedKeys reached;
    const TextList earlierMade = EarlierRows(host, "REMOVE_EMPTY_REG_KEY", "");
    const std::vector<RegRow> rows = RegRowsOf(host, earlier);
    UninstallLines lines;
    for (const RegRow& k : rows) {
        if (!k.creates || !k.removesKey) continue;
        for (const RegRow& r : rows) {
            if (!r.creates || !(k.isNew || r.isNew)) continue;
            for (const Text& level : RegKeyLevels(k.key, r.key)) {
                if (!RegKeyExists(level)) break; // made by this run, and so is all below
                if (!EarlierWrote(earlier, level, reached) &&
                    !EarlierMade(earlierMade, level, reached))
                    lines.push_back({CommandLine("KEEP_REG_KEY", level)});
            }
        }
    }
    // The topmost key each "Create" row makes: a later installation of the product over this
    // one knows the key for its own, and the uninstallation takes it once it is empty.
    for (const RegRow& r : rows) {
        const Text top = r.creates ? TopmostMissingKey(r.key) : Text();
        const UninstallLine line{CommandLine("REMOVE_EMPTY_REG_KEY", top)};
        if (!top.empty() && std::none_of(lines.begin(), lines.end(), [&](const UninstallLine& l) {
                return l.text == line.text;
            }))
            lines.push_back(line);
    }
    for (const RegRow& r : rows) {
        FormerRegValue was;
        if (r.creates && r.isNew && !EarlierWrote(earlier, r.key, reached, &r.name) &&
            ReadRegValueRaw(r.key, r.name, was))
            lines.push_back({CommandLine("RESTORE_REG_VALUE", FormerRegValueRow(was))});
    }
    return lines;
}

UninstallLines IniFormerLines(const InstallHost& host) {
    const TextList earlierMade = EarlierMadeIni(host);
    UninstallLines lines;
    for (const Text& item : host.script->GetIniRows()) {
        const Text row = ExpandWithHost(host, "|" + item + "|", "\\");
        const Text file = ListItem(row, 0), section = ListItem(row, 1), key = ListItem(row, 2);
        if (Trim(file).empty() || !Creates(row, 4)) continue;
        const bool own = EarlierIniWrite(host, file, section, key).wrote;
        // A file or section another product made stays while this product holds it: its
        // layer says so, and a line of its own script visits it at its uninstallation.
        if (PushContainerLayer(host, IniFileThingOf(file), IniFileState(file), earlierMade))
            lines.push_back({CommandLine("WITHDRAW_LAYER", IniFileThing(file))});
        if (PushContainerLayer(host, IniSectionThingOf(file, section),
                               IniSectionState(file, section), earlierMade))
            lines.push_back({CommandLine("WITHDRAW_LAYER", IniSectionThing(file, section))});
        if (GetFileAttributesA(IniFileLocation(file).c_str()) == INVALID_FILE_ATTRIBUTES) {
            lines.push_back(
                {CommandLine("REMOVE_EMPTY_INI_SECTION", IniSectionRow(file, section))});
            lines.push_back({CommandLine("REMOVE_EMPTY_INI_FILE", file)});
        } else if (!HasName(IniSectionNames(file), section)) {
            lines.push_back(
                {CommandLine("REMOVE_EMPTY_INI_SECTION", IniSectionRow(file, section))});
        } else if (!own && HasName(IniKeyNames(file, section), key)) {
            // The line itself where the file is edited as text: the profile functions read
            // a value trimmed, unquoted and cut short.
            FormerIniValue was{file, section, key, IniReadString(file, section, key, ""), ""};
            if (IniReadLine(file, section, key, was.line)) was.value = IniLineValue(was.line);
            lines.push_back({CommandLine("RESTORE_INI_VALUE", FormerIniValueRow(was))});
        }
    }
    return lines;
}

UninstallLines AssociationFormerLines(const InstallHost& host) {
    const TextList earlier = EarlierRows(host, "SET_ADD_ASSOCIATION_ITEM", "\\");
    UninstallLines lines;
    for (const Text& item : host.tickedAssociations) {
        const Text row = ExpandWithHost(host, item, "\\");
        const Text className = ListItem(row, 0);
        if (!Creates(row, 7) || Trim(className).empty() ||
            NextCharOf(className, "\\") != Text::npos)
            continue;
        // A class an earlier installation of the product associated is its own.
        if (AnyOf(earlier, [&](const Text& e) { return TextEquals(ListItem(e, 0), className); }))
            continue;
        const Text classPath = Hkcr + className;
        for (const char* tail : {"", "\\shell", "\\shell\\open", "\\shell\\open\\command"})
            if (RegKeyExists(classPath + tail))
                lines.push_back({CommandLine("KEEP_REG_KEY", classPath + tail)});
        for (const char* tail : {"", "\\shell\\open\\command"}) {
            FormerRegValue was;
            if (ReadRegValueRaw(classPath + tail, "", was))
                lines.push_back({CommandLine("RESTORE_REG_VALUE", FormerRegValueRow(was))});
        }
    }
    return lines;
}

UninstallLines OpenWithFormerLines(const InstallHost& host) {
    const TScript& s = *host.script;
    const TextList earlierKept = EarlierRows(host, "KEEP_REG_KEY", "");
    const bool earlierVerb =
        AnyOf(EarlierRows(host, "SET_ADD_OPEN_WITH_ITEM", ""),
              [&](const Text& e) { return TextEquals(ListItem(e, 0), s.GetOpenWithName()); });
    UninstallLines lines;
    for (const Text& key : OpenWithVerbKeys(s.GetOpenWithName(), s.GetOpenWithExtensions())) {
        // Kept by an earlier installation, or there without being the product's verb.
        const bool kept = AnyOf(earlierKept, [&](const Text& k) { return IsSameRegKey(k, key); }) ||
                          (!earlierVerb && RegKeyExists(key) && !IsMarkedVerbKey(key));
        if (kept) lines.push_back({CommandLine("KEEP_REG_KEY", key)});
    }
    return lines;
}

UninstallLines EnvironmentFormerLines(const InstallHost& host, const Text& expandedRow) {
    const Text name = ListItem(expandedRow, 0);
    const bool system = !TextEquals(ListItem(expandedRow, 4), "User");
    if (!Creates(expandedRow, 2) || IsPathVariable(name)) return {};
    if (EarlierEnvWrite(host, name, system).wrote) return {};
    FormerEnvValue was;
    if (!ReadStoredEnvironment(name, system, was) ||
        was.value == ExpandPercentVariables(ListItem(expandedRow, 1)))
        return {};
    return {{CommandLine("RESTORE_ENVIRONMENT_VALUE", FormerEnvValueRow(was))}};
}

} // namespace zk
