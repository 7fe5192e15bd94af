// Shape packs: the builder's bytes, load and save, the member rules of the pack opening, the
// shared pack palette and its release.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/byte_reader.h"
#include "engine/core/engine.h"
#include "gfx/render/recolour.h"
#include "gfx/shape/shape_cache.h"
#include "tests/gfx/shape/shape_files.h"

using namespace shape_test;

namespace {

// Reads at a byte offset through ByteReader, so the layout tests can name fields by their file
// position whatever their alignment.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    ByteReader r(b.data(), b.size());
    return r.u32(at);
}

// Members go in by list order, which fixes both the order of the directory and which member is the
// first one. An empty palette means SetPalette is not called. Otherwise only a pointer is passed,
// with no length, so the vector has to hold the full 512 bytes. A refused member fails the running
// test but the bytes are still built.
std::vector<uint8_t> PackBytes(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members,
                               const std::vector<uint8_t>& palette = {}) {
    ShapePackBuilder b;
    for (auto& [name, data] : members) EXPECT_TRUE(b.AddEntry(name.c_str(), data.data(), static_cast<uint32_t>(data.size()), false));
    if (!palette.empty()) b.SetPalette(palette.data());
    return b.Serialise();
}

// One indexed frame whose 256 palette entries all have the same colour, with a single run of one
// repeated index. Whatever index is drawn, the member's own palette can give only that colour, so
// a colour from the pack palette stands out.
std::vector<uint8_t> Indexed(uint16_t colour, uint8_t index, int width = 1) {
    FileFrame f;
    f.format = 0x300, f.width = width;
    f.palette.assign(256, colour);
    f.runs = {{0, 0, std::vector<uint8_t>(static_cast<size_t>(width), index)}};
    return EncodeChain({f});
}

}  // namespace

TEST(ShapePack, ThreeMembersAreLaidOutAsDocumented) {
    const std::vector<uint8_t> a(10, 1), bb(20, 2), ccc(30, 3);
    const std::vector<uint8_t> out = PackBytes({{"a", a}, {"bb", bb}, {"ccc", ccc}});
    // 80 header bytes, 3 entries of 12 bytes (to 116), 9 bytes of names (to 125), then 10 + 20 +
    // 30 bytes of data make 185.
    ASSERT_EQ(out.size(), 185u);
    EXPECT_EQ(U32(out, 0), kPackMagic);
    EXPECT_EQ(U32(out, 4), 0u);  // a 10-byte first member carries no format field
    EXPECT_EQ(U32(out, 8), 3u);
    EXPECT_EQ(U32(out, 0x0C), 80u);
    // Zero as the palette offset marks a pack without a palette, so the names follow the directory
    // directly.
    EXPECT_EQ(U32(out, 0x10), 0u);
    EXPECT_EQ(U32(out, 0x14), 116u);
    EXPECT_EQ(U32(out, 0x18), 9u);
    // Each row is name offset, data offset and size. Names advance by their length plus the
    // terminator (116 + 2 = 118, 118 + 3 = 121), data by the size before (125 + 10 = 135, 135 + 20
    // = 155), with no padding between.
    const uint32_t entries[3][3] = {{116, 125, 10}, {118, 135, 20}, {121, 155, 30}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(U32(out, 80 + 12 * i + 4 * j), entries[i][j]) << i << "," << j;
    // The explicit length 9 keeps the embedded terminators in the expected string; without it the
    // comparison text would end after "a".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data() + 116), 9), std::string("a\0bb\0ccc\0", 9));
    EXPECT_EQ(out[155], 3);
}

TEST(ShapePack, IndexedPackPutsThePaletteBeforeTheNames) {
    std::vector<uint8_t> first(30, 0);
    first[12] = 0x00, first[13] = 0x03;  // format 0x300
    std::vector<uint8_t> palette(512);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 7);
    // The first member sets the pack type, so the one with the format bytes has to lead the list;
    // the other two are filler.
    const std::vector<uint8_t> out = PackBytes({{"a", first}, {"bb", std::vector<uint8_t>(20, 2)}, {"ccc", std::vector<uint8_t>(10, 3)}}, palette);
    EXPECT_EQ(U32(out, 4), 0x300u);
    EXPECT_EQ(U32(out, 0x10), 116u);
    // The 512 palette bytes push the names from 116 to 628, and with 9 bytes of names the first
    // data start at 637.
    EXPECT_EQ(U32(out, 0x14), 628u);
    EXPECT_EQ(U32(out, 80 + 4), 637u);
    EXPECT_EQ(std::memcmp(out.data() + 116, palette.data(), 512), 0);
}

