// The own character: the stun that holds the queue back and runs the next action when it ends,
// the queue's countdowns on a timeline, the walk toward the mouse against a Python model of the
// push-out and clamp, magics cast through the queue, the magic and item rules, and the path
// points of the walk request.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/data/tables/magic_tables.h"
#include "client/ui/game_controls/pet_skill_lists.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/own_character_services.h"
#include "client/world/chars/player_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/path/check_path.h"
#include "client/world/path/path_buffers.h"
#include "platform/input/dxinput.h"
#include "tests/client/world/fakes/recording_links.h"
#include "tests/client/world/items/item_fixtures.h"
#include "tests/client/data/table_fixture.h"
#include "tests/support/test_support.h"

namespace {

constexpr int32_t kUnit = 0x10000;

// The Magic store of a test.
struct MagicTableFixture : TableFixture<MagicDefine> {
    MagicTableFixture() : TableFixture(kMagicTable) {}
};

// A 40 x 30 cell map, a 640 x 480 view, the own character and a recording stage proc.
class OwnCharacter : public ::testing::Test {
protected:
    void SetUp() override {
        shell_.screenWidth = 640, shell_.screenHeight = 480;
        stage_ = std::make_unique<CStage>();
        stage_->CreateEmpty(1280, 960);
        SetCurrentCheckPath(stage_.get());
        InitPathBuffers();
        ASSERT_TRUE(m.Init());
        ResetCharWalkState();
        own = dynamic_cast<CPlayerObject*>(m.CreateBareObject(0x1102, 0, 400 * kUnit, 400 * kUnit, 0, 0));
        ASSERT_NE(own, nullptr);
        own->occupation = 1;
        own->items.Reset(640);
        m.mainPlayer = own->handle;
    }
    void TearDown() override {
        m.DeleteAll();
        SetCurrentCheckPath(nullptr);
        stage_.reset();
    }
    CCharObject* Other(int x, int y, ClassCode code = 0x80000202) {
        auto* c = dynamic_cast<CCharObject*>(m.CreateBareObject(code, 0, x * kUnit, y * kUnit, 0, 0));
        if (c) c->occupation = 1, c->side = 5;  // a monster: hostile to side kind 0
        return c;
    }

