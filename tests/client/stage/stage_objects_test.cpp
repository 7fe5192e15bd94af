// Map objects in view through the stage proc's dispatch: players, NPCs, pets, placeable and
// plain objects appearing, walking, stopping, renamed and leaving; the character copy; the
// windows attached to objects (lifetimes, rooms, the stall-title switch, taken slots, objects
// that leave) with a random model run; the attacker list and the furniture slots; and the name
// plates with their limit of 100.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "client/data/tables/npc_tables.h"
#include "client/data/tables/object_env.h"
#include "client/data/tables/skill_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_base.h"
#include "client/world/chars/char_object.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/charset/charset.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/world/items/item_fixtures.h"
#include "tests/support/test_support.h"

namespace stage_objects_test {

using stage_test::SeamCallsOf;

// Every kind of object once: the own character, other players, an NPC, a monster, a pet's base,
// a static object, a plain server object and a farm plot.
const char* kDefinitions =
    "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n"
    "[OBJECT]\nSequence = 999\nProcess = 0x80000102\n"
    "[OBJECT]\nSequence = 5001\nProcess = 0x80000202\n"
    "[OBJECT]\nSequence = 5101\nProcess = 0x80000002\n"
    "[OBJECT]\nSequence = 5102\nProcess = 0x80000002\n"
    "[OBJECT]\nSequence = 6001\nProcess = 0x80000004\n"
    "[OBJECT]\nSequence = 6003\nProcess = 0x80000001\n"
    "[OBJECT]\nSequence = 6501\nProcess = 0x80002004\n";

// Server id of the own character. SetUp registers the own object under it, the pet tests name it
// as the owner, and a message 7 for it must leave the object alone. The ids of the other objects
// here differ from it, so a lookup cannot return the own character by mistake.
constexpr uint32_t kOwnId = 20001;
// These numbers must equal the window ids in WindowXml, because NewWnd creates windows by
// definition id. The plate's range there is 80 by 20, and the test of centred windows computes its
// expected offsets -40 and -20 from that size.
constexpr int kPlateWnd = 13010, kBubbleWnd = 13020;

// A message of n bytes built field by field (little-endian).
struct Msg {
    std::vector<uint8_t> b;
    // The buffer is zeroed to its full length first, so a field that a test leaves out arrives as
    // 0 and a text shorter than its field ends with a zero. The id takes the first two bytes, so n
    // must be at least 2.
    Msg(uint16_t id, size_t n) : b(n, 0) { u16(0, id); }
    // at() checks the offset, so a field written past the message's length throws and fails the
    // test instead of changing other memory. The cast keeps the low byte, which lets u16 and u32
    // pass shifted values without masking.
    Msg& u8(size_t at, uint32_t v) {
        b.at(at) = uint8_t(v);
        return *this;
    }
    Msg& u16(size_t at, uint32_t v) { return u8(at, v).u8(at + 1, v >> 8); }
    Msg& u32(size_t at, uint32_t v) { return u16(at, v).u16(at + 2, v >> 16); }
    // No zero is added after the text. A test can therefore fill a field to its last byte, or let
    // a name run to the end of the message, where the receiver has to stop by length.
    Msg& text(size_t at, const std::string& s) {
        for (size_t k = 0; k < s.size(); ++k) b.at(at + k) = uint8_t(s[k]);
        return *this;
    }
};

// The chained setters return a reference, so without std::move the return would copy the byte
// vector. x and y are cells: cell 10 becomes pixel 10 * 32 + 16 = 336.
Msg PlayerAppear(uint32_t id, uint32_t x, uint32_t y, const std::string& name, uint32_t state = 1) {
    return std::move(Msg(1, 186).u32(2, id).u32(6, state).u32(10, x).u32(14, y).text(18, name).u8(95, 8));
}
// Builds message 8 at its full 95 bytes or cut short. The side at byte 23 and the values at 32 to
// 37 stay 0 unless the caller adds them. In these tests action 7 is a dead NPC, and lookFlag 1
// asks for the dress of a player.
Msg NpcAppear(uint32_t id, uint32_t object, uint16_t npc, uint32_t x, uint32_t y, uint32_t state = 1,
              uint8_t action = 8, uint8_t lookFlag = 0, size_t length = 95) {
    Msg m(8, length);
    m.u32(2, id).u32(6, state).u32(10, x).u32(14, y).u32(19, object).u8(24, action).u16(30, npc);
    // The length checks keep the short forms possible, since u8 throws past the end. At 48 bytes
    // the flag is the last byte; at 60 the flag is there but the look fields are left out; the
    // crown id in bytes 93 and 94 needs all 95.
    if (length > 47) m.u8(47, lookFlag);
    if (length >= 95) m.u8(48, 1).u8(52, 5).u32(53, 0).u16(93, 0);
    return m;
}
// Common part of messages 14, 15, 323 and 349, whose lengths differ (28, 31, 32 and 37). Unlike in
// PlayerAppear, x and y are pixels: 448 sent is 448 on the map. Byte 27 is written in every case,
// so length must be at least 28; the caller adds what follows it.
Msg Placeable(uint16_t mid, size_t length, uint32_t id, uint32_t object, uint32_t x, uint32_t y) {
    return std::move(Msg(mid, length).u32(2, id).u32(10, x).u32(14, y).u32(19, object).u8(27, 1));
}
Msg Leave(uint32_t id, uint8_t mode = 0) { return std::move(Msg(7, 7).u32(2, id).u8(6, mode)); }
// Start and end are pixels, not cells. For an object standing at the start the step is speed * 4 /
// 100 pixels per tick, so speed 100 means 4 pixels.
Msg Move(uint32_t id, uint32_t sx, uint32_t sy, uint32_t ex, uint32_t ey, uint16_t speed) {
    return std::move(Msg(5, 24).u32(2, id).u32(6, sx).u32(10, sy).u32(14, ex).u32(18, ey).u16(22, speed));
}

std::string WindowXml() {
    return "<root>\n"
           "  <window id=\"13010\" class=\"1\" style=\"0x1\" range=\"0,0,80,20\"/>\n"
           "  <window id=\"13020\" class=\"1\" style=\"0x1\" range=\"0,0,120,40\"/>\n"
           "</root>\n";
}

// The offline stage proc with a sprite manager, an own character on the map, the recording
// window side, the window definitions of a plate and a bubble, and the Lua globals.
class ObjectsInView : public testing::Test {
protected:
    // The order matters: the definitions must be loaded before the own character can be made from
    // them, and the window side needs its XML loader before LoadWindowResource asks for a file.
    void SetUp() override {
        testing_support::WriteFile(dir_ / "objects.def", kDefinitions);
        ASSERT_EQ(LoadThingsFile((dir_ / "objects.def").c_str()), 0);
        ASSERT_TRUE(InitWindowLua(&h.wnd));
        // The loader is a lambda without captures, so it reaches the XML through this static
        // variable. It ignores the path it is given, which is why the file named below need not
        // exist.
        static std::string served;
        served = WindowXml();
        h.wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = served;
            return true;
        });
        ASSERT_TRUE(h.wnd.LoadWindowResource("setting\\plates.xml", false));
        h.stage().spriteManager_ = &sprites;
        sprites.spaceValue = 0;
        CSprite* own = h.stage().GetOrCreatePlayerObject(kOwnId, true);
        ASSERT_NE(own, nullptr);
        sprites.mainPlayer = own->handle;
        h.stage().ownItems.Reset(743);
    }
    // The windows are detached while the proc still has its sprite manager. Its raw pointer is
    // then cleared before the objects are deleted, and the definitions go last, after the objects
    // made from them.
    void TearDown() override {
        h.stage().stage.reset();
        h.stage().DetachAllObjectWnds();
        h.stage().spriteManager_ = nullptr;
        sprites.DeleteAll();
        DestroyWindowLua();
        FreeAllThings();
    }
    CStageProc& proc() { return h.stage(); }
    void Receive(const Msg& m) { h.Receive(m.b); }
    // An id that is not in view gives nullptr, which the tests read as gone. Look the object up
    // again after a message that can remove it; a pointer kept from before may no longer be valid.
    CSprite* Find(uint32_t serverId) { return sprites.GetObject(sprites.FindHandleByServerId(serverId)); }
    CCharObject* Char(uint32_t serverId) { return dynamic_cast<CCharObject*>(Find(serverId)); }
    // Returns 0 when no window was made. A window handed to AttachWndToObject is given away: the
    // attach table keeps it or destroys it.
    WndHandle NewWnd(int defId = kPlateWnd) {
        CWndBase* w = h.wnd.CreateWnd(defId, 0, 0, nullptr);
        return w ? w->handle : 0;
    }
    // False for a hidden window and for a destroyed one alike. A test that means hidden has to see
    // the window visible again later or ask GetWnd as well.
    bool Visible(WndHandle w) {
        CWndBase* wnd = h.wnd.GetWnd(w);
        return wnd && wnd->visible;
    }
    // A missing object gives "(none)" and not an empty text, so a check against "" also proves
    // that the object exists.
    std::string Name(uint32_t serverId) {
        auto* net = dynamic_cast<CNetObject*>(Find(serverId));
        return net ? net->name : "(none)";
    }

    // Members are destroyed in reverse order, so the harness with its stage proc goes before the
    // sprite manager it points to. Keep h declared after sprites.
    testing_support::TempDir dir_;
    stage_test::RecordingSeams seams;
    CSpriteManager sprites;
    stage_test::StageHarness h;
};

