// The game-state natives through the VM, as one table of calls over a scene of characters with
// fake stage, shell and progression links: pools and percents (the own pet, the party list, no
// maximum), names, flags and states, equipment and bag, records of the data tables, the
// auto-play store and the stage proc's values; then the class checks and the bounds of the
// outside values (short party lists, extreme pools and capacities).
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "client/world/chars/player_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/net_object.h"
#include "engine/core/byte_reader.h"
#include "tests/client/world/script/native_fixture.h"
#include "tests/client/world/script/native_tables.h"

using namespace native_test;

namespace {

// Turns rows of native index, argument text and expected answer into one script, runs it and
// compares the reports row by row. Arguments are script text, so an object enters a call as its
// handle, and a null object as 0. The fixture builds a scene with known server ids and positions,
// and the fake links answer from fields that a test sets before it calls Check. Rows of one Check
// run in order on shared state, which matters for natives that consume or count something, and
// later Check calls see what earlier steps left behind.
std::string Of(const CSprite* o) { return I(o ? o->handle : 0); }

// A party list as the stage proc keeps it: server ids and HP percents.
std::vector<StagePartyMember> PartyOf(std::initializer_list<std::pair<int32_t, int32_t>> members) {
    std::vector<StagePartyMember> out;
    for (auto [key, percent] : members) {
        StagePartyMember m;
        m.serverId = static_cast<uint32_t>(key);
        m.hpPercent = percent;
        out.push_back(m);
    }
    return out;
}

// Answers from plain fields, so a test changes an answer by assigning a field between two Check
// calls. The fixed numbers (4711, 61, 62, 530, 540) differ, so a native that asks the wrong method
// gives a recognisable wrong value.
class QueryStage : public NativeStage {
public:
    std::span<const StagePartyMember> PartyMembers() override { return party; }
    bool OwnPetPools(int32_t* hp, int32_t* maxHp, int32_t* mp, int32_t* maxMp) override {
        // Without a pet id the four outputs stay unwritten, so a caller must look at the result
        // before it reads them.
        if (ownPetServerId == 0) return false;
        *hp = pet[0], *maxHp = pet[1], *mp = pet[2], *maxMp = pet[3];
        return true;
    }
    int32_t OwnPetAttr(int code) override { return code == 53 ? 530 : (code == 54 ? 540 : 0); }
    uint32_t WatchedServerIdAt(int i) override { return i >= 0 && i < 4 ? watchedIds[i] : 0; }
    // Reading a target removes it from the front: {41, 42} gives 41, 42 and then 0. The order of
    // the rows that call it is therefore part of the expectation.
    uint32_t PopLiveTarget() override {
        if (liveTargets.empty()) return 0;
        const uint32_t id = liveTargets.front();
        liveTargets.erase(liveTargets.begin());
        return id;
    }
    int32_t PetAspectQuestionId() override { return 4711; }
    bool IsBagRented() override { return rented; }
    int32_t BagCapacity() override { return capacity; }
    int32_t SavedReturnStage() override { return 61; }
    int32_t OtherStageValue() override { return 62; }
    uint8_t StageFlagByte() override { return flagByte; }
    int32_t CarryLimit() override { return carry[0]; }
    int32_t CarriedWeight() override { return carry[1]; }

