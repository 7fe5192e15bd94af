// Pictures made by PIL go through shapetool (encode, pack, decode) and the shape cache, and are
// drawn with the copy and alpha recorders: the frame buffer equals PIL's composite in RGB565
// (exactly for binary alpha and palettes; for 8-bit alpha within two steps of a 5-bit field, four
// of the 6-bit green: the blend takes the alpha to 5 bits and truncates both weighted terms).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/shape/shape_cache.h"
#include "tests/gfx/blit/blit_fixture.h"
#include "tests/gfx/shape/shape_files.h"

using namespace shape_test;

namespace {

// Frame buffer, dumped pictures and the size check of the decoded picture all use these, so the
// generated pictures have to be exactly this large.
constexpr int kPictureW = 23, kPictureH = 17;
// The script receives these as arguments for its composites, and the drawing test fills its frame
// buffer with them. The decode call spells the same colour in hex as 285078 (40 = 0x28, 80 = 0x50,
// 120 = 0x78), so a change here needs one there too.
constexpr int kBgR = 40, kBgG = 80, kBgB = 120;

// Low bits are cut off, not rounded: the background 40, 80, 120 becomes 0x2800 | 0x0280 | 0x000F =
// 0x2A8F. Expected pictures, decoded pictures and the background all pass through here, so they
// lose the same bits.
uint16_t To565(int r, int g, int b) { return static_cast<uint16_t>((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3); }

// The file is bare RGB triples without a header, so its size is not checked here. A file too short
// gives fewer pixels, and the size comparison in Close then fails.
std::vector<uint16_t> Expected(const std::string& path) {
    const std::vector<uint8_t> rgb = testing_support::ReadBytes(path);
    std::vector<uint16_t> out;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) out.push_back(To565(rgb[i], rgb[i + 1], rgb[i + 2]));
    return out;
}

// Equal, or (tolerant) within two steps of red and blue and four of green.
::testing::AssertionResult Close(const std::vector<uint16_t>& actual, const std::vector<uint16_t>& expected,
                                 bool tolerant, const std::string& name) {
    // Sizes are compared first, because the loop indexes both vectors by the length of the first.
    // No pictures are written in this case, since they need the full number of pixels.
    if (actual.size() != expected.size()) return ::testing::AssertionFailure() << name << ": size";
    for (size_t i = 0; i < actual.size(); ++i) {
        const int a = actual[i], e = expected[i];
        // The fields are compared apart, because one step of red changes the whole number by 2048
        // while one step of blue changes it by 1. Four steps of the 6-bit green span the same
        // share of the range as two steps of a 5-bit field.
        const bool ok = tolerant ? std::abs((a >> 11) - (e >> 11)) <= 2 && std::abs(((a >> 5) & 63) - ((e >> 5) & 63)) <= 4 &&
                                       std::abs((a & 31) - (e & 31)) <= 2
                                 : a == e;
        // The first bad pixel ends the comparison, after both pictures are written next to each
        // other under the given name, which the callers pass as a full path.
        if (!ok) {
            blit_test::WritePng(name + "-actual.png", actual, kPictureW, kPictureH, false);
            blit_test::WritePng(name + "-expected.png", expected, kPictureW, kPictureH, false);
            return ::testing::AssertionFailure() << name << ": pixel " << i << " is " << a << ", expected " << e;
        }
    }
    return ::testing::AssertionSuccess();
}

// Carries the handle and the choice of recorder through the void pointer of Draw, as the lambda
// that records the frames captures nothing.
struct DrawCtx {
    ShapeHandle* h;
    bool alpha;
};

}  // namespace

