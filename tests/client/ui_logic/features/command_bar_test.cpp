// The command bar's feature buttons on fixture windows (the command bar, the character panel and
// the mini map): which buttons a level shows and where each group packs them, entering the world
// with the own level, a level change through the attribute stream, a missing window or button,
// the mini map's switch that re-places the row beside it, and the feature gate of the scripts.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/ui_logic/features/feature_table.h"
#include "client/ui_logic/features/ui_feature_table.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace command_bar_test {

using window_logic_test::WindowLogicHarness;

constexpr int kCommandWnd = 9500, kCharInfoWnd = 9501, kMiniMapWnd = 9502;

// Buttons start hidden (style 0). The command bar's first main button 126 stands at (1150, 744)
// on the screen, the activity board's 16199 at (900, 744), the shop's 12600 at (1160, 744); the
// mini map spans x 1000 to 1183, y 10 to 125.
const char* const kBarWindows = R"(icon id=269 dir=wnd normal=a
window 9500 at=600,740 size=600,40
  controls 126 class=5 style=0 at=550,4 size=40,30
  controls 122-125 class=5 style=0 at=10,4 size=40,30
  controls 117-120 class=5 style=0 at=10,4 size=40,30
  controls 16199 class=5 style=0 at=300,4 size=40,30
  controls 50001 class=5 style=0 at=250,4 size=40,30
  controls 17100 class=5 style=0 at=200,4 size=40,30
  controls 12600 class=5 style=0 at=560,4 size=36,30
window 9501 at=40,80 size=300,400
  controls 181 class=5 style=0 at=0,300 size=24,24
  controls 28116 class=5 style=0 at=0,300 size=24,24
  controls 27017 class=5 style=0 at=0,300 size=24,24
  controls 24733 class=5 style=0 at=0,300 size=24,24
  controls 15002 class=5 style=0 at=0,300 size=24,24
  controls 28201 class=5 style=0 at=0,300 size=24,24
window 9502 at=1000,10 size=184,116
  controls 270 class=2 at=2,2 size=180,16
  controls 271 class=2 at=86,98 size=80,16
  controls 28350 class=5 style=0 at=0,0 size=36,30
  controls 24768 class=5 style=0 at=0,0 size=36,30
  controls 28318 class=5 style=0 at=0,0 size=36,30
  controls 25156 class=5 style=0 at=0,0 size=36,30
  controls 16701 class=5 style=0 at=0,0 size=44,44
  controls 16742 class=5 style=0 at=0,0 size=44,44
  controls 16164 class=5 style=0 at=0,0 size=44,44
)";

struct ButtonCase {
    int window;
    int id;
    int unlockLevel;  // 0: never (disabled)
    bool shown;       // once unlocked
    int x, y;         // once unlocked; a locked button stays where its window defines it
};

// The main buttons 44 apart leftward from 126; the shop button 9 x 44 left of its own place; the
// character panel's row from (120, 140), 28 apart, 28201 before 24733; the row beside the mini
// map with its right edge 6 left of the map's and 5 below it, 40 apart; the column left of the
// mini map, two high and 50 apart.
const ButtonCase kButtons[] = {
    {kCommandWnd, 126, 1, true, 1150, 744},   {kCommandWnd, 125, 1, true, 1106, 744},
    {kCommandWnd, 124, 1, true, 1062, 744},   {kCommandWnd, 123, 1, true, 1018, 744},
    {kCommandWnd, 122, 1, true, 974, 744},    {kCommandWnd, 120, 1, true, 930, 744},
    {kCommandWnd, 119, 1, true, 886, 744},    {kCommandWnd, 118, 1, true, 842, 744},
    {kCommandWnd, 117, 1, true, 798, 744},    {kCommandWnd, 16199, 1, true, 900, 744},
    {kCommandWnd, 50001, 0, false, 850, 744}, {kCommandWnd, 17100, 0, false, 800, 744},
    {kCommandWnd, 12600, 1, true, 764, 744},  {kCharInfoWnd, 181, 1, true, 120, 140},
    {kCharInfoWnd, 28116, 1, true, 148, 140}, {kCharInfoWnd, 27017, 1, true, 176, 140},
    {kCharInfoWnd, 28201, 1, true, 204, 140}, {kCharInfoWnd, 24733, 1, true, 232, 140},
    {kCharInfoWnd, 15002, 0, false, 40, 380}, {kMiniMapWnd, 28350, 10, true, 1142, 131},
    {kMiniMapWnd, 24768, 10, true, 1102, 131}, {kMiniMapWnd, 28318, 0, false, 1000, 10},
    {kMiniMapWnd, 25156, 20, true, 1062, 131}, {kMiniMapWnd, 16701, 1, false, 950, 15},
    {kMiniMapWnd, 16742, 1, false, 950, 65},  {kMiniMapWnd, 16164, 1, false, 900, 15},
};