    std::vector<StagePartyMember> party;
    // HP, maximum HP, MP and maximum MP. 30 of 60 must come out as 50 percent, and 5 MP over a
    // maximum of 0 as 0 percent without a division by zero.
    int32_t pet[4] = {30, 60, 5, 0};
    uint32_t watchedIds[4] = {};
    std::vector<uint32_t> liveTargets;
    bool rented = false;
    int32_t capacity = 0;
    uint8_t flagByte = 0;
    int32_t carry[2] = {0, 0};
};

class QueryShell : public world_test::RecordingShell {
public:
    int SaveScreenshot() override { return ++screenshots; }
    int screenshots = 0;
};

// Builds answers from the id and the index, so a lost or swapped argument shows: id 7 with index 2
// gives 702 for the list item, 72 and -72 for the pair.
class QueryProgression : public world_test::RecordingProgression {
public:
    int RobotListCount(int id) override { return id == 7 ? 3 : 0; }
    const char* RobotString(int id) override { return id == 7 ? "potion" : ""; }
    int RobotIntListItem(int id, int i) override { return id * 100 + i; }
    int RobotPairFirst(int id, int i) override { return id * 10 + i; }
    int RobotPairSecond(int id, int i) override { return -(id * 10 + i); }
    const char* RobotStringListItem(int id, int i) override { return id == 7 && i == 1 ? "second" : ""; }
    // The return value tells whether the id is nonzero, not what was stored, so storing false
    // under id 4 still returns true.
    bool RobotSetBool(int id, bool value) override {
        bools[id] = value;
        return id != 0;
    }
    bool RobotSetInt(int id, int value) override {
        setInts[id] = value;
        return true;
    }
    bool IsBackItemAllowed(int itemId) override { return itemId == 1894 || itemId == 5000; }
    std::map<int, bool> bools;
    std::map<int, int> setInts;
};

// An expected answer: an integer or a text.
using Answer = std::variant<int32_t, std::string>;
// The arguments are pieces of script text joined in order. The type held by expected also decides
// which result kind the script asks for, so it must fit the native.
struct Query {
    const char* what;
    int index;
    std::vector<std::string> args;
    Answer expected;
};

// The object pointers refer to sprites created through the fixture and are not freed here.
// stageMap is owned, so a test can take the stage away by resetting it while the objects stay.
class QueryNatives : public NativeTest {
protected:
    void SetUp() override {
        NativeTest::SetUp();
        stageMap = std::make_unique<CStage>();
        stageMap->CreateEmpty(640, 480, 12);
        // Positions are pixels and the cell test depends on them. The server ids 501, 601 and 701
        // are repeated as bare numbers in the party, watch and pet settings, so a change here must
        // be made there too.
        own = Make<CPlayerObject>(0x1102, 100, 100, 1);
        player = Make<CCharObject>(0x80000102, 164, 36, 501);
        monster = Make<CCharObject>(0x80000202, 40, 200, 601);
        pet = Make<CCharObject>(0x80010202, 0, 0, 701);
        made = Make<CCharObject>(0x102, 0, 0, 0);
        rock = Make<CStaticObject>(0x80000104, 300, 10, 801);
        plain = sprites.CreateBareObject(0, 0, 0, 0, 0, 0);
        text = sprites.CreateTextObject(0, 0, 0, "t", 0, 0, 0, 0);
        number = sprites.CreateHPSprite(0, 0, 0, 0);
        ASSERT_TRUE(own && player && monster && pet && made && rock && plain && text && number);
        sprites.mainPlayer = own->handle;
        // Player and monster share a name, so native 458 must return the player's handle and pass
        // over the monster.
        std::snprintf(player->name, sizeof player->name, "Bob");
        std::snprintf(monster->name, sizeof monster->name, "Bob");
        own->items.Reset(700);
    }
    template <class T>
    T* Make(ClassCode code, int x, int y, int32_t serverId) {
        // Positions are 16.16 fixed point, so pixel 100 is passed as 100 << 16. The cast gives
        // null when the class code builds another type, which SetUp catches before a test uses the
        // pointer.
        auto* o = dynamic_cast<T*>(sprites.CreateBareObject(code, 0, x << 16, y << 16, 0, 0));
        if (o && serverId) o->SetServerId(serverId);
        return o;
    }
    // Runs the queries in order in one script and compares each answer.
    void Check(const std::vector<Query>& queries) {
        std::string script;
        for (const Query& q : queries) {
            for (const std::string& a : q.args) script += a;
            const bool isText = std::holds_alternative<std::string>(q.expected);
            // The operands are the native, its argument count and the result kind, 3 for text and
            // 1 for an integer. Native 1000 then takes that one value and reports it, so each row
            // must add exactly one entry to the result.
            script += " CALLN " + std::to_string(q.index) + ", " + std::to_string(q.args.size()) + ", " +
                      (isText ? "3" : "1") + "\n CALLN 1000, 1, 0\n";
        }
        auto r = Run(script);
        // The sizes must agree before the loop indexes r. A failed assertion leaves Check only,
        // and the calling test goes on.
        ASSERT_EQ(r.size(), queries.size());
        for (size_t i = 0; i < queries.size(); ++i) {
            const Query& q = queries[i];
            if (std::holds_alternative<std::string>(q.expected))
                EXPECT_EQ(r[i].text, std::get<std::string>(q.expected)) << q.what << " (" << q.index << ")";
            else
                EXPECT_EQ(r[i].word, std::get<int32_t>(q.expected)) << q.what << " (" << q.index << ")";
        }
    }

