// The fuse window's checks through the offline stage proc: which own item may lie in which fuse
// slot and the fuse confirmation (each a table of cases in the rules' order, refusals read as the
// system lines they show), the fuse rate, a bag item dropped on a slot and the emptied window.
// The fuse slots are the window side's: a recording window side that holds four serials.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/fuse_file.h"
#include "client/data/tables/pet_tables.h"
#include "client/stage/character/fuse_checks.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/recorded_calls.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/world/items/item_fixtures.h"
#include "tests/support/test_support.h"

namespace fuse_checks_test {

namespace ts = testing_support;

// The window side's fuse slots: four serials that the checks read and the drop fills.
class FuseSlotsUi : public stage_test::RecordingStageUi {
public:
    uint64_t FuseSlotSerial(int index) override {
        stage_test::RecordingStageUi::FuseSlotSerial(index);
        return index >= 0 && index < 4 ? serials[size_t(index)] : 0;
    }
    void SetFuseSlot(int index, const CItem* item) override {
        stage_test::RecordingStageUi::SetFuseSlot(index, item);
        if (index >= 0 && index < 4) serials[size_t(index)] = item ? item->header.serial : 0;
    }
    void ClearFuseSlots() override {
        stage_test::RecordingStageUi::ClearFuseSlots();
        serials = {};
    }
    std::array<uint64_t, 4> serials{};
};

// The items of the cases: item id, type, definition flag word, level, parameter.
struct ItemKind {
    int id;
    uint32_t type;
    uint32_t flag = 0;
    int level = 0, param1 = 0;
};
constexpr int kSword20 = 3001, kSword30 = 3002, kSword31 = 3003, kAxe20 = 3004, kArmour20 = 3005;
constexpr int kStone = 5100, kPetStone = 16074, kStackable = 5200, kSingle = 5201;
constexpr int kMaterial = 6001, kBareMaterial = 6002, kPetItem = 7000, kFlaggedMaterial = 6003;
const ItemKind kKinds[] = {
    {kSword20, 9, 0, 20},   {kSword30, 9, 0, 30},   {kSword31, 9, 0, 31},    {kAxe20, 10, 0, 20},
    {kArmour20, 5, 0, 20},  {kStone, 66, 0, 0, 7},  {kPetStone, 66, 0, 0, 15}, {kStackable, 30, 0x10000000u},
    {kSingle, 30},          {kMaterial, 31},        {kBareMaterial, 31},     {kPetItem, 23},
    {kFlaggedMaterial, 31, 0x0100u, 0, 0},
};
// Pet records by pet id: the grade.
constexpr int kGrade2Pet = 40, kGrade3Pet = 41, kNoRecordPet = 42;

// One own item in the bag.
struct Own {
    int id = 0;
    int slot = 0;  // 0: not in the bag
    bool locked = false, expires = false;
    // pets: life (the count), level, pet id, fusion value
    int life = 1, petLevel = 0, petId = kGrade3Pet, fusion = 0;
};

const char* kWindows = R"(<root>
  <window id="15000" class="1" style="0x1" range="0,0,300,200"><child>15004</child><child>15005</child>
    <child>15006</child><child>15007</child><child>15008</child><child>15009</child><child>15019</child>
    <child>15020</child><child>15021</child><child>15022</child></window>
  <window id="15004" class="2" style="0x201" range="4,4,40,40"/>
  <window id="15005" class="2" style="0x201" range="50,4,40,40"/>
  <window id="15006" class="2" style="0x201" range="96,4,40,40"/>
  <window id="15007" class="2" style="0x201" range="142,4,40,40"/>
  <window id="15008" class="2" style="0x1" range="188,4,40,40"/>
  <window id="15009" class="2" style="0x1" range="4,60,200,16"/>
  <window id="15019" class="2" style="0x1" range="4,80,200,16"/>
  <window id="15020" class="2" style="0x1" range="4,100,200,16"/>
  <window id="15021" class="2" style="0x1" range="4,120,200,16"/>
  <window id="15022" class="2" style="0x1" range="4,140,200,16"/>
  <window id="2500" class="2" style="0x1" range="0,0,40,40"/>
</root>)";