    world_test::RecordingShell shell_;
    world_test::RecordingStage link_;
    std::unique_ptr<CStage> stage_;
    CSpriteManager m;
    CPlayerObject* own = nullptr;
};

TEST_F(OwnCharacter, TheClassRowMakesThePlayerObject) {
    EXPECT_TRUE(own->IsOwnCharacter());
    EXPECT_EQ(own->stunCounter, 0);
    EXPECT_EQ(own->current.kind, 0);
    EXPECT_EQ(ActionCountdownOnTarget(1), 20);
    EXPECT_EQ(ActionCountdownOnTarget(4), 60);
    EXPECT_EQ(ActionCountdownOnTarget(5), 30);
    EXPECT_EQ(ActionCountdownOnTarget(2), 0);
    EXPECT_EQ(ActionCountdownAtPoint(2), 30);
    EXPECT_EQ(ActionCountdownAtPoint(6), 99999999);
    EXPECT_EQ(ActionCountdownAtPoint(7), 60);
}

// The toolkit's game lists ask the own character (its bag counts, its magic and item checks on
// itself, its player data) while it exists, and get nothing once it is deleted.
TEST_F(OwnCharacter, TheToolkitAsksTheOwnCharacterWhileItExists) {
    ItemTableFixture items;
    MagicTableFixture magics;
    items.AddItem(800, 1);
    items.AddItem(801, 1).level = 30;
    magics.Add(20);
    ServerRecord record;
    record.Header(5, 800, 30, 7);
    ASSERT_TRUE(own->items.SetFromRecord(record.bytes));
    own->level = 10;
    own->SetAchievementProgress(12, 70);
    own->SetAchievementNewMark(12, 1);
    std::vector<uint8_t> flags(8, 0);
    flags[1] = 0x10;  // achievement 12
    own->CopyAchievementFlags(flags);
    EXPECT_EQ(UiCountBagItem(800), 7);
    UiOwnCharacterServices* answers = GetUiService<UiOwnCharacterServices>();
    ASSERT_NE(answers, nullptr);
    // Checks and values as the character itself answers them.
    for (const bool learned : {false, true}) {
        own->SetMagicLearned(20, learned);
        EXPECT_EQ(answers->IsMagicLearned(20), learned);
        EXPECT_EQ(answers->CanUseMagic(20), own->CanUseMagic(20, own->handle, 0));
        EXPECT_EQ(answers->CanUseMagic(20), learned);
    }
    EXPECT_TRUE(answers->CanUseItemMagic(800));
    EXPECT_FALSE(answers->CanUseItemMagic(801)) << "level 30 needed";
    EXPECT_FALSE(answers->CanUseItemMagic(9999));
    EXPECT_EQ(answers->AchievementFlag(12), own->TestFlag(12));
    EXPECT_TRUE(answers->AchievementFlag(12));
    EXPECT_FALSE(answers->AchievementFlag(13));
    EXPECT_EQ(answers->AchievementNew(12), 1);
    EXPECT_EQ(answers->AchievementProgress(12), 70);
    EXPECT_EQ(answers->AchievementProgress(-1), 0);
    EXPECT_FALSE(answers->AchievementFlag(1 << 30));
    // The load the shop and the exchange weigh against: the carried weight (attribute 6) and
    // its limit (attribute 7) as last sent.
    own->attrCode6 = 65;
    own->attrCode7 = 100;
    int maximum = 0, current = 0;
    ASSERT_TRUE(GetUiService<UiBagServices>()->Weights(&maximum, &current));
    EXPECT_EQ(maximum, 100);
    EXPECT_EQ(current, 65);
    m.DeleteObject(own->handle);
    m.UpdateAll();
    own = nullptr;
    EXPECT_EQ(UiCountBagItem(800), 0);
    EXPECT_EQ(GetUiService<UiOwnCharacterServices>(), nullptr);
    EXPECT_EQ(GetUiService<UiBagServices>(), nullptr);
}

// A hit that sets the stun to 5: an attack asked for during the stun waits as the next action
// and runs on the tick on which the counter goes from 1 to 0; then it repeats every 20 ticks.
TEST_F(OwnCharacter, TheStunHoldsTheAttackUntilItEnds) {
    CCharObject* foe = Other(1000, 400);
    own->PlayHurt(3);
    ASSERT_EQ(own->stunCounter, 5);
    own->Update();  // 5 -> 4
    own->SetAction(1, foe->handle, 0);
    EXPECT_EQ(own->current.kind, 0);
    EXPECT_EQ(own->next.kind, 1);
    std::vector<int> walkTicks;
    for (int tick = 2; tick <= 70; ++tick) {
        const size_t before = link_.walks.size();
        own->Update();
        own->StopMove(false);
        if (link_.walks.size() != before) walkTicks.push_back(tick);
    }
    // Counter 4, 3, 2, 1 -> 0 on tick 5; then the countdown of 20 runs out on ticks 25, 45, 65.
    EXPECT_EQ(walkTicks, (std::vector<int>{5, 25, 45, 65}));
    EXPECT_EQ(own->current.kind, 1);
    EXPECT_EQ(own->next.kind, 0);
    // A target in the blocked pose, and then a missing target, clear the queue.
    m.DeleteObject(foe->handle);
    m.UpdateAll();
    for (int i = 0; i < 21; ++i) own->Update();
    EXPECT_EQ(own->current.kind, 0);
}

// Each kind's walks over 200 ticks: the repeat countdowns of the queue's table.
TEST_F(OwnCharacter, QueueTimelinesByKind) {
    MagicTableFixture magics;
    magics.Add(40).target = 1;
    ASSERT_TRUE(InputInit(nullptr, nullptr, 1));
    SetInputViewport(640, 480, 640, 480);
    struct Case {
        int kind;
        bool atPoint;
        std::vector<int> ticks;
    } const cases[] = {
        {1, false, {20, 40, 60, 80, 100, 120, 140, 160, 180, 200}},
        {2, true, {30, 60, 90, 120, 150, 180}},
        {3, false, {20, 40, 60, 80, 100, 120, 140, 160, 180, 200}},
        {4, false, {60, 120, 180}},
        {5, false, {30, 60, 90, 120, 150, 180}},
        {6, true, {}},
        {7, true, {60, 120, 180}},
    };
    CCharObject* far = Other(1000, 420);
    for (const Case& k : cases) {
        own->ClearActions();
        own->pendingMagic.magicId = 40;
        own->actionRange = 1;
        if (k.atPoint)
            own->SetActionAt(k.kind, 1000, 420, 0);
        else
            own->SetAction(k.kind, far->handle, 0);
        link_.walks.clear();
        std::vector<int> ticks;
        for (int tick = 1; tick <= 200; ++tick) {
            const size_t before = link_.walks.size();
            own->Update();
            if (link_.walks.size() != before) ticks.push_back(tick);
        }
        EXPECT_EQ(ticks, k.ticks) << "kind " << k.kind;
    }
    // The cast at a point runs once the countdown is zeroed (the end of a path) and is cleared.
    own->SetActionAt(6, 1000, 420, 0);
    own->ZeroActionCountdown();
    own->Update();
    EXPECT_EQ(own->current.kind, 0);
    InputShutdown();
}

// The motions set the stun counter to stun + 2: an own attack and cast hold the queue back too;
// a cast without stun leaves it.
TEST_F(OwnCharacter, AttacksAndCastsStunTheQueue) {
    CCharObject* foe = Other(1000, 400);
    own->PlayAttack(1, foe->handle, 4);
    EXPECT_EQ(own->stunCounter, 6);
    own->stunCounter = 0;
    own->PlayCast(foe->handle, 0, 0, 0, 1);
    EXPECT_EQ(own->stunCounter, 0);
    own->PlayCast(0, 900, 400, 1, 1);
    EXPECT_EQ(own->stunCounter, 3);
    own->SetAction(1, foe->handle, 0);
    EXPECT_EQ(own->next.kind, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(link_.walks.empty());
        own->Update();
    }
    ASSERT_EQ(link_.walks.size(), 1u);
    EXPECT_EQ(own->current.kind, 1);
    own->PlayAttack(1, foe->handle, INT32_MAX);
    EXPECT_EQ(own->stunCounter, INT32_MAX);
}

TEST_F(OwnCharacter, FollowingStopsForATargetWithTheFollowBit) {
    CCharObject* friendChar = Other(800, 400, 0x80000102);
    own->SetAction(3, friendChar->handle, 0);
    own->current.countdown = 0;
    own->Update();
    ASSERT_EQ(link_.walks.size(), 1u);
    EXPECT_EQ(link_.walks[0].toX, 800);
    friendChar->stateWord2 |= 0x40;
    own->current.countdown = 0;
    own->Update();
    EXPECT_EQ(own->current.kind, 0);
    EXPECT_EQ(link_.walks.size(), 1u);
}

// The walk toward the mouse against a Python model: near an edge the mouse point stands, a near
// point elsewhere is pushed out to 200 pixels and clamped.
TEST_F(OwnCharacter, WalkTowardTheMouseAgainstPython) {
    ASSERT_TRUE(InputInit(nullptr, nullptr, 1));
    SetInputViewport(640, 480, 640, 480);
    std::ostringstream cases;
    std::vector<std::vector<int>> got;
    uint32_t seed = 99;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    };
    for (int i = 0; i < 300; ++i) {
        const int ox = next(1280), oy = next(960);
        // Every other mouse point lies near the character (the view shows map x 0..639 and map
        // y 480..959).
        const int mx = i % 2 ? std::clamp(ox + next(301) - 150, 0, 639) : next(640);
        const int my = i % 2 ? std::clamp(959 - oy + next(301) - 150, 0, 479) : next(480);
        own->SetPosition(ox * kUnit, oy * kUnit);
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = mx, e.motion.y = my;
        InputHandleEvent(e);
        InputUpdate();
        int gx = 0, gy = 0;
        GetMousePos(&gx, &gy);
        ASSERT_EQ(gx, mx);
        own->SetActionAt(2, 0, 0, 0);
        own->current.countdown = 0;
        link_.walks.clear();
        own->Update();
        own->StopMove(false);
        ASSERT_EQ(link_.walks.size(), 1u);
        EXPECT_EQ(own->current.countdown, 30);
        got.push_back({link_.walks[0].toX, link_.walks[0].toY});
        cases << ox << " " << oy << " " << mx << " " << my << "\n";
    }
    const std::string script = R"(
import math, sys
W, H, hw, hh, vy = 1280, 960, 320, 240, 0
for line in sys.stdin:
    ox, oy, mx, my = map(int, line.split())
    tx, ty = mx, H - vy - my - 1
    dx, dy = tx - ox, ty - oy
    d2 = dx * dx + dy * dy
    if ox > hw and W - ox > hw and oy > hh and H - oy > hh and 0 < d2 < 40000:
        d = math.sqrt(d2)
        tx = ox + int(dx / d * 200); ty = oy + int(dy / d * 200)
        tx = min(max(tx, 0), W - 16); ty = min(max(ty, 0), H - 16)
        print(tx, ty, 1)
    else:
        print(tx, ty, 0)
)";
    std::string out;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", script}, &out, cases.str()), 0);
    std::istringstream in(out);
    int pushed = 0;
    for (const auto& g : got) {
        int x = 0, y = 0, p = 0;
        ASSERT_TRUE(in >> x >> y >> p);
        EXPECT_EQ(g[0], x);
        EXPECT_EQ(g[1], y);
        pushed += p;
    }
    EXPECT_GT(pushed, 5);
    EXPECT_LT(pushed, 295);
    InputShutdown();
}

