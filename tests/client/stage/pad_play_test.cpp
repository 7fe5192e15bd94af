// Game-pad play in the game world: the pad's bindings pressed on SDL's virtual joystick reach the
// stage through the pad control (only the first binding pressed acts in a tick), and the target
// cycles step through the objects on screen by their x position, wrapping around.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/chars/char_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/class_codes.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/render/render_state.h"
#include "tests/client/app/virtual_pad_fixture.h"
#include "tests/client/stage/support/stage_harness.h"

namespace pad_play_test {

// The pad commands under test, each on a button of its own of the game-world binding table.
// (The virtual joystick has eight buttons.)
constexpr int kPadCommands[] = {0, 2, 8, 15, 25, 26, 27, 29};

constexpr char kPadRecorder[] =
    "CALLS = '' "
    "function ShowHideCommand(v) CALLS = CALLS .. 'C' .. v .. ' ' end "
    "function CreateSystemWnd() CALLS = CALLS .. 'S ' end";

class PadPlay : public VirtualPadTest {
protected:
    void SetUp() override {
        VirtualPadTest::SetUp();
        InputResetDevice(device_);
        PadBindingTables tables;
        for (size_t b = 0; b < std::size(kPadCommands); ++b) {
            InputAddKey(device_, int(b));  // slot b is button b
            tables[0][size_t(kPadCommands[b])] = {-1, int(b)};
        }
        CreatePadControl(device_, nullptr, &tables);
        GetPadControl()->SetUiMode(false);
        ASSERT_TRUE(InitWindowLua(&h_.wnd));
        ASSERT_TRUE(GetLuaObj()->RunBuffer(kPadRecorder, sizeof kPadRecorder - 1, "pad"));
        ASSERT_TRUE(sprites_.Init());
        h_.stage().spriteManager_ = &sprites_;
        own_ = sprites_.CreateBareObject(class_code::kOwnPlayer, 0, 0, 0, 0, 0);
        ASSERT_NE(own_, nullptr);
        sprites_.mainPlayer = own_->handle;
    }
    void TearDown() override {
        h_.stage().spriteManager_ = nullptr;
        sprites_.DeleteAll();
        h_.wnd.DestroyAllWindows();
        DestroyWindowLua();
        VirtualPadTest::TearDown();
    }
    // Presses the buttons of the commands together in one tick, lets the stage read the pad, and
    // releases them again.
    void PressCommands(const std::set<int>& commands) {
        for (size_t b = 0; b < std::size(kPadCommands); ++b)
            if (commands.count(kPadCommands[b])) SDL_JoystickSetVirtualButton(stick_, int(b), SDL_PRESSED);
        Tick();
        h_.stage().OnPadCommand();
        for (size_t b = 0; b < std::size(kPadCommands); ++b) SDL_JoystickSetVirtualButton(stick_, int(b), SDL_RELEASED);
        Tick();
    }

    stage_test::StageHarness h_;
    CSpriteManager sprites_;
    CSprite* own_ = nullptr;
};

}  // namespace pad_play_test

using namespace pad_play_test;

