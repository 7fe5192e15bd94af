// The auto-play robot's single actions through the VM: item use on itself and on a target, the
// group item, work spots, making, the mall bag's take, talking, following, the dead and object
// windows; each with the neutral answer when its condition fails.
#include "client/data/tables/item_tables.h"
#include "client/data/tables/npc_tables.h"
#include "client/world/items/item.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/world/script/autoplay_fixture.h"

using namespace autoplay_test;

namespace {

class AutoPlayActions : public AutoPlayTest {
protected:
    void SetUp() override {
        AutoPlayTest::SetUp();
        for (const TableSpec* t : {&kItemTable, &kNpcTable}) t->store->Allocate(static_cast<size_t>(t->max));
        ui_ = std::make_unique<ui_harness::UiHarness>(320, 240);
        ui_->StartEventLog();
        ASSERT_TRUE(ui_->LoadXml("actions.xml", "<root><window id='31100' class='1' style='1' range='0,0,40,30'/></root>"));
    }
    void TearDown() override {
        ui_.reset();
        AutoPlayTest::TearDown();
        for (const TableSpec* t : {&kItemTable, &kNpcTable}) t->store->Release();
    }
    ItemDefine& Item(int id, const char* name) {
        auto* d = static_cast<ItemDefine*>(kItemTable.store->NewRecord());
        d->prefix = "", d->name = name, d->type = 1;
        kItemTable.store->Place(id, d);
        return *d;
    }
    NpcDefine& Npc(int id) {
        auto* d = static_cast<NpcDefine*>(kNpcTable.store->NewRecord());
        d->name = "";
        kNpcTable.store->Place(id, d);
        return *d;
    }
    void Open(const char* global) {
        CWndBase* w = ui_->Wnd().CreateWnd(31100, 0, 0, nullptr);
        ASSERT_NE(w, nullptr);
        GetLuaObj()->SetGlobalInt(global, static_cast<int>(w->handle));
    }
    std::unique_ptr<ui_harness::UiHarness> ui_;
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
    // The mall bag: entry 2 holds the item.
    class MallStage : public AutoPlayStage {
    public:
        bool GetMallBagEntry(int i, StageMallBagEntry* out) override {
            if (i != 2) return false;
            *out = {7, 4001, 3};
            return true;
        }
        void TakeMallBagItem(int i, int slot) override { taken.push_back({i, slot}); }
        int32_t CarryLimit() override { return limit; }
        std::vector<std::pair<int, int>> taken;
        int32_t limit = 29;
    } mall;
    mall.sprites = &sprites;
    EXPECT_EQ(RunInt(Call(366, {I(0)}, 1)), 0);
    EXPECT_EQ(RunInt(Call(366, {I(4001)}, 1)), 0) << "3 x 10 weighs more than the room";
    mall.limit = 30;
    EXPECT_EQ(RunInt(Call(366, {I(4001)}, 1)), 1);
    EXPECT_EQ(mall.taken, (std::vector<std::pair<int, int>>{{2, -1}}));
    EXPECT_EQ(RunInt(Call(367, {I(1), I(1)}, 1)), 0) << "the Mall table has no records";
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