TEST_F(ShapeTest, PilPicturesRoundTripThroughShapetoolAndTheCache) {
    const std::string python = PythonWithPil();
    if (python.empty()) GTEST_SKIP() << "python3 with PIL missing";
    // The cache looks for loose shapes and packs below "shape", so the tool has to write its
    // output into this folder for the later loads to find it.
    const std::string folder = Path("shape");
    std::filesystem::create_directories(folder);
    ASSERT_EQ(testing_support::RunTool({python, testing_support::SourceDir() + "/tests/gfx/shape/make_pictures.py", folder,
                                        std::to_string(kBgR), std::to_string(kBgG), std::to_string(kBgB)}),
              0);
    // The shapes come from the built command-line tool and not from the test's own EncodeChain, so
    // the encoder and the cache's loader are checked against each other.
    const std::string tool = testing_support::BuiltTool("shapetool");
    for (const char* name : {"opaque", "bit1", "alpha8", "pal256"})
        ASSERT_EQ(testing_support::RunTool({tool, "encode", folder + "/" + name + ".shp", folder + "/" + name + ".png"}), 0)
            << name;
    ASSERT_EQ(testing_support::RunTool({tool, "encode", "--chain-stop", "1", folder + "/chain.shp", folder + "/chain0.png",
                                        folder + "/chain1.png", folder + "/chain2.png"}),
              0);
    // Two packs: palette pictures need one of type 0x300.
    ASSERT_EQ(testing_support::RunTool({tool, "pack", folder + "/all.pak", "p_opaque=" + folder + "/opaque.shp",
                                        "p_bit1=" + folder + "/bit1.shp", "p_alpha8=" + folder + "/alpha8.shp",
                                        "p_chain=" + folder + "/chain.shp"}),
              0);
    // The type of a pack follows its first member, so the palette picture is put alone in a second
    // pack.
    ASSERT_EQ(testing_support::RunTool({tool, "pack", folder + "/pal.pak", "p_pal256=" + folder + "/pal256.shp"}), 0);
    CShapeManager* cache = GetLocalShapeCache();
    ASSERT_TRUE(cache->OpenShapePack("", "all.pak"));
    ASSERT_TRUE(cache->OpenShapePack("", "pal.pak"));
    const uint16_t background = To565(kBgR, kBgG, kBgB);
    // With five pictures, two sources and two recorders, less the two plain copies of alpha8, this
    // makes 18 drawings.
    for (const char* name : {"opaque", "bit1", "alpha8", "pal256", "chain"}) {
        const bool tolerant = std::string(name) == "alpha8";
        // The plain name reaches the loose file and the "p_" name the pack member made from the
        // same file. The prefix keeps the two apart in the cache, so both loading paths are held
        // to the same expected picture.
        for (const std::string& shape : {std::string(name), "p_" + std::string(name)}) {
            ShapeHandle* h = LoadLocalShape(shape.c_str());
            ASSERT_EQ(h->state, kShapeReady) << shape;
            for (bool alpha : {false, true}) {
                if (!alpha && tolerant) continue;  // a plain copy of 8-bit alpha shows no composite
                DrawCtx ctx{h, alpha};
                // The context lives on the stack of this loop round, so the callback may use it
                // only while Draw is running.
                const std::vector<uint16_t> out = Draw(kPictureW, kPictureH, background, [](void* u) {
                    auto* c = static_cast<DrawCtx*>(u);
                    if (c->alpha) RecordFramesAlpha(0, 0, c->h->frame, 3);
                    else RecordFrames(0, 0, c->h->frame, 3);
                }, &ctx);
                // The plain copy and the blend have their own expected files. Both were made over
                // the same background, so pixels that no run covers must match as well.
                const std::string expected = folder + "/" + name + (alpha ? ".alpha.rgb" : ".copy.rgb");
                EXPECT_TRUE(Close(out, Expected(expected), tolerant, Path(shape + (alpha ? "-alpha" : "-copy"))));
            }
        }
        // The tool's picture: the alpha composite over the background where runs cover.
        const std::string decoded = folder + "/" + name + ".decoded.png";
        // This checks the decoder without the cache or the recorders: its composite has to agree
        // with the same expected file as the alpha drawing.
        ASSERT_EQ(testing_support::RunTool({tool, "decode", "--background", "285078", folder + "/" + name + ".shp", decoded}), 0);
        std::string raw;
        // PIL turns the PNG back into bare RGBA bytes on standard output, so the test needs no PNG
        // reader of its own.
        ASSERT_EQ(testing_support::RunTool({python, "-c",
                                            "import sys\nfrom PIL import Image\n"
                                            "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGBA').tobytes())",
                                            decoded},
                                           &raw),
                  0);
        // 23 * 17 * 4 = 1564 bytes; a whole number of pixels also keeps the reads at i + 1 and i +
        // 2 in the loop below inside the string.
        ASSERT_EQ(raw.size(), static_cast<size_t>(kPictureW * kPictureH * 4));
        std::vector<uint16_t> colours;
        // The fourth byte, alpha, is passed over. The casts matter because char may be signed: a
        // blue of 0xF8 would arrive as -8, and -8 >> 3 sets every bit of the pixel instead of
        // giving 31.
        for (size_t i = 0; i < raw.size(); i += 4)
            colours.push_back(To565(static_cast<uint8_t>(raw[i]), static_cast<uint8_t>(raw[i + 1]), static_cast<uint8_t>(raw[i + 2])));
        EXPECT_TRUE(Close(colours, Expected(folder + "/" + name + ".alpha.rgb"), tolerant, Path(std::string(name) + "-decoded")));
    }
    std::string listing;
    ASSERT_EQ(testing_support::RunTool({tool, "list", folder + "/all.pak"}, &listing), 0);
    // The space after the name makes sure that the listed name ends there, so a longer name with
    // the same beginning does not count.
    EXPECT_NE(listing.find("p_chain "), std::string::npos);
    ASSERT_EQ(testing_support::RunTool({tool, "unpack", folder + "/all.pak", Path("out")}), 0);
    // Unpacking names the file after the member, without an extension, and returns the bytes that
    // were packed.
    EXPECT_EQ(testing_support::ReadBytes(Path("out/p_bit1")), testing_support::ReadBytes(folder + "/bit1.shp"));
}

