// The scrolling depth map: the strips scrolling reports, and a model check of random walks over a
// world of objects against a flat depth map of the whole world drawn directly.
#include "gfx/depth/dynamic_zmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gfx/shape/shape_frame.h"
#include "tests/gfx/shape/shape_files.h"

using namespace shape_test;

namespace {

struct Rect {
    int x, y, w, h;
    bool operator==(const Rect&) const = default;
};
// Lets a failed EXPECT_EQ print the rectangle as "(x,y wxh)" instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Rect& r) {
    return o << "(" << r.x << "," << r.y << " " << r.w << "x" << r.h << ")";
}
// A strip that is not pending comes back as the zero rectangle, so a test can compare "no strip"
// and a real strip in the same way.
Rect Strip1(const CDynamicZMap& m) {
    Rect r{};
    return m.GetStrip1(&r.x, &r.y, &r.w, &r.h) ? r : Rect{0, 0, 0, 0};
}
Rect Strip2(const CDynamicZMap& m) {
    Rect r{};
    return m.GetStrip2(&r.x, &r.y, &r.w, &r.h) ? r : Rect{0, 0, 0, 0};
}

// Joins a map with the row table it fills. The table has one entry per ring row, so it can be
// sized only after Init, and it must not grow later because the map is given a pointer to its
// data.
struct Map {
    CDynamicZMap map;
    std::vector<const int16_t*> rows;
    explicit Map(int w, int h) {
        EXPECT_TRUE(map.Init(w, h, 0, 0));
        rows.assign(static_cast<size_t>(map.RingHeight()), nullptr);
        map.SetRowTable(rows.data());
    }
};

}  // namespace

TEST(DynamicZMap, InitAndInvalidateReportTheWholeRingAtTheNextScroll) {
    // Positions far away, near (0, 0), and within a block of the far origin itself.
    for (const auto& pos : {std::pair{5000, 7000}, std::pair{0, 0}, std::pair{311, 20}, std::pair{-40, -70},
                            std::pair{-990, -995}}) {
        // The last position is the hard one: -990 aligns to -992, only 8 away from the far origin
        // -1000. Judged by distance alone this would be a tiny move, yet the whole ring has to be
        // reported.
        Map m(1280, 720);
        EXPECT_EQ(m.map.RingWidth(), 1312);
        EXPECT_EQ(m.map.RingHeight(), 752);
        EXPECT_EQ(m.map.OriginX(), -1000);
        m.map.Scroll(pos.first, pos.second);
        // The mask rounds down for negative positions too: -40 & 31 is 24, which gives -64, and
        // -70 & 31 is 26, which gives -96. A division would round towards zero instead.
        const int ox = pos.first - (pos.first & 31), oy = pos.second - (pos.second & 31);
        EXPECT_EQ(Strip1(m.map), (Rect{0, 0, 0, 0}));
        EXPECT_EQ(Strip2(m.map), (Rect{ox, oy, 1312, 752})) << pos.first << "," << pos.second;
        m.map.ClearStrips();
        // None of the x positions is the last column of its block, so one step to the right keeps
        // the aligned origin and exposes nothing.
        m.map.Scroll(pos.first + 1, pos.second);
        EXPECT_EQ(Strip2(m.map), (Rect{0, 0, 0, 0}));
        m.map.Scroll(ox + 32, oy);  // one block right of the aligned origin
        // The new right edge is where the old ring ended. For x = 5000 the origin goes from 4992
        // to 5024 and the strip starts at 5024 + 1312 - 32 = 6304.
        EXPECT_EQ(Strip1(m.map), (Rect{ox + 32 + 1312 - 32, oy, 32, 752}));
        m.map.ClearStrips();
        // Invalidate returns the origin to its far position, so scrolling to the same place as
        // before must again report the whole ring.
        m.map.Invalidate();
        EXPECT_EQ(m.map.OriginX(), -1000);
        EXPECT_EQ(m.map.OriginY(), -1000);
        m.map.Scroll(pos.first, pos.second);
        EXPECT_EQ(Strip2(m.map), (Rect{ox, oy, 1312, 752}));
    }
}

