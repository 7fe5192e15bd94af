// The click on the map over objects under the mouse: the hover cursor and the hover target the
// scripts read (a target that left is none), an attack started on an enemy, and the pending
// cursor actions as one table (each mode clicked on the ground, a player, a party member and an
// NPC), with the item used on a cell behind a wall refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/stage/party/group_data.h"
#include "client/stage/stage_proc.h"
#include "client/ui/wnd/ui_input.h"
#include "client/world/chars/player_object.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/path/check_path.h"
#include "client/world/path/path_buffers.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/seam_recording.h"
#include "tests/support/test_support.h"

namespace stage_click_test {

constexpr uint32_t kOwnId = 20001;
constexpr int kCell = 32;
constexpr ClassCode kOtherPlayer = 0x80000102, kNpc = 0x80000202;

template <class Base>
class BoxObject : public Base {
public:
    bool HitTest(int px, int py) override {
        const int64_t ox = this->x >> 16, oy = this->y >> 16;
        return px >= ox - 10 && px <= ox + 10 && py >= oy && py <= oy + 40;
    }
};
std::unique_ptr<CSprite> MakeBoxChar() { return std::make_unique<BoxObject<CCharObject>>(); }

// The stage's link as a recording double: the calls of the features that the cursor actions
// reach are recorded; the proc's own link is put back afterwards.
class RecordingStageLink : public StageLink {
public:
#define STAGE_LINK_OP SEAM_RECORDING
#include "client/world/links/world_link_ops.def"
#undef STAGE_LINK_OP
};

class ClickInput : public UiInput {
public:
    bool pressed = false, menu = false;
    bool MouseIsPressed(int button) override { return (button == 0 && pressed) || (button == 1 && menu); }
    bool MouseIsDown(int button) override { return button == 0 && pressed; }
    bool MouseIsRepeat(int) override { return false; }
};
class NoKeys : public CommandKeyInput {
public:
    bool Down(int) override { return false; }
    bool Pressed(int) override { return false; }
    bool CancelPressed() override { return false; }
};

class StageClick : public testing::Test {
protected:
    void SetUp() override {
        testing_support::WriteFile(dir_ / "objects.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n");
        ASSERT_EQ(LoadThingsFile((dir_ / "objects.def").c_str()), 0);
        previousPlayer_ = RegisterSpriteClass(kOtherPlayer, MakeBoxChar);
        previousNpc_ = RegisterSpriteClass(kNpc, MakeBoxChar);
        ASSERT_TRUE(sprites.Init());
        proc().spriteManager_ = &sprites;
        proc().stage = std::make_unique<CStage>();
        proc().stage->CreateEmpty(20 * kCell, 15 * kCell);
        SetCurrentCheckPath(proc().stage.get());
        own = proc().GetOrCreatePlayerObject(kOwnId, true);
        ASSERT_NE(own, nullptr);
        sprites.mainPlayer = own->handle;
        proc().SetObjectCell(own, 2, 2, true);
        own->AsCharObject()->pairA = 1;
        previousInput_ = SetUiInput(&input);
        previousLink_ = GetStageLink();
        ASSERT_NE(previousLink_, nullptr);
    }
    void TearDown() override {
        SetStageLink(previousLink_);
        SetUiInput(previousInput_);
        SetCurrentCheckPath(nullptr);
        proc().stage.reset();
        proc().spriteManager_ = nullptr;
        sprites.DeleteAll();
        RegisterSpriteClass(kOtherPlayer, previousPlayer_);
        RegisterSpriteClass(kNpc, previousNpc_);
        FreeAllThings();
    }
    CStageProc& proc() { return h.stage(); }
    CCharObject* Place(ClassCode code, int cellX, int cellY, uint32_t serverId, const char* name) {
        CSprite* o = sprites.CreateBareObject(code, 0, 0, 0, 0, 0, kSpritePickable);
        auto* c = o ? o->AsCharObject() : nullptr;
        if (!c) return nullptr;
        c->SetPosition((cellX * kCell + 16) << 16, (cellY * kCell + 4) << 16);
        c->SetServerId(int32_t(serverId));
        sprites.RegisterServerId(serverId, c->handle);
        std::snprintf(c->name, sizeof c->name, "%s", name);
        return c;
    }
    // Clicks (or only hovers) the map point through the screen point the view shows it at.
    int ClickAt(int mapX, int mapY, bool press = true, CommandKeyInput* withKeys = nullptr) {
        const MapView v = proc().stage->View();
        input.pressed = press;
        NoKeys noKeys;
        CommandKeyInput& keys = withKeys ? *withKeys : noKeys;
        const int cursor = proc().OnStageClick(mapX - v.viewX, v.mapHeight - v.viewY - 1 + v.verticalOffset - mapY, keys);
        input.pressed = false;
        return cursor;
    }
    static int CellCentre(int cell) { return cell * kCell + 16; }

