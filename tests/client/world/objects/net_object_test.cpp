// Server objects: occupation squares and circles, contact reports through the stage link, the
// contact delay, footprints on the stage grid, server ids and house owner names.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/data/tables/object_env.h"
#include "client/world/map/stage.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "tests/client/world/fakes/recording_links.h"
#include "tests/client/world/fakes/scoped_sprite_class.h"
#include "tests/support/test_support.h"

namespace {

constexpr int32_t kNetPx = 0x10000;
// The guard NPC's code, made a plain server object here so that it enters the character list.
constexpr ClassCode kTestCharacterClass = 0x80020202;

// Pixel of the middle of a cell of 32 pixels, 16.16.
int32_t CellMiddle(int cell) { return (cell * 32 + 16) * kNetPx; }

// Writes a footprint file: OBJECT 800 blocks (1, 0), 801 blocks (1, 2).
const char* kNetFootprints = R"PY(
import struct, sys
def pts(points):
    return struct.pack('<i', len(points)) + b''.join(struct.pack('<hh', x, y) for x, y in points)
def record(oid, block):
    b = struct.pack('<i', oid) + b'post'.ljust(28, b'\0')
    b += struct.pack('<11i', *range(11)) + struct.pack('<i', 0) + struct.pack('<10i', *range(10))
    b += struct.pack('<4i', 0, 0, 0, 0) + struct.pack('<B', 0) + struct.pack('<iii', 0, 0, 0)
    return b + pts(block) + pts([]) + pts([]) + struct.pack('<i', 0)
recs = [record(800, [(1, 0)]), record(801, [(1, 2)])]
open(sys.argv[1], 'wb').write(b'OBJM' + struct.pack('<I', 7) + struct.pack('<I', 0x10000) + bytes(20)
                              + struct.pack('<i', len(recs)) + b''.join(recs))
)PY";

class NetObjects : public ::testing::Test {
protected:
    // Made a plain server object for these tests; the program's own class is back afterwards.
    ScopedSpriteClass characterClass_{kTestCharacterClass, [] { return std::unique_ptr<CSprite>(std::make_unique<CNetObject>()); }};

    void SetUp() override {
        stage_ = std::make_unique<CStage>();
        stage_->CreateEmpty(640, 640);
        ASSERT_TRUE(m.Init());
    }
    void TearDown() override {
        m.DeleteAll();
        stage_.reset();
        CObjectEnvData::Instance().Clear();
    }
    CNetObject* Net(ClassCode code, int column, int row) {
        return dynamic_cast<CNetObject*>(m.CreateBareObject(code, 0, CellMiddle(column), CellMiddle(row), 0, 0));
    }
    bool Blocked(int column, int row) const { return (stage_->GetCellFlags(column, row) & 1) != 0; }

    std::unique_ptr<CStage> stage_;
    CSpriteManager m;
};

}  // namespace