TEST_F(OwnCharacter, UseMagicTargetRulesAndCosts) {
    MagicTableFixture magics;
    MagicDefine& self = magics.Add(10);
    self.target = 0, self.range = 7;
    MagicDefine& costly = magics.Add(11);
    costly.cost_mp = 50;
    MagicDefine& costlySp = magics.Add(12);
    costlySp.cost_sp = 50;
    MagicDefine& ground = magics.Add(13);
    ground.target = 3, ground.range = 2;
    CCharObject* foe = Other(1000, 400);
    own->status |= 0x80000000u;  // the own rules are skipped
    own->costPool1 = own->costPool2 = 10;
    own->status &= ~0x80000000u;
    EXPECT_FALSE(own->UseMagic(0, 0, 0, 0));
    EXPECT_FALSE(own->UseMagic(99, 0, 0, 0));
    EXPECT_FALSE(own->UseMagic(11, foe->handle, 0, 0));
    EXPECT_FALSE(own->UseMagic(12, foe->handle, 0, 0));
    EXPECT_EQ(link_.systemTexts, (std::vector<int>{489, 490}));
    own->status |= 0x80000000u;
    // Rule 0: on the own character at range 0 whatever the target given.
    EXPECT_TRUE(own->UseMagic(10, foe->handle, 0, 0));
    EXPECT_EQ(own->targetHandle, own->handle);
    EXPECT_EQ(own->pendingKind, 0);  // acted at once
    EXPECT_EQ(own->pendingMagic.target, own->handle);
    EXPECT_EQ(own->actionRange, 0);
    EXPECT_EQ(own->actionValue, 10);
    EXPECT_EQ(own->current.kind, 0);
    // A ground magic out of range walks and queues the cast at the point.
    EXPECT_TRUE(own->UseMagic(13, 0, 1000, 400));
    EXPECT_EQ(own->current.kind, 6);
    EXPECT_EQ(own->current.target, 1000);
    EXPECT_EQ(own->current.value, 400);
    ASSERT_FALSE(link_.walks.empty());
    EXPECT_EQ(link_.walks.back().toX, 1000 - 2 * 32);
    // While stunned a ground magic in range is queued too.
    own->stunCounter = 3;
    EXPECT_TRUE(own->UseMagic(13, 0, 410, 400));
    EXPECT_EQ(own->next.kind, 6);
}

