// Map files as worldkit writes them, read back by the client's readers: every layout compared
// field by field with worldkit's manifest, a hand-checked map, the event and conversation blocks,
// spawn points and jump points, and every named damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "client/world/map/map_data.h"
#include "engine/core/engine.h"
#include "tests/client/world/map/map_test_support.h"

using namespace map_test;
using testing_support::TempDir;

namespace {

// Most tests here have the worldkit tool write map files into the fixture's temporary directory
// and then open them with the client's own readers. Build makes a good map from a description and
// returns the manifest written beside it, which serves as the expected result. Damaged maps come
// from the tool's "broken" command, which takes an existing good map as input, so a test builds
// first and breaks afterwards. CMapData, ReadMapEntries, LoadMapEventBlocks, GetMapSpawnPoint,
// GetMapFileSize and LoadJumpPoints each take a file name and are checked separately, because one
// reader may accept a file that another refuses.
class MapFileTest : public ::testing::Test {
protected:
    // Builds a description into dir/name with the given version; the manifest is returned.
    Json::Value Build(const std::string& desc, const std::string& name, const std::string& version = "") {
        std::vector<std::string> args = {"map", DescPath(desc), "-o", dir / name};
        if (!version.empty()) args.insert(args.end(), {"--version", version});
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void. A failed build therefore carries on to ReadJson, and a caller that
        // relies on the manifest should check it, as ReadersAgreeWithTheManifest does with
        // isObject.
        EXPECT_EQ(Worldkit(args), 0) << desc;
        return ReadJson(dir / (name + ".json"));
    }
    std::string Path(const std::string& name) { return dir / name; }

    TempDir dir;
};

// ---- one generic comparison over the manifest, in every layout --------------------------------

class MapLayoutTest : public MapFileTest, public ::testing::WithParamInterface<const char*> {};

// Runs once per version string. The whole manifest is the expected value, so a field added to the
// manifest has to be reported by ReaderJson too, or be taken out below.
TEST_P(MapLayoutTest, ReadersAgreeWithTheManifest) {
    Json::Value want = Build("every_block.desc", "m.mpc", GetParam());
    ASSERT_TRUE(want.isObject());
    // These keys have no counterpart in what ReaderJson is expected to report, so they go before
    // the comparison. The three flags set next are the reverse case: the readers' success results,
    // which the manifest does not carry.
    for (const char* k : {"layout", "spawn_groups", "spawn_seed", "used_terrain"}) want.removeMember(k);
    want["loaded"] = true;
    want["blocks_loaded"] = true;
    want["jumps_loaded"] = true;
    // Read afresh because want has been altered by now, while ReaderJson and the checks on the
    // blocks below need the manifest as it was written.
    Json::Value manifest = ReadJson(Path("m.mpc.json"));
    Json::Value got = ReaderJson(Path("m.mpc").c_str(), manifest);
    auto diff = JsonDiff(got, want);
    EXPECT_TRUE(diff.empty()) << diff.size() << " differences, first: " << (diff.empty() ? "" : diff[0]);
    // The description reaches every block in the layouts that have it.
    const int version = std::stoi(GetParam(), nullptr, 0);
    // Both sides are booleans, so a block that turns up in too old a layout fails just like a
    // missing one. For 0x600 all five must be empty; for 0x10002 entries and paths must be present
    // while events, messages and spawn picks must not.
    EXPECT_EQ(!manifest["entries"].empty(), version == 0x500 || version >= 0x10000);
    EXPECT_EQ(!manifest["paths"].empty(), version >= 0x10001);
    EXPECT_EQ(!manifest["events"].empty(), version >= 0x10003);
    EXPECT_EQ(!manifest["messages"].empty(), version >= 0x10004);
    EXPECT_EQ(!manifest["spawn_picks"].empty(), version >= 0x10005);
}

// The name generator skips the two characters "0x", so "0x10005" runs as v10005. gtest needs these
// names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryLayout, MapLayoutTest,
                         ::testing::Values("0x500", "0x600", "0x10000", "0x10002", "0x10003", "0x10004", "0x10005",
                                           "0x10006", "0x10007"),
                         [](const auto& info) { return std::string("v") + (info.param + 2); });

