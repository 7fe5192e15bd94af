// World pages written by "worldkit.py worldpage": deterministic files, map files that the client's
// entry reader loads with the places at their offsets, pictures numbered by world and size set.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/world/map/map_data.h"
#include "client/world/maps/stage_map.h"
#include "tests/client/world/map/map_test_support.h"
#include "tests/client/world/maps/maps_fixture.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The size in a PNG's header.
std::pair<int, int> PngSize(const std::string& bytes) {
    // PNG stores its integers big-endian, so the four bytes are joined with the most significant
    // first. Each goes through uint8_t because a plain char may be signed, and a byte above 127
    // would then sign-extend and overwrite the higher bytes.
    auto be32 = [&](size_t at) {
        return static_cast<int>(static_cast<uint8_t>(bytes[at]) << 24 | static_cast<uint8_t>(bytes[at + 1]) << 16 |
                                static_cast<uint8_t>(bytes[at + 2]) << 8 | static_cast<uint8_t>(bytes[at + 3]));
    };
    // After the 8-byte signature come the first chunk's length and type, 8 bytes more, so the
    // width lies at 16 and the height at 20. A string too short for both, an empty one included,
    // gives 0 x 0 and fails the size comparison below instead of reading past its end.
    return bytes.size() > 24 ? std::make_pair(be32(16), be32(20)) : std::make_pair(0, 0);
}