TEST(ShapePack, LoadingAndSavingGiveTheSameBytes) {
    std::vector<uint8_t> first(30, 5);
    // The filler is 5, so bytes 14 and 15 are cleared as well; bytes 12 to 15 then read as 0x300
    // when taken as one little-endian number.
    first[12] = 0x00, first[13] = 0x03, first[14] = first[15] = 0;
    std::vector<uint8_t> palette(512, 0x42);
    const std::vector<uint8_t> original = PackBytes({{"x\\one", first}, {"two", {1, 2, 3}}}, palette);
    // Both ways of loading have to give the same pack. The source vector is declared outside the
    // loop and outlives each builder, which matters for the round that does not ask for a copy.
    for (bool copy : {true, false}) {
        ShapePackBuilder b;
        // Success is reported by returning the builder itself and failure by a null pointer.
        ASSERT_EQ(b.LoadFromMemory(original.data(), original.size(), copy), &b);
        EXPECT_EQ(b.Count(), 2);
        EXPECT_EQ(b.GetType(), 0x300);
        EXPECT_EQ(b.Serialise(), original);
        const ShapePackBuilder::Entry* e = b.First();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->name, "x\\one");
        // Next takes no argument: the position of the walk started by First is kept in the
        // builder, so a second walk over the same builder would disturb this one.
        ASSERT_NE(e = b.Next(), nullptr);
        EXPECT_EQ(e->size, 3u);
        EXPECT_EQ(b.Next(), nullptr);
    }
    testing_support::TempDir dir;
    ShapePackBuilder b;
    ASSERT_NE(b.LoadFromMemory(original.data(), original.size(), true), nullptr);
    ASSERT_TRUE(b.Save((dir / "out.pak").c_str()));
    const std::vector<uint8_t> saved = testing_support::ReadBytes(dir / "out.pak");
    EXPECT_EQ(saved, original);
    // Save reports a folder that does not exist by returning false.
    EXPECT_FALSE(b.Save((dir / "no/such/folder.pak").c_str()));
    ShapePackBuilder bad;
    std::vector<uint8_t> wrong = original;
    wrong[0] = 'X';
    EXPECT_EQ(bad.LoadFromMemory(wrong.data(), wrong.size(), true), nullptr);
    // Two entries end at 80 + 2 * 12 = 104, so a cut at 100 goes through the directory itself, not
    // merely through member data.
    std::vector<uint8_t> cut(original.begin(), original.begin() + 100);
    EXPECT_EQ(bad.LoadFromMemory(cut.data(), cut.size(), false), nullptr);
    // After failed loads the builder counts as no pack and its type is -1, which differs from the
    // 0 of a pack whose first member is too short for a format.
    EXPECT_FALSE(bad.IsPack());
    EXPECT_EQ(bad.GetType(), -1);
    EXPECT_FALSE(b.AddEntry("two", nullptr, 0, false));  // duplicate name
}

TEST_F(ShapeTest, PackMembersLoadAndLooseNamesakesFollowTheRules) {
    FileFrame f;
    f.width = 4;
    f.runs = {{0, 0, Px16({1, 2, 3, 4})}};
    const std::vector<uint8_t> member = EncodeChain({f});
    FileFrame g = f;
    // Width tells the packs apart below: 4 pixels come from one.pak, 6 from two.pak.
    g.width = 6;
    g.runs = {{0, 0, Px16({1, 2, 3, 4, 5, 6})}};
    const std::vector<uint8_t> other = EncodeChain({g});
    WriteBytes(Path("shape/mon/one.pak"), PackBytes({{"a.shp", member}, {"\\b.shp", member}, {"c.shp", member}}));
    WriteBytes(Path("shape/mon/two.pak"), PackBytes({{"a.shp", other}, {"d.shp", other}}));
    Write("mon/b.shp", other);  // loaded loose before the pack opens
    Write("mon/c.shp", {1, 2, 3});  // fails before the pack opens
    CShapeManager* cache = GetLocalShapeCache();
    // Both loose shapes have to be loaded before OpenShapePack runs, since their state at that
    // moment decides whether the pack may take over the name.
    ShapeHandle* looseB = LoadLocalShape("mon\\b.shp");
    ShapeHandle* looseC = LoadLocalShape("mon\\c.shp");
    ASSERT_EQ(looseB->state, kShapeReady);
    ASSERT_EQ(looseC->state, kShapeFailed);
    // The leading backslash makes no difference: the member is found below as "mon\\a.shp", and
    // the stored pack path has a single separator.
    ASSERT_TRUE(cache->OpenShapePack("\\mon\\", "one.pak"));
    ASSERT_TRUE(cache->OpenShapePack("mon\\", "two.pak"));
    EXPECT_TRUE(cache->OpenShapePack("mon\\", "two.pak"));  // registered before
    EXPECT_TRUE(cache->OpenShapePack("mon\\", "missing.pak"));  // registered without members
    // one.pak, two.pak and missing.pak make three; opening two.pak again adds no record.
    EXPECT_EQ(cache->packCount(), 3);
    ShapeHandle* a = GetLocalShape("mon\\a.shp");
    EXPECT_TRUE(a->flags & kShapePackMember);
    EXPECT_EQ(GetShapeWidth(a), 4);  // the first pack keeps the name
    // A loose shape that is ready keeps its handle, so pointers already held by callers stay the
    // ones the cache hands out.
    EXPECT_EQ(GetLocalShape("mon\\b.shp"), looseB);
    // The failed loose shape gives up its name instead: lookup returns another handle, and the
    // width of 4 shows that it reads the member of one.pak.
    ShapeHandle* c = GetLocalShape("mon\\c.shp");
    EXPECT_NE(c, looseC);
    EXPECT_EQ(GetShapeWidth(c), 4);
    EXPECT_EQ(GetShapeWidth(GetLocalShape("mon\\d.shp")), 6);
    EXPECT_STREQ(a->member.packPath, "SHAPE\\MON\\ONE.PAK");
}