// The offline stage proc with the own character, the item, pet and fuse-list records, the
// texts ("t<id>", with " %d" where the check gives a number) and the fuse window open.
class FuseWorld {
public:
    FuseWorld() {
        for (const ItemKind& k : kKinds) {
            ItemDefine& d = items.AddItem(k.id, k.type);
            d.flag = int32_t(k.flag | 0x80000000u);
            d.level = k.level;
            d.param1 = k.param1;
        }
        kPetTable.store->Allocate(size_t(kPetTable.max));
        for (auto [id, grade] : {std::pair{kGrade2Pet, 2}, std::pair{kGrade3Pet, 3}}) {
            auto* pet = static_cast<PetDefine*>(kPetTable.store->NewRecord());
            pet->rank = grade;
            kPetTable.store->Place(id, pet);
        }
        ts::WriteFile(dir / "fuse.xml", R"(<root><fuse item_id="6001" fuse_id="1" type="2" value="5"/>
            <fuse item_id="6003" fuse_id="2" type="2" value="3"/><fuse item_id="6002" fuse_id="3" type="1" value="4"/></root>)");
        EXPECT_TRUE(LoadFuseFile((dir / "fuse.xml").c_str()));
        std::string texts = "<root>";
        for (int id : {4310, 2703, 2731, 2781, 2707, 604, 2705, 2706, 2715, 2746, 2711, 2713, 2700, 2701, 2716, 2717,
                       2718, 2719, 2720})
            texts += "<string id=\"" + std::to_string(id) + "\" text=\"t" + std::to_string(id) + "\"/>";
        for (int id : {2708, 2709, 2710, 2712, 2721})
            texts += "<string id=\"" + std::to_string(id) + "\" text=\"t" + std::to_string(id) + " %d\"/>";
        ts::WriteFile(dir / "msg.xml", texts + "</root>");
        CreateStringArena();
        EXPECT_TRUE(LoadStringFile((dir / "msg.xml").c_str(), 2));
        ts::WriteFile(dir / "kinds.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n");
        EXPECT_EQ(LoadThingsFile((dir / "kinds.def").c_str()), 0);
        RegisterStageUi(&ui);
        h.stage().spriteManager_ = &sprites;
        if (CSprite* own = h.stage().GetOrCreatePlayerObject(20001, true)) sprites.mainPlayer = own->handle;
        h.stage().ownItems.Reset(743);
        EXPECT_TRUE(InitWindowLua(&h.wnd));
        h.wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = kWindows;
            return true;
        });
        EXPECT_TRUE(h.wnd.LoadWindowResource("setting\\fuse.xml", false));
        fuse = h.wnd.CreateWnd(15000, 0, 0, nullptr);
        if (fuse) GetLua().SetGlobalInt("WND_FUSE", int(fuse->handle));
        stage_test::SeamCalls().clear();
    }
    ~FuseWorld() {
        DestroyWindowLua();
        h.stage().spriteManager_ = nullptr;
        sprites.DeleteAll();
        RegisterStageUi(&seams.ui);
        FreeAllThings();
        FreeStringTables();
        FreeFuseLists();
        kPetTable.store->Release();
    }

    // Puts the item into its bag slot (serial 0x5000 + slot) and returns it.
    const CItem* Put(const Own& o) {
        if (!o.id || !o.slot) return nullptr;
        const ItemKind* kind = nullptr;
        for (const ItemKind& k : kKinds)
            if (k.id == o.id) kind = &k;
        const bool pet = kind && kind->type == 23;
        ServerRecord r(pet ? 242 : 85);
        r.Header(0x5000 + uint64_t(o.slot), o.id, uint16_t(o.slot), pet ? o.life : 1);
        if (o.locked) r.Put32(57, 0x4);
        if (o.expires) r.Put32(46, 1900000000u);
        if (pet) r.Put16(50, 1).Put32(85, uint32_t(o.petId)).Put32(144, uint32_t(o.petLevel)).Put32(233, uint32_t(o.fusion));
        EXPECT_TRUE(h.stage().ownItems.SetFromRecord(r.bytes)) << o.id;
        return h.stage().ownItems.GetAt(o.slot);
    }
    // The items of the four fuse slots put into the bag and held by the slots.
    void Hold(const std::array<Own, 4>& held) {
        for (size_t k = 0; k < 4; ++k) {
            const CItem* item = Put(held[k]);
            ui.serials[k] = item ? item->header.serial : 0;
        }
    }
    void Summon(int slot) { h.stage().Objects().OwnPet() = {1, uint32_t(slot), 77}; }
    // "+" accepted or "-" refused, then the system lines shown.
    std::string Outcome(bool accepted) {
        std::string out = accepted ? "+" : "-";
        for (const stage_test::SeamCall& c : stage_test::SeamCallsOf("AddSystemMessage"))
            out += " " + c.args[0] + (c.args[1] == "7" ? "" : "(kind " + c.args[1] + ")");
        stage_test::SeamCalls().clear();
        return out;
    }
    CWndBase* Control(int id) { return fuse ? h.wnd.FindChild(fuse->handle, id) : nullptr; }
    void Reset() {
        h.stage().ownItems.Reset(743);
        h.stage().Objects().OwnPet() = {};
        ui.serials = {};
        stage_test::SeamCalls().clear();
    }

    ts::TempDir dir;
    ItemTableFixture items;
    stage_test::RecordingSeams seams;
    FuseSlotsUi ui;
    CSpriteManager sprites;
    stage_test::StageHarness h;
    CWndBase* fuse = nullptr;
};

