// Item tooltips: the stat-line formatters, colour codes under a prefix, the bonus vector's
// bounds, whole tooltips of fixture items with the worn item's comparison, the rows of "game",
// and the sections of pets, recall items and mall goods. The string table shows each text's id
// and arguments ("T601[T520|+|8|5|+|3]"), so every line names the texts and values it was made of.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/data/tables/drop_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/ui/wnd/wnd_tooltip.h"
#include "client/ui_logic/tooltips/item_tooltip.h"
#include "client/ui_logic/tooltips/tooltip_members.h"
#include "client/ui_logic/tooltips/tooltip_sections.h"
#include "client/world/items/item.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace {

using window_logic_test::WindowLogicHarness;

// These ids must agree with the XML that SetUp loads: window 9300 lists control 9301 as its child,
// and that control's tooltip attribute names 9302.
constexpr int kTipOwnerWindow = 9300, kTipOwnerControl = 9301, kTipDefinition = 9302;

// SetUp opens a window, its control's tooltip and an own character. A test then adds records and
// items, runs a builder on control_ and reads the result back through Lines. A failed ASSERT in
// SetUp keeps the test body from running, so the bodies can use control_ and own_ without checking
// them again.
class ItemTooltips : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f_.LoadWindows(
            "<window id=\"9302\" class=\"10\" style=\"0\" range=\"0,0,10,10\" fcolor=\"1\" lines=\"1\" words=\"0\"/>"
            "<window id=\"9300\" class=\"1\" style=\"1\" range=\"0,0,400,300\"><child>9301</child></window>"
            "<window id=\"9301\" class=\"1\" style=\"1\" range=\"10,10,40,40\" tooltip=\"9302\"/>"));
        CWndBase* window = f_.Open(kTipOwnerWindow);
        ASSERT_NE(window, nullptr);
        control_ = f_.Child(window, kTipOwnerControl);
        ASSERT_NE(control_, nullptr);
        // The tooltip is opened before any builder runs, because Lines looks its windows up
        // through control_->tooltipHandles. A test that switches to another control has to open
        // that one's tooltip as well.
        control_->OpenTooltip();
        own_ = f_.EnterOwnCharacter();
        ASSERT_NE(own_, nullptr);
        // Every text the fixtures' tooltips use, each showing its id and arguments.
        f_.UseTexts({241, 520, 521, 522, 542, 561, 563, 594, 1081, 1084, 1085, 1086, 1087, 780, 536});
        // The conversions follow the arguments in order: label, sign, total, base without its
        // sign, sign of the bonus, size of the bonus. A base of 5 with a bonus of 3 gives
        // "T601[T520|+|8|5|+|3]".
        f_.UseText(601, {"%s", "%s", "%d", "%d", "%s", "%d"});
        f_.UseText(602, {"%s", "%s", "%d"});
        f_.UseText(603, {"%s", "%s", "%d"});
        f_.UseText(723, {"%s", "%s", "%d", "%d", "%s", "%d"});
        f_.UseText(724, {"%s", "%s", "%d"});
        f_.UseText(976, {"%s", "%s", "%d", "%d", "%s", "%d"});
        f_.UseText(978, {"%s", "%s", "%d"});
        // This is the form for a range with a bonus: label, sign, both totals, both base ends,
        // then the bonus's sign and size. An attack of 8 to 12 with a bonus of 3 fills it as +,
        // 11, 15, 8, 12, +, 3.
        f_.UseText(587, {"%s", "%s", "%d", "%d", "%d", "%d", "%s", "%d"});
        f_.UseText(518, {"%s", "%s", "%d", "%d"});
        f_.UseText(593, {"%d"});
        f_.UseText(1602, {"%s"});
        f_.UseText(699, {"%d", "%d"});
        f_.UseText(2726, {"%d", "%d"});
        f_.UseText(2940, {"%s"});
        f_.UseText(1777, {"%s", "%d", "%d"});
        f_.UseTexts({1778, 1830, 1948});
        f_.UseText(1944, {"%d"});
        f_.UseText(4069, {"%d"});
        // The settings outlive a single test, so they are reset here. Otherwise the test that
        // turns compare off would change the last line expected by tests run after it.
        TooltipSettings() = {};
    }

    // The lines of one of the control's tooltip windows (0 text, 1 second text), separators as "---".
    std::vector<std::string> Lines(int index = 0) {
        // The cast gives null both for a handle without a window and for a window of another
        // class. The "no tooltip" line then keeps that case apart from a tooltip that exists but
        // has no lines, which comes back as an empty vector.
        auto* tip = dynamic_cast<CWndTooltip*>(f_.ui().Wnd().GetWnd(control_->tooltipHandles[index]));
        if (!tip) return {"no tooltip"};
        std::vector<std::string> out;
        for (const MultiStaticLine& line : tip->lines) out.push_back(line.separator ? "---" : line.text);
        return out;
    }

    // The fixture's sword: a weapon-flagged type 9 of quality 3 with attack 8 to 12, attack speed
    // 120, magic attack 5 and level 10.
    ItemDefine& Sword(int id) {
        // The record is returned by reference so that a caller can alter one field afterwards, as
        // the comparison test does with magic_attack. Any id other than 6001 gets the name
        // "Sword6002".
        ItemDefine& r = f_.AddItemRecord(id, 9);
        r.name = id == 6001 ? "Sword6001" : "Sword6002";
        r.flag = 0x4;
        // Tooltips of these swords are expected to start with the name wrapped in "/c#00F7FF" and
        // "/c*". Fixture items that leave the quality unset show their bare name.
        r.quality_color = 3;
        r.attack = 8;  // as loaded: the minimum and the maximum
        r.attack_range = 12;
        r.attack_speed = 120;
        r.magic_attack = 5;
        r.level = 10;
        return r;
    }

    // Declared before the two pointers below, which refer to objects obtained through the harness.
    // The fixture never deletes them.
    WindowLogicHarness f_;
    // Lines reads whichever control this points to, so reassigning it changes which tooltips are
    // examined.
    CWndBase* control_ = nullptr;
    CPlayerObject* own_ = nullptr;
};

