// Terrain backgrounds: the tile set, pen and brushes worldkit writes, loaded by CIconMap; each
// cell's overlays, brush tiles and masks compared with worldkit's plan; the blend rule's edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "client/world/map/map_data.h"
#include "client/world/terrain/icon_map.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "tests/client/world/fixtures/golden.h"
#include "tests/client/world/map/map_test_support.h"

using namespace map_test;
using testing_support::TempDir;

namespace {

std::string TerrainDesc(const std::string& name) { return testing_support::SourceDir() + "/tests/client/world/terrain/" + name; }

class TerrainTest : public ::testing::Test {
protected:
    // Builds a map and a tile set and loads both into a terrain.
    bool Open(const std::string& mapDesc, const std::string& tileDesc, const std::string& tileName) {
        if (Worldkit({"map", mapDesc, "-o", dir / "m.mpc"}) != 0) return false;
        if (Worldkit({"tiles", tileDesc, "-o", dir / "tiles"}) != 0) return false;
        tileSet = dir / ("tiles/" + tileName + ".icn");
        if (!map.Load((dir / "m.mpc").c_str())) return false;
        rows.clear();
        for (int r = 0; r < map.Rows(); ++r) rows.push_back(map.CellRow(r));
        terrain = std::make_unique<CIconMap>(640, 480, false, map.MapWidth(), map.MapHeight());
        terrain->update(map.MapWidth(), map.MapHeight(), rows.data(), map.Columns(), map.Rows());
        if (!terrain->Load(tileSet.c_str(), (dir / "m.mpc").c_str())) return false;
        terrain->Prepare();
        return true;
    }
    Json::Value Plan() {
        std::string out;
        EXPECT_EQ(Worldkit({"tiles", "--plan", dir / "m.mpc", tileSet}, &out), 0);
        Json::Value v;
        Json::CharReaderBuilder b;
        std::string errors;
        std::unique_ptr<Json::CharReader> reader(b.newCharReader());
        reader->parse(out.data(), out.data() + out.size(), &v, &errors);
        return v;
    }