    testing_support::TempDir dir_;
    stage_test::StageHarness h;
    CSpriteManager sprites;
    ClickInput input;
    CSprite* own = nullptr;
    UiInput* previousInput_ = nullptr;
    StageLink* previousLink_ = nullptr;
    SpriteFactory previousPlayer_ = nullptr, previousNpc_ = nullptr;
};

TEST_F(StageClick, TheHoverTargetIsTheObjectUnderTheMouseAndNoneOnceItLeft) {
    CCharObject* enemy = Place(kNpc, 8, 5, 501, "slime");
    enemy->pairA = 2;
    EXPECT_EQ(ClickAt(CellCentre(8), 5 * kCell + 20, false), 14) << "the attack cursor";
    EXPECT_EQ(proc().hoverTarget, enemy->handle);
    EXPECT_EQ(previousLink_->MouseOverObject(), enemy->handle);
    sprites.DeleteObject(enemy->handle);
    sprites.UpdateAll();
    EXPECT_EQ(previousLink_->MouseOverObject(), 0u) << "a target that left is none";
    EXPECT_EQ(ClickAt(CellCentre(8), 5 * kCell + 20, false), 1);
    EXPECT_EQ(proc().hoverTarget, 0u);
}

TEST_F(StageClick, AClickOnAnEnemyAttacksItInsteadOfWalking) {
    CCharObject* enemy = Place(kNpc, 9, 2, 502, "slime");
    enemy->pairA = 2;
    ClickAt(CellCentre(9), 2 * kCell + 20);
    auto* player = dynamic_cast<CPlayerObject*>(own);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->pendingMagic.kind, 3);
    EXPECT_EQ(player->pendingMagic.target, enemy->handle);
    EXPECT_EQ(sprites.GetObject(proc().walkTargetMarker), nullptr) << "no walk to the ground";
}

TEST_F(StageClick, PendingCursorActionsOnEachKindOfTarget) {
    Place(kOtherPlayer, 6, 2, 601, "Stranger");
    Place(kOtherPlayer, 8, 2, 602, "Friend");
    CCharObject* npc = Place(kNpc, 10, 2, 603, "Keeper");
    (void)npc;
    StagePartyMember member;
    member.present = true;
    member.serverId = 602;
    member.characterId = 77002;
    std::snprintf(member.name, sizeof member.name, "Friend");
    ASSERT_TRUE(proc().Party().List().AddMember(member));
    // A wall between the own cell (2, 2) and cell (5, 8).
    for (int row = 0; row < 15; ++row) proc().stage->SetCellFlags(4, row, 1, 0);
    proc().SetTargetingItemSlot(21);
    struct Target {
        const char* name;
        int x, y;
    };
    const Target targets[] = {
        {"ground", CellCentre(13), 9 * kCell + 5},
        {"player", CellCentre(6), 2 * kCell + 20},
        {"member", CellCentre(8), 2 * kCell + 20},
        {"npc", CellCentre(10), 2 * kCell + 20},
    };
    struct Row {
        int mode;
        const char* expected[4];  // the recorded calls for the ground, the player, the member, the NPC
    };
    const Row rows[] = {
        {1, {"", "SendGroupInvite(Stranger,0)", "SendGroupInvite(Friend,0)", ""}},
        {2, {"", "", "SendGroupCommand(3,77002)", ""}},
        {3, {"", "", "SendGroupCommand(2,77002)", ""}},
        {9, {"", "", "", ""}},  // the trade invitation's sender belongs to the trade feature
        {24, {"", "SendUseItem(21,601)", "SendUseItem(21,602)", ""}},
        {32, {"", "", "", "SendUseItem(21,603)"}},
        // The cell (13, 9) lies behind the wall.
        {25, {"ShowSystemTextById(1931)", "ShowSystemTextById(1931)", "ShowSystemTextById(1931)", "ShowSystemTextById(1931)"}},
        // Nothing under the mouse turns mode 34 back to 33, which needs a catchable target.
        {34, {"", "ShowSystemTextById(2733)", "ShowSystemTextById(2733)", "ShowSystemTextById(2733)"}},
        {35, {"", "ShowSystemTextById(2733)", "ShowSystemTextById(2733)", "ShowSystemTextById(2733)"}},
    };
    RecordingStageLink recorder;
    SetStageLink(&recorder);
    for (const Row& row : rows) {
        for (size_t t = 0; t < std::size(targets); ++t) {
            SCOPED_TRACE(testing::Message() << "mode " << row.mode << " on " << targets[t].name);
            seam_test::SeamCalls().clear();
            proc().cursorMode = row.mode;
            ClickAt(targets[t].x, targets[t].y);
            std::string calls;
            for (const seam_test::SeamCall& c : seam_test::SeamCalls()) {
                if (c.name != "SendGroupInvite" && c.name != "SendGroupCommand" && c.name != "SendUseItem" &&
                    c.name != "ShowSystemTextById")
                    continue;
                calls += c.name + "(";
                for (size_t i = 0; i < c.args.size(); ++i) calls += (i ? "," : "") + c.args[i];
                calls += ")";
            }
            EXPECT_EQ(calls, row.expected[t]);
            EXPECT_EQ(proc().cursorMode, 0) << "the action is cleared whether it acted or not";
        }
    }
    // On this side of the wall the item goes to the cell: its column high, its row low.
    seam_test::SeamCalls().clear();
    proc().cursorMode = 25;
    ClickAt(CellCentre(3), 7 * kCell + 5);
    const auto used = seam_test::SeamCallsOf("SendUseItem");
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0].args, (std::vector<std::string>{"21", std::to_string(3 << 16 | 7)}));
    EXPECT_TRUE(seam_test::SeamCallsOf("ShowSystemTextById").empty());
}

}  // namespace stage_click_test