// ---- a small map checked by hand ---------------------------------------------------------------

TEST_F(MapFileTest, HandCheckedManifestAndReader) {
    Json::Value m = Build("small.desc", "s.mpc");
    // 3 x 2 cells of 16 pixels, version 0x10005: stored rows "abc" (top) and "cba".
    EXPECT_EQ(m["version"].asInt(), 0x10005);
    EXPECT_EQ(m["map_width"].asInt(), 48);
    EXPECT_EQ(m["map_height"].asInt(), 32);
    CMapData map;
    // ASSERT, since the cell and entry pointers below are dereferenced without further checks.
    ASSERT_TRUE(map.Load(Path("s.mpc").c_str()));
    // The first stored row is memory row 1 (the top).
    const int want[2][3] = {{3, 2, 1}, {1, 2, 3}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            // CellAt takes column then row, while the manifest is indexed row, column, field, with
            // the tile as field 0. Row 0 is the bottom of the map, so the last stored row "cba"
            // gives 3, 2, 1 there.
            EXPECT_EQ(map.CellAt(c, r)->tile, want[r][c]) << c << "," << r;
            EXPECT_EQ(m["cells"][r][c][0].asInt(), want[r][c]);
        }
    EXPECT_EQ(map.CellAt(1, 0)->flags, 1);
    EXPECT_EQ(map.CellAt(1, 0)->layer, 4);
    // Column 3 and row 2 are the first ones outside a 3 x 2 grid; the answer is null, not a
    // neighbouring cell.
    EXPECT_EQ(map.CellAt(3, 0), nullptr);
    EXPECT_EQ(map.CellAt(0, 2), nullptr);
    // Entries at y 4 and 30 of a 32-pixel-high map: map y 27 and 1.
    ASSERT_EQ(map.EntryCount(), 2);
    // Stored y counts from the top and map y from the bottom: height - y - 1, so 32 - 4 - 1 = 27
    // and 32 - 30 - 1 = 1.
    EXPECT_EQ(map.Entries()[0].y, 27);
    EXPECT_EQ(map.Entries()[1].y, 1);
    EXPECT_EQ(m["entries"][0]["y"].asInt(), 27);
    EXPECT_EQ(m["entries"][1]["y"].asInt(), 1);
    // Path 5: (0,0) (40,0) (40,30) -> cells (0,1) (2,1) (2,0), closed.
    const MapPathNode* p = map.GetPath(5);
    // Points go through the same flip before they become cells: y 0 becomes 31 and 31 / 16 is row
    // 1, y 30 becomes 1 and 1 / 16 is row 0, x 40 / 16 is column 2. The closed path is a ring of
    // nodes in memory, so a walk that waits for null would not end; the manifest shows the same
    // link as index 0.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->column, 0);
    EXPECT_EQ(p->row, 1);
    EXPECT_EQ(p->next->column, 2);
    EXPECT_EQ(p->next->row, 1);
    EXPECT_EQ(p->next->next->row, 0);
    EXPECT_EQ(p->next->next->next, p);
    EXPECT_EQ(m["paths"]["5"][2]["next"].asInt(), 0);
    // Seed 1: the first value is 41, 41 mod 3 = 2: the point (5, 6) -> map y 32 - 6 - 1 = 25.
    CrtRandSeed(1);
    int x = 0, y = 0;
    // The pick is drawn from the CrtRand sequence, so the seed has to be set directly before this
    // call. A CrtRand call in between would move the pick away from the one in the manifest.
    EXPECT_TRUE(GetMapSpawnPoint(Path("s.mpc").c_str(), 9, &x, &y));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 25);
    EXPECT_EQ(m["spawn_picks"]["9"][0].asInt(), 5);
    EXPECT_EQ(m["spawn_picks"]["9"][1].asInt(), 25);
    // Jump point: entry (8, 4) -> column round(0.25) = 0, row round(28 / 32) = 1, destination 77.
    ASSERT_EQ(m["jump_points"].size(), 1u);
    // A jump point is listed as destination, column, row. The divisor is 32 although this map's
    // cells are 16 pixels wide, so these columns and rows are not indices for CellAt.
    EXPECT_EQ(m["jump_points"][0][0].asInt(), 77);
    EXPECT_EQ(m["jump_points"][0][1].asInt(), 0);
    EXPECT_EQ(m["jump_points"][0][2].asInt(), 1);
    int w = 0, h = 0;
    EXPECT_TRUE(GetMapFileSize(Path("s.mpc").c_str(), &w, &h));
    EXPECT_EQ(w, 48);
    EXPECT_EQ(h, 32);
}

