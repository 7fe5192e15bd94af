// Pictures made by PIL become shapes through shapetool; `shapetool depth` builds their depth data
// in a game folder. The runs of the written depth file decode to the grid derived from PIL's own
// reading of the picture's alpha: per pixel, 0 where a pixel is stored; per column, the base (the
// hot-spot row) minus the row of the column's lowest stored pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/byte_reader.h"
#include "gfx/depth/zbuffer.h"
#include "tests/gfx/shape/shape_files.h"

using namespace shape_test;

namespace {

// One alpha byte per pixel in row-major order; any nonzero value counts as a stored pixel.
struct Alpha {
    int w = 0, h = 0;
    std::vector<uint8_t> a;
};
// The file is a text line with width and height, then the raw alpha bytes. Only the first newline
// splits it, so a pixel byte equal to '\n' stays in the data.
Alpha ReadAlpha(const std::string& path) {
    const std::vector<uint8_t> bytes = testing_support::ReadBytes(path);
    Alpha out;
    const auto nl = std::find(bytes.begin(), bytes.end(), '\n');
    std::istringstream head(std::string(bytes.begin(), nl));
    head >> out.w >> out.h;
    out.a.assign(nl + 1, bytes.end());
    return out;
}

// With base 50 and a column whose lowest stored pixel is in row 47, each stored pixel of that
// column becomes 3. A column without pixels leaves lowest at -1, which is not used, since the
// second pass then writes nothing.
std::vector<int16_t> Expected(const Alpha& p, bool perColumn, int base) {
    std::vector<int16_t> g(static_cast<size_t>(p.w) * p.h, kDepthEmpty);
    for (int x = 0; x < p.w; ++x) {
        int lowest = -1;
        for (int y = 0; y < p.h; ++y)
            if (p.a[static_cast<size_t>(y) * p.w + x]) lowest = y;
        for (int y = 0; y < p.h; ++y)
            if (p.a[static_cast<size_t>(y) * p.w + x])
                g[static_cast<size_t>(y) * p.w + x] = perColumn ? static_cast<int16_t>(base - lowest) : int16_t{0};
    }
    return g;
}

}  // namespace

TEST_F(ShapeTest, ShapetoolDepthOfPilPicturesDecodesToTheirAlpha) {
    const std::string python = PythonWithPil();
    if (python.empty()) GTEST_SKIP() << "python3 with PIL missing";
    const std::string pics = Path("pics");
    std::filesystem::create_directories(pics);
    ASSERT_EQ(testing_support::RunTool({python, testing_support::SourceDir() + "/tests/gfx/depth/make_depth_pictures.py", pics}), 0);
    const std::string tool = testing_support::BuiltTool("shapetool");
    const struct {
        const char* name;
        std::vector<std::string> options;
        // Repeats the row given to --hotspot, because that row is the base of the per-column
        // values. A base above the image makes them negative: -7 - 40 = -47.
        int hotY;
    } shapes[] = {
        {"tree", {"--hotspot", "18,50"}, 50},
        {"house", {"--hotspot", "-3,-7"}, -7},
        {"block", {"--format", "0", "--hotspot", "4,6"}, 6},
        {"empty", {}, 0},
    };
    for (const auto& s : shapes) {
        const Alpha alpha = ReadAlpha(pics + "/" + s.name + ".alpha");
        for (const bool perColumn : {false, true}) {
            // Each build needs its own game folder: the depth file's name does not tell the builds
            // apart, and a well-formed file already there would be read instead of built.
            const std::string game = Path(std::string("game-") + s.name + (perColumn ? "-col" : "-pix"));
            std::filesystem::create_directories(game + "/shape/trees");
            std::vector<std::string> encode = {tool, "encode"};
            encode.insert(encode.end(), s.options.begin(), s.options.end());
            encode.push_back(game + "/shape/trees/" + s.name + ".shp");
            encode.push_back(pics + "/" + s.name + ".png");
            ASSERT_EQ(testing_support::RunTool(encode), 0) << s.name;

            // The depth command takes the shape's name relative to the game folder, so that folder
            // has to be the current one.
            testing_support::ScopedChdir in(game);
            std::vector<std::string> depth = {tool, "depth"};
            if (perColumn) depth.push_back("--per-column");
            depth.push_back(std::string("trees\\") + s.name);
            depth.push_back(game + "/view.png");
            ASSERT_EQ(testing_support::RunTool(depth), 0) << s.name;

            std::string upper = s.name;
            // The depth file's folder and name are in capitals although the shape was written in
            // lower case, which matters where file names are case-sensitive.
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            const std::vector<uint8_t> file = testing_support::ReadBytes(game + "/zdata/TREES/" + upper + ".z");
            ASSERT_GE(file.size(), 24u) << s.name;
            ByteReader r(file.data(), file.size());
            // The runs start after the 24-byte header, and d only points into file, so file has to
            // outlive the decoding.
            const ZShapeData d{r.s32(0), r.s32(4), kDepthEmpty, 0, r.s32(16), file.data() + 24};
            EXPECT_EQ(file.size(), 24u + static_cast<size_t>(d.size)) << s.name;
            EXPECT_EQ(d.width, alpha.w);
            EXPECT_EQ(d.height, alpha.h);
            std::vector<int16_t> grid;
            ASSERT_TRUE(DecodeDepthRuns(d, &grid)) << s.name;
            EXPECT_EQ(grid, Expected(alpha, perColumn, s.hotY)) << s.name << (perColumn ? " per column" : " per pixel");
            EXPECT_TRUE(std::filesystem::exists(game + "/view.png"));
        }
    }
    // A shape that cannot be loaded gives no depth data.
    testing_support::ScopedChdir in(Path("game-tree-pix"));
    // The folder is left from the loop's first pass and holds a loadable tree, so it is the
    // unknown name that makes the tool fail.
    EXPECT_NE(testing_support::RunTool({tool, "depth", "missing"}), 0);
}
