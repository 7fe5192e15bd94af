// The auto-play robot's single actions through the VM: item use on itself and on a target, the
// group item, work spots, making, the mall bag's take, talking, following, the dead and object
// windows; each with the neutral answer when its condition fails.
#include "client/data/tables/shop_tables.h"
#include "tests/client/world/script/autoplay_fixture.h"

using namespace autoplay_test;

namespace {

class AutoPlayActions : public AutoPlayWindowTest {
protected:
    ItemDefine& Item(int id, const char* name) { return tables.NamedItem(id, name); }
    NpcDefine& Npc(int id) {
        NpcDefine& d = tables.Npc(id);
        d.name = "";
        return d;
    }
};

}  // namespace

TEST_F(AutoPlayActions, ItemsAreUsedOnlyWhenCarried) {
    Item(701, "Salve");
    ASSERT_TRUE(own->items.SetItemId(25, 701));
    CCharObject* m = Monster(22, 20, 501);
    auto r = Run(Call(465, {I(701)}, 1) + Call(465, {I(702)}, 1) + Call(467, {Obj(m), I(701)}, 1) + Call(467, {Obj(m), I(702)}, 1));
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].word, 1);
    EXPECT_EQ(r[1].word, 0) << "not carried";
    EXPECT_EQ(r[2].word, 1);
    EXPECT_EQ(r[3].word, 0);
    EXPECT_EQ(links.usedSlots, std::vector<int>{25});
    EXPECT_EQ(links.itemUsesOn, (std::vector<std::vector<int>>{{25, static_cast<int>(m->handle)}}));
    EXPECT_EQ(progression.setBools.size(), 2u);

    // The group item: item 2021 whose stored value equals the own group value.
    Item(2021, "Token");
    ASSERT_TRUE(own->items.SetItemId(30, 2021));
    own->items.GetAt(30)->value85 = 5;
    own->groupValue = 6;
    EXPECT_EQ(RunInt(Call(482, {}, 1)), 0);
    own->groupValue = 5;
    EXPECT_EQ(RunInt(Call(482, {}, 1)), 1);
    EXPECT_EQ(links.usedSlots.back(), 30);
    // Magic 0 or one in the status set is never used.
    own->statusSet.insert(77);
    EXPECT_EQ(RunInt(Call(437, {I(0), I(0), I(0)}, 1) + Call(464, {I(77)}, 1) + Call(466, {Obj(m), I(77)}, 1)), 0);
}

TEST_F(AutoPlayActions, WorkSpotsAndMaking) {
    // The first OBJECT 60001 whose x lies within 220 pixels decides by its y.
    auto* spot = dynamic_cast<CNetObject*>(sprites.CreateBareObject(0x80000104, 0, 0, 0, 0, 0));
    ASSERT_NE(spot, nullptr);
    spot->objectId = 60001;
    spot->SetServerId(900);
    PlaceOn(spot, 24, 20);  // 128 pixels to the right
    EXPECT_EQ(RunInt(Call(368, {I(0), I(0)}, 1)), 1);
    EXPECT_EQ(RunInt(Call(368, {I(0), I(300)}, 1)), 0) << "x near, y too far";
    EXPECT_EQ(RunInt(Call(368, {I(-400), I(0)}, 1)), 0) << "no spot near: no aggressive character either";
    CCharObject* m = Monster(10, 20, 501);
    Npc(33).aggressive = 3;
    m->tableId = 33;
    m->classCode = 0x80000202;
    EXPECT_EQ(RunInt(Call(368, {I(-300), I(0)}, 1)), 1) << "an aggressive character within 3 x 32 pixels";
    own->targetHandle = m->handle;
    EXPECT_EQ(RunInt(Call(368, {I(-300), I(0)}, 1)), 0) << "the own target does not count";

    // Kind 0 and 5: the gathering tool in the equipment slots picks the spots.
    ItemDefine& pick = Item(801, "Pick");
    pick.type = 28;
    ASSERT_TRUE(own->items.SetItemId(2, 801));
    auto* vein = dynamic_cast<CNetObject*>(sprites.CreateBareObject(0x80000104, 0, 0, 0, 0, 0));
    vein->objectId = 60066;
    vein->SetServerId(901);
    PlaceOn(vein, 23, 22);
    auto r = Run(Call(484, {I(0)}, 1) + Call(484, {I(5)}, 1) + Call(484, {I(4)}, 1) + Call(484, {I(6)}, 1) + Call(484, {I(9)}, 1));
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].word, 1);
    EXPECT_EQ(r[1].word, 28);
    EXPECT_EQ(r[2].word, 0) << "no making window";
    EXPECT_EQ(r[3].word, 0);
    EXPECT_EQ(r[4].word, 0);
    Open("WND_MAKE");
    r = Run(Call(484, {I(4)}, 1) + Call(484, {I(1)}, 1) + Call(484, {I(6)}, 1));
    EXPECT_EQ(r[0].word, 1);
    EXPECT_EQ(r[1].word, 0);
    EXPECT_EQ(r[2].word, 1);
    EXPECT_EQ(links.destroyed, std::vector<std::string>{"WND_MAKE"});
    PlaceOn(vein, 30, 22);
    EXPECT_EQ(RunInt(Call(484, {I(0)}, 1)), 0) << "more than 5 cells away";
}

