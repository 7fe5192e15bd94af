// Picking on the map over a sprite manager of objects whose frames the test lays out: the ranking
// of the hits (enemies over players, friendly NPCs over enemies, objects, the bottom static
// object), the NPCs that only their box hits, the pending action's filters, the hover cursors of
// gather points, farm plots and houses, the catch modes, and the nearby searches against a
// Python model.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "client/data/tables/magic_tables.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/stage/picking/stage_picking.h"
#include "client/world/chars/char_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "tests/client/data/table_fixture.h"
#include "tests/support/test_support.h"

namespace stage_picking_test {

namespace ts = testing_support;
using namespace class_code;

// An object whose frame covers a box around its position; `onPixels` says whether the mouse
// point lies on a drawn pixel of it.
template <class Base>
class BoxObject : public Base {
public:
    // Positions are 16.16 fixed point, so the shift gives whole pixels. The box reaches 20 pixels
    // to either side and 60 pixels downward from the position, edges included: an object at (300,
    // 190) covers x 280 to 320 and y 190 to 250.
    bool HitTest(int px, int py) override {
        const int64_t ox = this->x >> 16, oy = this->y >> 16;
        return px >= ox - 20 && px <= ox + 20 && py >= oy && py <= oy + 60;
    }
    // Clearing onPixels leaves HitTest true and makes this false, which is how a case puts the
    // mouse inside an object's frame but off its drawn pixels.
    bool HitTestPrecise(int px, int py) override { return onPixels && HitTest(px, py); }
    bool onPixels = true;
};
template <class T>
std::unique_ptr<CSprite> Make() {
    return std::make_unique<BoxObject<T>>();
}
// Serves twice: as a row of the test's own factories, and as the record of the factory that was
// registered for the same code before.
struct ClassRow {
    ClassCode code;
    SpriteFactory make;
};
// Character classes share BoxObject<CCharObject>, which lets the ranking test reach onPixels with
// one cast. The own player's code has no row, so SetUp makes that object under another code.
const ClassRow kTestClasses[] = {
    {kOtherPlayer, Make<CCharObject>}, {kNpc, Make<CCharObject>},          {kPet, Make<CCharObject>},
    {kGuardNpc, Make<CCharObject>},    {kStatic, Make<CStaticObject>},     {kGatherPoint, Make<CStaticObject>},
    {kStatic204, Make<CStaticObject>}, {kStatic404, Make<CStaticObject>}, {kHouse, Make<CHouseObject>},
    {kFarmPlot, Make<CFarmObject>},
};


// The surroundings that StagePicking asks for, held in public fields that a test sets directly.
// Mode changes made by the picking land in the same field, so a test can read them back after a
// pick.
class FakeContext : public StagePicking::Context {
public:
    CSpriteManager* Sprites() override { return sprites; }
    CCharObject* OwnChar() override { return own; }
    const CStage* CurrentStage() override { return stage; }
    int CursorMode() override { return mode; }
    void SetCursorMode(int m) override { mode = m; }
    uint32_t CurrentMapId() override { return mapId; }
    std::span<const StagePartyMember> PartyMembers() override { return party; }
    bool HouseStateAllows() override { return houseAllows; }
    // Keeps the handle instead of opening a window; 0 stands for no window, both after a destroy
    // and when the plot is null.
    void ShowFarmPlotInfo(CSprite* plot, int, int) override { farmInfoShownFor = plot ? plot->handle : 0; }
    void DestroyFarmPlotInfo() override { farmInfoShownFor = 0; }

