#include "LayersText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace zk;

namespace {

bool SameText(const Text& found, const Text& own) {
    return found == own;
}

// One thing on a made-up machine, written by products that each keep an uninstall script of
// their own, as the engines use the record: a product records a layer where it finds the thing
// there or recorded, and its script keeps what it found at its first write.
struct Machine {
    Text state;
    LayerRecord record{"REG|HKEY_LOCAL_MACHINE\\Software\\X|V", {}};
    std::map<Text, ScriptLayer> scripts;
    TextList discarded;

    void Install(const Text& product, const Text& value) {
        ScriptLayer& script = scripts[product];
        if (!record.layers.empty() || !state.empty()) {
            for (const Text& d : PushLayer(record, product, state, value, script, SameText))
                discarded.push_back(d);
        }
        if (!script.wrote) script = {true, state, value};
        script.own = value;
        state = value;
    }
    void Uninstall(const Text& product) {
        const Withdrawal w = WithdrawLayer(record, product, state, scripts[product], SameText);
        if (w.putBack) state = w.state;
        discarded.insert(discarded.end(), w.discarded.begin(), w.discarded.end());
        scripts.erase(product);
    }
};

// What each uninstallation leaves, whatever the order: the value of the latest product still
// installed, and what was there before the first once none is.
class AnyOrder : public ::testing::TestWithParam<Text> {};

TEST_P(AnyOrder, LeavesTheLatestRemainingProductsValueAndAtLastWhatWasThere) {
    const Text base = GetParam();
    const TextList products = {"A", "B", "C"};
    TextList order = products;
    do {
        for (size_t installed = 2; installed <= products.size(); ++installed) {
            Machine m;
            m.state = base;
            TextList in(products.begin(), products.begin() + static_cast<long>(installed));
            for (const Text& p : in) m.Install(p, "from" + p);
            TextList out;
            for (const Text& p : order)
                if (std::find(in.begin(), in.end(), p) != in.end()) out.push_back(p);
            TextList remaining = in;
            for (const Text& p : out) {
                m.Uninstall(p);
                remaining.erase(std::find(remaining.begin(), remaining.end(), p));
                const Text expected = remaining.empty() ? base : "from" + remaining.back();
                ASSERT_EQ(m.state, expected)
                    << "base '" << base << "', " << installed << " installed, " << p << " out";
            }
            EXPECT_TRUE(m.record.layers.empty());
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

INSTANTIATE_TEST_SUITE_P(Layers, AnyOrder, ::testing::Values(Text("orig"), Text()),
                         [](const auto& info) { return info.param.empty() ? "nothing" : "orig"; });

struct StepCase {
    const char* name;
    const char* base;
    // "+A=v": A installs v; "-A": A uninstalls; "U=v": the user sets v.
    std::vector<const char*> steps;
    std::vector<const char*> states; // the machine after each step
};

class Steps : public ::testing::TestWithParam<StepCase> {};

TEST_P(Steps, KeepWhatTheUserAndOtherProductsWrote) {
    const StepCase& c = GetParam();
    Machine m;
    m.state = c.base;
    ASSERT_EQ(c.steps.size(), c.states.size());
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Text step = c.steps[i];
        if (step[0] == '+') {
            m.Install(step.substr(1, 1), step.substr(3));
        } else if (step[0] == '-') {
            m.Uninstall(step.substr(1));
        } else {
            m.state = step.substr(2);
        }
        EXPECT_EQ(m.state, c.states[i]) << "after " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layers, Steps,
    ::testing::Values(
        StepCase{"UserChangeStaysAlone", "orig", {"+A=a", "U=u", "-A"}, {"a", "u", "u"}},
        StepCase{"UserChangeOverTwoStays",
                 "orig",
                 {"+A=a", "+B=b", "U=u", "-B", "-A"},
                 {"a", "b", "u", "u", "u"}},
        // B found the user's value, so the user's value is what B's going brings back.
        StepCase{"UserChangeBetweenComesBack",
                 "orig",
                 {"+A=a", "U=u", "+B=b", "-A", "-B"},
                 {"a", "u", "b", "b", "u"}},
        StepCase{"UserChangeBetweenOtherOrder",
                 "orig",
                 {"+A=a", "U=u", "+B=b", "-B", "-A"},
                 {"a", "u", "b", "u", "u"}},
        StepCase{"ReinstallOnTopKeepsWhatItFoundFirst",
                 "orig",
                 {"+A=a", "+A=a2", "-A"},
                 {"a", "a2", "orig"}},
        StepCase{"ReinstallOverAnotherComesOnTop",
                 "orig",
                 {"+A=a", "+B=b", "+A=a2", "-B", "-A"},
                 {"a", "b", "a2", "a2", "orig"}},
        StepCase{"ReinstallOverAnotherThenItGoesFirst",
                 "orig",
                 {"+A=a", "+B=b", "+A=a2", "-A", "-B"},
                 {"a", "b", "a2", "b", "orig"}},
        StepCase{"ReinstallOfAFreshWriterOverAnother",
                 "",
                 {"+A=a", "+B=b", "+A=a2", "-A", "-B"},
                 {"a", "b", "a2", "b", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

// Files: a state below is a kept file, which goes once no layer needs it.
TEST(LayerFiles, AKeptFileNoLayerNeedsIsDiscarded) {
    const SameState kept = [](const Text& found, const Text&) { return !found.empty(); };
    LayerRecord r{"FILE|C:\\Suite\\common.txt", {}};
    // A installed the file where none was; B kept A's file aside.
    PushLayer(r, "B", "kept:B1", "file", {}, kept);
    const Withdrawal a = WithdrawLayer(r, "A", "file", {true, "", "file"}, kept);
    EXPECT_FALSE(a.putBack);
    EXPECT_EQ(a.discarded, TextList{"kept:B1"});
    ASSERT_EQ(r.layers.size(), 1u);
    EXPECT_EQ(r.layers[0].below, "");
    const Withdrawal b = WithdrawLayer(r, "A", "file", {}, kept);
    EXPECT_FALSE(b.putBack); // A is gone: nothing of it left to withdraw
    const Withdrawal last = WithdrawLayer(r, "B", "file", {}, kept);
    EXPECT_TRUE(last.putBack);
    EXPECT_EQ(last.state, "");
    EXPECT_TRUE(r.layers.empty());
}

// An uninstall stopped after it withdrew its layer, run again: the withdrawal is noted before
// the record is saved and never repeated. Repeated, the product's own script records would act
// as if no record had held it and hand its kept name down, discarding the file that was there.
TEST(LayerNotes, AWithdrawalIsNotedOnceAndNeverRepeated) {
    const SameState kept = [](const Text& found, const Text&) { return !found.empty(); };
    LayerRecord r{"FILE|C:\\Suite\\tool.dll", {}};
    PushLayer(r, "A", "kept:there", "file", {}, kept);
    PushLayer(r, "B", "kept:A", "file", {}, kept);
    const ScriptLayer bScript{true, "kept:A", "file"};
    std::vector<Withdrawal> noted;
    const WithdrawalNotes notes{[&](Withdrawal& w) {
                                    if (noted.empty()) return false;
                                    w = noted.back();
                                    return true;
                                },
                                [&](const Withdrawal& w) {
                                    noted.push_back(w);
                                    return true;
                                }};
    Withdrawal first;
    bool refused = true;
    EXPECT_TRUE(WithdrawNoted(r, "B", "file", bScript, kept, notes, first, refused));
    EXPECT_FALSE(refused);
    ASSERT_EQ(noted.size(), 1u);
    EXPECT_TRUE(first.putBack);
    EXPECT_EQ(first.state, "kept:A");

    const LayerRecord afterFirst = r;
    Withdrawal again;
    EXPECT_FALSE(WithdrawNoted(r, "B", "file", bScript, kept, notes, again, refused));
    EXPECT_FALSE(refused);
    EXPECT_EQ(LayerRecordText(r), LayerRecordText(afterFirst));
    EXPECT_TRUE(again.putBack);
    EXPECT_EQ(again.state, "kept:A");
    EXPECT_TRUE(again.discarded.empty());
    EXPECT_EQ(noted.size(), 1u);
    // What the notes keep from happening.
    EXPECT_EQ(WithdrawLayer(r, "B", "file", bScript, kept).discarded, TextList{"kept:there"});
}

// A withdrawal whose note cannot be written is refused: the record stays for a run again.
TEST(LayerNotes, AWithdrawalThatCannotBeNotedIsRefused) {
    LayerRecord r{"REG|HKEY_CURRENT_USER\\Software\\X|V", {{"A", "orig", "a"}}};
    const WithdrawalNotes notes{{}, [](const Withdrawal&) { return false; }};
    Withdrawal w;
    bool refused = false;
    EXPECT_FALSE(WithdrawNoted(r, "A", "a", {}, SameText, notes, w, refused));
    EXPECT_TRUE(refused);
    // Another product's withdrawal, or one the record does not hold, needs no note.
    LayerRecord none{"REG|HKEY_CURRENT_USER\\Software\\X|V", {}};
    EXPECT_TRUE(WithdrawNoted(none, "A", "a", {true, "orig", "a"}, SameText, notes, w, refused));
    EXPECT_FALSE(refused);
    EXPECT_TRUE(w.putBack);
    EXPECT_EQ(w.state, "orig");
}

TEST(LayerRecordText, ReadsBackAnyBytesAndRefusesBrokenRecords) {
    const LayerRecord r{"INI|C:\\a.ini|S|K",
                        {{"C:\\A\\UnInstall.txt", Text("x\0|\r\n9:", 7), ""},
                         {"C:\\B\\UnInstall_2.txt", "", Text(300, 'z')}}};
    LayerRecord back;
    ASSERT_TRUE(ParseLayerRecord(LayerRecordText(r), back));
    EXPECT_EQ(back.thing, r.thing);
    ASSERT_EQ(back.layers.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back.layers[i].owner, r.layers[i].owner);
        EXPECT_EQ(back.layers[i].below, r.layers[i].below);
        EXPECT_EQ(back.layers[i].own, r.layers[i].own);
    }
    const Text whole = LayerRecordText(r);
    for (const Text& broken :
         {Text(), Text("ZKL1\n"), whole.substr(0, whole.size() - 1), whole + "1",
          Text("ZKL1\n3:abc1:x"), Text("ZKL1\n99999999999:x"), Text("ZKL0\n1:x")})
        EXPECT_FALSE(ParseLayerRecord(broken, back)) << broken;
}

TEST(LayerThings, OneTextPerThingHoweverItIsSpelled) {
    EXPECT_TRUE(IsSameThing(RegValueThing("HKEY_CURRENT_USER\\Software\\\\P\\", "(default)"),
                            RegValueThing("Software\\p", "")));
    EXPECT_EQ(CanonicalRegKey("HKEY_LOCAL_MACHINE\\Software\\P"),
              "HKEY_LOCAL_MACHINE\\Software\\P");
    EXPECT_FALSE(IsSameThing(RegValueThing("HKEY_LOCAL_MACHINE\\Software\\P", "V"),
                             RegValueThing("HKEY_CURRENT_USER\\Software\\P", "V")));
    EXPECT_TRUE(IsUserThing(RegValueThing("Software\\P", "V")));
    EXPECT_TRUE(IsUserThing(RegKeyThing("HKEY_CURRENT_USER")));
    EXPECT_TRUE(IsUserThing(EnvThing("X", false)));
    EXPECT_FALSE(IsUserThing(EnvThing("X", true)));
    EXPECT_FALSE(IsUserThing(RegValueThing("HKEY_LOCAL_MACHINE\\Software\\P", "V")));
    EXPECT_FALSE(IsUserThing(FileThing("C:\\HKEY_CURRENT_USER\\x")));
    EXPECT_EQ(LayerValueName("FILE|C:\\A", 1), LayerValueName("file|c:\\a", 1));
    EXPECT_EQ(LayerValueName("FILE|C:\\A", 3), LayerValueName("FILE|C:\\A", 1) + "_3");
    EXPECT_NE(LayerValueName("FILE|C:\\A", 1), LayerValueName("FILE|C:\\B", 1));
}

// A registry key's thing names the key back, in one spelling; no other thing names a key.
TEST(LayerThings, AKeysThingNamesItsKey) {
    Text key;
    ASSERT_TRUE(RegKeyOfThing(RegKeyThing("Software\\\\P\\"), key));
    EXPECT_EQ(key, "HKEY_CURRENT_USER\\Software\\P");
    for (const Text& other : {RegValueThing("Software\\P", "V"), FileThing("C:\\P"),
                              Text("REGKEY|"), Text("REGKEY|  "), Text("REGKEYS|HKEY_USERS\\P")})
        EXPECT_FALSE(RegKeyOfThing(other, key)) << other;
}

} // namespace

namespace {

// A made-up machine: the user's hive S-1-5-21-7, CurrentControlSet a link to ControlSet001,
// Windows' link from the user's Software\Classes to its classes hive, a loop of two links, and
// the user's class of ZkMine.Doc; the keys under "Gone" are not there.
struct FakeMachine {
    bool wow64 = false;
    TextList asked; // the keys asked for a link, in order
    RegKeyAliases Aliases() {
        return {
            "S-1-5-21-7", wow64,
            [this](const Text& key, Text& target) {
                asked.push_back(key);
                static const std::pair<const char*, const char*> links[] = {
                    {"HKEY_LOCAL_MACHINE\\SYSTEM\\CURRENTCONTROLSET",
                     "HKEY_LOCAL_MACHINE\\System\\ControlSet001"},
                    {"HKEY_CURRENT_USER\\SOFTWARE\\CLASSES", "HKEY_USERS\\S-1-5-21-7_Classes"},
                    {"HKEY_CURRENT_USER\\SOFTWARE\\LOOP1", "HKEY_CURRENT_USER\\Software\\Loop2"},
                    {"HKEY_CURRENT_USER\\SOFTWARE\\LOOP2", "HKEY_CURRENT_USER\\Software\\Loop1"},
                };
                target.clear();
                if (UpperCaseAnsi(key).find("\\GONE") != Text::npos) return false;
                for (const auto& [link, to] : links)
                    if (UpperCaseAnsi(key) == link) target = to;
                return true;
            },
            [](const Text& subkey) { return StartsText("ZkMine.Doc", subkey); }};
    }
};

// Every alias of a key reaches one spelling, and that spelling reaches itself.
TEST(ReachedRegKey, EveryAliasReachesOneSpelling) {
    const struct {
        Text spelled, reached;
        bool wow64;
    } cases[] = {
        {"HKEY_CLASSES_ROOT\\ZkOne.Doc\\shell",
         "HKEY_LOCAL_MACHINE\\Software\\Classes\\ZkOne.Doc\\shell", false},
        {"HKEY_CLASSES_ROOT\\ZkMine.Doc", "HKEY_CURRENT_USER\\Software\\Classes\\ZkMine.Doc",
         false},
        {"HKEY_USERS\\S-1-5-21-7_Classes\\ZkMine.Doc",
         "HKEY_CURRENT_USER\\Software\\Classes\\ZkMine.Doc", false},
        {"HKEY_CURRENT_USER\\Software\\Classes\\ZkMine.Doc",
         "HKEY_CURRENT_USER\\Software\\Classes\\ZkMine.Doc", false},
        {"HKEY_USERS\\s-1-5-21-7\\Software\\P", "HKEY_CURRENT_USER\\Software\\P", false},
        {"HKEY_USERS\\.DEFAULT\\Software\\P", "HKEY_USERS\\.DEFAULT\\Software\\P", false},
        {"HKEY_USERS\\S-1-5-21-8\\Software\\P", "HKEY_USERS\\S-1-5-21-8\\Software\\P", false},
        {"HKEY_CURRENT_CONFIG\\Software\\P",
         "HKEY_LOCAL_MACHINE\\System\\ControlSet001\\Hardware Profiles\\Current\\Software\\P",
         false},
        {"HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\P",
         "HKEY_LOCAL_MACHINE\\System\\ControlSet001\\Services\\P", false},
        {"HKEY_LOCAL_MACHINE\\System\\ControlSet002\\Services\\P",
         "HKEY_LOCAL_MACHINE\\System\\ControlSet002\\Services\\P", false},
        {"HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\P", "HKEY_LOCAL_MACHINE\\Software\\P", true},
        {"HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\P",
         "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\P", false},
        {"Software\\\\Gone\\P\\", "HKEY_CURRENT_USER\\Software\\Gone\\P", false},
    };
    for (const auto& c : cases) {
        FakeMachine m;
        m.wow64 = c.wow64;
        const Text reached = ReachedRegKey(c.spelled, m.Aliases());
        EXPECT_TRUE(IsSameThing(reached, c.reached)) << c.spelled << " reached " << reached;
        EXPECT_TRUE(IsSameThing(ReachedRegKey(reached, m.Aliases()), reached)) << c.spelled;
    }
}

// A link loop ends, and a level that is not there ends the walk: nothing below it is asked.
TEST(ReachedRegKey, LoopsEndAndMissingLevelsAreNotWalked) {
    FakeMachine m;
    EXPECT_FALSE(ReachedRegKey("HKEY_CURRENT_USER\\Software\\Loop1\\P", m.Aliases()).empty());
    m.asked.clear();
    EXPECT_EQ(ReachedRegKey("HKEY_CURRENT_USER\\Software\\Gone\\A\\B", m.Aliases()),
              "HKEY_CURRENT_USER\\Software\\Gone\\A\\B");
    EXPECT_EQ(m.asked,
              (TextList{"HKEY_CURRENT_USER\\Software", "HKEY_CURRENT_USER\\Software\\Gone"}));
    // Without the machine's answers a key is its canonical spelling but for the roots' aliases.
    EXPECT_EQ(ReachedRegKey("HKEY_CLASSES_ROOT\\X", {}),
              "HKEY_LOCAL_MACHINE\\Software\\Classes\\X");
    EXPECT_EQ(ReachedRegKey("HKEY_USERS\\S-1\\X", {}), "HKEY_USERS\\S-1\\X");
}

} // namespace
