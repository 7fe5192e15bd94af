// The picture exporters over a fixture scene: the kind table, the region cut at the screen's
// edges, every PNG read back by an outside reader, existing files skipped, an interrupted export
// resumed without a partial file, a symbolic link refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/ui_logic/test_stage/picture_exporters.h"
#include "tests/support/test_support.h"

namespace picture_exporters_test {

// The ids sit on both sides of the boundaries 1499/1500, 3000/3001 and 3500/3501, so a range moved
// by one fails here. The end of the "npc" range is held less tightly: 2700 is still inside it and
// 3000 is already "mon". Ids outside the "npc" and "pet" ranges, from 1 to 35000, fall back to
// "mon".
TEST(PictureExportKinds, FoldersNamesAndRangesAsOneTable) {
    struct Case {
        int npcId;
        const char* folder;
    };
    for (const Case& c : {Case{2700, "npc"}, Case{1500, "npc"}, Case{1499, "mon"}, Case{3000, "mon"}, Case{3001, "pet"},
                          Case{3500, "pet"}, Case{3501, "mon"}, Case{1, "mon"}, Case{35000, "mon"}})
        EXPECT_STREQ(ExportKindOf(NpcFigureKind(c.npcId)).folder, c.folder) << c.npcId;
    struct Name {
        ExportKind kind;
        int id;
        const char* name;
    };
    // Five digits is a minimum width, not a limit: 42 is padded to "obd00042.png", while 123456
    // keeps all six digits.
    for (const Name& n : {Name{ExportKind::ItemIcon, 1, "item00001.png"}, Name{ExportKind::Npc, 2700, "npc02700.png"},
                          Name{ExportKind::Pet, 3001, "pet03001.png"}, Name{ExportKind::Monster, 35000, "mon35000.png"},
                          Name{ExportKind::Ride, 90000, "ride90000.png"}, Name{ExportKind::Object, 42, "obd00042.png"},
                          Name{ExportKind::Object, 123456, "obd123456.png"},
                          Name{ExportKind::CharacterArea, 7, "char00007.png"}})
        EXPECT_EQ(ExportFileName(n.kind, n.id), n.name);
    // These four kinds are not results of the id ranges above, so their folders are checked
    // directly. Each folder equals the prefix of that kind's file names.
    EXPECT_STREQ(ExportKindOf(ExportKind::ItemIcon).folder, "item");
    EXPECT_STREQ(ExportKindOf(ExportKind::Ride).folder, "ride");
    EXPECT_STREQ(ExportKindOf(ExportKind::Object).folder, "obd");
    EXPECT_STREQ(ExportKindOf(ExportKind::CharacterArea).folder, "char");
}

TEST(PictureExportRegion, CutAtTheScreenEdges) {
    constexpr int kW = 8, kH = 6;
    std::vector<uint16_t> frame(kW * kH);
    // Each pixel holds its own index, y * 8 + x, so the first and last values of a region prove
    // which corners were cut. The region at (1, 1) of 3 x 2 starts with 1 * 8 + 1 = 9 and ends
    // with 2 * 8 + 3 = 19.
    for (int i = 0; i < kW * kH; ++i) frame[size_t(i)] = uint16_t(i);
    struct Case {
        int x, y, w, h;
        bool cut;
        int width, height;
        uint16_t first, last;
    };
    // A negative corner is moved without shortening the size: (-3, -2) with 2 x 2 still gives 2 x
    // 2 from the origin, ending at index 9. In the rows with INT_MAX a plain int sum of corner and
    // size can overflow, so the cut has to be worked out without relying on it.
    const Case cases[] = {
        {1, 1, 3, 2, true, 3, 2, 9, 19},          // inside
        {6, 0, 5, 2, true, 2, 2, 6, 15},          // past the right edge
        {0, 4, 2, 9, true, 2, 2, 32, 41},         // past the bottom
        {-3, -2, 2, 2, true, 2, 2, 0, 9},         // negative corner moved to 0
        {8, 0, 4, 4, false, 0, 0, 0, 0},          // at x = screen width
        {0, 6, 4, 4, false, 0, 0, 0, 0},          // at y = screen height
        {INT_MAX, 0, INT_MAX, 1, false, 0, 0, 0, 0},
        {0, 0, 0, 3, false, 0, 0, 0, 0},
        {2, 2, -5, 3, false, 0, 0, 0, 0},
        {0, 0, INT_MAX, INT_MAX, true, kW, kH, 0, kW * kH - 1},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> region;
        int width = 0, height = 0;
        ASSERT_EQ(CutScreenRegion(frame.data(), kW, kH, c.x, c.y, c.w, c.h, &region, &width, &height), c.cut)
            << c.x << "," << c.y;
        // After a refusal only the return value matters; the region and its size are not checked.
        if (!c.cut) continue;
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        ASSERT_EQ(region.size(), size_t(width * height));
        EXPECT_EQ(region.front(), c.first);
        EXPECT_EQ(region.back(), c.last);
    }
}

// Scales are 16.16 fixed point, so 0x10000 is 1. The products of the extreme rows need more than
// 32 bits; if they wrapped, the result could land inside the limit and look like a valid side.
TEST(PictureExportRegion, FigureSideInSixtyFourBits) {
    struct Case {
        int32_t scaleX, scaleY;
        int offsetX, offsetY, limit, side;
    };
    // The horizontal offset counts twice and grows with scaleX: in the second row, -10 at scale 2
    // adds 2 * 10 * 2 = 40 to 60. In the third row the offset of 40 takes 80 away, 60 - 80 = -20,
    // which is no usable side, so the limit is returned.
    const Case cases[] = {
        {0x10000, 0x10000, -20, -30, 640, 130},      // 60 + 40 + 30
        {0x20000, 0x10000, -10, 0, 640, 100},        // 60 + 40
        {0x10000, 0x10000, 40, 0, 640, 640},         // below 1: the screen
        {0x10000, 0x10000, -400, 0, 480, 480},       // over the screen
        {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, 480, 480},
        {INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, 480, 480},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FigureExportSide(c.scaleX, c.scaleY, c.offsetX, c.offsetY, c.limit), c.side) << c.offsetX;
}

// A scene of three items and two figures (an NPC and a pet) and a ride: what was drawn last
// fills the frame with a pattern of its own, so each file shows which picture it holds.
class FixtureScene : public IExportScene {
public:
    static constexpr int kWidth = 96, kHeight = 72;
    std::map<int, uint32_t> itemIcons = {{5, 501}, {7, 701}, {9, 901}};
    // Item 40 has a type and a ride object but no icon, so it adds a ride picture and no item
    // picture.
    std::map<int, uint32_t> itemTypes = {{40, 24}};
    std::map<int, int32_t> npcObjects = {{1600, 61}, {3001, 62}};
    std::map<int, int32_t> rideObjects = {{40, 63}};
    // Carries the last drawn picture's number from the draw methods to RenderFrame, which uses it
    // as the pattern's seed.
    int drawn = 0;
    // Opens minus closes: a value other than 0 after an export means that a window or figure was
    // left open or closed twice.
    int iconWindows = 0, figures = 0;