TEST_F(OwnCharacter, MagicRulesOfTheOwnCharacter) {
    MagicTableFixture magics;
    ItemTableFixture items;
    items.AddItem(300, 9);
    items.AddItem(301, 20);
    MagicDefine& m = magics.Add(20);
    m.equip1 = 9;
    m.alignment = 2;
    m.rank = 40;
    own->SetMagicLearned(20, true);
    own->side = 2;
    own->attrCode51 = 40;
    struct Case {
        bool learned;
        int weaponSlot, weaponItem;
        uint32_t side;
        int32_t attr51;
        uint32_t status;
        int skip;
        bool expected;
    } const cases[] = {
        {true, 3, 300, 2, 40, 0, 0, true},   {false, 3, 300, 2, 40, 0, 0, false}, {true, 3, 301, 2, 40, 0, 0, false},
        {true, 4, 300, 2, 40, 0, 0, false},  {true, 3, 300, 3, 40, 0, 0, false},  {true, 3, 300, 2, 39, 0, 0, false},
        {false, 4, 301, 3, 0, 0x80000000u, 0, true}, {false, 4, 301, 3, 0, 0, 1, true},
    };
    for (const Case& k : cases) {
        own->items.DeleteAll();
        own->SetItemSlot(k.weaponSlot, k.weaponItem);
        own->SetMagicLearned(20, k.learned);
        own->side = k.side;
        own->attrCode51 = k.attr51;
        own->status = k.status;
        EXPECT_EQ(own->CanUseMagic(20, 0, k.skip), k.expected) << k.learned << " " << k.weaponSlot << " " << k.side;
    }
}