TEST_F(AutoPlayActions, MallBagTakesWhatFitsAndLogsNewEntries) {
    Item(4001, "Wing").weight = 10;
    links.mallBag[2] = {7, 4001, 3};  // entry 2 holds the item
    links.carryLimit = 29;
    EXPECT_EQ(RunInt(Call(366, {I(0)}, 1)), 0);
    EXPECT_EQ(RunInt(Call(366, {I(4001)}, 1)), 0) << "3 x 10 weighs more than the room";
    links.carryLimit = 30;
    EXPECT_EQ(RunInt(Call(366, {I(4001)}, 1)), 1);
    EXPECT_EQ(links.taken, (std::vector<std::pair<int, int>>{{2, -1}}));
    EXPECT_TRUE(links.logs.empty()) << "no purchase marked";
    EXPECT_EQ(RunInt(Call(367, {I(1), I(1)}, 1)), 0) << "the Mall table is not loaded";
}

// The mall purchase over a Mall table loaded from its file: the point limit summed in 64 bits,
// the weight, carried-count, bag-slot and balance conditions, request 299 against Python's
// struct, and the take of the bought entry that logs it and adds its price to the points.
TEST_F(AutoPlayActions, MallBuyStaysWithinThePointLimit) {
    testing_support::TempDir dir;
    testing_support::ScopedChdir cd(dir.path());
    testing_support::WriteFile(dir / "sys.xml", "<root><mall load='mall.xml'/></root>");
    testing_support::WriteFile(dir / "mall.xml",
                               "<root><flag __name__='gift' __value__='0x20'/>"
                               "<mall id='1' item='4001' number='3' price='300' special_price='250'/>"
                               "<mall id='2' item='4002' number='2' price='100' gift='1'/></root>");
    ASSERT_TRUE(LoadMallTable("sys.xml"));
    struct MallRelease {
        ~MallRelease() { FreeMallTable(); }
    } release;
    Item(4001, "Wing").weight = 10;
    Item(4002, "Cape");
    Item(9, "Stone");
    tables.NamedItem(4496, "Ribbon").flag = 0x10000000;  // stackable: a new slot when its count is a multiple of 200
    SetInt("AM_INT_CURRENTPOINT", 61, 750);
    SetInt("AM_INT_MALL_UPPERLIMIT", 62, 1000);
    links.safe[5] = 1;
    links.carryLimit = 30, links.mallBalance = 250;
    auto setPoints = [&](int value) { progression.ints.insert(progression.ints.begin(), {61, value}); };

    struct Case {
        const char* what;
        int points, limit, safe, carryLimit, balance, carried, multiple;
        bool buys;
    } cases[] = {
        {"750 + 250 reaches the limit", 750, 1000, 1, 30, 250, 0, 1, true},
        {"751 + 250 is above it", 751, 1000, 1, 30, 250, 0, 1, false},
        {"the sum does not wrap in 32 bits", 2147483600, 2147483647, 1, 30, 250, 0, 1, false},
        {"the safety check refuses", 0, 1000, 0, 30, 250, 0, 1, false},
        {"3 x 10 needs 30 of weight room", 0, 1000, 1, 29, 250, 0, 1, false},
        {"the balance is below the price", 0, 1000, 1, 30, 249, 0, 1, false},
        {"2 x 3 is less than 3 + 4 carried", 0, 1000, 1, 30, 250, 4, 2, false},
        {"3 x 3 covers 3 + 4 carried", 0, 1000, 1, 30, 250, 4, 3, true},
    };
    for (const Case& c : cases) {
        setPoints(c.points);
        progression.ints.insert(progression.ints.begin(), {62, c.limit});
        links.safe[5] = c.safe, links.carryLimit = c.carryLimit, links.mallBalance = c.balance;
        own->items.Reset(640);
        if (c.carried) Put(25, 4001, c.carried);
        links.requests.clear(), links.net.clear();
        EXPECT_EQ(RunInt(Call(367, {I(1), I(c.multiple)}, 1)), c.buys ? 4001 : 0) << c.what;
        EXPECT_EQ(Requests(299).size(), c.buys ? 1u : 0u) << c.what;
        if (c.buys) {
            EXPECT_EQ(AsText(Requests(299)[0].body), StructPack("IBI", "1, 1, 1"));
            EXPECT_EQ(links.net, (std::vector<std::vector<int>>{{20, 0}}));
        }
    }

    // Free bag slots: three for the three non-stackable wings; a fourth for the ribbon of entry 2.
    setPoints(0);
    links.carryLimit = 1000;
    own->items.Reset(640);
    for (int slot = 20; slot < 57; ++slot) Put(slot, 9, 1);  // 3 of the slots 20..59 stay free
    EXPECT_EQ(RunInt(Call(367, {I(1), I(1)}, 1)), 4001);
    links.mallBalance = 100;
    Put(57, 9, 1);  // 2 free: the two capes fit, the ribbon does not
    EXPECT_EQ(RunInt(Call(367, {I(2), I(1)}, 1)), 0);
    Put(30, 4496, 7);  // a ribbon stack that is not full takes the new one
    EXPECT_EQ(RunInt(Call(367, {I(2), I(1)}, 1)), 4002);
    EXPECT_EQ(RunInt(Call(367, {I(7), I(1)}, 1)), 0) << "no Mall record";

    // The bought wing arrives in mall-bag entry 4: already waiting, it is answered without a
    // purchase; taken, it is logged and its price counts toward the points.
    links.mallBalance = 250;
    own->items.Reset(640);
    links.requests.clear();
    EXPECT_EQ(RunInt(Call(367, {I(1), I(1)}, 1)), 4001);
    ASSERT_EQ(Requests(299).size(), 1u);
    links.mallBag[4] = {11, 4001, 3};
    EXPECT_EQ(RunInt(Call(367, {I(1), I(1)}, 1)), 4001);
    EXPECT_EQ(Requests(299).size(), 1u) << "already waiting in the mall bag";
    progression.setInts.clear();
    EXPECT_EQ(RunInt(Call(366, {I(4001)}, 1)), 1);
    EXPECT_EQ(links.taken.back(), (std::pair<int, int>{4, -1}));
    ASSERT_EQ(links.logs.size(), 1u);
    EXPECT_NE(links.logs[0].find("Wingx3"), std::string::npos) << links.logs[0];
    EXPECT_EQ(links.mallLines, links.logs);
    EXPECT_EQ(progression.setInts, (std::vector<std::pair<int, int>>{{61, 250}}));
}