    TempDir dir;
    CMapData map;
    std::vector<const MapCell*> rows;
    std::unique_ptr<CIconMap> terrain;
    std::string tileSet;
};

TEST_F(TerrainTest, BlendTableEqualsWorldkits) {
    ASSERT_TRUE(Open(TerrainDesc("terrain64.desc"), TerrainDesc("terrain64_tiles.desc"), "t64"));
    Json::Value plan = Plan();
    ASSERT_EQ(plan["blend"].size(), 256u);
    for (int m = 0; m < 256; ++m) EXPECT_EQ(terrain->BlendNumber(m), plan["blend"][m].asInt()) << m;
    // Named cases of the blend rule.
    EXPECT_EQ(terrain->BlendNumber(0x02 | 0x08 | 0x20 | 0x80), 40);  // four higher sides
    EXPECT_EQ(terrain->BlendNumber(0x01), 14);                       // the upper-left corner alone
    EXPECT_EQ(terrain->BlendNumber(0x02 | 0x08), 2);                 // up and right
    EXPECT_EQ(terrain->BlendNumber(0), 42);
}

TEST_F(TerrainTest, EveryCellEqualsWorldkitsPlan) {
    ASSERT_TRUE(Open(TerrainDesc("terrain64.desc"), TerrainDesc("terrain64_tiles.desc"), "t64"));
    Json::Value plan = Plan();
    ASSERT_EQ(plan["columns"].asInt(), terrain->Columns());
    ASSERT_EQ(plan["rows"].asInt(), terrain->Rows());
    ASSERT_EQ(static_cast<int>(plan["cells"].size()), 64 * 48);
    EXPECT_EQ(plan["masks"].asInt(), terrain->Pen().MaskCount());
    int withOverlays = 0, differences = 0;
    for (const auto& cell : plan["cells"]) {
        const int c = cell["column"].asInt(), r = cell["row"].asInt();
        EXPECT_EQ(terrain->TileAt(c, r), cell["tile"].asInt());
        const int id = terrain->TileAt(c, r);
        const CMapBrush& brush = terrain->BrushFor(id);
        if (terrain->BrushTileIndex(brush, c, r) != cell["index"].asInt()) ++differences;
        int n = terrain->CollectOverlays(c, r);
        Json::Value got(Json::arrayValue);
        for (const auto& o : terrain->Overlays()) {
            Json::Value x(Json::arrayValue);
            x.append(o.id);
            x.append(o.mask);
            x.append(terrain->MaskNumber(c, o.mask));
            x.append(terrain->BrushTileIndex(terrain->BrushFor(o.id), c, r));
            got.append(x);
            // The mask's address is the pen's mask of that number; odd columns give odd numbers.
            EXPECT_EQ(terrain->MaskAddress(c, o.mask), terrain->Pen().Item(terrain->MaskNumber(c, o.mask)));
            EXPECT_EQ(terrain->MaskNumber(c, o.mask) & 1, c & 1);
        }
        if (got != cell["overlays"]) {
            ++differences;
            ADD_FAILURE() << "cell " << c << "," << r << " overlays differ";
        }
        withOverlays += n > 0;
    }
    EXPECT_EQ(differences, 0);
    EXPECT_GT(withOverlays, 200);
}

TEST_F(TerrainTest, OverlayEdgeCases) {
    ASSERT_TRUE(Open(TerrainDesc("terrain64.desc"), TerrainDesc("terrain64_tiles.desc"), "t64"));
    // Layers: water 0, grass 1, sand 2, rock 3 (the tile set's list, lowest first).
    EXPECT_EQ(terrain->GetTerrainLayer(4), 0);
    EXPECT_EQ(terrain->GetTerrainLayer(3), 3);
    EXPECT_EQ(terrain->GetTerrainLayer(600), 0);
    terrain->SetTerrainLayer(600, 9);  // ignored
    EXPECT_EQ(terrain->GetTerrainLayer(600), 0);
    EXPECT_EQ(terrain->TileAt(-1, 0), -1);
    EXPECT_EQ(terrain->TileAt(64, 0), -1);
    EXPECT_EQ(terrain->TileAt(0, 48), -1);
}

TEST_F(TerrainTest, BrushRepeatAndStagger) {
    ASSERT_TRUE(Open(TerrainDesc("terrain64.desc"), TerrainDesc("terrain64_tiles.desc"), "t64"));
    // Rock: a 1 x 1 brush repeats its one tile everywhere.
    const CMapBrush& rock = terrain->BrushFor(3);
    ASSERT_EQ(rock.Columns(), 1);
    for (int c = 0; c < 9; ++c)
        for (int r = 0; r < 9; ++r) EXPECT_EQ(terrain->BrushTileIndex(rock, c, r), 0);
    // Grass: 4 x 4 staggered: the pattern shifts by 2 rows every 4 columns.
    const CMapBrush& grass = terrain->BrushFor(1);
    ASSERT_TRUE(grass.Staggered());
    EXPECT_EQ(terrain->BrushTileIndex(grass, 1, 1), 1 + 4 * 1);
    EXPECT_EQ(terrain->BrushTileIndex(grass, 5, 1), 1 + 4 * 3);
    EXPECT_EQ(terrain->BrushTileIndex(grass, 9, 1), 1 + 4 * 1);
    EXPECT_EQ(grass.BitsPerPixel(), 8);
    EXPECT_NE(grass.Palette(), nullptr);
    EXPECT_EQ(terrain->BrushFor(2).BitsPerPixel(), 16);
    EXPECT_EQ(terrain->BrushFor(2).Palette(), nullptr);
    // An id the map does not use has no brush: the empty default (4 x 4, 8-bit, staggered).
    EXPECT_FALSE(terrain->HasBrush(7));
    EXPECT_EQ(terrain->BrushFor(7).Columns(), 4);
    EXPECT_TRUE(terrain->BrushFor(7).Staggered());
}

TEST_F(TerrainTest, SetViewClampsToTheMap) {
    ASSERT_TRUE(Open(TerrainDesc("terrain64.desc"), TerrainDesc("terrain64_tiles.desc"), "t64"));
    // Map 2048 x 1536, view 640 x 480, tiles 32: origins range 0..1376 and 0..1024.
    struct Case {
        int x, y, wantX, wantY;
    } cases[] = {{-50, -1, 0, 0}, {100, 200, 100, 200}, {5000, 5000, 1376, 1024}, {1376, 1024, 1376, 1024}};
    for (const auto& c : cases) {
        terrain->SetView(c.x, c.y);
        EXPECT_EQ(terrain->ViewX(), c.wantX) << c.x;
        EXPECT_EQ(terrain->ViewY(), c.wantY) << c.y;
    }
    // A map narrower than the view: the origin stays 0.
    CIconMap narrow(640, 480, false, 320, 320);
    narrow.SetView(100, 100);
    EXPECT_EQ(narrow.ViewX(), 0);
    EXPECT_EQ(narrow.ViewY(), 0);
}

TEST_F(TerrainTest, CurrentTerrainFollowsConstruction) {
    {
        CIconMap a(64, 64, false, 64, 64);
        EXPECT_EQ(GetCurrentTerrain(), &a);
    }
    EXPECT_EQ(GetCurrentTerrain(), nullptr);
}

// Python decodes brush tiles from the files: "ID INDEX" lines in, one line of RGB565 values out.
const char* kDecodeTiles = R"(
import struct, sys
base = sys.argv[1]
for line in sys.stdin.read().split('\n'):
    if not line.strip():
        continue
    tid, k = map(int, line.split())
    d = open('%s.b%02x' % (base, tid), 'rb').read()
    cols, rows, stagger, bpp = struct.unpack_from('<iiii', d, 8)
    n = 32 * 32
    if bpp == 8:
        pal = struct.unpack_from('<256H', d, 52)
        px = [pal[b] for b in d[52 + 512 + k * n:52 + 512 + (k + 1) * n]]
    else:
        px = list(struct.unpack_from('<%dH' % n, d, 52 + k * n * 2))
    print(' '.join(str(v) for v in px))
)";

