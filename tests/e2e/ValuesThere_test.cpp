// Values that were there before an installation, as a user meets them: the bytes of an INI
// line, a change the user made after the installation, an upgrade over an earlier version, and
// the keys the engine itself writes (product, user-information and App Paths keys). After the
// uninstall each is as it was, or as the user left it.
#include "InstallKit.h"
#include "RegOp.h"
#include "RegSnapshot.h"
#include "TestEnv.h"
#include "Utils.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace zkinst;

namespace {

std::string Files() {
    return Line("SET_GROUP_DATA", "|Main|Main files|10|1|0|1|1|1|0|") +
           Line("SET_SUB_DIR", "<Application Folder>") + Line("SET_COPY_FILES", "a.txt");
}

// The package's one file and its script with the rows given.
void Prepare(const Package& p, const std::string& rows) {
    p.Stock();
    p.Source("a.txt", "plain a");
    p.Script(SilentScript(p, Files() + rows));
}

void InstallAndUninstall(const Package& p, const std::function<void()>& meanwhile) {
    ASSERT_EQ(RunSetup(p), 0);
    meanwhile();
    EXPECT_EQ(UninstallFromEntry(p), "") << "no error box";
    EXPECT_TRUE(zktest::WaitRemoved(p.app));
    EXPECT_EQ(zktest::ReadBytes(p.root + "\\canary.txt"), kCanary);
}

// An INI file's lines come back byte for byte: quotes, blanks, a value longer than the profile
// functions' buffers, the comments and empty lines and keys around them that no row names.
TEST(IniLinesThere, ComeBackByteForByte) {
    Package p("values_ini_bytes");
    const std::string ini = p.root + "\\user.ini";
    const std::string longValue(12000, 'L');
    const std::string before = "; the user's own settings\r\n"
                               "[Look]\r\n"
                               "Quoted=\"  quoted value  \"\r\n"
                               "Spaced=   lead and trail   \r\n"
                               "Long=" +
                               longValue +
                               "\r\n"
                               "  Untouched  =  as written  \r\n"
                               "\r\n"
                               "[Other]\r\n"
                               "Key = kept\r\n";
    ASSERT_TRUE(zktest::WriteBytes(ini, before));
    std::string rows;
    for (const char* key : {"Quoted", "Spaced", "Long"})
        rows += Line("SET_PERFORM_INIFILE_OP",
                     ini + "|Look|" + key + "|product " + key + "|Create|Remove");
    Prepare(p, rows);
    InstallAndUninstall(p, [&] {
        EXPECT_EQ(IniValue(ini, "Look", "Long"), "product Long");
        EXPECT_EQ(IniValue(ini, "Other", "Key"), "kept");
    });
    EXPECT_EQ(zktest::ReadBytes(ini), before);
}

// A value the user (or another program) changed after the installation stays as it was left,
// for every kind of thing a row writes over; where the product's value still stands, what was
// there comes back.
struct ChangedCase {
    const char* name;
    // The row, given the scratch folder and key.
    std::string (*row)(const std::string& root, const std::string& key);
    // The thing's state as text.
    std::string (*state)(const std::string& root, const std::string& key);
    // Sets the thing to a value: the one there first, or the user's change.
    void (*set)(const std::string& root, const std::string& key, const std::string& value);
    void (*clear)(const std::string& root, const std::string& key);
};

const ChangedCase kChangedCases[] = {
    {"reg_value",
     [](const std::string&, const std::string& key) {
         return Line("SET_PERFORM_REGISTRY_OP",
                     key + "\\App|Pre|product|Create|Remove Value|String");
     },
     [](const std::string&, const std::string& key) { return ValueState(key + "\\App", "Pre"); },
     [](const std::string&, const std::string& key, const std::string& value) {
         PutValue(key + "\\App", "Pre", REG_EXPAND_SZ, Sz(value));
     },
     [](const std::string&, const std::string& key) { zk::DeleteRegKey(key); }},
    // "Remove Key" of a key that was there takes only the rows' own values.
    {"reg_key",
     [](const std::string&, const std::string& key) {
         return Line("SET_PERFORM_REGISTRY_OP",
                     key + "\\Kept|Pre|product|Create|Remove Key|String");
     },
     [](const std::string&, const std::string& key) { return zktest::RegSnapshot(key + "\\Kept"); },
     [](const std::string&, const std::string& key, const std::string& value) {
         PutValue(key + "\\Kept", "Pre", REG_SZ, Sz(value));
         PutValue(key + "\\Kept", "Beside", REG_DWORD, std::string("\x05\0\0\0", 4));
     },
     [](const std::string&, const std::string& key) { zk::DeleteRegKey(key); }},
    {"ini_key",
     [](const std::string& root, const std::string&) {
         return Line("SET_PERFORM_INIFILE_OP", root + "\\user.ini|S|Pre|product|Create|Remove");
     },
     [](const std::string& root, const std::string&) {
         return zktest::ReadBytes(root + "\\user.ini");
     },
     [](const std::string& root, const std::string&, const std::string& value) {
         ASSERT_TRUE(
             zktest::WriteBytes(root + "\\user.ini", "[S]\r\nPre=" + value + "\r\nNext=1\r\n"));
     },
     [](const std::string& root, const std::string&) {
         DeleteFileA((root + "\\user.ini").c_str());
     }},
    {"user_variable",
     [](const std::string&, const std::string&) {
         return Line("SET_PERFORM_ENVIRONMENT_OP", "ZKVALUES_PRE|product|Create|Remove|User");
     },
     [](const std::string&, const std::string&) {
         return ValueState(kUserEnvironment, "ZKVALUES_PRE");
     },
     [](const std::string&, const std::string&, const std::string& value) {
         PutValue(kUserEnvironment, "ZKVALUES_PRE", REG_SZ, Sz(value));
     },
     [](const std::string&, const std::string&) {
         zk::DeleteRegValue(kUserEnvironment, "ZKVALUES_PRE");
     }},
};

struct ChangedRun {
    ChangedCase what;
    bool userChanged;
};

void PrintTo(const ChangedRun& r, std::ostream* os) {
    *os << r.what.name << (r.userChanged ? ", changed by the user" : ", left as installed");
}

class ValueChangedSince : public ::testing::TestWithParam<ChangedRun> {};

TEST_P(ValueChangedSince, StaysAsTheUserLeftItElseComesBack) {
    const ChangedCase& c = GetParam().what;
    const bool userChanged = GetParam().userChanged;
    Package p(std::string("values_changed_") + c.name + (userChanged ? "_user" : "_kept"));
    const std::string key = zktest::ScratchKey(p.name);
    c.clear(p.root, key);
    c.set(p.root, key, "orig");
    const std::string before = c.state(p.root, key);
    c.set(p.root, key, "user's");
    const std::string changed = c.state(p.root, key);
    c.set(p.root, key, "orig");
    Prepare(p, c.row(p.root, key));
    InstallAndUninstall(p, [&] {
        EXPECT_NE(c.state(p.root, key), before) << "the product's value is not there";
        if (userChanged) c.set(p.root, key, "user's");
    });
    EXPECT_EQ(c.state(p.root, key), userChanged ? changed : before);
    c.clear(p.root, key);
}

std::vector<ChangedRun> ChangedRuns() {
    std::vector<ChangedRun> runs;
    for (const ChangedCase& c : kChangedCases)
        for (bool userChanged : {true, false}) runs.push_back({c, userChanged});
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueChangedSince, ::testing::ValuesIn(ChangedRuns()),
                         [](const auto& info) {
                             return std::string(info.param.what.name) +
                                    (info.param.userChanged ? "_user" : "_kept");
                         });

// An upgrade: version 2 adds a "Remove Key" row on the key that version 1's row made (P, above
// P\A). What an earlier installation of the product made is its own; a key that was there before
// the first version stays, with what another program had in it.
struct UpgradeCase {
    const char* name;
    bool overVersion1;
    bool keyThereFirst;
};

void PrintTo(const UpgradeCase& c, std::ostream* os) {
    *os << c.name;
}

class UpgradeOverVersion1 : public ::testing::TestWithParam<UpgradeCase> {};

TEST_P(UpgradeOverVersion1, TakesTheKeysTheProductMadeAndKeepsTheOthers) {
    const UpgradeCase& c = GetParam();
    Package p(std::string("values_upgrade_") + c.name);
    const std::string key = zktest::ScratchKey(p.name), product = key + "\\P";
    zk::DeleteRegKey(product);
    if (c.keyThereFirst) PutValue(product, "Theirs", REG_SZ, Sz("another program's"));
    const std::string before = zktest::RegSnapshot(product);
    const std::string v1 =
        Line("SET_PERFORM_REGISTRY_OP", product + "\\A|v|1|Create|Remove Key|String");
    if (c.overVersion1) {
        Prepare(p, v1);
        ASSERT_EQ(RunSetup(p), 0) << "version 1";
    }
    Prepare(p, v1 + Line("SET_PERFORM_REGISTRY_OP", product + "|Ver|2|Create|Remove Key|String"));
    InstallAndUninstall(
        p, [&] { EXPECT_EQ(ValueState(product, "Ver"), "1:" + zk::BytesToHexList(Sz("2"))); });
    EXPECT_EQ(zktest::RegSnapshot(product), before);
    zk::DeleteRegKey(key);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpgradeOverVersion1,
                         ::testing::Values(UpgradeCase{"direct", false, false},
                                           UpgradeCase{"over_v1", true, false},
                                           UpgradeCase{"over_v1_key_there", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The engine's own keys that were there: the product and user-information key of the same
// company, product and version (with values and a subkey of its own, and a sibling version),
// and App Paths entries of the product's program file name that name no other program. Each
// is as it was after the uninstall.
struct EngineKeyCase {
    const char* name;
    // Makes what was there; gives the keys (below HKEY_LOCAL_MACHINE) compared.
    std::vector<std::string> (*make)(const Package& p);
    // What the installation changed meanwhile.
    bool (*installed)(const Package& p);
};

const char kAppPaths[] =
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
const char kHklm[] = "HKEY_LOCAL_MACHINE\\";
// The user's name the wizard offers, written to the user-information key.
const char kOwner[] = "Zk Values Owner";
const char kOwnerKey[] = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion";

std::string ProgramOf(const Package& p) {
    return p.App(p.name + ".exe");
}

const EngineKeyCase kEngineKeyCases[] = {
    {"product_key",
     [](const Package& p) {
         const std::string product = std::string(kHklm) + "Software\\Acme\\" + p.name;
         PutValue(product + "\\2.1", "Name", REG_SZ, Sz("Registered Owner"));
         PutValue(product + "\\2.1", "Serial", REG_SZ, Sz("1234-5678"));
         PutValue(product + "\\2.1\\Settings", "Color", REG_SZ, Sz("blue"));
         PutValue(product + "\\1.0", "Name", REG_SZ, Sz("sibling"));
         return std::vector<std::string>{product};
     },
     [](const Package& p) {
         return ReadValue(HKEY_LOCAL_MACHINE, "Software\\Acme\\" + p.name + "\\2.1", "Name") ==
                kOwner;
     }},
    // An entry that names the product's own program, with values of its own.
    {"app_path_own",
     [](const Package& p) {
         const std::string entry = kAppPaths + p.name + ".exe";
         PutValue(entry, "", REG_SZ, Sz(ProgramOf(p)));
         PutValue(entry, "UseURL", REG_DWORD, std::string("\x01\0\0\0", 4));
         PutValue(entry, "Path", REG_SZ, Sz("C:\\Shared\\Bin"));
         return std::vector<std::string>{entry};
     },
     [](const Package& p) {
         return ValueState(kAppPaths + p.name + ".exe", "Path") ==
                "1:" + zk::BytesToHexList(Sz(p.app));
     }},
    // Another program's entry without a default value.
    {"app_path_no_default",
     [](const Package& p) {
         const std::string entry = kAppPaths + p.name + ".exe";
         PutValue(entry, "Path", REG_SZ, Sz("C:\\OtherVendor"));
         PutValue(entry, "DropTarget", REG_SZ, Sz("{00000000-0000-0000-0000-000000000001}"));
         return std::vector<std::string>{entry};
     },
     [](const Package& p) {
         return ValueState(kAppPaths + p.name + ".exe", "") ==
                "1:" + zk::BytesToHexList(Sz(ProgramOf(p)));
     }},
};

void PrintTo(const EngineKeyCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineKeyThere : public ::testing::TestWithParam<EngineKeyCase> {};

TEST_P(EngineKeyThere, IsAsItWasAfterTheUninstall) {
    const EngineKeyCase& c = GetParam();
    Package p(std::string("values_engine_") + c.name);
    const bool companyThere = KeyExists(HKEY_LOCAL_MACHINE, "Software\\Acme");
    const std::string owner = ValueState(kOwnerKey, "RegisteredOwner");
    PutValue(kOwnerKey, "RegisteredOwner", REG_SZ, Sz(kOwner));
    const std::vector<std::string> keys = c.make(p);
    std::string before;
    for (const std::string& key : keys) before += key + ":\n" + zktest::RegSnapshot(key);
    p.Source(p.name + ".exe", "the product's program");
    Prepare(p, Line("SET_REGISTER_AS_APPLICATION") + Line("SET_REQUEST_USER_NAME") +
                   Line("SET_PROG_EXE_NAME", "<Application Folder>\\" + p.name + ".exe") +
                   Line("SET_COPY_FILES", p.name + ".exe"));
    InstallAndUninstall(p, [&] { EXPECT_TRUE(c.installed(p)) << "the installation's change"; });
    std::string after;
    for (const std::string& key : keys) after += key + ":\n" + zktest::RegSnapshot(key);
    EXPECT_EQ(after, before);
    for (const std::string& key : keys) zk::DeleteRegKey(key);
    if (!companyThere) zk::DeleteRegKey(std::string(kHklm) + "Software\\Acme");
    zk::FormerRegValue was{kOwnerKey, "RegisteredOwner", 0, ""};
    if (owner == "<none>")
        zk::DeleteRegValue(kOwnerKey, "RegisteredOwner");
    else if (zk::ParseFormerRegValue("|k|n|" + owner.substr(0, owner.find(':')) + "|" +
                                         owner.substr(owner.find(':') + 1) + "|",
                                     was))
        PutValue(kOwnerKey, "RegisteredOwner", was.type, was.data);
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineKeyThere, ::testing::ValuesIn(kEngineKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Products of this engine that change the same things: a registry value, an INI key and a
// user variable that were there (Pre=orig), and the same three where nothing was (New, the INI
// key in a file new.ini that no one had). Whatever the order of the uninstalls, while a product
// is installed the value of the last one installed stands, and after all of them everything is
// as it was.
struct SharedOrder {
    const char* name;
    const char* in;  // the products in the order they are installed
    const char* out; // and uninstalled
};

void PrintTo(const SharedOrder& o, std::ostream* os) {
    *os << "in " << o.in << ", out " << o.out;
}

class SharedThings : public ::testing::TestWithParam<SharedOrder> {
  protected:
    const ThingsThere things{std::string("values_layers_") + GetParam().name, "ZKLAYERS_"};

    void SetUp() override {
        things.Clear();
        things.Make();
    }
    void TearDown() override { things.Clear(); }
};

TEST_P(SharedThings, EachStandsWhileInstalledAndAllIsAsItWasAfter) {
    const SharedOrder& o = GetParam();
    const std::string before = things.State();
    std::map<char, Package> packages;
    std::string installed;
    for (const char* c = o.in; *c; ++c) {
        Package& p =
            packages.emplace(*c, Package(std::string("values_layers_") + o.name + "_" + *c))
                .first->second;
        const std::string value = std::string("from") + *c;
        Prepare(p, things.Rows(value));
        ASSERT_EQ(RunSetup(p), 0) << *c;
        installed += *c;
        EXPECT_EQ(things.Values(), ThingsThere::ValuesOf(value))
            << "after installing " << installed;
    }
    for (const char* c = o.out; *c; ++c) {
        const Package& p = packages.at(*c);
        EXPECT_EQ(UninstallFromEntry(p), "") << "no error box uninstalling " << *c;
        EXPECT_TRUE(zktest::WaitRemoved(p.app));
        installed.erase(installed.find(*c), 1);
        if (installed.empty()) break;
        const std::string top = std::string("from") + installed.back();
        EXPECT_EQ(things.Values(), ThingsThere::ValuesOf(top)) << "after uninstalling " << *c;
    }
    EXPECT_EQ(things.State(), before);
    for (auto& [c, p] : packages) EXPECT_EQ(zktest::ReadBytes(p.root + "\\canary.txt"), kCanary);
}

INSTANTIATE_TEST_SUITE_P(Orders, SharedThings,
                         ::testing::Values(SharedOrder{"ab_a_b", "AB", "AB"},
                                           SharedOrder{"ab_b_a", "AB", "BA"},
                                           SharedOrder{"abc_b_a_c", "ABC", "BAC"},
                                           SharedOrder{"abc_c_a_b", "ABC", "CAB"},
                                           SharedOrder{"abc_a_c_b", "ABC", "ACB"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