class CommandBar {
public:
    explicit CommandBar(bool commandWnd = true) {
        EXPECT_TRUE(h.GenerateWindows(kBarWindows));
        if (commandWnd) windows[kCommandWnd] = h.Open(kCommandWnd, "WND_COMMAND");
        windows[kCharInfoWnd] = h.Open(kCharInfoWnd, "WND_CHAR_INFO");
        windows[kMiniMapWnd] = h.Open(kMiniMapWnd, "WND_MINIMAP");
    }
    CWndBase* Button(int window, int id) { return h.Child(windows[window], id); }
    // Enters the world as a character of that level (the stage's own switch into the world).
    void Enter(int level) {
        own = h.EnterOwnCharacter(kOwnId, "Aster");
        own->level = level;
        h.stage().SwitchToInGame();
    }
    // The attribute stream's level record for the own character.
    void ReceiveLevel(uint32_t level) {
        std::vector<uint8_t> m(12, 0);
        m[0] = 19;
        std::memcpy(&m[2], &kOwnId, 4);
        m[6] = 1;
        m[7] = 29;
        std::memcpy(&m[8], &level, 4);
        h.stage().OnReceive(1, m.data(), int(m.size()));
    }
    // Each button's place and whether it is shown, as a text per id.
    std::map<int, std::string> Snapshot() {
        std::map<int, std::string> out;
        for (const ButtonCase& b : kButtons)
            if (CWndBase* w = Button(b.window, b.id))
                out[b.id] = std::to_string(w->left) + "," + std::to_string(w->top) + (w->visible ? " shown" : " hidden");
        return out;
    }

    static constexpr uint32_t kOwnId = 1001;
    WindowLogicHarness h{true, 1280, 800};
    std::map<int, CWndBase*> windows;
    CPlayerObject* own = nullptr;
};

TEST(CommandBarLayout, EachLevelShowsItsUnlockedButtonsPackedInTheirGroups) {
    for (int level : {1, 10, 12, 20, 30, 40}) {
        SCOPED_TRACE("level " + std::to_string(level));
        CommandBar bar;
        bar.Enter(level);
        for (const ButtonCase& b : kButtons) {
            SCOPED_TRACE(b.id);
            CWndBase* button = bar.Button(b.window, b.id);
            ASSERT_NE(button, nullptr);
            const bool unlocked = b.unlockLevel != 0 && level >= b.unlockLevel;
            const CUIFeatureTable::Feature* f = bar.h.side().featureTable.Find(b.id);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->unlocked != 0, unlocked);
            EXPECT_EQ(WindowLogicHarness::Shown(button), unlocked && b.shown);
            if (unlocked) {
                EXPECT_EQ(button->left, b.x);
                EXPECT_EQ(button->top, b.y);
            }
        }
        // The disabled features keep their defined places.
        EXPECT_EQ(bar.Button(kCommandWnd, 50001)->left, 850);
        EXPECT_EQ(bar.Button(kCharInfoWnd, 15002)->top, 380);
        EXPECT_EQ(bar.Button(kMiniMapWnd, 28318)->left, 1000);
    }
}

TEST(CommandBarLayout, ALevelChangeThroughTheAttributeStreamUnlocksWithoutMovingTheOthers) {
    CommandBar bar;
    bar.Enter(19);
    std::map<int, std::string> before = bar.Snapshot();
    EXPECT_EQ(before[25156], "1000,10 hidden");
    EXPECT_EQ(before[28350], "1142,131 shown");

    bar.ReceiveLevel(19);
    EXPECT_EQ(bar.Snapshot(), before) << "the same level changes nothing";

    bar.ReceiveLevel(20);
    std::map<int, std::string> after = bar.Snapshot();
    EXPECT_EQ(after[25156], "1062,131 shown");
    after.erase(25156);
    before.erase(25156);
    EXPECT_EQ(after, before);

    // Entering the world again (a map change) lays nothing out a second time.
    bar.Button(kCommandWnd, 126)->MoveTo(0, 0);
    bar.h.stage().SwitchToInGame();
    EXPECT_EQ(bar.Button(kCommandWnd, 126)->left, 0);
}

