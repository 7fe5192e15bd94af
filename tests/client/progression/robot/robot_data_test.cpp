// The auto-play settings store in memory: one instance, the typed variables with their
// replace-by-type rule and list limits, the owner and the names of its files, the shell's entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/app/shell_links.h"
#include "client/progression/robot/robot_data.h"
#include "engine/charset/charset.h"

namespace {

// Each test gets a new fixture object, whose reference is bound to the shared instance before
// SetUp runs. TearDown deletes that instance, so nothing a test stores reaches the next one. The
// reference would dangle after a delete, so a test body using this fixture must not call
// Instance(true) and then go on using it.
class RobotDataStore : public testing::Test {
protected:
    void SetUp() override { CharSetSelect(kCharSetBig5); }
    void TearDown() override { CRobotData::Instance(true); }
    CRobotData& store = *CRobotData::Instance();
};

// The length comes from GetListCount, which also counts lists of other types, while GetIntListItem
// answers 0 for those. A pair list of three entries would therefore come back as three zeros, so
// callers pass the id of an integer list.
std::vector<int32_t> IntList(const CRobotData& s, uint32_t id) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < s.GetListCount(id); ++i) out.push_back(s.GetIntListItem(id, i));
    return out;
}

}  // namespace

// Written without the fixture because the test deletes the instance itself, which would leave the
// fixture's reference dangling.
TEST(RobotData, OneInstanceUntilDeleted) {
    CRobotData* a = CRobotData::Instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(CRobotData::Instance(), a);
    a->SetInt(1, 5);
    EXPECT_EQ(CRobotData::Instance(true), nullptr);
    CRobotData* b = CRobotData::Instance();
    ASSERT_NE(b, nullptr);
    // The new object may be placed at the old one's address, so comparing the pointers would prove
    // nothing. Its empty contents and lowered flag show that it is new.
    EXPECT_TRUE(b->account.empty()) << "a new object";
    EXPECT_EQ(b->VarCount(), 0u) << "with no variable of the old one";
    EXPECT_FALSE(b->IsDirty());
    // No fixture cleans up here, so the test deletes the instance it made.
    CRobotData::Instance(true);
}

// Each reader answers only a variable of its own type; every other type gives the default.
TEST_F(RobotDataStore, ReadersAnswerOnlyTheirOwnType) {
    store.SetInt(1, -7);
    store.SetBool(2, 1);
    store.SetString(3, "abc", 3);
    store.SetInt64(4, -0x123456789LL);
    store.AddIntListItem(5, 11);
    store.AddInt2ListItem(6, 21, 22);
    store.AddStringListItem(7, "t");
    // Ids 1 to 7 each hold one type and id 8 was never written, so the loop also covers a missing
    // variable. Each of the nine readers is tried on all eight ids.
    for (uint32_t id = 1; id <= 8; ++id) {
        EXPECT_EQ(store.GetInt(id), id == 1 ? -7 : 0) << id;
        EXPECT_EQ(store.GetBool(id), id == 2 ? 1 : 0) << id;
        EXPECT_EQ(store.GetString(id) != nullptr, id == 3) << id;
        EXPECT_EQ(store.GetInt64(id), id == 4 ? -0x123456789LL : 0) << id;
        // The count is the one reader shared by several types: it answers for ids 5, 6 and 7, the
        // three kinds of list.
        EXPECT_EQ(store.GetListCount(id), id >= 5 && id <= 7 ? 1 : 0) << id;
        EXPECT_EQ(store.GetIntListItem(id, 0), id == 5 ? 11 : 0) << id;
        EXPECT_EQ(store.GetInt2ListFirst(id, 0), id == 6 ? 21 : 0) << id;
        EXPECT_EQ(store.GetInt2ListSecond(id, 0), id == 6 ? 22 : 0) << id;
        EXPECT_EQ(store.GetStringListItem(id, 0) != nullptr, id == 7) << id;
    }
    EXPECT_STREQ(store.GetString(3), "abc");
    // Each list holds one entry, so 0 is its sole valid index. The three values lie before the
    // list, just past its entry, and past the 2000 slots a list can have.
    for (int32_t index : {-1, 1, 2000}) {
        EXPECT_EQ(store.GetIntListItem(5, index), 0) << index;
        EXPECT_EQ(store.GetInt2ListFirst(6, index), 0) << index;
        EXPECT_EQ(store.GetStringListItem(7, index), nullptr) << index;
    }
}