// ---- the walk of message 5 against a model computed by Python ----

TEST(ObjectMove, SpeedFactorAndSpeedMatchAModel) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    struct Case {
        int64_t sx, sy, ex, ey, px, py;
        uint16_t speed;
    };
    // The path from x 100 to 200 gives easy factors: 1 when standing at 100, 0 at 200, 0.5 at 150,
    // and exactly 2 at 400 and at 0, which is no jump yet because the limit must be exceeded.
    // Start equal to end counts as 1. The start 4294967295 is the largest unsigned 32-bit
    // coordinate and needs the 64-bit fields.
    const std::vector<Case> cases = {
        {100, 100, 200, 100, 100, 100, 100}, {100, 100, 200, 100, 200, 100, 100}, {100, 100, 200, 100, 150, 100, 80},
        {100, 100, 200, 100, 400, 100, 100}, {100, 100, 200, 100, 0, 100, 100},   {100, 100, 100, 100, 7, 9, 120},
        {0, 0, 30, 40, 0, 0, 65535},         {0, 0, 30, 40, -30, -40, 50},         {5, 5, 6, 6, 4000, 4000, 100},
        {4294967295, 0, 0, 0, 0, 0, 100},
    };
    std::ostringstream script;
    script << "import math\n"
              "for sx, sy, ex, ey, px, py, sp in [";
    for (const Case& c : cases)
        script << "(" << c.sx << "," << c.sy << "," << c.ex << "," << c.ey << "," << c.px << "," << c.py << "," << c.speed
               << "),";
    // The model divides the distance still to go by the path's length, so equal start and end are
    // taken out first or it would divide by zero. For the third case it prints 0.5, 0 and 80 * 4 /
    // 100 * 0.5 = 1.6.
    script << "]:\n"
              "    f = 1.0 if (sx, sy) == (ex, ey) else math.hypot(ex - px, ey - py) / math.hypot(ex - sx, ey - sy)\n"
              "    print('%.12g %d %.12g' % (f, f > 2.0, sp * 4 / 100 * f))\n";
    std::string out;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", script.str()}, &out), 0);
    std::istringstream lines(out);
    for (const Case& c : cases) {
        double f = 0, speed = 0;
        int jump = 0;
        ASSERT_TRUE(lines >> f >> jump >> speed);
        const MoveStep step = ComputeMoveStep(c.sx, c.sy, c.ex, c.ey, c.px, c.py, c.speed);
        // The tolerance is relative above 1 and absolute below it. The case standing at (4000,
        // 4000) has the factor 3994, for which an absolute 1e-9 would be finer than the 12 digits
        // the model prints.
        EXPECT_NEAR(step.factor, f, 1e-9 * std::max(1.0, f)) << c.px;
        EXPECT_EQ(step.jump, jump != 0) << c.px;
        EXPECT_NEAR(step.pixelsPerTick, speed, 1e-9 * std::max(1.0, speed)) << c.px;
    }
}

TEST_F(ObjectsInView, AMoveFromTheEndPointStandsAndAFarOneJumpsToTheEnd) {
    Receive(PlayerAppear(30001, 10, 10, "Wren"));  // cell 10 of 32: pixel 336
    CSprite* o = Find(30001);
    ASSERT_NE(o, nullptr);
    // The message claims a start at 100, but the object already stands at the end. The factor uses
    // its real position, so it is 0 / 236 = 0 and no walk begins.
    Receive(Move(30001, 100, 336, 336, 336, 100));
    EXPECT_EQ(o->vx, 0);
    EXPECT_EQ(o->vy, 0);
    EXPECT_EQ(o->x >> 16, 336) << "f = 0: the object stays where it is";
    Receive(Move(30001, 316, 336, 356, 336, 100));  // 20 pixels away, path 40: f = 0.5
    EXPECT_GT(o->vx, 0);
    // Speed 100 gives 100 * 4 / 100 = 4 pixels per tick, halved by the factor to 2. The stored
    // number has 16 fraction bits, hence the division by 65536.
    EXPECT_NEAR(o->vx / 65536.0, 100 * 4 / 100.0 * 0.5, 1e-3);
    // From (336, 336) to the end is about 805 pixels on a path of 10, a factor of about 80 where
    // more than 2 already means a jump.
    Receive(Move(30001, 900, 900, 910, 900, 100));  // far more than twice the path away
    EXPECT_EQ(o->x >> 16, 910);
    EXPECT_EQ(o->y >> 16, 900);
    for (int k = 0; k < 5; ++k) sprites.UpdateAll();
    EXPECT_EQ(o->x >> 16, 910) << "put at the end, not walking";
}

TEST_F(ObjectsInView, AWalkingPlayerEndsAtItsTarget) {
    Receive(PlayerAppear(30001, 10, 10, "Wren"));
    CSprite* o = Find(30001);
    ASSERT_NE(o, nullptr);
    Receive(Move(30001, 336, 336, 400, 336, 100));
    // The distance is 64 pixels at 4 per tick. The condition updates the sprites itself on each
    // try, so a walk that stopped short of 400 would never satisfy it.
    ASSERT_TRUE(testing_support::WaitUntil([&] {
        sprites.UpdateAll();
        return (o->x >> 16) == 400;
    }));
    EXPECT_EQ(o->y >> 16, 336);
}

// ---- appear, stop, turn, rename, values and leave ----

TEST_F(ObjectsInView, APlayerAppearsIsUpdatedInPlaceAndLeaves) {
    Receive(PlayerAppear(30001, 10, 12, "Wren"));
    CSprite* o = Find(30001);
    ASSERT_NE(o, nullptr);
    // Kept because the position alone would not show whether the second message updated the object
    // or made a new one under the same server id.
    const ObjectHandle first = o->handle;
    EXPECT_EQ(Name(30001), "Wren");
    EXPECT_EQ(o->x >> 16, 10 * 32 + 16);
    EXPECT_EQ(proc().Objects().Companions(), std::vector<uint32_t>{first});
    Receive(PlayerAppear(30001, 11, 12, "Wren"));
    EXPECT_EQ(Find(30001)->handle, first) << "the known player is updated in place";
    EXPECT_EQ(Find(30001)->x >> 16, 11 * 32 + 16);
    EXPECT_EQ(proc().Objects().Companions().size(), 1u);
    Receive(std::move(Msg(22, 7).u32(2, 30001).u8(6, 3)));
    EXPECT_EQ(Find(30001)->facing, 3 << 21);
    // The 40 name bytes hold no zero. The receiver keeps 32 and has to end the text itself,
    // because Name reads up to a zero.
    Receive(std::move(Msg(81, 6 + 40).u32(2, 30001).text(6, std::string(40, 'n'))));
    EXPECT_EQ(Name(30001), std::string(32, 'n')) << "a name without end stops after 32 bytes";
    // The 9 bytes end right behind the three letters, so the reader must take the message's length
    // as the end of the name and not search for a zero beyond it.
    Receive(std::move(Msg(81, 9).u32(2, 30001).text(6, "Ash")));
    EXPECT_EQ(Name(30001), "Ash") << "a name may end with the message";
    Receive(std::move(Msg(389, 14).u32(2, 30001).u32(6, 5).u32(10, 6)));
    EXPECT_EQ(Char(30001)->totemValues[0], 5);
    Receive(Leave(kOwnId));
    EXPECT_NE(proc().OwnCharacter(), nullptr) << "message 7 for the own character does nothing";
    Receive(Leave(30001));
    EXPECT_EQ(Find(30001), nullptr);
    EXPECT_TRUE(proc().Objects().Companions().empty());
}

TEST_F(ObjectsInView, AStopEndsTheWalkOfACharacter) {
    Receive(PlayerAppear(30001, 10, 10, "Wren"));
    CSprite* o = Find(30001);
    Receive(Move(30001, 336, 336, 600, 336, 100));
    // Without this check a walk that never began would pass the test too.
    ASSERT_NE(o->vx, 0);
    Receive(std::move(Msg(4, 6).u32(2, 30001)));
    EXPECT_EQ(o->vx, 0);
    EXPECT_EQ(o->updateFlags & kUpdateMoving, 0u);
}