// The formatter picks one of three consecutive texts: the first when base and bonus are both
// nonzero, the next for a base alone, the third for a bonus alone. With both zero it returns
// false, even if the marker is set. The leading sign belongs to the total: -5 with +2 gives
// "-|3|5|+|2", while 3 with -3 totals 0 and shows "+". The marker adds T563 at the end.
TEST(ItemTooltipFormatters, StatLinesByBaseAndBonus) {
    WindowLogicHarness f;
    f.UseTexts({520, 529, 700, 563});
    for (int id : {601, 723, 976}) {
        f.UseText(id, {"%s", "%s", "%d", "%d", "%s", "%d"});
        f.UseText(id + 1, {"%s", "%s", "%d"});
        f.UseText(id + 2, {"%s", "%s", "%d"});
    }
    const struct {
        StatLineFormatter formatter;
        int base, bonus, label;
        bool marker;
        const char* expected;  // null: no line
    } cases[] = {
        {&FormatStatLine601, 5, 3, 520, false, "T601[T520|+|8|5|+|3]"},
        {&FormatStatLine601, 0, 0, 520, true, nullptr},
        {&FormatStatLine601, 0, -4, 520, false, "T603[T520|-|4]"},
        {&FormatStatLine601, 7, 0, 520, false, "T602[T520|+|7]"},
        {&FormatStatLine601, -7, 0, 520, false, "T602[T520|-|7]"},
        {&FormatStatLine723, -5, 2, 529, true, "T723[T529|-|3|5|+|2]T563"},
        {&FormatStatLine976, 3, -3, 700, false, "T976[T700|+|0|3|-|3]"},
        {&FormatStatLine976, 0, 9, 700, true, "T978[T700|+|9]T563"},
    };
    for (const auto& c : cases) {
        // Starting with text in the string shows that a formatter replaces the content: one that
        // appended would leave "untouched" in front and fail the comparison.
        std::string out = "untouched";
        const bool made = c.formatter(out, c.base, c.bonus, c.label, c.marker);
        EXPECT_EQ(made, c.expected != nullptr) << c.base << " " << c.bonus;
        if (c.expected) EXPECT_EQ(out, c.expected);
    }
}