// Each binding's action, in ticks one after the other: quick commands of the page (slots 0 and
// 7), the quick-slot cursor forwards and backwards (wrapping) with the command under it, sitting
// down, the cancel key and the closing binding; two bindings pressed in one
// tick: only the first in the table's order acts.
TEST_F(PadPlay, EachBindingActsAndOnlyTheFirstPressedInATick) {
    GetLua().SetGlobalInt("QUICK_COMMAND_PAGE", 1);
    for (int slot = 0; slot < 12; ++slot) ASSERT_TRUE(h_.stage().SetQuickCommand(1, slot, 3, 100 + slot, false));
    std::snprintf(own_->actionName, sizeof own_->actionName, "%s", "wait");
    stage_test::RecordingSeams seams;
    stage_test::RequestCapture requests;
    // Requests as "id:command,value", Lua calls as the recorder writes them, the top windows the
    // stage asked to close, and the quick-slot cursor.
    auto happened = [&] {
        std::string out;
        for (const auto& f : requests.frames())
            out += std::to_string(f.at(2)) + ":" + std::to_string(f.at(4)) + "," + std::to_string(f.at(5)) + " ";
        requests.clear();
        out += stage_test::TakeLuaText("CALLS");
        for (const stage_test::SeamCall& c : stage_test::SeamCalls())
            if (c.name == "CloseTopWindow") out += "close ";
        stage_test::SeamCalls().clear();
        return out + "cursor " + std::to_string(h_.stage().quickSlotCursor);
    };
    struct Case {
        const char* what;
        std::set<int> commands;
        int cursorMode;
        std::string after;
    };
    const Case cases[] = {
        {"quick command of slot 0", {8}, 0, "22:1,100 cursor 0"},
        {"quick command of slot 7", {15}, 0, "22:1,107 cursor 0"},
        {"the cursor forwards", {25}, 0, "cursor 1"},
        {"the command under the cursor", {27}, 0, "22:1,101 cursor 1"},
        {"the cursor backwards", {26}, 0, "cursor 0"},
        {"backwards before 0 is 11", {26}, 0, "cursor 11"},
        {"the command of slot 11", {27}, 0, "22:1,111 cursor 11"},
        {"forwards after 11 is 0", {25}, 0, "cursor 0"},
        {"sit down while waiting", {2}, 0, "22:4,0 cursor 0"},
        {"the cancel key: the command bar", {0}, 0, "C1 close cursor 0"},
        {"closing clears an armed cursor first", {29}, 9, "cursor 0"},
        {"closing without a cursor closes the top window", {29}, 0, "close cursor 0"},
        {"the cancel key comes before a quick command", {8, 0}, 0, "C1 close cursor 0"},
        {"the cursor comes before a quick command", {8, 25}, 0, "cursor 1"},
        {"closing comes before a quick command", {15, 29}, 0, "close cursor 1"},
    };
    for (const Case& c : cases) {
        h_.stage().cursorMode = c.cursorMode;
        PressCommands(c.commands);
        EXPECT_EQ(happened(), c.after) << c.what;
        if (c.cursorMode) EXPECT_EQ(h_.stage().cursorMode, 0) << c.what;
    }
    // A held button acts once: the binding is a press, not a hold.
    SDL_JoystickSetVirtualButton(stick_, 2, SDL_PRESSED);  // command 8
    Tick();
    h_.stage().OnPadCommand();
    Tick();
    h_.stage().OnPadCommand();
    EXPECT_EQ(happened(), "22:1,100 cursor 1");
    // The command under the cursor waits while the map click was used this tick.
    h_.stage().clickConsumed = true;
    PressCommands({27});
    EXPECT_EQ(happened(), "cursor 1");
}

namespace pad_play_test {

// Objects on the map around the own character for the target cycles, on a 1280-pixel-wide view.
class TargetCycle : public testing::Test {
protected:
    void SetUp() override {
        savedWidth_ = g_render.screenWidth;
        savedHeight_ = g_render.screenHeight;
        g_render.screenWidth = 1280;
        g_render.screenHeight = 720;
        ASSERT_TRUE(sprites_.Init());
        h_.stage().spriteManager_ = &sprites_;
        h_.stage().stage = std::make_unique<CStage>();
        h_.stage().stage->CreateEmpty(60 * 32, 30 * 32);
        own_ = Make(class_code::kOwnPlayer, 600, 1, 0);
        sprites_.mainPlayer = own_->handle;
    }
    void TearDown() override {
        h_.stage().spriteManager_ = nullptr;
        h_.stage().stage.reset();
        sprites_.DeleteAll();
        g_render.screenWidth = savedWidth_;
        g_render.screenHeight = savedHeight_;
    }
    // A character at map x (y 500: inside the view) of side 1 (the own side) or 2 (an enemy),
    // known by a server id.
    CCharObject* Make(uint32_t code, int x, int side, uint32_t serverId) {
        CSprite* o = sprites_.CreateBareObject(code, 0, x << 16, 500 << 16, 0, 0);
        EXPECT_NE(o, nullptr);
        CCharObject* c = o ? o->AsCharObject() : nullptr;
        EXPECT_NE(c, nullptr);
        if (!c) return nullptr;
        c->pairA = side;
        if (serverId) sprites_.RegisterServerId(serverId, o->handle);
        return c;
    }

