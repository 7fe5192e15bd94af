// The players' speech bubbles take the large or the small size: only bubbles of players that are
// not enemies and have their text child change; the channel size steps down to 1 and the script
// hears of the switch every time.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client/ui_logic/display/bubble_size.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/class_codes.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

using window_logic_test::WindowLogicHarness;

namespace {

// The second definition is the same window without the text child 521, which makes it a bubble the
// size change has to leave alone.
constexpr int kBubbleDef = 9000, kBareBubbleDef = 9001;
constexpr int32_t kStartOffset = 100;

// Gives five objects a bubble each: two whose bubbles must change (own, ally) and three that must
// not, each for a different reason (an enemy, an NPC, a bubble without its text child).
class BubbleSizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.LoadWindows(R"(
  <icon id='10133' dir='wnd' normal='a'/><icon id='520' dir='wnd' normal='a'/>
  <window id="9000" class="1" style="1" range="0,0,130,18"><child>521</child></window>
  <window id="521" class="2" style="1" range="2,1,120,16"/>
  <window id="9001" class="1" style="1" range="0,0,130,18"/>)"));
        // Replaces the script's function with one that joins its arguments by commas, so one call
        // with four zeros is recorded as "0,0,0,0".
        ASSERT_TRUE(h.Run("channel_calls = {} function OnSwitchChannelSize(...) "
                          "channel_calls[#channel_calls + 1] = table.concat({...}, ',') end"));
        own = h.EnterOwnCharacter(1001, "Hero");
        ASSERT_NE(own, nullptr);
        // Own has 1 and the enemy gets 2 below; this difference is what makes the rival an enemy.
        // The ally keeps the value it was created with and must not count as one.
        own->pairA = 1;
        ally = Spawn(class_code::kOtherPlayer, 2001, "Ally");
        enemy = Spawn(class_code::kOtherPlayer, 2002, "Rival");
        enemy->pairA = 2;
        npc = Spawn(class_code::kNpc, 3001, "Merchant");
        bare = Spawn(class_code::kOtherPlayer, 2003, "Bare");
        for (CSprite* o : std::vector<CSprite*>{own, ally, enemy, npc}) Attach(o, kBubbleDef);
        Attach(bare, kBareBubbleDef);
    }
    CCharObject* Spawn(uint32_t classCode, uint32_t serverId, const char* name) {
        auto* ch = dynamic_cast<CCharObject*>(h.sprites().CreateBareObject(classCode, 0, 400 << 16, 300 << 16, 0, 0));
        EXPECT_NE(ch, nullptr);
        if (!ch) return nullptr;
        ch->SetServerId(int32_t(serverId));
        std::snprintf(ch->name, sizeof ch->name, "%s", name);
        return ch;
    }
    void Attach(CSprite* object, int def) {
        CWndBase* window = h.Open(def);
        // A failed ASSERT leaves only this helper; SetUp goes on with the next object.
        ASSERT_NE(window, nullptr);
        // The 2 is the kind under which Bubble and Offset look the window up again, so all three
        // have to use the same number.
        h.stage().AttachWndToObject(2, object->handle, window->handle, 0, kStartOffset, -1, 0, false);
    }
    CWndBase* Bubble(CSprite* object) { return h.ui().Wnd().GetWnd(h.stage().attachedWnds.Get(2, object->handle)); }
    // Needs an attached window of kind 2, since the result of Find is used without a check. The
    // tests first assert that the bubble exists.
    int32_t Offset(CSprite* object) { return h.stage().attachedWnds.Find(2, object->handle)->offsetY; }

    WindowLogicHarness h;
    CCharObject* own = nullptr;
    CCharObject* ally = nullptr;
    CCharObject* enemy = nullptr;
    CCharObject* npc = nullptr;
    CCharObject* bare = nullptr;
};

}  // namespace