    CSpriteManager* sprites = nullptr;
    CCharObject* own = nullptr;
    const CStage* stage = nullptr;
    int mode = 0;
    uint32_t mapId = 7;
    std::vector<StagePartyMember> party;
    bool houseAllows = false;
    ObjectHandle farmInfoShownFor = 0;
};

// The point lies in map cell (9, 6), since 300 / 32 = 9 and 200 / 32 = 6.
constexpr int kMouseX = 300, kMouseY = 200;

class StagePickingTest : public testing::Test {
protected:
    void SetUp() override {
        // Registering returns the factory that was in place, and TearDown puts it back, so other
        // tests in the same process keep their classes. This has to come before the first object
        // is made, or own would not be a BoxObject.
        for (const ClassRow& r : kTestClasses) previous_.push_back({r.code, RegisterSpriteClass(r.code, r.make)});
        ASSERT_TRUE(sprites.Init());
        // 40 by 30 cells of 32 pixels, that is 1280 x 960 pixels.
        stage_.CreateEmpty(40 * 32, 30 * 32);
        context.sprites = &sprites;
        context.stage = &stage_;
        // The own character stands away from the mouse; it is not in the pick list.
        own = MakeChar(kNpc, 100, 100, 0);
        // The object was created as an NPC to get a factory from the table; the code is
        // overwritten afterwards so that the picking sees the own player.
        own->classCode = kOwnPlayer;
        // Hostility follows from comparing this value with the other object's: 2 makes an enemy of
        // the own character in these tests, 0 does not.
        own->pairA = 1;
        sprites.mainPlayer = own->handle;
        context.own = own;
    }
    void TearDown() override {
        sprites.DeleteAll();
        for (const ClassRow& r : previous_) RegisterSpriteClass(r.code, r.make);
    }
    // Takes whole pixels and shifts them to fixed point. Passing 0 for the flags keeps the
    // character out of the pick list, which suits searches that must find objects without it. The
    // result is null if creation fails or the class is not a character.
    CCharObject* MakeChar(ClassCode code, int x, int y, uint32_t flags = kSpritePickable) {
        CSprite* o = sprites.CreateBareObject(code, 0, x << 16, y << 16, 0, 0, flags);
        return o ? o->AsCharObject() : nullptr;
    }
    // An object under the mouse; the first made is drawn on top.
    CSprite* Hit(ClassCode code) {
        // The object stands 10 pixels above the mouse because its box extends downward: y 190 to
        // 250 contains the mouse's 200.
        CSprite* o = sprites.CreateBareObject(code, 0, kMouseX << 16, (kMouseY - 10) << 16, 0, 0, kSpritePickable);
        EXPECT_NE(o, nullptr);
        return o;
    }
    CCharObject* HitChar(ClassCode code, bool enemy) {
        CCharObject* c = Hit(code)->AsCharObject();
        if (enemy) c->pairA = 2;
        return c;
    }