    stage_test::StageHarness h_;
    CSpriteManager sprites_;
    CCharObject* own_ = nullptr;
    int savedWidth_ = 0, savedHeight_ = 0;
};

}  // namespace pad_play_test

// The enemies on screen in x order, whatever their server ids: forwards from the own character
// the first right of it, then on, from the rightmost to the leftmost; backwards the other way.
// A friendly NPC, a dead enemy and enemies outside the band of the view (x below 32 or above
// 1280 - 33) are not chosen. A target chosen otherwise is where the next step starts.
TEST_F(TargetCycle, TheEnemyCycleWrapsFromTheRightmostToTheLeftmost) {
    CCharObject* e300 = Make(class_code::kNpc, 300, 2, 9003);
    CCharObject* e900 = Make(class_code::kNpc, 900, 2, 9001);
    CCharObject* e100 = Make(class_code::kNpc, 100, 2, 9002);
    Make(class_code::kNpc, 700, 1, 9004);                       // friendly
    Make(class_code::kNpc, 20, 2, 9005);                        // left of the band
    Make(class_code::kNpc, 1250, 2, 9006);                      // right of the band
    Make(class_code::kNpc, 800, 2, 9007)->specialPose = 7;      // dead
    CStageProc& proc = h_.stage();
    struct Step {
        int direction;
        CCharObject* target;
    };
    const Step steps[] = {{1, e900}, {1, e100}, {1, e300}, {1, e900}, {-1, e300}, {-1, e100}, {-1, e900}};
    for (const Step& s : steps) {
        proc.PadTargets().CycleEnemy(s.direction);
        EXPECT_EQ(proc.currentTarget, s.target->handle) << "to x " << (s.target->x >> 16);
    }
    // Backwards with nothing remembered: the first enemy left of the own character.
    proc.PadTargets().Forget();
    proc.currentTarget = 0;
    proc.PadTargets().CycleEnemy(-1);
    EXPECT_EQ(proc.currentTarget, e300->handle);
    // The target the player chose by a click: the cycle goes on from it.
    proc.currentTarget = e100->handle;
    proc.PadTargets().CycleEnemy(1);
    EXPECT_EQ(proc.currentTarget, e300->handle);
    // The remembered enemy walked off screen: forgotten, the own character is the reference again.
    e300->x = 1260 << 16;
    proc.PadTargets().CycleEnemy(1);
    EXPECT_EQ(proc.currentTarget, e900->handle);
}

// The other cycles choose by their filters: NPCs and objects that are no enemies, other players
// that are no enemies, and the party cycle over the own character and the current target.
TEST_F(TargetCycle, EachCycleChoosesByItsFilter) {
    CCharObject* enemy = Make(class_code::kNpc, 650, 2, 9101);
    CCharObject* npc = Make(class_code::kNpc, 700, 1, 9102);
    CCharObject* player = Make(class_code::kOtherPlayer, 750, 1, 9103);
    Make(class_code::kOtherPlayer, 800, 2, 9104);  // an enemy player
    CStageProc& proc = h_.stage();
    proc.PadTargets().CycleObject(1);
    EXPECT_EQ(proc.currentTarget, npc->handle);
    proc.PadTargets().CycleObject(1);
    EXPECT_EQ(proc.currentTarget, npc->handle) << "the only one";
    proc.PadTargets().CycleFriend(1);
    EXPECT_EQ(proc.currentTarget, player->handle);
    proc.currentTarget = enemy->handle;
    proc.PadTargets().CycleParty(1);
    EXPECT_EQ(proc.currentTarget, own_->handle) << "from the enemy at 650 back to the own character at 600";
    proc.PadTargets().CycleParty(1);
    EXPECT_EQ(proc.currentTarget, own_->handle) << "the set is the own character and the current target";
}
