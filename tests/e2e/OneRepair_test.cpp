// A product run again (a repair: the same setup into the same folder, which continues its
// uninstall script) after another product of this engine wrote over its values: a registry
// value, an INI key and a user variable that were there, and the same three where nothing was
// (the INI key in a file no one had). While installed, the value of the product run last stands;
// after both uninstalls, in either order, everything is as it was and the store of layers holds
// nothing of them.
#include "InstallKit.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

using namespace zkinst;

namespace {

class RepairUnderAnother : public ::testing::TestWithParam<UninstallOrder> {
  protected:
    const ThingsThere things{std::string("onerec_repair_") + GetParam().name, "ZKREPAIR_"};

    void SetUp() override {
        things.Clear();
        things.Make();
    }
    void TearDown() override { things.Clear(); }

    std::string Rows(char c) const { return things.Rows(std::string("from") + c); }
    std::string ValuesOf(char c) const { return ThingsThere::ValuesOf(std::string("from") + c); }
};

TEST_P(RepairUnderAnother, KeepsWhatItFirstFoundAndLeavesNothingAfterTheLast) {
    const UninstallOrder& o = GetParam();
    const std::string before = things.State();
    LetteredProducts products(std::string("onerec_repair_") + o.name);
    for (char c : {'A', 'B', 'A'}) ASSERT_NO_FATAL_FAILURE(products.Install(c, Rows(c)));
    EXPECT_EQ(things.Values(), ValuesOf('A')) << "after A again";
    for (const char* c = o.out; *c; ++c) {
        products.Uninstall(*c);
        if (c[1]) {
            EXPECT_EQ(things.Values(), ValuesOf(c[1])) << "after uninstalling " << *c;
        }
    }
    EXPECT_EQ(things.State(), before);
    products.ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Orders, RepairUnderAnother, ::testing::ValuesIn(kBothOrders),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
