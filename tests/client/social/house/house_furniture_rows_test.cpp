// The furniture rows over the real furniture store: turning a picked piece (the looks of the four
// rotations, a turn into a blocked cell undone), clearing the room against the free house-storage
// slots, the furniture list's type filter, the furniture information's score, and the furniture
// recycle window's slots and total.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/object_env.h"
#include "client/data/tables/world_tables.h"
#include "client/social/stage/social_records.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/house/house_windows.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/map/stage.h"
#include "client/world/objects/class_codes.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/client/world/items/item_fixtures.h"
#include "tests/support/test_support.h"

namespace house_furniture_rows_test {

// Furniture records: 3 a floor piece (kind 4, type 1); 30 a rotatable area piece (kind 6, type
// 603, its alternative look the object 6605); 31 an area piece of type 605 that does not turn;
// 32 a floor piece of type 604; 33 a wall piece of type 602; 34 a wall piece that snaps to the
// wall slots; 20 and 21 the base pieces.
const char* kFurniture = R"(<flag __name__="turns" __value__="1"/><flag __name__="inverted" __value__="2"/>)"
                         R"(<furniture id="3" decorate="4" type="1" score="2"/>)"
                         R"(<furniture id="30" decorate="6" type="603" score="5" turns="1" param1="6605"/>)"
                         R"(<furniture id="31" decorate="6" type="605" score="1"/>)"
                         R"(<furniture id="32" decorate="5" type="604"/>)"
                         R"(<furniture id="33" decorate="3" type="602"/>)"
                         R"(<furniture id="34" decorate="2" type="2"/>)"
                         R"(<furniture id="20" decorate="9" type="9"/><furniture id="21" decorate="10" type="10"/>)";
// Items of type 58 (5801 floor, 5830 turning area piece, 5831 area piece, 5832, 5833, 5834), a
// plain item.
const char* kItems = R"(<item id="5801" type="58" param1="3" outlook="6603" recycle="1"/>)"
                     R"(<item id="5830" type="58" param1="30" outlook="6604" recycle="2"/>)"
                     R"(<item id="5831" type="58" param1="31" outlook="6604" recycle="6"/>)"
                     R"(<item id="5832" type="58" param1="32" outlook="6603"/>)"
                     R"(<item id="5833" type="58" param1="33" outlook="6603"/>)"
                     R"(<item id="5834" type="58" param1="34" outlook="6603"/>)"
                     R"(<item id="4001" type="3"/>)";
// Footprints: object 6604 blocks the cell right of its own, 6605 the cell above.
const char* kFootprints = R"PY(
import struct, sys
def pts(points):
    return struct.pack('<i', len(points)) + b''.join(struct.pack('<hh', x, y) for x, y in points)
def record(oid, block):
    b = struct.pack('<i', oid) + b'piece'.ljust(28, b'\0')
    b += struct.pack('<11i', *range(11)) + struct.pack('<i', 0) + struct.pack('<10i', *range(10))
    b += struct.pack('<4i', 0, 0, 0, 0) + struct.pack('<B', 0) + struct.pack('<iii', 0, 0, 0)
    return b + pts(block) + pts([]) + pts([]) + struct.pack('<i', 0)
recs = [record(6604, [(1, 0)]), record(6605, [(0, 1)])]
open(sys.argv[1], 'wb').write(b'OBJM' + struct.pack('<I', 7) + struct.pack('<I', 0x10000) + bytes(20)
                              + struct.pack('<i', len(recs)) + b''.join(recs))
)PY";

// The furniture list, the recycle window and the furniture information.
const char* kWindows = R"(
<window id="12800" class="1" style="1" range="0,0,300,200"><child>27057</child><child>27058</child><child>27055</child></window>
<window id="27057" class="9" style="0x5000001" range="0,0,240,160" cols="1" rows="8"/>
<window id="27058" class="2" style="1" range="0,0,10,10"/>
<window id="27055" class="2" style="1" range="0,0,10,10"/>
<window id="12810" class="1" style="1" range="0,0,300,200"><child>27303</child><child>27304</child><child>27305</child><child>27306</child><child>27307</child><child>27639</child></window>
<window id="27303" class="2" style="1" range="0,0,20,20"/><window id="27304" class="2" style="1" range="0,0,20,20"/>
<window id="27305" class="2" style="1" range="0,0,20,20"/><window id="27306" class="2" style="1" range="0,0,20,20"/>
<window id="27307" class="2" style="1" range="0,0,20,20"/><window id="27639" class="2" style="1" range="0,0,80,20"/>
<window id="12820" class="1" style="1" range="0,0,300,200"><child>27086</child><child>27088</child><child>27090</child></window>
<window id="27086" class="2" style="1" range="0,0,80,20"/><window id="27088" class="2" style="1" range="0,0,80,20"/>
<window id="27090" class="2" style="1" range="0,0,80,20"/>
)";