// ---- the file layout's edge cases, named --------------------------------------------------------

TEST_F(MapFileTest, EdgeCasesOfTheFileLayout) {
    Build("every_block.desc", "old.mpc", "0x500");
    // The same description in an old and a newer layout, so differences between the two loaded
    // maps come from the layout alone.
    Build("every_block.desc", "new.mpc", "0x10006");
    CMapData old;
    ASSERT_TRUE(old.Load(Path("old.mpc").c_str()));
    // Row 1 of the grid from the top holds '#' at column 1: the 6-byte cell {5, 1, 0, 7, 0}.
    const MapCell* c = old.CellAt(1, old.Rows() - 2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->tile, 5);
    EXPECT_EQ(c->flags, 1);
    EXPECT_EQ(c->reserved0, 0);
    EXPECT_EQ(c->layer, 7);
    EXPECT_EQ(c->reserved1, 0);
    // A 67-byte entry: event byte 300 & 0xFF = 44; offsets 30..33 zero (74-byte form keeps 77).
    EXPECT_EQ(old.Entries()[2].eventId, 44);
    EXPECT_EQ(old.Entries()[1].reserved30, 0);
    EXPECT_EQ(old.Entries()[1].lightId, 3);
    CMapData now;
    ASSERT_TRUE(now.Load(Path("new.mpc").c_str()));
    EXPECT_EQ(now.Entries()[1].reserved30, 77);
    // Tile 300 does not fit in a byte, so this shows that the newer layout keeps the whole number,
    // where the old one cut event 300 down to 44.
    EXPECT_EQ(now.CellAt(7, now.Rows() - 3)->tile, 300);
    // An entry stored at y 100 in a 640-pixel map gets map y 539.
    EXPECT_EQ(now.MapHeight(), 640);
    EXPECT_EQ(now.Entries()[0].y, 539);
    // Closed path of 3 links back, open one does not, closed path of 2 stays open; 0 points: none.
    EXPECT_EQ(now.GetPath(1)->next->next->next, now.GetPath(1));
    EXPECT_EQ(now.GetPath(2)->next->next->next, nullptr);
    EXPECT_EQ(now.GetPath(3)->next->next, nullptr);
    EXPECT_EQ(now.GetPath(4), nullptr);
    // 1024 is also the path id for which the damage table expects a load to be refused; a lookup
    // with it must answer null.
    EXPECT_EQ(now.GetPath(1024), nullptr);
    // The jump point at (48, 100): column 2, row 17, destination 2.
    std::vector<MapJumpPoint> jumps;
    ASSERT_TRUE(CMapData::LoadJumpPoints(3, Path("new.mpc").c_str(), jumps));
    ASSERT_FALSE(jumps.empty());
    EXPECT_EQ(jumps[0].mapId, 3);
    EXPECT_EQ(jumps[0].destination, 2);
    // Both values are rounded, not truncated: 48 / 32 = 1.5 gives 2, and (640 - 100) / 32 = 16.875
    // gives 17. Truncation would give 1 and 16.
    EXPECT_EQ(jumps[0].column, 2);
    EXPECT_EQ(jumps[0].row, 17);
    // Older maps give no jump points but succeed.
    std::vector<MapJumpPoint> none;
    EXPECT_TRUE(CMapData::LoadJumpPoints(3, Path("old.mpc").c_str(), none));
    EXPECT_TRUE(none.empty());
    // Triggers of contact 3 and 5: 0x8000 | 0x4 | 0x10.
    CMsgEvent blocks;
    ASSERT_TRUE(LoadMapEventBlocks(Path("new.mpc").c_str(), blocks));
    ASSERT_NE(blocks.FindEvent(9), nullptr);
    // Contact n sets bit n - 1: contact 3 gives 0x4 and contact 5 gives 0x10. With 0x8000 the
    // whole value is 0x8014.
    EXPECT_EQ(blocks.FindEvent(9)->contactFlags, 0x8000 | 0x4 | 0x10);
    EXPECT_EQ(blocks.FindEvent(99), nullptr);
}

