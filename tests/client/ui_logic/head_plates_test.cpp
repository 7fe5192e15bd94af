// The plates over map objects and the target window: the hover rest of 10 frames, the target's
// HP poll (command 12 every 90 ticks, checked by the local server's decoder), the target that
// leaves between two polls, the window's place, the level colours and the class icons, the plates
// of every class the hover opens, the title windows and invitation bubbles, the crown plates, the
// player plate's face and guild pictures (an unsafe guild name loads nothing).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/settings/login_state.h"
#include "client/data/tables/achievement_tables.h"
#include "client/stage/attached_wnds.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/plates/plate_rules.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/class_codes.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

namespace head_plates_test {

using window_logic_test::WindowLogicHarness;

// The plates' windows, each with the controls the plate fills; the five name colours.
const char kPlateWindows[] = R"(
<window id="509" class="1" style="1" range="0,0,160,40"><child>510</child><child>511</child><child>512</child></window>
<window id="510" class="2" style="1" range="20,2,100,12"/>
<window id="511" class="7" style="1" range="20,20,100,8"/>
<window id="512" class="2" style="1" range="2,2,16,16"/>
<window id="947" class="1" style="1" range="0,0,160,40"><child>948</child><child>949</child></window>
<window id="948" class="2" style="1" range="20,2,100,12"/>
<window id="949" class="2" style="1" range="2,2,16,16"/>
<window id="520" class="1" style="1" range="0,0,80,30"><child>521</child><child>522</child><child>28019</child></window>
<window id="521" class="2" style="1" range="0,0,80,12"/>
<window id="522" class="2" style="1" range="0,14,12,12"/>
<window id="28019" class="7" style="1" range="14,20,60,6"/>
<window id="13004" class="1" style="1" range="0,0,90,20"><child>13007</child></window>
<window id="13005" class="1" style="1" range="0,0,90,33"><child>13007</child><child>13008</child></window>
<window id="13006" class="1" style="1" range="0,0,90,46"><child>13007</child><child>13008</child><child>13009</child></window>
<window id="13007" class="2" style="1" range="30,2,60,12"/>
<window id="13008" class="2" style="1" range="30,16,60,12"/>
<window id="13009" class="2" style="1" range="30,30,60,12"/>
<window id="13010" class="1" style="1" range="0,0,24,24"><child>13011</child></window>
<window id="13011" class="2" style="1" range="0,0,24,24"/>
<window id="684" class="1" style="1" range="0,0,70,16"><child>685</child></window>
<window id="685" class="2" style="1" range="0,0,70,16"/>
<window id="12250" class="1" style="1" range="0,0,90,30"><child>12251</child><child>12253</child></window>
<window id="12251" class="2" style="1" range="0,0,90,12"/>
<window id="12253" class="7" style="1" range="0,14,90,6"/>
<window id="90" class="2" style="1" range="0,0,80,12"/>
<window id="13250" class="1" style="1" range="0,0,40,6"><child>13251</child></window>
<window id="13251" class="7" style="1" range="0,0,36,5"/>
<window id="304" class="1" style="1" range="0,0,120,30"><child>305</child></window>
<window id="305" class="2" style="1" range="0,0,120,30"/>
<window id="650" class="1" style="1" range="0,0,120,30"><child>651</child></window>
<window id="651" class="2" style="1" range="0,0,120,30"/>
<window id="273" class="1" style="1" range="0,0,120,30"><child>274</child></window>
<window id="274" class="2" style="1" range="0,0,120,30"/>
<window id="13015" class="1" style="1" range="0,0,60,20"><child>13016</child></window>
<window id="13016" class="2" style="1" range="0,0,60,20"/>
<window id="13252" class="1" style="1" range="0,0,60,20"><child>13016</child></window>
<window id="3648" class="1" style="1" range="0,0,60,20"><child>3649</child><child>3650</child></window>
<window id="3649" class="2" style="1" range="0,0,60,12"/>
<window id="3650" class="2" style="1" range="0,12,60,8"/>
<window id="3776" class="1" style="1" range="0,0,60,20"><child>3777</child><child>3778</child></window>
<window id="3777" class="2" style="1" range="0,0,60,12"/>
<window id="3778" class="2" style="1" range="0,12,60,8"/>
<window id="27656" class="1" style="1" range="0,0,60,20"><child>27657</child><child>27658</child></window>
<window id="27657" class="2" style="1" range="0,0,60,12"/>
<window id="27658" class="2" style="1" range="0,12,60,8"/>
<color id="510" normal="255,0,0,255"/>
<color id="511" normal="255,128,0,255"/>
<color id="512" normal="255,255,255,255"/>
<color id="513" normal="0,255,0,255"/>
<color id="514" normal="128,128,128,255"/>
)";

// These are server ids, the numbers that requests and title windows carry. The plate and target
// calls take the client's own object->handle instead, so a test that mixes the two looks up the
// wrong object.
constexpr uint32_t kOwnId = 1001, kSlimeId = 20001, kMerchantId = 20002, kOtherId = 1002;