constexpr int kCell = 32;
constexpr int CellMiddle(int cell) { return cell * kCell + kCell / 2; }

class HouseFurnitureRows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f_.LoadTable(kFurnitureTable, LoadFurnitureTable, kFurniture));
        ASSERT_TRUE(f_.LoadTable(kItemTable, LoadItemTable, kItems));
        std::string kinds;
        for (int id : {6603, 6604, 6605}) kinds += "[OBJECT]\nSequence = " + std::to_string(id) + "\nProcess = 0x80000004\n";
        f_.WriteFile("kinds.def", kinds);
        ASSERT_EQ(LoadThingsFile((std::filesystem::path(f_.folder().path()) / "kinds.def").c_str()), 0);
        const std::string tic = (std::filesystem::path(f_.folder().path()) / "veyrun.tic").string();
        ASSERT_EQ(testing_support::RunTool({"python3", "-c", kFootprints, tic}), 0);
        ASSERT_TRUE(CObjectEnvData::Instance().LoadFile(tic.c_str()));
        ASSERT_TRUE(sprites_.Init());
        proc().spriteManager_ = &sprites_;
        proc().stage = std::make_unique<CStage>();
        proc().stage->CreateEmpty(640, 640);
        ASSERT_EQ(proc().stage->CellSize(), kCell);
        CSprite* own = sprites_.CreateBareObject(class_code::kOwnPlayer, 0, 100 << 16, 100 << 16, 0, 0);
        ASSERT_NE(own, nullptr);
        sprites_.mainPlayer = own->handle;
        proc().Character().Own().id = 1001;
        proc().ownItems.Reset(743);
        ASSERT_TRUE(f_.LoadWindows(kWindows));
        ASSERT_TRUE(f_.LoadStrings({{2548, "%d.%d"}, {2546, "fill every slot"}, {2446, "no furniture"}, {4310, "locked"}}));
        ClearSystemMessages();
    }
    void TearDown() override {
        ClearSystemMessages();
        proc().spriteManager_ = nullptr;
        proc().stage.reset();
        sprites_.DeleteAll();
        CObjectEnvData::Instance().Clear();
        FreeAllThings();
    }
    CStageProc& proc() { return f_.stage(); }
    // The server's furniture list (it replaces every placed piece): pieces at cells' middles;
    // their object keys.
    struct Piece {
        int itemId;
        uint32_t serial;
        int column, row;
    };
    std::vector<uint32_t> PlaceAll(const std::vector<Piece>& pieces) {
        std::string records;
        for (const Piece& p : pieces)
            records += std::string(records.empty() ? "" : ", ") + R"({"item_id": )" + std::to_string(p.itemId) +
                       R"(, "serial_low": )" + std::to_string(p.serial) + R"(, "x": )" + std::to_string(CellMiddle(p.column)) +
                       R"(, "y": )" + std::to_string(CellMiddle(p.row)) + "}";
        f_.Receive(stage_test::EncodeServerMessage(319, R"({"records": [)" + records + "]}"));
        std::vector<uint32_t> keys;
        for (const Piece& p : pieces) keys.push_back(f_.social().houseFurniture.FindKeyBySerial(p.serial));
        return keys;
    }
    uint32_t Place(int itemId, uint32_t serial, int column, int row) { return PlaceAll({{itemId, serial, column, row}})[0]; }
    CItem* Own(int slot, uint64_t serial, int itemId) {
        ServerRecord record;
        record.Header(serial, itemId, uint16_t(slot), 1);
        EXPECT_TRUE(proc().ownItems.SetFromRecord(record.bytes)) << slot;
        return proc().ownItems.GetAt(slot);
    }
    bool Blocked(int column, int row) { return (proc().stage->GetCellFlags(column, row) & 1) != 0; }
    std::string Lines() {
        std::string out;
        for (const SystemMessage& m : GetSystemMessages()) out += m.text + "|";
        ClearSystemMessages();
        return out;
    }

    stage_test::FeatureFixture f_;
    CSpriteManager sprites_;
};

}  // namespace house_furniture_rows_test