TEST_F(ObjectsInView, NpcPositionsPlatesAndDressing) {
    // Without the own character message 8 is ignored.
    const ObjectHandle own = sprites.mainPlayer;
    sprites.mainPlayer = 0;
    Receive(NpcAppear(10001, 5001, 1, 12, 15));
    EXPECT_EQ(Find(10001), nullptr);
    sprites.mainPlayer = own;

    // The store is allocated up to the table's maximum before a record is placed in it. The
    // messages carry npc id 1 at byte 30 and take the name Elder from this record; message 8 as
    // built here has no name of its own.
    kNpcTable.store->Allocate(size_t(kNpcTable.max));
    auto* elder = static_cast<NpcDefine*>(kNpcTable.store->NewRecord());
    elder->name = "Elder";
    kNpcTable.store->Place(1, elder);
    Receive(NpcAppear(10001, 5001, 1, 12, 15));
    ASSERT_NE(Find(10001), nullptr);
    EXPECT_EQ(Name(10001), "Elder");
    ASSERT_NE(proc().places.FindNpc("Elder"), nullptr);
    EXPECT_EQ(proc().places.FindNpc("Elder")->x, 12);
    EXPECT_EQ(proc().places.FindNpc("Elder")->y, 15);
    EXPECT_EQ(SeamCallsOf("ShowNpcPlate").size(), 1u);
    Receive(NpcAppear(10002, 5001, 1, 30, 31));
    EXPECT_EQ(proc().places.FindNpc("Elder")->x, 12) << "a second cell keeps the first";

    // A dead NPC, one without state bit 0 and one with sprite flags 0x100100 enter nothing.
    proc().places.Clear();
    stage_test::SeamCalls().clear();
    // Both NPCs have npc id 1 like Elder and would enter cell (5, 5) of the emptied list. A
    // missing name is thus not the reason for the empty result: the first has action 7, the second
    // state 0.
    Receive(NpcAppear(10003, 5001, 1, 5, 5, 1, 7));
    Receive(NpcAppear(10004, 5001, 1, 5, 5, 0));
    EXPECT_TRUE(proc().places.Npcs().empty());
    EXPECT_TRUE(SeamCallsOf("ShowNpcPlate").empty());
    // The flags are set on the object already in view, so the next message 8 for that id meets
    // them there, although its own state value is the plain 1.
    Find(10001)->ModifyFlags(0x100100, 0);
    Receive(NpcAppear(10001, 5001, 1, 5, 5));
    EXPECT_TRUE(proc().places.Npcs().empty());

    // An NPC the own character is hostile to (its side 1 against side 7 in the default rules)
    // gets neither a place nor a plate; one of side 5 does.
    auto* ownChar = dynamic_cast<CCharObject*>(sprites.GetObject(sprites.mainPlayer));
    ASSERT_NE(ownChar, nullptr);
    ownChar->side = 1;
    stage_test::SeamCalls().clear();
    // Byte 23 is the NPC's side, which NpcAppear leaves at 0. The check of IsEnemyOf below makes
    // sure that hostility explains the missing plate, not a side that never arrived.
    Receive(std::move(NpcAppear(10005, 5001, 1, 6, 6).u8(23, 7)));
    ASSERT_NE(Char(10005), nullptr);
    ASSERT_TRUE(ownChar->IsEnemyOf(Char(10005)));
    EXPECT_TRUE(proc().places.Npcs().empty());
    EXPECT_TRUE(SeamCallsOf("ShowNpcPlate").empty());
    Receive(std::move(NpcAppear(10006, 5001, 1, 6, 6).u8(23, 5)));
    EXPECT_EQ(SeamCallsOf("ShowNpcPlate").size(), 1u);
    ownChar->side = 0;
    kNpcTable.store->Release();

    // NPC id 6270 is dressed as a player whatever the flag; a dressed one cut short is dropped.
    Receive(NpcAppear(10010, 5101, 6270, 3, 3, 1, 8, 0));
    ASSERT_NE(Char(10010), nullptr);
    EXPECT_TRUE(Char(10010)->dollLayers());
    EXPECT_EQ(Char(10010)->classCode, 0x80000202u);
    // 48 bytes end right at the look flag in byte 47. With flag 0 nothing more is needed, so the
    // NPC appears; the next message has flag 1 in 60 bytes and makes no object at all, not a
    // half-dressed one.
    Receive(NpcAppear(10011, 5101, 7, 3, 3, 1, 8, 0, 48));
    ASSERT_NE(Char(10011), nullptr);
    EXPECT_FALSE(Char(10011)->dollLayers()) << "flag 0: a plain NPC";
    Receive(NpcAppear(10012, 5101, 7, 3, 3, 1, 8, 1, 60));
    EXPECT_EQ(Find(10012), nullptr) << "dressed but without the whole look record";
}

TEST_F(ObjectsInView, TheOwnPetIsRememberedAndAnotherPlayersIsNot) {
    // The container and slot of the pet's item stand at 48 and 52, the owner's server id at 93 and
    // the HP in the last four bytes, 130 to 133. Ownership is decided by the id; the owner name is
    // Wren for each pet here.
    auto pet = [](uint32_t id, uint32_t owner, uint32_t container, uint32_t slot) {
        return std::move(Msg(80, 134).u32(2, id).u32(19, 5102).u32(48, container).u32(52, slot).u32(56, id).text(60, "Pip")
                             .u32(93, owner).text(97, "Wren").u32(130, 80));
    };
    Receive(pet(60001, 30001, 1, 30));
    ASSERT_NE(Char(60001), nullptr);
    EXPECT_EQ(Char(60001)->classCode, 0x80010202u);
    EXPECT_STREQ(Char(60001)->ownerName, "Wren");
    EXPECT_EQ(proc().Objects().OwnPet().id, 0u);
    EXPECT_TRUE(SeamCallsOf("SendPetEquipSuit").empty());
    Receive(pet(60002, 30001 + 1000, 0, 0));
    // The owner is right this time, so the zero container and slot are what keeps this pet from
    // being remembered. The pet after it differs by naming container 2 and slot 31.
    Receive(pet(60003, kOwnId, 0, 0));
    EXPECT_EQ(proc().Objects().OwnPet().id, 0u) << "container and slot both 0";
    EXPECT_EQ(GetStageLink()->OwnPetServerId(), 0u);
    auto* ownNet = dynamic_cast<CNetObject*>(proc().OwnCharacter());
    ASSERT_NE(ownNet, nullptr);
    ASSERT_EQ(uint32_t(ownNet->serverId), kOwnId);
    Receive(pet(60004, kOwnId, 2, 31));
    EXPECT_EQ(proc().Objects().OwnPet().container, 2u);
    EXPECT_EQ(proc().Objects().OwnPet().slot, 31u);
    EXPECT_EQ(proc().Objects().OwnPet().id, 60004u);
    ASSERT_NE(GetStageLink(), nullptr);
    EXPECT_EQ(GetStageLink()->OwnPetServerId(), 60004u) << "what the characters and the scripts ask";
    // One call each over the whole test: the three pets that were not remembered caused none of
    // these updates.
    for (const char* call : {"UpdateItemUI", "UpdateQuickCommandWnd", "UpdatePetPicture", "SendPetEquipSuit"})
        EXPECT_EQ(SeamCallsOf(call).size(), 1u) << call;
}

// The new name goes to the proc, the pet's item and the pet on the map, cut to 24 bytes of
// whole characters, and out to the server (out-id 61) with its zero inside the field.
TEST_F(ObjectsInView, ARenamedPetKeepsItsNameInTheItemAndOnTheMap) {
    CharSetSelect(kCharSetBig5);
    ItemTableFixture items;
    items.AddItem(1001, 23);
    // Slot 31 is the link between the item and the pet: the message below names it, so
    // GetActivePetItem finds this item and the rename can reach its record.
    ASSERT_TRUE(proc().ownItems.SetItemId(31, 1001));
    Receive(Msg(80, 134).u32(2, 60004).u32(19, 5102).u32(48, 1).u32(52, 31).u32(56, 60004).text(60, "Pip")
                .u32(93, kOwnId).text(97, "Wren").u32(130, 80));
    ASSERT_EQ(proc().GetActivePetItem(), proc().ownItems.GetAt(31));
    stage_test::RequestCapture capture;
    // 23 single bytes, then a two-byte Big5 character that would end past byte 24.
    const std::string name = std::string(23, 'a') + "\xA4\x40";
    // 23 letters and the two-byte character make 25 bytes. A plain cut at 24 would keep 0xA4
    // alone, half a character, so both of its bytes go and 23 remain.
    proc().SendPetRename(name.c_str());
    const std::string kept(23, 'a');
    EXPECT_EQ(std::string(proc().GetExtraDataName()), kept);
    EXPECT_EQ(std::string(proc().ownItems.GetAt(31)->pet.name.data()), kept);
    EXPECT_EQ(Name(60004), kept);
    ASSERT_EQ(capture.frames().size(), 1u);
    const std::vector<uint8_t>& frame = capture.frames()[0];
    // The expected payload is 27 bytes: the out-id 61 in two bytes and a name field of 25, which
    // leaves room for 24 bytes and the zero. The frame is two bytes longer at its front, and those
    // two are not compared.
    std::vector<uint8_t> expected = {61, 0};
    expected.resize(27, 0);
    for (size_t k = 0; k < 23; ++k) expected[2 + k] = 'a';
    ASSERT_EQ(frame.size(), 29u);
    EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 2, frame.end()), expected);
    // Without a summoned pet the name is still kept and sent.
    proc().Objects().OwnPet() = {};
    EXPECT_EQ(proc().GetActivePetItem(), nullptr);
    proc().SendPetRename("Bo");
    EXPECT_STREQ(proc().GetExtraDataName(), "Bo");
    // The pet's object is still in view, but the proc no longer knows it as the own pet, so the
    // name on the map stays the old one.
    EXPECT_EQ(Name(60004), kept);
    EXPECT_EQ(capture.frames().size(), 2u);
}