TEST_F(TerrainTest, CellsWithoutOverlaysAreTheirBrushTiles) {
    ASSERT_TRUE(Open(TerrainDesc("terrain64.desc"), TerrainDesc("terrain64_tiles.desc"), "t64"));
    ASSERT_EQ(StartRenderer(), 1);
    const int W = 640, H = 480;
    SetScreenSize(W, H);
    SetClipRect(0, 0, W, H);
    terrain->SetView(300, 200);  // not on a tile boundary
    const int vx = terrain->ViewX(), vy = terrain->ViewY();
    terrain->DrawTerrain(0, 0, W, H, 1);
    std::vector<uint16_t> frame(size_t(W) * H, 0x1234);
    RenderToBuffer(frame.data(), W * 2);
    // Fully visible cells without overlays.
    struct Cell {
        int c, r, id, index;
    };
    std::vector<Cell> cells;
    std::string request;
    for (int r = vy / 32 + 1; (r + 1) * 32 - vy <= H; ++r)
        for (int c = vx / 32 + 1; (c + 1) * 32 - vx <= W; ++c) {
            if (terrain->CollectOverlays(c, r) != 0) continue;
            int id = terrain->TileAt(c, r);
            int index = terrain->BrushTileIndex(terrain->BrushFor(id), c, r);
            cells.push_back({c, r, id, index});
            request += std::to_string(id) + " " + std::to_string(index) + "\n";
        }
    ASSERT_GT(cells.size(), 40u);
    std::string out;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", kDecodeTiles, dir / "tiles/t64"}, &out, request), 0);
    std::istringstream lines(out);
    int mismatching = 0;
    for (const auto& cell : cells) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream values(line);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                int want = -1;
                values >> want;
                int got = frame[size_t(cell.r * 32 - vy + y) * W + size_t(cell.c * 32 - vx + x)];
                if (got != want && mismatching++ < 5)
                    ADD_FAILURE() << "cell " << cell.c << "," << cell.r << " pixel " << x << "," << y << ": " << got << " != " << want;
            }
    }
    EXPECT_EQ(mismatching, 0);
    ShutdownRenderer();
}