namespace stage_click_test {

// The menu button on another player opens its chat options and shows it in the target window; on
// an NPC or the ground it opens neither. The hover plate follows the object under the mouse each
// update unless hovering is suspended.
TEST_F(StageClick, TheMenuButtonOpensAnotherPlayersChatOptionsAndTheHoverPlateFollowsTheMouse) {
    CCharObject* player = Place(kOtherPlayer, 6, 2, 601, "Stranger");
    CCharObject* npc = Place(kNpc, 10, 2, 603, "Keeper");
    stage_test::RecordingSeams seams;
    const std::string p = std::to_string(player->handle), n = std::to_string(npc->handle);
    struct Case {
        int mapX;
        bool suspended;
        std::vector<stage_test::SeamCall> calls;
    };
    const Case cases[] = {
        {CellCentre(6), false,
         {{"UpdateHoverPlate", {p}}, {"OpenChatOptionForChar", {p, "false"}}, {"UpdateNpcInfoWnd", {p}}}},
        {CellCentre(10), false, {{"UpdateHoverPlate", {n}}}},
        {CellCentre(14), false, {{"UpdateHoverPlate", {"0"}}}},
        {CellCentre(6), true, {{"OpenChatOptionForChar", {p, "false"}}, {"UpdateNpcInfoWnd", {p}}}},
    };
    proc().partyHpBarsMade = true;
    for (const Case& c : cases) {
        stage_test::SeamCalls().clear();
        proc().hoverSuspended = c.suspended;
        input.menu = true;
        ClickAt(c.mapX, 2 * kCell + 20, false);
        input.menu = false;
        EXPECT_EQ(stage_test::SeamCalls(), c.calls) << c.mapX << (c.suspended ? " suspended" : "");
    }
    EXPECT_EQ(sprites.GetObject(proc().walkTargetMarker), nullptr) << "the menu button walks nowhere";
}

// A held pad binding (3, 27 or 28) clicks without a mouse button: with an armed cursor action it
// runs the action; over an object with no hover window open it acts as the move button (another
// player: a walk to the point); over the ground it does nothing. The first two set the pad-pick
// flag.
TEST_F(StageClick, AHeldPadBindingRunsTheArmedActionOrClicksThePickedObject) {
    Place(kOtherPlayer, 6, 2, 601, "Stranger");
    class PadKeys : public NoKeys {
    public:
        int held = 0;
        bool PadDown(int binding) override { return binding == held; }
    };
    struct Case {
        int binding, armedMode, mapX;
        bool padPick, walks;
    };
    const Case cases[] = {
        {3, 9, CellCentre(14), true, false},
        {28, 0, CellCentre(6), true, true},
        {27, 0, CellCentre(6), true, true},
        {27, 0, CellCentre(14), false, false},
        {5, 0, CellCentre(6), false, false},
    };
    auto* player = dynamic_cast<CPlayerObject*>(own);
    ASSERT_NE(player, nullptr);
    InitPathBuffers();
    proc().partyHpBarsMade = true;
    for (const Case& c : cases) {
        PadKeys keys;
        keys.held = c.binding;
        proc().padPick = false;
        proc().cursorMode = c.armedMode;
        player->ClearWaypoints();
        ClickAt(c.mapX, 2 * kCell + 20, false, &keys);
        EXPECT_EQ(proc().cursorMode, 0) << "binding " << c.binding << " at " << c.mapX;
        EXPECT_EQ(proc().padPick, c.padPick) << "binding " << c.binding << " at " << c.mapX;
        EXPECT_EQ(!player->waypoints.empty(), c.walks) << "binding " << c.binding << " at " << c.mapX;
        if (c.walks && !player->waypoints.empty()) {
            EXPECT_EQ(player->waypoints.back().x, c.mapX);
        }
    }
}

// The first click update after entering a map makes the party HP bars when their option is on,
// once.
TEST_F(StageClick, TheFirstUpdateAfterEnteringMakesThePartyHpBarsOnce) {
    stage_test::RecordingSeams seams;
    for (bool option : {false, true}) {
        stage_test::SeamCalls().clear();
        proc().Party().SetHpBarsOption(option);
        proc().partyHpBarsMade = false;
        ClickAt(CellCentre(14), 2 * kCell + 20, false);
        ClickAt(CellCentre(14), 2 * kCell + 20, false);
        EXPECT_EQ(stage_test::SeamCallsOf("ShowPartyHpBars").size(), option ? 1u : 0u) << option;
    }
}

}  // namespace stage_click_test