using namespace house_furniture_rows_test;

// A rotatable piece turns through its four looks (own, own mirrored, alternative mirrored,
// alternative) and is back at its own look after four turns; its record keeps the rotation and
// flip the save sends. A piece that does not turn is mirrored.
TEST_F(HouseFurnitureRows, FourTurnsBringARotatablePieceBackToItsOwnLook) {
    const uint32_t key = Place(5830, 70001, 5, 5);
    ASSERT_NE(key, 0u);
    GetStageWindowUi().house.selectedFurniture = key;
    CSprite* o = sprites_.GetObject(key);
    ASSERT_NE(o, nullptr);
    const struct {
        int rotation, objectId;
        bool mirrored;
    } steps[] = {{64, 6604, true}, {128, 6605, true}, {192, 6605, false}, {0, 6604, false}};
    for (const auto& s : steps) {
        ASSERT_TRUE(f_.Run("game.rotatefurniture()"));
        const HouseFurnitureRecord* r = f_.social().houseFurniture.Find(key);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->look, s.rotation);
        EXPECT_EQ(o->objectId, s.objectId) << s.rotation;
        EXPECT_EQ((o->spriteFlags & kSpriteMirrored) != 0, s.mirrored) << s.rotation;
        EXPECT_EQ(r->mirrored != 0, s.mirrored) << s.rotation;
    }
    const uint32_t plain = Place(5831, 70002, 10, 10);
    GetStageWindowUi().house.selectedFurniture = plain;
    ASSERT_TRUE(f_.Run("game.rotatefurniture()"));
    EXPECT_EQ(sprites_.GetObject(plain)->objectId, 6604);
    EXPECT_NE(sprites_.GetObject(plain)->spriteFlags & kSpriteMirrored, 0u);
}

// A turn whose new footprint meets a blocked cell, or leaves the map, is undone: the look, the
// flip and the rotation stay and the piece's own cells are blocked again.
TEST_F(HouseFurnitureRows, ATurnIntoABlockedCellOrOffTheMapIsUndone) {
    const struct {
        int column, row;
        int blockedColumn, blockedRow;  // -1: none (the turn leaves the map)
    } cases[] = {{5, 5, 4, 5}, {0, 3, -1, -1}};
    uint32_t serial = 70010;
    for (const auto& c : cases) {
        if (c.blockedColumn >= 0) proc().stage->SetCellFlags(c.blockedColumn, c.blockedRow, 1, 0);
        const uint32_t key = Place(5830, ++serial, c.column, c.row);
        ASSERT_NE(key, 0u) << c.column;
        GetStageWindowUi().house.selectedFurniture = key;
        ASSERT_TRUE(f_.Run("game.rotatefurniture()"));
        const HouseFurnitureRecord* r = f_.social().houseFurniture.Find(key);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->look, 0) << c.column;
        EXPECT_EQ(r->mirrored, 0) << c.column;
        EXPECT_EQ(sprites_.GetObject(key)->objectId, 6604) << c.column;
        EXPECT_EQ(sprites_.GetObject(key)->spriteFlags & kSpriteMirrored, 0u) << c.column;
        EXPECT_TRUE(Blocked(c.column + 1, c.row)) << "the piece's own footprint marked again";
    }
}