    QueryStage stage2;
    QueryShell shell2;
    QueryProgression progression;
    std::unique_ptr<CStage> stageMap;
    NativeTables tables;
    CPlayerObject* own = nullptr;
    CCharObject* player = nullptr;
    CCharObject* monster = nullptr;
    CCharObject* pet = nullptr;
    CCharObject* made = nullptr;
    CStaticObject* rock = nullptr;
    CSprite* plain = nullptr;
    CSprite* text = nullptr;
    CSprite* number = nullptr;
};

}  // namespace

// The pools are chosen so that the possible sources of a percent give different numbers. The table
// then shows which source wins: the stage proc for the pet, the party entry for a listed player's
// HP, otherwise the character's own pools.
TEST_F(QueryNatives, CharacterValues) {
    stage2.ownPetServerId = 701;
    // Member 9 stands first, so the lookup must go on to 501. The 37 differs from the 50 percent
    // that the player's own 10 of 20 would give.
    stage2.party = PartyOf({{9, 1}, {501, 37}});
    own->hp = 50, own->attrCode1 = 200, own->costPool1 = 30, own->attrCode3 = 40, own->costPool2 = 7, own->maxSp = 9;
    player->hp = 10, player->attrCode1 = 20, player->attrCode3 = 0, player->costPool2 = 3, player->maxSp = 4;
    // With both maximums at 0 the answers differ, 100 for HP and 0 for MP. costPool2 holds 8, yet
    // native 406 must answer 0 for a monster.
    monster->hp = 5, monster->attrCode1 = 0, monster->costPool1 = 4, monster->attrCode3 = 0, monster->costPool2 = 8;
    monster->tableId = 17;
    // (2^31 - 1) * 100 does not fit 32 bits. Over a maximum of 1 the percent must stop at
    // INT32_MAX, and over itself it must still be 100, so clamping the product too early would
    // fail the second row.
    made->hp = INT32_MAX, made->attrCode1 = 1, made->costPool1 = INT32_MAX, made->attrCode3 = INT32_MAX;
    own->rideId = 1, own->rideHeight = 30;
    std::snprintf(own->actionName, sizeof own->actionName, "Attack");
    // The literal has 16 characters before its terminator, so a 16-byte field is filled completely
    // and the native must stop at the field's end.
    std::memcpy(monster->actionName, "0123456789abcdef", sizeof monster->actionName);
    // Native 395 tests its first mask against stateWord2 and its second against stateWord1, so
    // 0x1000 and 0x40 in the opposite places answer 0. 0x1000 is also the bit 12 that native 424
    // reads.
    monster->stateWord1 = 0x1000, monster->stateWord2 = 0x40;
    std::memset(made->name, 'n', sizeof made->name);  // a full field without a terminator
    NpcDefine& npc = tables.Npc(17);
    npc.flag = 0x30, npc.aggressive = 6;
    monster->scriptValues[0] = 3;
    Check({
        {"head top offset with the ride", 353, {Of(own)}, 40},
        {"head top of a plain object", 353, {Of(plain)}, 0},
        {"HP", 400, {Of(own)}, 50},
        {"maximum HP", 401, {Of(own)}, 200},
        {"MP", 402, {Of(own)}, 30},
        {"maximum MP", 403, {Of(own)}, 40},
        {"HP of the pet comes from the stage proc", 404, {Of(pet)}, 50},
        {"MP of the pet with a maximum of 0", 405, {Of(pet)}, 0},
        {"HP percent of a party member is the entry's", 404, {Of(player)}, 37},
        {"MP percent of a party member is its own", 405, {Of(player)}, 0},
        {"HP percent from the character", 404, {Of(own)}, 25},
        {"MP percent from the character", 405, {Of(own)}, 75},
        {"HP percent without a maximum", 404, {Of(monster)}, 100},
        {"MP percent without a maximum", 405, {Of(monster)}, 0},
        {"HP percent of 2^31 - 1 over 1", 404, {Of(made)}, INT32_MAX},
        {"MP percent of 2^31 - 1 over itself", 405, {Of(made)}, 100},
        {"SP of a player", 406, {Of(player)}, 3},
        {"maximum SP of a player", 407, {Of(own)}, 9},
        {"SP of a monster", 406, {Of(monster)}, 0},
        {"name", 408, {Of(player)}, std::string("Bob")},
        {"name of a plain object", 408, {Of(plain)}, std::string("")},
        {"name filling its field", 408, {Of(made)}, std::string(sizeof made->name, 'n')},
        {"action name", 409, {Of(own)}, std::string("Attack")},
        {"action name of 16 characters", 409, {Of(monster)}, std::string("0123456789abcdef")},
        {"npc id", 358, {Of(monster)}, 17},
        {"npc id of a plain object", 358, {Of(plain)}, 0},
        {"server id", 426, {Of(player)}, 501},
        {"flags: word 1", 395, {Of(monster), I(0), I(0x1000)}, 1},
        {"flags: word 2", 395, {Of(monster), I(0x40), I(0)}, 1},
        {"flags: masks cross", 395, {Of(monster), I(0x1000), I(0x40)}, 0},
        {"flag bit 12", 424, {Of(monster)}, 1},
        {"flag bit 12 clear", 424, {Of(own)}, 0},
        {"npc flag", 418, {Of(monster), I(0x10)}, 1},
        {"npc flag clear", 418, {Of(monster), I(0x1)}, 0},
        {"aggro of a monster", 427, {Of(monster)}, 6},
        {"aggro of the own character", 427, {Of(own)}, 0},
        {"aggro of another player", 427, {Of(player)}, 0},
        {"party member", 421, {Of(player)}, 1},
        {"not a party member", 421, {Of(monster)}, 0},
        {"kind value in game", 462, {Of(monster)}, 3},
        {"find a player by name", 458, {S("Bob")}, static_cast<int32_t>(player->handle)},
        {"no player of that name", 458, {S("Bo")}, 0},
    });
}