// A view where many cells carry overlays (masked blends of 8- and 16-bit brushes) against a golden
// picture, drawn uncached and cached.
TEST_F(TerrainTest, ViewWithOverlaysMatchesTheGoldenPicture) {
    ASSERT_TRUE(Open(TerrainDesc("terrain64.desc"), TerrainDesc("terrain64_tiles.desc"), "t64"));
    ASSERT_EQ(StartRenderer(), 1);
    const int W = 224, H = 160;
    SetScreenSize(W, H);
    SetClipRect(0, 0, W, H);
    terrain->SetViewSize(W, H);
    terrain->SetView(300, 200);
    const int vx = terrain->ViewX(), vy = terrain->ViewY();
    int overlaid = 0;
    for (int r = vy / 32; r * 32 < vy + H; ++r)
        for (int c = vx / 32; c * 32 < vx + W; ++c) overlaid += terrain->CollectOverlays(c, r) > 0;
    EXPECT_GE(overlaid, 8);
    for (const int mode : {0, 1}) {
        SetTerrainCacheMode(mode);
        CheckTerrainCacheStart();
        terrain->DrawTerrain(0, 0, W, H, 1);
        std::vector<uint16_t> frame(size_t(W) * H, 0x1234);
        RenderToBuffer(frame.data(), W * 2);
        EXPECT_TRUE(world_test::MatchesGolden("terrain_overlays", frame, W, H)) << "cache mode " << mode;
    }
    SetTerrainCacheMode(1);
    ShutdownRenderer();
}

TEST_F(TerrainTest, CellsRightOfANarrowMapAreBlack) {
    std::string mapDesc, tileDesc;
    ASSERT_EQ(Worldkit({"example", "map"}, &mapDesc), 0);
    ASSERT_EQ(Worldkit({"example", "tiles"}, &tileDesc), 0);
    testing_support::WriteFile(dir / "map.desc", mapDesc);
    testing_support::WriteFile(dir / "tiles.desc", tileDesc);
    ASSERT_TRUE(Open(dir / "map.desc", dir / "tiles.desc", "example"));  // 320 x 320 pixels
    ASSERT_EQ(StartRenderer(), 1);
    SetScreenSize(640, 480);
    SetClipRect(0, 0, 640, 480);
    terrain->SetView(100, 100);
    EXPECT_EQ(terrain->ViewX(), 0);
    terrain->DrawTerrain(0, 0, 640, 480, 1);
    std::vector<uint16_t> frame(size_t(640) * 480, 0x1234);
    RenderToBuffer(frame.data(), 640 * 2);
    int black = 0, inside = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            uint16_t p = frame[size_t(y) * 640 + x];
            ASSERT_NE(p, 0x1234) << x << "," << y;
            if (x >= 320 || y >= 320) black += p == 0;
            else inside += p != 0;
        }
    EXPECT_EQ(black, 640 * 480 - 320 * 320);
    EXPECT_GT(inside, 320 * 300);
    ShutdownRenderer();
}