    int ScreenWidth() override { return kWidth; }
    int ScreenHeight() override { return kHeight; }
    // Static, so that the read-back can compute the expected pixels without a scene. The sum wraps
    // to 16 bits: picture 501 at (0, 0) gives 501 * 977 = 489477, stored as 30725.
    static uint16_t Pixel(int drawn, int x, int y) { return uint16_t(drawn * 977 + x * 31 + y * 2053); }
    void RenderFrame(std::vector<uint16_t>& frame) override {
        frame.assign(kWidth * kHeight, 0);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) frame[size_t(y * kWidth + x)] = Pixel(drawn, x, y);
        // A drawing lasts for one frame. An exporter that rendered again without drawing first
        // would get the pattern of picture 0, and the read-back would fail.
        drawn = 0;
    }
    bool OpenIconWindow() override { return ++iconWindows, true; }
    void DrawItemIcon(uint32_t icon, int* width, int* height) override {
        drawn = int(icon);
        *width = 32;
        *height = 24;
    }
    void CloseIconWindow() override { --iconWindows; }
    bool OpenFigure(bool) override { return ++figures, true; }
    // Icons are cut from the origin, but a figure's region depends on the position and frame box
    // set here. They are chosen so that the region runs past the bottom of the 72 rows and the cut
    // is tested as well.
    bool DrawFigure(int32_t objectId, bool, Figure* f) override {
        drawn = objectId;
        f->screenX = 40;
        f->screenY = 50;
        f->frameOffsetX = -5;  // side 60 + 10 = 70
        f->frameWidth = 10;
        f->frameHeight = 12;
        return true;
    }
    void CloseFigure() override { --figures; }
    bool DrawCharacterArea(int* x, int* y) override {
        drawn = 999;
        *x = 48;
        *y = 60;
        return true;
    }
    // A result of 0 stands for no icon. The count() test comes first because operator[] would
    // insert a zero entry for an id that is merely asked about; the two object lookups below do
    // the same.
    uint32_t ItemIcon(int itemId, uint32_t* type) override {
        *type = itemTypes.count(itemId) ? itemTypes[itemId] : 0;
        return itemIcons.count(itemId) ? itemIcons[itemId] : 0;
    }
    int32_t RideObject(int itemId) override { return rideObjects.count(itemId) ? rideObjects[itemId] : 0; }
    int32_t NpcObject(int npcId) override { return npcObjects.count(npcId) ? npcObjects[npcId] : 0; }
};