// A code goes only when it is complete, in either letter case: "#" takes six characters with it,
// "$" takes one, and "/c*" stands alone. So "/C$3x" leaves "x", while "/c#12" stays whole.
TEST(ItemTooltipFormatters, PrefixedLinesLoseTheirOwnColourCodes) {
    const struct {
        const char* line;
        const char* stripped;
    } cases[] = {
        {"plain", "plain"},
        {"a/c#FF0000red/c*b", "aredb"},
        {"/C$3x/c*/C*", "x"},
        {"/c#12", "/c#12"},  // cut short: not a code
        {"50/c%", "50/c%"},
        {"/c$", "/c$"},
    };
    for (const auto& c : cases) EXPECT_EQ(StripColourCodes(c.line), c.stripped) << c.line;
    std::string line;
    // The flag asks for " / " before the piece, but nothing is put in front while the line is
    // still empty. That is why "A" follows the empty piece without a separator, "B" gets one, and
    // "C", with the flag off, joins directly.
    AppendTooltipPiece(line, "", true);
    AppendTooltipPiece(line, "A", true);
    AppendTooltipPiece(line, "B", true);
    AppendTooltipPiece(line, "C", false);
    EXPECT_EQ(line, "A / BC");
}

// An attribute word holds its entry in the top 6 bits and its value in the low 26. Words for the
// same entry add up, so 3 and 4 on entry 8 give 7. Entry 63 with 0x3FFFFFF is the largest a word
// can express, so only the refine kinds can point past the end: 81 is still stored, 82 and 200 are
// dropped.
TEST(ItemTooltipFormatters, BonusVectorSkipsIndexesOutsideItsEntries) {
    ItemDefine sword{};
    sword.type = 9;
    ItemDefine herb{};
    herb.type = 30;
    const struct {
        const ItemDefine* record;
        std::vector<uint32_t> words;
        std::vector<std::pair<int, int>> refine;  // kind, value
        std::vector<std::pair<int, int>> expected;  // entry, value; all others 0
    } cases[] = {
        {&sword, {8u << 26 | 3, 8u << 26 | 4, 63u << 26 | 0x3FFFFFF}, {}, {{8, 7}, {63, 0x3FFFFFF}}},
        {&sword, {}, {{81, -5}, {82, 9}, {200, 1}, {11, 2}}, {{81, -5}, {11, 2}}},
        {&herb, {40u << 26 | 1}, {{11, 2}}, {{40, 1}}},  // refine pairs count for equipment only
    };
    for (const auto& c : cases) {
        CItem item;
        item.SetDef(c.record);
        // Words a case doesn't set must be zero to stay out of the result: a zero word decodes to
        // entry 0 with value 0 and adds nothing.
        for (size_t i = 0; i < c.words.size(); ++i) item.header.attrWords[i] = c.words[i];
        for (size_t i = 0; i < c.refine.size(); ++i) {
            // The kind is stored in one byte, which is enough to carry the out-of-range 200
            // through unchanged.
            item.equip.bonusKinds[i] = static_cast<uint8_t>(c.refine[i].first);
            item.equip.bonusValues[i] = c.refine[i].second;
        }
        ItemBonusVector expected{};
        // Comparing the complete vector, with zeros everywhere else, also catches a value that
        // lands in a wrong entry.
        for (auto [entry, value] : c.expected) expected[entry] = value;
        EXPECT_EQ(BuildItemBonusVector(item, true), expected);
    }
}

