#include "LayersText.h"

#include "CodePage.h"
#include "UtilPlusText.h"

#include <cstdint>
#include <cstdio>

namespace zk {

namespace {

// A state worth handing on: "" (nothing there) needs no keeping.
void Discard(TextList& discarded, const Text& state, const Text& stillUsed) {
    if (!state.empty() && state != stillUsed) discarded.push_back(state);
}

// The layer at `i` (not the top one) goes; the layer above it found its state, so it now finds
// what this one found.
void TakeOutLower(LayerRecord& r, size_t i, const SameState& same, TextList& discarded) {
    Layer& above = r.layers[i + 1];
    const Layer gone = r.layers[i];
    if (same(above.below, gone.own)) {
        Discard(discarded, above.below, gone.below);
        above.below = gone.below;
    } else { // the user changed it in between: what the layer above found stays
        Discard(discarded, gone.below, above.below);
    }
    r.layers.erase(r.layers.begin() + static_cast<std::ptrdiff_t>(i));
}

// A product that wrote before the record was made: its state is what the bottom layer found.
void Unbury(LayerRecord& r, const ScriptLayer& script, const SameState& same, TextList& discarded) {
    Layer& bottom = r.layers.front();
    if (!same(bottom.below, script.own)) return;
    Discard(discarded, bottom.below, script.below);
    bottom.below = script.below;
}

} // namespace

int LayerIndexOf(const LayerRecord& r, const Text& owner) {
    for (size_t i = 0; i < r.layers.size(); ++i)
        if (UpperCaseAnsi(r.layers[i].owner) == UpperCaseAnsi(owner)) return static_cast<int>(i);
    return -1;
}

bool HeldByAnother(const LayerRecord& r, const Text& owner) {
    return r.layers.size() > (LayerIndexOf(r, owner) >= 0 ? 1u : 0u);
}

TextList PushLayer(LayerRecord& r, const Text& owner, const Text& current, const Text& own,
                   const ScriptLayer& script, const SameState& same) {
    TextList discarded;
    const int i = LayerIndexOf(r, owner);
    if (i >= 0 && static_cast<size_t>(i) + 1 == r.layers.size()) {
        r.layers[static_cast<size_t>(i)].own = own;
        return discarded;
    }
    if (i >= 0) {
        TakeOutLower(r, static_cast<size_t>(i), same, discarded);
    } else if (script.wrote) {
        if (r.layers.empty()) return discarded; // the owner's own: its script knows it
        Unbury(r, script, same, discarded);
    }
    r.layers.push_back({owner, current, own});
    return discarded;
}

Withdrawal WithdrawLayer(LayerRecord& r, const Text& owner, const Text& current,
                         const ScriptLayer& script, const SameState& same) {
    Withdrawal w;
    const int i = LayerIndexOf(r, owner);
    if (i < 0) {
        if (!script.wrote) return w;
        if (!r.layers.empty()) {
            Unbury(r, script, same, w.discarded);
        } else if (same(current, script.own)) {
            w.putBack = true;
            w.state = script.below;
        } else {
            Discard(w.discarded, script.below, Text());
        }
        return w;
    }
    const size_t at = static_cast<size_t>(i);
    if (at + 1 < r.layers.size()) {
        TakeOutLower(r, at, same, w.discarded);
        return w;
    }
    const Layer top = r.layers.back();
    r.layers.pop_back();
    if (same(current, top.own)) {
        w.putBack = true;
        w.state = top.below;
    } else {
        Discard(w.discarded, top.below, Text());
    }
    return w;
}

bool EarlierWithdrawal(const LayerRecord& r, const Text& owner, const WithdrawalNotes& notes,
                       Withdrawal& w) {
    return LayerIndexOf(r, owner) < 0 && notes.earlier && notes.earlier(w);
}

bool WithdrawNoted(LayerRecord& r, const Text& owner, const Text& current,
                   const ScriptLayer& script, const SameState& same, const WithdrawalNotes& notes,
                   Withdrawal& w, bool& refused) {
    refused = false;
    if (EarlierWithdrawal(r, owner, notes, w)) return false;
    const bool held = LayerIndexOf(r, owner) >= 0;
    w = WithdrawLayer(r, owner, current, script, same);
    refused = held && notes.decided && !notes.decided(w);
    return !refused;
}

// --- Things ---

Text Thing(const Text& kind, const TextList& parts) {
    Text thing = kind;
    for (const Text& p : parts) thing += "|" + p;
    return thing;
}

Text CanonicalRegKey(const Text& key) {
    Text rootName, subkey;
    SplitRegPathText(Trim(key), rootName, subkey);
    static const char* const Roots[] = {"HKEY_CLASSES_ROOT",   "HKEY_CURRENT_USER",
                                        "HKEY_LOCAL_MACHINE",  "HKEY_USERS",
                                        "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};
    const int root = RootIndexOfName(rootName);
    Text path = Roots[root < 0 ? 1 : root];
    // By character: in a two-byte code page a "\\" byte may end a character.
    for (size_t start = 0; start <= subkey.size();) {
        size_t end = NextCharOf(subkey, "\\", start);
        if (end == Text::npos) end = subkey.size();
        if (end > start) path += "\\" + subkey.substr(start, end - start);
        start = end + 1;
    }
    // A root alone keeps its backslash: without one the text names a subkey of the current user.
    return path.find('\\') == Text::npos ? path + "\\" : path;
}

Text RegKeyThing(const Text& key) {
    return Thing("REGKEY", {CanonicalRegKey(key)});
}

namespace {

const char UserClasses[] = "HKEY_CURRENT_USER\\Software\\Classes";
constexpr int MaxLinkHops = 16; // more is a loop of links

// A canonical key's names below its root (the root's name first).
TextList KeyNames(const Text& canonical) {
    TextList names;
    for (size_t start = 0; start <= canonical.size();) {
        size_t end = NextCharOf(canonical, "\\", start);
        if (end == Text::npos) end = canonical.size();
        if (end > start || start == 0) names.push_back(canonical.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

Text JoinedFrom(const TextList& names, size_t from) {
    Text path;
    for (size_t i = from; i < names.size(); ++i) path += "\\" + names[i];
    return path;
}

// The aliases a root or a name undoes by itself: the classes root, the current configuration,
// the user's hive by its name, the 32-bit view.
Text AliasesUndone(const Text& canonical, const RegKeyAliases& m) {
    TextList n = KeyNames(canonical);
    const Text& root = n[0];
    if (root == "HKEY_CLASSES_ROOT") {
        const Text sub = JoinedFrom(n, 1);
        const bool user = m.userClass && sub.size() > 1 && m.userClass(sub.substr(1));
        return Text(user ? UserClasses : "HKEY_LOCAL_MACHINE\\Software\\Classes") + sub;
    }
    if (root == "HKEY_CURRENT_CONFIG")
        return "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Hardware Profiles\\Current" +
               JoinedFrom(n, 1);
    if (root == "HKEY_USERS" && n.size() > 1 && !m.userHive.empty()) {
        if (TextEquals(n[1], m.userHive)) return "HKEY_CURRENT_USER" + JoinedFrom(n, 2);
        if (TextEquals(n[1], m.userHive + "_Classes")) return UserClasses + JoinedFrom(n, 2);
    }
    // The view's own name once; a "Wow6432Node" inside the view is a key of that name.
    if (m.wow64 && (root == "HKEY_LOCAL_MACHINE" || root == "HKEY_CURRENT_USER") && n.size() > 2 &&
        TextEquals(n[1], "Software") && TextEquals(n[2], "Wow6432Node") &&
        !(n.size() > 3 && TextEquals(n[3], "Wow6432Node"))) {
        n.erase(n.begin() + 2);
        return root + JoinedFrom(n, 1);
    }
    return canonical;
}

// The path with its first link that leads elsewhere followed; false when none does.
bool FollowFirstLink(Text& path, const RegKeyAliases& m) {
    const TextList n = KeyNames(path);
    Text level = n[0], target;
    for (size_t i = 1; i < n.size(); ++i) {
        level += "\\" + n[i];
        if (!m.linkOf(level, target)) return false; // not there, nor anything below it
        if (target.empty()) continue;
        const Text moved = AliasesUndone(CanonicalRegKey(target), m) + JoinedFrom(n, i + 1);
        // A link to what this spelling names already (the user's classes) leads nowhere new.
        if (UpperCaseAnsi(moved) == UpperCaseAnsi(path)) continue;
        path = moved;
        return true;
    }
    return false;
}

} // namespace

Text ReachedRegKey(const Text& key, const RegKeyAliases& machine) {
    Text path = AliasesUndone(CanonicalRegKey(key), machine);
    for (int hop = 0; machine.linkOf && hop < MaxLinkHops; ++hop)
        if (!FollowFirstLink(path, machine)) break;
    return CanonicalRegKey(path);
}

bool RegKeyOfThing(const Text& thing, Text& key) {
    const Text kind = "REGKEY|";
    if (!StartsText(kind, thing)) return false;
    key = thing.substr(kind.size());
    return !Trim(key).empty();
}

Text RegValueThing(const Text& key, const Text& valueName) {
    const Text name = TextEquals(Trim(valueName), "(Default)") ? Text() : valueName;
    return Thing("REG", {CanonicalRegKey(key), name});
}

Text IniKeyThing(const Text& file, const Text& section, const Text& key) {
    return Thing("INI", {Trim(file), section, key});
}

Text IniFileThing(const Text& file) {
    return Thing("INIFILE", {Trim(file)});
}

Text IniSectionThing(const Text& file, const Text& section) {
    return Thing("INISECTION", {Trim(file), section});
}

Text EnvThing(const Text& name, bool system) {
    return Thing("ENV", {system ? "S" : "U", name});
}

Text FileThing(const Text& path) {
    return Thing("FILE", {Trim(path)});
}

bool IsUserThing(const Text& thing) {
    const Text upper = UpperCaseAnsi(thing);
    const size_t bar = upper.find('|');
    if (bar == Text::npos) return false;
    if (upper.compare(0, bar, "ENV") == 0) return upper.compare(bar + 1, 2, "U|") == 0;
    // The first part of a registry thing is its key, which begins with its root's name.
    const Text root = "HKEY_CURRENT_USER";
    const size_t after = bar + 1 + root.size();
    return upper.compare(bar + 1, root.size(), root) == 0 &&
           (after == upper.size() || upper[after] == '\\' || upper[after] == '|');
}

// --- The stored form: a marker, then length-prefixed fields (the thing, then owner, below and
// own of each layer), so that any byte of a state reads back as it was. ---

namespace {

const char Marker[] = "ZKL1\n";

void PutField(Text& out, const Text& field) {
    out += IntToStr(static_cast<int>(field.size())) + ":" + field;
}

bool GetField(const Text& in, size_t& at, Text& field) {
    size_t colon = in.find(':', at);
    if (colon == Text::npos || colon == at || colon - at > 9) return false;
    size_t n = 0;
    for (size_t k = at; k < colon; ++k) {
        if (in[k] < '0' || in[k] > '9') return false;
        n = n * 10 + static_cast<size_t>(in[k] - '0');
    }
    if (n > in.size() - colon - 1) return false;
    field = in.substr(colon + 1, n);
    at = colon + 1 + n;
    return true;
}

} // namespace

Text LayerRecordText(const LayerRecord& r) {
    Text out = Marker;
    PutField(out, r.thing);
    for (const Layer& l : r.layers) {
        PutField(out, l.owner);
        PutField(out, l.below);
        PutField(out, l.own);
    }
    return out;
}

bool ParseLayerRecord(const Text& text, LayerRecord& r) {
    const size_t markerSize = sizeof Marker - 1;
    if (text.compare(0, markerSize, Marker) != 0) return false;
    size_t at = markerSize;
    LayerRecord read;
    if (!GetField(text, at, read.thing) || read.thing.empty()) return false;
    while (at < text.size()) {
        Layer l;
        if (!GetField(text, at, l.owner) || !GetField(text, at, l.below) ||
            !GetField(text, at, l.own) || l.owner.empty())
            return false;
        read.layers.push_back(std::move(l));
    }
    r = std::move(read);
    return true;
}

bool IsSameThing(const Text& a, const Text& b) {
    return UpperCaseAnsi(a) == UpperCaseAnsi(b);
}

Text LayerValueName(const Text& thing, int probe) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : UpperCaseAnsi(thing)) hash = (hash ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return probe <= 1 ? Text(hex) : Text(hex) + "_" + IntToStr(probe);
}

} // namespace zk
