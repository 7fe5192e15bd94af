// The in-game frame after entering a worldkit map, as one exact golden picture: the terrain, the
// placed scenery (the demo's trees, rocks, lamps and flowers) and the own character of message 2
// at its cell in the middle of the view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "client/data/loader/master_loader.h"
#include "client/data/loader/table_description.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/stage/stage_proc.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/golden.h"
#include "tests/support/test_support.h"

namespace frame_golden_test {

namespace ts = testing_support;

// The view covers 10 by 6 cells of 32 pixels. The screen, the clip rectangle and the pixel buffer
// take their size from here, so a new size also needs a new golden picture.
constexpr int kWidth = 320, kHeight = 192;

// A 48 x 32 map of the four-terrain tile set: grass with a sand road, a pond and a rock ridge;
// scenery round the own character's cell (24, 16).
std::string GoldenMapDesc() {
    std::string desc = "[map]\nversion = 0x10006\ncell = 32\n\n[legend]\n. 1 0 0\n, 2 0 0\n# 3 1 0\n~ 4 2 0\n\n[grid]\n";
    // The three rules pick separate cells: the road takes row 17 and column 21, the pond rows 11
    // to 13 in columns 26 to 28, the ridge row 18 in columns 26 to 29. If an edit made them
    // overlap, the last rule would win.
    for (int r = 0; r < 32; ++r) {
        std::string row(48, '.');
        for (int c = 0; c < 48; ++c) {
            if (r == 17 || c == 21) row[size_t(c)] = ',';
            if (r >= 11 && r <= 13 && c >= 26 && c <= 28) row[size_t(c)] = '~';
            if (r == 18 && c >= 26 && c <= 29) row[size_t(c)] = '#';
        }
        desc += row + "\n";
    }
    // With 32-pixel cells, cell (24, 16) starts at (768, 512). The entries lie at most 142 from it
    // in x and 62 in y, inside half of the 320 x 192 view. The test counts six placed objects, one
    // for each line.
    desc += "\n[entries]\n"
            "object=6201 x=720 y=470 kind=2\n"
            "object=6201 x=910 y=450 kind=2\n"
            "object=6202 x=870 y=560 kind=2\n"
            "object=6204 x=840 y=490 kind=2\n"
            "object=6205 x=730 y=565 kind=2\n"
            "object=6205 x=800 y=450 kind=2\n";
    // The test enters the stage by this number 33, and the map path must match the place where the
    // worldkit call writes golden.mpc.
    desc += "\n[stage 33]\nname.eng = Golden\nmap = map\\golden.mpc\nbrush = tiles\\t64.icn\n";
    return desc;
}

// The own character's message 2 from the local test server's encoder.
std::vector<uint8_t> SelfAppear(int cellX, int cellY) {
    std::string out;
    const std::string json = "{\"server_id\": 1001, \"x\": " + std::to_string(cellX) + ", \"y\": " +
                             std::to_string(cellY) + ", \"name\": \"Aster\", \"body\": 1}";
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
    // void.
    EXPECT_EQ(ts::RunTool({"python3", ts::SourceDir() + "/tools/loginserver/loginserver.py", "encode", "--game", "2", json},
                          &out),
              0);
    std::vector<uint8_t> bytes;
    // The first output line holds two hex digits per byte: "0a1f" becomes 0x0a, 0x1f. The bound k
    // + 1 keeps a lone last digit from being read as a pair.
    for (size_t k = 0; k + 1 < out.size() && out[k] != '\n'; k += 2)
        bytes.push_back(uint8_t(std::stoi(out.substr(k, 2), nullptr, 16)));
    return bytes;
}

}  // namespace frame_golden_test

using namespace frame_golden_test;