TEST_F(ObjectsInView, AppearMessagesKeepNamesGuildCrownValuesAndThePlacedFlag) {
    // Message 1: the second name fills its field without an end (32 bytes are kept), the guild
    // name, value and id, the crown id and attribute 63.
    Receive(std::move(PlayerAppear(30001, 10, 12, "Wren")
                          .text(51, std::string(33, 'q'))
                          .u16(96, 0x1234)
                          .u16(138, 12)
                          .u8(147, 3)
                          .u32(148, 77)
                          .text(152, "Oak Hall")));
    CCharObject* wren = Char(30001);
    ASSERT_NE(wren, nullptr);
    EXPECT_EQ(std::string(wren->secondName), std::string(32, 'q'));
    EXPECT_STREQ(wren->guildName, "Oak Hall");
    EXPECT_EQ(wren->guildValue, 3);
    EXPECT_EQ(wren->guildId, 77u);
    EXPECT_EQ(wren->crownId, 12);
    EXPECT_EQ(wren->pairC, 0x1234) << "attribute 63 is the camp number";
    EXPECT_EQ(wren->placed, 1);
    // A second message with another guild replaces the values.
    Receive(std::move(PlayerAppear(30001, 10, 12, "Wren").text(152, "Elm")));
    // The shorter name shows that nothing of "Oak Hall" is left behind it. The second message
    // leaves the guild id and crown id at zero, and these zeros must overwrite 77 and 12 rather
    // than mean no change.
    EXPECT_STREQ(wren->guildName, "Elm");
    EXPECT_EQ(wren->guildId, 0u);
    EXPECT_EQ(wren->crownId, 0);

    // Message 8: values A and B, attribute 63; a dressed NPC takes the look record's crown id.
    Receive(std::move(NpcAppear(10001, 5001, 1, 12, 15).u16(32, 11).u16(34, 22).u16(36, 63)));
    ASSERT_NE(Char(10001), nullptr);
    EXPECT_EQ(Char(10001)->scriptValues[0], 11);
    EXPECT_EQ(Char(10001)->scriptValues[1], 22);
    EXPECT_EQ(Char(10001)->pairC, 63);
    EXPECT_EQ(Char(10001)->placed, 1);
    // A crown id written at 93 replaces the 0 that NpcAppear put there. NPC id 6270 is what makes
    // the NPC dressed, as the look flag stays 0.
    Receive(std::move(NpcAppear(10010, 5101, 6270, 3, 3).u16(93, 9)));
    ASSERT_NE(Char(10010), nullptr);
    EXPECT_EQ(Char(10010)->crownId, 9);

    // Message 80: the HP of the message; the own pet takes maximum HP, maximum MP and MP from
    // the pet mirror, another player's pet does not.
    proc().Objects().OwnPetMirror() = {7, 500, 40, 90};
    auto pet = [](uint32_t id, uint32_t owner) {
        return std::move(Msg(80, 134).u32(2, id).u32(19, 5102).u32(48, 1).u32(52, 30).u32(56, id).u32(93, owner).u32(130, 80));
    };
    Receive(pet(60001, 30001));
    Receive(pet(60002, kOwnId));
    ASSERT_NE(Char(60001), nullptr);
    ASSERT_NE(Char(60002), nullptr);
    EXPECT_EQ(Char(60001)->hp, 80);
    EXPECT_EQ(Char(60001)->attrCode1, 1) << "another player's pet keeps its values";
    // The mirror's first number is 7, yet the value here is the 80 of the message. The other three
    // numbers, 500, 40 and 90, are taken from the mirror.
    EXPECT_EQ(Char(60002)->hp, 80);
    EXPECT_EQ(Char(60002)->attrCode1, 500);
    EXPECT_EQ(Char(60002)->attrCode3, 90);
    EXPECT_EQ(Char(60002)->costPool1, 40);
    EXPECT_EQ(Char(60002)->placed, 1);

    // The placeable record sets the placed flag, and the character copy takes it from its source.
    Receive(Placeable(14, 28, 40001, 6001, 448, 624));
    EXPECT_EQ(dynamic_cast<CNetObject*>(Find(40001))->placed, 1);
    auto* copy = dynamic_cast<CNetObject*>(sprites.GetObject(proc().Objects().CloneCharacter(wren)));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->placed, 1);
}

// The quest mark over a friendly NPC is refreshed with its name plate (on a map, with the quest
// book); a dead NPC's is not.
TEST_F(ObjectsInView, AFriendlyNpcRefreshesItsQuestMark) {
    ProgressionLink book;
    SetProgressionLink(&book);
    proc().stage = std::make_unique<CStage>();
    proc().stage->CreateEmpty(640, 640, 7);
    Receive(NpcAppear(10001, 5001, 1, 5, 5, 1, 7));
    ASSERT_NE(Char(10001), nullptr);
    // The 5 is planted by hand to make a refresh visible: it sets the mark to 0, while a skipped
    // refresh leaves the 5 in place.
    Char(10001)->questMarkState = 5;
    Receive(NpcAppear(10001, 5001, 1, 5, 5, 1, 7));
    EXPECT_EQ(Char(10001)->questMarkState, 5) << "a dead NPC";
    Receive(NpcAppear(10001, 5001, 1, 5, 5));
    EXPECT_EQ(Char(10001)->questMarkState, 0) << "no quest of the map begins with it";
    proc().stage.reset();
    SetProgressionLink(nullptr);
}

TEST_F(ObjectsInView, PlaceableRecordsNamesAndRefusals) {
    kMatTable.store->Allocate(size_t(kMatTable.max));
    kCropsTable.store->Allocate(size_t(kCropsTable.max));
    auto* mat = static_cast<MatDefine*>(kMatTable.store->NewRecord());
    mat->name = "Copper vein";
    auto* crops = static_cast<CropsDefine*>(kCropsTable.store->NewRecord());
    crops->name = "Turnip";
    kMatTable.store->Place(3, mat);
    kCropsTable.store->Place(4, crops);

    Receive(std::move(Placeable(14, 28, 40001, 6001, 448, 624).u32(6, 0x3)));
    CSprite* o = Find(40001);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->x >> 16, 448);
    EXPECT_EQ(o->layerValue, 0);
    EXPECT_TRUE(o->spriteFlags & kSpriteMirrored);
    // Message 15 carries a Mat id in its last two bytes, at 29. Id 3 finds the record placed above
    // and id 9 finds none. Message 349 has a crop id at 33 instead.
    Receive(std::move(Placeable(15, 31, 40101, 6001, 10, 10).u16(29, 3)));
    EXPECT_EQ(Name(40101), "Copper vein");
    Receive(std::move(Placeable(15, 31, 40102, 6001, 10, 10).u16(29, 9)));
    EXPECT_EQ(Name(40102), "") << "no Mat record: an empty name";
    Receive(std::move(Placeable(349, 37, 40301, 6501, 10, 10).u32(33, 4)));
    EXPECT_EQ(Name(40301), "Turnip");
    EXPECT_EQ(Find(40301)->classCode, 0x80002004u);
    // Byte 28 is the state. Crop 99 has no record, so the kept name shows that the table is not
    // asked at all in this state; the Mat case above shows that an unknown id would have emptied
    // the name.
    Receive(std::move(Placeable(349, 37, 40301, 6501, 10, 10).u8(28, 1).u32(33, 99)));
    EXPECT_EQ(Name(40301), "Turnip") << "a state other than 0 keeps the name";

    // A plain server object is no static object: nothing of the record, and nothing more.
    Receive(std::move(Msg(16, 22).u32(2, 50001).u32(10, 3).u32(14, 4).u32(18, 6003)));
    CSprite* plain = Find(50001);
    ASSERT_NE(plain, nullptr);
    const int32_t x = plain->x;
    const ClassCode code = plain->classCode;
    // The refusal is checked by a direct call, which must return nullptr, and through messages 323
    // and 349. Position, class code and name are compared afterwards, so a field written before
    // the refusal would be noticed.
    PlaceableRecord record;
    record.serverId = 50001;
    record.objectId = 6003;
    record.x = 900;
    EXPECT_EQ(proc().Objects().SpawnStaticObject(record, false), nullptr);
    Receive(Placeable(323, 32, 50001, 6003, 900, 900));
    Receive(std::move(Placeable(349, 37, 50001, 6003, 900, 900).u32(33, 4)));
    ASSERT_EQ(Find(50001), plain) << "the object stays";
    EXPECT_EQ(plain->x, x);
    EXPECT_EQ(plain->classCode, code);
    EXPECT_STREQ(dynamic_cast<CNetObject*>(plain)->name, "");

    kMatTable.store->Release();
    kCropsTable.store->Release();
}