TEST(DynamicZMap, SmallMovesReportTheExposedBlocks) {
    Map m(800, 600);
    // The ring is one 32-cell block larger than the view each way, which leaves room for a view
    // that starts inside a block.
    const int W = 832, H = 632;
    m.map.Scroll(320, 640);
    m.map.ClearStrips();
    m.map.Scroll(360, 640);  // 40 to the right: one block at the right end
    EXPECT_EQ(Strip1(m.map), (Rect{352 + W - 32, 640, 32, H}));
    EXPECT_EQ(Strip2(m.map), (Rect{0, 0, 0, 0}));
    m.map.ClearStrips();
    m.map.Scroll(320, 640);  // back to 320: origin 352 -> 320, one block
    m.map.ClearStrips();
    m.map.Scroll(280, 640);  // 40 to the left of an aligned origin: two blocks at the left
    // 280 aligns down to 256, so the origin moves by 64 although the view moved by only 40.
    EXPECT_EQ(Strip1(m.map), (Rect{256, 640, 64, H}));
    m.map.ClearStrips();
    m.map.Scroll(280, 600);  // up 40: two blocks of rows at the top
    EXPECT_EQ(Strip2(m.map), (Rect{256, 576, W, 64}));
    m.map.ClearStrips();
    m.map.Scroll(300, 700);  // down and right: both strips
    // The origin goes from (256, 576) to (288, 672): 32 to the right and 96 down. Strip 1 has the
    // full height and strip 2 the full width, so they overlap in a corner of 32 x 96 cells, which
    // is drawn twice.
    EXPECT_EQ(Strip1(m.map), (Rect{288 + W - 32, 672, 32, H}));
    EXPECT_EQ(Strip2(m.map), (Rect{288, 672 + H - 96, W, 96}));
}

TEST(DynamicZMap, MovesOfARingOrMoreReportTheWholeRing) {
    const struct {
        int w, h, dx, dy;
    } cases[] = {
        {800, 600, 832, 0}, {800, 600, -832, 0}, {800, 600, 0, 632}, {800, 600, 0, -700},
        {1280, 720, 0, 760},   // H = 752 is not a multiple of 32: 23 whole blocks are 736 rows
        {1280, 720, 0, -2000}, {1366, 768, 1398, 0}, {1366, 768, 5000, 5000},
    };
    for (const auto& c : cases) {
        Map m(c.w, c.h);
        // 3200 is a multiple of 32, so the starting origin equals the position and the offsets in
        // the table are measured from a block border.
        m.map.Scroll(3200, 3200);
        m.map.ClearStrips();
        m.map.Scroll(3200 + c.dx, 3200 + c.dy);
        const int x = 3200 + c.dx, y = 3200 + c.dy;
        EXPECT_EQ(Strip1(m.map), (Rect{0, 0, 0, 0})) << c.dx << "," << c.dy;
        // For the 760-row move the position 3960 aligns to 3936. The origin has moved 736 rows,
        // less than the 752 of the ring, and still the whole ring is expected, through strip 2
        // alone.
        EXPECT_EQ(Strip2(m.map), (Rect{x - (x & 31), y - (y & 31), c.w + 32, c.h + 32})) << c.dx << "," << c.dy;
    }
}

TEST(DynamicZMap, InitRefusesBadSizesAndResizes) {
    CDynamicZMap m;
    EXPECT_FALSE(m.Init(0, 600, 0, 0));
    EXPECT_FALSE(m.Init(800, -1, 0, 0));
    EXPECT_FALSE(m.Init(20000, 600, 0, 0));
    ASSERT_TRUE(m.Init(64, 48, 3, 4));
    EXPECT_EQ(m.StoredValue1(), 3);
    EXPECT_EQ(m.StoredValue2(), 4);
    // A larger view after a smaller one, and a view taller than 1088 rows: the old (short) row
    // table is not written.
    std::vector<const int16_t*> small(static_cast<size_t>(m.RingHeight()) + 1, nullptr);
    // The vector has one entry more than the ring has rows (48 + 32 = 80). Entry 80 stays null
    // unless a map that has grown to 1232 rows still writes to this table.
    m.SetRowTable(small.data());
    ASSERT_TRUE(m.Init(1920, 1200, 0, 0));
    EXPECT_EQ(small.back(), nullptr);
    m.Scroll(50, 50);
    EXPECT_EQ(small.back(), nullptr);
    std::vector<const int16_t*> rows(static_cast<size_t>(m.RingHeight()));
    m.SetRowTable(rows.data());
    // The new table gets its pointers only when the map scrolls, so this call has to come before
    // rows is read.
    m.Scroll(10, 10);
    int x, y, w, h;
    ASSERT_TRUE(m.GetStrip2(&x, &y, &w, &h));
    // Each entry points to the first cell of one strip row, and w cells from there may be written
    // in one go.
    int16_t* const* strip = m.GetStrip2Rows();
    for (int i = 0; i < h; ++i) std::fill(strip[i], strip[i] + w, int16_t{5});
    m.ClearStrips();
    // The table starts at the view, not at the ring's origin: with the view at (10, 10),
    // rows[0][0] is cell (10, 10) of the world. Every visible cell must have been reached through
    // the strip.
    for (int j = 0; j < 1200; ++j)
        for (int i = 0; i < 1920; ++i) ASSERT_EQ(rows[static_cast<size_t>(j)][i], 5);
}