// States and statuses are set crosswise: the monster has state 44 and status 5, the own character
// state 45 and status 6. A native that looked at the wrong one of them would swap the 1 and 0
// answers.
TEST_F(QueryNatives, GoneStatesAndStatus) {
    monster->SetState(44, 60000);
    monster->statusSet.insert(5);
    own->statusSet.insert(6);
    own->SetState(45, 60000);
    // Natives 450 and 451 go from the item record's magic to the state of that number. Item 900
    // leads to 45, which own has, so 1; item 901 leads to 46, so 0; item 902 has no record and
    // gives -1.
    tables.Item(900, 1).magic = 45;
    tables.Item(901, 1).magic = 46;
    player->specialPose = 7;
    rock->status = 0x8000000;
    const uint32_t stale = plain->handle + 0x10000;
    Check({
        {"missing object is gone", 419, {I(stale)}, 1},
        {"dead character is gone", 419, {Of(player)}, 1},
        {"marked server object is gone", 419, {Of(rock)}, 1},
        {"living monster", 419, {Of(monster)}, 0},
        {"status 0", 434, {I(0)}, 1},
        {"own status", 434, {I(6)}, 1},
        {"another's status", 434, {I(5)}, 0},
        {"own state", 448, {I(45)}, 1},
        {"own state absent", 448, {I(44)}, 0},
        {"character state", 449, {Of(monster), I(44)}, 1},
        {"item state", 450, {I(900)}, 1},
        {"item state absent", 450, {I(901)}, 0},
        {"item without a record", 450, {I(902)}, -1},
        {"character's item state", 451, {Of(own), I(900)}, 1},
        {"character's item without a record", 451, {Of(own), I(902)}, -1},
        {"stale character's item state", 451, {I(stale), I(900)}, 0},
    });
    // The object still exists, but no handle names it as the own character. Item state then
    // answers -1 and the other three 0, even for natives 353 and 395, which are asked about the
    // monster.
    sprites.mainPlayer = 0;
    Check({{"item state without the own character", 450, {I(900)}, -1},
           {"status without the own character", 434, {I(6)}, 0},
           {"head top without the own character", 353, {Of(monster)}, 0},
           {"flags without the own character", 395, {Of(monster), I(-1), I(-1)}, 0}});
}