// Loads a good map and then a bad one into the same object, so the zeros below prove that a failed
// load drops the earlier map as well. The cut lies in the paths, which follow the cells and
// entries in the file, so what was already read from the bad file must not remain either.
TEST_F(MapFileTest, FailedLoadLeavesAnEmptyMap) {
    Build("every_block.desc", "good.mpc");
    ASSERT_EQ(Worldkit({"broken", Path("good.mpc"), "truncate-paths", "-o", Path("bad.mpc")}), 0);
    CMapData map;
    ASSERT_TRUE(map.Load(Path("good.mpc").c_str()));
    ASSERT_GT(map.EntryCount(), 0);
    EXPECT_FALSE(map.Load(Path("bad.mpc").c_str()));
    EXPECT_EQ(map.Columns(), 0);
    EXPECT_EQ(map.Rows(), 0);
    EXPECT_EQ(map.CellSize(), 0);
    EXPECT_EQ(map.MapHeight(), 0);
    // Null, so no pointer to rows of the earlier map can be fetched after the failure.
    EXPECT_EQ(map.CellRow(0), nullptr);
    EXPECT_EQ(map.EntryCount(), 0);
    EXPECT_EQ(map.GetPath(1), nullptr);
    EXPECT_FALSE(map.Load("no such map.mpc"));
}

// Sizes are in pixels and cells are 32 wide: 100 / 32 = 3.125 becomes 4 columns and a width of
// 128, while 64 is exactly 2 rows and gains none.
TEST_F(MapFileTest, CreateEmptyRoundsUpToWholeCells) {
    CMapData map;
    map.CreateEmpty(100, 64);
    EXPECT_EQ(map.CellSize(), 32);
    EXPECT_EQ(map.Columns(), 4);
    EXPECT_EQ(map.Rows(), 2);
    EXPECT_EQ(map.MapWidth(), 128);
    EXPECT_EQ(map.MapHeight(), 64);
    EXPECT_EQ(map.CellAt(3, 1)->flags, 0);
    EXPECT_EQ(map.EntryCount(), 0);
}

// ---- every named damage ----------------------------------------------------------------------

struct DamageCase {
    // Also the argument given to worldkit's "broken" command and the stem of the damaged file's
    // name, so it must match the tool's spelling.
    const char* kind;
    bool load;        // CMapData::Load
    // Also 0 when the load is refused, since a failed load empties the map. The entry-count rows
    // show the other case: the load succeeds but gives no entries.
    int entries;      // entries after a successful load
    bool sizeOk;      // GetMapFileSize
    // Independent of load: with truncate-paths the map is refused, yet all 4 entries can still be
    // read because their block comes before the cut.
    int readEntries;  // ReadMapEntries(file, null)
    bool blocks;      // LoadMapEventBlocks
    // Compares only the call's result, not the point. True alone does not prove that a group
    // exists, since an absent group in an intact map also answers true.
    int spawn;        // GetMapSpawnPoint of group 2 (the second group): 1 found, 0 false
};