// Clearing takes down no more pieces than the house storage has free slots: a full storage
// clears nothing; with one free slot the first piece (in key order) goes and is kept as a
// pending record for placing again, the second stays.
TEST_F(HouseFurnitureRows, ClearingTakesDownOnlyWhatTheHouseStorageCanTake) {
    const std::vector<uint32_t> keys = PlaceAll({{5801, 71001, 3, 3}, {5832, 71002, 8, 8}});
    const uint32_t first = keys[0], second = keys[1];
    ASSERT_TRUE(first && second);
    for (int slot = 452; slot <= 551; ++slot) ASSERT_NE(Own(slot, 90000u + uint32_t(slot), 4001), nullptr);
    ASSERT_TRUE(f_.Run("game.clearfurniture()"));
    EXPECT_NE(f_.social().houseFurniture.Find(first), nullptr);
    EXPECT_NE(f_.social().houseFurniture.Find(second), nullptr);
    proc().ownItems.DeleteSlot(551);
    ASSERT_TRUE(f_.Run("game.clearfurniture()"));
    const uint32_t low = std::min(first, second), high = std::max(first, second);
    EXPECT_EQ(f_.social().houseFurniture.Find(low), nullptr);
    EXPECT_EQ(sprites_.GetObject(low), nullptr);
    EXPECT_NE(f_.social().houseFurniture.Find(high), nullptr);
    EXPECT_NE(f_.social().houseFurniture.FindPendingBySerial(low == first ? 71001 : 71002), nullptr);
}

// The furniture list lists the unplaced house-storage items its type filter takes: 61 takes
// types 603 and 605 only, 0 every type; a placed item is not listed.
TEST_F(HouseFurnitureRows, TheTypeFilterListsItsGroupOnly) {
    CWndBase* wnd = f_.Open(12800, "WND_FURNITURELIST");
    auto* list = dynamic_cast<CWndList*>(proc().wndManager_->FindChild(wnd->handle, 27057));
    ASSERT_NE(list, nullptr);
    const struct {
        int slot, itemId;
    } stored[] = {{452, 5830}, {453, 5801}, {454, 5831}, {455, 5832}, {456, 5833}, {457, 5830}};
    for (const auto& s : stored) ASSERT_NE(Own(s.slot, 80000u + uint32_t(s.slot), s.itemId), nullptr);
    ASSERT_NE(Place(5830, 80457, 12, 12), 0u);  // the item of slot 457 stands in the house
    const struct {
        int filter;
        std::vector<uint32_t> slots;
    } cases[] = {{61, {452, 454}}, {0, {452, 453, 454, 455, 456}}, {602, {456}}, {62, {455, 456}}, {7, {}}};
    for (const auto& c : cases) {
        list->appdata = uint32_t(c.filter);
        house_windows::UpdateFurnitureList();
        std::vector<uint32_t> slots;
        for (int row = 0; row < list->GetItemCount(); ++row) slots.push_back(list->GetItem(row)->appValue);
        EXPECT_EQ(slots, c.slots) << c.filter;
    }
}

// The recycle window: two pieces of 3 and 4 points show the total 7 as "1.4"; a piece from the
// doll bag (own slot 300) is not taken by the item use; an item already in a slot is not taken
// twice; with four slots filled the recycle asks for every slot (2546) and sends nothing; the
// clearing empties the slots and shows 0.
TEST_F(HouseFurnitureRows, RecycleSlotsTotalAndRefusals) {
    CWndBase* recycler = f_.Open(12810, "WND_FURNITURE_RECYCLE");
    ASSERT_NE(recycler, nullptr);
    auto slot = [&](int k) { return proc().wndManager_->FindChild(recycler->handle, 27303 + k); };
    auto total = [&] {
        auto* t = dynamic_cast<CWndStatic*>(proc().wndManager_->FindChild(recycler->handle, 27639));
        return std::string(t && t->GetText() ? t->GetText() : "");
    };
    ASSERT_NE(Own(70, 60001, 5801), nullptr);  // 1 + 2 points
    ASSERT_NE(Own(71, 60002, 5831), nullptr);  // 6 + 1 points
    ASSERT_NE(Own(72, 60003, 5830), nullptr);  // 2 + 5 points
    ASSERT_NE(Own(73, 60004, 5832), nullptr);
    ASSERT_NE(Own(300, 60005, 5801), nullptr);
    ASSERT_NE(Own(74, 60006, 4001), nullptr);
    EXPECT_TRUE(GetStageWindowUi().UseItemOnFurnitureRecycle(70));
    EXPECT_EQ(total(), "0.6");
    EXPECT_TRUE(GetStageWindowUi().UseItemOnFurnitureRecycle(70));
    EXPECT_FALSE(GetStageWindowUi().UseItemOnFurnitureRecycle(300)) << "the doll bag is no recycle position";
    EXPECT_FALSE(GetStageWindowUi().UseItemOnFurnitureRecycle(74)) << "no furniture";
    house_windows::PutFurnitureInRecycleSlot(slot(1)->handle, 72);
    EXPECT_EQ(total(), "2.0");
    house_windows::ClearFurnitureRecycle(recycler->handle);
    EXPECT_EQ(total(), "0.0");
    for (int k = 0; k < 5; ++k) EXPECT_EQ(slot(k)->appdata, 0u) << k;
    // 3 + 4 points (items 5801 and 5832 with a recycle value of 4 on its record): "1.4".
    const_cast<ItemDefine*>(datas::GetItemData(5832))->recycle = 4;
    house_windows::PutFurnitureInRecycleSlot(slot(0)->handle, 70);
    house_windows::PutFurnitureInRecycleSlot(slot(3)->handle, 73);
    EXPECT_EQ(total(), "1.4");
    house_windows::ClearFurnitureRecycle(recycler->handle);
    house_windows::PutFurnitureInRecycleSlot(slot(0)->handle, 70);
    house_windows::PutFurnitureInRecycleSlot(slot(2)->handle, 74);
    EXPECT_EQ(Lines(), "no furniture|");
    for (int k : {1, 2, 3}) house_windows::PutFurnitureInRecycleSlot(slot(k)->handle, 70 + k);
    EXPECT_EQ(house_windows::RecycleTotal(recycler->handle), 3 + 7 + 7 + 4);
    f_.ForgetRequests();
    ASSERT_TRUE(f_.Run("game.furniturerecycle(WND_FURNITURE_RECYCLE)"));
    EXPECT_EQ(Lines(), "fill every slot|");
    EXPECT_TRUE(f_.Requests().empty());
}

