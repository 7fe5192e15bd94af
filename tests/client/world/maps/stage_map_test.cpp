// The large map: world pages by screen size with their places, emblems, names and owners and the
// current-stage aliases; the stage page with its areas, markers, labels, jump points and flag
// points; the page list and title, the click event, hosting through window.seticustom.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/data/text/text_functions.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_frame.h"
#include "tests/client/world/maps/maps_fixture.h"
#include "tests/support/test_support.h"

namespace {

using maps_test::Drawn;
using maps_test::MapsWorld;

class StageMapTest : public testing::Test {
protected:
    void SetUp() override {
        if (!testing_support::HavePythonModule("PIL")) GTEST_SKIP() << "python3-pil is missing";
        ASSERT_TRUE(w.Build());
        ASSERT_TRUE(w.LoadStage(1));
        w.MiniWindow()->Show(false);
        w.SetOwn(640, 480);
        w.big().SetStagePicture("smap\\townm");
    }
    void Lua(const std::string& code) { ASSERT_TRUE(w.ui().RunLua(code)) << code; }
    // The first draw of a shape whose name ends in `name`; fails the test when there is none.
    Drawn First(const std::string& name) {
        auto d = w.log().Of(name);
        EXPECT_FALSE(d.empty()) << name;
        return d.empty() ? Drawn{} : d[0];
    }
    std::vector<Drawn> Texts(const std::string& text) {
        std::vector<Drawn> out;
        for (const Drawn& d : w.log().items)
            if (d.what == "text" && d.text == text) out.push_back(d);
        return out;
    }
    MapsWorld w;
};

TEST_F(StageMapTest, WorldPagesBySizeSetAndCurrentStage) {
    struct SizeCase {
        int width;
        const char* picture;
    } sizes[] = {{1024, "smap\\world1"}, {1025, "smap\\world3"}, {0, "smap\\world3"}, {800, "smap\\world2"},
                 {801, "smap\\world1"}, {1280, "smap\\world3"}};
    w.big().page = 1;
    for (const SizeCase& c : sizes) {
        Lua("SYSTEM_SCREEN_WIDTH = " + std::to_string(c.width));
        w.Draw();
        EXPECT_EQ(w.log().Count(c.picture), 1) << c.width;
        EXPECT_EQ(w.log().Count("w033_07"), 6) << c.width << ": every place with a stage id";
    }
    Lua("SYSTEM_SCREEN_WIDTH = 1280");

    // The current-stage marker: 73 stands for 74 and 75, 76 for 77 to 79.
    struct Current {
        int value, markedStage;
    } currents[] = {{1, 1}, {74, 73}, {75, 73}, {73, 73}, {79, 76}, {77, 76}, {80, 0}, {76, 76}, {72, 0}};
    for (const Current& c : currents) {
        w.big().currentStage = c.value;
        w.Draw();
        std::vector<Drawn> marks = w.log().Of("w065_20");
        for (const Drawn& d : w.log().Of("w065_21")) marks.push_back(d);
        ASSERT_EQ(marks.size(), c.markedStage ? 1u : 0u) << c.value;
        EXPECT_EQ(IsCurrentWorldStage(c.markedStage, c.value), c.markedStage != 0) << c.value;
    }
}

TEST_F(StageMapTest, WorldPagePlacesEmblemsNamesAndOwners) {
    w.link().owners = {{1, 5, 1, "Lions"}, {2, 6, 3, "Wolves"}, {73, 0, 4, "Nobody"}, {7, 8, 2, "Hawks"},
                       {41, 9, 9, "Odd"}};
    struct Place {
        int stage, x, y;  // 1280x720 picture pixels
        const char* emblem;
        const char* name;
        const char* owner;
    } places[] = {
        {1, 160, 120, "w064_08", "Morningwind", "Lions"}, {2, 400, 108, "w064_07", "Green Meadow", "Wolves"},
        {73, 480, 264, "w064_09", "North Pass", "---"},   {76, 192, 288, "w064_10", "Old Mine", "---"},
        {7, 320, 192, "w064_06", "Harbour", "Hawks"},      {41, 544, 72, "w064_10", "Summit", "Odd"},
    };
    CWndBase* host = w.StageHost();
    const int64_t scale = std::min<int64_t>(host->Width() * 65536LL / 640, host->Height() * 65536LL / 360);
    const int64_t cx = (host->Width() - 640 * scale / 65536) / 2, cy = (host->Height() - 360 * scale / 65536) / 2;
    w.big().page = 1;
    for (int mode = 0; mode < 2; ++mode) {
        w.big().worldNames = mode == 0;
        w.big().worldOwners = mode == 1;
        w.Draw();
        ASSERT_EQ(First("smap\\world3").scaleX, scale);
        for (const Place& p : places) {
            int x = static_cast<int>(scale * p.x / 65536 + host->left + cx), y = static_cast<int>(scale * p.y / 65536 + cy + host->top);
            CStageMap::AdjustWorldLabel(1280, p.stage, &x, &y);
            bool marker = false, emblem = false;
            for (const Drawn& d : w.log().Of("w033_07")) marker |= d.x == x && d.y == y && d.layer == 4010;
            for (const Drawn& d : w.log().Of(p.emblem)) emblem |= d.x == x && d.y == y;
            EXPECT_TRUE(marker) << p.stage;
            EXPECT_TRUE(emblem) << p.stage << " " << p.emblem;
            const char* text = mode == 0 ? p.name : p.owner;
            bool placed = false;
            for (const Drawn& t : Texts(text))
                placed |= t.x == x - TextDisplayWidth(text) / 2 * 5 - 7 && t.y == y - 22 && t.colour == 0xFFFFu;
            EXPECT_TRUE(placed) << text;
        }
    }
    // The label moves of both screen widths.
    struct Shift {
        int width, stage, dx, dy;
    } shifts[] = {{800, 7, 0, 20}, {800, 23, 0, 15}, {800, 26, 0, 15}, {800, 32, 0, 15}, {800, 38, -25, 0},
                  {800, 41, 0, -20}, {800, 1, 0, 0},  {1024, 41, 0, 40}, {1024, 7, 0, 20}, {1280, 38, 0, 0},
                  {1280, 23, 0, 0}};
    for (const Shift& s : shifts) {
        int x = 100, y = 100;
        CStageMap::AdjustWorldLabel(s.width, s.stage, &x, &y);
        EXPECT_EQ(x, 100 + s.dx) << s.width << " " << s.stage;
        EXPECT_EQ(y, 100 + s.dy) << s.width << " " << s.stage;
    }
    // On an 800-wide screen the 800x600 page with its own positions and moves.
    Lua("SYSTEM_SCREEN_WIDTH = 800");
    w.Draw();
    const int64_t s8 = std::min<int64_t>(host->Width() * 65536LL / 400, host->Height() * 65536LL / 300);
    const int64_t cx8 = (host->Width() - 400 * s8 / 65536) / 2, cy8 = (host->Height() - 300 * s8 / 65536) / 2;
    int x = static_cast<int>(s8 * 340 / 65536 + host->left + cx8), y = static_cast<int>(s8 * 60 / 65536 + cy8 + host->top);
    bool found = false;
    for (const Drawn& d : w.log().Of("w033_07")) found |= d.x == x && d.y == y - 20;
    EXPECT_TRUE(found) << "stage 41 moved up 20 pixels on narrow screens";

    // A world without places shows its picture only.
    Lua("SYSTEM_SCREEN_WIDTH = 1280");
    w.big().page = 2;
    w.Draw();
    EXPECT_EQ(w.log().Count("smap\\world6"), 1);
    int shapes = 0;
    for (const Drawn& d : w.log().items) shapes += d.what != "fill" && d.what != "text";
    EXPECT_EQ(shapes, 1);
    // Worlds without files: the fill and the picture's stand-in (the null shape), no places.
    w.big().page = 4;
    w.Draw();
    ASSERT_LE(w.log().items.size(), 2u);
    EXPECT_EQ(w.log().items[0].what, "fill");
    EXPECT_EQ(w.log().items[0].colour, 587u);
}

TEST_F(StageMapTest, StagePageAreasMarkersLabelsJumpPointsAndFlags) {
    CWndBase* host = w.StageHost();
    // The picture fitted into the control (80 x 60 into 720 x 520).
    const int64_t scale = std::min<int64_t>(720LL * 65536 / 80, 520LL * 65536 / 60);
    const int64_t sw = 80 * scale / 65536, sh = 60 * scale / 65536;
    const int ox = static_cast<int>((720 - sw) / 2), oy = static_cast<int>((520 - sh) / 2);
    auto at = [&](int64_t x, int64_t y) {
        return std::make_pair(static_cast<int>(host->left + ox + sw * x / 1280),
                              static_cast<int>(host->top + oy + sh * (960 - y - 1) / 960));
    };
    auto cell = [&](int c, int r) { return at(c * 32 + 16, r * 32 + 16); };

    // Areas: auto-fight on this stage, auto-gather on another stage, then at x = -1.
    Lua("AF_BOL_ISSHOWAREA = 1 AF_INT_ORGPOSX = 2 AF_INT_ORGPOSY = 3 AF_INT_AUTOFIGHTRANGE = 4 AF_INT_ORGMAPID = 5 "
        "DATAID_AUTO_GATHER_ISSHOWAREA = 11 DATAID_AUTO_GATHER_ORGPOSX = 12 DATAID_AUTO_GATHER_ORGPOSY = 13 "
        "DATAID_AUTO_GATHER_RANGE = 14 DATAID_AUTO_GATHER_ORGMAPID = 15");
    w.progression().trueBools = {1, 11};
    w.progression().ints = {{2, 64}, {3, 900}, {4, 3}, {5, 1}, {12, 640}, {13, 480}, {14, 2}, {15, 2}};
    // Party members, objects, named NPCs, labels, jump points and flag points.
    w.link().party = {{true, 11, 1, 10, 10}, {true, 12, 2, 11, 11}, {false, 13, 1, 12, 12}};
    w.Add(maps::kOtherPlayerCode, 11, 100, 100);  // a party member: no object marker
    w.Add(maps::kOtherPlayerCode, 20, 200, 200);
    w.Values(w.Add(maps::kNpcCode, 21, 300, 300)).enemy = true;
    w.Values(w.Add(maps::kNpcCode, 22, 400, 300)).questKind = 11;
    w.Add(maps::kNpcCode, 23, 500, 300);
    w.link().trackedServerId = 23;
    w.Add(maps::kStaticObjectCode, 24, 600, 300);
    w.link().namedNpcs = {{12, 12, "Smith", 0}};
    w.link().placeLabels[0] = {{10, 14, "Well", 0}};
    w.link().placeLabels[2] = {{25, 14, "Gate", 0}};
    w.big().selectedLabel = "Gate";
    w.Values(w.sprites().GetObject(w.sprites().mainPlayer)).classValue = 2;
    w.link().jumpPoints = {{5, 29, "North", 0}, {5, 29, "Mine", 2}, {5, 29, "Cave", 0}, {20, 10, "Tower", 3}};
    w.link().flagStage = 1;
    w.link().flagPoints[0][0] = 320, w.link().flagPoints[0][1] = 320;
    w.link().flagPoints[1][0] = 640, w.link().flagPoints[1][1] = 0;
    // The mouse over the "Well" plate.
    const auto well = cell(10, 14);
    w.big().OnMouse(0, well.first + 2 - host->left, well.second - 3 + 2 - host->top, 0, 0);
    w.Draw();

    // The picture and the fill.
    ASSERT_EQ(w.log().items[0].what, "fill");
    EXPECT_EQ(w.log().items[0].colour, 587u);
    EXPECT_EQ(w.big().GetPictureOffsetX(), ox);
    EXPECT_EQ(w.big().GetPictureOffsetY(), oy);
    EXPECT_EQ(First("smap\\townm").x, host->left + ox);
    EXPECT_EQ(First("smap\\townm").scaleY, scale);
    // One area: the auto-fight square, clipped to the picture.
    std::vector<Drawn> halves;
    for (const Drawn& d : w.log().items)
        if (d.what == "fillhalf") halves.push_back(d);
    ASSERT_EQ(halves.size(), 1u);
    EXPECT_EQ(halves[0].colour, 64690u);
    EXPECT_EQ(halves[0].x, host->left + (64 - 96) * sw / 1280 + ox);
    EXPECT_EQ(halves[0].y, host->top + (960 - 96 - 900 - 1) * sh / 960 + oy);
    EXPECT_EQ(halves[0].w, sw * 64 * 3 / 1280);
    EXPECT_EQ(halves[0].clipX, host->left + ox);
    EXPECT_EQ(halves[0].clipY, host->top + oy);
    EXPECT_EQ(halves[0].clipW, sw);
    EXPECT_EQ(halves[0].clipH, sh);
    // Object markers: no marker for the party member, others by kind; the tracked NPC's pair.
    EXPECT_EQ(w.log().Count("w033_08"), 1);
    EXPECT_EQ(First("w033_08").x, at(200, 200).first);
    EXPECT_EQ(First("w033_06").x, at(300, 300).first);
    const Drawn quest = w.log().Count("quest_repeat_04") ? First("quest_repeat_04") : First("quest_repeat_05");
    EXPECT_TRUE(quest.alpha);
    EXPECT_EQ(quest.layer, 4011);
    EXPECT_EQ(w.log().Count("w065_36") + w.log().Count("w065_37"), 1);
    EXPECT_EQ(First("w033_11").y, at(600, 300).second);
    EXPECT_EQ(w.log().Count("w065_22") + w.log().Count("w065_23"), 1);
    // Party: member 0 on this stage, member 1 elsewhere, member 2 absent.
    EXPECT_EQ(w.log().Count("w065_24") + w.log().Count("w065_25"), 1);
    EXPECT_EQ(w.log().Count("w065_26") + w.log().Count("w065_27"), 0);
    EXPECT_EQ(w.log().Count("w065_28") + w.log().Count("w065_29"), 0);
    // Named NPC: its marker and its plate.
    EXPECT_EQ(w.log().Count("w033_07"), 1) << "the named NPC (the tracked NPC is drawn by its pair)";

    // Labels: plates by display width; the selected one framed in red, the hovered one last.
    const auto gate = cell(25, 14);
    EXPECT_EQ(First("w093_02").x, well.first) << "\"Well\": 4 columns, plate 2";
    EXPECT_EQ(First("w093_02").y, well.second - 3);
    EXPECT_EQ(First("w046_03").x, cell(12, 12).first) << "\"Smith\": 5 columns, plate 3";
    const Drawn frame = First("w026_04");
    EXPECT_EQ(frame.x, gate.first - 5);
    EXPECT_EQ(frame.y, gate.second - 3);
    const auto red = Texts("Gate");
    ASSERT_EQ(red.size(), 2u);
    EXPECT_EQ(red[1].colour, 0xF800u);
    EXPECT_EQ(red[1].x, gate.first - 6);
    EXPECT_EQ(red[1].y, gate.second - 3 - 18);
    size_t lastText = 0;
    for (size_t i = 0; i < w.log().items.size(); ++i)
        if (w.log().items[i].what == "text") lastText = i;
    const Drawn& last = w.log().items[lastText];
    EXPECT_EQ(last.text, "Well") << "the hovered label is the last label drawn";
    EXPECT_EQ(last.y, well.second - 3 - 18);
    EXPECT_EQ(w.log().items[lastText - 1].what, "wnd01\\w093_02");

    // Jump points: "Tower" filtered by the own class; three stacked downward below the top.
    EXPECT_TRUE(Texts("Tower").empty());
    const auto north = Texts("North"), mine = Texts("Mine"), cave = Texts("Cave");
    ASSERT_EQ(north.size(), 1u);
    ASSERT_EQ(mine.size(), 1u);
    ASSERT_EQ(cave.size(), 1u);
    EXPECT_EQ(north[0].colour, 0xFFE0u);
    const int top = host->top + oy, rowHeight = 14;
    EXPECT_EQ(north[0].y + 21, std::max(cell(5, 29).second, top + rowHeight + 3));
    EXPECT_EQ(mine[0].y - north[0].y, rowHeight);
    EXPECT_EQ(cave[0].y - mine[0].y, rowHeight);
    EXPECT_GE(north[0].y + 21 - 3, top) << "the stack starts below the picture's top";

    // Flag points: only those with both coordinates positive, 3 pixels higher while the phase is off.
    EXPECT_EQ(w.log().Count("w033_16"), 0);
    ASSERT_EQ(w.log().Count("w033_17"), 1);
    EXPECT_EQ(First("w033_17").y, at(320, 320).second - (w.big().StageBlinkPhase() ? 0 : 3));
    for (int frame = 0; frame < 8; ++frame) w.Draw();
    EXPECT_EQ(First("w033_17").y, at(320, 320).second - (w.big().StageBlinkPhase() ? 0 : 3));

    // The area on another stage or at x = -1 is not drawn.
    w.progression().ints = {{2, -1}, {3, 900}, {4, 3}, {5, 1}, {12, 640}, {13, 480}, {14, 2}, {15, 1}};
    w.Draw();
    halves.clear();
    for (const Drawn& d : w.log().items)
        if (d.what == "fillhalf") halves.push_back(d);
    ASSERT_EQ(halves.size(), 1u);
    EXPECT_EQ(halves[0].colour, 38898u);
    // Without the auto-play store no area at all.
    {
        SetRobotStore(nullptr);
        w.Draw();
        SetRobotStore(&w.progression());
        for (const Drawn& d : w.log().items) EXPECT_NE(d.what, "fillhalf");
    }
    // Markers off: the picture alone; a hidden-position stage: the fill alone.
    w.big().stageMarkers = false;
    w.Draw();
    EXPECT_EQ(w.log().items.size(), 2u);
    ASSERT_TRUE(w.LoadStage(3));
    w.Draw();
    EXPECT_EQ(w.log().items.size(), 1u);
}

TEST_F(StageMapTest, PageListTitleClickAndHosting) {
    w.big().FillPageList();
    auto* list = dynamic_cast<CWndList*>(w.wnd().FindChild(w.StageWindow()->handle, kStageMapPageListId));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 7);
    const char* texts[] = {"Stage", "World 1", "World 2", "World 3", "World 4", "World 5", "World 6"};
    for (int k = 0; k < 7; ++k) {
        EXPECT_STREQ(list->GetItem(k)->text, texts[k]);
        EXPECT_EQ(list->GetItem(k)->appValue, static_cast<uint32_t>(k));
    }
    EXPECT_EQ(list->plane, 4011);