class PlateWindows : public testing::Test {
protected:
    // The window definitions go in before anything can open a plate. The ASSERTs end the setup at
    // once, because the lines after them dereference own.
    void SetUp() override {
        ASSERT_TRUE(h.LoadWindows(kPlateWindows));
        own = h.EnterOwnCharacter(kOwnId, "Hero");
        ASSERT_NE(own, nullptr);
        own->level = 12;
        own->pairC = 1;  // the player's camp: camp 2 is its enemy
        // Camp 2 against the player's camp 1 makes the slime hostile, which is what lets it have a
        // target window. The merchant's camp is left as created, and the tests count on it having
        // no enmity with the player.
        slime = Spawn(class_code::kNpc, kSlimeId, "Slime", 1);
        slime->pairC = 2;
        merchant = Spawn(class_code::kNpc, kMerchantId, "Merchant", 12);
        // Bit 0 of this word keeps the merchant's plate open: its record has lifetime -1 where the
        // slime's has 120.
        merchant->stateWord1 = 1;
    }
    // Creates a character directly in the sprite list and gives it the server id, name and level
    // the plates read. A failed cast is reported with EXPECT and returned as nullptr, since a
    // gtest ASSERT cannot be used in a function that returns a value.
    CCharObject* Spawn(uint32_t classCode, uint32_t serverId, const char* name, int level) {
        auto* ch = dynamic_cast<CCharObject*>(h.sprites().CreateBareObject(classCode, 0, 400 << 16, 300 << 16, 0, 0));
        EXPECT_NE(ch, nullptr) << std::hex << classCode;
        if (!ch) return nullptr;
        ch->SetServerId(int32_t(serverId));
        std::snprintf(ch->name, sizeof ch->name, "%s", name);
        ch->level = level;
        return ch;
    }
    // Goes from slot and object to the attached handle, then from the handle to the live window. A
    // null object, an empty slot and a handle whose window has closed all come back as nullptr, so
    // a test can ask without checking first.
    CWndBase* Attached(int slot, CSprite* object) {
        return object ? h.ui().Wnd().GetWnd(h.stage().GetObjectAttachedWnd(slot, object->handle)) : nullptr;
    }
    // Gives the stage's own record, with the offsets and lifetime that the window itself does not
    // show. The object is dereferenced unchecked, so callers first assert that Attached found a
    // window.
    const AttachedWnd* Record(int slot, CSprite* object) { return h.stage().attachedWnds.Find(slot, object->handle); }

    // The harness is declared first, so it outlives the three pointers below it. The fixture does
    // not own those objects and never deletes them; a test that removes one through the sprite
    // list sets its pointer to nullptr.
    WindowLogicHarness h;
    CPlayerObject* own = nullptr;
    CCharObject* slime = nullptr;
    CCharObject* merchant = nullptr;
};

// ---- the hover rest ----

TEST_F(PlateWindows, AnNpcUnderTheCursorGetsItsPlateOnTheTenthFrameAndAgainAfterLeavingToEmptyGround) {
    StageWindowUi& side = h.side();
    // Each call stands for one frame with the cursor on the object. Nine calls are one short of
    // the rest, so the single call after the check is the one that must open the plate.
    for (int frame = 1; frame <= 9; ++frame) side.UpdateHoverPlate(merchant->handle);
    EXPECT_EQ(Attached(kSlotNamePlate, merchant), nullptr) << "nine frames open nothing";
    side.UpdateHoverPlate(merchant->handle);
    CWndBase* plate = Attached(kSlotNamePlate, merchant);
    ASSERT_NE(plate, nullptr) << "the tenth frame";
    EXPECT_EQ(plate->definitionId, 520);
    EXPECT_EQ(h.stage().hoverPlateWnd, plate->handle);
    const WndHandle first = plate->handle;
    // These are 35 more frames on the same object, enough for three further rests of ten. An
    // unchanged handle shows that the count does not start over while the cursor stays.
    for (int frame = 11; frame <= 45; ++frame) side.UpdateHoverPlate(merchant->handle);
    EXPECT_EQ(h.stage().GetObjectAttachedWnd(kSlotNamePlate, merchant->handle), first) << "resting on opens no second plate";
    // Handle 0 means empty ground. It restarts the rest but does not close the plate: the first
    // handle is still attached after nine more frames, and the tenth replaces it.
    side.UpdateHoverPlate(0);
    for (int frame = 1; frame <= 9; ++frame) side.UpdateHoverPlate(merchant->handle);
    EXPECT_EQ(h.stage().GetObjectAttachedWnd(kSlotNamePlate, merchant->handle), first);
    side.UpdateHoverPlate(merchant->handle);
    const WndHandle again = h.stage().GetObjectAttachedWnd(kSlotNamePlate, merchant->handle);
    EXPECT_NE(again, first) << "back from empty ground: a new plate after 10 more frames";
    EXPECT_NE(h.ui().Wnd().GetWnd(again), nullptr);
    EXPECT_EQ(h.ui().Wnd().GetWnd(first), nullptr) << "the old plate was replaced";
}

// ---- the target window ----

CWndBase* TargetWnd(WindowLogicHarness& h) {
    // The script global holds the handle of the open target window, with 0 for none. It is read
    // afresh on each call, because a later target call can close the window or build another one.
    const uint32_t handle = GetLua().GetGlobalNumber("WND_NPCINFO");
    return handle ? h.ui().Wnd().GetWnd(handle) : nullptr;
}

// Builds the nine bytes expected for one HP question: five fixed bytes, the fifth being the
// command 12, then the server id with its low byte first. For 20001, which is 0x4E21, the last
// four are 33, 78, 0 and 0.
std::vector<uint8_t> Command12(uint32_t serverId) {
    return {7, 0, 22, 0, 12, uint8_t(serverId), uint8_t(serverId >> 8), uint8_t(serverId >> 16), uint8_t(serverId >> 24)};
}