TEST_F(AutoPlayActions, TalkFollowDeadAndObjectWindows) {
    CCharObject* npc = Monster(22, 20, 501, true, "Clerk");
    Run(Call(476, {Obj(npc)}, 0));
    EXPECT_EQ(links.stageFlagClears, 1);
    EXPECT_EQ(own->current.kind, 4) << "talk";
    auto* other = dynamic_cast<CCharObject*>(sprites.CreateBareObject(0x80000102, 0, 0, 0, 0, 0));
    Run(Call(470, {Obj(other)}, 0));
    EXPECT_EQ(own->current.kind, 3) << "follow";
    EXPECT_EQ(own->current.target, static_cast<int32_t>(other->handle));

    EXPECT_EQ(RunInt(Call(468, {I(0)}, 1)), 0) << "alive";
    own->specialPose = 7;
    EXPECT_EQ(RunInt(Call(468, {I(0)}, 1)), 0) << "no window";
    Open("WND_DEAD_OPTION");
    EXPECT_EQ(RunInt(Call(468, {I(0)}, 1)), 3);
    EXPECT_EQ(links.systemTexts.back(), 793);
    EXPECT_EQ(RunInt(Call(468, {I(1)}, 1)), 1);
    EXPECT_EQ(links.net, (std::vector<std::vector<int>>{{3, 0}, {2, 0}}));
    own->specialPose = 0;

    EXPECT_EQ(RunInt(Call(469, {I(1)}, 1)), 0) << "state bit 27 clear";
    own->status |= 1u << 27;
    EXPECT_EQ(RunInt(Call(469, {I(1)}, 1)), 0) << "no attached window";
    links.attachedTo = own->handle;
    EXPECT_EQ(RunInt(Call(469, {I(2)}, 1)), 1);
    EXPECT_EQ(links.net.back(), (std::vector<int>{2, 2}));
}