// The base map is every_block.desc at 0x10006 with 4 entries; its blocks in file order: header,
// extended header, cells, entries, events, conversations, paths, spawn groups, used terrain.
const DamageCase kDamages[] = {
    {"short-header", false, 0, false, 0, false, 0},
    {"wrong-magic", false, 0, false, 0, false, 0},
    {"version-4ff", false, 0, true, 0, false, 0},
    {"cell-width-0", false, 0, false, 4, true, 1},
    {"columns-0", false, 0, false, 4, true, 1},
    {"columns-neg1", false, 0, false, 4, true, 1},
    {"columns-70000", false, 0, false, 4, true, 1},
    {"rows-beyond-file", false, 0, true, 4, true, 1},
    {"entry-count-neg1", true, 0, true, 0, true, 1},
    {"entry-count-max", true, 0, true, 0, true, 1},
    {"entry-offset-outside", true, 0, true, 0, true, 1},
    {"path-id-1024", false, 0, true, 4, true, 1},
    {"path-id-twice", false, 0, true, 4, true, 1},
    {"path-count-max", false, 0, true, 4, true, 1},
    {"point-count-max", false, 0, true, 4, true, 1},
    {"path-point-overflow", false, 0, true, 4, true, 1},
    {"event-length-max", true, 4, true, 4, false, 1},
    {"trigger-count-max", true, 4, true, 4, true, 1},
    {"spawn-group-count-max", true, 4, true, 4, true, 1},
    {"spawn-point-overflow", true, 4, true, 4, true, 0},
    {"truncate-ext", false, 0, true, 0, false, 0},
    {"truncate-cells", false, 0, true, 0, false, 0},
    {"truncate-entries", false, 0, true, 0, false, 0},
    {"truncate-events", false, 0, true, 4, false, 0},
    {"truncate-conversations", false, 0, true, 4, false, 0},
    {"truncate-paths", false, 0, true, 4, true, 0},
    {"truncate-spawns", true, 4, true, 4, true, 0},
    {"truncate-terrain", true, 4, true, 4, true, 1},
};

TEST_F(MapFileTest, EveryDamageIsRefusedOrReadAsDecided) {
    Build("every_block.desc", "base.mpc");
    std::string list;
    ASSERT_EQ(Worldkit({"broken", "--list"}, &list), 0);
    // Together with the line count below, this keeps the table and the tool in step: a kind
    // unknown to worldkit fails here, and a kind added to worldkit without a row here fails there.
    for (const auto& d : kDamages) EXPECT_NE(list.find(d.kind), std::string::npos) << d.kind;
    EXPECT_EQ(static_cast<size_t>(std::count(list.begin(), list.end(), '\n')), std::size(kDamages));

    for (const auto& d : kDamages) {
        SCOPED_TRACE(d.kind);
        std::string file = Path(std::string(d.kind) + ".mpc");
        // Every case starts from the same base map, so damages do not add up.
        ASSERT_EQ(Worldkit({"broken", Path("base.mpc"), d.kind, "-o", file}), 0);
        CMapData map;
        EXPECT_EQ(map.Load(file.c_str()), d.load);
        EXPECT_EQ(map.EntryCount(), d.entries);
        // A refused map must have no size left, even where the damage lies behind a valid header
        // and valid cells.
        if (!d.load) {
            EXPECT_EQ(map.Rows() + map.Columns() + map.CellSize(), 0);
        }
        int w = 0, h = 0;
        EXPECT_EQ(GetMapFileSize(file.c_str(), &w, &h), d.sizeOk);
        EXPECT_EQ(ReadMapEntries(file.c_str(), nullptr, 0), d.readEntries);
        CMsgEvent blocks;
        EXPECT_EQ(LoadMapEventBlocks(file.c_str(), blocks), d.blocks);
        int x = 0, y = 0;
        EXPECT_EQ(GetMapSpawnPoint(file.c_str(), 2, &x, &y), d.spawn == 1);
        std::vector<MapJumpPoint> jumps;
        // No result is expected here; the call is made only to run this reader over every damaged
        // file too.
        CMapData::LoadJumpPoints(1, file.c_str(), jumps);
    }
}

// The count in the file claims more triggers than follow it. The stored triggerCount must be
// lowered to the 2 that are present, so that a loop running up to triggerCount stays inside the
// triggers vector.
TEST_F(MapFileTest, TriggerCountBeyondTheChildrenAllocatesOnlyThePresent) {
    Build("every_block.desc", "base.mpc");
    ASSERT_EQ(Worldkit({"broken", Path("base.mpc"), "trigger-count-max", "-o", Path("t.mpc")}), 0);
    CMsgEvent blocks;
    ASSERT_TRUE(LoadMapEventBlocks(Path("t.mpc").c_str(), blocks));
    ASSERT_NE(blocks.FindEvent(9), nullptr);
    EXPECT_EQ(blocks.FindEvent(9)->triggerCount, 2);
    EXPECT_EQ(blocks.FindEvent(9)->triggers.size(), 2u);
}