// The furniture information: the score sums each piece's bonus and its furniture score (the
// base pieces not counted), the count against the limit and the types placed.
TEST_F(HouseFurnitureRows, FurnitureInformationScoreCountAndTypes) {
    CWndBase* info = f_.Open(12820, "WND_FURNITUREINFO");
    ASSERT_NE(info, nullptr);
    f_.Receive(stage_test::EncodeServerMessage(319, R"({"records": [
        {"item_id": 5830, "serial_low": 72001, "x": 176, "y": 176, "count": 10},
        {"item_id": 5831, "serial_low": 72002, "x": 400, "y": 400},
        {"item_id": 5801, "serial_low": 72003, "x": 300, "y": 100, "count": 4}]})"));
    house_windows::UpdateFurnitureInfoWnd(0);
    auto text = [&](int id) {
        auto* c = dynamic_cast<CWndStatic*>(proc().wndManager_->FindChild(info->handle, id));
        return c ? c->ShownText() : std::string("<none>");
    };
    EXPECT_EQ(text(27086), std::to_string(10 + 5 + 1 + 4 + 2));
    EXPECT_EQ(text(27088), "3/35");
    EXPECT_EQ(text(27090), "3/14");
    // A larger house holds more.
    f_.social().SetHouseGrid(2, 0, 0);
    house_windows::UpdateFurnitureInfoWnd(0);
    EXPECT_EQ(text(27088), "3/100");
}