namespace {

// A world of occluding objects over shapes of several forms, drawn either into a flat map of
// the whole world or into the strips of the scrolling map.
class DepthWorldTest : public ShapeTest {
protected:
    // id is the key of the depth cache, x and y are the draw point in world cells, and z is added
    // to the shape's own depth values.
    struct Object {
        uint32_t id;
        ShapeHandle* shape;
        int x, y, z;
        bool perColumn, mirrored;
    };
    // The flat map covers only this area, so a view has to lie wholly inside it: x from -600 to
    // 4600 and y from -600 to 3800.
    static constexpr int kWorldX0 = -600, kWorldY0 = -600, kWorldW = 5200, kWorldH = 4400;

    void MakeWorld(uint32_t seed) {
        std::mt19937 rng(seed);
        std::vector<ShapeHandle*> shapes;
        for (int s = 0; s < 6; ++s) {
            FileFrame f;
            f.width = 20 + static_cast<int>(rng() % 140);
            f.height = 20 + static_cast<int>(rng() % 200);
            f.hotX = f.width / 2;
            f.hotY = f.height - static_cast<int>(rng() % 10);
            for (int y = 0; y < f.height; ++y) {
                const int a = static_cast<int>(rng() % static_cast<uint32_t>(f.width));
                // The run always fits its row: with width 20 and a = 15, n is 1 to 5. Both numbers
                // are drawn before the row may be skipped, so a skipped row uses up the same
                // amount of the random sequence.
                const int n = 1 + static_cast<int>(rng() % static_cast<uint32_t>(f.width - a));
                if (rng() % 5 == 0) continue;
                std::vector<uint16_t> px(static_cast<size_t>(n), 0x1234);
                std::vector<uint8_t> bytes;
                for (uint16_t p : px) bytes.push_back(static_cast<uint8_t>(p)), bytes.push_back(static_cast<uint8_t>(p >> 8));
                f.runs.push_back({y, a, bytes});
            }
            const std::string name = "obj" + std::to_string(s);
            Write(name, EncodeChain({f}));
            ShapeHandle* h = LoadLocalShape(name.c_str());
            ASSERT_TRUE(h && h->state == kShapeReady);
            shapes.push_back(h);
        }
        objects_.clear();
        for (uint32_t i = 0; i < 400; ++i) {
            const uint32_t s = rng() % shapes.size();
            const bool perColumn = s % 2 == 1;  // one build per shape (the cache is keyed by id)
            // Braced values are evaluated from left to right, so a seed gives the same world each
            // time. The depth z lies between -1000 and 2999.
            objects_.push_back({s, shapes[s], kWorldX0 + static_cast<int>(rng() % kWorldW),
                                kWorldY0 + static_cast<int>(rng() % kWorldH), static_cast<int>(rng() % 4000) - 1000,
                                perColumn, rng() % 2 == 0});
        }
        flat_.assign(static_cast<size_t>(kWorldW) * kWorldH, kDepthEmpty);
        std::vector<int16_t*> rows;
        for (int y = 0; y < kWorldH; ++y) rows.push_back(&flat_[static_cast<size_t>(y) * kWorldW]);
        CZBuffer direct;
        // The target's cell (0, 0) is world cell (-600, -600), which is why kWorldX0 and kWorldY0
        // are subtracted from each draw point.
        direct.SetTarget(rows.data(), kWorldW, kWorldH);
        for (const Object& o : objects_)
            direct.DrawObjectDepth(o.id, o.shape, o.x - kWorldX0, o.y - kWorldY0, o.z, 0, 0, kWorldW, kWorldH,
                                   o.perColumn, o.mirrored);
    }

    // A plain function serves as the callback, so the fixture arrives through user. Draw points
    // are made relative to the strip and clipped to w x h; objects outside the strip are passed
    // too and simply draw nothing.
    static void DrawStrip(CZBuffer& buffer, int x, int y, int w, int h, void* user) {
        for (const Object& o : static_cast<DepthWorldTest*>(user)->objects_)
            buffer.DrawObjectDepth(o.id, o.shape, o.x - x, o.y - y, o.z, 0, 0, w, h, o.perColumn, o.mirrored);
    }