// Every writer replaces a variable of another type by its own, and marks the store dirty even
// when its change is refused.
TEST_F(RobotDataStore, WritersReplaceAnotherTypeAndAlwaysMarkDirty) {
    // The lambdas capture nothing, so they convert to plain function pointers and the table can
    // hold them. All of them write id 9, the variable that the loop below prepares.
    struct Case {
        const char* name;
        void (*write)(CRobotData&);
        int32_t type;
        int32_t countOther;  // the list's count after the write over another type
        int32_t countSame;   // over a list of its own type holding one entry
    } const cases[] = {
        {"SetInt", [](CRobotData& s) { s.SetInt(9, 3); }, kRobotVarInt, 0, 0},
        {"SetBool", [](CRobotData& s) { s.SetBool(9, 1); }, kRobotVarBool, 0, 0},
        {"SetString", [](CRobotData& s) { s.SetString(9, "x", 1); }, kRobotVarString, 0, 0},
        {"SetInt64", [](CRobotData& s) { s.SetInt64(9, 1); }, kRobotVarInt64, 0, 0},
        {"SetIntListItem", [](CRobotData& s) { s.SetIntListItem(9, 0, 1); }, kRobotVarIntList, 0, 1},
        {"SetInt2ListItem", [](CRobotData& s) { s.SetInt2ListItem(9, 0, 1, 2); }, kRobotVarInt2List, 0, 1},
        {"SetStringListItem", [](CRobotData& s) { s.SetStringListItem(9, 0, "a"); }, kRobotVarStringList, 0, 1},
        {"AddIntListItem", [](CRobotData& s) { s.AddIntListItem(9, 1); }, kRobotVarIntList, 1, 2},
        {"AddInt2ListItem", [](CRobotData& s) { s.AddInt2ListItem(9, 1, 2); }, kRobotVarInt2List, 1, 2},
        {"AddStringListItem", [](CRobotData& s) { s.AddStringListItem(9, "a"); }, kRobotVarStringList, 1, 2},
        {"RemoveIntListItem", [](CRobotData& s) { s.RemoveIntListItem(9, 0); }, kRobotVarIntList, 0, 0},
        {"RemoveInt2ListItem", [](CRobotData& s) { s.RemoveInt2ListItem(9, 0); }, kRobotVarInt2List, 0, 0},
        {"RemoveStringListItem", [](CRobotData& s) { s.RemoveStringListItem(9, 0); }, kRobotVarStringList, 0, 0},
    };
    for (const Case& c : cases) {
        // Each of the 13 writers runs over five starting types. For example, AddIntListItem over
        // an integer drops the integer and gives a list of one entry, but over the integer list
        // holding 42 it gives two.
        for (int32_t before : {kRobotVarInt, kRobotVarString, kRobotVarIntList, kRobotVarInt2List, kRobotVarStringList}) {
            // Without this, a list left by the previous round would still be there, and the add
            // below would give it a second entry when the types match, which breaks the expected
            // counts.
            store.Clear();
            switch (before) {
                case kRobotVarInt: store.SetInt(9, 42); break;
                case kRobotVarString: store.SetString(9, "old", 3); break;
                case kRobotVarIntList: store.AddIntListItem(9, 42); break;
                case kRobotVarInt2List: store.AddInt2ListItem(9, 42, 43); break;
                default: store.AddStringListItem(9, "old"); break;
            }
            // The preparing write has already raised the flag, so it is lowered here to make the
            // check below speak for the tested write alone.
            store.SetDirty(false);
            c.write(store);
            const CRobotVarBase* var = store.FindVar(9);
            ASSERT_NE(var, nullptr) << c.name;
            EXPECT_EQ(var->type, c.type) << c.name << " over type " << before;
            EXPECT_TRUE(store.IsDirty()) << c.name << " over type " << before;
            // Setting index 0 does not grow a list: over another type it meets a new, empty list
            // and the count stays 0, while over a list of the same type it overwrites the one
            // entry and the count stays 1.
            EXPECT_EQ(store.GetListCount(9), before == c.type ? c.countSame : c.countOther)
                << c.name << " over type " << before;
        }
    }
    // Replacing a variable must not leave the old one beside the new one, so after the last round
    // id 9 still counts once.
    EXPECT_EQ(store.VarCount(), 1u);
}