// Level 5 is below the required 10, so the level line is wrapped in T1602. The attack bonus of 3
// moves both ends of the range, 8 to 11 and 12 to 15, and the magic attack becomes 5 + 2 = 7.
TEST_F(ItemTooltips, WeaponShowsItsRangeBonusAndUnmetLevel) {
    Sword(6001);
    own_->level = 5;
    // After the container come the slot, the serial and the record id. Slot 70 is a carried one,
    // so the sword doesn't count as worn.
    CItem* item = f_.PutItem(f_.stage().ownItems, 70, 11, 6001);
    ASSERT_NE(item, nullptr);
    item->header.attrWords[0] = 8u << 26 | 3;   // attack bonus 3
    item->header.attrWords[1] = 11u << 26 | 2;  // magic attack bonus 2
    EXPECT_EQ(BuildItemTooltip(control_, nullptr, item, false, false, false), 1);
    const std::vector<std::string> expected = {
        "/c#00F7FFSword6001/c*", "T241 / T542", "T1602[T593[10]]", "---", "T594\t7", "T587[T520|+|11|15|8|12|+|3]",
        "T601[T522|+|7|5|+|2]", "---", "---", "---", "T1087"};
    EXPECT_EQ(Lines(), expected);
    // Nothing is worn, so the second tooltip has no lines. An empty vector here also proves the
    // window exists, since a missing one would read "no tooltip".
    EXPECT_EQ(Lines(1), std::vector<std::string>{});

    // Met level, no bonus: the range without bonus; the comparison setting off changes the hint.
    own_->level = 10;
    // Clearing the words removes both bonuses from the same item. The rebuild goes into the same
    // tooltip, so the exact match below also shows that the old lines were replaced.
    item->header.attrWords = {};
    TooltipSettings().compare = false;
    BuildItemTooltip(control_, nullptr, item, false, false, false);
    const std::vector<std::string> plain = {"/c#00F7FFSword6001/c*", "T241 / T542", "T593[10]", "---", "T594\t7",
                                            "T518[T520|+|8|12]", "T602[T522|+|5]", "---", "---", "---", "T1086"};
    EXPECT_EQ(Lines(), plain);
}

TEST_F(ItemTooltips, BagWeaponIsComparedWithTheWornOne) {
    Sword(6001);
    // With no magic attack, the worn sword's tooltip has no T522 line, which tells its lines apart
    // from those of the sword in the bag.
    Sword(6002).magic_attack = 0;
    own_->level = 20;
    f_.AddItemRecord(6003, 2);  // worn armour in slot 4 is no weapon of the pair
    CItem* bag = f_.PutItem(f_.stage().ownItems, 70, 11, 6001);
    CItem* worn = f_.PutItem(f_.stage().ownItems, 3, 12, 6002);
    ASSERT_TRUE(bag && worn);
    ASSERT_TRUE(f_.PutItem(f_.stage().ownItems, 4, 13, 6003));
    // Both calls depend on what is worn at this moment. The bag sword finds the one in slot 3; the
    // worn sword finds nothing but itself and the armour in slot 4, and neither counts.
    EXPECT_TRUE(HasComparableWorn(*bag));
    EXPECT_FALSE(HasComparableWorn(*worn)) << "the worn weapon has no other of its kind worn";

    BuildItemTooltip(control_, nullptr, bag, false, false, false);
    // The last line reflects the comparison: T1085 when a comparable item is worn, T1087 when none
    // is, and T1086 in the earlier test with the compare setting off.
    EXPECT_EQ(Lines().back(), "T1085");
    // The worn item's tooltip is headed by T1081 and ends without the closing hint that the first
    // tooltip carries.
    const std::vector<std::string> second = {"T1081", "/c#00F7FFSword6002/c*", "T241 / T542", "T593[10]", "---",
                                             "T594\t7", "T518[T520|+|8|12]", "---", "---"};
    EXPECT_EQ(Lines(1), second);

    // Hovering the worn one: nothing to compare, the second tooltip is emptied.
    BuildItemTooltip(control_, nullptr, worn, false, false, false);
    EXPECT_EQ(Lines().back(), "T1087");
    EXPECT_EQ(Lines(1), std::vector<std::string>{});
}