// The equipment is built up step by step, so each Check depends on the pieces put on before it.
// Native 381 answers 1 for a slot 3 weapon at durability 0 or for two other worn pieces at 0; one
// such piece alone is not enough.
TEST_F(QueryNatives, EquipmentAndBag) {
    tables.Item(14, 50);
    auto item = [&](int id, uint32_t type, uint32_t flag, int32_t dur) {
        ItemDefine& d = tables.Item(id, type);
        d.flag = flag, d.dur = dur;
    };
    item(10, 15, 0x1, 5);
    item(11, 13, 0x100, 5);
    item(12, 2, 0x8000, 5);
    item(13, 24, 0x1, 5);
    item(15, 2, 0x200, 5);  // no wear flag
    // One piece with its current durability where the server sends it (the kind-43 base).
    auto put = [&](int slot, int id, uint16_t durability) {
        // A failed assertion returns from this lambda only, so the slot is not dereferenced but
        // the test continues.
        ASSERT_TRUE(PutItem(own, slot, id));
        own->GetItem(slot)->header.count = 1;
        own->GetItem(slot)->header.kind43Base = durability;
    };
    put(3, 10, 1);
    Check({{"weapon of type 15", 369, {}, 1}, {"not of type 13", 396, {}, 0}, {"nothing worn", 381, {}, 0},
           {"slot 3 holds an item", 399, {I(3)}, 0}, {"slot 4 is empty", 399, {I(4)}, 1},
           {"bag item absent", 453, {I(14)}, 0}});
    put(3, 11, 0);
    Check({{"weapon of type 13", 396, {}, 1}, {"worn weapon", 381, {}, 1}});
    // The weapon goes back to durability 1 first. Left at 0 it would keep native 381 at 1 and hide
    // how the other pieces are counted.
    put(3, 10, 1);
    put(5, 12, 0);
    Check({{"one worn item", 381, {}, 0}});
    put(10, 13, 0);
    Check({{"worn mount without its extra value passes", 381, {}, 0}});
    own->GetItem(10)->header.extraFlag = 1;
    Check({{"worn mount with its extra value", 381, {}, 1}});
    // Slot 10 is emptied so that the mount no longer counts. Slot 5 stays at durability 0 as the
    // single worn piece, and slot 7 below becomes the second.
    own->items.DeleteSlot(10);
    put(6, 15, 0);
    Check({{"an item without the wear flags is not worn", 381, {}, 0}});
    put(7, 12, 0);
    Check({{"two worn items", 381, {}, 1}});

    // Slot 25 takes one place of the carried bag, slot 169 one place of the range that capacity
    // opens. Native 453 answers with the item id, not with the slot.
    put(25, 14, 1);
    put(169, 14, 1);
    Check({{"bag item in slot 25", 453, {I(14)}, 14}});
    // Carried bag 20..59 holds one item: 39 free; rented adds 60..69; capacity adds from 70.
    struct Bag {
        bool rented;
        int32_t capacity;
        int32_t free;
    };
    // Capacity 5 opens slots 70..74, so 39 + 5 = 44. A huge capacity stops at slot 169: that is
    // 100 more slots with one taken, hence 39 + 99. A negative capacity adds nothing, which leaves
    // the rented bag at 49.
    for (const Bag& b : {Bag{false, 0, 39}, Bag{true, 0, 49}, Bag{false, 5, 44}, Bag{true, -3, 49},
                         Bag{false, 1000000, 39 + 99}, Bag{true, INT32_MAX, 49 + 99}}) {
        stage2.rented = b.rented, stage2.capacity = b.capacity;
        Check({{"free bag slots", 382, {}, b.free}});
    }
    stage2.carry[0] = 500, stage2.carry[1] = 120;
    Check({{"weight room", 383, {}, 380}, {"carry limit", 481, {I(1)}, 500}, {"carried", 481, {I(0)}, 120}});
    // The true difference is -2^32 + 1, which would wrap round to 1 in 32 bits; the native must
    // clamp it instead.
    stage2.carry[0] = INT32_MIN, stage2.carry[1] = INT32_MAX;
    Check({{"weight room clamps", 383, {}, INT32_MIN}});
}