// Damaged tile sets, pens, brushes and used-terrain lists, made by patching worldkit's files.
TEST_F(TerrainTest, DamagedFilesLoadAsDecided) {
    ASSERT_TRUE(Open(TerrainDesc("terrain64.desc"), TerrainDesc("terrain64_tiles.desc"), "t64"));
    struct Case {
        const char* name;
        const char* file;   // under tiles/ ("m.mpc" for the map)
        int offset;         // a 32-bit value written there
        int64_t value;
        bool load;          // CIconMap::Load
        int grassColumns;   // brush 1's texture columns after the load (4 when intact, 4 as default)
        bool grassDefault;  // brush 1 replaced by the empty default
        int maskCount;      // pen masks (256 for the empty default)
    } cases[] = {
        {"tile width 0", "t64.icn", 16, 0, false, 0, false, 0},
        {"tile width 257", "t64.icn", 16, 257, false, 0, false, 0},
        {"tile height -1", "t64.icn", 20, -1, false, 0, false, 0},
        {"version 2", "t64.icn", 8, 2, false, 0, false, 0},
        {"layer count beyond the file", "t64.icn", 24, 0x7FFFFFFF, false, 0, false, 0},
        {"brush columns 0", "t64.b01", 8, 0, true, 4, true, 96},
        {"brush 12 bits per pixel", "t64.b01", 20, 12, true, 4, true, 96},
        {"brush tiles past the file", "t64.b01", 12, 1000, true, 4, true, 96},
        {"brush rows huge", "t64.b01", 12, 0x7FFFFFFF, true, 4, true, 96},
        {"pen 16 bits per pixel", "t64.p00", 12, 16, true, 4, false, 256},
        {"pen masks past the file", "t64.p00", 8, 1000, true, 4, false, 256},
        {"pen of 10 masks", "t64.p00", 8, 5, true, 4, false, 10},
        {"used-terrain count 513", "m.mpc", 56, 513, false, 0, false, 0},
        {"used-terrain list beyond the file", "m.mpc", 52, 0x7FFFFF00, false, 0, false, 0},
    };
    const std::string tiles = dir / "tiles";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh files, then one value changed.
        ASSERT_EQ(Worldkit({"tiles", TerrainDesc("terrain64_tiles.desc"), "-o", tiles}), 0);
        ASSERT_EQ(Worldkit({"map", TerrainDesc("terrain64.desc"), "-o", dir / "m.mpc"}), 0);
        std::string path = std::string(c.file) == "m.mpc" ? dir / "m.mpc" : tiles + "/" + c.file;
        std::string bytes = testing_support::ReadFile(path);
        ASSERT_GE(bytes.size(), size_t(c.offset) + 4);
        for (int i = 0; i < 4; ++i) bytes[c.offset + i] = static_cast<char>((uint64_t(c.value) >> (8 * i)) & 0xFF);
        testing_support::WriteFile(path, bytes);
        CIconMap t(640, 480, false, map.MapWidth(), map.MapHeight());
        t.update(map.MapWidth(), map.MapHeight(), rows.data(), map.Columns(), map.Rows());
        ASSERT_EQ(t.Load(tileSet.c_str(), (dir / "m.mpc").c_str()), c.load);
        if (!c.load) continue;
        t.Prepare();
        EXPECT_EQ(t.BrushFor(1).Columns(), c.grassColumns);
        EXPECT_EQ(t.BrushFor(1).Staggered(), true);
        if (c.grassDefault) {
            EXPECT_EQ(t.BrushFor(1).Rows(), 4);
            EXPECT_EQ(t.BrushFor(1).Palette()[37], 0);
        }
        EXPECT_EQ(t.Pen().MaskCount(), c.maskCount);
        // Every cell still finds its tiles and masks inside what was loaded (or none).
        for (int r = 0; r < t.Rows(); ++r)
            for (int col = 0; col < t.Columns(); ++col) {
                EXPECT_NE(t.BrushTileAddress(t.BrushFor(t.TileAt(col, r)), col, r), nullptr);
                t.CollectOverlays(col, r);
                for (const auto& o : t.Overlays()) {
                    if (t.MaskNumber(col, o.mask) >= t.Pen().MaskCount()) {
                        EXPECT_EQ(t.MaskAddress(col, o.mask), nullptr);
                    }
                }
            }
    }
}

