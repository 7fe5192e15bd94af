// worldview against the world test scene: the demo town at three positions (and with both
// overlays) rendered by the tool and by the scene, both pictures decoded by Python's PIL.
#include <gtest/gtest.h>

#include <string>

#include "gfx/image/png_picture.h"
#include "tests/client/world/scene/world_scene.h"

namespace {

using world_test::WorldScene;

// Passes when both pictures have the same size, mode and decoded pixels, so differences in PNG
// compression do not matter. The load calls force the decoding, because PIL opens files lazily. A
// match prints the width and height with exit status 0; a difference prints both sizes and modes
// with status 1.
const char* kWorldviewSamePictures = R"PY(
import sys
from PIL import Image
a, b = Image.open(sys.argv[1]), Image.open(sys.argv[2])
a.load(); b.load()
if a.size != b.size or a.mode != b.mode or a.tobytes() != b.tobytes():
    print('differ', a.size, b.size, a.mode, b.mode)
    sys.exit(1)
print(a.size[0], a.size[1])
)PY";

TEST(WorldviewTest, RendersTheDemoTownAsTheSceneDraws) {
    if (!testing_support::HavePythonModule("PIL")) GTEST_SKIP() << "python3 with PIL missing";
    WorldScene scene;
    ASSERT_TRUE(scene.Build());
    ASSERT_TRUE(scene.LoadStage(1));
    // The map point at the centre of the frame, and the two overlay switches that are passed both
    // to the tool as flags and to the scene as StageFrameOptions.
    struct View {
        int x, y;
        bool overlay, depth;
        const char* name;
    };
    // The outer points lie close to map edges: half of a 1280 x 720 frame is 640 x 360, so a frame
    // centred on x 100 would reach to x -540, and one centred on y 40 to y -320.
    const View views[] = {{640, 480, false, false, "centre"},
                          {100, 900, false, false, "north-west corner"},
                          {1200, 40, true, true, "south-east with overlays"}};
    for (const View& v : views) {
        // Both names are reused in each pass, so a picture from the pass before is still there
        // until it is overwritten.
        const std::string tool = scene.folder() + "/tool.png", own = scene.folder() + "/scene.png";
        std::vector<std::string> args = {testing_support::BuiltTool("worldview"), scene.folder() + "/map/town.mpc",
                                         scene.folder() + "/brush/demo.icn", "--at",
                                         std::to_string(v.x) + "," + std::to_string(v.y), "-o", tool};
        if (v.overlay) args.push_back("--overlay");
        if (v.depth) args.push_back("--depth");
        // Has to stop the test: after a failed run the comparison below could read the tool.png
        // left by the previous view.
        ASSERT_EQ(testing_support::RunTool(args), 0) << v.name;
        StageFrameOptions options;
        options.forceOverlay = v.overlay;
        options.depthRows = v.depth;
        const auto frame = scene.Frame(v.x, v.y, options);
        ASSERT_EQ(SavePngFile(own.c_str(), frame.data(), scene.width(), scene.height()), 1);
        std::string out;
        EXPECT_EQ(testing_support::RunTool({"python3", "-c", kWorldviewSamePictures, tool, own}, &out), 0)
            << v.name << ": " << out;
        // Equality alone would also hold for two pictures of the same wrong size; the printed size
        // pins both to 1280 x 720.
        EXPECT_EQ(out, "1280 720\n") << v.name;
    }
}

// With the demo's object definitions the tool places the map's entries (trees, rocks, houses,
// lamps with their lights) as the scene does; the tool runs in the scene's folder, where the
// pictures lie loose.
TEST(WorldviewTest, TheDemoScenery) {
    if (!testing_support::HavePythonModule("PIL")) GTEST_SKIP() << "python3 with PIL missing";
    WorldScene scene;
    ASSERT_TRUE(scene.Build());
    ASSERT_TRUE(scene.LoadStage(1));
    // The definitions and shapes have to be loaded before PlaceEntries turns the map's entries
    // into objects.
    ASSERT_TRUE(scene.LoadDemoObjects({"TREE0", "TREEs", "ROCK0", "ROCKs", "HOUSE0", "HOUSEs", "LAMP0", "LAMPs",
                                       "FLOWER0", "WELL0"}));
    // Taken before the entries are placed and the ambient level is changed, as the picture that
    // the later frame must differ from.
    const auto bare = scene.Frame(640, 400);
    // Keeps the comparison from passing on two maps without scenery, for instance when the entries
    // matched no definition.
    ASSERT_GT(scene.PlaceEntries(), 20);
    // The same level goes to the tool as --ambient 96; the pictures can match only when both sides
    // light the scene alike.
    scene.sprites().ambientLevel = 96;
    scene.Tick();
    const auto frame = scene.Frame(640, 400);
    EXPECT_NE(frame, bare);
    const std::string tool = scene.folder() + "/tool.png", own = scene.folder() + "/scene.png";
    ASSERT_EQ(SavePngFile(own.c_str(), frame.data(), scene.width(), scene.height()), 1);
    ASSERT_EQ(testing_support::RunTool({testing_support::BuiltTool("worldview"), scene.folder() + "/map/town.mpc",
                                        scene.folder() + "/brush/demo.icn", "--at", "640,400", "--objects",
                                        testing_support::SourceDir() + "/content/demo/setting/objects.def", "--ambient",
                                        "96", "-o", tool}),
              0);
    std::string out;
    EXPECT_EQ(testing_support::RunTool({"python3", "-c", kWorldviewSamePictures, tool, own}, &out), 0) << out;
    // An object file that cannot be read ends the tool with status 1, the status that the next
    // test also expects for a missing map.
    const std::string unknown = scene.folder() + "/none.def";
    EXPECT_EQ(testing_support::RunTool({testing_support::BuiltTool("worldview"), scene.folder() + "/map/town.mpc",
                                        scene.folder() + "/brush/demo.icn", "--at", "640,400", "--objects", unknown,
                                        "-o", tool}),
              1);
}