TEST_F(QueryNatives, RecordsOfTheDataTables) {
    // Record 0 exists and holds 9 in its fields, yet the rows for id 0 expect 0. A native that
    // looked the record up would answer 9.
    MagicDefine& zero = tables.Magic(0);
    zero.cost_mp = 9, zero.flag = 9, zero.target = 9;
    MagicDefine& fire = tables.Magic(33);
    fire.cost_mp = 12, fire.cost_sp = 4, fire.flag = 0x20, fire.target = 3, fire.name = "Fire";
    ItemDefine& sword = tables.Item(77, 9);
    sword.prefix = "Old ", sword.name = "Sword";
    own->SetMagicLearned(33, true);
    Check({
        {"cost MP", 415, {I(33)}, 12},
        {"cost MP of 0 without a lookup", 415, {I(0)}, 0},
        {"cost MP of a negative id", 415, {I(-5)}, 0},
        {"cost MP without a record", 415, {I(34)}, 0},
        {"cost SP", 416, {I(33)}, 4},
        {"magic flag", 435, {I(33)}, 0x20},
        {"magic flag of 0", 435, {I(0)}, 0},
        {"magic target", 436, {I(33)}, 3},
        {"magic target of 0", 436, {I(0)}, 0},
        {"magic name", 431, {I(33)}, std::string("Fire")},
        {"magic name without a record", 431, {I(34)}, std::string("")},
        {"item full name", 432, {I(77)}, std::string("Old Sword")},
        {"item full name without a record", 432, {I(78)}, std::string("")},
        {"magic learned", 452, {I(33)}, 33},
        {"magic not learned", 452, {I(34)}, 0},
        {"absolute value", 359, {I(-17)}, 17},
        {"absolute value of INT_MIN", 359, {I(INT32_MIN)}, INT32_MAX},
        {"absolute value of INT_MAX", 359, {I(INT32_MAX)}, INT32_MAX},
    });
}

