// One registry key that two products of this engine name by two of its aliases: the classes
// root and the machine's Software\Classes, the current user and that user's hive under
// HKEY_USERS, the current configuration and the machine's current hardware profile, a key and a
// registry link to it (as CurrentControlSet is on Windows). The key was there with another
// program's values: one value that was there, one that was not and a subkey that was not;
// whatever the order of the uninstalls, the value of the product installed last stands while it
// is installed, and after both the key is as it was and the store of layers holds nothing of it.
#include "InstallKit.h"
#include "RegLink.h"
#include "RegOp.h"
#include "RegSnapshot.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

using namespace zkinst;
using zktest::UserSid;

namespace {

// The key as each product names it, and how a test makes and clears what lies around it.
struct Aliases {
    std::string a, b;
    std::string link; // below HKEY_CURRENT_USER: a link the case made, "" for none
};

struct AliasCase {
    const char* name;
    Aliases (*make)(const std::string& scratch, const std::string& tag);
};

const AliasCase kAliases[] = {
    {"classes",
     [](const std::string&, const std::string& tag) {
         const std::string cls = "ZkOne" + tag + ".Doc";
         return Aliases{"HKEY_CLASSES_ROOT\\" + cls,
                        "HKEY_LOCAL_MACHINE\\Software\\Classes\\" + cls, ""};
     }},
    {"user_hive",
     [](const std::string& scratch, const std::string&) {
         const std::string sub = scratch.substr(scratch.find('\\') + 1) + "\\Things";
         return Aliases{"HKEY_CURRENT_USER\\" + sub, "HKEY_USERS\\" + UserSid() + "\\" + sub, ""};
     }},
    {"config",
     [](const std::string&, const std::string& tag) {
         const std::string sub = "Software\\ZkOne" + tag;
         return Aliases{"HKEY_CURRENT_CONFIG\\" + sub,
                        "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Hardware "
                        "Profiles\\Current\\" +
                            sub,
                        ""};
     }},
    {"link",
     [](const std::string& scratch, const std::string&) {
         const std::string sub = scratch.substr(scratch.find('\\') + 1);
         EXPECT_TRUE(zktest::MakeUserRegLink(sub + "\\Link", sub + "\\Real")) << "the link";
         return Aliases{scratch + "\\Link\\Things", scratch + "\\Real\\Things", sub + "\\Link"};
     }},
};

class OneRegKey : public ::testing::TestWithParam<InOrder<AliasCase>> {};

TEST_P(OneRegKey, OneRecordWhateverItsAlias) {
    const InOrder<AliasCase>& run = GetParam();
    const std::string name = std::string("onerec_reg_") + run.what.name + "_" + run.order.name;
    const std::string scratch = zktest::ScratchKey(name);
    const Aliases key = run.what.make(scratch, name);
    zk::DeleteRegKey(key.b);
    // Another program's key, with a value the products write over and one they leave.
    PutValue(key.b, "V", REG_SZ, Sz("orig"));
    PutValue(key.b, "Other", REG_DWORD, std::string("\x07\0\0\0", 4));
    ASSERT_EQ(ValueState(key.a, "V"), ValueState(key.b, "V")) << "one key";
    const std::string before = zktest::RegSnapshot(key.b);

    LetteredProducts products(name);
    for (char c : {'A', 'B'}) {
        const std::string spelled = c == 'A' ? key.a : key.b;
        const std::string value = std::string("|from") + c + "|Create|Remove Value|String";
        ASSERT_NO_FATAL_FAILURE(
            products.Install(c, Line("SET_PERFORM_REGISTRY_OP", spelled + "|V" + value) +
                                    Line("SET_PERFORM_REGISTRY_OP", spelled + "|N" + value) +
                                    Line("SET_PERFORM_REGISTRY_OP", spelled + "\\Sub|W" + value)));
    }
    const auto values = [&] {
        return ValueState(key.b, "V") + " " + ValueState(key.b, "N") + " " +
               ValueState(key.b + "\\Sub", "W");
    };
    const auto valuesOf = [](char c) {
        const std::string sz = "1:" + zk::BytesToHexList(Sz(std::string("from") + c));
        return sz + " " + sz + " " + sz;
    };
    EXPECT_EQ(values(), valuesOf('B'));
    for (const char* c = run.order.out; *c; ++c) {
        products.Uninstall(*c);
        if (c[1]) {
            EXPECT_EQ(values(), valuesOf(c[1])) << "after " << *c;
        }
    }
    EXPECT_EQ(zktest::RegSnapshot(key.b), before);
    products.ExpectNothingLeft();
    zk::DeleteRegKey(key.b);
    if (!key.link.empty()) zktest::DeleteUserRegLink(key.link);
    zk::DeleteRegKey(scratch);
}

INSTANTIATE_TEST_SUITE_P(Cases, OneRegKey, ::testing::ValuesIn(InBothOrders(kAliases)),
                         RunName<AliasCase>);

} // namespace