    // Page 7 draws the stage page; the title update turns it into 0.
    w.big().page = 7;
    w.Draw();
    EXPECT_EQ(w.log().Count("smap\\townm"), 1);
    w.big().UpdatePageTitle();
    EXPECT_EQ(w.big().GetPage(), 0);
    auto* title = dynamic_cast<CWndStatic*>(w.wnd().FindChild(w.StageWindow()->handle, kStageMapTitleId));
    EXPECT_STREQ(title->GetText(), "Stage");
    w.big().page = 3;
    w.big().UpdatePageTitle();
    EXPECT_STREQ(title->GetText(), "World 3");
    w.big().page = 0;

    // A left click on the page posts OnCommand with 0, 0 to the control.
    CWndBase* host = w.StageHost();
    w.ui().Mouse(host->left + 50, host->top + 60);
    w.ui().Tick();
    w.ui().ClearEvents();
    w.ui().Press();
    w.ui().Tick(2);
    w.ui().Release();
    w.ui().Tick();
    bool command = false;
    for (const auto& e : w.ui().Events())
        if (e.name == "OnCommand" && e.defId == kStageMapHostId) command = e.p1 == 0 && e.p2 == 0;
    EXPECT_TRUE(command) << w.ui().EventNames();
    EXPECT_EQ(w.big().mouseX, 50);
    EXPECT_EQ(w.big().mouseY, 60);

