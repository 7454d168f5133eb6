// Registry keys that several products of this engine hold: one product made a key, others wrote
// into it or made keys below it. Whatever the order of the uninstalls, each product's values
// stand while it is installed and no other's uninstallation takes them; after the last one the
// keys are as they were before the first, and the store of layers holds nothing of them.
#include "InstallKit.h"
#include "Layers.h"
#include "RegOp.h"
#include "RegSnapshot.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

using namespace zkinst;

namespace {

std::string Files() {
    return Line("SET_GROUP_DATA", "|Main|Main files|10|1|0|1|1|1|0|") +
           Line("SET_SUB_DIR", "<Application Folder>") + Line("SET_COPY_FILES", "a.txt");
}

// The products of one run, by letter, in the order given.
struct Products {
    std::map<char, Package> packages;

    Package& Add(const std::string& name, char c, const std::string& rows) {
        Package& p = packages.emplace(c, Package(name + "_" + c)).first->second;
        p.Stock();
        p.Source("a.txt", "plain a");
        p.Script(SilentScript(p, Files() + rows));
        return p;
    }
    void Uninstall(char c) {
        const Package& p = packages.at(c);
        EXPECT_EQ(UninstallFromEntry(p), "") << "no error box uninstalling " << c;
        EXPECT_TRUE(zktest::WaitRemoved(p.app)) << c;
    }
    // No record of the store names a key at or below `key` with one of these products.
    void ExpectNoLayersLeft(const std::string& key) const {
        for (const zk::LayerRecord& r : zk::KeyLayersAtOrBelow(key))
            for (const zk::Layer& l : r.layers)
                for (const auto& [c, p] : packages)
                    EXPECT_EQ(zk::PathKey(l.owner).find(zk::PathKey(p.app)), std::string::npos)
                        << r.thing << " still holds " << c;
    }
    void ExpectCanaries() const {
        for (const auto& [c, p] : packages)
            EXPECT_EQ(zktest::ReadBytes(p.root + "\\canary.txt"), kCanary) << c;
    }
};

std::string Written(const std::string& text) {
    return "1:" + zk::BytesToHexList(Sz(text));
}

// One registry row of a product: its key below the case's base, its value (the data is "from"
// and the product's letter) and its uninstall action.
struct Row {
    std::string key, value, uninstall;
};

struct KeyCase {
    const char* name;
    // Shared was there before the first product, with another program's values and key in it.
    bool sharedThere;
    std::vector<Row> rows[3]; // of products A, B and C
};

const KeyCase kKeyCases[] = {
    // A makes Shared and takes it with "Remove Key"; B and C write values into it.
    {"value",
     false,
     {{{"Shared", "A", "Remove Key"}},
      {{"Shared", "B", "Remove Value"}},
      {{"Shared", "C", "Remove Value"}}}},
    // B makes a key below Shared; C writes into that one and takes it with "Remove Key".
    {"subkey",
     false,
     {{{"Shared", "A", "Remove Key"}},
      {{"Shared\\Sub", "B", "Remove Value"}},
      {{"Shared\\Sub", "C", "Remove Key"}}}},
    // Shared was there: A's "Remove Key" of it takes the level A made below it, Made, which B and
    // C hold (C by a key it makes below it).
    {"kept",
     true,
     {{{"Shared", "A", "Remove Key"}, {"Shared\\Made", "A2", "Remove Value"}},
      {{"Shared\\Made", "B", "Remove Value"}},
      {{"Shared\\Made\\Deep", "C", "Remove Key"}}}},
};

struct Order {
    const char* name;
    const char* in;  // the products in the order they are installed
    const char* out; // and uninstalled
};

const Order kOrders[] = {
    {"ab_a_b", "AB", "AB"},
    {"ab_b_a", "AB", "BA"},
    {"abc_a_c_b", "ABC", "ACB"},
    {"abc_b_a_c", "ABC", "BAC"},
};

struct KeyRun {
    KeyCase what;
    Order order;
};

void PrintTo(const KeyRun& r, std::ostream* os) {
    *os << r.what.name << ", in " << r.order.in << ", out " << r.order.out;
}

class KeyOfAnotherProduct : public ::testing::TestWithParam<KeyRun> {
  protected:
    std::string name, scratch, base;

    void SetUp() override {
        name = std::string("keys_") + GetParam().what.name + "_" + GetParam().order.name;
        // What was there: another program's value and key beside the products' base, and
        // with `sharedThere` its values and key in Shared.
        scratch = zktest::ScratchKey(name);
        base = scratch + "\\ZkKeys";
        PutValue(scratch, "Theirs", REG_SZ, Sz("another program's"));
        PutValue(scratch + "\\Other", "Kept", REG_DWORD, std::string("\x07\0\0\0", 4));
        if (GetParam().what.sharedThere) {
            PutValue(base + "\\Shared", "Theirs", REG_EXPAND_SZ, Sz("%TEMP%\\theirs"));
            PutValue(base + "\\Shared\\Own", "Kept", REG_SZ, Sz("theirs too"));
        }
    }
    void TearDown() override { zk::DeleteRegKey(scratch); }