    ::testing::AssertionResult ViewMatches(const Map& m, int x, int y) const {
        for (int j = 0; j < m.map.ViewHeight(); ++j) {
            const int16_t* row = m.rows[static_cast<size_t>(j)];
            // For the view at (0, 0) the first cell compared is row 600, column 600 of the flat
            // map, index 600 * 5200 + 600. Nothing here checks the range, so the caller must keep
            // the view inside the world.
            const int16_t* want = &flat_[static_cast<size_t>(y + j - kWorldY0) * kWorldW + (x - kWorldX0)];
            for (int i = 0; i < m.map.ViewWidth(); ++i)
                if (row[i] != want[i])
                    return ::testing::AssertionFailure() << "view (" << x << "," << y << ") cell " << i << "," << j
                                                         << " is " << row[i] << ", expected " << want[i];
        }
        return ::testing::AssertionSuccess();
    }

    // Moves through the scrolling map, redrawing strips, and checks the view after each move.
    void Walk(int viewW, int viewH, const std::vector<std::pair<int, int>>& path, const std::vector<size_t>& invalidateAt) {
        Map m(viewW, viewH);
        CZBuffer buffer;
        for (size_t step = 0; step < path.size(); ++step) {
            // Invalidate has to precede the scroll of the same step, because it is the next scroll
            // that reports the whole ring.
            if (std::find(invalidateAt.begin(), invalidateAt.end(), step) != invalidateAt.end()) m.map.Invalidate();
            const auto [x, y] = path[step];
            m.map.Scroll(x, y);
            // Only the exposed strips are drawn again; the rest of the view must have survived
            // from earlier steps. That is what comparing the full view checks.
            RedrawDepthStrips(m.map, buffer, &DrawStrip, this);
            ASSERT_TRUE(ViewMatches(m, x, y)) << "view " << viewW << "x" << viewH << " step " << step;
        }
    }

    std::vector<Object> objects_;
    std::vector<int16_t> flat_;
};

}  // namespace

TEST_F(DepthWorldTest, FixedMovesMatchTheFlatMap) {
    MakeWorld(1);
    // The 720-row view's vertical jump, Invalidate near (0, 0), moves across the ring's seams.
    Walk(1280, 720, {{0, 0}, {0, 2000}, {4, 2004}, {0, 1200}, {300, 1200}, {300, 100}}, {});
    // The map is invalidated before the moves to (0, 0) and (310, 5), so both redraw everything
    // wherever the view was before.
    Walk(1280, 720, {{100, 100}, {200, 150}, {0, 0}, {310, 5}, {-500, -500}}, {2, 3});
    Walk(800, 600, {{0, 0}, {40, 0}, {0, 0}, {-40, 0}, {-40, 40}, {-80, -40}, {900, 0}, {900, 700}, {2000, 3000}}, {});
    Walk(1366, 768, {{1000, 1000}, {1004, 1000}, {1036, 1033}, {1000, 960}, {2500, 1000}, {-100, -100}}, {4});
}

TEST_F(DepthWorldTest, RandomWalksMatchTheFlatMap) {
    MakeWorld(2);
    std::mt19937 rng(99);
    for (const auto& view : {std::pair{800, 600}, std::pair{1280, 720}, std::pair{1366, 768}}) {
        std::vector<std::pair<int, int>> path;
        std::vector<size_t> invalidate;
        int x = 1000, y = 1000;
        for (size_t step = 0; step < 60; ++step) {
            // Of ten values, 0 to 5 make a small step, 6 to 8 a jump, and 9 invalidates the map
            // while the view stays where it is.
            const uint32_t kind = rng() % 10;
            if (kind < 6) {  // small steps
                // Each step is -40 to 40 cells, so it may stay within a block or cross one or two
                // block borders.
                x += static_cast<int>(rng() % 81) - 40, y += static_cast<int>(rng() % 81) - 40;
            } else if (kind < 9) {  // jumps
                x = kWorldX0 + static_cast<int>(rng() % (kWorldW - view.first));
                y = kWorldY0 + static_cast<int>(rng() % (kWorldH - view.second));
            } else {
                invalidate.push_back(step);
            }
            // Small steps can leave the world at its edges, and the flat map has no cells there to
            // compare with.
            x = std::clamp(x, kWorldX0, kWorldX0 + kWorldW - view.first);
            y = std::clamp(y, kWorldY0, kWorldY0 + kWorldH - view.second);
            path.push_back({x, y});
        }
        Walk(view.first, view.second, path, invalidate);
    }
}