    // Hosting: window.seticustom with the published references; after the owner deletes a map
    // the same call and the next draw do nothing.
    w.MiniWindow()->Show(true);
    w.mini().SetPicture("smap\\town");
    Lua("C = window.create(300) window.seticustom(C, " + std::to_string(w.mini().ScriptRef()) + ")");
    auto* custom = dynamic_cast<CWndCustom*>(w.wnd().GetWnd(GetLua().GetGlobalNumber("C")));
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->content, static_cast<IWndCustom*>(&w.mini()));
    const uint32_t miniRef = w.mini().ScriptRef(), bigRef = w.big().ScriptRef();
    EXPECT_NE(miniRef, 0u);
    EXPECT_NE(bigRef, 0u);
    w.Draw();
    EXPECT_EQ(w.log().Count("w033_09"), 2) << "drawn by both custom windows";
    w.DeleteMini();
    EXPECT_EQ(custom->content, nullptr);
    Lua("window.seticustom(C, " + std::to_string(miniRef) + ")");
    EXPECT_EQ(custom->content, nullptr);
    w.Draw();
    EXPECT_EQ(w.log().Count("w033_09"), 0);
    Lua("window.seticustom(C, " + std::to_string(bigRef) + ")");
    EXPECT_EQ(custom->content, static_cast<IWndCustom*>(&w.big()));
    w.DeleteBig();
    EXPECT_EQ(custom->content, nullptr);
    EXPECT_EQ(dynamic_cast<CWndCustom*>(w.StageHost())->content, nullptr);
    w.Draw();
    w.ui().Tick();
}