// The type is replaced even though there is nothing to remove. The 99 is lost, and the integer
// reader falls back to its default.
TEST_F(RobotDataStore, RemovingIndexZeroFromAnIntLeavesAnEmptyIntList) {
    store.SetInt(4, 99);
    store.RemoveIntListItem(4, 0);
    ASSERT_NE(store.FindVar(4), nullptr);
    EXPECT_EQ(store.FindVar(4)->type, kRobotVarIntList);
    EXPECT_EQ(store.GetListCount(4), 0);
    EXPECT_EQ(store.GetInt(4), 0);
}

TEST_F(RobotDataStore, ListsStopAddingAt1999Entries) {
    // Entry i holds the value i, so the last one, at index 1998, holds 1998 and a moved or
    // overwritten entry would show.
    for (int i = 0; i < 1999; ++i) store.AddIntListItem(1, i);
    store.SetDirty(false);
    store.AddIntListItem(1, 5000);
    EXPECT_EQ(store.GetListCount(1), 1999);
    EXPECT_EQ(store.GetIntListItem(1, 1998), 1998);
    EXPECT_TRUE(store.IsDirty()) << "the refused add still marks the store";
    store.SetDirty(false);
    // Unlike an add, an insert reports its refusal. Entry 0 still reads 0 and not 7, so nothing
    // was shifted before the refusal.
    EXPECT_FALSE(store.InsertIntListItem(1, 0, 7));
    EXPECT_FALSE(store.IsDirty()) << "a refused insert leaves the flag alone";
    EXPECT_EQ(store.GetIntListItem(1, 0), 0);
    // 2100 adds are 101 more than fit, which shows that the same limit holds for text lists and,
    // below, for pair lists.
    for (int i = 0; i < 2100; ++i) store.AddStringListItem(2, "s");
    EXPECT_EQ(store.GetListCount(2), 1999);
    for (int i = 0; i < 2100; ++i) store.AddInt2ListItem(3, i, i);
    EXPECT_EQ(store.GetListCount(3), 1999);
}

TEST_F(RobotDataStore, InsertAndRemoveMoveTheLaterEntries) {
    for (int v : {10, 20, 30}) store.AddIntListItem(1, v);
    // The steps run on one list, each starting from the result of the step before, so their order
    // matters. An insert may use the index just past the end, as 4 does on four entries, while a
    // remove at that index changes nothing.
    struct Step {
        bool insert;
        int32_t index;
        bool accepted;
        std::vector<int32_t> after;
    } const steps[] = {
        {true, 0, true, {5, 10, 20, 30}},  {true, 4, true, {5, 10, 20, 30, 40}}, {true, 6, false, {5, 10, 20, 30, 40}},
        {true, -1, false, {5, 10, 20, 30, 40}}, {false, 1, true, {5, 20, 30, 40}}, {false, 4, true, {5, 20, 30, 40}},
        {false, -1, true, {5, 20, 30, 40}},    {false, 3, true, {5, 20, 30}},
    };
    for (const Step& s : steps) {
        if (s.insert) {
            // Index 0 inserts 5 and the other indexes insert 40, so a refused insert that still
            // wrote something would show as an extra 40.
            EXPECT_EQ(store.InsertIntListItem(1, s.index, s.index == 0 ? 5 : 40), s.accepted) << s.index;
        } else {
            // Removing gives no result that is checked here, so the accepted value in the remove
            // steps has no effect. Their outcome is judged by the list alone.
            store.RemoveIntListItem(1, s.index);
        }
        EXPECT_EQ(IntList(store, 1), s.after) << (s.insert ? "insert " : "remove ") << s.index;
    }
}