// Runs without PIL because GetPngInfo reads the size. The expected statuses are 1 for a file that
// cannot be loaded and 2 for arguments that are missing or malformed.
TEST(WorldviewTest, SizesAndFailures) {
    WorldScene scene;
    ASSERT_TRUE(scene.Build());
    const std::string tool = testing_support::BuiltTool("worldview"), map = scene.folder() + "/map/field.mpc",
                      tiles = scene.folder() + "/brush/demo.icn", out = scene.folder() + "/v.png";
    // The size differs from the 1280 x 720 of the other tests, so the check below shows that
    // --size is obeyed.
    ASSERT_EQ(testing_support::RunTool({tool, map, tiles, "--at", "300,300", "--size", "320x200", "-o", out}), 0);
    const auto bytes = testing_support::ReadBytes(out);
    int w = 0, h = 0;
    ASSERT_EQ(GetPngInfo(bytes.data(), bytes.size(), &w, &h), 1);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(testing_support::RunTool({tool, scene.folder() + "/map/none.mpc", tiles, "--at", "1,1", "-o", out}), 1);
    // The two coordinates must be separated by a comma, and in the next call --at is left out
    // altogether: there is no default point.
    EXPECT_EQ(testing_support::RunTool({tool, map, tiles, "--at", "1;1", "-o", out}), 2);
    EXPECT_EQ(testing_support::RunTool({tool, map, tiles, "-o", out}), 2);
    EXPECT_EQ(testing_support::RunTool({tool, map, tiles, "--at", "1,1", "--size", "0x10", "-o", out}), 2);
    // Weather kinds run from 1 to 5, so 0 and 6 are the nearest values outside, and x is no
    // number.
    for (const char* bad : {"0", "6", "x"})
        EXPECT_EQ(testing_support::RunTool({tool, map, tiles, "--at", "1,1", "--weather", bad, "-o", out}), 2) << bad;
    // The ambient level fits one byte: -1 and 256 lie just outside 0 to 255.
    for (const char* bad : {"-1", "256", "x"})
        EXPECT_EQ(testing_support::RunTool({tool, map, tiles, "--at", "1,1", "--ambient", bad, "-o", out}), 2) << bad;
}

// With a weather the tool shows it as the scene draws it (same kind, seed and ticks), and the
// same arguments give the same picture again; another seed gives another one. The tool runs in
// the scene's folder, where the weather sprites lie loose.
TEST(WorldviewTest, WeatherAsTheSceneDrawsIt) {
    if (!testing_support::HavePythonModule("PIL")) GTEST_SKIP() << "python3 with PIL missing";
    WorldScene scene;
    ASSERT_TRUE(scene.Build());
    ASSERT_TRUE(scene.LoadStage(1));
    ASSERT_TRUE(scene.StartWeather(5, 77));
    // The tick count and camera point repeat the tool's --weather-ticks 40 and --at 640,480; the
    // particles come from the seed and move with the ticks, so a different count would give
    // another picture.
    scene.TickWeather(40, 640, 480);
    const auto frame = scene.Frame(640, 480);
    const std::string own = scene.folder() + "/scene.png";
    ASSERT_EQ(SavePngFile(own.c_str(), frame.data(), scene.width(), scene.height()), 1);
    // Only the seed and the output file vary, so a difference between two rendered pictures comes
    // from the seed.
    auto render = [&](const std::string& seed, const std::string& out) {
        return testing_support::RunTool({testing_support::BuiltTool("worldview"), scene.folder() + "/map/town.mpc",
                                         scene.folder() + "/brush/demo.icn", "--at", "640,480", "--weather", "5",
                                         "--weather-ticks", "40", "--seed", seed, "-o", out});
    };
    const std::string first = scene.folder() + "/first.png", again = scene.folder() + "/again.png",
                      other = scene.folder() + "/other.png";
    ASSERT_EQ(render("77", first), 0);
    ASSERT_EQ(render("77", again), 0);
    ASSERT_EQ(render("78", other), 0);
    std::string out;
    EXPECT_EQ(testing_support::RunTool({"python3", "-c", kWorldviewSamePictures, first, own}, &out), 0) << out;
    EXPECT_EQ(testing_support::RunTool({"python3", "-c", kWorldviewSamePictures, first, again}, &out), 0) << out;
    // The script also fails when a picture cannot be opened, so the asserts on the three render
    // calls are needed for this to speak about the pixels.
    EXPECT_NE(testing_support::RunTool({"python3", "-c", kWorldviewSamePictures, first, other}, &out), 0);
}

}  // namespace