TEST_F(ObjectsInView, CellsAndPixelsAtTheEndsOfTheirFields) {
    // 0xFFFFFFFF % 7 is 3, so the second round adds player 30004 beside 30001. A cell number that
    // large times 32 does not fit in 32 bits. The resulting positions are not compared; the
    // messages and updates have to get through these values and leave the object in view.
    for (uint32_t v : {0u, 0xFFFFFFFFu}) {
        Receive(PlayerAppear(30001 + v % 7, v, v, "Edge"));
        Receive(std::move(Msg(16, 22).u32(2, 50001).u32(10, v).u32(14, v).u32(18, 6003)));
        Receive(Placeable(14, 28, 40001, 6001, v, v));
        Receive(Move(30001, v, v, 0xFFFFFFFFu, 0xFFFFFFFFu, 65535));
        for (int k = 0; k < 3; ++k) sprites.UpdateAll();
    }
    EXPECT_NE(Find(40001), nullptr);
}

// ---- the character copy ----

TEST_F(ObjectsInView, TheCopyOfTheOwnCharacterWearsItsEquipment) {
    ItemTableFixture items;
    for (int id = 2001; id <= 2008; ++id) items.AddItem(id, 1);
    items.AddItem(3001, 25);  // the item in slot 10
    items.AddItem(4001, 46);  // the doll item in slot 249
    kDollTable.store->Allocate(size_t(kDollTable.max));
    auto* doll = static_cast<DollDefine*>(kDollTable.store->NewRecord());
    doll->flag = 0x80;
    kDollTable.store->Place(4001, doll);
    CItems& own = proc().ownItems;
    // Slots and ids run in step: slot 242 + k holds item 2001 + k for k from 0 to 6, and the copy
    // must have them in slots 1 to 7. Slot 10 of the copy is filled from slot 249, not from item
    // 3001 in the own slot 10.
    for (int k = 0; k < 7; ++k) ASSERT_TRUE(own.SetItemId(242 + k, 2001 + k));
    ASSERT_TRUE(own.SetItemId(10, 3001));
    ASSERT_TRUE(own.SetItemId(249, 4001));
    CSprite* source = proc().OwnCharacter();
    source->SetPosition(300 << 16, 200 << 16);
    source->SetDirection(5 << 21);

    const ObjectHandle h = proc().Objects().CloneCharacter(source);
    auto* copy = dynamic_cast<CCharObject*>(sprites.GetObject(h));
    ASSERT_NE(copy, nullptr);
    // The copy of the own character is made from OBJECT 999, the definition for other players, and
    // not from 1000. The static object further down keeps its own OBJECT id 6001 when copied.
    EXPECT_EQ(copy->objectId, 999);
    for (int k = 0; k < 7; ++k) {
        ASSERT_NE(copy->items.GetAt(1 + k), nullptr) << k;
        EXPECT_EQ(copy->items.GetAt(1 + k)->header.itemId, 2001 + k);
    }
    ASSERT_NE(copy->items.GetAt(10), nullptr);
    EXPECT_EQ(copy->items.GetAt(10)->header.itemId, 4001);
    EXPECT_EQ(copy->x, source->x);
    EXPECT_EQ(copy->y, source->y);
    EXPECT_EQ(copy->facing, source->facing);
    EXPECT_EQ(copy->listMask & kRoomList4, 0);

    // Without the doll flag the doll item stays out.
    doll->flag = 0x100;
    auto* second = dynamic_cast<CCharObject*>(sprites.GetObject(proc().Objects().CloneCharacter(source)));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->items.GetAt(10), nullptr);
    kDollTable.store->Release();

    // Another kind of character is copied from its OBJECT id.
    Receive(Placeable(14, 28, 40001, 6001, 500, 600));
    CSprite* copied = sprites.GetObject(proc().Objects().CloneCharacter(Find(40001)));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->objectId, 6001);
    EXPECT_EQ(copied->x >> 16, 500);
}

// ---- windows attached to objects ----

TEST(AttachOffsets, CentredAndAboveTheFrame) {
    struct Case {
        int frameX, frameY, frameWidth, windowWidth, top, bottom, x, y;
    };
    // x: frame offset x - (window width - frame width + 1) / 2 (the division truncates);
    // y: frame offset y + top - bottom - 1.
    const Case cases[] = {
        {-20, -60, 40, 80, 0, 19, -40, -80}, {-20, -60, 40, 41, 0, 19, -21, -80}, {0, 0, 10, 10, 100, 139, 0, -40},
        {-5, -90, 90, 30, 5, 5, 24, -91},    {0, 0, 0, 0, 0, -1, 0, 0},
    };
    // The first case gives x = -20 - (80 - 40 + 1) / 2 = -40 and y = -60 + 0 - 19 - 1 = -80. In
    // the fourth the window is narrower than the frame: (30 - 90 + 1) / 2 truncates to -29, so x =
    // -5 + 29 = 24, where rounding down would give 25.
    for (const Case& c : cases) {
        EXPECT_EQ(AttachOffsetX(kAttachCentre, c.frameX, c.frameWidth, c.windowWidth), c.x);
        EXPECT_EQ(AttachOffsetY(kAttachCentre, c.frameY, c.top, c.bottom), c.y);
    }
    EXPECT_EQ(AttachOffsetX(7, -20, 40, 80), 7);
    EXPECT_EQ(AttachOffsetY(-3, -60, 0, 19), -3);
}

TEST_F(ObjectsInView, LifetimesCloseBubblesAtTheirTick) {
    Receive(PlayerAppear(30001, 10, 10, "Wren"));
    const ObjectHandle o = Find(30001)->handle;
    const WndHandle bubble = NewWnd(kBubbleWnd), once = NewWnd(kBubbleWnd), forever = NewWnd();
    // After the window come the two offsets, the lifetime in updates, a value that the call
    // returns, and whether a window already in the slot is replaced. A lifetime of -1 has no end.
    proc().AttachWndToObject(2, o, bubble, 0, -40, 300, 0, false);
    proc().AttachWndToObject(1, o, once, 0, -60, 0, 0, false);
    proc().AttachWndToObject(5, o, forever, 0, -10, -1, 9, false);
    proc().UpdateAttachedWnds();
    EXPECT_EQ(h.wnd.GetWnd(once), nullptr) << "lifetime 0: closed at the next update";
    // The update above was the first, so ticks 2 to 299 bring the count to 299. The next one is
    // the 300th and closes the bubble: a lifetime of 300 survives 299 updates.
    for (int tick = 2; tick < 300; ++tick) proc().UpdateAttachedWnds();
    EXPECT_EQ(proc().GetObjectAttachedWnd(2, o), bubble) << "after 299 ticks";
    proc().UpdateAttachedWnds();
    EXPECT_EQ(proc().GetObjectAttachedWnd(2, o), 0u) << "after 300 ticks";
    EXPECT_EQ(h.wnd.GetWnd(bubble), nullptr);
    for (int tick = 0; tick < 1000; ++tick) proc().UpdateAttachedWnds();
    EXPECT_EQ(proc().GetObjectAttachedWnd(5, o), forever);
    EXPECT_EQ(h.wnd.GetWnd(forever)->left, 10 * 32 + 16);
}

TEST_F(ObjectsInView, PlatesHideInAnotherRoomAndStallTitlesWithShowShop) {
    Receive(PlayerAppear(30001, 10, 10, "Wren"));
    CSprite* o = Find(30001);
    const WndHandle plate = NewWnd(), title = NewWnd();
    proc().AttachWndToObject(2, o->handle, plate, 0, -40, -1, 0, false);
    proc().AttachWndToObject(4, o->handle, title, 0, -60, -1, 0, false);
    proc().UpdateAttachedWnds();
    EXPECT_TRUE(Visible(plate));
    EXPECT_TRUE(Visible(title));
    // The own character stays where it is, so the two are in different rooms. The plate is hidden
    // but not destroyed, since the same handle is visible again after SetLayer(-1).
    o->SetLayer(4);  // into another room
    proc().UpdateAttachedWnds();
    EXPECT_FALSE(Visible(plate));
    o->SetLayer(-1);
    proc().UpdateAttachedWnds();
    EXPECT_TRUE(Visible(plate));
    // ShowShop at 1 hides the stall title in slot 4 and at 0 shows it again; the plate in slot 2
    // does not follow it. The change is seen at the next update.
    GetLua().SetGlobalInt("ShowShop", 1);
    proc().UpdateAttachedWnds();
    EXPECT_FALSE(Visible(title));
    EXPECT_TRUE(Visible(plate));
    GetLua().SetGlobalInt("ShowShop", 0);
    proc().UpdateAttachedWnds();
    EXPECT_TRUE(Visible(title));
}