    CSpriteManager sprites;
    FakeContext context;
    // Built from context, so context has to stay declared above it. The pointers inside context
    // are filled in SetUp, before a test makes its first pick.
    StagePicking picking{context};
    CCharObject* own = nullptr;
    CStage stage_;
    std::vector<ClassRow> previous_;
    ts::TempDir dir_;
};

// One hit under the mouse: its class, whether it is an enemy of the own character, its first
// state word and whether the mouse is on its pixels.
struct HitSpec {
    ClassCode code;
    bool enemy = false;
    uint32_t state = 0;
    bool onPixels = true;
    // The order is the reverse of the script slots: talkValue goes to scriptValues[1] and
    // cursorValue to scriptValues[0]. A static object with 5, 33 therefore talks and shows cursor
    // 33.
    int32_t talkValue = 0, cursorValue = 0;
};
struct PickCase {
    const char* name;
    std::vector<HitSpec> hits;  // top first
    int mode;
    uint32_t ownState;
    int picked;  // index into hits, -1 none
    // The values PickAt must write through its two pointers. An attackable enemy gives 3 and 14; a
    // pick that finds nothing gives 0 and 1.
    int kind, cursor;
};

TEST_F(StagePickingTest, RanksTheHitsUnderTheMouse) {
    // Neighbouring rows differ in one condition to show which rule decides. An enemy above a house
    // wins with kind 3 and cursor 14; adding a static 404 below both hands the pick to the house,
    // index 1, with kind 2 and cursor 20.
    const PickCase cases[] = {
        {"mode 19 picks nothing", {{kNpc, true}}, 19, 0, -1, 0, 1},
        {"mode 25 picks nothing", {{kOtherPlayer}}, 25, 0, -1, 0, 1},
        {"NPC off its pixels dropped for the object below", {{kNpc, false, 0, false}, {kStatic204}}, 0, 0, 1, 2, 13},
        {"an NPC off its pixels alone stays", {{kNpc, false, 0, false}}, 0, 0, 0, 0, 1},
        {"enemy NPC over a player", {{kNpc, true}, {kOtherPlayer}}, 0, 0, 0, 3, 14},
        {"friendly NPC over an enemy", {{kNpc}, {kNpc, true}}, 0, 0, 0, 0, 1},
        // The friendly NPC replaces the enemy as the main candidate and with it the attack.
        {"friendly NPC under an enemy replaces it", {{kNpc, true}, {kNpc}}, 0, 0, 1, 0, 1},
        {"flagged NPC at once", {{kOtherPlayer}, {kNpc, false, 1}, {kNpc, true}}, 0, 0, 1, 5, 12},
        {"hidden NPC skipped", {{kNpc, true, 0x100}, {kOtherPlayer}}, 0, 0, 1, 1, 1},
        {"a player alone", {{kOtherPlayer}}, 0, 0, 0, 1, 1},
        {"an enemy player", {{kOtherPlayer, true}}, 0, 0, 0, 3, 14},
        {"a pet is friendly", {{kPet}}, 0, 0, 0, 1, 1},
        {"guard NPC not an enemy", {{kGuardNpc}}, 0, 0, 0, 2, 20},
        {"guard NPC an enemy", {{kGuardNpc, true}}, 0, 0, 0, 3, 14},
        {"static object talks with its own cursor", {{kStatic, false, 0, true, 5, 33}}, 0, 0, 0, 2, 33},
        {"static object talks without a cursor", {{kStatic, false, 0, true, 5, 0}}, 0, 0, 0, 2, 1},
        {"silent static object", {{kStatic}}, 0, 0, -1, 0, 1},
        {"house", {{kHouse}}, 0, 0, 0, 2, 20},
        {"farm plot", {{kFarmPlot}}, 0, 0, 0, 2, 751},
        {"the first object candidate stays", {{kStatic204}, {kHouse}}, 0, 0, 0, 2, 13},
        {"an enemy over an object", {{kNpc, true}, {kHouse}}, 0, 0, 0, 3, 14},
        {"a static 404 at the bottom gives the object", {{kNpc, true}, {kHouse}, {kStatic404}}, 0, 0, 1, 2, 20},
        {"unable to act: no enemy, no object", {{kNpc, true}, {kStatic204}, {kOtherPlayer}}, 0, 0x8000000, 2, 1, 1},
        {"mode 17 skips enemies", {{kNpc, true}, {kOtherPlayer}}, 17, 0, 1, 0, 1},
        {"mode 18 skips friends", {{kOtherPlayer}, {kNpc, true}}, 18, 0, 1, 0, 1},
        {"mode 32 the first NPC", {{kOtherPlayer}, {kNpc, true}}, 32, 0, 1, 0, 1},
        {"mode 9 the first player", {{kNpc}, {kOtherPlayer}}, 9, 0, 1, 0, 1},
        {"mode 22 only static 404", {{kNpc}, {kStatic404}}, 22, 0, 1, 0, 1},
        {"mode 9 over an NPC alone", {{kNpc}}, 9, 0, -1, 0, 1},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The own character has to survive between cases, because own and context.own keep
        // pointing to it.
        sprites.DeleteAllButHandle(own->handle);
        std::vector<CSprite*> made;
        // Objects are made in the order of the specs, so the first spec ends up on top and an
        // index into hits is also an index into made.
        for (const HitSpec& h : c.hits) {
            CSprite* o = Hit(h.code);
            if (CCharObject* ch = o->AsCharObject()) {
                if (h.enemy) ch->pairA = 2;
                ch->stateWord1 = h.state;
            }
            // The cast succeeds for character classes and gives null for static objects, houses
            // and plots, which keep onPixels true.
            if (auto* box = dynamic_cast<BoxObject<CCharObject>*>(o)) box->onPixels = h.onPixels;
            o->scriptValues[0] = h.cursorValue;
            o->scriptValues[1] = h.talkValue;
            made.push_back(o);
        }
        // Written for each case, also when it is 0, so that the state of the case that cannot act
        // does not leak into the next one.
        own->stateWord1 = c.ownState;
        context.mode = c.mode;
        // No case expects -1, so a value that PickAt leaves unwritten fails the comparison,
        // including when it returns null.
        int kind = -1, cursor = -1;
        CSprite* picked = picking.PickAt(&kind, &cursor, kMouseX, kMouseY);
        EXPECT_EQ(picked, c.picked < 0 ? nullptr : made[size_t(c.picked)]);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(cursor, c.cursor);
    }
}

TEST_F(StagePickingTest, HoverCursorsOfGatherPointsFarmPlotsAndHouses) {
    TableFixture<MatDefine> mats(kMatTable);
    struct Case {
        ClassCode code;
        int gatherKind;
        bool houseMap, houseAllows;
        int cursor;
    };
    // Gather kinds 1 to 4 give cursors 15 to 18, 255 shares the cursor of kind 2, and the unlisted
    // kind 9 falls back to 1. On a house map kind 4 keeps its cursor 18 only while the context
    // allows it. The object is picked with kind 2 in each row, even where the cursor is the plain
    // 1.
    const Case cases[] = {
        {kGatherPoint, 1, false, false, 15}, {kGatherPoint, 2, false, false, 16}, {kGatherPoint, 255, false, false, 16},
        {kGatherPoint, 3, false, false, 17}, {kGatherPoint, 4, false, false, 18}, {kGatherPoint, 4, true, false, 1},
        {kGatherPoint, 4, true, true, 18},   {kGatherPoint, 9, false, false, 1},  {kFarmPlot, 0, false, false, 751},
        {kHouse, 0, false, false, 20},       {kStatic204, 0, false, false, 13},
    };
    // Each case gets a fresh record id, so its gather kind cannot mix with that of an earlier
    // case.
    int matId = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << std::dec << " kind " << c.gatherKind
                                        << (c.houseMap ? " house map" : ""));
        sprites.DeleteAllButHandle(own->handle);
        // The stage is rebuilt in place, so the pointer held by the context stays valid while the
        // stage's kind changes.
        stage_.CreateEmpty(40 * 32, 30 * 32, c.houseMap ? StagePicking::kHouseStageKind : 0);
        context.houseAllows = c.houseAllows;
        mats.Add(matId).gather = c.gatherKind;
        auto* point = dynamic_cast<CNetObject*>(Hit(c.code));
        ASSERT_NE(point, nullptr);
        // Ties the object to the record just added; the increment comes after the use, so both
        // carry the same id.
        point->tableId = matId++;
        int kind = 0, cursor = 0;
        EXPECT_EQ(picking.PickAt(&kind, &cursor, kMouseX, kMouseY), point);
        EXPECT_EQ(kind, 2);
        EXPECT_EQ(cursor, c.cursor);
    }
}