TEST_F(MapFileTest, EntryReaderNeverWritesPastTheCallersBuffer) {
    Build("every_block.desc", "base.mpc");
    const char* file = nullptr;
    std::string path = Path("base.mpc");
    file = path.c_str();
    // A null buffer asks for the number of entries, so a caller can size its buffer before a
    // second call.
    int n = ReadMapEntries(file, nullptr, 0);
    ASSERT_EQ(n, 4);
    // A buffer smaller than the count (as after a count that changed between the two calls):
    // exactly capacity entries are written, the guard entry after them stays untouched.
    std::vector<MapEntry> buffer(3);
    MapEntry guard;
    guard.objectId = 0x5A5A5A5A;
    // The buffer now holds four entries: 0 to 2 zeroed and the guard at 3. With a capacity of 2,
    // entry 2 must stay zero and the guard must keep its mark, so a write one past the capacity
    // shows up at once.
    buffer.push_back(guard);
    EXPECT_EQ(ReadMapEntries(file, buffer.data(), 2), 2);
    EXPECT_EQ(buffer[0].objectId, 1001);
    // This reader does not flip y: the same entry has map y 539 once CMapData has loaded it. Code
    // that mixes the two sources must convert.
    EXPECT_EQ(buffer[0].y, 100);  // as stored
    EXPECT_EQ(buffer[2].objectId, 0);
    EXPECT_EQ(buffer[3].objectId, 0x5A5A5A5A);
    // A real buffer with capacity 0 gives 0, unlike the null buffer above, which gives the full
    // count of 4.
    EXPECT_EQ(ReadMapEntries(file, buffer.data(), 0), 0);
    // A lying count is bounded by the file: no entries at all.
    ASSERT_EQ(Worldkit({"broken", path, "entry-count-max", "-o", Path("lie.mpc")}), 0);
    EXPECT_EQ(ReadMapEntries(Path("lie.mpc").c_str(), nullptr, 0), 0);
    EXPECT_EQ(ReadMapEntries(Path("lie.mpc").c_str(), buffer.data(), buffer.size()), 0);
}