TEST_F(ObjectsInView, ATakenSlotKeepsItsWindowUnlessReplaced) {
    Receive(PlayerAppear(30001, 10, 10, "Wren"));
    const ObjectHandle o = Find(30001)->handle;
    const WndHandle first = NewWnd(), second = NewWnd(), third = NewWnd(), stray = NewWnd();
    EXPECT_EQ(proc().AttachWndToObject(2, o, first, 0, 0, -1, 41, false), 41);
    proc().AttachWndToObject(2, o, second, 0, 0, -1, 0, false);
    EXPECT_EQ(h.wnd.GetWnd(second), nullptr) << "the offered window is destroyed";
    EXPECT_EQ(proc().GetObjectAttachedWnd(2, o), first);
    proc().AttachWndToObject(2, o, third, 0, 0, -1, 0, true);
    EXPECT_EQ(h.wnd.GetWnd(first), nullptr) << "replaced: the old window goes";
    EXPECT_EQ(proc().GetObjectAttachedWnd(2, o), third);
    proc().AttachWndToObject(9, o, stray, 0, 0, -1, 0, true);
    EXPECT_EQ(h.wnd.GetWnd(stray), nullptr) << "slot 9 does not exist";
    // Replacing destroys the old window, so the same handle must be recognised first, or it would
    // be closed while still in the table. The offsets are taken anew even so, here from the
    // window's size.
    proc().AttachWndToObject(2, o, third, kAttachCentre, kAttachCentre, -1, 0, true);
    EXPECT_EQ(proc().GetObjectAttachedWnd(2, o), third) << "offering the attached window again keeps it";
    // Without a frame the centred window sits its own width's half left and its height above.
    EXPECT_EQ(proc().attachedWnds.Find(2, o)->offsetX, -(80 + 1) / 2);
    EXPECT_EQ(proc().attachedWnds.Find(2, o)->offsetY, -20);
}

TEST_F(ObjectsInView, WindowsOfALeavingPlayerCloseAndItsCrownIsRefreshedOnce) {
    Receive(PlayerAppear(30001, 10, 10, "Wren"));
    Receive(PlayerAppear(30002, 12, 10, "Moss"));
    const ObjectHandle wren = Find(30001)->handle, moss = Find(30002)->handle;
    const WndHandle plate = NewWnd(), crown = NewWnd(), mossPlate = NewWnd(), mossCrown = NewWnd();
    proc().AttachWndToObject(2, wren, plate, 0, -40, -1, 0, false);
    proc().AttachWndToObject(7, wren, crown, 0, -80, -1, 0, false);
    // Lifetime 0 closes this plate at the next update while its object stays, which is the case
    // that refreshes the crown. Wren's plate closes in the same update, but with the object gone
    // no refresh is asked for.
    proc().AttachWndToObject(2, moss, mossPlate, 0, -40, 0, 0, false);
    proc().AttachWndToObject(7, moss, mossCrown, 0, -80, -1, 0, false);
    stage_test::SeamCalls().clear();
    Receive(Leave(30001));
    EXPECT_NE(h.wnd.GetWnd(plate), nullptr) << "closed at the next update";
    proc().UpdateAttachedWnds();
    EXPECT_EQ(h.wnd.GetWnd(plate), nullptr);
    EXPECT_EQ(h.wnd.GetWnd(crown), nullptr);
    EXPECT_EQ(proc().attachedWnds.ObjectCount(), 1u) << "the gone player's entry is removed";
    // Moss's plate ran out while Moss stays: his crown is refreshed once.
    const auto crowns = SeamCallsOf("AttachCrownPlate");
    ASSERT_EQ(crowns.size(), 1u);
    EXPECT_EQ(crowns[0].args[0], std::to_string(moss));
    proc().UpdateAttachedWnds();
    EXPECT_EQ(SeamCallsOf("AttachCrownPlate").size(), 1u);
}

// Random attaches, detaches, lifetimes, object deletions and room changes against a model of the
// table; the window manager's count shows that no window leaks.
TEST_F(ObjectsInView, RandomOperationsAgainstAModel) {
    std::vector<uint32_t> ids;
    for (uint32_t k = 0; k < 12; ++k) {
        ids.push_back(31000 + k);
        Receive(PlayerAppear(31000 + k, 5 + k, 5, "P" + std::to_string(k)));
    }
    struct ModelSlot {
        WndHandle window;
        int lifetime;
    };
    std::map<std::pair<ObjectHandle, int>, ModelSlot> model;
    std::vector<ObjectHandle> handles;
    for (uint32_t id : ids) handles.push_back(Find(id)->handle);
    // Windows made before the run are subtracted from the later counts, so the difference is what
    // the run itself has left open.
    const int baseWindows = h.wnd.UsedSlots();
    // The fixed seed makes a failing step repeatable. pick takes a remainder because the results
    // of the standard distributions may differ between libraries, while those of mt19937 do not.
    std::mt19937 random(1234);
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    for (int step = 0; step < 3000; ++step) {
        const ObjectHandle o = handles[size_t(pick(int(handles.size())))];
        // -1 and 9 lie just outside the valid slots 0 to 8. 9 comes up when the first pick gives 9
        // and the second adds 1.
        const int slot = pick(10) - 1 + (pick(4) == 0 ? 1 : 0);  // -1..9
        switch (pick(6)) {
        case 0:
        case 1: {
            const WndHandle w = NewWnd();
            const int life = pick(3) == 0 ? -1 : pick(40);
            const bool replace = pick(2) == 0;
            proc().AttachWndToObject(slot, o, w, 0, 0, life, 0, replace);
            // For an invalid slot, and for a taken slot without replace, the offered window is
            // destroyed and the model stays as it is. A window left over here would show in the
            // count of used slots.
            if (slot < 0 || slot > 8) break;
            auto it = model.find({o, slot});
            if (it != model.end() && !replace) break;
            // Also reached for a handle whose object has already left: the table accepts the
            // window, and the next update removes it.
            model[{o, slot}] = {w, life};
            break;
        }
        case 2:
            proc().DetachObjectWnd(slot, o);
            model.erase({o, slot});
            break;
        case 3: {
            proc().UpdateAttachedWnds();
            for (auto it = model.begin(); it != model.end();) {
                ModelSlot& s = it->second;
                // Lifetimes 0 and 1 both end at this update, since 1 is counted down first and 0
                // is left as it is. -1 is neither counted down nor ended.
                if (s.lifetime > 0) --s.lifetime;
                const bool gone = sprites.GetObject(it->first.first) == nullptr;
                it = gone || s.lifetime == 0 ? model.erase(it) : std::next(it);
            }
            break;
        }
        case 4:
            // One pick in eight sends the object away for good, so the map empties slowly.
            // Otherwise its layer becomes -1, 0 or 1, which may hide its windows but must not
            // close them, so the model does not change.
            if (pick(8) == 0) {
                if (CSprite* s = sprites.GetObject(o))
                    if (auto* net = dynamic_cast<CNetObject*>(s)) Receive(Leave(uint32_t(net->serverId)));
            } else if (CSprite* s = sprites.GetObject(o)) {
                s->SetLayer(pick(3) - 1);
            }
            break;
        default:
            // Clearing a slot on every object comes up once in twenty picks, or the table would
            // seldom fill. With slot -1 or 9 the model loses nothing.
            if (pick(20) == 0) {
                proc().DetachSlotFromAll(slot);
                for (auto it = model.begin(); it != model.end();) it = it->first.second == slot ? model.erase(it) : std::next(it);
            }
            break;
        }
        ASSERT_EQ(proc().attachedWnds.WindowCount(), model.size()) << "step " << step;
        // The table's own count would not notice a window that it dropped without destroying; the
        // window manager's count does. Checking after each step makes the failure name the
        // operation that caused it.
        ASSERT_EQ(h.wnd.UsedSlots() - baseWindows, int(model.size())) << "step " << step;
        for (const auto& [key, s] : model) ASSERT_EQ(proc().GetObjectAttachedWnd(key.second, key.first), s.window);
    }
    proc().DetachAllObjectWnds();
    EXPECT_EQ(h.wnd.UsedSlots(), baseWindows);
    EXPECT_EQ(proc().attachedWnds.ObjectCount(), 0u);
}

// ---- the attacker list and the furniture members ----