TEST(WorldPageTool, WritesDeterministicMapsAndPicturesTheClientReads) {
    testing_support::TempDir dir;
    testing_support::WriteFile(dir / "pages.desc", maps_test::TestWorldPages());
    ASSERT_EQ(map_test::Worldkit({"worldpage", dir / "pages.desc", "-o", dir / "a"}), 0);
    ASSERT_EQ(map_test::Worldkit({"worldpage", dir / "pages.desc", "-o", dir / "b"}), 0);
    std::vector<std::string> names;
    // Paths are kept relative to the output folder, so one name serves for the expected list and
    // for finding the twin file under "b".
    for (const auto& e : fs::recursive_directory_iterator(dir / "a"))
        if (e.is_regular_file()) names.push_back(fs::relative(e.path(), dir / "a").string());
    // Directory iteration has no defined order, so the names are sorted before they are compared
    // with the list.
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected = {
        "map/world1024x768_1.mpc", "map/world1024x768_2.mpc", "map/world1280x720_1.mpc", "map/world1280x720_2.mpc",
        "map/world800x600_1.mpc",  "map/world800x600_2.mpc",  "smap/world1.png",         "smap/world2.png",
        "smap/world3.png",         "smap/world4.png",         "smap/world5.png",         "smap/world6.png",
        "worldpage.json"};
    EXPECT_EQ(names, expected);
    for (const std::string& n : names)
        EXPECT_EQ(testing_support::ReadFile(dir / ("a/" + n)), testing_support::ReadFile(dir / ("b/" + n))) << n;

    // The places of world 1 in each size set, read through the client's entry reader.
    struct Set {
        // The name is both the label in failure messages and the middle part of the map file's
        // name.
        const char* name;
        int picture, w, h;
        std::vector<WorldPlace> places;
    } sets[] = {
        {"800x600", 2, 400, 300, {{100, 100, 1}, {250, 90, 2}, {300, 220, 73}, {120, 240, 76}, {200, 160, 7}, {340, 60, 41}, {10, 10, 0}}},
        {"1024x768", 1, 512, 384, {{128, 128, 1}, {320, 115, 2}, {384, 282, 73}, {154, 307, 76}, {256, 205, 7}, {435, 77, 41}, {10, 10, 0}}},
        {"1280x720", 3, 640, 360, {{160, 120, 1}, {400, 108, 2}, {480, 264, 73}, {192, 288, 76}, {320, 192, 7}, {544, 72, 41}, {10, 10, 0}}},
    };
    // The sets hold the same stages with positions scaled to the size: 250,90 at 800x600 becomes
    // 320,115 at 1024x768 (90 * 768 / 600 = 115.2) and 400,108 at 1280x720. The last place, 10,10
    // with stage 0, is the same in each.
    for (const Set& s : sets) {
        const std::string file = dir / ("a/map/world" + std::string(s.name) + "_1.mpc");
        // With a null buffer and capacity 0 the reader only returns the count, which sizes the
        // vector for the second call.
        ASSERT_EQ(ReadMapEntries(file.c_str(), nullptr, 0), static_cast<int>(s.places.size())) << s.name;
        std::vector<MapEntry> entries(s.places.size());
        ASSERT_EQ(ReadMapEntries(file.c_str(), entries.data(), entries.size()), static_cast<int>(s.places.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].x, s.places[i].x) << s.name << " " << i;
            EXPECT_EQ(entries[i].y, s.places[i].y) << s.name << " " << i;
            EXPECT_EQ(entries[i].recordId, s.places[i].stageId) << s.name << " " << i;
        }
        // The raw offsets: x at 4, y at 8, the stage id at 22 of the first 74-byte entry.
        const std::string bytes = testing_support::ReadFile(file);
        MapFileHeader header;
        ASSERT_TRUE(header.Read({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, true));
        EXPECT_EQ(header.version, 0x10006);
        const size_t at = static_cast<size_t>(header.entryOffset);
        // The low byte comes first here, unlike in the PNG header. Without the casts an x of 128
        // would read as a negative number.
        EXPECT_EQ(static_cast<uint8_t>(bytes[at + 4]) | static_cast<uint8_t>(bytes[at + 5]) << 8, s.places[0].x);
        EXPECT_EQ(static_cast<uint8_t>(bytes[at + 22]) | static_cast<uint8_t>(bytes[at + 23]) << 8, s.places[0].stageId);
        // The name is compared as a std::string because comparing two char pointers would compare
        // addresses. World and size are counted from 0, and the sizes 0, 1 and 2 map to pictures
        // 2, 1 and 3.
        EXPECT_EQ(WorldPictureNumber(0, s.name == std::string("800x600") ? 0 : s.name == std::string("1024x768") ? 1 : 2),
                  s.picture);
        const auto size = PngSize(testing_support::ReadFile(dir / ("a/smap/world" + std::to_string(s.picture) + ".png")));
        EXPECT_EQ(size, std::make_pair(s.w, s.h)) << s.name;
        // World 2 has no places: an empty page.
        const std::string empty = dir / ("a/map/world" + std::string(s.name) + "_2.mpc");
        EXPECT_EQ(ReadMapEntries(empty.c_str(), nullptr, 0), 0);
    }

    // The example description has at least two places in every size set and builds.
    std::string example;
    // The tool's printed example is captured in a string and fed back to it as a description.
    ASSERT_EQ(map_test::Worldkit({"example", "worldpage"}, &example), 0);
    testing_support::WriteFile(dir / "example.desc", example);
    ASSERT_EQ(map_test::Worldkit({"worldpage", dir / "example.desc", "-o", dir / "c"}), 0);
    for (const char* set : {"800x600", "1024x768", "1280x720"}) {
        const std::string file = dir / ("c/map/world" + std::string(set) + "_1.mpc");
        EXPECT_GE(ReadMapEntries(file.c_str(), nullptr, 0), 2) << set;
    }
    // Refused descriptions.
    testing_support::WriteFile(dir / "bad.desc", "[world 7]\n800x600 = 1,1\n1024x768 = 1,1\n1280x720 = 1,1\n");
    EXPECT_NE(map_test::Worldkit({"worldpage", dir / "bad.desc", "-o", dir / "d"}), 0);
    // This one has a place for world 1 but no section for that world.
    testing_support::WriteFile(dir / "bad2.desc", "[place 1 1]\nstage = 1\n800x600 = 1,1\n1024x768 = 1,1\n1280x720 = 1,1\n");
    EXPECT_NE(map_test::Worldkit({"worldpage", dir / "bad2.desc", "-o", dir / "d"}), 0);
}

}  // namespace