// Squares of the occupation value around the cells, circles of the sizes; 64-bit distances.
TEST_F(NetObjects, OverlapSquaresAndCircles) {
    CNetObject* a = Net(0x80000001, 5, 5);
    CNetObject* b = Net(kTestCharacterClass, 6, 5);
    ASSERT_TRUE(a && b);
    b->contactByte = 1;
    struct Case {
        uint16_t interaction;
        int sizeA, sizeB, bColumn, bRow;
        bool overlap;
    };
    const Case cases[] = {
        {0x1, 1, 1, 6, 5, false}, {0x1, 2, 2, 6, 5, true},  {0x80, 2, 2, 7, 5, false}, {0x1, 1, 1, 5, 5, true},
        {0x1, 2, 1, 5, 6, true},  {0x1, 2, 1, 5, 4, false}, {0x1, 3, 1, 4, 4, true},   {0x1, 0, 1, 5, 5, true},
    };
    for (const Case& c : cases) {
        a->interaction = c.interaction;
        a->occupation = c.sizeA, b->occupation = c.sizeB;
        b->x = CellMiddle(c.bColumn), b->y = CellMiddle(c.bRow);
        EXPECT_EQ(a->TestOverlap(b) == b, c.overlap) << c.sizeA << " " << c.sizeB << " " << c.bColumn << "," << c.bRow;
    }
    // Circles: within the sum of the radii (16.16), also 40,000 pixels apart.
    a->interaction = 0x4;
    a->x = 0, a->y = 0;
    a->size1 = 10 * kNetPx, b->size1 = 20 * kNetPx;
    b->x = 30 * kNetPx, b->y = 0;
    EXPECT_EQ(a->TestOverlap(b), b);
    b->x = 31 * kNetPx;
    EXPECT_EQ(a->TestOverlap(b), nullptr);
    a->size1 = 20000 * kNetPx, b->size1 = 20000 * kNetPx;
    b->x = 30000 * kNetPx, b->y = 26457 * kNetPx;  // 39,999.3 pixels
    EXPECT_EQ(a->TestOverlap(b), b);
    b->y = 26459 * kNetPx;  // 40,000.9 pixels
    EXPECT_EQ(a->TestOverlap(b), nullptr);
    // Nothing without the other's contact byte or without a test bit.
    b->y = 0, b->x = 0;
    b->contactByte = 0;
    EXPECT_EQ(a->TestOverlap(b), nullptr);
    b->contactByte = 1;
    a->interaction = 0x2;
    EXPECT_EQ(a->TestOverlap(b), nullptr);
}

// One report per contact (again after leaving and coming back), the kinds by interaction flags
// and the other's status bit 27, the contact delay, and nothing without a stage link.
TEST_F(NetObjects, ContactReports) {
    CNetObject* post = Net(0x80000001, 5, 5);
    CNetObject* walker = Net(kTestCharacterClass, 5, 5);
    ASSERT_TRUE(post && walker);
    post->SetServerId(70);
    walker->SetServerId(5);
    walker->contactByte = 1;
    post->occupation = walker->occupation = 1;
    post->size1 = walker->size1 = 16 * kNetPx;
    {
        // Without a stage link the contact is still followed but nobody hears of it.
        post->interaction = 0x1;
        post->CheckContact();
        EXPECT_EQ(post->lastContact, walker->handle);
        post->lastContact = 0;
    }
    world_test::RecordingStage stage;
    struct Case {
        uint16_t interaction;
        uint32_t status;
        int kind;  // 0: none
    };
    const Case cases[] = {
        {0x1, 0, 1}, {0x4, 0, 3},          {0x5, 0, 3},          {0x80, 0, 0},         {0x100, 0, 0},
        {0x1, 1u << 27, 0}, {0x80, 1u << 27, 8}, {0x100, 1u << 27, 9}, {0x181, 1u << 27, 9}, {0x8, 0, 0},
    };
    for (const Case& c : cases) {
        stage.contacts.clear();
        post->interaction = c.interaction;
        walker->status = c.status;
        post->lastContact = 0;
        post->CheckContact();
        if (c.kind == 0) {
            EXPECT_TRUE(stage.contacts.empty()) << std::hex << c.interaction << " " << c.status;
            continue;
        }
        ASSERT_EQ(stage.contacts.size(), 1u) << std::hex << c.interaction << " " << c.status;
        EXPECT_EQ(stage.contacts[0].other, 5);
        EXPECT_EQ(stage.contacts[0].own, 70);
        EXPECT_EQ(stage.contacts[0].kind, c.kind);
    }
    // Once per contact, again after leaving and returning.
    stage.contacts.clear();
    walker->status = 0;
    post->interaction = 0x1;
    post->lastContact = 0;
    for (int i = 0; i < 3; ++i) post->Update();
    EXPECT_EQ(stage.contacts.size(), 1u);
    walker->x = CellMiddle(9);
    post->Update();
    EXPECT_EQ(post->lastContact, 0u);
    walker->x = CellMiddle(5);
    post->Update();
    post->Update();
    EXPECT_EQ(stage.contacts.size(), 2u);
    // A delay of 30 suppresses 30 ticks.
    stage.contacts.clear();
    post->lastContact = 0;
    post->contactDelay = 30;
    for (int i = 0; i < 30; ++i) post->CheckContact();
    EXPECT_TRUE(stage.contacts.empty());
    post->CheckContact();
    EXPECT_EQ(stage.contacts.size(), 1u);
}