TEST_F(TerrainTest, LayerListIdsAbove511AreIgnored) {
    ASSERT_TRUE(Open(TerrainDesc("terrain64.desc"), TerrainDesc("terrain64_tiles.desc"), "t64"));
    std::string path = dir / "tiles/t64.icn";
    std::string bytes = testing_support::ReadFile(path);
    bytes[36] = static_cast<char>(0xFF);  // the first listed id becomes 0xFF04 (65,284)
    bytes[37] = static_cast<char>(0xFF);
    testing_support::WriteFile(path, bytes);
    CIconMap t(640, 480, false, map.MapWidth(), map.MapHeight());
    t.update(map.MapWidth(), map.MapHeight(), rows.data(), map.Columns(), map.Rows());
    ASSERT_TRUE(t.Load(tileSet.c_str(), (dir / "m.mpc").c_str()));
    t.Prepare();
    EXPECT_EQ(t.GetTerrainLayer(1), 1);
    EXPECT_EQ(t.GetTerrainLayer(3), 3);
}

TEST_F(TerrainTest, DemoMapsLoadWithTheDemoTileSet) {
    ASSERT_EQ(Worldkit({"demo", testing_support::SourceDir() + "/tools/worldkit/demo", "-o", dir / "demo"}), 0);
    for (const char* name : {"town", "field", "default"}) {
        SCOPED_TRACE(name);
        std::string file = dir / (std::string("demo/map/") + name + ".mpc");
        CMapData m;
        ASSERT_TRUE(m.Load(file.c_str()));
        std::vector<const MapCell*> r;
        for (int i = 0; i < m.Rows(); ++i) r.push_back(m.CellRow(i));
        CIconMap t(640, 480, false, m.MapWidth(), m.MapHeight());
        t.update(m.MapWidth(), m.MapHeight(), r.data(), m.Columns(), m.Rows());
        ASSERT_TRUE(t.Load((dir / "demo/brush/demo.icn").c_str(), file.c_str()));
        t.Prepare();
        EXPECT_EQ(t.Pen().MaskCount(), 96);
        for (int row = 0; row < t.Rows(); ++row)
            for (int c = 0; c < t.Columns(); ++c) ASSERT_TRUE(t.HasBrush(t.TileAt(c, row))) << c << "," << row;
    }
}

// ---- the terrain cache ---------------------------------------------------------------------------

class TerrainCacheTest : public TerrainTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(Open(TerrainDesc("terrain64.desc"), TerrainDesc("terrain64_tiles.desc"), "t64"));
        chdir_ = std::make_unique<testing_support::ScopedChdir>(dir.path());
        ASSERT_EQ(StartRenderer(), 1);
        SetScreenSize(W, H);
        terrain->SetViewSize(W, H);
        terrain->Prepare();
        frame.assign(size_t(W) * H, 0);
    }
    void TearDown() override {
        SetTerrainCacheMode(1);
        SetDrawLevel(-1);
        ShutdownRenderer();
    }
    // One frame as the game window runs it: the cache start, then the view, then the flush.
    void RunFrame() {
        CheckTerrainCacheStart();
        terrain->DrawTerrain(0, 0, W, H, 1);
        RenderToBuffer(frame.data(), W * 2);
    }
    int FilledSlots() const {
        int n = 0;
        for (int i = 0; i < CIconMap::kCacheSlots; ++i) n += terrain->SlotTag(i).first >= 0;
        return n;
    }
    std::string Log() { return testing_support::ReadFile(dir / "terraincache_check.log"); }

    static constexpr int W = 256, H = 192;
    std::vector<uint16_t> frame;
    std::unique_ptr<testing_support::ScopedChdir> chdir_;
};