// A picture cut short makes libpng give up in the middle of reading: the tool refuses it with
// exit code 1, and under the sanitizers without a leak or a bad free (either would change the code).
TEST_F(ShapeTest, ShapetoolRefusesPicturesCutShort) {
    const std::string python = PythonWithPil();
    if (python.empty()) GTEST_SKIP() << "python3 with PIL missing";
    const std::string folder = Path("cut");
    std::filesystem::create_directories(folder);
    ASSERT_EQ(testing_support::RunTool({python, testing_support::SourceDir() + "/tests/gfx/shape/make_pictures.py", folder,
                                        std::to_string(kBgR), std::to_string(kBgG), std::to_string(kBgB)}),
              0);
    const std::string tool = testing_support::BuiltTool("shapetool");
    // One picture each of opaque, 8-bit alpha and palette kind, so that the reading is broken off
    // for different pixel layouts.
    for (const char* name : {"opaque", "alpha8", "pal256"}) {
        // The cut picture is a separate file, so the whole one is still there for the second run.
        const std::string whole = folder + "/" + name + ".png", cut = folder + "/" + name + ".cut.png";
        std::ifstream in(whole, std::ios::binary);
        // The extra parentheses around the first argument keep this from being read as the
        // declaration of a function.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Half of at least 101 bytes is 50 or more, which is past the 33 bytes of PNG signature
        // and header chunk. The failure therefore comes after the header has been read.
        ASSERT_GT(bytes.size(), 100u) << name;
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the tool opens the file.
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
        EXPECT_EQ(testing_support::RunTool({tool, "encode", folder + "/" + name + ".shp", cut}), 1) << name;
        // The same command with the whole picture succeeds, even to the same output path, so the
        // refusal above comes from the cut and not from the options or the folder.
        EXPECT_EQ(testing_support::RunTool({tool, "encode", folder + "/" + name + ".shp", whole}), 0) << name;
    }
}