// Footprints: moving with point (1, 0) from (5, 5) to (6, 5) clears (6, 5) and blocks (7, 5);
// mirrored (1, 2) at (5, 5) blocks (4, 3); removal clears; without a stage nothing happens.
TEST_F(NetObjects, FootprintsFollowTheObject) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    testing_support::TempDir dir;
    const std::string file = dir / "veyrun.tic";
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", kNetFootprints, file}), 0);
    ASSERT_TRUE(CObjectEnvData::Instance().LoadFile(file.c_str()));
    auto* post = dynamic_cast<CStaticObject*>(m.CreateBareObject(0x80000004, 0, 0, 0, 0, 0));
    ASSERT_NE(post, nullptr);
    post->objectId = 800;
    post->SetPosition(CellMiddle(5), CellMiddle(5));
    EXPECT_TRUE(Blocked(6, 5));
    post->SetPosition(CellMiddle(6), CellMiddle(5));
    EXPECT_FALSE(Blocked(6, 5));
    EXPECT_TRUE(Blocked(7, 5));
    m.DeleteObject(post->handle);
    m.UpdateAll();
    EXPECT_FALSE(Blocked(7, 5));

    auto* house = dynamic_cast<CStaticObject*>(m.CreateBareObject(0x80000804, 0, 0, 0, 0, 0, kSpriteMirrored));
    ASSERT_NE(house, nullptr);
    house->objectId = 801;
    house->SetPosition(CellMiddle(5), CellMiddle(5));
    EXPECT_TRUE(Blocked(4, 3));
    EXPECT_FALSE(Blocked(6, 3));
    house->MarkObjectBlocks(0);
    EXPECT_FALSE(Blocked(4, 3));
    // No footprint: nothing; no stage: nothing, and the destructor does not crash.
    house->objectId = 999;
    house->SetPosition(CellMiddle(1), CellMiddle(1));
    house->objectId = 801;
    stage_.reset();
    house->SetPosition(CellMiddle(2), CellMiddle(2));
    m.DeleteAll();
}

// A second object given the id of a first keeps its mapping when the first is removed; the
// first's removal clears its own id.
TEST_F(NetObjects, ServerIdsAndOwnerNames) {
    CNetObject* first = Net(0x80000001, 1, 1);
    CNetObject* second = Net(0x80000003, 2, 2);
    ASSERT_TRUE(first && second);
    first->SetServerId(9);
    EXPECT_EQ(m.FindHandleByServerId(9), first->handle);
    second->SetServerId(9);
    first->OnRemoved();
    EXPECT_EQ(first->serverId, 0);
    EXPECT_EQ(m.FindHandleByServerId(9), second->handle);
    m.DeleteObject(second->handle);
    m.UpdateAll();
    EXPECT_EQ(m.FindHandleByServerId(9), 0u);

    auto* house = dynamic_cast<CHouseObject*>(m.CreateBareObject(0x80000804, 0, 0, 0, 0, 0));
    ASSERT_NE(house, nullptr);
    house->SetOwnerName(std::string(40, 'a').c_str());
    EXPECT_EQ(std::string(house->GetCaption2()), std::string(32, 'a'));
    house->SetOwnerName(nullptr);
    EXPECT_STREQ(house->GetCaption2(), "");
    house->SetLockFlags(3);
    EXPECT_TRUE(house->IsLocked());
    house->SetLockFlags(2);
    EXPECT_FALSE(house->IsLocked());
}