    std::string Rows(char c) const {
        std::string rows;
        for (const Row& r : GetParam().what.rows[c - 'A'])
            rows += Line("SET_PERFORM_REGISTRY_OP", base + "\\" + r.key + "|" + r.value + "|from" +
                                                        c + "|Create|" + r.uninstall + "|String");
        return rows;
    }
    // Each row's value of each product: written while it is installed, else none.
    void ExpectValues(const std::string& installed, const std::string& when) const {
        for (char c = 'A'; c <= 'C'; ++c)
            for (const Row& r : GetParam().what.rows[c - 'A'])
                EXPECT_EQ(ValueState(base + "\\" + r.key, r.value),
                          installed.find(c) != std::string::npos ? Written(std::string("from") + c)
                                                                 : "<none>")
                    << r.key << "\\" << r.value << " " << when;
    }
};

TEST_P(KeyOfAnotherProduct, KeepsWhatOthersWroteAndGoesWithTheLast) {
    const Order& o = GetParam().order;
    const std::string before = zktest::RegSnapshot(scratch);
    Products products;
    std::string installed;
    for (const char* c = o.in; *c; ++c) {
        products.Add(name, *c, Rows(*c));
        ASSERT_EQ(RunSetup(products.packages.at(*c)), 0) << *c;
        installed += *c;
        ExpectValues(installed, "after installing " + installed);
    }
    for (const char* c = o.out; *c; ++c) {
        products.Uninstall(*c);
        installed.erase(installed.find(*c), 1);
        ExpectValues(installed, std::string("after uninstalling ") + *c);
    }
    EXPECT_EQ(zktest::RegSnapshot(scratch), before);
    products.ExpectNoLayersLeft(scratch);
    products.ExpectCanaries();
}

std::vector<KeyRun> KeyRuns() {
    std::vector<KeyRun> runs;
    for (const KeyCase& c : kKeyCases)
        for (const Order& o : kOrders) runs.push_back({c, o});
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyOfAnotherProduct, ::testing::ValuesIn(KeyRuns()),
                         [](const auto& info) {
                             return std::string(info.param.what.name) + "_" + info.param.order.name;
                         });

// Products of one company: the first one's user-information key (or its product key) makes
// the company key, the others write their own below it. The company key goes with the last of
// them; one that was there before the first stays with what another program had in it.
struct CompanyCase {
    const char* name;
    bool companyThere;
    bool productKey; // registered as an application: the product key under the company
    Order order;
};

void PrintTo(const CompanyCase& c, std::ostream* os) {
    *os << c.name;
}

class CompanyKey : public ::testing::TestWithParam<CompanyCase> {
  protected:
    std::string company, key;

    void SetUp() override {
        company = std::string("ZkKeys Co ") + GetParam().name;
        key = "HKEY_LOCAL_MACHINE\\Software\\" + company;
        zk::DeleteRegKey(key);
        if (GetParam().companyThere) {
            PutValue(key, "Theirs", REG_SZ, Sz("another program's"));
            PutValue(key + "\\Other Product\\1.0", "Name", REG_SZ, Sz("theirs"));
        }
    }
    void TearDown() override { zk::DeleteRegKey(key); }

    std::string UserInfoKey(const Package& p) const { return key + "\\" + p.name + "\\2.1"; }
};

TEST_P(CompanyKey, GoesWithTheLastProductThatHoldsIt) {
    const Order& o = GetParam().order;
    const std::string before = zktest::RegSnapshot(key);
    Products products;
    std::string installed;
    const auto expectInfoKeys = [&](const std::string& when) {
        for (const auto& [c, p] : products.packages)
            EXPECT_EQ(zk::RegKeyExists(UserInfoKey(p)), installed.find(c) != std::string::npos)
                << c << " " << when;
    };
    for (const char* c = o.in; *c; ++c) {
        products.Add(std::string("keys_co_") + GetParam().name, *c,
                     Line("SET_COMPANY_NAME", company) +
                         (GetParam().productKey ? Line("SET_REGISTER_AS_APPLICATION") : ""));
        ASSERT_EQ(RunSetup(products.packages.at(*c)), 0) << *c;
        installed += *c;
        expectInfoKeys("after installing " + installed);
    }
    for (const char* c = o.out; *c; ++c) {
        products.Uninstall(*c);
        installed.erase(installed.find(*c), 1);
        expectInfoKeys(std::string("after uninstalling ") + *c);
    }
    EXPECT_EQ(zktest::RegSnapshot(key), before);
    products.ExpectNoLayersLeft(key);
    products.ExpectCanaries();
}

INSTANTIATE_TEST_SUITE_P(
    Orders, CompanyKey,
    ::testing::Values(CompanyCase{"made_ab_a_b", false, false, {"", "AB", "AB"}},
                      CompanyCase{"made_ab_b_a", false, false, {"", "AB", "BA"}},
                      CompanyCase{"made_abc_a_c_b", false, false, {"", "ABC", "ACB"}},
                      CompanyCase{"product_key_ab_a_b", false, true, {"", "AB", "AB"}},
                      CompanyCase{"there_ab_a_b", true, false, {"", "AB", "AB"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