// Follows one target through its whole poll: the question at opening, the answer, the 90 tick
// interval, a repeated target call and the stop at 0 HP. The tick counts build on each other, so
// an extra StepHeadPlates anywhere moves every later expectation.
TEST_F(PlateWindows, ANewMonsterTargetShowsZeroUntilTheAnswerAndIsAskedAgainEvery90Ticks) {
    stage_test::RequestCapture capture;
    StageWindowUi& side = h.side();
    side.UpdateNpcInfoWnd(slime->handle);
    CWndBase* wnd = TargetWnd(h);
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->definitionId, 509);
    auto* bar = dynamic_cast<CWndProgress*>(h.Child(wnd, 511));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value, 0u) << "a new target starts at 0";
    EXPECT_EQ(bar->maximum, 100u);
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(wnd, 510)), "Slime");
    EXPECT_EQ(side.NpcInfoTarget(), slime->handle);
    // The first question goes out with the target call itself, before any tick has run. That
    // explains the bar's 0 out of 100: it is a placeholder until the answer arrives.
    EXPECT_EQ(capture.frames(), (std::vector<std::vector<uint8_t>>{Command12(kSlimeId)}));
    // The server's answer: the slime's HP as an attribute.
    h.stage().Attributes().OnAttrHp(slime, 60);
    // The new HP reaches the bar in two moves, the plate step and then the bar's own Process. This
    // step is also tick 1 of the interval, which is why the loop below starts at 2: 1 + 88 makes
    // 89 ticks, and the next one asks again.
    side.StepHeadPlates();
    bar->Process();
    EXPECT_EQ(bar->value, 60u);
    for (int tick = 2; tick < 90; ++tick) side.StepHeadPlates();
    EXPECT_EQ(capture.frames().size(), 1u) << "89 ticks";
    side.StepHeadPlates();
    ASSERT_EQ(capture.frames().size(), 2u) << "the 90th tick";
    EXPECT_EQ(capture.frames()[1], Command12(kSlimeId));
    // The same target again keeps its value and asks nothing at once.
    side.UpdateNpcInfoWnd(slime->handle);
    // The bar is looked up again because the call may have rebuilt the window, and the old pointer
    // would then refer to a destroyed control.
    bar = dynamic_cast<CWndProgress*>(h.Child(TargetWnd(h), 511));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value, 60u);
    // Two questions were out before the repeated call, and a full interval adds one. A total of 3
    // therefore also proves that the call itself sent nothing.
    for (int tick = 0; tick < 90; ++tick) side.StepHeadPlates();
    EXPECT_EQ(capture.frames().size(), 3u);
    // At 0 HP the poll asks no more, and the window stays.
    h.stage().Attributes().OnAttrHp(slime, 0);
    // 180 ticks are two whole intervals, so a poll that was still running would have raised the
    // count from 3 to 5.
    for (int tick = 0; tick < 180; ++tick) side.StepHeadPlates();
    EXPECT_EQ(capture.frames().size(), 3u);
    EXPECT_NE(TargetWnd(h), nullptr);
    // The byte comparisons only match the test's own idea of the request. Running the captured
    // frames through the local server's decoder checks that the receiving side reads them too.
    EXPECT_TRUE(window_logic_test::DecodeWithLocalServer(capture.frames()));
}

TEST_F(PlateWindows, ATargetThatLeftBetweenTwoPollsClosesTheWindowAndEndsThePoll) {
    stage_test::RequestCapture capture;
    StageWindowUi& side = h.side();
    side.UpdateNpcInfoWnd(slime->handle);
    // A living target matters here: at 0 HP the poll stops by itself, and the test could then not
    // tell that stop from the one caused by the object's departure.
    h.stage().Attributes().OnAttrHp(slime, 80);
    // The handle is taken while the window is open. Once the target is gone the global may no
    // longer lead to it, and the test wants to know that this very window was closed.
    const uint32_t window = GetLua().GetGlobalNumber("WND_NPCINFO");
    ASSERT_NE(window, 0u);
    h.sprites().DeleteObject(slime->handle);
    slime = nullptr;
    // Deleting the object does not have to close the window at once. The next poll looks the
    // target up, finds nothing and closes it, so 90 ticks are the longest wait.
    for (int tick = 0; tick < 90; ++tick) side.StepHeadPlates();
    EXPECT_EQ(h.ui().Wnd().GetWnd(window), nullptr);
    EXPECT_EQ(side.NpcInfoTarget(), 0u);
    // 400 ticks span more than four intervals, so a poll that outlived its window would show up as
    // extra requests.
    for (int tick = 0; tick < 400; ++tick) side.StepHeadPlates();
    EXPECT_EQ(capture.frames().size(), 1u) << "only the first question";
}

