// Item rules of the window code: attribute lines by code (each field of the code table, the
// attack pair, SP in thousandths, speeds as reductions), the collection and kind groups, the
// equipment slot of an item record and the shop's goods by type.
#include <gtest/gtest.h>

#include <string>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/world/items/item.h"
#include "client/ui_logic/items/item_window_rules.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

using window_logic_test::WindowLogicHarness;

// Checks the item rules through plain function calls, with no window opened. The tests on lines,
// groups and slots fill ItemDefine records directly; the shop and quality tests register records
// in the harness, so ids and bag slots have something to resolve to. The quality and recipe tests
// also need an own character entered first, and both end the proc to pin the answer without one.
// Tables of cases hold the values on either side of a limit, and null or unknown input must give 0
// or false.
TEST(ItemWindowRules, EachAttributeCodeReadsItsFieldWithItsTexts) {
    WindowLogicHarness h(false);
    // The expected lines echo the text's id and its arguments, as in T4509[T571|101], so a
    // comparison shows which template was chosen as well as which values went in. Only 4505 takes
    // two numbers.
    h.UseText(4509, {"%s", "%d"});
    h.UseText(4504, {"%s", "%d"});
    h.UseText(4505, {"%s", "%d", "%d"});
    ItemDefine item{};
    // Each field a different value, so a row reading the wrong field shows it.
    int32_t ItemDefine::*fields[] = {&ItemDefine::HP,           &ItemDefine::MP,
                                     &ItemDefine::max_weight,   &ItemDefine::defend,
                                     &ItemDefine::magic_attack, &ItemDefine::magic_defend,
                                     &ItemDefine::hit,          &ItemDefine::dodge,
                                     &ItemDefine::move_speed,   &ItemDefine::attack_speed,
                                     &ItemDefine::lightning_attack, &ItemDefine::fire_attack,
                                     &ItemDefine::ice_attack,   &ItemDefine::acid_attack,
                                     &ItemDefine::lightning_resist, &ItemDefine::fire_resist,
                                     &ItemDefine::ice_resist,   &ItemDefine::acid_resist,
                                     &ItemDefine::con_resist,   &ItemDefine::spr_resist,
                                     &ItemDefine::critical,     &ItemDefine::dur,
                                     &ItemDefine::gather_speed, &ItemDefine::make_speed};
    // The position in the array fixes the number each field gets: HP is 101, MP 102, and so on to
    // make_speed at 124. Reordering or inserting a field shifts the expected lines below.
    int32_t value = 101;
    for (auto field : fields) item.*field = value++;
    // SP is stored in thousandths and cut to whole points: 7500 / 1000 gives the 7 expected for
    // code 5.
    item.SP = 7500;
    for (int id : {571, 572, 2042, 586, 520, 521, 522, 523, 524, 525, 529, 594, 532, 533, 534, 535, 536, 537, 538,
                   539, 526, 527, 528, 2165, 700, 975})
        h.UseTexts({id});
    // Codes 57 and 58 negate their field, so gather_speed 123 reads as -123. Code 15 shares their
    // template 4504 but keeps its sign. Code 8 is absent because it combines two fields and is
    // checked separately below.
    const struct {
        int code;
        const char* line;
    } cases[] = {
        {1, "T4509[T571|101]"},   {3, "T4509[T572|102]"},   {5, "T4509[T2042|7]"},    {7, "T4509[T586|103]"},
        {10, "T4509[T521|104]"},  {11, "T4509[T522|105]"},  {12, "T4509[T523|106]"},  {13, "T4509[T524|107]"},
        {14, "T4509[T525|108]"},  {15, "T4504[T529|109]"},  {16, "T4509[T594|110]"},  {18, "T4509[T532|111]"},
        {19, "T4509[T533|112]"},  {20, "T4509[T534|113]"},  {21, "T4509[T535|114]"},  {22, "T4509[T536|115]"},
        {23, "T4509[T537|116]"},  {24, "T4509[T538|117]"},  {25, "T4509[T539|118]"},  {26, "T4509[T526|119]"},
        {27, "T4509[T527|120]"},  {40, "T4509[T528|121]"},  {43, "T4509[T2165|122]"}, {57, "T4504[T700|-123]"},
        {58, "T4504[T975|-124]"},
    };
    char line[64];
    for (const auto& c : cases) {
        EXPECT_TRUE(FormatItemStatLine(line, sizeof line, item, c.code, false)) << c.code;
        EXPECT_STREQ(line, c.line) << c.code;
    }
    // Gaps between the known codes, and values outside them, must report false instead of
    // borrowing a neighbour's line.
    for (int code : {0, 2, 4, 6, 9, 17, 28, 41, 59, -1}) EXPECT_FALSE(FormatItemStatLine(line, sizeof line, item, code, false)) << code;
    // A value of 0 gives no line; SP below 1000 is 0.
    item.HP = 0;
    // 999 / 1000 is 0 in whole numbers, so a field that isn't zero still yields no line.
    item.SP = 999;
    EXPECT_FALSE(FormatItemStatLine(line, sizeof line, item, 1, false));
    EXPECT_FALSE(FormatItemStatLine(line, sizeof line, item, 5, false));

    // The attack pair.
    item.attack = 50;
    // The range spreads to both sides of the attack: 50 - 10 = 40 and 50 + 10 = 60. Passing true
    // as the last argument shows the plain 50 instead.
    item.attack_range = 10;
    ASSERT_TRUE(FormatItemStatLine(line, sizeof line, item, 8, false));
    EXPECT_STREQ(line, "T4505[T520|40|60]");
    ASSERT_TRUE(FormatItemStatLine(line, sizeof line, item, 8, true));
    EXPECT_STREQ(line, "T4509[T520|50]");
    // With no range the two ends would be equal, so the single-value template is used even when
    // the last argument is false.
    item.attack_range = 0;
    ASSERT_TRUE(FormatItemStatLine(line, sizeof line, item, 8, false));
    EXPECT_STREQ(line, "T4509[T520|50]");
    item.attack = 0;
    EXPECT_FALSE(FormatItemStatLine(line, sizeof line, item, 8, false));
}