// The menu click: a placed piece opens its menu only on the house map (stage 500), telling
// whether it is a wall piece, and becomes the picked piece; an object that is no placed piece
// opens nothing; a farm plot makes the farm control and keeps its id as the farm value.
TEST_F(HouseFurnitureRows, FurnitureMenuOpensOnlyOnTheHouseMap) {
    f_.Record({"OnFurnitureMenu", "OnHouseObjMenu", "CreateFarmControl"});
    const std::vector<uint32_t> keys = PlaceAll({{5830, 73001, 5, 5}, {5833, 73002, 9, 9}});
    ASSERT_TRUE(keys[0] && keys[1]);
    GetStageWindowUi().OpenFurnitureMenu(keys[0]);
    EXPECT_TRUE(f_.RecordedCalls().empty()) << "not the house map";
    EXPECT_EQ(GetStageWindowUi().house.selectedFurniture, 0u);
    proc().stage = std::make_unique<CStage>();
    proc().stage->CreateEmpty(640, 640, 500);
    GetStageWindowUi().OpenFurnitureMenu(keys[0]);
    EXPECT_EQ(GetStageWindowUi().house.selectedFurniture, keys[0]);
    GetStageWindowUi().OpenFurnitureMenu(keys[1]);
    GetStageWindowUi().OpenFurnitureMenu(sprites_.mainPlayer);
    GetStageWindowUi().OpenHouseObjMenu(keys[0]);
    EXPECT_EQ(f_.RecordedCalls(), (std::vector<std::string>{"OnFurnitureMenu(false)", "OnFurnitureMenu(true)"}));
    EXPECT_EQ(GetStageWindowUi().house.selectedFurniture, keys[1]);
    f_.ForgetRecordedCalls();
    auto* plot = dynamic_cast<CNetObject*>(sprites_.CreateBareObject(class_code::kFarmPlot, 0, 0, 0, 0, 0));
    ASSERT_NE(plot, nullptr);
    plot->SetServerId(8123);
    GetStageWindowUi().OpenFarmControl(plot->handle, 40, 50);
    EXPECT_EQ(f_.RecordedCalls(), std::vector<std::string>{"CreateFarmControl()"});
    EXPECT_EQ(GetStageWindowUi().house.farmValue, 8123u);
}

// Moving a picked piece while furnishing: game.movefurniture makes it the piece being moved (the
// cursor shows it); a click on the other wall of the room puts it down at that wall's slot,
// mirrored by the wall side, and it keeps its serial and key; a click the house grid refuses
// (a wall piece on the floor) leaves it where it stood. Either click ends the move.
TEST_F(HouseFurnitureRows, AMovedWallPieceSnapsToTheClickedWallAndFacesItsSide) {
    // The room at the map's (0, 0): its left wall slot (180, 281) unmirrored, its right wall
    // slot (544, 279) mirrored.
    f_.social().SetHouseGrid(0, 0, 0);
    f_.social().SetFurnitureEditing(true);
    f_.Receive(stage_test::EncodeServerMessage(
        319, R"({"records": [{"item_id": 5834, "serial_low": 74001, "x": 150, "y": 300}]})"));
    const uint32_t key = f_.social().houseFurniture.FindKeyBySerial(74001);
    ASSERT_NE(key, 0u);
    CSprite* o = sprites_.GetObject(key);
    ASSERT_NE(o, nullptr);
    auto standing = [&] {
        const HouseFurnitureRecord* r = f_.social().houseFurniture.Find(key);
        return r ? std::vector<int>{r->x, r->y, r->mirrored, o->x >> 16, o->y >> 16, (o->spriteFlags & kSpriteMirrored) != 0}
                 : std::vector<int>{};
    };
    ASSERT_EQ(standing(), (std::vector<int>{180, 281, 0, 180, 281, 0})) << "placed at the left wall's slot";

    GetStageWindowUi().house.selectedFurniture = key;
    ASSERT_TRUE(f_.Run("game.movefurniture()"));
    EXPECT_EQ(proc().cursorMode, 29);
    int itemId = 0, rotation = -1;
    bool mirrored = true;
    ASSERT_TRUE(f_.social().GetMovingFurniture(&itemId, &rotation, &mirrored));
    EXPECT_EQ(std::vector<int>({itemId, rotation, mirrored}), std::vector<int>({5834, 0, 0}));
    EXPECT_EQ(proc().PlaceFurniture(540, 250), 1);
    EXPECT_EQ(standing(), (std::vector<int>{544, 279, 1, 544, 279, 1})) << "the right wall's slot, mirrored";
    EXPECT_EQ(f_.social().houseFurniture.FindKeyBySerial(74001), key);
    EXPECT_EQ(f_.social().houseFurniture.GetObjectKeys(), std::vector<uint32_t>{key}) << "moved, not copied";
    EXPECT_EQ(f_.social().MovingFurnitureKey(), 0u);

    ASSERT_TRUE(f_.Run("game.movefurniture()"));
    EXPECT_EQ(proc().PlaceFurniture(300, 0), 0) << "a wall piece on the floor";
    EXPECT_EQ(standing(), (std::vector<int>{544, 279, 1, 544, 279, 1}));
    EXPECT_EQ(f_.social().MovingFurnitureKey(), 0u);
    EXPECT_FALSE(f_.social().GetMovingFurniture(&itemId, &rotation, &mirrored));
}