TEST_F(OwnCharacter, ItemLevelRequirementsOfBothSigns) {
    ItemTableFixture items;
    items.AddItem(400, 1).level = -30;
    items.AddItem(401, 1).level = 30;
    items.AddItem(402, 76).level = 5;
    items.AddItem(403, 1).sex = 2;
    for (int lv : {1, 29, 30, 31, 100}) {
        own->level = lv;
        EXPECT_EQ(own->CanUseItemMagic(400, 0), lv <= 30) << lv;
        EXPECT_EQ(own->CanUseItemMagic(401, 0), lv >= 30) << lv;
    }
    EXPECT_FALSE(own->CanUseItemMagic(402, 0));  // no pet
    link_.hasPet = true, link_.petValue = 30, link_.petLevel = 5;
    EXPECT_TRUE(own->CanUseItemMagic(402, 0));
    link_.petLevel = 4;
    EXPECT_FALSE(own->CanUseItemMagic(402, 0));
    own->SetSex(0);
    EXPECT_FALSE(own->CanUseItemMagic(403, 0));
    own->SetSex(1);
    EXPECT_TRUE(own->CanUseItemMagic(403, 0));
    EXPECT_FALSE(own->CanUseItemMagic(9999, 0));
}

TEST_F(OwnCharacter, WaypointsAddRemoveAndClear) {
    own->AddWaypoint(10, 20);
    own->AddWaypoint(30, 40);
    own->AddWaypoint(10, 20);
    EXPECT_FALSE(own->RemoveWaypoint(20, 10)) << "absent";
    EXPECT_TRUE(own->RemoveWaypoint(10, 20));
    ASSERT_EQ(own->waypoints.size(), 2u);
    EXPECT_EQ(own->waypoints[0].x, 30) << "the first equal point went";
    EXPECT_EQ(own->waypoints[1].x, 10);
    EXPECT_TRUE(own->RemoveWaypoint(10, 20));
    EXPECT_FALSE(own->RemoveWaypoint(10, 20));
    own->ClearWaypoints();
    EXPECT_TRUE(own->waypoints.empty());
    EXPECT_FALSE(own->RemoveWaypoint(30, 40));
}

TEST_F(OwnCharacter, PathPointsForTheWalkRequest) {
    stage_->SetCellFlags(15, 10, 1, 0);
    for (int r = 8; r <= 16; ++r) stage_->SetCellFlags(20, r, 1, 0);
    PathPoint16 points[CPlayerObject::kMaxPathPoints + 1] = {};
    const int n = own->GetPathPoints(900, 400, points);
    EXPECT_GT(n, 0);
    EXPECT_LE(n, CPlayerObject::kMaxPathPoints);
    EXPECT_EQ(own->pendingKind, 1);
    EXPECT_EQ(own->pendingCellX, 900);
    EXPECT_TRUE(own->Waypoints().empty());
    for (int i = 0; i < n; ++i) EXPECT_LT(points[i].x, 1280);
    own->SetPosition(-1000 * kUnit, -1000 * kUnit);
    EXPECT_EQ(own->GetPathPoints(900, 400, points), 0);
}

}  // namespace