TEST_F(PlateWindows, TheTargetWindowStandsAtItsSavedPlaceOrCentredAt70) {
    // The saved place counts only as a pair. With X = 30 and Y = -1 the 30 is dropped as well, and
    // the window goes to the centre at height 70.
    struct Case {
        const char* globals;
        int x, y;  // -1: centred
    };
    const Case cases[] = {
        {"WND_NPCINFO_X = -1 WND_NPCINFO_Y = 5", -1, 70},
        {"WND_NPCINFO_X = 30 WND_NPCINFO_Y = -1", -1, 70},
        {"WND_NPCINFO_X = 30 WND_NPCINFO_Y = 44", 30, 44},
    };
    for (const Case& c : cases) {
        // A closing window keeps its place in the globals: they are set while none is open.
        h.side().UpdateNpcInfoWnd(0);
        ASSERT_TRUE(h.Run(c.globals));
        h.side().UpdateNpcInfoWnd(slime->handle);
        CWndBase* wnd = TargetWnd(h);
        ASSERT_NE(wnd, nullptr) << c.globals;
        // Centring halves the space left beside the window. On a screen 800 wide, the 160 wide
        // window would stand at (800 - 160) / 2 = 320.
        EXPECT_EQ(wnd->left, c.x < 0 ? (WndScreenSize(true) - wnd->Width()) / 2 : c.x) << c.globals;
        EXPECT_EQ(wnd->top, c.y) << c.globals;
    }
}

TEST_F(PlateWindows, ThePlayerLayoutShowsTheClassIconAndAnObjectWithoutEnmityClosesTheWindow) {
    // The capture is set up before the target call, so a question sent at opening would be caught
    // as well as a later one.
    stage_test::RequestCapture capture;
    CCharObject* other = Spawn(class_code::kOtherPlayer, kOtherId, "Rival", 12);
    other->pairC = 2;
    other->classValue = 3;
    // The rival is in camp 2, so the target window opens for it just as for a monster. Its class
    // selects the other layout, 947 with the name in 948, where the slime gets 509 and 510.
    h.side().UpdateNpcInfoWnd(other->handle);
    CWndBase* wnd = TargetWnd(h);
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->definitionId, 947);
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(wnd, 948)), "Rival");
    EXPECT_TRUE(capture.frames().empty()) << "a player is not polled";
    const WndHandle target = wnd->handle;  // the window itself is gone after the next call
    h.side().UpdateNpcInfoWnd(merchant->handle);
    EXPECT_EQ(TargetWnd(h), nullptr) << "no enmity: no target window";
    // A null from TargetWnd could merely mean that the global was cleared. Looking up the saved
    // handle shows that the rival's window was really closed.
    EXPECT_EQ(h.ui().Wnd().GetWnd(target), nullptr);
}

// ---- colours ----

TEST_F(PlateWindows, NamesTakeTheColourOfTheLevelDifference) {
    struct Case {
        int below;  // own level minus the object's
        int colour;
    };
    // The rows sit on both sides of each change of colour: 11 and 10, 5 and 4, -2 and -3, -7 and
    // -8. The hero is level 12, so 11 below is an object of level 1 and -8 below is one of level
    // 20.
    const Case cases[] = {{11, 510}, {10, 511}, {5, 511}, {4, 512}, {-2, 512}, {-3, 513}, {-7, 513}, {-8, 514}};
    for (const Case& c : cases) {
        // Both objects get the same level, because the target window and the hover plate must
        // choose the same colour. The slime stays the target throughout, so this also shows that a
        // repeated target call recolours the name.
        slime->level = own->level - c.below;
        merchant->level = own->level - c.below;
        h.side().UpdateNpcInfoWnd(slime->handle);
        CWndBase* name = h.Child(TargetWnd(h), 510);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->fgColors, h.ui().Wnd().GetColorSet(c.colour)) << "target, " << c.below << " below";
        // Opens the plate directly, without the ten frames of rest, since only the colour matters
        // here.
        h.side().ShowNpcPlate(merchant->handle);
        EXPECT_EQ(h.Child(Attached(kSlotNamePlate, merchant), 521)->fgColors, h.ui().Wnd().GetColorSet(c.colour))
            << "plate, " << c.below << " below";
    }
}

// ---- plates by class and option ----

TEST_F(PlateWindows, EachClassTheHoverPlatesGetsItsPlateSlotOffsetsAndTimeOut) {
    CCharObject* totem = Spawn(class_code::kGuardNpc, 20003, "Totem", 3);
    CCharObject* well = nullptr;
    // The gather point is handled as a CNetObject, not as the CCharObject that Spawn returns, so
    // its id and name are filled in by hand.
    auto* wellNet = dynamic_cast<CNetObject*>(h.sprites().CreateBareObject(class_code::kGatherPoint, 0, 0, 0, 0, 0));
    ASSERT_NE(wellNet, nullptr);
    wellNet->SetServerId(20004);
    std::snprintf(wellNet->name, sizeof wellNet->name, "Well");
    (void)well;
    // offsetX is minus half the plate's width: 80 gives -40, 90 gives -45 and 70 gives -35.
    // offsetY goes up from the head by the plate's height less one and a gap: a 30 high plate gets
    // -90 - 29 - 9 = -128, and the 16 high one of the well gets -90 - 15 - 23, also -128. A
    // lifetime of -1 means no time-out.
    struct Case {
        CSprite* object;
        int definition;
        int32_t offsetX, offsetY, lifetime;
    };
    // Objects without a frame: head height -90.
    const Case cases[] = {
        {merchant, 520, -40, -90 - 29 - 9, -1},  // no enmity, state bit 0: kept
        {slime, 520, -40, -90 - 29 - 9, 120},
        {totem, 12250, -45, -90 - 29 - 9, 120},
        {wellNet, 684, -35, -90 - 15 - 23, 120},
    };
    // This has to be asked before the loop, which opens the totem's plate. Together with the check
    // at the end it shows the answer changing from false to true.
    EXPECT_FALSE(h.side().HasTotemPlate()) << "no totem plate yet";
    for (const Case& c : cases) {
        // Going over empty ground first gives each object a full rest of its own. The plates
        // opened earlier stay attached to their objects, which the totem check after the loop
        // depends on.
        h.side().UpdateHoverPlate(0);
        for (int frame = 0; frame < 10; ++frame) h.side().UpdateHoverPlate(c.object->handle);
        CWndBase* plate = Attached(kSlotNamePlate, c.object);
        ASSERT_NE(plate, nullptr) << c.definition;
        EXPECT_EQ(plate->definitionId, c.definition);
        const AttachedWnd* r = Record(kSlotNamePlate, c.object);
        EXPECT_EQ(r->offsetX, c.offsetX) << c.definition;
        EXPECT_EQ(r->offsetY, c.offsetY) << c.definition;
        EXPECT_EQ(r->lifetime, c.lifetime) << c.definition;
    }
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(Attached(kSlotNamePlate, wellNet), 685)), "Well");
    // The totem's plate still exists: a totem's update (message 302) refreshes it.
    EXPECT_TRUE(h.side().HasTotemPlate());
}