// Here the slot handlers work out the item from the control, instead of being given one. Control
// 3151 leads to carried slot 20 and control 3903 to worn slot 3, so the fixture items must sit in
// exactly those slots.
TEST_F(ItemTooltips, SlotControlsShowTheirItemOrTheEmptySlotsName) {
    ASSERT_TRUE(f_.LoadWindows(
        "<window id=\"9303\" class=\"1\" style=\"1\" range=\"0,0,400,300\"><child>3151</child><child>3902</child>"
        "<child>3903</child></window>"
        "<window id=\"3151\" class=\"0x105\" style=\"0x301\" range=\"0,0,32,32\" tooltip=\"9302\"/>"
        "<window id=\"3902\" class=\"0x105\" style=\"0x301\" range=\"40,0,32,32\" tooltip=\"9302\"/>"
        "<window id=\"3903\" class=\"0x105\" style=\"0x301\" range=\"80,0,32,32\" tooltip=\"9302\"/>"));
    f_.UseTexts({541});
    CWndBase* window = f_.Open(9303);
    ASSERT_NE(window, nullptr);
    Sword(6001);
    Sword(6002);
    own_->level = 20;
    ASSERT_TRUE(f_.PutItem(f_.stage().ownItems, 20, 11, 6001));  // the first carried slot, control 3151
    ASSERT_TRUE(f_.PutItem(f_.stage().ownItems, 3, 12, 6002));   // worn in slot 3, control 3903
    const struct {
        int control;
        std::string first, last;
    } cases[] = {
        {3151, "/c#00F7FFSword6001/c*", "T1085"},  // compared with the worn sword
        {3903, "/c#00F7FFSword6002/c*", "T1087"},
        {3902, "T541", "T541"},                     // the empty second slot names itself
    };
    for (const auto& c : cases) {
        control_ = f_.Child(window, c.control);
        ASSERT_NE(control_, nullptr);
        // SetUp opened the tooltip of control 9301 only, so each slot control needs its own opened
        // before the handler fills it.
        control_->OpenTooltip();
        (c.control == 3151 ? TipItemSlot : TipEquipSlot)(f_.stage(), control_, 0, 0);
        const std::vector<std::string> lines = Lines();
        ASSERT_FALSE(lines.empty()) << c.control;
        EXPECT_EQ(lines.front(), c.first) << c.control;
        EXPECT_EQ(lines.back(), c.last) << c.control;
    }
    // The loop leaves control_ on its last case, 3902. Reordering the cases would make this line
    // check a different slot.
    EXPECT_EQ(Lines(1), std::vector<std::string>{}) << "an empty slot compares nothing";
    control_ = f_.Child(window, 3151);
    // Control 3151 isn't rebuilt here: its second tooltip still holds the comparison from the
    // first pass, untouched by the other controls. Index 1 skips the T1081 heading, and the size
    // check avoids indexing a list that is too short.
    EXPECT_EQ(Lines(1).size() > 1 ? Lines(1)[1] : "", "/c#00F7FFSword6002/c*");
}

// Three of the five members are worn, giving "T1600[Set5|3|5]". Worn members are wrapped in T1601;
// the others, including the hovered blade in the bag, show their plain names. Three reaches the
// two-piece bonus but not the four-piece one, so the latter's heading and stat line are both grey.
TEST_F(ItemTooltips, SetItemCountsItsWornMembersAndGreysBonusesNotReached) {
    kItemsetTable.store->Allocate(static_cast<size_t>(kItemsetTable.max));
    auto* set = static_cast<ItemsetDefine*>(kItemsetTable.store->NewRecord());
    set->name = "Set5";
    set->head = 7001, set->body = 7002, set->mainhand = 7003, set->hands = 7005, set->feet = 7006;
    set->two = 7100, set->four = 7101;
    // The record is placed under 5, the number each member's set_id refers to.
    kItemsetTable.store->Place(5, set);
    const struct {
        int id;
        const char* name;
    } members[] = {{7001, "Helm"}, {7002, "Mail"}, {7003, "Blade"}, {7005, "Gloves"}, {7006, "Boots"}};
    for (const auto& m : members) {
        ItemDefine& r = f_.AddItemRecord(m.id, 2);
        r.name = m.name;
        r.set_id = 5;
    }
    // The set's bonuses are themselves item records: two and four hold the ids 7100 and 7101, and
    // the stats of those records become the bonus lines.
    f_.AddItemRecord(7100, 0).defend = 5;
    f_.AddItemRecord(7101, 0).hit = 3;
    f_.UseTexts({4301, 524});
    f_.UseText(1600, {"%s", "%d", "%d"});
    f_.UseText(1601, {"%s"});
    f_.UseText(4302, {"%d"});
    // Worn: the helm, the mail and the gloves (3 of 5); the blade lies in the bag.
    for (int slot : {1, 2, 5}) ASSERT_TRUE(f_.PutItem(f_.stage().ownItems, slot, 100 + slot, slot == 5 ? 7005 : 7000 + slot));
    CItem* blade = f_.PutItem(f_.stage().ownItems, 20, 200, 7003);
    ASSERT_NE(blade, nullptr);
    BuildItemTooltip(control_, nullptr, blade, false, false, false);
    const std::vector<std::string> expected = {
        "Blade", "---", "---", "---", "---", "T1600[Set5|3|5]", "T1601[Helm]", "T1601[Mail]", "Blade", "T1601[Gloves]",
        "Boots", "T4301", "T4302[2]", "T602[T521|+|5]", "/c#777777T4302[4]/c*", "/c#777777T602[T524|+|3]/c*", "---",
        "T1087"};
    EXPECT_EQ(Lines(), expected);
    // The table is shared beyond this test, so its records are given back and a later test doesn't
    // find this set.
    kItemsetTable.store->Release();
}

