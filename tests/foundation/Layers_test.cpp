#include "Layers.h"

#include "FileLayers.h"
#include "RegOp.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>

using namespace zk;

namespace {

const Text UserStore = Text("HKEY_CURRENT_USER\\") + LayerStoreKey;
const Text UserMaker = "HKEY_CURRENT_USER\\Software\\Morvane";

Text Scratch(const char* name) {
    return zktest::ScratchKey(std::string("Layers") + name);
}

// A layer of `owner` on the thing, found `below`, wrote `own`.
bool Push(const Text& thing, const Text& owner, const Text& below, const Text& own) {
    return ChangeLayers(thing, [&](LayerRecord& r) {
        PushLayer(r, owner, below, own, {}, [](const Text& a, const Text& b) { return a == b; });
        return true;
    });
}

bool Clear(const Text& thing) {
    return ChangeLayers(thing, [](LayerRecord& r) {
        r.layers.clear();
        return true;
    });
}

class LayerStore : public ::testing::Test {
  protected:
    void SetUp() override {
        // The user's store starts absent, and so does its maker's key, unless a case makes it.
        DeleteRegKey(UserMaker);
        ASSERT_FALSE(RegKeyExists(UserMaker));
    }
    void TearDown() override { DeleteRegKey(UserMaker); }
};

TEST_F(LayerStore, KeepsARecordAndGoesWithItsLastOneWithTheKeysItMade) {
    const Text thing = RegValueThing(Scratch("Keep"), "V");
    ASSERT_TRUE(Push(thing, "C:\\A\\UnInstall.txt", "orig", "a"));
    ASSERT_TRUE(Push(thing, "C:\\B\\UnInstall.txt", "a", Text("b\0b", 3)));
    const LayerRecord r = LayersOf(thing);
    ASSERT_EQ(r.layers.size(), 2u);
    EXPECT_EQ(r.layers[0].below, "orig");
    EXPECT_EQ(r.layers[1].own, Text("b\0b", 3));
    EXPECT_TRUE(LayersOf(RegValueThing(Scratch("Keep"), "Other")).layers.empty());

    ASSERT_TRUE(Clear(thing));
    EXPECT_TRUE(LayersOf(thing).layers.empty());
    EXPECT_FALSE(RegKeyExists(UserMaker)) << "the store's keys stay after its last record";
}

TEST_F(LayerStore, LeavesTheMakersKeyItFound) {
    ASSERT_TRUE(WriteRegValueRaw({UserMaker, "Mine", REG_SZ, Text("yes", 4)}));
    const Text thing = EnvThing("ZK_LAYERS_TEST", false);
    ASSERT_TRUE(Push(thing, "C:\\A\\UnInstall.txt", "", "a"));
    ASSERT_TRUE(RegKeyExists(UserStore));
    ASSERT_TRUE(Clear(thing));
    EXPECT_FALSE(RegKeyExists(UserMaker + "\\Zelkon"));
    FormerRegValue mine;
    EXPECT_TRUE(ReadRegValueRaw(UserMaker, "Mine", mine));
}

TEST_F(LayerStore, AThingWhoseNameAnotherTookGetsTheNext) {
    const Text thing = RegValueThing(Scratch("Probe"), "Probed");
    const Text seed = RegValueThing(Scratch("Probe"), "Seed");
    ASSERT_TRUE(Push(seed, "C:\\S\\UnInstall.txt", "", "s"));
    // Another thing's record under the thing's name, and one the store cannot read.
    const Text other = "ZKL1\n5:OTHER";
    ASSERT_TRUE(WriteRegValueRaw({UserStore, LayerValueName(thing, 1), REG_BINARY, other}));
    ASSERT_TRUE(WriteRegValueRaw({UserStore, LayerValueName(thing, 2), REG_BINARY, "broken"}));

    ASSERT_TRUE(Push(thing, "C:\\A\\UnInstall.txt", "", "a"));
    EXPECT_EQ(LayersOf(thing).layers.size(), 1u);
    FormerRegValue kept;
    ASSERT_TRUE(ReadRegValueRaw(UserStore, LayerValueName(thing, 3), kept));
    ASSERT_TRUE(ReadRegValueRaw(UserStore, LayerValueName(thing, 1), kept));
    EXPECT_EQ(kept.data, other);
    // Records it cannot tell apart keep the store.
    ASSERT_TRUE(Clear(thing));
    ASSERT_TRUE(Clear(seed));
    EXPECT_TRUE(RegKeyExists(UserStore));
}

// The store's key is kept open from one change to the next: one that another process (or the
// user) deleted, and one made again since, must still get the next record, and the store made
// again still goes with its last record.
TEST_F(LayerStore, AStoreDeletedSinceTheLastChangeGetsTheNextRecord) {
    const Text first = RegValueThing(Scratch("Gone"), "First");
    const Text second = RegValueThing(Scratch("Gone"), "Second");
    const Text third = RegValueThing(Scratch("Gone"), "Third");
    ASSERT_TRUE(Push(first, "C:\\A\\UnInstall.txt", "", "a"));
    DeleteRegKey(UserMaker);
    ASSERT_TRUE(Push(second, "C:\\A\\UnInstall.txt", "", "a"));
    EXPECT_EQ(LayersOf(second).layers.size(), 1u);
    EXPECT_TRUE(LayersOf(first).layers.empty());

    DeleteRegKey(UserMaker);
    ASSERT_TRUE(WriteRegValueRaw({UserStore, "Other", REG_SZ, Text("x", 2)}));
    ASSERT_TRUE(Push(third, "C:\\A\\UnInstall.txt", "", "a"));
    EXPECT_EQ(LayersOf(third).layers.size(), 1u);
    ASSERT_TRUE(Clear(third));
    EXPECT_TRUE(RegKeyExists(UserStore)) << "a store made by another keeps its other values";

    DeleteRegKey(UserMaker);
    ASSERT_TRUE(Push(first, "C:\\A\\UnInstall.txt", "", "a"));
    ASSERT_TRUE(Clear(first));
    EXPECT_FALSE(RegKeyExists(UserMaker)) << "the store made again goes with its last record";
}

// A record an earlier engine kept under a row's spelling (here of the machine's store, its one
// name the user's) is the thing's until the thing's one name has one: read there, and moved to
// the one name by the first change, which leaves nothing under the spelling.
TEST_F(LayerStore, ARecordUnderTheRowsSpellingMovesToTheOneName) {
    const ThingName name{
        RegValueThing(Scratch("Legacy"), "V"),
        RegValueThing("HKEY_USERS\\S-1-5-21-9\\Software\\ZkTest\\LayersLegacy", "V")};
    ASSERT_TRUE(Push(name.legacy, "C:\\A\\UnInstall.txt", "orig", "a"));
    ASSERT_EQ(LayersOf(name).layers.size(), 1u);
    EXPECT_EQ(LayersOf(name).layers[0].below, "orig");

    EXPECT_TRUE(ChangeLayers(name, [](LayerRecord& r) { return r.layers.empty(); }));
    EXPECT_EQ(LayersOf(name.legacy).layers.size(), 1u) << "a change not made moves nothing";

    ASSERT_TRUE(ChangeLayers(name, [](LayerRecord& r) {
        PushLayer(r, "C:\\B\\UnInstall.txt", "a", "b", {},
                  [](const Text& a, const Text& b) { return a == b; });
        return true;
    }));
    EXPECT_TRUE(LayersOf(name.legacy).layers.empty());
    const LayerRecord moved = LayersOf(name.thing);
    ASSERT_EQ(moved.layers.size(), 2u);
    EXPECT_EQ(moved.thing, name.thing);
    EXPECT_EQ(moved.layers[0].below, "orig");

    // Once the one name has a record, one left under a spelling is no longer read.
    ASSERT_TRUE(Push(name.legacy, "C:\\C\\UnInstall.txt", "x", "c"));
    EXPECT_EQ(LayersOf(name).layers.size(), 2u);
    ASSERT_TRUE(Clear(name.legacy));
    ASSERT_TRUE(ChangeLayers(name, [](LayerRecord& r) {
        r.layers.clear();
        return true;
    }));
    EXPECT_TRUE(LayersOf(name).layers.empty());
}

TEST_F(LayerStore, TwoWritersAtOnceLoseNoRecord) {
    std::atomic<int> lost{0};
    const auto writer = [&](int id) {
        for (int i = 0; i < 40; ++i) {
            const Text thing =
                RegValueThing(Scratch("Race"), "V" + std::to_string(id) + "_" + std::to_string(i));
            if (!Push(thing, "C:\\P\\UnInstall.txt", "", "x") || LayersOf(thing).layers.empty())
                ++lost;
            if (!Clear(thing) || !LayersOf(thing).layers.empty()) ++lost;
        }
    };
    std::thread a(writer, 1), b(writer, 2);
    a.join();
    b.join();
    EXPECT_EQ(lost.load(), 0);
    EXPECT_FALSE(RegKeyExists(UserMaker));
}

// A product keeps another program's file aside; the user deletes the product's; a second
// product installs its own there, finding nothing. Whichever goes first, the kept file stays
// until the last of them, who puts it back.
TEST(FileLayerStore, AKeptFileOutlivesTheUsersDeletionBetweenTwoProducts) {
    const Text dir = zktest::ScratchDir("layers_file_gap");
    const Text target = dir + "\\common.dat", kept = dir + "\\zk0.old";
    const Text a = dir + "\\A\\UnInstall.txt", b = dir + "\\B\\UnInstall.txt";
    for (bool lowerFirst : {true, false}) {
        SCOPED_TRACE(lowerFirst ? "lower goes first" : "upper goes first");
        ASSERT_TRUE(zktest::WriteBytes(kept, "theirs"));
        ASSERT_TRUE(PushFileLayer(a, target, kept, {}));
        ASSERT_TRUE(PushFileLayer(b, target, "", {}));

        const FileWithdrawal first = WithdrawFileLayer(lowerFirst ? a : b, target, {});
        EXPECT_TRUE(first.recorded && first.ok);
        EXPECT_EQ(first.putBack, !lowerFirst) << "the upper one's bottom state goes back";
        EXPECT_EQ(first.state, "") << "nothing was there when the upper one came";
        EXPECT_TRUE(zktest::Exists(kept)) << "the kept file was lost";

        const FileWithdrawal last = WithdrawFileLayer(lowerFirst ? b : a, target, {});
        EXPECT_TRUE(last.putBack);
        EXPECT_EQ(last.state, kept);
        EXPECT_TRUE(LayersOf(FileLayerThing(target)).layers.empty());
        DeleteFileA(kept.c_str());
    }
    zktest::RemoveScratch(dir);
}

} // namespace