// The whole grid of ShowCharWords 0 to 2 with and without ShowCharImage: the plate's definition,
// its texts, the picture window, the offsets; the time-out without and with ShowCharInfo.
TEST_F(PlateWindows, APlayerPlateFollowsShowCharWordsAndShowCharImage) {
    CCharObject* other = Spawn(class_code::kOtherPlayer, kOtherId, "Rival", 12);
    // Guild and title are both filled in for every row, so an absent control can only come from
    // the options and not from an empty text.
    std::snprintf(other->guildName, sizeof other->guildName, "Bell");
    h.side().SetObjectTitle(other->handle, "the Brave");
    // The rows cross the three word settings with picture off and on, and the last row repeats one
    // of them with ShowCharInfo. A "-" in texts means that the layout lacks the control, which is
    // different from a control with no text.
    struct Case {
        int words, image;
        bool info;
        int definition;
        std::vector<std::string> texts;  // name, title, guild ("-": no control)
        int32_t offsetX, offsetY, lifetime;
    };
    // No frame: head offset 0; plate width 90; the picture 24 wide. Without a picture the plate
    // rises 13 a line of words over 36, with one 62.
    const Case cases[] = {
        {0, 0, false, 13004, {"Rival", "-", "-"}, -45, -36, 300},
        {1, 0, false, 13005, {"Rival", "the Brave", "-"}, -45, -(13 + 36), 300},
        {2, 0, false, 13006, {"Rival", "the Brave", "Bell"}, -45, -(2 * 13 + 36), 300},
        {0, 1, false, 13004, {"Rival", "-", "-"}, 12 - 45, -62, 300},
        {1, 1, false, 13005, {"Rival", "the Brave", "-"}, 12 - 45, -62, 300},
        {2, 1, false, 13006, {"Rival", "the Brave", "Bell"}, 12 - 45, -62, 300},
        {1, 0, true, 13005, {"Rival", "the Brave", "-"}, -45, -(13 + 36), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "words " << c.words << " image " << c.image << " info " << c.info);
        // The options are script globals and must be in place before the hover frames, since the
        // plate opened on the tenth frame is laid out by them.
        ASSERT_TRUE(h.Run("ShowCharWords = " + std::to_string(c.words) + " ShowCharImage = " + std::to_string(c.image) +
                          " ShowCharInfo = " + (c.info ? "true" : "false")));
        // Without this step the cursor would count as still resting on the rival, and the previous
        // row's plate would stay up with its old layout.
        h.side().UpdateHoverPlate(0);
        for (int frame = 0; frame < 10; ++frame) h.side().UpdateHoverPlate(other->handle);
        CWndBase* plate = Attached(kSlotNamePlate, other);
        ASSERT_NE(plate, nullptr);
        EXPECT_EQ(plate->definitionId, c.definition);
        const int controls[] = {13007, 13008, 13009};
        // The layouts nest: 13004 has the name, 13005 adds the title and 13006 the guild. Each
        // control that exists carries the client handle as its user value, unlike the title
        // windows, which carry the server id.
        for (int i = 0; i < 3; ++i) {
            CWndBase* control = h.Child(plate, controls[i]);
            EXPECT_EQ(control ? WindowLogicHarness::ControlText(control) : "-", c.texts[size_t(i)]) << i;
            if (control) EXPECT_EQ(WindowLogicHarness::UserValue(control), other->handle) << i;
        }
        // The picture is a separate window hung into the plate as a child, so it is absent when
        // ShowCharImage is 0.
        CWndBase* picture = h.Child(plate, 13010);
        EXPECT_EQ(picture != nullptr, c.image > 0);
        if (picture) EXPECT_EQ(picture->appdata, other->handle);
        const AttachedWnd* r = Record(kSlotNamePlate, other);
        EXPECT_EQ(r->offsetX, c.offsetX);
        EXPECT_EQ(r->offsetY, c.offsetY);
        EXPECT_EQ(r->lifetime, c.lifetime);
    }
}