// What each file should hold: the frame's region of the picture drawn.
struct ExpectedPicture {
    // The region is given after the cut to the screen, in frame coordinates, because the pixels
    // are computed from it directly.
    std::string file;
    int drawn, x, y, width, height;
};

// The outside reader: Python's zlib and struct decode each PNG (chunks, CRCs, the five filters)
// and compare its size and its RGB bytes with the expected bytes written beside it.
::testing::AssertionResult ReadBackWithPython(const std::string& dir, const std::vector<ExpectedPicture>& pictures) {
    std::string list;
    for (const ExpectedPicture& p : pictures) {
        std::string rgb;
        for (int y = p.y; y < p.y + p.height; ++y)
            for (int x = p.x; x < p.x + p.width; ++x) {
                const uint16_t v = FixtureScene::Pixel(p.drawn, x, y);
                // The 5, 6 and 5 bit channels are shifted up to 8 bits with the low bits left at
                // zero, so 0xFFFF is expected as 248, 252, 248 and not as 255 three times.
                rgb += char((v >> 11) << 3);
                rgb += char(((v >> 5) & 63) << 2);
                rgb += char((v & 31) << 3);
            }
        // The list's length so far serves as a unique number, since each picture appends a
        // non-empty line to it.
        const std::string expected = dir + "/expected-" + std::to_string(list.size()) + ".rgb";
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // Python opens the file. The list and the script below are written in the same way.
        std::ofstream(expected, std::ios::binary) << rgb;
        list += p.file + "\t" + expected + "\t" + std::to_string(p.width) + "\t" + std::to_string(p.height) + "\n";
    }
    std::ofstream(dir + "/pictures.txt") << list;
    // The raw string keeps the backslashes for Python. Each decompressed row is one filter byte
    // and then w * 3 bytes, so a row 32 pixels wide takes 97. The filter byte picks one of five
    // predictors, and the unfiltered row becomes the previous one for the next. Only 8-bit RGB
    // passes the header check, and the first failed assertion ends the script with a non-zero
    // status.
    const std::string script = R"PY(
import struct, sys, zlib
def paeth(a, b, c):
    p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)
for line in open(sys.argv[1]).read().splitlines():
    path, expected, w, h = line.split("\t"); w, h = int(w), int(h)
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat, ihdr = 8, b"", None
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8]); body = data[at + 8:at + 8 + n]
        assert struct.unpack(">I", data[at + 8 + n:at + 12 + n])[0] == zlib.crc32(kind + body), path
        if kind == b"IHDR": ihdr = struct.unpack(">IIBBBBB", body)
        if kind == b"IDAT": idat += body
        at += 12 + n
    assert ihdr[:4] == (w, h, 8, 2), (path, ihdr)
    raw, stride, rows, prev = zlib.decompress(idat), w * 3, [], bytearray(w * 3)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0; b = prev[i]; c = prev[i - 3] if i >= 3 else 0
            line[i] = (line[i] + [0, a, b, (a + b) // 2, paeth(a, b, c)][f]) & 255
        rows.append(bytes(line)); prev = line
    assert b"".join(rows) == open(expected, "rb").read(), path + ": pixels differ"
print("ok", len(open(sys.argv[1]).read().splitlines()))
)PY";
    std::ofstream(dir + "/check.py") << script;
    // Errors go into the same file as the normal output, so a failed assertion's traceback, or the
    // shell's message when python3 cannot be started, becomes the test's failure text.
    const std::string command = "python3 " + dir + "/check.py " + dir + "/pictures.txt > " + dir + "/check.out 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(dir + "/check.out");
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (status != 0) return ::testing::AssertionFailure() << output;
    return ::testing::AssertionSuccess();
}