TEST_F(MapFileTest, SpawnPointsOfAbsentGroupsAndOldVersions) {
    Build("every_block.desc", "v6.mpc");
    Build("every_block.desc", "v4.mpc", "0x10004");
    // Set to 9 so that the zeros below can only have been written by the call.
    int x = 9, y = 9;
    // An absent group counts as success and gives (0, 0), so the result alone does not tell a
    // caller whether the group was there.
    EXPECT_TRUE(GetMapSpawnPoint(Path("v6.mpc").c_str(), 77, &x, &y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    x = y = 9;
    // 0x10004 comes before the layouts with spawn groups, so the call answers false, but it still
    // resets both outputs to zero.
    EXPECT_FALSE(GetMapSpawnPoint(Path("v4.mpc").c_str(), 1, &x, &y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_FALSE(GetMapSpawnPoint("no such map.mpc", 1, &x, &y));
}

TEST(CrtRand, FirstValuesEqualAPythonModelOfTheFormula) {
    std::string out;
    // Python integers do not overflow, so the mask keeps the state to 32 bits. First step: 12345 *
    // 214013 + 2531011 = 2644521496; shifted right by 16 that is 40352, and its low 15 bits are
    // 7584.
    const char* model =
        "s = 12345\n"
        "for i in range(8):\n"
        "    s = (s * 214013 + 2531011) & 0xFFFFFFFF\n"
        "    print((s >> 16) & 0x7FFF)\n";
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", model}, &out), 0);
    CrtRandSeed(12345);
    std::string mine;
    // One number per line, to match the output of Python's print exactly.
    for (int i = 0; i < 8; ++i) mine += std::to_string(CrtRand()) + "\n";
    EXPECT_EQ(mine, out);
    // Its own state: the engine generator does not move it.
    CrtRandSeed(7);
    int a = CrtRand();
    CrtRandSeed(7);
    Random();
    EXPECT_EQ(CrtRand(), a);
}

// ---- worldkit itself ---------------------------------------------------------------------------

TEST_F(MapFileTest, WorldkitOutputIsDeterministic) {
    std::string example;
    ASSERT_EQ(Worldkit({"example", "map"}, &example), 0);
    testing_support::WriteFile(Path("example.desc"), example);
    for (const char* run : {"a", "b"}) {
        std::string d = Path(run);
        ASSERT_EQ(Worldkit({"map", Path("example.desc"), "-o", d + "/m.mpc"}), 0);
        ASSERT_EQ(Worldkit({"broken", d + "/m.mpc", "trigger-count-max", "-o", d + "/b.mpc"}), 0);
        ASSERT_EQ(Worldkit({"stage", Path("example.desc"), "-o", d + "/stage"}), 0);
        ASSERT_EQ(Worldkit({"minimap", Path("example.desc"), "-o", d + "/m.png", "--scale", "3"}), 0);
    }
    for (const char* f : {"m.mpc", "m.mpc.json", "b.mpc", "stage/stage.xml", "stage/string/big5/stage_sheet.xml",
                          "stage/string/eng/stage_sheet.xml", "m.png"}) {
        auto a = testing_support::ReadBytes(Path(std::string("a/") + f));
        // Without this, two empty results would compare equal and hide a file that was never
        // filled.
        EXPECT_FALSE(a.empty()) << f;
        EXPECT_EQ(a, testing_support::ReadBytes(Path(std::string("b/") + f))) << f;
    }
    // The example uses every block and loads.
    Json::Value m = ReadJson(Path("a/m.mpc.json"));
    for (const char* k : {"entries", "events", "messages", "paths", "spawn_picks", "jump_points"})
        EXPECT_FALSE(m[k].empty()) << k;
    CMapData map;
    EXPECT_TRUE(map.Load(Path("a/m.mpc").c_str()));
    std::string help;
    ASSERT_EQ(Worldkit({"--help"}, &help), 0);
    EXPECT_NE(help.find("[legend]"), std::string::npos);
}

TEST_F(MapFileTest, StageRowsAndNamesAsTheDataLibraryReadsThem) {
    std::string example;
    ASSERT_EQ(Worldkit({"example", "map"}, &example), 0);
    testing_support::WriteFile(Path("example.desc"), example);
    ASSERT_EQ(Worldkit({"stage", Path("example.desc"), "-o", Path("out")}), 0);
    std::string stage = testing_support::ReadFile(Path("out/stage.xml"));
    // The search text stops after the brush attribute, so the row may carry more attributes
    // without breaking the test.
    EXPECT_NE(stage.find("<stage id=\"1\" map=\"map\\example.mpc\" brush=\"example\""), std::string::npos) << stage;
    std::string eng = testing_support::ReadFile(Path("out/string/eng/stage_sheet.xml"));
    EXPECT_NE(eng.find("<sheetstring id=\"1290000001\" text1=\"Example\"/>"), std::string::npos) << eng;
    std::string big5 = testing_support::ReadFile(Path("out/string/big5/stage_sheet.xml"));
    EXPECT_NE(big5.find("text1=\"\xE7\xAF\x84\xE4\xBE\x8B\""), std::string::npos) << big5;  // UTF-8 source text
}

TEST_F(MapFileTest, MinimapIsOneColourPerTerrainWithBlockedCellsDarker) {
    std::string example;
    ASSERT_EQ(Worldkit({"example", "map"}, &example), 0);
    testing_support::WriteFile(Path("example.desc"), example);
    ASSERT_EQ(Worldkit({"minimap", Path("example.desc"), "-o", Path("m.png"), "--scale", "2"}), 0);
    if (!testing_support::HavePythonModule("zlib")) GTEST_SKIP();
    // Decoded by Python's zlib and struct from the file, not by worldkit.
    std::string out;
    // Walks the PNG chunk by chunk: 8 bytes of length and type, the body, then a 4-byte CRC over
    // type and body, hence the step of 12 + n. Each row starts with a filter byte, which px skips:
    // at width 20 a row takes 61 bytes, so px(4, 4) starts at 4 * 61 + 1 + 12 = 257. Filters are
    // not undone, so the pixel checks hold only while worldkit writes unfiltered rows.
    const char* check =
        "import struct, sys, zlib\n"
        "d = open(sys.argv[1], 'rb').read()\n"
        "assert d[:8] == b'\\x89PNG\\r\\n\\x1a\\n'\n"
        "w, h = struct.unpack('>II', d[16:24])\n"
        "idat = b''\n"
        "p = 8\n"
        "while p < len(d):\n"
        "    n, t = struct.unpack('>I4s', d[p:p + 8]); body = d[p + 8:p + 8 + n]\n"
        "    assert zlib.crc32(t + body) == struct.unpack('>I', d[p + 8 + n:p + 12 + n])[0]\n"
        "    if t == b'IDAT': idat += body\n"
        "    p += 12 + n\n"
        "raw = zlib.decompress(idat)\n"
        "px = lambda x, y: raw[y * (w * 3 + 1) + 1 + x * 3: y * (w * 3 + 1) + 4 + x * 3]\n"
        "print(w, h, px(0, 0) == px(1, 1), px(0, 0) == px(4, 4), sum(px(4, 4)) < sum(px(2, 2)))\n";
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", check, Path("m.png")}, &out), 0);
    // 10 x 10 cells at scale 2; cell (0,0) grass twice the same; (2,2) is the wall '#', darker than sand.
    EXPECT_EQ(out, "20 20 True False True\n");
}

TEST_F(MapFileTest, DemoMapsLoadInTheClientsReader) {
    ASSERT_EQ(Worldkit({"demo", testing_support::SourceDir() + "/tools/worldkit/demo", "-o", Path("demo")}), 0);
    // Shared by all three maps: LoadJumpPoints appends, so the order of names in the loop decides
    // the order checked after it.
    std::vector<MapJumpPoint> jumps;
    for (const char* name : {"town", "field", "default"}) {
        SCOPED_TRACE(name);
        std::string file = Path(std::string("demo/map/") + name + ".mpc");
        Json::Value want = ReadJson(Path(std::string("demo/manifest/") + name + ".mpc.json"));
        ASSERT_TRUE(want.isObject());
        // Must run before the keys are removed from want, because ReaderJson takes the full
        // manifest as its guide.
        Json::Value got = ReaderJson(file.c_str(), want);
        for (const char* k : {"layout", "spawn_groups", "spawn_seed", "used_terrain"}) want.removeMember(k);
        want["loaded"] = want["blocks_loaded"] = want["jumps_loaded"] = true;
        auto diff = JsonDiff(got, want);
        EXPECT_TRUE(diff.empty()) << diff.size() << " differences, first: " << (diff.empty() ? "" : diff[0]);
        // The first letter of the name serves as map id, which makes it possible to tell below
        // which map a jump came from. Only the town and the field add a point; the default map
        // loads without one.
        EXPECT_TRUE(CMapData::LoadJumpPoints(name[0], file.c_str(), jumps));
    }
    // The town and the field are joined both ways.
    ASSERT_EQ(jumps.size(), 2u);
    EXPECT_EQ(jumps[0].mapId, 't');
    EXPECT_EQ(jumps[0].destination, 2);
    EXPECT_EQ(jumps[1].mapId, 'f');
    EXPECT_EQ(jumps[1].destination, 1);
    std::string stage = testing_support::ReadFile(Path("demo/setting/stage.xml"));
    // These ids give the jump destinations their meaning: the town's jump to 2 leads to the field,
    // and the field's jump to 1 leads back to the town.
    for (const char* row : {"<stage id=\"1\" map=\"map\\town.mpc\"", "<stage id=\"2\" map=\"map\\field.mpc\"",
                            "<stage id=\"500\" map=\"map\\default.mpc\""})
        EXPECT_NE(stage.find(row), std::string::npos) << row;
}

}  // namespace