// Without a stage, with a map of no size, with missing pictures and with random objects at the
// map's extremes the pages draw what the rules allow and nothing past it.
TEST_F(StageMapTest, DrawsCleanWithoutMapsOrPictures) {
    w.EmptyStage(0, 0);
    w.Draw();
    ASSERT_EQ(w.log().items.size(), 1u) << "the fill alone";
    ASSERT_TRUE(w.LoadStage(1));
    w.big().SetStagePicture("no\\such");
    w.Draw();
    w.big().SetStagePicture("smap\\townm");
    std::mt19937 rng(11);
    const int32_t extremes[] = {INT32_MIN, -1000, -1, 0, 1, 959, 960, 1279, 1280, INT32_MAX};
    const ClassCode codes[] = {maps::kOtherPlayerCode, maps::kNpcCode, maps::kStaticObjectCode};
    for (int k = 0; k < 300; ++k) {
        CSprite* o = w.Add(codes[k % 3], 3000 + k, 0, 0);
        o->x = extremes[rng() % 10] & ~0xFFFF, o->y = extremes[rng() % 10] & ~0xFFFF;
        w.Values(o).questKind = 8 + k % 5;
        w.Values(o).enemy = k % 2;
    }
    w.link().party = {{true, 3000, 1, INT32_MAX, INT32_MIN}, {true, 3001, 1, -1000, -1000}};
    w.link().namedNpcs = {{INT32_MAX, INT32_MAX, "", 0}, {INT32_MIN, 0, nullptr, 0}};
    w.link().jumpPoints = {{0, INT32_MAX, "x", 0}, {0, INT32_MAX, "y", 0}};
    w.link().flagStage = 1;
    w.link().flagPoints[0][0] = INT32_MAX, w.link().flagPoints[0][1] = INT32_MAX;
    Lua("AF_BOL_ISSHOWAREA = 1 AF_INT_ORGPOSX = 2 AF_INT_ORGPOSY = 3 AF_INT_AUTOFIGHTRANGE = 4 AF_INT_ORGMAPID = 5");
    w.progression().trueBools = {1};
    w.progression().ints = {{2, INT32_MAX}, {3, INT32_MIN}, {4, INT32_MAX}, {5, 1}};
    w.big().OnMouse(0, INT32_MAX, INT32_MIN, 0, 0);
    for (int page = 0; page <= 8; ++page) {
        w.big().page = page;
        w.Draw();
    }
    w.sprites().mainPlayer = 0;
    w.Draw();
    EXPECT_TRUE(w.log().items.empty()) << "no own character: nothing";
}

}  // namespace