// Crown plates: another character's (slot 7, definition 13015) comes with its name plate unless
// NoEqCrown or NoEqCrownTemp is true; one shown while NoEqCrown is true closes after 300 ticks;
// it stands 66 over the head, and over the name plate too while ShowCharInfo shows that. The
// own one (slot 8, 13252) always counts the name plate's height.
TEST_F(PlateWindows, CrownPlatesFollowNoEqCrown) {
    // The crown table is global and starts without storage here, so the test allocates it for its
    // whole range before placing a record.
    kCrownTable.store->Allocate(size_t(kCrownTable.max));
    // The destructor releases the table on every way out of the test, including the early return
    // of a failed ASSERT, so the record does not leak into other tests.
    struct CrownRecords {
        ~CrownRecords() { kCrownTable.store->Release(); }
    } release;
    auto* record = static_cast<CrownDefine*>(kCrownTable.store->NewRecord());
    record->name = "Slime Tamer";
    record->value = 77;
    // The slot number is the crown's id. Both characters get crownId 4 below, and that is how
    // their plates find the name.
    kCrownTable.store->Place(4, record);
    CCharObject* other = Spawn(class_code::kOtherPlayer, kOtherId, "Rival", 12);
    other->crownId = 4;
    own->crownId = 4;
    enum class Show { kPlayerPlate, kStageCrownRow, kOwnCrown };
    // The rows run in order and build on each other. Script globals persist, so a row sets only
    // what changes, and the second row needs the crown plate that the first one put up in order to
    // show that it is taken away.
    struct Case {
        const char* what;
        const char* lua;
        Show show;
        int slot;
        int definition;  // 0: no crown plate afterwards
        int32_t lifetime, offsetY;
    };
    const Case cases[] = {
        {"NoEqCrown false: the player plate brings the crown",
         "NoEqCrown = false NoEqCrownTemp = false ShowCharInfo = false ShowCharWords = 0 ShowCharImage = 0",
         Show::kPlayerPlate, 7, 13015, -1, -66},
        {"NoEqCrown true: the player plate takes it away", "NoEqCrown = true", Show::kPlayerPlate, 7, 0, 0, 0},
        {"NoEqCrown false again", "NoEqCrown = false", Show::kPlayerPlate, 7, 13015, -1, -66},
        {"NoEqCrownTemp true takes it away too", "NoEqCrownTemp = true", Show::kPlayerPlate, 7, 0, 0, 0},
        {"shown while NoEqCrown is true: 300 ticks", "NoEqCrown = true NoEqCrownTemp = false", Show::kStageCrownRow, 7,
         13015, 300, -66},
        {"over the name plate that ShowCharInfo shows", "NoEqCrown = false ShowCharInfo = true ShowCharWords = 1",
         Show::kPlayerPlate, 7, 13015, -1, -(13 + 36 + 66)},
        {"the own crown", "ShowCharInfo = false ShowCharWords = 0", Show::kOwnCrown, 8, 13252, -1, -(36 + 66)},
        {"the own crown while NoEqCrown is true", "NoEqCrown = true ShowCharImage = 1", Show::kOwnCrown, 8, 13252, 300,
         -(62 + 66)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(h.Run(c.lua));
        CCharObject* wearer = c.show == Show::kOwnCrown ? static_cast<CCharObject*>(own) : other;
        // The three calls are the three ways a crown plate comes up: with another character's name
        // plate, by itself through the stage, and over the own character. Only the first obeys
        // NoEqCrown by showing nothing; the other two show the crown with a lifetime of 300.
        if (c.show == Show::kPlayerPlate) h.side().plates().ShowPlayerPlate(other->handle, false);
        if (c.show == Show::kStageCrownRow) h.side().AttachCrownPlate(other->handle);
        if (c.show == Show::kOwnCrown) h.side().plates().AttachOwnCrownPlate();
        CWndBase* crown = Attached(c.slot, wearer);
        ASSERT_EQ(crown ? crown->definitionId : 0, c.definition);
        // Definition 0 stands for no crown plate, and then there is no record to read either.
        if (!crown) continue;
        EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(crown, 13016)), "Slime Tamer");
        const AttachedWnd* r = Record(c.slot, wearer);
        EXPECT_EQ(r->offsetX, -30);
        // The 66 is added to the name plate's height where that counts. One line of words gives 13
        // + 36 + 66 = 115, the own crown without words or picture 36 + 66 = 102, and with a
        // picture 62 + 66 = 128.
        EXPECT_EQ(r->offsetY, c.offsetY);
        EXPECT_EQ(r->lifetime, c.lifetime);
    }
}

// ---- title windows, bubbles ----

TEST_F(PlateWindows, TitleWindowsByKindCarryTheFilteredTextAndTheServerId) {
    struct Case {
        int kind, definition;
    };
    // Kinds 1 and 6 have windows of their own. Kind 0 gets the same window as kind 7, so 3648 also
    // serves a kind without a special one.
    const Case cases[] = {{1, 3776}, {6, 27656}, {7, 3648}, {0, 3648}};
    for (const Case& c : cases) {
        // All four titles go to the same slot of the same merchant, so each new one has to take
        // the place of the one before.
        h.side().AttachTitleWndToObject(merchant->handle, c.kind, "Open shop");
        CWndBase* wnd = Attached(kSlotStallTitle, merchant);
        ASSERT_NE(wnd, nullptr) << c.kind;
        EXPECT_EQ(wnd->definitionId, c.definition);
        EXPECT_EQ(wnd->appdata, kMerchantId);
        // In these three layouts the text control is the window's number plus one and the control
        // with the user value is plus two: 3776 has 3777 and 3778.
        EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(wnd, c.definition + 1)), "Open shop");
        EXPECT_EQ(WindowLogicHarness::UserValue(h.Child(wnd, c.definition + 2)), kMerchantId);
        const AttachedWnd* r = Record(kSlotStallTitle, merchant);
        EXPECT_EQ(r->offsetX, -9);
        EXPECT_EQ(r->offsetY, -99 - 19) << "no frame: -99 and the window's height";
    }
}

