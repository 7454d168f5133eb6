#include "SFormer.h"

#include <windows.h>

#include <algorithm>

#include "IniText.h"
#include "LayerStates.h"
#include "RegKeyRules.h"
#include "RegOp.h"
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

// An earlier "Create" row wrote to this key (and to this value, when one is named).
bool EarlierWrote(const TextList& earlier, const Text& key, const Text* name = nullptr) {
    return AnyOf(earlier, [&](const Text& e) {
        return Creates(e, 3) && IsSameRegKey(ListItem(e, 0), key) &&
               (!name || TextEquals(RegValueNameOf(ListItem(e, 1)), *name));
    });
}

// An earlier installation made the key: it, or a key above it, is one its writes made
// (REMOVE_EMPTY_REG_KEY names the topmost key of each).
bool EarlierMade(const TextList& made, const Text& key) {
    return AnyOf(made,
                 [&](const Text& m) { return IsSameRegKey(m, key) || IsBelowRegKey(key, m); });
}

bool HasName(const TextList& names, const Text& name) {
    return AnyOf(names, [&](const Text& n) { return TextEquals(n, name); });
}

Text OwnerOf(const InstallHost& host) {
    return host.uninstall ? LayerOwner(host.uninstall->Path()) : Text();
}

// Pushes the product's layer where the thing is there or has a record (or `always`); true when
// the record holds it afterwards.
bool PushLayerOf(const InstallHost& host, const Text& thing, const Text& current, const Text& own,
                 bool earlierWrote, const SameState& same, bool always = false) {
    const Text owner = OwnerOf(host);
    if (owner.empty() || (!always && current.empty() && LayersOf(thing).layers.empty()))
        return false;
    bool held = false;
    const bool stored = ChangeLayers(thing, [&](LayerRecord& r) {
        PushLayer(r, owner, current, own, {earlierWrote, {}, {}}, same);
        held = LayerIndexOf(r, owner) >= 0;
        return true;
    });
    if (!stored)
        LogLine(host, "Layers: " + thing + " not recorded, the store cannot be written");
    else if (held)
        LogLine(host,
                "Layers: " + thing +
                    (current.empty() ? " recorded as made here" : " recorded over what was there"));
    if (stored && held && host.made) {
        host.made->owner = owner;
        host.made->layers.push_back(thing);
    }
    return stored && held;
}

// An INI file or section that is there: the product's layer on it, unless its own earlier
// installation made it (the script it continues removes it once empty).
bool PushContainerLayer(const InstallHost& host, const Text& thing, const TextList& earlierMade) {
    const Text kind = TextBefore(thing, "|");
    const Text file = ListItem("|" + thing + "|", 1), section = ListItem("|" + thing + "|", 2);
    const Text current = kind == "INIFILE" ? IniFileState(file) : IniSectionState(file, section);
    const Text made = kind == "INIFILE" ? file : thing;
    const bool own = AnyOf(earlierMade, [&](const Text& m) { return TextEquals(Trim(m), made); });
    return PushLayerOf(host, thing, current, current, own, SameThereState);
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
            const Text thing = RegKeyThing(level), line = CommandLine("WITHDRAW_LAYER", thing);
            // Held already, by an earlier row or installation of the product.
            holdsAbove = host.uninstall && host.uninstall->HasLine(line);
            if (holdsAbove) continue;
            if (!AddUninstall(host, line)) return false;
            holdsAbove = PushLayerOf(host, thing, ThereState, ThereState, false, SameThereState);
        } else {
            // The topmost key the write makes, inside a key others may hold: its own removal
            // line takes it once empty, and its layer tells another product's removal of a key
            // above that it is held.
            if (holdsAbove && host.uninstall &&
                host.uninstall->HasLine(CommandLine("REMOVE_EMPTY_REG_KEY", level)))
                PushLayerOf(host, RegKeyThing(level), "", ThereState, false, SameThereState, true);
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
    const TextList earlier = EarlierRows(host, "SET_PERFORM_REGISTRY_OP", "\\");
    PushLayerOf(host, RegValueThing(key, name), RegValueState(key, name), own,
                EarlierWrote(earlier, key, &name), SameRegState);
}

void PushIniRowLayer(const InstallHost& host, const Text& expandedRow) {
    const Text file = ListItem(expandedRow, 0), section = ListItem(expandedRow, 1),
               key = ListItem(expandedRow, 2);
    if (!Creates(expandedRow, 4) || Trim(file).empty()) return;
    const TextList earlier = EarlierRows(host, "SET_PERFORM_INIFILE_OP", "\\");
    const bool own = AnyOf(earlier, [&](const Text& e) {
        return Creates(e, 4) && TextEquals(ListItem(e, 0), file) &&
               TextEquals(ListItem(e, 1), section) && TextEquals(ListItem(e, 2), key);
    });
    PushLayerOf(host, IniKeyThing(file, section, key), IniKeyState(file, section, key),
                IniRowState(expandedRow), own, SameIniState);
}

