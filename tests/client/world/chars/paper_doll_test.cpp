// The paper-doll rules with the switches that the stage's characters use and the slot figures do
// not: costumes worn in places of their own, a mount costume that needs its ride item, and the
// costume heads switched off; over small item and paper-doll records made here.
#include <gtest/gtest.h>

#include <map>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/world/chars/paper_doll.h"

namespace {

struct DollFixture {
    std::map<int, ItemDefine> worn, costumes;
    std::map<int, DollDefine> dolls;
    static ItemDefine Item(uint32_t type, uint32_t outlook, uint32_t shine = 0, uint32_t flag = 0) {
        ItemDefine d{};
        d.type = type, d.outlook = outlook, d.shine = shine, d.flag = flag;
        return d;
    }
    // A costume for a place whose record (id = look value) has the given flags and looks.
    DollDefine& Costume(int place, int id, uint32_t flag) {
        costumes[place] = Item(kItemKindCostume, uint32_t(id));
        DollDefine& d = dolls[id] = DollDefine{};
        d.flag = flag;
        return d;
    }
    DollWear Wear(bool headShown, bool mountNeedsItem) const {
        auto from = [](const std::map<int, ItemDefine>& m) {
            return [&m](int place) -> const ItemDefine* {
                auto it = m.find(place);
                return it == m.end() ? nullptr : &it->second;
            };
        };
        return DollWear{from(worn), from(costumes),
                        [this](int id) -> const DollDefine* {
                            auto it = dolls.find(id);
                            return it == dolls.end() ? nullptr : &it->second;
                        },
                        headShown, mountNeedsItem};
    }
    WornLook Dress(bool headShown = true, bool mountNeedsItem = false) const {
        const DollWear wear = Wear(headShown, mountNeedsItem);
        WornLook w;
        if (!DressFullCostume(wear, w)) {
            DressWornItems(wear, w);
            DressCostumes(wear, w);
        }
        return w;
    }
};

}  // namespace

// The costume in its own place dresses over the worn item of that place; a costume in a hand's
// own place clears both hands of their worn weapons first.
TEST(PaperDoll, CostumesInTheirOwnPlacesDressOverTheWornItems) {
    DollFixture f;
    f.worn[1] = DollFixture::Item(2, 30, 3, DollDefine::kBodySwap);
    f.worn[2] = DollFixture::Item(3, 41);
    f.worn[3] = DollFixture::Item(4, 42);
    f.worn[6] = DollFixture::Item(7, 60, 0, DollDefine::kBackSwap);
    f.Costume(1, 5, DollDefine::kBody).body = 77;
    f.Costume(3, 6, DollDefine::kOffHand).offhand = 55;
    const WornLook w = f.Dress();
    EXPECT_EQ(w.look.pairs[1], (CharLookPair{77, 0}));
    EXPECT_EQ(w.look.pairs[2], (CharLookPair{})) << "the worn weapon is cleared by the hand costume";
    EXPECT_EQ(w.look.pairs[3], (CharLookPair{55, 0}));
    EXPECT_EQ(w.look.pairs[6], (CharLookPair{60, 0}));
    EXPECT_FALSE(w.bodySwap) << "the body costume's flag word replaces the worn body's";
    EXPECT_TRUE(w.backSwap);
}

// A mount costume that needs its ride item: the ride shows over a ride item, the robot over a
// robot item, neither over another item or none; without the need both show (robot last).
TEST(PaperDoll, MountCostumeShowsOverItsKindOfRideItem) {
    struct Case {
        int rideKind;  // -1: no item in the ride place
        bool needsItem;
        int32_t pair7;
    };
    const Case cases[] = {
        {int(kItemKindRide), true, 88},   {int(kItemKindRobot), true, 99}, {9, true, 0},
        {-1, true, 0},                    {-1, false, 99},                 {9, false, 99},
    };
    for (const Case& c : cases) {
        DollFixture f;
        if (c.rideKind >= 0) f.worn[7] = DollFixture::Item(uint32_t(c.rideKind), 5000);
        DollDefine& doll = f.Costume(7, 9, DollDefine::kRide | DollDefine::kRobot);
        doll.ride = 88, doll.robot = 99;
        const WornLook w = f.Dress(true, c.needsItem);
        const int32_t worn = c.rideKind >= 0 ? 5000 : 0;
        EXPECT_EQ(w.look.pairs[7].value, c.pair7 != 0 ? c.pair7 : worn) << c.rideKind << " " << c.needsItem;

        // The same rule for a full costume's mount.
        f.Costume(1, 10, DollDefine::kFullCostume).body = 400;
        const WornLook full = f.Dress(true, c.needsItem);
        EXPECT_EQ(full.look.pairs[1].value, 400 + CharLook::kShapeIdBase);
        EXPECT_EQ(full.headMode, 2);
        EXPECT_EQ(full.look.pairs[7].value, c.pair7 != 0 ? c.pair7 : worn) << c.rideKind << " " << c.needsItem;
    }
    DollDefine ride{}, robot{};
    ride.flag = DollDefine::kRide, robot.flag = DollDefine::kRobot;
    EXPECT_TRUE(MountCostumeFits(ride, kItemKindRide));
    EXPECT_FALSE(MountCostumeFits(ride, kItemKindRobot));
    EXPECT_TRUE(MountCostumeFits(robot, kItemKindRobot));
    EXPECT_FALSE(MountCostumeFits(robot, kItemKindRide));
    EXPECT_FALSE(MountCostumeFits(robot, 9));
}

// With the costume heads switched off the head mode stays 0 whatever the hat or head costume
// says; with them on, the last word at place 0 decides (the costume's after the hat's).
TEST(PaperDoll, HeadModeFollowsPlaceZeroUnlessSwitchedOff) {
    struct Case {
        uint32_t hatFlag, costumeFlag;
        bool costume, shown;
        int mode;
    };
    const Case cases[] = {
        {DollDefine::kHeadFull, 0, false, true, 2},
        {DollDefine::kHeadHalf, 0, false, true, 1},
        {DollDefine::kHeadFull, DollDefine::kHead, true, true, 0},
        {0, DollDefine::kHead | DollDefine::kHeadHalf, true, true, 1},
        {DollDefine::kHeadFull, DollDefine::kHead | DollDefine::kHeadFull, true, false, 0},
        {DollDefine::kHeadHalf, 0, false, false, 0},
    };
    for (const Case& c : cases) {
        DollFixture f;
        f.worn[0] = DollFixture::Item(1, 5, 0, c.hatFlag);
        if (c.costume) f.Costume(0, 3, c.costumeFlag).head = 12;
        EXPECT_EQ(f.Dress(c.shown).headMode, c.mode) << c.hatFlag << " " << c.costumeFlag << " " << c.shown;
    }
}