TEST_F(StagePickingTest, TheFarmPlotWindowOpensOverAPlantedPlotAndClosesElsewhere) {
    auto* plot = dynamic_cast<CFarmObject*>(Hit(kFarmPlot));
    ASSERT_NE(plot, nullptr);
    // A nonzero value makes the plot count as planted; the last step sets it to 0 to get an empty
    // one.
    plot->value = 1;
    int kind = 0, cursor = 0;
    picking.PickAt(&kind, &cursor, kMouseX, kMouseY);
    EXPECT_EQ(context.farmInfoShownFor, plot->handle);
    // x = 500 lies beyond the box's right edge at 320, so the plot is no longer hit and the window
    // has to close.
    picking.PickAt(&kind, &cursor, kMouseX + 200, kMouseY);
    EXPECT_EQ(context.farmInfoShownFor, 0u);
    // The window is already closed here, so the following pick shows that an empty plot does not
    // open it.
    plot->value = 0;
    picking.PickAt(&kind, &cursor, kMouseX, kMouseY);
    EXPECT_EQ(context.farmInfoShownFor, 0u) << "an empty plot shows no window";
}

TEST_F(StagePickingTest, TheGroundCursorFollowsTheCellUnderTheMouse) {
    // The two flagged cells are (9, 6) and (10, 6). Flag 2 gives cursor 11 and flag 8 gives cursor
    // 18.
    stage_.SetCellFlags(kMouseX / 32, kMouseY / 32, 2, 0);
    stage_.SetCellFlags(kMouseX / 32 + 1, kMouseY / 32, 8, 0);
    int kind = 0, cursor = 0;
    EXPECT_EQ(picking.PickAt(&kind, &cursor, kMouseX, kMouseY), nullptr);
    EXPECT_EQ(cursor, 11);
    // 32 pixels to the right is exactly one cell: 332 / 32 = 10.
    picking.PickAt(&kind, &cursor, kMouseX + 32, kMouseY);
    EXPECT_EQ(cursor, 18);
    // One coordinate is negative and the other far beyond the 960 pixels of the map, so both ends
    // of the bounds check are exercised before a cell is read.
    picking.PickAt(&kind, &cursor, -5000, 1 << 30);
    EXPECT_EQ(cursor, 1) << "a point off the map is plain ground";
}