namespace {

// Map entry: markers back on, both titles, the picture and its "m" twin, the current stage, and
// both maps hosted by the windows the Lua globals name (a new window of the scripts included).
TEST_F(StageMapTest, MapEntrySetsBothMapsAndHostsThem) {
    w.mini().markers = false;
    Lua("WND_MINIMAP = window.create(100)");
    EnterStageMaps(w.mini(), w.big(), "Morningwind", "smap\\town", 1);
    EXPECT_TRUE(w.mini().markers);
    EXPECT_STREQ(w.mini().Title(), "Morningwind");
    EXPECT_STREQ(w.big().Title(), "Morningwind");
    EXPECT_EQ(w.big().currentStage, 1);
    EXPECT_EQ(w.mini().Picture(), LoadLocalShape("smap\\town"));
    auto* host = dynamic_cast<CWndCustom*>(w.MiniHost());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->content, static_cast<IWndCustom*>(&w.mini()));
    w.Draw();
    EXPECT_EQ(w.log().Count("smap\\townm"), 1);
    // No picture: the null shape, and the large map's twin is no "m" alone.
    EnterStageMaps(w.mini(), w.big(), "", "", 0);
    EXPECT_EQ(w.mini().Picture(), GetNullShape());
    // A stage without map overlays: both maps' markers off; the next entry turns them on.
    EnterStageMaps(w.mini(), w.big(), "Arena", "smap\\town", 51, false);
    EXPECT_FALSE(w.mini().markers);
    EXPECT_FALSE(w.big().stageMarkers);
    EnterStageMaps(w.mini(), w.big(), "Morningwind", "smap\\town", 1);
    EXPECT_TRUE(w.mini().markers);
    EXPECT_TRUE(w.big().stageMarkers);
}

}  // namespace