TEST_F(ObjectsInView, PopLiveTargetSkipsVanishedAttackers) {
    EXPECT_EQ(proc().Objects().PopLiveTarget(), 0u);
    Receive(PlayerAppear(30001, 10, 10, "Wren"));
    Receive(PlayerAppear(30002, 11, 10, "Moss"));
    const ObjectHandle wren = Find(30001)->handle, moss = Find(30002)->handle;
    // Wren is remembered first and then leaves, so the call must give Moss and not the dead
    // handle. A popped target is taken out of the list: the next call returns 0.
    proc().Objects().RememberAttacker(wren);
    proc().Objects().RememberAttacker(moss);
    Receive(Leave(30001));
    EXPECT_EQ(proc().Objects().PopLiveTarget(), moss);
    EXPECT_EQ(proc().Objects().PopLiveTarget(), 0u);
    // Each attacker once, and a full list of 51 takes no more.
    for (int k = 0; k < 60; ++k) proc().Objects().RememberAttacker(moss);
    EXPECT_EQ(proc().Objects().Attackers().size(), 1u);
    // These handles belong to no object, which RememberAttacker does not mind. Moss already holds
    // the first place, so kMaxAttackers - 1 of them fit: the last one kept is 0x70000 + 50, and
    // the remaining ten are dropped.
    for (ObjectHandle k = 1; k <= 60; ++k) proc().Objects().RememberAttacker(0x70000 + k);
    const auto& kept = proc().Objects().Attackers();
    ASSERT_EQ(kept.size(), ObjectsArea::kMaxAttackers);
    EXPECT_EQ(kept.front(), moss);
    EXPECT_EQ(kept.back(), 0x70000u + ObjectsArea::kMaxAttackers - 1);
}

TEST_F(ObjectsInView, FreeFurnitureSlotsAndRemovalOnlyOnAHouseMap) {
    ItemTableFixture items;
    items.AddItem(7001, 58);
    CItems& own = proc().ownItems;
    // The furniture slots are 452 to 551, a hundred. Of the four pieces below, two lie on the ends
    // of that range and two just outside it, so the count is 100 - 2 = 98.
    EXPECT_EQ(proc().CountFreeFurnitureSlots(proc().OwnCharacter()), 100);
    ASSERT_TRUE(own.SetItemId(452, 7001));
    ASSERT_TRUE(own.SetItemId(551, 7001));
    ASSERT_TRUE(own.SetItemId(451, 7001));
    ASSERT_TRUE(own.SetItemId(552, 7001));
    EXPECT_EQ(proc().CountFreeFurnitureSlots(proc().OwnCharacter()), 98);
    // No house map is entered: the piece stays.
    Receive(Placeable(14, 28, 40001, 6001, 500, 600));
    stage_test::SeamCalls().clear();
    proc().RemovePlacedFurniture(own.GetAt(452));
    EXPECT_NE(Find(40001), nullptr);
    EXPECT_TRUE(SeamCallsOf("FindFurnitureKeyBySerial").empty());
}

// On a house map a piece of furniture that leaves frees its cells and goes at once, even when
// asked to fade (out of its room it would never finish fading); elsewhere it fades and its cells
// stay blocked until it is gone. RemovePlacedFurniture takes a
// placed piece of type 58 off a house map with its record.
TEST_F(ObjectsInView, FurnitureLeavesAHouseMapAtOnce) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    // OBJECT 6001's footprint: its own cell and the one to its right.
    const char* footprints = R"PY(
import struct, sys
def pts(points):
    return struct.pack('<i', len(points)) + b''.join(struct.pack('<hh', x, y) for x, y in points)
r = struct.pack('<i', 6001) + b'piece'.ljust(28, b'\0')
r += struct.pack('<11i', *range(11)) + struct.pack('<i', 0) + struct.pack('<10i', *range(10))
r += struct.pack('<4i', 0, 0, 0, 0) + struct.pack('<B', 0) + struct.pack('<iii', 0, 0, 0)
r += pts([(0, 0), (1, 0)]) + pts([]) + pts([]) + struct.pack('<i', 0)
open(sys.argv[1], 'wb').write(b'OBJM' + struct.pack('<I', 7) + struct.pack('<I', 0x10000) + bytes(20)
                              + struct.pack('<i', 1) + r)
)PY";
    // The script writes a file with one record to the path it gets as its argument. The file must
    // be loaded before a piece appears, because the cells that the piece blocks come from this
    // footprint.
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", footprints, dir_ / "veyrun.tic"}), 0);
    ASSERT_TRUE(CObjectEnvData::Instance().LoadFile((dir_ / "veyrun.tic").c_str()));
    auto blocked = [this](int column, int row) { return (proc().stage->GetCellFlags(column, row) & 1) != 0; };
    // A piece at cell (5, 5) blocks (5, 5) and (6, 5).
    auto furniture = [](uint32_t id) { return Placeable(323, 32, id, 6001, 5 * 32 + 16, 5 * 32 + 16); };
    // Stage 7 is an ordinary map, where Leave with mode 1 starts a fade. On the house map the same
    // message removes the piece at once. So the results right after Leave depend on the stage id,
    // and those after the updates are the same for both.
    for (int stageId : {7, kHouseStageId}) {
        SCOPED_TRACE(stageId);
        proc().stage = std::make_unique<CStage>();
        proc().stage->CreateEmpty(640, 640, stageId);
        Receive(furniture(40501));
        ASSERT_NE(Find(40501), nullptr);
        EXPECT_EQ(Find(40501)->classCode, 0x80001004u);
        ASSERT_TRUE(blocked(5, 5));
        ASSERT_TRUE(blocked(6, 5));
        Receive(Leave(40501, 1));
        EXPECT_EQ(blocked(6, 5), stageId != kHouseStageId);
        EXPECT_EQ(Find(40501) != nullptr, stageId != kHouseStageId);
        // 40 updates are the upper limit for the fade, and the loop ends as soon as the object is
        // gone. On the house map it does not run at all.
        for (int k = 0; k < 40 && Find(40501); ++k) sprites.UpdateAll();
        EXPECT_EQ(Find(40501), nullptr);
        EXPECT_FALSE(blocked(5, 5));
        EXPECT_FALSE(blocked(6, 5));
        proc().stage.reset();
    }

    ItemTableFixture items;
    items.AddItem(7001, 58);
    items.AddItem(7002, 57);
    CItems& own = proc().ownItems;
    // Both items lie in furniture slots and get serials, so the type, 58 against 57, is the
    // difference that decides which one can be removed.
    ASSERT_TRUE(own.SetItemId(452, 7001));
    ASSERT_TRUE(own.SetItemId(453, 7002));
    own.GetAt(452)->header.serial = 9001;
    own.GetAt(453)->header.serial = 9002;
    proc().stage = std::make_unique<CStage>();
    proc().stage->CreateEmpty(640, 640, kHouseStageId);
    Receive(furniture(40502));
    ASSERT_NE(Find(40502), nullptr);
    const ObjectHandle piece = Find(40502)->handle;
    // The seam answers the lookup with this piece's handle whatever serial is asked for, so the
    // serial itself is checked in the recorded call. The answer is erased at the end, or later
    // lookups would still receive it.
    stage_test::SeamAnswers()["FindFurnitureKeyBySerial"] = int(piece);
    stage_test::SeamCalls().clear();
    proc().RemovePlacedFurniture(own.GetAt(453));
    EXPECT_NE(Find(40502), nullptr) << "an item of another type";
    EXPECT_TRUE(SeamCallsOf("FindFurnitureKeyBySerial").empty());
    proc().RemovePlacedFurniture(own.GetAt(452));
    EXPECT_EQ(Find(40502), nullptr);
    EXPECT_FALSE(blocked(5, 5));
    ASSERT_EQ(SeamCallsOf("FindFurnitureKeyBySerial").size(), 1u);
    EXPECT_EQ(SeamCallsOf("FindFurnitureKeyBySerial")[0].args[0], "9001");
    ASSERT_EQ(SeamCallsOf("RemoveFurnitureRecord").size(), 1u);
    EXPECT_EQ(SeamCallsOf("RemoveFurnitureRecord")[0].args[0], std::to_string(piece));
    stage_test::SeamAnswers().erase("FindFurnitureKeyBySerial");
    proc().stage.reset();
    CObjectEnvData::Instance().Clear();
}

// ---- name plates and crown plates ----

TEST_F(ObjectsInView, TheHundredAndFirstPlayerWaitsForAFreePlate) {
    GetLua().SetGlobalBool("ShowCharInfo", true);
    // The players stand 30 to a row. The last one, k = 100, has id 32100 and cell (13, 6), and
    // finds the hundred plates taken by 32000 to 32099.
    for (uint32_t k = 0; k < 101; ++k) Receive(PlayerAppear(32000 + k, 3 + k % 30, 3 + k / 30, "P" + std::to_string(k)));
    EXPECT_EQ(proc().Objects().PlateMap().size(), 100u);
    EXPECT_EQ(proc().Objects().PlateMap().count(32100), 0u);
    EXPECT_EQ(SeamCallsOf("ShowPlayerPlate").size(), 100u);
    // The freed plate is handed on while the leave message is handled: no update and no new appear
    // message is needed for the waiting player.
    Receive(Leave(32007));
    EXPECT_EQ(proc().Objects().PlateMap().size(), 100u);
    EXPECT_EQ(proc().Objects().PlateMap().count(32100), 1u) << "the free place went to the waiting player";
    EXPECT_EQ(proc().Objects().PlateMap().count(32007), 0u);
    proc().Objects().ShowAllInfo(false);
    EXPECT_TRUE(proc().Objects().PlateMap().empty());
    proc().Objects().ShowAllInfo(true);
    EXPECT_EQ(proc().Objects().PlateMap().size(), 100u);
}