// A catchable pet must be an enemy, have the NPC kind 7 and appear in the catch records that are
// reached counting up from 1. The second half follows the mode as it flips between 33, over a
// catchable pet, and 34, over another object.
TEST_F(StagePickingTest, CatchModeTurnsOverOtherObjectsAndBack) {
    TableFixture<NpcDefine> npcs(kNpcTable);
    TableFixture<CatchPetDefine> catchPets(kCatchPetTable);
    npcs.Add(501).kind = 7;
    npcs.Add(502).kind = 7;  // of the catchable kind but without a catch record
    catchPets.Add(1).monster_id = 400;
    catchPets.Add(2).monster_id = 501;
    catchPets.Add(4).monster_id = 502;  // after the gap at 3: never read
    CCharObject* monster = MakeChar(kNpc, kMouseX, kMouseY - 10);
    monster->pairA = 2;
    monster->tableId = 501;
    // 200 pixels apart the two boxes, x 280 to 320 and 480 to 520, do not overlap, so each pick
    // meets one character.
    CCharObject* other = MakeChar(kNpc, kMouseX + 200, kMouseY - 10);
    other->pairA = 2;
    other->tableId = 502;
    EXPECT_TRUE(picking.IsCatchablePet(monster, own));
    EXPECT_FALSE(picking.IsCatchablePet(other, own));
    monster->pairA = 0;
    EXPECT_FALSE(picking.IsCatchablePet(monster, own)) << "only enemies are caught";
    // Hostile again, because the picks below depend on it.
    monster->pairA = 2;

    context.mode = 33;
    int kind = 0, cursor = 0;
    EXPECT_EQ(picking.PickAt(&kind, &cursor, kMouseX, kMouseY), monster);
    EXPECT_EQ(context.mode, 33);
    EXPECT_EQ(picking.PickAt(&kind, &cursor, kMouseX + 200, kMouseY), nullptr);
    EXPECT_EQ(context.mode, 34);
    // Repeating the pick shows that the mode is set by what lies under the mouse and does not
    // toggle with each call.
    EXPECT_EQ(picking.PickAt(&kind, &cursor, kMouseX + 200, kMouseY), nullptr);
    EXPECT_EQ(context.mode, 34);
    EXPECT_EQ(picking.PickAt(&kind, &cursor, kMouseX, kMouseY), monster);
    EXPECT_EQ(context.mode, 33);
    // Brings the mode back to 34, so that the next pick starts from the changed mode and its
    // return to 33 is visible.
    picking.PickAt(&kind, &cursor, kMouseX + 200, kMouseY);
    ASSERT_EQ(context.mode, 34);
    EXPECT_EQ(picking.PickAt(&kind, &cursor, kMouseX + 600, kMouseY), nullptr);
    EXPECT_EQ(context.mode, 33) << "nothing under the mouse turns the mode back";
}