TEST_F(TerrainCacheTest, CheckModeOverAScriptedCameraPath) {
    SetTerrainCacheMode(2);
    int x = 0, y = 0;
    for (int f = 0; f < 600; ++f) {
        // Steps, jumps and a view-size change on the way.
        if (f % 97 == 50) x += 700, y += 300;
        else x += 5, y += (f / 40) % 2 ? 3 : -2;
        if (f == 300) {
            terrain->SetViewSize(224, 160);
            terrain->Prepare();
        }
        terrain->SetView(x % 1800, std::abs(y) % 1300);
        RunFrame();
    }
    std::string log = Log();
    EXPECT_EQ(log.find("MISMATCH"), std::string::npos) << log.substr(0, 400);
    EXPECT_NE(log.find("terrain cache check: 1 frames compared, 0 mismatching\n"), std::string::npos);
    EXPECT_NE(log.find("terrain cache check: 600 frames compared, 0 mismatching\n"), std::string::npos);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
    EXPECT_GT(FilledSlots(), 0);
}

TEST_F(TerrainCacheTest, CachedAndUncachedFramesAreIdentical) {
    terrain->SetView(333, 217);
    RunFrame();  // fills the slots
    ASSERT_GT(FilledSlots(), 40);
    RunFrame();  // drawn from the slots
    std::vector<uint16_t> cached = frame;
    SetTerrainCacheMode(0);
    RunFrame();
    EXPECT_EQ(cached, frame);
}

TEST_F(TerrainCacheTest, ModeZeroAllocatesNothingAndWritesNoLog) {
    SetTerrainCacheMode(0);
    terrain->SetView(100, 100);
    for (int f = 0; f < 3; ++f) RunFrame();
    EXPECT_FALSE(terrain->CacheAllocated());
    EXPECT_EQ(Log(), "");
}

TEST_F(TerrainCacheTest, RecordedCommandsSkipTheFillAndAreLoggedFiveTimes) {
    SetTerrainCacheMode(2);
    for (int f = 0; f < 8; ++f) {
        FillRect(0, 0, 4, 4, 0xF800, 3);
        FillRect(0, 0, 4, 4, 0xF800, 3);
        RunFrame();
    }
    std::string log = Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5) << log;
    EXPECT_NE(log.find("SKIPPED: display list not empty at RenderLoop start (EngineBufferPoint=2)\n"), std::string::npos);
    EXPECT_EQ(FilledSlots(), 0);
}

TEST_F(TerrainCacheTest, NoFillAfterSkipFrameDrawing) {
    SkipFrameDrawing();
    CheckTerrainCacheStart();
    EXPECT_EQ(FilledSlots(), 0);
    RenderToBuffer(frame.data(), W * 2);  // clears the skip
    RunFrame();
    EXPECT_GT(FilledSlots(), 0);
}

TEST_F(TerrainCacheTest, WideViewDrawsButNeverFillsTheCache) {
    SetScreenSize(2048, 64);
    terrain->SetViewSize(2048, 64);
    terrain->Prepare();
    std::vector<uint16_t> wide(size_t(2048) * 64, 0x1234);
    CheckTerrainCacheStart();
    terrain->DrawTerrain(0, 0, 2048, 64, 1);
    RenderToBuffer(wide.data(), 2048 * 2);
    EXPECT_EQ(FilledSlots(), 0);
    EXPECT_EQ(std::count(wide.begin(), wide.end(), uint16_t{0x1234}), 0);
}

TEST_F(TerrainCacheTest, ColourLevelKeepsTheCacheOut) {
    terrain->SetView(64, 64);
    RunFrame();
    ASSERT_TRUE(terrain->CacheUsable());
    SetDrawLevel(3);
    EXPECT_FALSE(terrain->CacheUsable());
    const int before = FilledSlots();
    terrain->SetView(640, 640);
    CheckTerrainCacheStart();
    EXPECT_EQ(FilledSlots(), before);
}

}  // namespace