TEST_F(QueryNatives, AutoPlayStoreAndStageValues) {
    progression.ints = {{5, 55}};
    progression.trueBools = {8};
    stage2.ownPetServerId = 701;
    // 601 and 501 belong to the monster and the player, 333 to no object. Native 446 gives 333
    // back unchecked, while 485 gives an id back only when an object carries it.
    stage2.watchedIds[0] = 0, stage2.watchedIds[1] = 601, stage2.watchedIds[2] = 333, stage2.watchedIds[3] = 501;
    stage2.liveTargets = {41, 42};
    stage2.flagByte = 1;
    own->next.kind = 0, own->current.kind = 4;
    own->status = 0x80000000u;
    shell2.debug = true;
    // Native 370 lets an accepted back item win: 1894 gets the saved stage 61 in spite of its
    // fixed one. 1897 and 6097 are not accepted and get 29 and 88, and item 1 ends at 62. Native
    // 392 passes on the store's return value, so setting 2 answers 1 although false is stored.
    Check({
        {"robot list count", 384, {I(7)}, 3},
        {"robot int", 385, {I(5)}, 55},
        {"robot bool", 386, {I(8)}, 1},
        {"robot bool absent", 386, {I(9)}, 0},
        {"robot string", 387, {I(7)}, std::string("potion")},
        {"robot int list item", 388, {I(7), I(2)}, 702},
        {"robot pair first", 389, {I(7), I(2)}, 72},
        {"robot pair second", 390, {I(7), I(2)}, -72},
        {"robot string list item", 393, {I(7), I(1)}, std::string("second")},
        {"robot set bool", 392, {I(3), I(1)}, 1},
        {"robot set bool of 2 is false", 392, {I(4), I(2)}, 1},
        {"live target", 391, {}, 41},
        {"next live target", 391, {}, 42},
        {"live targets used up", 391, {}, 0},
        {"back item", 370, {I(5000)}, 61},
        {"back item with a fixed stage is the saved one", 370, {I(1894)}, 61},
        {"fixed stage", 370, {I(1897)}, 29},
        {"fixed stage 6097", 370, {I(6097)}, 88},
        {"other item", 370, {I(1)}, 62},
        {"pet handle", 457, {}, static_cast<int32_t>(pet->handle)},
        {"pet attribute 54", 422, {}, 540},
        {"pet attribute 53", 423, {}, 530},
        {"pet question", 425, {}, 4711},
        {"watched id 3", 446, {}, 333},
        {"watched object", 447, {}, 1},
        {"fourth watched id names an object", 485, {}, 501},
        {"flag byte", 483, {}, 1},
        {"stage id", 433, {}, 12},
        {"debug", 361, {}, 1},
        {"screenshot", 357, {}, 1},
        {"busy without a queued action", 414, {}, 0},
        {"current action kind", 463, {}, 4},
        {"player state bit 31", 430, {I(static_cast<int32_t>(0x80000000u))}, 1},
        {"player state other bits", 430, {I(0x7FFFFFFF)}, 0},
    });
    EXPECT_EQ(progression.bools[3], true);
    EXPECT_EQ(progression.bools[4], false);
    Run(Call(394, {I(6), I(-9)}, 0));
    EXPECT_EQ(progression.setInts[6], -9);
    own->next.kind = 2;
    stage2.watchedIds[1] = 999, stage2.watchedIds[3] = 998;
    // The byte is nonzero but native 483 must answer 0, so it does more than test for nonzero.
    stage2.flagByte = 2;
    Check({{"busy with a queued action", 414, {}, 1},
           {"watched ids without objects", 447, {}, 0},
           {"fourth watched id without an object", 485, {}, 0},
           {"flag byte 2", 483, {}, 0}});
    // The fake OwnPetAttr would still return 540, so the expected 0 shows that native 422 looks
    // for the pet first.
    stage2.ownPetServerId = 0;
    Check({{"no pet", 457, {}, 0}, {"no pet attribute", 422, {}, 0}});
}