TEST_F(ItemTooltips, DropListDescriptionTakesTheListAsItsOneText) {
    kDropTable.store->Allocate(static_cast<size_t>(kDropTable.max));
    auto* drop = static_cast<DropDefine*>(kDropTable.store->NewRecord());
    drop->num = 1;
    drop->factor = 100;
    drop->item[0] = 7201, drop->count[0] = 2, drop->prob[0] = 50, drop->item_count = 1;
    kDropTable.store->Place(9, drop);
    f_.AddItemRecord(7201, 30).name = "Herb";
    ItemDefine& box = f_.AddItemRecord(7200, 33);
    box.name = "Box";
    box.param1 = 9;
    box.description = "Holds %s, then %d%n";  // the stray conversions show "??", never read an argument
    f_.UseText(3765, {"%d"});
    BuildItemTooltip(control_, nullptr, f_.PutItem(f_.stage().ownItems, 20, 300, 7200), false, false, false);
    std::string all;
    for (const std::string& line : Lines()) all += line + "|";
    EXPECT_NE(all.find("Holds T3765[1]"), std::string::npos) << all;
    EXPECT_NE(all.find("Herb"), std::string::npos) << all;
    EXPECT_NE(all.find(", then ????|"), std::string::npos) << all;
    kDropTable.store->Release();
}

TEST_F(ItemTooltips, PetItemHasNoSeparators) {
    ItemDefine& r = f_.AddItemRecord(6010, 23);
    r.name = "Pup";
    r.flag = 0x40000000;
    CItem* pet = f_.SummonPet(71, 21, 6010, 1, "Rex");
    ASSERT_NE(pet, nullptr);
    BuildItemTooltip(control_, nullptr, pet, false, false, false);
    const std::vector<std::string> lines = Lines();
    // Stops the test on an empty list, for which front() and back() below would be undefined.
    ASSERT_FALSE(lines.empty());
    // The heading is the record's name, not the name "Rex" given to the summoned pet.
    EXPECT_EQ(lines.front(), "Pup");
    for (const std::string& line : lines) EXPECT_NE(line, "---");
    EXPECT_EQ(lines.back(), "T1087");
}

TEST_F(ItemTooltips, RowsBuildTheTooltipOfAnIdOrAnOwnItem) {
    Sword(6001);
    own_->level = 10;
    const std::string handle = std::to_string(control_->handle);
    // The id alone gives the record's plain tooltip. The second function takes a serial, passed as
    // a string, and finds the own item, so that item's bonus of 2 on magic attack 5 appears as 7.
    ASSERT_TRUE(f_.Run("game.setitemtooltip(" + handle + ", 6001)"));
    const std::vector<std::string> byId = Lines();
    ASSERT_GE(byId.size(), 2u);
    EXPECT_EQ(byId[0], "/c#00F7FFSword6001/c*");

    CItem* item = f_.PutItem(f_.stage().ownItems, 70, 77, 6001);
    ASSERT_NE(item, nullptr);
    item->header.attrWords[0] = 11u << 26 | 2;
    ASSERT_TRUE(f_.Run("game.setitemtooltip2(" + handle + ", \"77\")"));
    const std::vector<std::string> byItem = Lines();
    EXPECT_NE(std::find(byItem.begin(), byItem.end(), "T601[T522|+|7|5|+|2]"), byItem.end());

    // An id without a record and an unknown serial leave the tooltip as it was.
    ASSERT_TRUE(f_.Run("game.setitemtooltip(" + handle + ", 6999)"));
    ASSERT_TRUE(f_.Run("game.setitemtooltip2(" + handle + ", \"78\")"));
    // Comparing with the earlier lines proves that neither failed lookup cleared or partly rewrote
    // the tooltip. Both calls still succeed as Lua, unlike the one below, which lacks an argument
    // and raises an error.
    EXPECT_EQ(Lines(), byItem);
    EXPECT_FALSE(f_.LuaError("game.setitemtooltip(" + handle + ")").empty());
}