std::set<std::string> FilesUnder(const std::string& folder) {
    std::set<std::string> files;
    // The directory iterator would throw for a missing folder, and tests that expect no export at
    // all ask about one.
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.insert(std::filesystem::relative(entry.path(), folder).string());
    return files;
}

// Whole seconds would be too coarse: a file rewritten within the same second would seem untouched.
int64_t ModifiedNanos(const std::string& path) {
    struct stat info = {};
    if (stat(path.c_str(), &info) != 0) return -1;
    return int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

class PictureExportTest : public testing::Test {
protected:
    std::string Export(const std::string& file) { return dir / ("export/" + file); }
    // The exports go to one folder and the read-back's own files to the other, so the two never
    // mix.
    testing_support::TempDir dir, work;
    ExportFolder folder{dir.path()};
    FixtureScene scene;
    // Declared last because members are built in order and the exporter is given the folder and
    // the scene. It works with this same folder object: a failure set on the folder later takes
    // effect in its writes.
    PictureExporter exporter{folder, scene};
};

TEST_F(PictureExportTest, EveryPictureReadsBackAsTheFrameRegion) {
    // Three icons, two figures and one ride make six.
    EXPECT_EQ(exporter.ExportImages(), 6) << exporter.message();
    EXPECT_EQ(scene.iconWindows, 0);
    EXPECT_EQ(scene.figures, 0);
    EXPECT_EQ(FilesUnder(dir / "export"),
              (std::set<std::string>{"item/item00005.png", "item/item00007.png", "item/item00009.png",
                                     "npc/npc01600.png", "pet/pet03001.png", "ride/ride00040.png"}));
    // The monster folder is made although the scene has no monster to put in it.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "export/mon"));
    // A figure at (40, 50) with side 70: the region (5, 40) cut at the bottom to 70 x 32.
    const std::vector<ExpectedPicture> pictures = {
        {Export("item/item00005.png"), 501, 0, 0, 32, 24},  {Export("item/item00007.png"), 701, 0, 0, 32, 24},
        {Export("item/item00009.png"), 901, 0, 0, 32, 24},  {Export("npc/npc01600.png"), 61, 5, 40, 70, 32},
        {Export("pet/pet03001.png"), 62, 5, 40, 70, 32},    {Export("ride/ride00040.png"), 63, 5, 40, 70, 32},
    };
    EXPECT_TRUE(ReadBackWithPython(work.path(), pictures));
    // Objects: the frame's box with a margin of 10 (offset -5 at x 40, y 50: from (25, 40)).
    EXPECT_EQ(exporter.ExportObjectFigures(61, 62), 2);
    // The area around the character: 250 x 250 from (48 - 125, 60 - 175), cut to the screen.
    EXPECT_EQ(exporter.ExportCharacterArea(), 1);
    // The second call does not skip an existing file as the other exports do; it takes the next
    // free number and writes char00002.png.
    EXPECT_EQ(exporter.ExportCharacterArea(), 1);
    EXPECT_TRUE(ReadBackWithPython(work.path(), {{Export("obd/obd00061.png"), 61, 25, 40, 30, 32},
                                                 {Export("obd/obd00062.png"), 62, 25, 40, 30, 32},
                                                 {Export("char/char00001.png"), 999, 0, 0, 96, 72},
                                                 {Export("char/char00002.png"), 999, 0, 0, 96, 72}}));
}

TEST_F(PictureExportTest, ASecondRunWritesNothing) {
    ASSERT_EQ(exporter.ExportImages(), 6);
    std::map<std::string, int64_t> times;
    for (const std::string& f : FilesUnder(dir / "export")) times[f] = ModifiedNanos(Export(f));
    EXPECT_EQ(exporter.ExportImages(), 0);
    // The count covers files written, not ids visited: object 61 counts once, and the repeated
    // call finds its file and returns 0.
    EXPECT_EQ(exporter.ExportObjectFigures(61, 61), 1);
    EXPECT_EQ(exporter.ExportObjectFigures(61, 61), 0);
    for (const auto& [f, t] : times) EXPECT_EQ(ModifiedNanos(Export(f)), t) << f;
}

TEST_F(PictureExportTest, AnInterruptedExportLeavesNoPartialFileAndResumes) {
    // A temporary file of an earlier interruption is removed by the next run.
    std::filesystem::create_directories(dir / "export/item");
    std::ofstream(dir / "export/item/.export-1-1.tmp") << "half";
    // Writes count from 1, so items 5 and 7 are stored and the write of item 9 fails, which ends
    // the run with a count of 2.
    folder.failWriteNumber = 3;
    EXPECT_EQ(exporter.ExportImages(), 2);
    EXPECT_NE(exporter.message().find("item00009.png"), std::string::npos) << exporter.message();
    EXPECT_EQ(FilesUnder(dir / "export"), (std::set<std::string>{"item/item00005.png", "item/item00007.png"}))
        << "nothing half-written under a final name, no temporary file left";
    const int64_t first = ModifiedNanos(Export("item/item00005.png"));
    PictureExporter again(folder, scene);
    // Zero turns the failure off. The new exporter, although built before this line, sees the
    // change through the shared folder.
    folder.failWriteNumber = 0;
    // The two files already stored are skipped, leaving 6 - 2 = 4 to write.
    EXPECT_EQ(again.ExportImages(), 4) << again.message();
    EXPECT_EQ(ModifiedNanos(Export("item/item00005.png")), first);
    EXPECT_EQ(FilesUnder(dir / "export").size(), 6u);
    EXPECT_TRUE(ReadBackWithPython(work.path(), {{Export("item/item00009.png"), 901, 0, 0, 32, 24}}));
}

TEST_F(PictureExportTest, ASymbolicLinkInPlaceOfAFolderStopsTheExport) {
    testing_support::TempDir outside;
    std::filesystem::create_directories(dir / "export");
    ASSERT_EQ(symlink(outside.path().c_str(), (dir / "export/item").c_str()), 0);
    // The item folder is the first one the export needs, so the link stops it before any picture
    // is counted.
    EXPECT_EQ(exporter.ExportImages(), 0);
    EXPECT_NE(exporter.message().find("export/item"), std::string::npos) << exporter.message();
    EXPECT_TRUE(FilesUnder(outside.path()).empty());
    EXPECT_EQ(scene.iconWindows, 0);
    // The other kinds are not reached after the stop.
    EXPECT_FALSE(std::filesystem::exists(dir / "export/npc"));
}

TEST_F(PictureExportTest, ARegionOutsideTheScreenWritesNothing) {
    // A corner exactly at the width or the height is already outside, since the last column is 95
    // and the last row 71.
    EXPECT_FALSE(exporter.SaveScreenRegionPng(FixtureScene::kWidth, 0, 10, 10, ExportKind::Object, "a.png"));
    EXPECT_FALSE(exporter.SaveScreenRegionPng(0, FixtureScene::kHeight, 10, 10, ExportKind::Object, "b.png"));
    EXPECT_FALSE(exporter.SaveScreenRegionPng(INT_MAX, INT_MAX, INT_MAX, INT_MAX, ExportKind::Object, "c.png"));
    EXPECT_TRUE(FilesUnder(dir / "export").empty());
    ASSERT_TRUE(exporter.SaveScreenRegionPng(90, 70, 20, 20, ExportKind::Object, "d.png"));
    // Nothing was drawn before the save, so the frame holds the pattern of picture 0. From (90,
    // 70) the 20 x 20 region is cut to 96 - 90 = 6 by 72 - 70 = 2.
    EXPECT_TRUE(ReadBackWithPython(work.path(), {{Export("obd/d.png"), 0, 90, 70, 6, 2}}));
}

}  // namespace picture_exporters_test