// The filters are called directly with the own character and a candidate, without a pick, so the
// shared position (10, 10) has no influence.
TEST_F(StagePickingTest, PickFilters) {
    CCharObject* enemy = MakeChar(kNpc, 10, 10);
    enemy->pairA = 2;
    CCharObject* friendly = MakeChar(kNpc, 10, 10);
    CCharObject* pet = MakeChar(kPet, 10, 10);
    CCharObject* player = MakeChar(kOtherPlayer, 10, 10);
    CCharObject* enemyPlayer = MakeChar(kOtherPlayer, 10, 10);
    enemyPlayer->pairA = 2;
    CCharObject* summoned = MakeChar(kNpc, 10, 10);
    summoned->pairA = 2;
    // Being the own character's child outweighs the hostile pairA: the summon is not accepted as
    // an enemy to attack.
    summoned->parent = own->handle;
    CCharObject* deadEnemy = MakeChar(kNpc, 10, 10);
    deadEnemy->pairA = 2;
    // The filters treat pose 7 as dead; apart from it this character equals the plain enemy that
    // is accepted.
    deadEnemy->specialPose = 7;
    CSprite* gather = sprites.CreateBareObject(kGatherPoint, 0, 0, 0, 0, 0, 0);
    CSprite* silent = sprites.CreateBareObject(kStatic, 0, 0, 0, 0, 0, 0);
    CSprite* talking = sprites.CreateBareObject(kStatic, 0, 0, 0, 0, 0, 0);
    // A static object passes the object filter only with a nonzero talk value; the silent one
    // beside it has none.
    talking->scriptValues[1] = 4;
    CSprite* hiddenGather = sprites.CreateBareObject(kGatherPoint, 0, 0, 0, 0, 0, kSpriteHiddenView);
    auto* plot = dynamic_cast<CFarmObject*>(sprites.CreateBareObject(kFarmPlot, 0, 0, 0, 0, 0, 0));
    ASSERT_NE(plot, nullptr);
    struct Case {
        const char* name;
        CSprite* candidate;
        bool livingEnemy, npcOrObject, friendlyPlayer;
    };
    // The three flags exclude one another in these rows, and several candidates pass none of them.
    // PickAny is checked apart because it accepts each row, even the hidden point and the own
    // character.
    const Case cases[] = {
        {"enemy", enemy, true, false, false},
        {"friendly NPC", friendly, false, true, false},
        {"pet", pet, false, false, false},
        {"player", player, false, false, true},
        {"enemy player", enemyPlayer, true, false, false},
        {"the own summon", summoned, false, false, false},
        {"dead enemy", deadEnemy, false, false, false},
        {"gather point", gather, false, true, false},
        {"silent static", silent, false, false, false},
        {"talking static", talking, false, true, false},
        {"hidden gather point", hiddenGather, false, false, false},
        {"own character", own, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PickLivingEnemy(own, c.candidate), c.livingEnemy);
        EXPECT_EQ(PickNonEnemyNpcOrObject(own, c.candidate), c.npcOrObject);
        EXPECT_EQ(PickFriendlyPlayer(own, c.candidate), c.friendlyPlayer);
        EXPECT_TRUE(PickAny(own, c.candidate));
    }
    EXPECT_FALSE(IsFarmPlotInState1(plot));
    plot->state = 1;
    EXPECT_TRUE(IsFarmPlotInState1(plot));
    // An object of another class and a null pointer must both give false, so callers need not
    // check the candidate first.
    EXPECT_FALSE(IsFarmPlotInState1(talking));
    EXPECT_FALSE(IsFarmPlotInState1(nullptr));
}