TEST_F(ItemTooltips, SectionsOfPetsRecallItemsAndMallGoods) {
    // The pet rate line: 55 with a bonus of 10 reaches the cap, 60 in green.
    EXPECT_EQ(FormatPetItemRateLine(55, 536, 10, false), "\n  T536 /C#00FF0060/C* ");
    // Below the cap the line shows the total with its parts, 40 + 10 = 50. Without a bonus there
    // is no line at all, unless the last argument asks for it.
    EXPECT_EQ(FormatPetItemRateLine(40, 536, 10, false), "\n T536 50 (40 /C#00FF00+ 10/C*)");
    EXPECT_EQ(FormatPetItemRateLine(40, 536, 0, false), "");
    EXPECT_EQ(FormatPetItemRateLine(40, 536, 0, true), "\n  T536 40");
    EXPECT_EQ(FormatPetItemStatLine(30, 0, 561, true, 4, false), "\n  T561 34(30 /c$2+ 4/C*)");
    EXPECT_EQ(FormatPetItemStatLine(30, 0, 561, false, 0, false), "");

    // An index outside the table gives null instead of the nearest entry, so a caller has to check
    // the result.
    for (int kind : {-1, 23, 24}) EXPECT_EQ(GetPetAttribDataBounded(kind, 1), nullptr) << kind;
    for (int id : {-1, 181}) EXPECT_EQ(GetPetAttribDataBounded(0, id), nullptr) << id;

    // The experience line formats "%u / %d" first and gives the text to 2940.
    ItemDefine& scroll = f_.AddItemRecord(6020, 68);
    scroll.param2 = 20;
    CItem item;
    item.SetDef(&scroll);
    // This is the first number of the line and the scroll's param2 the second, giving "7 / 20".
    item.value85 = 7;
    AddPetExpTooltipLine(control_, item);
    // The recall item without a recorded stage.
    TipRecordedPosition(control_, item);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"T2940[7 / 20]", "T1778"}));

    // Empties the tooltip, because the functions above and below add to what is already there and
    // the next comparison covers the whole list.
    control_->SetTooltipText("");
    MallDefine good{};
    good.flag = 0x80 | 0x400 | 0x40;
    good.time_limit = 3;
    good.amountlimit = 5;
    // 5 - 9 would be -4, and the line shows 0 instead.
    good.extraValue = 9;  // more sold than the limit: none left, never below 0
    std::snprintf(good.dateText, sizeof good.dateText, "2403051230");
    TipItemExtraLines(good, control_);
    EXPECT_EQ(Lines(), (std::vector<std::string>{" ", "T1944[3]", " ", "T4069[0]", "2024/03/05 12:30"}));
}

// The digits are read as year, month, day, hour and minute, two each, with "20" put before the
// year. Text that isn't a real date comes back unchanged: month 13, a letter, nine digits, 31
// April, hour 24, or 29 February in 2023, whereas the same day in the leap year 2024 is accepted.
TEST(ItemTooltipSections, MallDatesOfTenDigitsOnly) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"2403051230", "2024/03/05 12:30"}, {"2413051230", "2413051230"}, {"24030512a0", "24030512a0"},
        {"240305123", "240305123"},         {"2402290000", "2024/02/29 00:00"}, {"2302290000", "2302290000"},
        {"2404310000", "2404310000"},       {"2403052400", "2403052400"},       {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatMallDate(c.text), c.shown) << c.text;
}

}  // namespace
