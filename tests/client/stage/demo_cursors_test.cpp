// The demo game folder holds a picture for every cursor the game world can show: each cursor id
// that the cursor modes choose (with the plain hover cursor, for a standing and a busy own
// character) and each hover cursor that picking gives names an object definition whose "Wait"
// and "Down" pictures load from the archives; OBJECT 6, the walk-target marker, is there too.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "client/stage/stage_cursor.h"
#include "engine/config/ini_store.h"
#include "engine/pak/pak.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_frame.h"
#include "gfx/things/things_manager.h"
#include "tests/support/test_support.h"

namespace {

std::string DemoCursorsFolder() { return std::string(VEYRUN_BINARY_DIR) + "/demo/game"; }

// The first picture of an animation of the object, loaded.
bool DemoCursorPictureLoads(ThingObject* object, const char* animation) {
    ThingFrameEntry* entry = FindThingEntry(object, animation);
    ShapeHandle* shape = entry ? GetThingFrameShape(entry, 0, true) : nullptr;
    return shape && shape->state == kShapeReady && shape->frame;
}

class DemoCursors : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(DemoCursorsFolder() + "/data2.pak")) << "build the demo target";
        cd_ = std::make_unique<testing_support::ScopedChdir>(DemoCursorsFolder());
        PakInit();
        ASSERT_GT(PakMount("data1.pak", 0), 0);
        ASSERT_GT(PakMount("data2.pak", 0), 0);
        InitShapeSystem("shape");
        ASSERT_GE(LoadThingsFile("setting\\objects.def"), 0);
    }
    void TearDown() override {
        FreeAllThings();
        IniClose();
        ShutdownShapes();
        PakShutdown();
        cd_.reset();
    }
    std::unique_ptr<testing_support::ScopedChdir> cd_;
};

TEST_F(DemoCursors, EveryCursorOfTheWorldAndTheWalkMarkerHaveTheirPictures) {
    // The hover cursors that picking gives: plain, ground cells, an NPC to talk to, objects,
    // attack, the gathering kinds, owned objects and farm plots.
    const int hovers[] = {1, 11, 12, 13, 14, 15, 16, 17, 18, 20, 751};
    std::set<int> ids(std::begin(hovers), std::end(hovers));
    for (int mode = 0; mode <= 37; ++mode)
        for (int state : {0, 2}) {
            const CursorChoice c = CursorForMode(mode, 1, state);
            if (!c.furniture) ids.insert(c.cursorId);
        }
    EXPECT_GE(ids.size(), 26u);
    for (int id : ids) {
        ThingObject* object = FindThingObject(static_cast<uint32_t>(id));
        ASSERT_NE(object, nullptr) << "cursor " << id;
        EXPECT_TRUE(DemoCursorPictureLoads(object, "Wait")) << "cursor " << id;
        EXPECT_TRUE(DemoCursorPictureLoads(object, "Down")) << "cursor " << id;
    }
    ThingObject* marker = FindThingObject(6);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->classCode, 2u);
    EXPECT_TRUE(DemoCursorPictureLoads(marker, "Wait"));
}

}  // namespace