// Several shapes in one run ("encode A ; B ; C"), each group with its own options, come out
// byte for byte as from runs of their own; a failing group stops the run with its code.
TEST_F(ShapeTest, ShapetoolEncodesSeveralShapesInOneRun) {
    const std::string python = PythonWithPil();
    if (python.empty()) GTEST_SKIP() << "python3 with PIL missing";
    const std::string folder = Path("batch");
    std::filesystem::create_directories(folder);
    ASSERT_EQ(testing_support::RunTool({python, testing_support::SourceDir() + "/tests/gfx/shape/make_pictures.py", folder,
                                        std::to_string(kBgR), std::to_string(kBgG), std::to_string(kBgB)}),
              0);
    const std::string tool = testing_support::BuiltTool("shapetool");
    auto f = [&](const std::string& name) { return folder + "/" + name; };
    // These single runs make the reference files. The second number is negative, so the option's
    // value also has to survive a leading minus after the comma.
    ASSERT_EQ(testing_support::RunTool({tool, "encode", "--hotspot", "3,-4", f("opaque.shp"), f("opaque.png")}), 0);
    ASSERT_EQ(testing_support::RunTool({tool, "encode", "--chain-stop", "1", f("chain.shp"), f("chain0.png"),
                                        f("chain1.png"), f("chain2.png")}),
              0);
    ASSERT_EQ(testing_support::RunTool({tool, "encode", f("pal256.shp"), f("pal256.png")}), 0);
    // Each ";" is an argument of its own. The groups differ on purpose: one with a hot spot, one
    // with a chain option and three pictures, one with no option at all.
    ASSERT_EQ(testing_support::RunTool({tool, "encode", "--hotspot", "3,-4", f("opaque.b.shp"), f("opaque.png"), ";",
                                        "--chain-stop", "1", f("chain.b.shp"), f("chain0.png"), f("chain1.png"),
                                        f("chain2.png"), ";", f("pal256.b.shp"), f("pal256.png")}),
              0);
    for (const char* name : {"opaque", "chain", "pal256"}) {
        const std::vector<uint8_t> alone = testing_support::ReadBytes(f(std::string(name) + ".shp"));
        // Two empty results would compare equal, so the reference has to hold something before the
        // comparison means anything.
        ASSERT_FALSE(alone.empty()) << name;
        EXPECT_EQ(testing_support::ReadBytes(f(std::string(name) + ".b.shp")), alone) << name;
    }
    // The hot spot of one group does not carry over to the next.
    ASSERT_EQ(testing_support::RunTool({tool, "encode", f("opaque.plain.shp"), f("opaque.png")}), 0);
    // The hot spot must change the bytes of the file. If it did not, the comparison further down
    // would pass even when the option leaked into the next group.
    ASSERT_NE(testing_support::ReadBytes(f("opaque.plain.shp")), testing_support::ReadBytes(f("opaque.shp")));
    // The same picture is encoded twice in one run, first with the hot spot and then without, so a
    // leftover option is the only thing that could make the second file differ from the plain one.
    ASSERT_EQ(testing_support::RunTool({tool, "encode", "--hotspot", "3,-4", f("opaque.again.shp"), f("opaque.png"), ";",
                                        f("opaque.plain.b.shp"), f("opaque.png")}),
              0);
    EXPECT_EQ(testing_support::ReadBytes(f("opaque.plain.b.shp")), testing_support::ReadBytes(f("opaque.plain.shp")));
    const std::vector<uint8_t> whole = testing_support::ReadBytes(f("bit1.png"));
    const std::string bytes(whole.begin(), whole.end());
    std::ofstream(f("bit1.cut.png"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    // The middle group fails on the cut picture while the groups around it are valid, which shows
    // both what happens before a failure and what happens after it.
    EXPECT_EQ(testing_support::RunTool({tool, "encode", f("one.shp"), f("opaque.png"), ";", f("two.shp"), f("bit1.cut.png"),
                                        ";", f("three.shp"), f("pal256.png")}),
              1);
    // Work finished before the failure stays on disk, complete; the run does not undo it.
    EXPECT_EQ(testing_support::ReadBytes(f("one.shp")), testing_support::ReadBytes(f("opaque.plain.shp")));
    // The third group was not begun. This relies on no earlier step having written three.shp into
    // the folder.
    EXPECT_FALSE(std::filesystem::exists(f("three.shp")));
}