std::string TextOf(CWndBase* control) {
    auto* s = dynamic_cast<CWndStatic*>(control);
    return s && s->GetText() ? s->GetText() : "<none>";
}

// A level-80 grade-3 pet, alive.
Own Pet(int slot, int level = 80, int petId = kGrade3Pet) { return Own{kPetItem, slot, false, false, 1, level, petId}; }

// CheckFuseSlotItem over the four slots and the item kinds: the first rule of the slot that
// holds decides, and a refusal shows its text (with its number).
TEST(FuseChecks, SlotCheckTakesOrRefusesEachKindInItsSlot) {
    FuseWorld w;
    struct Case {
        const char* what;
        int control;
        Own item;
        Own main, second;  // what slots 0 and 3 hold
        bool summoned;
        const char* outcome;
    };
    const Case cases[] = {
        {"locked sword in slot 0", 15004, {kSword20, 20, true}, {}, {}, false, "- t4310"},
        {"locked sword in slot 1", 15005, {kSword20, 20, true}, {}, {}, false, "- t4310"},
        {"locked material (not locked for fusing)", 15004, {kMaterial, 20, true}, {}, {}, false, "+"},
        {"stone in slot 1", 15005, {kStone, 20}, {}, {}, false, "+"},
        {"sword in slot 1", 15005, {kSword20, 20}, {}, {}, false, "- t2703"},
        {"stone in slot 0: a material without entry", 15004, {kStone, 20}, {}, {}, false, "- t2715"},
        {"stackable additive", 15006, {kStackable, 20}, {}, {}, false, "+"},
        {"single additive", 15006, {kSingle, 20}, {}, {}, false, "- t2781"},
        {"stackable additive beside a material main item", 15006, {kStackable, 20}, {kMaterial, 21}, {}, false, "- t2731"},
        {"stackable additive beside a material second item", 15006, {kStackable, 20}, {kSword20, 21}, {kMaterial, 22}, false, "- t2731"},
        {"stackable additive beside equipment and a pet", 15006, {kStackable, 20}, {kSword20, 21}, Pet(22), false, "+"},
        {"pet with life 0 in slot 0", 15004, {kPetItem, 20, false, false, 0, 80}, {}, {}, false, "- t604"},
        {"summoned pet in slot 3", 15007, Pet(20), {}, {}, true, "- t2707"},
        {"pet level 80 grade 3 in slot 0", 15004, Pet(20), {}, {}, false, "+"},
        {"pet level 79 in slot 0", 15004, Pet(20, 79), {}, {}, false, "- t2708 80"},
        {"pet level 80 grade 2 in slot 0", 15004, Pet(20, 80, kGrade2Pet), {}, {}, false, "- t2710 3"},
        {"pet level 79 grade 2 in slot 0: the level first", 15004, Pet(20, 79, kGrade2Pet), {}, {}, false, "- t2708 80"},
        {"a dead summoned pet: summoned first", 15004, {kPetItem, 20, false, false, 0, 80}, {}, {}, true, "- t2707"},
        {"pet level 80 without a pet record", 15004, Pet(20, 80, kNoRecordPet), {}, {}, false, "-"},
        {"pet in slot 0 beside a pet", 15004, Pet(20), {}, Pet(21, 60), false, "+"},
        {"pet in slot 0 beside a sword", 15004, Pet(20), {}, {kSword20, 21}, false, "- t2705"},
        {"pet level 60 in slot 3", 15007, Pet(20, 60), {}, {}, false, "+"},
        {"pet level 59 in slot 3", 15007, Pet(20, 59, kGrade2Pet), {}, {}, false, "- t2709 60"},
        {"pet in slot 3 beside a sword", 15007, Pet(20), {kSword20, 21}, {}, false, "- t2706"},
        {"material with an entry in slot 3", 15007, {kMaterial, 20}, {kSword20, 21}, {}, false, "+"},
        {"material whose entry is of type 1", 15004, {kBareMaterial, 20}, {}, {}, false, "- t2715"},
        {"expiring sword", 15004, {kSword20, 20, false, true}, {}, {}, false, "- t2746"},
        {"sword, slot 3 empty", 15004, {kSword20, 20}, {}, {}, false, "+"},
        {"sword 20 beside sword 30", 15004, {kSword20, 20}, {}, {kSword30, 21}, false, "+"},
        {"sword 20 beside sword 31", 15004, {kSword20, 20}, {}, {kSword31, 21}, false, "- t2712 10"},
        {"sword 31 in slot 3 beside sword 20", 15007, {kSword31, 20}, {kSword20, 21}, {}, false, "- t2712 10"},
        {"sword beside an axe (types 9 and 10: one kind)", 15004, {kSword20, 20}, {}, {kAxe20, 21}, false, "+"},
        {"sword beside armour in slot 0", 15004, {kSword20, 20}, {}, {kArmour20, 21}, false, "- t2711"},
        {"sword beside armour in slot 3", 15007, {kSword20, 20}, {kArmour20, 21}, {}, false, "- t2713"},
        {"sword beside a pet in slot 3", 15007, {kSword20, 20}, Pet(21), {}, false, "- t2713"},
        {"a control that is no fuse slot", 15008, {kSword20, 20}, {}, {}, false, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.Reset();
        const CItem* item = w.Put(c.item);
        w.Hold({c.main, Own{}, Own{}, c.second});
        if (c.summoned) w.Summon(c.item.slot);
        EXPECT_EQ(w.Outcome(CheckFuseSlotItem(w.h.stage(), c.control, item)), c.outcome);
    }
}

// A slot whose item has left the bag is empty: the pet beside it is then taken.
TEST(FuseChecks, SlotOfAnItemThatLeftTheBagIsEmpty) {
    FuseWorld w;
    const CItem* pet = w.Put(Pet(20));
    w.ui.serials[3] = 0x9999;  // no such item
    EXPECT_EQ(w.Outcome(CheckFuseSlotItem(w.h.stage(), 15004, pet)), "+");
    w.Put({kSword20, 21});
    w.ui.serials[3] = 0x5000 + 21;
    EXPECT_EQ(w.Outcome(CheckFuseSlotItem(w.h.stage(), 15004, pet)), "- t2705");
}

// ConfirmFuse in its step order: most cases fail one step (or none), the marked ones two steps,
// of which the earlier one shows.
TEST(FuseChecks, ConfirmationRefusesInStepOrder) {
    FuseWorld w;
    const Own stone{kStone, 30}, petStone{kPetStone, 30};
    struct Case {
        const char* what;
        std::array<Own, 4> held;
        const char* outcome;
    };
    const Case cases[] = {
        {"swords", {Own{kSword20, 20}, stone, Own{}, Own{kSword30, 21}}, "+"},
        {"a locked item", {Own{kSword20, 20, true}, Own{kStackable, 30}, Own{}, Own{}}, "- t4310"},
        {"no stone", {Own{kSword20, 20}, Own{kSingle, 30}, Own{}, Own{kSword30, 21}}, "- t2703"},
        {"a single additive", {Own{}, stone, Own{kSingle, 22}, Own{}}, "- t2781"},
        {"no second item", {Own{kSword20, 20}, stone, Own{kStackable, 22}, Own{}}, "- t2701"},
        {"no main item", {Own{}, stone, Own{}, Own{kSword30, 21}}, "- t2700"},
        {"two: no item at all", {Own{}, stone, Own{}, Own{}}, "- t2701"},
        {"two: a locked item and no stone", {Own{kSword20, 20, true}, Own{}, Own{}, Own{}}, "- t4310"},
        {"equipment with a pet stone", {Own{kSword20, 20}, petStone, Own{}, Own{kSword30, 21}}, "- t2716"},
        {"an expiring second sword", {Own{kSword20, 20}, stone, Own{}, Own{kSword30, 21, false, true}}, "- t2746"},
        {"sword and armour", {Own{kSword20, 20}, stone, Own{}, Own{kArmour20, 21}}, "- t2719"},
        {"swords 11 levels apart", {Own{kSword20, 20}, stone, Own{}, Own{kSword31, 21}}, "- t2712 10"},
        {"materials", {Own{kMaterial, 20}, stone, Own{}, Own{kFlaggedMaterial, 21}}, "+"},
        {"main material without entry", {Own{kBareMaterial, 20}, stone, Own{}, Own{kMaterial, 21}}, "- t2717"},
        {"second material without entry", {Own{kMaterial, 20}, stone, Own{}, Own{kBareMaterial, 21}}, "- t2718"},
        {"materials with an additive", {Own{kMaterial, 20}, stone, Own{kStackable, 22}, Own{kMaterial, 21}}, "- t2731"},
        {"pets", {Pet(20), stone, Own{}, Pet(21, 60)}, "+"},
        {"pet and sword", {Pet(20), stone, Own{}, Own{kSword20, 21}}, "- t2705"},
        {"a dead second pet", {Pet(20), stone, Own{}, Own{kPetItem, 21, false, false, 0, 60}}, "- t604"},
        {"pet stone, fusion value 29", {Own{kPetItem, 20, false, false, 1, 80, kGrade3Pet, 29}, petStone, Own{}, Pet(21, 60)}, "- t2720"},
        {"pet stone, fusion value 30", {Own{kPetItem, 20, false, false, 1, 80, kGrade3Pet, 30}, petStone, Own{}, Pet(21, 60)}, "+"},
        {"second pet level 59", {Pet(20), stone, Own{}, Pet(21, 59)}, "- t2709 60"},
        {"main pet level 79", {Pet(20, 79), stone, Own{}, Pet(21, 60)}, "- t2708 80"},
        {"two: second pet 59 and main pet 79", {Pet(20, 79), stone, Own{}, Pet(21, 59)}, "- t2709 60"},
        {"two: pet and sword, pet stone", {Pet(20), petStone, Own{}, Own{kSword20, 21}}, "- t2705"},
        {"main pet grade 2", {Pet(20, 80, kGrade2Pet), stone, Own{}, Pet(21, 60)}, "- t2710 3"},
        {"main pet without a record", {Pet(20, 80, kNoRecordPet), stone, Own{}, Pet(21, 60)}, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.Reset();
        w.Hold(c.held);
        EXPECT_EQ(w.Outcome(ConfirmFuse(w.h.stage())), c.outcome);
    }
}

// With a pet-fusion stone and a main pet of fusion value 30 or more the result texts (15019 to
// 15022) are emptied before the level checks; otherwise they stay.
TEST(FuseChecks, ConfirmationWithThePetStoneEmptiesTheResultTexts) {
    FuseWorld w;
    ASSERT_NE(w.fuse, nullptr);
    struct Case {
        const char* what;
        int stone, fusion;
        const char* outcome;
        bool emptied;
    };
    const Case cases[] = {
        {"pet stone, fusion value 30", kPetStone, 30, "- t2708 80", true},
        {"pet stone, fusion value 29", kPetStone, 29, "- t2720", false},
        {"another stone", kStone, 30, "- t2708 80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.Reset();
        for (int id = 15019; id <= 15022; ++id) dynamic_cast<CWndStatic*>(w.Control(id))->SetText("result");
        w.Hold({Own{kPetItem, 20, false, false, 1, 79, kGrade3Pet, c.fusion}, Own{c.stone, 30}, Own{}, Pet(21, 60)});
        EXPECT_EQ(w.Outcome(ConfirmFuse(w.h.stage())), c.outcome);
        for (int id = 15019; id <= 15022; ++id) EXPECT_EQ(TextOf(w.Control(id)), c.emptied ? "" : "result") << id;
    }
}

// The rate: a pet from its fusion value, level and the stone's parameter, an item with one of
// the flags 0x81FF at the stone's flat rate, any other item at 100; nothing without slots 0
// and 1.
TEST(FuseChecks, RateByTheMainItem) {
    FuseWorld w;
    ASSERT_NE(w.fuse, nullptr);
    struct Case {
        const char* what;
        Own main;
        int stone;
        const char* text;
    };
    const Case cases[] = {
        // 80 x 100 / 40 - 10 x 9 + 60 = 170, kept within 80, plus the parameter 7.
        {"pet", Own{kPetItem, 20, false, false, 1, 80, kGrade3Pet, 10}, kStone, "t2721 87"},
        // 100 x 100 / 40 - 30 x 9 + 60 = 40, plus 15.
        {"pet, pet stone", Own{kPetItem, 20, false, false, 1, 100, kGrade3Pet, 30}, kPetStone, "t2721 55"},
        {"flagged item", Own{kFlaggedMaterial, 20}, kStone, "t2721 87"},
        {"sword", Own{kSword20, 20}, kStone, "t2721 100"},
        {"no stone", Own{kSword20, 20}, 0, "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.Reset();
        w.Hold({c.main, Own{c.stone, c.stone ? 30 : 0}, Own{}, Own{}});
        dynamic_cast<CWndStatic*>(w.Control(15009))->SetText("before");
        ShowFuseRate(w.h.stage(), w.fuse->handle, 15009);
        EXPECT_EQ(TextOf(w.Control(15009)), c.text);
    }
}

// A drop on a fuse slot: only a carried item (its control's kind 1) from bag slots 20 to 169
// that passes the slot check goes into the slot; then the result control is emptied, the result
// forgotten and the slots shown again.
TEST(FuseChecks, DropTakesOnlyCheckedCarriedItems) {
    FuseWorld w;
    ASSERT_NE(w.fuse, nullptr);
    CWndBase* result = w.Control(15008);
    struct Case {
        const char* what;
        Own item;
        int sourceKind;  // what the window side answers for the drag's control
        uint32_t value;  // the drag's slot value
        int control;
        const char* seams;
        const char* lines;
    };
    const char* taken = "SlotKindOfControl(2500) FuseSlotSerial(0) FuseSlotSerial(1) FuseSlotSerial(2) FuseSlotSerial(3) "
                        "SetFuseSlot(0 ptr) ClearFuseResult() UpdateFuseSlots()";
    const Case cases[] = {
        {"a sword from bag slot 20", {kSword20, 20}, 1, 20, 15004, taken, "+"},
        {"a sword from bag slot 169", {kSword20, 169}, 1, 169, 15004, nullptr, "+"},
        {"a drag from the bank", {kSword20, 20}, 2, 20, 15004, "SlotKindOfControl(2500)", "-"},
        {"a drag of no item slot", {kSword20, 20}, -1, 20, 15004, "SlotKindOfControl(2500)", "-"},
        {"equipment slot 3", {kSword20, 3}, 1, 3, 15004, "SlotKindOfControl(2500)", "-"},
        {"slot 170", {kSword20, 170}, 1, 170, 15004, "SlotKindOfControl(2500)", "-"},
        {"a value over 16 bits naming slot 20", {kSword20, 20}, 1, 0x10014, 15004, "SlotKindOfControl(2500)", "-"},
        // The edge case: a level-70 pet in slot 0.
        {"a level-70 pet", Pet(20, 70), 1, 20, 15004, nullptr, "- t2708 80"},
        {"a stone on slot 1", {kStone, 20}, 1, 20, 15005, nullptr, "+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.Reset();
        w.Put(c.item);
        dynamic_cast<CWndStatic*>(result)->SetText("old result");
        result->SetIcon(0, nullptr);
        stage_test::SeamAnswers()["SlotKindOfControl"] = c.sourceKind;
        const DragRecord drag{0, 1, 1, 2500, c.value};
        DropOnFuseSlot(w.h.stage(), drag, w.Control(c.control)->handle);
        const bool held = w.ui.serials[size_t(c.control - 15004)] == 0x5000 + uint64_t(c.item.slot);
        if (c.seams) EXPECT_EQ(stage_test::SeamCallsText().substr(0, std::string(c.seams).size()), c.seams);
        EXPECT_EQ(TextOf(result), held ? "" : "old result");
        EXPECT_EQ(w.Outcome(held), c.lines);
    }
}

// Emptying the window: the four slots and the result, and the text and picture of 15004 to
// 15007 (the result control 15008 keeps its own).
TEST(FuseChecks, ClearingTheWindowEmptiesSlotsResultAndSlotControls) {
    FuseWorld w;
    ASSERT_NE(w.fuse, nullptr);
    w.Hold({Own{kSword20, 20}, Own{kStone, 21}, Own{kStackable, 22}, Own{kSword30, 23}});
    for (int id = 15004; id <= 15008; ++id) {
        dynamic_cast<CWndStatic*>(w.Control(id))->SetText("x");
        w.Control(id)->SetIcon(100 + id, nullptr);
    }
    ClearFuseWnd(w.h.stage(), w.fuse->handle);
    EXPECT_EQ(w.ui.serials, (std::array<uint64_t, 4>{}));
    EXPECT_EQ(stage_test::SeamCallsText(), "ClearFuseSlots() ClearFuseResult()");
    for (int id = 15004; id <= 15007; ++id) {
        EXPECT_EQ(TextOf(w.Control(id)), "") << id;
        EXPECT_EQ(w.Control(id)->mainIcon, nullptr) << id;
    }
    EXPECT_EQ(TextOf(w.Control(15008)), "x");
    EXPECT_NE(w.Control(15008)->mainIcon, nullptr);
}

}  // namespace fuse_checks_test