TEST_F(RobotDataStore, ClearListEmptiesOnlyLists) {
    store.AddIntListItem(1, 1);
    store.AddInt2ListItem(2, 1, 2);
    store.AddStringListItem(3, "a");
    store.SetInt(4, 4);
    for (uint32_t id : {1u, 2u, 3u}) {
        store.SetDirty(false);
        store.ClearList(id);
        EXPECT_EQ(store.GetListCount(id), 0) << id;
        EXPECT_NE(store.FindVar(id), nullptr) << id << " stays, empty";
        EXPECT_TRUE(store.IsDirty()) << id;
    }
    // Id 4 is an integer and id 5 does not exist. Clearing neither replaces the first nor creates
    // the second, unlike the list writers.
    for (uint32_t id : {4u, 5u}) {
        store.SetDirty(false);
        store.ClearList(id);
        EXPECT_FALSE(store.IsDirty()) << id << ": not a list, nothing happens";
    }
    EXPECT_EQ(store.GetInt(4), 4);
    EXPECT_EQ(store.FindVar(5), nullptr);
    store.SetDirty(false);
    // Removing a missing variable answers false and leaves the flag down. Removing an existing one
    // answers true and raises it.
    EXPECT_FALSE(store.RemoveVar(5));
    EXPECT_FALSE(store.IsDirty());
    EXPECT_TRUE(store.RemoveVar(4));
    EXPECT_TRUE(store.IsDirty());
    EXPECT_EQ(store.FindVar(4), nullptr);
}

// The stored text is the given length: the text's own bytes, then zeros; never a byte past the
// text's end (the buffer here has bytes after the view's end that must not be taken).
TEST_F(RobotDataStore, SetTextTakesOnlyTheTextsOwnBytes) {
    // The view covers "abc", and an S follows directly in memory. A copy of six bytes from the
    // buffer would store "abcSEC", where the test expects three zeros after the text.
    const char buffer[] = "abcSECRET";
    const std::string_view text(buffer, 3);
    struct Case {
        int32_t length;
        std::string stored;
    } const cases[] = {
        {3, "abc"}, {2, "ab"}, {6, std::string("abc\0\0\0", 6)}, {0, ""}, {-5, ""},
    };
    for (const Case& c : cases) {
        store.SetString(1, text, c.length);
        // The stored value is compared with its length, so the padding zeros count. The comparison
        // through GetString stops at the first zero and sees "abc" for length 6 as well.
        const auto* var = static_cast<const CRobotVarString*>(store.FindVar(1));
        ASSERT_NE(var, nullptr);
        EXPECT_EQ(var->value, c.stored) << c.length;
        EXPECT_STREQ(store.GetString(1), c.stored.c_str()) << c.length;
    }
}

TEST_F(RobotDataStore, DumpLinesKeepTheirTexts) {
    store.SetInt(1, -2);
    store.SetBool(2, 1);
    store.SetString(3, "hi", 2);
    store.AddIntListItem(4, 1);
    store.AddInt2ListItem(5, 1, 1);
    store.AddStringListItem(6, "a");
    store.AddStringListItem(6, "b");
    store.SetInt64(7, 5);
    // The id appears twice, then a dash and the value, so -2 gives two dashes in a row. Pair lists
    // share the prefix of integer lists, each text of a text list is followed by a blank, and the
    // 64-bit line leaves out its value 5.
    const char* expected[] = {"IntData:1 1--2\n",          "BoolData:2 2-true\n",    "StringData:3 3-num:2 hi\n",
                              "IntListData:4 4 num:1\n",   "IntListData:5 5 num:1\n", "StrListData:6 6 num:2 [a] [b] \n",
                              "Int64Data:7 7\n"};
    for (uint32_t id = 1; id <= 7; ++id) EXPECT_EQ(store.FindVar(id)->DumpLine(), expected[id - 1]);
}