// Python's stable sort over the same placements is the model of the nearest-first order.
TEST_F(StagePickingTest, NearbyCharactersNearestFirstAgainstAModel) {
    // The fixed seed repeats the placements from run to run, so a mismatch can be reproduced.
    std::mt19937 random(20261216);
    // With the own character in cell 6 and a range of 4, cells 2 to 10 are in range, which leaves
    // placements on both sides of the limit.
    std::uniform_int_distribution<int> cell(0, 12);
    const int ownCell = 6;
    // The offsets inside the cell differ from those of the others, so measuring in pixels would
    // show. Neighbours in cells 5 and 7 of the same row are 30 and 34 pixels away in x, yet tie at
    // one cell, and the earlier server id must come first.
    own->SetPosition((ownCell * 32 + 5) << 16, (ownCell * 32 + 5) << 16);
    std::ostringstream placements;
    uint32_t serverId = 1000;
    std::vector<ObjectHandle> handleOfId;
    for (int i = 0; i < 60; ++i) {
        const ClassCode code = i % 3 == 0 ? kOtherPlayer : kNpc;
        CCharObject* c = MakeChar(code, cell(random) * 32 + 7, cell(random) * 32 + 3, 0);
        ASSERT_NE(c, nullptr);
        // Enemies and the dead are written with a 0 in the last column and the model drops them;
        // the search has to leave them out by itself.
        const bool enemy = i % 7 == 3, dead = i % 11 == 5;
        if (enemy) c->pairA = 2;
        if (dead) c->specialPose = 7;
        c->SetServerId(int32_t(serverId));
        // Without this the excluded character's handle could not be looked up by its server id
        // further down.
        sprites.RegisterServerId(serverId, c->handle);
        placements << serverId << ' ' << ((c->x >> 16) / 32) << ' ' << ((c->y >> 16) / 32) << ' '
                   << (enemy || dead ? 0 : 1) << '\n';
        ++serverId;
    }
    // Id 1004 belongs to i = 4, a living friendly NPC, so the exclusion is what keeps it out if it
    // lies in range.
    const uint32_t excludedId = 1004;
    // The range is a square but the order goes by squared distance: four cells off on both axes is
    // in with 32, while five cells off on one axis is out with 25. Sorting by id first lets the
    // stable second sort keep ties in order of creation.
    const char* model =
        "import sys\n"
        "own, rng, excl = 6, 4, int(sys.argv[1])\n"
        "rows = [tuple(map(int, l.split())) for l in sys.stdin if l.strip()]\n"
        "rows.sort(key=lambda r: r[0])\n"
        "found = [r for r in rows if r[3] and r[0] != excl and abs(r[1]-own) <= rng and abs(r[2]-own) <= rng]\n"
        "found.sort(key=lambda r: (r[1]-own)**2 + (r[2]-own)**2)\n"
        "print(' '.join(str(r[0]) for r in found))\n";
    ts::WriteFile(dir_ / "model.py", model);
    std::string expected;
    ASSERT_EQ(ts::RunTool({"python3", dir_ / "model.py", std::to_string(excludedId)}, &expected,
                          placements.str()),
              0);
    // Larger than the 60 characters placed, so the capacity cuts nothing off in the comparison
    // with the model.
    std::vector<ObjectHandle> out(100);
    const int n = picking.CollectNearbyCharacters(4, sprites.FindHandleByServerId(excludedId), out);
    std::string got;
    for (int i = 0; i < n; ++i) {
        auto* net = dynamic_cast<CNetObject*>(sprites.GetObject(out[size_t(i)]));
        ASSERT_NE(net, nullptr);
        got += (got.empty() ? "" : " ") + std::to_string(net->serverId);
    }
    // Python's print ends its line with a newline. An empty result on both sides would compare
    // equal too, which the next check on n rules out.
    EXPECT_EQ(got + "\n", expected);
    EXPECT_GT(n, 3) << "the placements give the model something to order";
    // The capacity bounds what is written.
    std::vector<ObjectHandle> two(2);
    // Handle 0 excludes nobody, and more than three characters were found above, so the count of 2
    // comes from the capacity.
    EXPECT_EQ(picking.CollectNearbyCharacters(4, 0, two), 2);
}

// Adds a magic table to the picking fixture. gtest builds a new fixture object for each test, so
// each test adds the records it uses.
class MagicTargets : public StagePickingTest {
protected:
    MagicDefine& AddMagic(int id) { return magics_.Add(id); }
    TableFixture<MagicDefine> magics_{kMagicTable};
};