// Cells measure 32 pixels. Along x, player is in cell 164 / 32 = 5, own in 100 / 32 = 3 and rock
// in 300 / 32 = 9, giving distances 2 and 6. Along y, monster is in 200 / 32 = 6 and player in 36
// / 32 = 1, giving 5.
TEST_F(QueryNatives, CellsAndLines) {
    Check({
        {"cell distance x", 428, {Of(player), Of(own)}, 2},
        {"cell distance x to a static object", 428, {Of(rock), Of(own)}, 6},
        {"cell distance x of a plain object", 428, {Of(plain), Of(own)}, 0},
        {"cell distance y", 429, {Of(monster), Of(player)}, 5},
        {"cell distance y needs characters", 429, {Of(rock), Of(own)}, 0},
        {"open line", 356, {I(40), I(70), I(330), I(100)}, 1},
    });
    ASSERT_EQ(stage2.traces.size(), 1u);
    // The stage is asked in cells, not pixels: (40, 70) becomes (1, 2) and (330, 100) becomes (10,
    // 3).
    EXPECT_EQ(stage2.traces[0], (std::vector<int>{1, 2, 10, 3}));
    stage2.lineOpen = false;
    Check({{"blocked line", 356, {I(0), I(0), I(64), I(64)}, 0}});
    stageMap.reset();
    Check({{"cell distance without a stage", 428, {Of(player), Of(own)}, 0},
           {"line without a stage", 356, {I(0), I(0), I(64), I(64)}, 0}});
}

TEST_F(QueryNatives, OutsideTheGame) {
    CStage* current = GetCurrentStage();
    // The stage map is still current, so the -1 for the stage id below comes from the removed
    // links and not from a missing stage.
    ASSERT_EQ(current, stageMap.get());
    SetStageLink(nullptr);
    SetShellLink(nullptr);
    SetUiHost(nullptr);
    SetProgressionLink(nullptr);
    SetRobotStore(nullptr);
    monster->scriptValues[0] = 3;
    Check({{"stage id", 433, {}, -1},      {"kind value", 462, {Of(monster)}, 0}, {"live target", 391, {}, 0},
           {"pet handle", 457, {}, 0},     {"robot int", 385, {I(5)}, 0},        {"robot string", 387, {I(7)}, std::string("")},
           {"screenshot", 357, {}, 0},     {"debug", 361, {}, 0},                {"line", 356, {I(0), I(0), I(9), I(9)}, 0},
           {"carry", 481, {I(1)}, 0},      {"fixed stage", 370, {I(1895)}, 38},  {"other item", 370, {I(1)}, 0},
           {"state of a character", 449, {Of(own), I(45)}, 0}});
}

TEST_F(QueryNatives, HpPercentOfAPartyMemberOrOfTheCharacter) {
    // 1 of 4 is 25 percent, which differs from the listed 37 and from the 1 of member 9, so each
    // possible source can be recognised.
    player->hp = 1, player->attrCode1 = 4;
    struct PartyCase {
        const char* what;
        std::vector<StagePartyMember> list;
        int32_t expected;  // 25: from the character, not the list
    };
    const PartyCase cases[] = {
        {"the only member", PartyOf({{501, 37}}), 37},
        {"the second member", PartyOf({{9, 1}, {501, 37}}), 37},
        {"another member only", PartyOf({{9, 1}}), 25},
        {"no list", {}, 25},
    };
    for (const PartyCase& c : cases) {
        stage2.party = c.list;
        Check({{c.what, 404, {Of(player)}, c.expected}});
    }
}

TEST_F(QueryNatives, EveryCharacterNativeRefusesOtherKinds) {
    const int characterNatives[] = {353, 395, 400, 401, 402, 403, 404, 405, 406, 407, 418, 421, 424, 449, 451};
    for (CSprite* o : {plain, text, number, static_cast<CSprite*>(rock)}) {
        std::vector<Query> queries = {{"cell distance y", 429, {Of(o), Of(own)}, 0}, {"aggro", 427, {Of(o)}, 0}};
        for (int index : characterNatives) {
            std::vector<std::string> args = {Of(o)};
            // The argument count in CALLN follows from this list, so natives with masks or ids
            // need their extra arguments here. As a mask, -1 has all bits set and would match any
            // flag read by mistake.
            if (index == 395 || index == 418 || index == 449 || index == 451) args.push_back(I(-1));
            if (index == 395) args.push_back(I(-1));
            queries.push_back({"another kind of object", index, args, 0});
        }
        Check(queries);
    }
}