void PushEnvironmentRowLayer(const InstallHost& host, const Text& expandedRow) {
    const Text name = ListItem(expandedRow, 0);
    const bool system = !TextEquals(ListItem(expandedRow, 4), "User");
    if (!Creates(expandedRow, 2) || IsPathVariable(name) || Trim(name).empty()) return;
    const Text current = EnvState(name, system), own = EnvRowState(expandedRow);
    if (SameEnvState(current, own)) return; // no change, no undo line: nothing to withdraw
    const TextList earlier = EarlierRows(host, "SET_PERFORM_ENVIRONMENT_OP", "");
    const bool wrote = AnyOf(earlier, [&](const Text& e) {
        return TextEquals(ListItem(e, 0), name) && system == !TextEquals(ListItem(e, 4), "User");
    });
    PushLayerOf(host, EnvThing(name, system), current, own, wrote, SameEnvState);
}

UninstallLines RegistryFormerLines(const InstallHost& host) {
    const TextList earlier = EarlierRows(host, "SET_PERFORM_REGISTRY_OP", "\\");
    const TextList earlierMade = EarlierRows(host, "REMOVE_EMPTY_REG_KEY", "");
    const std::vector<RegRow> rows = RegRowsOf(host, earlier);
    UninstallLines lines;
    for (const RegRow& k : rows) {
        if (!k.creates || !k.removesKey) continue;
        for (const RegRow& r : rows) {
            if (!r.creates || !(k.isNew || r.isNew)) continue;
            for (const Text& level : RegKeyLevels(k.key, r.key)) {
                if (!RegKeyExists(level)) break; // made by this run, and so is all below
                if (!EarlierWrote(earlier, level) && !EarlierMade(earlierMade, level))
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
        if (r.creates && r.isNew && !EarlierWrote(earlier, r.key, &r.name) &&
            ReadRegValueRaw(r.key, r.name, was))
            lines.push_back({CommandLine("RESTORE_REG_VALUE", FormerRegValueRow(was))});
    }
    return lines;
}

UninstallLines IniFormerLines(const InstallHost& host) {
    const TextList earlier = EarlierRows(host, "SET_PERFORM_INIFILE_OP", "\\");
    TextList earlierMade = EarlierRows(host, "REMOVE_EMPTY_INI_FILE", "\\");
    for (const Text& row : EarlierRows(host, "REMOVE_EMPTY_INI_SECTION", "\\"))
        earlierMade.push_back(Thing("INISECTION", {Trim(ListItem(row, 0)), ListItem(row, 1)}));
    UninstallLines lines;
    for (const Text& item : host.script->GetIniRows()) {
        const Text row = ExpandWithHost(host, "|" + item + "|", "\\");
        const Text file = ListItem(row, 0), section = ListItem(row, 1), key = ListItem(row, 2);
        if (Trim(file).empty() || !Creates(row, 4)) continue;
        const bool own = AnyOf(earlier, [&](const Text& e) {
            return Creates(e, 4) && TextEquals(ListItem(e, 0), file) &&
                   TextEquals(ListItem(e, 1), section) && TextEquals(ListItem(e, 2), key);
        });
        // A file or section another product made stays while this product holds it: its
        // layer says so, and a line of its own script visits it at its uninstallation.
        for (const Text& thing :
             {Thing("INIFILE", {Trim(file)}), Thing("INISECTION", {Trim(file), section})}) {
            if (PushContainerLayer(host, thing, earlierMade))
                lines.push_back({CommandLine("WITHDRAW_LAYER", thing)});
        }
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
    const TextList earlier = EarlierRows(host, "SET_PERFORM_ENVIRONMENT_OP", "");
    if (AnyOf(earlier, [&](const Text& e) {
            return TextEquals(ListItem(e, 0), name) &&
                   system == !TextEquals(ListItem(e, 4), "User");
        }))
        return {};
    FormerEnvValue was;
    if (!ReadStoredEnvironment(name, system, was) ||
        was.value == ExpandPercentVariables(ListItem(expandedRow, 1)))
        return {};
    return {{CommandLine("RESTORE_ENVIRONMENT_VALUE", FormerEnvValueRow(was))}};
}

} // namespace zk