// Covers three separate classifications of a record: by type alone, by type together with flag
// 0x80, and by slot bits with exceptions for certain types.
TEST(ItemWindowRules, GroupsAndSlotsOfItemRecords) {
    auto record = [](uint32_t type, uint32_t flag = 0) {
        ItemDefine item{};
        item.type = type;
        // The loaded bit is added to every record, so the rows with flag 0 also show that this bit
        // alone selects no slot.
        item.flag = flag | kItemFlagLoaded;
        return item;
    };
    // The rows sit on the edges of the type ranges: 8 and 9, 16 to 18, 22 and 23, 63 and 64. Type
    // 17 has a group of its own between two others.
    const struct {
        uint32_t type;
        int group;
    } groups[] = {{8, 0}, {9, 1}, {16, 1}, {17, 3}, {18, 0}, {20, 4}, {22, 4}, {23, 0}, {26, 2}, {63, 1}, {64, 0}};
    for (const auto& c : groups) {
        const ItemDefine item = record(c.type);
        EXPECT_EQ(ItemTypeToCltnGroup(&item), c.group) << c.type;
    }
    EXPECT_EQ(ItemTypeToCltnGroup(nullptr), 0);

    // Type 68 gives group 2 with flag 0x80 and 0 without it, so the type alone is not enough. Type
    // 81 stays 0 even with the flag.
    const struct {
        uint32_t type, flag;
        int group;
    } kinds[] = {{68, 0x80, 2}, {70, 0x80, 2}, {71, 0x80, 1}, {81, 0x80, 0}, {1, 0x80, 1}, {68, 0, 0}, {1, 0x40, 0}};
    for (const auto& c : kinds) {
        const ItemDefine item = record(c.type, c.flag);
        EXPECT_EQ(ItemKindGroup(&item), c.group) << c.type << " " << c.flag;
    }
    EXPECT_EQ(ItemKindGroup(nullptr), 0);

    const struct {
        uint32_t type, flag, slot;
    } slots[] = {
        {46, 0x8, 245},     // a doll: the first flag table
        {46, 0, 0},         // a doll without a slot bit
        {81, 0x1, 691},     // a ride, whatever its flags
        {1, 0x4, 3},        // equipment: the second flag table
        {1, 0x8000, 250},
        {23, 0, 633},       // a pet
        {23, 0x2, 2},       // the flag table comes before the pet's slot
        {76, 0, 673},       // an equipment pet: the character's slot
        {2, 0, 0},
    };
    // 673 stands for the character's slot and may come back only for type 76; in the other rows it
    // would reveal a wrong fallback.
    for (const auto& c : slots) {
        const ItemDefine item = record(c.type, c.flag);
        EXPECT_EQ(GetEquipSlotForItem(&item, 673), c.slot) << c.type << " " << c.flag;
    }
    EXPECT_EQ(GetEquipSlotForItem(nullptr, 673), 0u);
}