TEST(CommandBarLayout, TheKthButtonOfAGroupStandsAtItsStepsFromTheBase) {
    struct Case {
        int group, k, x, y;
    };
    const Case cases[] = {
        {0, 0, 0, 0},    {0, 8, -352, 0}, {1, 2, -88, 0},  {3, 4, 112, 0},
        // Four to a row beside the mini map, the fifth on the next row 35 lower.
        {4, 3, -120, 0}, {4, 4, 0, 35},   {4, 5, -40, 35}, {4, 9, -40, 70},
        // Two to a column left of the mini map, then the next column.
        {5, 1, 0, 50},   {5, 2, -50, 0},  {5, 3, -50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.group) + "/" + std::to_string(c.k));
        const CUIFeatureTable::Position p = FeatureButtonOffset(c.group, c.k);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

TEST(CommandBarLayout, AMissingWindowSkipsItsGroupsAndAMissingButtonStaysLocked) {
    {
        SCOPED_TRACE("no command bar");
        CommandBar bar(false);
        bar.Enter(10);
        EXPECT_EQ(bar.h.side().featureTable.Find(126)->unlocked, 0);
        EXPECT_EQ(bar.Button(kCharInfoWnd, 28201)->left, 204);
        EXPECT_TRUE(WindowLogicHarness::Shown(bar.Button(kMiniMapWnd, 24768)));
    }
    {
        SCOPED_TRACE("no mini map: nothing is laid out");
        CommandBar bar;
        bar.h.ui().Wnd().DestroyWnd(bar.windows[kMiniMapWnd]->handle);
        bar.h.Run("WND_MINIMAP = 0");
        bar.Enter(10);
        EXPECT_EQ(bar.h.side().featureTable.Find(126)->unlocked, 0);
        EXPECT_FALSE(WindowLogicHarness::Shown(bar.Button(kCommandWnd, 126)));
    }
    {
        SCOPED_TRACE("no button 24768");
        CommandBar bar;
        bar.h.ui().Wnd().DestroyWnd(bar.Button(kMiniMapWnd, 24768)->handle);
        ASSERT_EQ(bar.Button(kMiniMapWnd, 24768), nullptr);
        bar.Enter(20);
        EXPECT_EQ(bar.h.side().featureTable.Find(24768)->unlocked, 0);
        EXPECT_EQ(bar.Button(kMiniMapWnd, 28350)->left, 1142);
        EXPECT_EQ(bar.Button(kMiniMapWnd, 25156)->left, 1102) << "second in the row, no gap";
    }
}

TEST(MiniMapSwitch, ClosingAndOpeningResizesTheMapAndPlacesTheRowBesideIt) {
    CommandBar bar;
    bar.Enter(10);
    CWndBase* map = bar.windows[kMiniMapWnd];
    CWndBase* view = bar.Button(kMiniMapWnd, 270);
    CWndBase* coordinates = bar.Button(kMiniMapWnd, 271);
    CWndBase* jump = bar.Button(kMiniMapWnd, 28350);
    CWndBase* question = bar.Button(kMiniMapWnd, 24768);

    ASSERT_TRUE(bar.h.Run("game.setminimapopen()"));
    EXPECT_EQ(map->Height(), 23);
    EXPECT_EQ(map->Width(), 184);
    EXPECT_EQ(bar.h.ControlIcon(map), -1);
    EXPECT_FALSE(WindowLogicHarness::Shown(view));
    EXPECT_FALSE(WindowLogicHarness::Shown(coordinates));
    EXPECT_EQ(jump->left, 1142);
    EXPECT_EQ(jump->top, 38) << "5 below the closed map";
    EXPECT_EQ(question->top, 38);

    // Moved while closed, then opened: the row follows the map.
    map->MoveTo(900, 10);
    ASSERT_TRUE(bar.h.Run("game.setminimapopen()"));
    EXPECT_EQ(map->Height(), 116);
    EXPECT_EQ(bar.h.ControlIcon(map), 269);
    EXPECT_TRUE(WindowLogicHarness::Shown(view));
    EXPECT_TRUE(WindowLogicHarness::Shown(coordinates));
    EXPECT_EQ(jump->left, 1042);
    EXPECT_EQ(jump->top, 131);
    EXPECT_EQ(question->left, 1002);
    EXPECT_EQ(question->top, 131);
}

TEST(FeatureGate, OpensOnlyKnownEnabledFeaturesWithinTheOwnLevel) {
    CommandBar bar;
    ASSERT_TRUE(bar.h.Run(
        "OPENED = '' "
        "function OnOpenJumpMapWnd() OPENED = OPENED .. 'jump ' end "
        "function OnOpenDailyWnd() OPENED = OPENED .. 'daily ' end "
        "function OnOpenGvGUI() OPENED = OPENED .. 'gvg ' end"));
    EXPECT_TRUE(bar.h.Run("game.TryOpenWnd(28350)"));
    EXPECT_EQ(bar.h.Text("OPENED"), "") << "no own character";

    bar.Enter(10);
    struct Case {
        int id;
        const char* opened;
    };
    const Case cases[] = {
        {999999, ""},      // not in the table
        {28318, ""},       // disabled
        {25156, ""},       // needs level 20
        {28350, "jump "},  // all conditions met
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(bar.h.Run("OPENED = ''; game.TryOpenWnd(" + std::to_string(c.id) + ")"));
        EXPECT_EQ(bar.h.Text("OPENED"), c.opened);
    }
    EXPECT_NE(bar.h.LuaError("game.TryOpenWnd()").find("Not enough parameters"), std::string::npos);

    // The bar's own opening does not look at the enabled or unlocked state.
    CUIFeatureTable& table = bar.h.side().featureTable;
    ASSERT_TRUE(bar.h.Run("OPENED = ''"));
    table.OpenFeature(28318);
    table.OpenFeature(25156);
    table.OpenFeature(999999);
    ASSERT_TRUE(table.LoadFeatureConfig(70001, 5, ""));
    table.OpenFeature(70001);
    EXPECT_EQ(bar.h.Text("OPENED"), "daily gvg ");
}

}  // namespace command_bar_test
