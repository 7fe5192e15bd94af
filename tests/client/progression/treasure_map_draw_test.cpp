// The treasure map view's drawing, compared as the draw commands it records on layer 4000: the
// picture scrolls to keep the spot in the middle of the quest window's control 12315 and stops at
// the control's edges near its own; pictures of 3 pixels' width or less, maps of no size and a
// missing window or control draw nothing. The shapes are small files written by the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/progression/treasure_map/treasure_map.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "gfx/render/draw_list.h"
#include "gfx/shape/shape_cache.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace treasure_map_draw_test {

using stage_test::FeatureFixture;

// A shape file of one frame, w x h pixels with its hot spot at 0, 0 and one pixel in its first row.
std::string ShapeFile(int w, int h) {
    std::vector<uint8_t> b(36 + 4 * size_t(h), 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    auto push16 = [&](uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
    put32(0, 0x53484C54);
    put32(8, 2);
    put32(0x14, uint32_t(w));
    put32(0x18, uint32_t(h));
    for (int y = 0; y < h; ++y) {
        put32(36 + 4 * size_t(y), uint32_t(b.size()));
        if (y == 0) push16(0), push16(1), push16(0x1234);
        push16(0xFFFF), push16(0);
    }
    return std::string(b.begin(), b.end());
}

class TreasureMapDraw : public ::testing::Test {
protected:
    void SetUp() override {
        f_.WriteFile("shape/map400.shp", ShapeFile(400, 400));
        f_.WriteFile("shape/map3.shp", ShapeFile(3, 400));
        f_.WriteFile("shape/map4.shp", ShapeFile(4, 8));
        f_.WriteFile("shape/wnd01/w033_09.shp", ShapeFile(9, 9));
        InitShapeSystem("shape");
        f_.MakeProc();  // the views load their marker when they are made
        ASSERT_TRUE(f_.LoadWindows(
            R"(<window id="16800" class="1" style="1" range="0,0,400,300"><child>12315</child><child>12316</child></window>)"
            R"(<window id="12315" class="12" style="1" range="30,40,200,200"/>)"
            R"(<window id="12316" class="2" style="1" range="0,0,10,10"/>)"
            R"(<window id="16801" class="1" style="1" range="0,0,400,300"/>)"));
    }
    void TearDown() override {
        ResetDrawList();
        ShutdownShapes();
    }
    CTreasureMap& View() { return *f_.progression().treasureMaps[0]; }
    // The layer's commands as "x,y" (the picture's first, the marker's second).
    std::vector<std::string> Drawn() {
        ResetDrawList();
        View().Draw(0, 0);
        std::vector<std::string> out;
        for (int i = 0; const DrawCommand* c = GetLayerCommand(CTreasureMap::kDrawLayer, i); ++i)
            out.push_back(std::to_string(c->x) + "," + std::to_string(c->y));
        return out;
    }

    FeatureFixture f_{false};
};

TEST_F(TreasureMapDraw, ThePictureScrollsToTheSpotAndStopsAtTheControlsEdges) {
    CWndBase* quest = f_.Open(16800, "WND_QUEST");
    ASSERT_NE(quest, nullptr);
    CWndBase* control = f_.ui().Wnd().FindChild(quest->handle, CTreasureMap::kPictureControl);
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(control->right - control->left, 199);
    ASSERT_EQ(control->bottom - control->top, 199);
    const int l = control->left, t = control->top;
    auto at = [&](int x, int y) { return std::to_string(l + x) + "," + std::to_string(t + y); };
    struct Case {
        const char* what;
        const char* picture;
        int spotX, spotY, mapWidth, mapHeight;
        std::vector<std::string> drawn;  // picture, marker (relative to the control)
    };
    const Case cases[] = {
        {"the corner spot: left and bottom edges on the control's", "map400", 0, 0, 100, 100, {at(0, -200), at(0, 196)}},
        {"the middle: the marker in the control's centre", "map400", 50, 50, 100, 100, {at(-100, -96), at(100, 100)}},
        {"near the right and top edges", "map400", 99, 99, 100, 100, {at(-200, 0), at(196, 0)}},
        {"a picture smaller than the control stays at its left edge", "map4", 3, 0, 4, 8, {at(0, 0), at(3, 7)}},
        {"a picture 3 pixels wide", "map3", 1, 1, 100, 100, {}},
        {"a map width of 0", "map400", 1, 1, 0, 100, {}},
        {"a negative map height", "map400", 1, 1, 100, -1, {}},
        {"a spot past the map", "map400", 1000, -1000, 100, 100, {at(-200, -200), at(3800, 4196)}},
        {"spot x times the width past 32 bits", "map400", 10000000, 0, 100000000, 1, {at(0, 0), at(40, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        View().SetShape(c.picture);
        View().SetArea(c.spotX, c.spotY, c.mapWidth, c.mapHeight);
        EXPECT_EQ(Drawn(), c.drawn);
    }
    // Without the control, or without the window, nothing is drawn.
    View().SetShape("map400");
    View().SetArea(50, 50, 100, 100);
    ASSERT_EQ(Drawn().size(), 2u);
    CWndBase* other = f_.Open(16801, "WND_QUEST");
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(Drawn().empty()) << "a quest window without control 12315";
    ASSERT_TRUE(f_.Run("WND_QUEST = nil"));
    EXPECT_TRUE(Drawn().empty());
}

}  // namespace treasure_map_draw_test