TEST_F(ObjectsInView, CrownPlatesFollowTheSwitches) {
    GetLua().SetGlobalBool("ShowCharInfo", true);
    Receive(PlayerAppear(30001, 10, 10, "Wren"));
    Receive(PlayerAppear(30002, 11, 10, "Hidden", 1 | 0x100100));
    EXPECT_EQ(proc().Objects().PlateMap().count(30002), 0u) << "a hidden character gets no name plate";
    // The switch alone: the appear messages' look rebuilds refreshed the crowns already.
    stage_test::SeamCalls().clear();
    proc().Objects().NoEqCrown(true);
    auto crowns = SeamCallsOf("AttachCrownPlate");
    ASSERT_EQ(crowns.size(), 1u) << "and no crown plate";
    EXPECT_EQ(crowns[0].args[0], std::to_string(Find(30001)->handle));
    EXPECT_EQ(SeamCallsOf("AttachOwnCrownPlate").size(), 1u);
    const WndHandle crown = NewWnd(), ownCrown = NewWnd();
    proc().AttachWndToObject(7, Find(30001)->handle, crown, 0, 0, -1, 0, false);
    proc().AttachWndToObject(8, sprites.mainPlayer, ownCrown, 0, 0, -1, 0, false);
    // The crown windows were attached by hand so that there is something to close. Both go within
    // this call, without an UpdateAttachedWnds.
    proc().Objects().NoEqCrown(false);
    EXPECT_EQ(h.wnd.GetWnd(crown), nullptr);
    EXPECT_EQ(h.wnd.GetWnd(ownCrown), nullptr);
    // "NoEqCrown" true: a plate that closes refreshes the crown as hidden.
    GetLua().SetGlobalBool("NoEqCrown", true);
    const WndHandle plate = NewWnd(), again = NewWnd();
    // The method's argument and the Lua global work in opposite senses: NoEqCrown(true) shows the
    // crowns, while the global at true hides them. The plate's lifetime 0 sets off the refresh,
    // which closes the crown window in slot 7 and attaches no new one.
    proc().AttachWndToObject(2, Find(30001)->handle, plate, 0, 0, 0, 0, false);
    proc().AttachWndToObject(7, Find(30001)->handle, again, 0, 0, -1, 0, false);
    stage_test::SeamCalls().clear();
    proc().UpdateAttachedWnds();
    EXPECT_TRUE(SeamCallsOf("AttachCrownPlate").empty());
    EXPECT_EQ(h.wnd.GetWnd(again), nullptr);
    GetLua().SetGlobalBool("NoEqCrown", false);
}

// A dissolved guild: the other players of that guild in view lose its name and guild value and
// their plates are shown again; a player of another guild, a guildless player's value and the own
// character stay; an empty name clears nothing.
TEST_F(ObjectsInView, ADissolvedGuildLeavesItsPlayersNames) {
    GetLua().SetGlobalBool("ShowCharInfo", true);
    Receive(std::move(PlayerAppear(30001, 10, 10, "Wren").u8(147, 3).text(152, "Oak Hall")));
    // This name begins with the dissolved guild's name, so comparing a prefix would clear it too.
    Receive(std::move(PlayerAppear(30002, 11, 10, "Grim").u8(147, 4).text(152, "Oak Hall Two")));
    Receive(std::move(PlayerAppear(30003, 12, 10, "Ash").u8(147, 5)));
    // 32 letters fill the guild field to its end without a zero, so both the copy and the later
    // comparison have to work with the full length.
    Receive(std::move(PlayerAppear(30004, 13, 10, "Rue").u8(147, 2).text(152, std::string(32, 'g'))));
    CCharObject* own = dynamic_cast<CCharObject*>(sprites.GetObject(sprites.mainPlayer));
    ASSERT_NE(own, nullptr);
    std::snprintf(own->guildName, sizeof own->guildName, "%s", "Oak Hall");
    own->guildValue = 6;
    // Gives name and value of the five characters as one text. Names are cut to 8 letters, so Oak
    // Hall Two prints as Oak Hall and is told apart by its value 4.
    auto state = [&] {
        std::string out;
        for (CCharObject* ch : {Char(30001), Char(30002), Char(30003), Char(30004), own})
            out += std::string(ch->guildName).substr(0, 8) + "/" + std::to_string(ch->guildValue) + " ";
        return out;
    };
    const std::string before = state();
    stage_test::SeamCalls().clear();
    proc().ClearGuildNameOfPlayers("");
    proc().ClearGuildNameOfPlayers(nullptr);
    EXPECT_EQ(state(), before) << "an empty name clears nothing, not the guildless players";
    EXPECT_TRUE(SeamCallsOf("ShowPlayerPlate").empty());
    proc().ClearGuildNameOfPlayers("Oak Hall");
    EXPECT_EQ(state(), "/0 Oak Hall/4 /5 gggggggg/2 Oak Hall/6 ");
    auto plates = SeamCallsOf("ShowPlayerPlate");
    ASSERT_EQ(plates.size(), 1u);
    EXPECT_EQ(plates[0].args[0], std::to_string(Find(30001)->handle));
    proc().ClearGuildNameOfPlayers(std::string(32, 'g').c_str());
    EXPECT_EQ(state(), "/0 Oak Hall/4 /5 /0 Oak Hall/6 ") << "a name of the whole 32 bytes";
}

// Message 8 of an NPC dressed as a player from the local server's encoder: NPC id 6269, the look
// record with its five bytes, eight worn items, slots 13 and 14 and the crown.
std::vector<uint8_t> DressedNpc(uint32_t id, const std::string& worn, uint32_t slot13, uint32_t slot14, int crown) {
    // The encoder lays out the bytes, so the field offsets are not written a second time here.
    // worn goes into the JSON array as it stands and must be numbers separated by commas, eight
    // for a whole look.
    return stage_test::EncodeServerMessage(
        8, "{\"server_id\": " + std::to_string(id) +
               ", \"state_flags\": 1, \"x\": 4, \"y\": 4, \"object\": 5101, \"action_state\": 8, \"npc_id\": 6269, "
               "\"look\": {\"body\": 1, \"colour\": 2, \"hair_colour\": 3, \"height\": 4, \"hair\": 5, \"worn\": [" +
               worn + "], \"slot13\": " + std::to_string(slot13) + ", \"slot14\": " + std::to_string(slot14) +
               ", \"crown\": " + std::to_string(crown) + "}}");
}

// An NPC dressed as a player takes the whole look record: the NPC class code, the five look
// bytes in their own order, the crown, and a container of 15 slots holding the worn items of the
// eight look slots (1 to 7 and 10) and of slots 13 and 14. A second message replaces all of it:
// nothing of the first look stays. An item without a record leaves its slot empty.
TEST_F(ObjectsInView, ADressedNpcTakesTheWholeLookRecord) {
    ItemTableFixture items;
    for (int id : {2101, 2102, 2103, 2104, 2105, 2106, 2107, 2110, 2113, 2114, 2201, 2210}) items.AddItem(id, 1);
    h.Receive(DressedNpc(10020, "2101, 2102, 2103, 2104, 2105, 2106, 2107, 2110", 2113, 2114, 77));
    CCharObject* npc = Char(10020);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->classCode, 0x80000202u);
    EXPECT_EQ(npc->sex, 1);
    EXPECT_EQ(npc->skinColor, 2);
    EXPECT_EQ(npc->hairColor, 3);
    EXPECT_EQ(npc->heightIndex, 4);
    EXPECT_EQ(npc->hairStyle, 5);
    EXPECT_EQ(npc->crownId, 77);
    EXPECT_EQ(npc->items.Size(), 15);
    // Lists the filled slots in order as slot:item, so one comparison also finds an item in a slot
    // that should be empty.
    auto worn = [&](CCharObject* ch) {
        std::string out;
        for (int slot = 0; slot < ch->items.Size(); ++slot)
            if (const auto* item = ch->items.GetAt(slot)) out += std::to_string(slot) + ":" + std::to_string(item->header.itemId) + " ";
        return out;
    };
    // The worn items do not lie in one row: the first seven go to slots 1 to 7 and the eighth,
    // 2110, to slot 10.
    EXPECT_EQ(worn(npc), "1:2101 2:2102 3:2103 4:2104 5:2105 6:2106 7:2107 10:2110 13:2113 14:2114 ");

    // A 0 leaves its slot empty. Slots 13 and 14 and the crown are 0 as well, so anything kept
    // from the first look would show in the checks below.
    h.Receive(DressedNpc(10020, "2201, 0, 9999, 0, 0, 0, 0, 2210", 0, 0, 0));
    npc = Char(10020);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(worn(npc), "1:2201 10:2210 ") << "item 9999 has no record";
    EXPECT_EQ(npc->crownId, 0);
}

}  // namespace stage_objects_test