TEST_F(MagicTargets, AShapedAreaCountsTheNearCircleAndTheBeamOnly) {
    MagicDefine& beam = AddMagic(900);
    beam.flag = 0x20000 | 1;  // a shaped area against enemies
    // In cells of 32 pixels: the beam ends 160 pixels from the caster.
    beam.range = 5;
    beam.shoot_range = 2;
    beam.param1 = 2;
    own->SetPosition(400 << 16, 400 << 16);
    // The flags are 0, so these enemies must be found without being in the pick list.
    auto enemyAt = [&](int x, int y, uint32_t id) {
        CCharObject* c = MakeChar(kNpc, x, y, 0);
        c->pairA = 2;
        c->SetServerId(int32_t(id));
        sprites.RegisterServerId(id, c->handle);
        return c->handle;
    };
    const ObjectHandle behind = enemyAt(400 - 31, 400, 1);     // 31 pixels away, behind the caster
    const ObjectHandle justOut = enemyAt(400 - 32, 400, 2);    // 32 pixels behind: outside
    const ObjectHandle ahead = enemyAt(400 + 100, 400 + 5, 3);  // inside the beam toward (600, 400)
    const ObjectHandle aside = enemyAt(400 + 100, 400 + 90, 4); // beside the beam
    const ObjectHandle far = enemyAt(400 + 170, 400, 5);       // in the beam but past 5 x 32 pixels
    std::vector<ObjectHandle> out(8);
    // The point (600, 400) gives the beam its direction along the x axis; it lies 200 pixels away,
    // past the beam's own length. Within 32 pixels of the caster direction does not matter, which
    // is why the enemy 31 pixels behind is counted.
    const int n = picking.CollectMagicTargets(own, 900, 600, 400, out);
    // Cuts the unused slots, which would otherwise take part in the comparison.
    out.resize(size_t(n));
    EXPECT_EQ(out, (std::vector<ObjectHandle>{behind, ahead}));
    (void)justOut, (void)aside, (void)far;
}

TEST_F(MagicTargets, PartyMagicTakesTheCasterAndTheMembersInRangeOnThisMap) {
    MagicDefine& party = AddMagic(901);
    party.target = 2;
    party.range = 3;
    // Makes both halves of a member: the character on the map and the party list entry, joined by
    // the server id. Map 7 is the context's current map.
    auto member = [&](uint32_t id, int cellX, int cellY, uint32_t mapId) {
        CCharObject* c = MakeChar(kOtherPlayer, cellX * 32 + 4, cellY * 32 + 4, 0);
        c->SetServerId(int32_t(id));
        sprites.RegisterServerId(id, c->handle);
        StagePartyMember m;
        m.present = true;
        m.serverId = id;
        m.mapId = mapId;
        context.party.push_back(m);
        return c->handle;
    };
    const ObjectHandle near = member(11, 10, 10, 7);
    member(12, 14, 10, 7);  // four cells away
    member(13, 10, 11, 8);  // another map
    // Three cells off on both axes, about 4.2 in a straight line, and still taken: the range of 3
    // applies to each axis separately.
    const ObjectHandle corner = member(14, 13, 7, 7);
    std::vector<ObjectHandle> out(8);
    // The middle of cell (10, 10). The own character stands at (100, 100), in cell (3, 3), far
    // outside the range, yet is expected first: the caster is taken regardless of distance.
    const int n = picking.CollectMagicTargets(own, 901, 10 * 32 + 16, 10 * 32 + 16, out);
    out.resize(size_t(n));
    EXPECT_EQ(out, (std::vector<ObjectHandle>{own->handle, near, corner}));
    std::vector<ObjectHandle> one(1);
    // Three targets qualify but the span holds one, so the count must stop at the span's size.
    EXPECT_EQ(picking.CollectMagicTargets(own, 901, 10 * 32, 10 * 32, one), 1) << "capacity";
    EXPECT_EQ(picking.CollectMagicTargets(own, 999, 0, 0, out), 0) << "no magic record";
}

}  // namespace stage_picking_test