TEST(StageFrameGolden, EnteredWorldkitMapWithSceneryAndTheOwnCharacter) {
    if (!ts::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    ts::TempDir dir;
    // Relative names below, such as sys.xml and shape, resolve in the temporary folder. Declared
    // after dir, this object is destroyed before it.
    ts::ScopedChdir cd(dir.path());
    const std::string worldkit = ts::SourceDir() + "/tools/worldkit/worldkit.py";
    ts::WriteFile(dir / "golden.desc", GoldenMapDesc());
    ASSERT_EQ(ts::RunTool({"python3", worldkit, "map", dir / "golden.desc", "-o", dir / "map/golden.mpc"}), 0);
    ASSERT_EQ(ts::RunTool({"python3", worldkit, "tiles", ts::SourceDir() + "/tests/client/world/terrain/terrain64_tiles.desc",
                           "-o", dir / "tiles"}),
              0);
    ASSERT_EQ(ts::RunTool({"python3", worldkit, "stage", dir / "golden.desc", "-o", dir.path()}), 0);
    ts::WriteFile(dir / "sys.xml", R"(<root><stage load="stage.xml"/></root>)");

    // The demo's pictures of the own character and the scenery as shapes under shape/demo.
    const std::string demo = ts::SourceDir() + "/content/demo";
    std::string spots;
    ASSERT_EQ(ts::RunTool({"python3", demo + "/pictures.py", dir.path(), "GUARD0", "GUARD1", "TREE0", "TREEs", "ROCK0",
                           "ROCKs", "LAMP0", "LAMPs", "FLOWER0"},
                          &spots),
              0);
    const std::string shapetool = std::string(VEYRUN_BINARY_DIR) + "/tools/shapetool/shapetool";
    std::filesystem::create_directories(dir / "shape/demo");
    // A line is a picture name, a blank and the hotspot, which goes to the shape tool as it
    // stands. Without a final newline, find gives npos, min turns it into the text's size, and end
    // + 1 then ends the loop.
    for (size_t at = 0; at < spots.size();) {
        const size_t end = std::min(spots.find('\n', at), spots.size());
        const std::string line = spots.substr(at, end - at);
        at = end + 1;
        const size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        const std::string name = line.substr(0, blank), png = dir / (name + ".png");
        const std::string shp = dir / ("shape/demo/" + name + ".shp");
        ASSERT_EQ(ts::RunTool({shapetool, "encode", "--hotspot", line.substr(blank + 1), shp, png}), 0) << line;
    }

    ASSERT_EQ(StartRenderer(), 1);
    SetScreenSize(kWidth, kHeight);
    SetClipRect(0, 0, kWidth, kHeight);
    CreateStringArena();
    kStageTable.store->Allocate(size_t(kStageTable.max));
    ASSERT_TRUE(LoadStageTable("sys.xml"));
    InitShapeSystem("shape");
    ASSERT_GE(LoadThingsFile((demo + "/setting/objects.def").c_str()), 0);
    // The own character: a player object in the guard's pictures (without the demo's character
    // tables its paper doll draws the body alone).
    ts::WriteFile(dir / "own.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\nDirectory = demo\n"
                                   "Sprite = Wait GUARD0 #36 GUARD1\n");
    ASSERT_GE(LoadThingsFile((dir / "own.def").c_str()), 0);
    {
        // The block ends the life of the sprites and the proc before the shapes, things and
        // renderer they draw with are shut down.
        CSpriteManager sprites;
        ASSERT_TRUE(sprites.Init());
        sprites.SetViewSize(kWidth, kHeight);
        stage_test::StageHarness h;
        CStageProc& proc = h.stage();
        proc.spriteManager_ = &sprites;
        // A fixed hour, so the picture does not depend on when the test runs.
        proc.Map().SetDayHour(12, false);
        proc.EnterStage(33, 0, 0);
        ASSERT_TRUE(proc.stage && proc.stage->Loaded());
        EXPECT_EQ(proc.placedObjects.size(), 6u);
        h.Receive(SelfAppear(24, 16));
        ASSERT_NE(proc.OwnCharacter(), nullptr);
        proc.SwitchToInGame();
        proc.UpdateInGame();
        proc.DrawInGame();
        std::vector<uint16_t> pixels(size_t(kWidth) * kHeight, 0);
        // The pitch is in bytes: 320 pixels of 16 bits make 640 for a row.
        RenderToBuffer(pixels.data(), kWidth * 2);
        EXPECT_TRUE(ts::MatchesGoldenPng("client_stage", "in_game_frame", pixels, kWidth, kHeight));
        // The stage goes while the proc still has its sprite manager. The pointer to the local
        // manager is cleared next, so the proc's own destruction finds none.
        proc.stage.reset();
        proc.spriteManager_ = nullptr;
        sprites.DeleteAll();
    }
    ResetSharedShapes();
    FreeAllThings();
    ShutdownShapes();
    ResetDrawList();
    FreeXmlDefine();
    FreeStringTables();
    ShutdownRenderer();
}