TEST_F(ShapeTest, DamagedPackDirectoriesSkipBadMembers) {
    FileFrame f;
    f.width = 2;
    f.runs = {{0, 0, Px16({1, 2})}};
    std::vector<uint8_t> pack = PackBytes({{"a", EncodeChain({f})}, {"b", EncodeChain({f})}});
    // Member b's data run past the end; its name is fine.
    const uint32_t huge = 0x7FFFFFF0;
    // 80 + 12 is the second entry and + 8 its size field, written low byte first. The value is
    // positive even as a signed number, but added to b's data offset, which is at least 108, it
    // passes 0x7FFFFFFF, so a signed 32-bit sum would wrap.
    for (int i = 0; i < 4; ++i) pack[80 + 12 + 8 + i] = static_cast<uint8_t>(huge >> (8 * i));
    WriteBytes(Path("shape/d.pak"), pack);
    CShapeManager* cache = GetLocalShapeCache();
    // One bad entry does not fail the opening; only that member is left out, and its name then
    // resolves to a handle without the pack flag.
    ASSERT_TRUE(cache->OpenShapePack("", "d.pak"));
    EXPECT_TRUE(GetLocalShape("a")->flags & kShapePackMember);
    EXPECT_FALSE(GetLocalShape("b")->flags & kShapePackMember);
    EXPECT_EQ(GetShapeWidth(GetLocalShape("a")), 2);
    PackDirectory dir;
    // 90 bytes end inside the first entry, which covers 80 to 91. A directory that is itself
    // incomplete is refused as a whole, unlike a bad member.
    std::vector<uint8_t> cut(pack.begin(), pack.begin() + 90);
    EXPECT_FALSE(ParsePackDirectory(cut.data(), cut.size(), &dir));
}

TEST_F(ShapeTest, IndexedMembersShareThePackPaletteUntilTheLastGoes) {
    std::vector<uint8_t> palette(512);
    // Entry i becomes 0xF800 + i, so a colour read back names its index, and none equals the
    // members' own 0x0001 and 0x0002.
    for (int i = 0; i < 256; ++i) palette[2 * i] = static_cast<uint8_t>(i), palette[2 * i + 1] = 0xF8;
    WriteBytes(Path("shape/p.pak"), PackBytes({{"a", Indexed(0x0001, 3)}, {"b", Indexed(0x0002, 4)}}, palette));
    CShapeManager* cache = GetLocalShapeCache();
    ASSERT_TRUE(cache->OpenShapePack("", "p.pak"));
    ShapeHandle* a = LoadLocalShape("a");
    ShapeHandle* b = LoadLocalShape("b");
    ASSERT_EQ(a->state, kShapeReady);
    ASSERT_EQ(b->state, kShapeReady);
    PackRecord* pack = a->member.pack;
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(GetShapePalette(a), pack->shared);
    EXPECT_EQ(GetShapePalette(b), pack->shared);
    // Each loaded member holds one reference to the shared record, and the record goes when the
    // count returns to zero.
    EXPECT_EQ(pack->references, 2);
    EXPECT_EQ(pack->shared->colours[3], 0xF803);  // the pack palette, not the member's own
    // Dropping the frames releases both references, yet the handles stay valid: the loop below
    // loads through the same two pointers.
    cache->DropAllFrames();
    EXPECT_EQ(pack->shared, nullptr);
    EXPECT_EQ(pack->references, 0);
    // Load, evict and drop over and over: no palette record stays behind (LeakSanitizer).
    SetLocalShapeCacheSize(0x100, 0x100);  // one member a block: every frame end evicts one
    for (int i = 0; i < 10000; ++i) {
        EnsureShapeLoaded(a);
        EnsureShapeLoaded(b);
        ASSERT_EQ(a->state, kShapeReady);
        ASSERT_EQ(b->state, kShapeReady);
        // The sweep leaves one block of the two, so the next round reloads whichever member was
        // evicted while the other is still loaded.
        SweepShapeCaches();
        ASSERT_EQ(cache->frameMemory().BlockCount(), 1);
        // This happens ten times, at rounds 999, 1999 and so on up to 9999. It also removes the
        // survivor of the sweep, so the next round has to build the shared palette anew.
        if (i % 1000 == 999) cache->DropAllFrames();
    }
    cache->Clear();
}