TEST_F(PlateWindows, InvitationBubblesStandOverTheOwnCharacter) {
    // Each UseText registers a test text that prints its number and arguments, so the expected
    // strings reveal which text was chosen. The mini-game row fills text 150 with a name and with
    // text 101, which gives T150[Bob|T101].
    h.UseText(188, {"%s"});
    h.UseText(312, {"%s"});
    h.UseText(643, {"%d", "%d"});
    h.UseText(150, {"%s", "%s"});
    h.UseText(101);
    struct Case {
        std::function<void()> show;
        int definition, text;
        std::string expected;
    };
    // The stage's rows (the party, guild and mini-game areas call them) and the members.
    HeadPlates& plates = h.side().plates();
    StageWindowUi& rows = h.side();
    // The party rows differ only in the second argument: 0 takes text 188, 1 takes text 312, and 2
    // has no text but still opens the bubble. The lambdas capture by reference, which works
    // because plates and rows live until the loop is done.
    const Case cases[] = {
        {[&] { rows.ShowPartyInviteBubble("Bob", 0, 1800); }, 304, 305, "T188[Bob]"},
        {[&] { rows.ShowPartyInviteBubble("Bob", 1, 1800); }, 304, 305, "T312[Bob]"},
        {[&] { rows.ShowPartyInviteBubble("Bob", 2, 1800); }, 304, 305, ""},
        {[&] { plates.ShowGuildInviteBubble(4, 9, 1800); }, 650, 651, "T643[4|9]"},
        {[&] { rows.ShowGuildInviteBubble("Join Bell"); }, 650, 651, "Join Bell"},
        {[&] { rows.ShowMiniGameInviteBubble("Bob", 1, 1800); }, 273, 274, "T150[Bob|T101]"},
    };
    for (const Case& c : cases) {
        c.show();
        CWndBase* bubble = Attached(kSlotInvitation, own);
        ASSERT_NE(bubble, nullptr) << c.expected;
        EXPECT_EQ(bubble->definitionId, c.definition);
        EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(bubble, c.text)), c.expected);
        const AttachedWnd* r = Record(kSlotInvitation, own);
        // The guild row with the ready-made text passes no time, yet its bubble also gets 1800
        // ticks.
        EXPECT_EQ(r->lifetime, 1800);
        EXPECT_EQ(r->offsetY, 0 - 29 - 9) << "the head height unchanged: 0 without a frame";
    }
}

// ---- HP bars, the proc's end ----

TEST_F(PlateWindows, PartyHpBarsFollowTheOwnHpAndTheMembersPercentAndGoWithTheProc) {
    CCharObject* friendChar = Spawn(class_code::kOtherPlayer, kOtherId, "Ally", 12);
    // The member is tied to the character on the map by the server id, so both must use kOtherId
    // or the ally would get no bar.
    ASSERT_TRUE(h.AddPartyMember(5002, kOtherId, "Ally", 40));
    AttributesArea& attributes = h.stage().Attributes();
    // The own bar shows real points, 30 of 120, while a member is known only by percentage, so the
    // ally's 40 stands against a maximum of 100.
    attributes.ownMirror.hp = 30;
    attributes.ownMirror.maxHp = 120;
    h.side().ShowPartyHpBars(true);
    auto* ownBar = dynamic_cast<CWndProgress*>(h.Child(Attached(kSlotHpBar, own), 13251));
    auto* allyBar = dynamic_cast<CWndProgress*>(h.Child(Attached(kSlotHpBar, friendChar), 13251));
    ASSERT_NE(ownBar, nullptr);
    ASSERT_NE(allyBar, nullptr);
    EXPECT_EQ(std::vector<uint64_t>({ownBar->value, ownBar->maximum, allyBar->value, allyBar->maximum}),
              std::vector<uint64_t>({30, 120, 40, 100}));
    EXPECT_EQ(Record(kSlotHpBar, own)->offsetX, 2 - 18);
    EXPECT_EQ(Record(kSlotHpBar, own)->offsetY, 5);
    attributes.ownMirror.hp = 75;
    // Changing the mirror alone does not move the bar. The plate step passes the value on, and the
    // bar takes it up in its own Process.
    h.side().StepHeadPlates();
    ownBar->Process();
    EXPECT_EQ(ownBar->value, 75u);
    // The proc goes with the target window open: its bar's record is revoked.
    h.side().UpdateNpcInfoWnd(slime->handle);
    auto* targetBar = dynamic_cast<CWndProgress*>(h.Child(TargetWnd(h), 511));
    ASSERT_NE(targetBar, nullptr);
    // Both numbers are copied out now, because the bar may be destroyed when the proc ends and
    // could not be read afterwards.
    const uint32_t token = targetBar->valueBinding, barHandle = targetBar->handle;
    h.side().ShowPartyHpBars(false);
    EXPECT_EQ(Attached(kSlotHpBar, own), nullptr);
    EXPECT_EQ(Attached(kSlotHpBar, friendChar), nullptr);
    h.EndProc();
    // The token must no longer resolve, or a bar could go on reading a number whose source went
    // away with the proc.
    EXPECT_FALSE(GetScriptRefs().ResolveAny(token, ScriptRefKind::BoundNumber));
    // If the bar's window is still there, it has to survive a Process with its binding revoked.
    // The lookup by handle covers the other case, where it has already been destroyed.
    if (CWndBase* left = h.ui().Wnd().GetWnd(barHandle)) left->Process();
}