TEST_F(BubbleSizeTest, LargeAndSmallChangeOnlyTheBubblesOfPlayersThatAreNotEnemies) {
    struct Case {
        const char* call;
        int32_t offset;
        int icon, width, height, childWidth, childHeight, font;
    };
    // The cases run in order on the same bubbles, and the offset adds up: 100 - 20 = 80, then 80 +
    // 20 = 100, then 120. A second "small" therefore moves the bubble again, while its icon, size
    // and font are set to fixed values and stay the same.
    const Case cases[] = {
        {"game.changefontsize(true)", kStartOffset - 20, 10133, 153, 18, 143, 16, 2},
        {"game.changefontsize(false)", kStartOffset, 520, 117, 18, 107, 16, 1},
        {"game.changefontsize(false)", kStartOffset + 20, 520, 117, 18, 107, 16, 1},
    };
    CWndBase* enemyBubble = Bubble(enemy);
    ASSERT_NE(enemyBubble, nullptr);
    // Read before the first call, as the icon which the unchanged bubbles must still have after
    // every case.
    const int untouchedIcon = h.ControlIcon(enemyBubble);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_TRUE(h.Run(c.call));
        for (CSprite* changed : std::vector<CSprite*>{own, ally}) {
            CWndBase* bubble = Bubble(changed);
            ASSERT_NE(bubble, nullptr);
            CWndBase* text = h.Child(bubble, kBubbleTextChild);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(Offset(changed), c.offset);
            EXPECT_EQ(h.ControlIcon(bubble), c.icon);
            EXPECT_EQ(bubble->Width(), c.width);
            EXPECT_EQ(bubble->Height(), c.height);
            EXPECT_EQ(text->Width(), c.childWidth);
            EXPECT_EQ(text->Height(), c.childHeight);
            EXPECT_EQ(text->font, c.font);
        }
        for (CSprite* kept : std::vector<CSprite*>{enemy, npc, bare}) {
            CWndBase* bubble = Bubble(kept);
            ASSERT_NE(bubble, nullptr);
            EXPECT_EQ(Offset(kept), kStartOffset);
            // 130 is the width from the window definition; the large size would give 153 and the
            // small one 117.
            EXPECT_EQ(bubble->Width(), 130);
            EXPECT_EQ(h.ControlIcon(bubble), untouchedIcon);
        }
    }
}

TEST_F(BubbleSizeTest, TheChannelSizeStepsDownToOneAndTheScriptHearsEveryTime) {
    struct Case {
        const char* before;  // Lua value
        const char* after;
    };
    // Only values above 1 go down by one. 1, 0, negative numbers and an unset variable stay as
    // they are, and the script is still called once.
    const Case cases[] = {{"3", "2"}, {"2", "1"}, {"1", "1"}, {"0", "0"}, {"-4", "-4"}, {"nil", "nil"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        // Sets the size and empties the list for each case, so the check below sees exactly one
        // call and no case builds on the one before.
        ASSERT_TRUE(h.Run(std::string("channel_calls = {} SYSTEM_CHANNEL_SIZE = ") + c.before));
        ASSERT_TRUE(h.Run("game.changefontsize(true)"));
        EXPECT_EQ(h.Text("tostring(SYSTEM_CHANNEL_SIZE)"), c.after);
        EXPECT_EQ(h.Text("table.concat(channel_calls, ';')"), "0,0,0,0");
    }
}

TEST_F(BubbleSizeTest, WithoutAnyBubbleOnlyTheChannelSizeChanges) {
    // Removes the bubbles that SetUp attached. The step from 2 to 1 and the script call must not
    // depend on finding one, and this time the small size is asked for, so both directions step
    // down.
    h.stage().attachedWnds.DetachAll(&h.ui().Wnd());
    ASSERT_TRUE(h.Run("channel_calls = {} SYSTEM_CHANNEL_SIZE = 2 game.changefontsize(false)"));
    EXPECT_EQ(h.Number("SYSTEM_CHANNEL_SIZE"), 1);
    EXPECT_EQ(h.Text("table.concat(channel_calls, ';')"), "0,0,0,0");
}