TEST_F(RobotDataStore, OwnerNamesAreCutAtWholeCharacters) {
    // 21 ASCII bytes cut to 20; 17 Big5 characters (34 bytes) cut to 16 whole ones.
    std::string big5;
    // Each pair of bytes is one character. Cutting inside a pair would leave a lone lead byte at
    // the end of the name.
    for (int i = 0; i < 17; ++i) big5 += "\xA4\xA4";
    store.SetOwner(3, "abcdefghijklmnopqrstu", big5.c_str(), 77);
    EXPECT_EQ(store.account, "abcdefghijklmnopqrst");
    EXPECT_EQ(store.charName, big5.substr(0, 32));
    EXPECT_EQ(store.charId, 77);
}

// The name form while the character name is usable, the number form otherwise; an account that
// makes no file name gives no file at all.
TEST_F(RobotDataStore, FileNamesByOwner) {
    // Both forms contain the account, so a refused account empties all three columns. A blank or
    // underscore still makes a name form but is not preferred, whereas a slash, two dots or an
    // empty name makes none. The Big5 name has 0x5C, the backslash code, as second byte of both
    // characters and must still count as usable.
    struct Case {
        const char* account;
        const char* name;
        const char* nameForm;
        const char* numberForm;
        const char* preferred;
    } const cases[] = {
        {"alice", "Knight", "save/data/RobotData_3_alice_Knight.data", "save/data/RobotData_3_alice_-9.data",
         "save/data/RobotData_3_alice_Knight.data"},
        {"Alice", "two words", "save/data/RobotData_3_Alice_two words.data", "save/data/RobotData_3_Alice_-9.data",
         "save/data/RobotData_3_Alice_-9.data"},
        {"alice", "a_b", "save/data/RobotData_3_alice_a_b.data", "save/data/RobotData_3_alice_-9.data",
         "save/data/RobotData_3_alice_-9.data"},
        {"alice", "a/b", "", "save/data/RobotData_3_alice_-9.data", "save/data/RobotData_3_alice_-9.data"},
        {"alice", "..", "", "save/data/RobotData_3_alice_-9.data", "save/data/RobotData_3_alice_-9.data"},
        {"alice", "", "", "save/data/RobotData_3_alice_-9.data", "save/data/RobotData_3_alice_-9.data"},
        {"alice", "\xB3\x5C\xA5\x5C", "save/data/RobotData_3_alice_許功.data", "save/data/RobotData_3_alice_-9.data",
         "save/data/RobotData_3_alice_許功.data"},
        {"../x", "Knight", "", "", ""},
        {"a/b", "Knight", "", "", ""},
        {"", "Knight", "", "", ""},
    };
    for (const Case& c : cases) {
        store.SetOwner(3, c.account, c.name, -9);
        std::string nameForm, numberForm;
        store.GetFilePaths(&nameForm, &numberForm);
        EXPECT_EQ(nameForm, c.nameForm) << c.account << " " << c.name;
        EXPECT_EQ(numberForm, c.numberForm) << c.account << " " << c.name;
        // FilePath picks one of the two forms: for "two words" it takes the one with -9, although
        // the name form exists.
        EXPECT_EQ(store.FilePath(), c.preferred) << c.account << " " << c.name;
    }
}

// The calls go through the shell's entries while the results are read from the instance directly,
// which shows that both reach the same object. The links are reset before and after so that no
// other test depends on them.
TEST(RobotData, TheShellReachesItThroughItsTable) {
    ResetShellLinks();
    RegisterProgressionLinks();
    ShellRobotDataSetOwner(5, "bob", "Mage", 9);
    EXPECT_EQ(CRobotData::Instance()->charName, "Mage");
    // The owner is set and a path could be made, but the store holds no variable, so the save
    // answers false.
    EXPECT_FALSE(ShellRobotDataSave(nullptr)) << "an empty store writes nothing";
    ShellRobotDataInstance(true);
    EXPECT_TRUE(CRobotData::Instance()->charName.empty());
    CRobotData::Instance(true);
    ResetShellLinks();
}