// ---- chat options ----

TEST_F(PlateWindows, ChatOptionsOfAnotherPlayerMoveTheCursorOntoItAndCallTheScript) {
    CCharObject* other = Spawn(class_code::kOtherPlayer, kOtherId, "Rival", 12);
    // Clears the calls recorded so far, so the exact comparison below sees just the one made by
    // the chat option.
    h.ForgetRecordedCalls();
    h.side().OpenChatOptionForChar(other->handle, true);
    EXPECT_EQ(h.ui().In().SetMousePosCalls(), 1);
    EXPECT_EQ(h.RecordedCalls(), (std::vector<std::string>{"OnClickChatOption(0, 0, 1002, Rival)"}));
    // The change of camp alone turns the accepted player into a refused one. The merchant is
    // refused for being an NPC, so the count stays at 1 after both calls.
    other->pairC = 2;
    h.side().OpenChatOptionForChar(other->handle, true);
    h.side().OpenChatOptionForChar(merchant->handle, false);
    EXPECT_EQ(h.RecordedCalls().size(), 1u) << "an enemy and an NPC get no chat options";
}

// ---- faces and guild logos ----

const char* kPlatePictures = R"(
import os, sys
from PIL import Image
out = sys.argv[1]
os.makedirs(out + '/bmp', exist_ok=True)
os.makedirs(out + '/save/pic/03_x', exist_ok=True)
Image.new('RGB', (8, 8), (0, 200, 0)).save(out + '/bmp/head01.tga')
Image.new('RGB', (8, 8), (0, 0, 200)).save(out + '/bmp/head02.tga')
Image.new('RGB', (8, 8), (248, 248, 248)).save(out + '/save/pic/03_Bell_logo.png')
Image.new('RGB', (8, 8), (248, 0, 0)).save(out + '/save/pic/Bell_logo.png')
)";

// Packs a colour into 16 bits as 5 red, 6 green and 5 blue. (0, 200, 0) becomes 50 << 5 = 1600 and
// (0, 0, 200) becomes 25. No colour expected here packs to 0, which leaves 0 free to mean no
// picture.
uint16_t PlateRgb565(int r, int g, int b) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }

TEST_F(PlateWindows, PlayerPicturesShowTheFaceOrTheGuildLogoOfASafeName) {
    if (!testing_support::HavePythonModule("PIL")) GTEST_SKIP() << "python3-pil missing";
    testing_support::TempDir dir;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", kPlatePictures, dir.path()}), 0);
    // The pictures are found by paths relative to the working directory. Declared after dir, this
    // guard is destroyed first, so the old directory is restored before the temporary one is
    // removed.
    testing_support::ScopedChdir chdir(dir.path());
    const int savedServer = GetLoginState().serverId;
    // Server 3 matches the 03_ in front of the logo's file name. The login state is global, so the
    // previous number is kept and put back at the end.
    GetLoginState().serverId = 3;
    CCharObject* other = Spawn(class_code::kOtherPlayer, kOtherId, "Rival", 12);
    struct Case {
        int image, face, sex;
        const char* guild;
        uint16_t pixel;  // 0: no picture
    };
    // With face 12, sex 1 picks the green head01 and sex 0 the blue head02. The guild logo must be
    // the white 03_Bell_logo, 65503, and not the red one without the prefix, 63488. Pasted into a
    // path, "x/../Bell" would lead through the folder 03_x to that red file, so the expected 0
    // shows the name was refused and not just unmatched.
    const Case cases[] = {
        {1, 12, 1, "", PlateRgb565(0, 200, 0)},
        {1, 12, 0, "", PlateRgb565(0, 0, 200)},
        {2, 12, 1, "Bell", PlateRgb565(248, 248, 248)},
        {2, 3, 1, "x/../Bell", 0},
        {2, 3, 1, "x\\..\\Bell", 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(h.Run("ShowCharWords = 0 ShowCharInfo = false ShowCharImage = " + std::to_string(c.image)));
        other->skinColor = uint8_t(c.face);
        other->sex = uint8_t(c.sex);
        std::snprintf(other->guildName, sizeof other->guildName, "%s", c.guild);
        h.side().plates().ShowPlayerPlate(other->handle, false);
        // The icon sits two levels down: the name plate holds the picture window 13010, and that
        // holds the control 13011. The control exists even when no picture was loaded.
        CWndBase* icon = h.Child(h.Child(Attached(kSlotNamePlate, other), 13010), 13011);
        ASSERT_NE(icon, nullptr) << c.guild;
        // An icon that is null or has no pixels counts as no picture. One pixel is enough to
        // identify a file, because each test image has a single colour.
        const bool picture = icon->mainIcon && icon->mainIcon->pixels;
        EXPECT_EQ(picture ? icon->mainIcon->pixels[0] : uint16_t(0), c.pixel) << c.image << " " << c.face << " " << c.guild;
    }
    GetLoginState().serverId = savedServer;
}

}  // namespace head_plates_test