// The unknown id 999 comes first in the goods, so the search has to step over it to reach the
// types of 201 and 202.
TEST(ItemWindowRules, AShopSellsATypeWhenOneOfItsGoodsHasIt) {
    WindowLogicHarness h(false);
    h.AddItemRecord(201, 5);
    h.AddItemRecord(202, 26);
    ShopDefine shop{};
    shop.items = {999, 201, 202};  // 999 has no record
    EXPECT_TRUE(ShopHasItemType(&shop, 26));
    EXPECT_TRUE(ShopHasItemType(&shop, 5));
    EXPECT_FALSE(ShopHasItemType(&shop, 1));
    EXPECT_FALSE(ShopHasItemType(nullptr, 5));
}

// The function receives only a slot number and finds the item through the running proc, then its
// colour through the item's record.
TEST(ItemWindowRules, TheQualityOfAnOwnItemComesFromItsRecord) {
    WindowLogicHarness h;
    ASSERT_NE(h.EnterOwnCharacter(), nullptr);
    h.AddItemRecord(301, 9).quality_color = 4;
    h.AddItemRecord(302, 9).quality_color = 6;
    ASSERT_NE(h.PutItem(h.stage().ownItems, ItemSlot::kBagFirst, 11, 301), nullptr);
    ASSERT_NE(h.PutItem(h.stage().ownItems, ItemSlot::kBagFirst + 1, 12, 302), nullptr);
    const struct {
        int slot, quality;
    } cases[] = {
        {ItemSlot::kBagFirst, 4}, {ItemSlot::kBagFirst + 1, 6},
        {ItemSlot::kBagFirst + 2, 0},  // empty
        {0, 0}, {-1, 0}, {-ItemSlot::kBagFirst, 0},  // pending furniture records: none kept here
        {100000, 0},                                  // past the container
    };
    for (const auto& c : cases) EXPECT_EQ(GetItemQualityColour(c.slot), c.quality) << c.slot;
    h.EndProc();
    // This slot gave 4 a moment ago; without a proc it gives 0.
    EXPECT_EQ(GetItemQualityColour(ItemSlot::kBagFirst), 0);
}

// A recipe passes when each skill it names is active on the character at the required level or
// higher.
TEST(ItemWindowRules, ARecipeNeedsEveryLifeSkillItNamesAtItsLevel) {
    WindowLogicHarness h;
    CPlayerObject* own = h.EnterOwnCharacter();
    ASSERT_NE(own, nullptr);
    // Skill 27 at level 5 and 29 at level 10 are active; 28 is learned but not active.
    auto skill = [](int kind, int level, bool active) {
        LifeSkillEntry e;
        e.kind = uint8_t(kind);
        e.level = uint16_t(level);
        e.active = active;
        return e;
    };
    // The skills lie at positions 0, 3 and 8, so a lookup has to match the kind and cannot rely on
    // the position.
    own->SetLifeSkill(0, skill(27, 5, true));
    own->SetLifeSkill(3, skill(28, 3, false));
    own->SetLifeSkill(8, skill(29, 10, true));
    auto recipe = [](std::initializer_list<std::pair<int, int>> skills) {
        MakeDefine r{};
        size_t k = 0;
        for (auto [kind, level] : skills) {
            r.skill[k] = kind;
            // The index advances only here, after the skill was written, which keeps a skill and
            // its level in the same position. Positions left over stay 0 and name no skill.
            r.level[k++] = level;
        }
        return r;
    };
    // In the crossed row 29 needs 5 and has 10, but 27 needs 10 and has 5, so it fails. Kind 31
    // fails even at level 0, because the skill itself is missing.
    const struct {
        const char* what;
        MakeDefine recipe;
        bool passes;
    } cases[] = {
        {"names none", recipe({}), true},
        {"one at its level", recipe({{27, 5}}), true},
        {"one above its level", recipe({{27, 6}}), false},
        {"two, both reached", recipe({{27, 1}, {29, 10}}), true},
        {"two, the second not reached", recipe({{27, 1}, {29, 11}}), false},
        {"a learned skill that is not active", recipe({{28, 1}}), false},
        {"a skill the character lacks", recipe({{27, 1}, {0, 0}, {31, 0}}), false},
        {"only the last position named", recipe({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {29, 2}}), true},
        {"each level read in its own position", recipe({{29, 10}, {27, 5}}), true},
        {"levels crossed", recipe({{29, 5}, {27, 10}}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(HasAllLifeSkills(&c.recipe), c.passes) << c.what;
    EXPECT_FALSE(HasAllLifeSkills(nullptr));
    // Without a proc no skill is had; a recipe naming none still passes.
    h.EndProc();
    // The second recipe asks for skill 27 at level 1, which the character met before the proc
    // ended.
    const MakeDefine none = recipe({}), one = recipe({{27, 1}});
    EXPECT_TRUE(HasAllLifeSkills(&none));
    EXPECT_FALSE(HasAllLifeSkills(&one));
}
