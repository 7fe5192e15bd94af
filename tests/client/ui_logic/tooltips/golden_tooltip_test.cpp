// Whole item and magic tooltips of fixture records compared line by line with expected line files
// (tests/data/client/ui_logic/tooltips/<case>.txt): the tooltip, its second tooltip (the worn
// item's comparison) and its side panel. The string table shows each text's id and arguments
// ("T601[T520|+|8|5|+|3]"), so every line names the texts and values it was made of.
//
// An expected file holds '#' note lines, then the sections "[tooltip]", "[second]" and "[panel]",
// each followed by its lines as the tooltip window holds them: a separator is "---", a tab is
// written "\t", a line break inside a line "\n" and a backslash "\\". The files are written and
// reviewed by hand. On a mismatch the test writes the lines it got beside the expected file
// (<case>-actual.txt) for the review; with VEYRUN_WRITE_TOOLTIP_GOLDENS=1 in the environment it
// writes the expected file itself instead (its note lines kept), to be reviewed before it is
// committed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/data/tables/drop_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_tooltip.h"
#include "client/ui_logic/tooltips/item_tooltip.h"
#include "client/ui_logic/tooltips/magic_tooltip.h"
#include "client/ui_logic/tooltips/tooltip_sections.h"
#include "client/stage/stage_proc.h"
#include "client/world/items/item.h"
#include "tests/client/data/table_fixture.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

namespace golden_tooltip_test {

using window_logic_test::WindowLogicHarness;

std::string GoldenPath(const std::string& name) {
    return testing_support::SourceDir() + "/tests/data/client/ui_logic/tooltips/" + name;
}

std::string Escape(const std::string& line) {
    std::string out;
    for (char c : line) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// The note lines at the top of a file (empty when there is none).
std::string NotesOf(const std::string& text) {
    std::string notes;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line) && !line.empty() && line[0] == '#';) notes += line + "\n";
    return notes;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class GoldenTooltips : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f_.LoadWindows(
            "<window id=\"9322\" class=\"10\" style=\"0\" range=\"0,0,10,10\" fcolor=\"1\" lines=\"1\" words=\"0\"/>"
            "<window id=\"9320\" class=\"1\" style=\"1\" range=\"0,0,400,300\"><child>9321</child></window>"
            "<window id=\"9321\" class=\"1\" style=\"1\" range=\"10,10,40,40\" tooltip=\"9322\"/>"));
        CWndBase* window = f_.Open(9320);
        ASSERT_NE(window, nullptr);
        control_ = f_.Child(window, 9321);
        ASSERT_NE(control_, nullptr);
        control_->OpenTooltip();
        panel_ = TooltipSidePanel(control_);
        ASSERT_NE(panel_, nullptr);
        own_ = f_.EnterOwnCharacter();
        ASSERT_NE(own_, nullptr);
        own_->level = 20;
        f_.SetWallTime(1000000);
        // Every text the fixtures' tooltips use, each showing its id and arguments.
        f_.UseTexts({241, 516, 520, 521, 522, 524, 529, 536, 540, 541, 542, 543, 544, 545, 546, 547, 561, 563, 564,
                     565, 571, 572, 576, 592, 594, 709, 731, 780, 1081, 1082, 1083, 1084, 1085, 1086, 1087, 1778,
                     1948, 2073, 2074, 2075, 2463, 2476, 2477, 2478, 3667, 4301});
        for (int id : {601, 723, 976}) {
            f_.UseText(id, {"%s", "%s", "%d", "%d", "%s", "%d"});
            f_.UseText(id + 1, {"%s", "%s", "%d"});
            f_.UseText(id + 2, {"%s", "%s", "%d"});
        }
        f_.UseText(587, {"%s", "%s", "%d", "%d", "%d", "%d", "%s", "%d"});
        f_.UseText(518, {"%s", "%s", "%d", "%d"});
        for (int id : {593, 1944, 4069, 4302, 2592, 2462, 629, 630, 631, 632, 819}) f_.UseText(id, {"%d"});
        for (int id : {1602, 1601, 2461, 569, 633, 634, 635, 775}) f_.UseText(id, {"%s"});
        f_.UseText(1830, {"%s", "%s"});
        f_.UseText(1600, {"%s", "%d", "%d"});
        f_.UseText(2537, {"%d", "%d", "%d"});
        f_.UseText(3765, {"%d"});
        f_.UseText(583, {"%s"});
        f_.UseText(4510);
        f_.UseText(2613, {"%d"});
        f_.UseText(2614, {"%d"});
        for (int id : {568, 570}) f_.UseText(id, {"%s", "%d", "%s"});
        f_.UseText(820, {"%d", "%d"});
        f_.UseTexts({4501, 4502, 827, 828, 829, 2322, 532, 533});
        for (int id : {4506, 4507, 4508}) f_.UseText(id, {"%s", "%s"});
        f_.UseText(4503, {"%d"});
        TooltipSettings() = {};
    }

    ItemDefine& Item(int id, uint32_t type, const char* name) {
        ItemDefine& r = f_.AddItemRecord(id, type);
        r.name = name;
        return r;
    }
    MagicDefine& Magic(int id, const char* name) {
        MagicDefine& m = magics_.Add(id);
        m.name = name;
        m.description = "";
        return m;
    }
    // The fixture's sword: a weapon-flagged type 9 of quality 3 with attack 8 to 12, attack speed
    // 120, magic attack 5 and level 10.
    ItemDefine& Sword(int id, const char* name) {
        ItemDefine& r = Item(id, 9, name);
        r.flag = 0x4;
        r.quality_color = 3;
        r.attack = 8;
        r.attack_range = 12;
        r.attack_speed = 120;
        r.magic_attack = 5;
        r.level = 10;
        return r;
    }

    std::vector<std::string> Lines(int index) {
        auto* tip = dynamic_cast<CWndTooltip*>(f_.ui().Wnd().GetWnd(control_->tooltipHandles[index]));
        if (!tip) return {"no tooltip"};
        std::vector<std::string> out;
        for (const MultiStaticLine& line : tip->lines) out.push_back(line.separator ? "---" : line.text);
        return out;
    }
    // The control's tooltip, second tooltip and side panel as an expected file holds them.
    std::string Shown() {
        std::string out;
        const struct {
            const char* section;
            int index;
        } sections[] = {{"[tooltip]", 0}, {"[second]", 1}, {"[panel]", 2}};
        for (const auto& s : sections) {
            out += std::string(s.section) + "\n";
            for (const std::string& line : Lines(s.index)) out += Escape(line) + "\n";
        }
        return out;
    }
    // Compares what the control shows with the expected file of the case.
    void ExpectGolden(const std::string& name) {
        const std::string path = GoldenPath(name + ".txt");
        const std::string expected = ReadAll(path);
        const std::string notes = NotesOf(expected);
        const std::string shown = Shown();
        if (const char* write = std::getenv("VEYRUN_WRITE_TOOLTIP_GOLDENS"); write && std::string(write) == "1") {
            WriteAll(path, notes + shown);
            return;
        }
        ASSERT_FALSE(expected.empty()) << "no expected file " << path;
        const std::string actualPath = GoldenPath(name + "-actual.txt");
        if (expected.substr(notes.size()) == shown) {
            std::remove(actualPath.c_str());
            return;
        }
        WriteAll(actualPath, notes + shown);
        ADD_FAILURE() << name << ": the tooltip differs from " << path << "; the lines shown are in " << actualPath
                      << ":\n" << shown;
    }
    void Build(const CItem* item) { BuildItemTooltip(control_, panel_, item, false, false, false); }
    void BuildById(int id) { SetItemTooltipById(control_, panel_, id, false, false, false); }
    struct DropEntry {
        int item, count, prob;
        const char* name;
    };
    // Drop 9 with three entries (one pick in 100), and an item of type 30 for each entry.
    DropDefine& ThreeEntryDrop(TableFixture<DropDefine>& drops, const DropEntry (&entries)[3]) {
        DropDefine& drop = drops.Add(9);
        drop.num = 1;
        drop.factor = 100;
        for (size_t i = 0; i < 3; ++i) {
            drop.item[i] = entries[i].item, drop.count[i] = entries[i].count, drop.prob[i] = entries[i].prob;
            Item(entries[i].item, 30, entries[i].name);
        }
        drop.item_count = 3;
        return drop;
    }

    WindowLogicHarness f_;
    TableFixture<MagicDefine> magics_{kMagicTable};
    CWndBase* control_ = nullptr;
    CWndBase* panel_ = nullptr;
    CPlayerObject* own_ = nullptr;
};

// ---- items ----

TEST_F(GoldenTooltips, WeaponWithARangeABonusAndAnUnmetLevel) {
    Sword(6001, "Sword");
    own_->level = 5;
    CItem* item = f_.PutItem(f_.stage().ownItems, 70, 11, 6001);
    ASSERT_NE(item, nullptr);
    item->header.attrWords[0] = 8u << 26 | 3;   // attack bonus 3
    item->header.attrWords[1] = 11u << 26 | 2;  // magic attack bonus 2
    Build(item);
    ExpectGolden("weapon_range_bonus");
}

TEST_F(GoldenTooltips, BagWeaponBesideTheWornOne) {
    Sword(6001, "Sword");
    Sword(6002, "Old sword").magic_attack = 0;
    CItem* bag = f_.PutItem(f_.stage().ownItems, 70, 11, 6001);
    ASSERT_NE(bag, nullptr);
    ASSERT_NE(f_.PutItem(f_.stage().ownItems, 3, 12, 6002), nullptr);
    Build(bag);
    ExpectGolden("weapon_compared");
}

TEST_F(GoldenTooltips, RingWithBothRingSlotsFilled) {
    const struct {
        int id;
        const char* name;
        int defend;
    } rings[] = {{6101, "Ruby ring", 4}, {6102, "Opal ring", 2}, {6103, "Jade ring", 3}};
    for (const auto& ring : rings) {
        ItemDefine& r = Item(ring.id, 6, ring.name);
        r.flag = 0x80;
        r.defend = ring.defend;
    }
    ASSERT_NE(f_.PutItem(f_.stage().ownItems, 8, 21, 6102), nullptr);
    ASSERT_NE(f_.PutItem(f_.stage().ownItems, 9, 22, 6103), nullptr);
    CItem* bag = f_.PutItem(f_.stage().ownItems, 70, 23, 6101);
    ASSERT_NE(bag, nullptr);
    Build(bag);
    ExpectGolden("ring_both_slots");
}

// The fixture's costumes (type 46, worn-slot flag 0x4, defence as their stat): three of the
// two-slot kind (doll record 31, kind bits 4), one of a one-slot kind (doll record 32, kind bits 8,
// slot flag 0x8) and one whose doll record is missing.
class DollComparison : public GoldenTooltips {
protected:
    void SetUp() override {
        GoldenTooltips::SetUp();
        dolls_.Add(31).flag = 0x4 | 0x1;
        dolls_.Add(32).flag = 0x8;
        const struct {
            int id;
            const char* name;
            uint32_t outlook, flag;
            int defend;
        } costumes[] = {{6201, "Fox costume", 31, 0x4, 5},   {6202, "Cat costume", 31, 0x4, 2},
                        {6203, "Owl costume", 31, 0x4, 3},   {6204, "Bat costume", 32, 0x8, 1},
                        {6205, "Elk costume", 99, 0x4, 4}};
        for (const auto& c : costumes) {
            ItemDefine& r = Item(c.id, 46, c.name);
            r.outlook = c.outlook;
            r.flag = c.flag;
            r.defend = c.defend;
        }
    }
    // The comparison's own lines in the second tooltip: its headers and hints and the names of
    // the dolls shown, joined by "|".
    std::string Compared() {
        std::string out;
        for (const std::string& line : Lines(1))
            if (line == "T1081" || line == "T1082" || line == "T1083" || line.find("costume") != std::string::npos)
                out += (out.empty() ? "" : "|") + line;
        return out;
    }
    TableFixture<DollDefine> dolls_{kDollTable};
};

TEST_F(DollComparison, BagDollOfTheTwoSlotKindBesideBothWornDolls) {
    ASSERT_NE(f_.PutItem(f_.stage().ownItems, 245, 41, 6202), nullptr);
    ASSERT_NE(f_.PutItem(f_.stage().ownItems, 244, 42, 6203), nullptr);
    CItem* bag = f_.PutItem(f_.stage().ownItems, 70, 43, 6201);
    ASSERT_NE(bag, nullptr);
    Build(bag);
    ExpectGolden("doll_two_slots");
}

// Which worn doll the comparison shows: slot 245 before 244 (244 first while the other-doll
// preference is set), the hint only with both slots filled, the other slot's doll for a doll worn
// in one of them, and the one equipment slot for dolls of another kind or without a doll record.
TEST_F(DollComparison, WhichWornDollIsShownBySlotsAndPreference) {
    const struct {
        const char* what;
        int itemId, itemSlot;  // the item whose tooltip is built and where it lies
        int in245, in244;      // the worn costumes (0: empty)
        bool otherFirst;
        const char* compared;
    } cases[] = {
        {"both filled", 6201, 70, 6202, 6203, false, "T1081|Cat costume|T1082"},
        {"both filled, preference set", 6201, 70, 6202, 6203, true, "T1081|Owl costume|T1083"},
        {"only 244", 6201, 70, 0, 6203, false, "T1081|Owl costume"},
        {"only 245, preference set", 6201, 70, 6202, 0, true, "T1081|Cat costume"},
        {"nothing worn", 6201, 70, 0, 0, false, ""},
        {"the item worn in 244", 6201, 244, 6202, 0, true, "T1081|Cat costume"},
        {"the item worn in 245", 6201, 245, 0, 6203, false, "T1081|Owl costume"},
        {"the item worn alone", 6201, 245, 0, 0, false, ""},
        {"one-slot kind: its slot 245", 6204, 70, 6202, 6203, false, "T1081|Cat costume"},
        {"one-slot kind, its slot empty", 6204, 70, 0, 6203, false, ""},
        {"no doll record: its slot 244", 6205, 70, 6202, 6203, false, "T1081|Owl costume"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f_.stage().ownItems.DeleteAll();
        uint64_t serial = 50;
        if (c.in245) ASSERT_NE(f_.PutItem(f_.stage().ownItems, 245, ++serial, c.in245), nullptr);
        if (c.in244) ASSERT_NE(f_.PutItem(f_.stage().ownItems, 244, ++serial, c.in244), nullptr);
        CItem* item = f_.PutItem(f_.stage().ownItems, c.itemSlot, ++serial, c.itemId);
        ASSERT_NE(item, nullptr);
        TooltipSettings().otherDollFirst = c.otherFirst;
        Build(item);
        EXPECT_EQ(Compared(), c.compared);
        // The closing hint says whether a worn doll was shown.
        const std::vector<std::string> main = Lines(0);
        ASSERT_FALSE(main.empty());
        EXPECT_EQ(main.back(), std::string(c.compared).empty() ? "T1087" : "T1085");
    }
}

// The comparison key over a bag doll's tooltip with both doll slots filled: the first press shows
// the other worn doll, the next switches the comparison off (and forgets the preference), the next
// switches it on with the first doll. With one doll slot filled the key only switches.
TEST_F(DollComparison, TheCompareKeyShowsTheOtherWornDollBeforeSwitchingOff) {
    ASSERT_TRUE(f_.LoadWindows(R"(<window id="30050" class="2" style="1" range="100,100,40,16" tooltip="9322" OnTooltip="DollTip"/>)"));
    ASSERT_TRUE(f_.Run("function DollTip(h, id, p1, p2) game.setitemtooltip2(h, \"43\") return 1 end"));
    CWndBase* label = f_.Open(30050);
    ASSERT_NE(label, nullptr);
    label->OpenTooltip();
    control_ = label;  // Lines() reads this control's tooltips
    ASSERT_NE(f_.PutItem(f_.stage().ownItems, 245, 41, 6202), nullptr);
    ASSERT_NE(f_.PutItem(f_.stage().ownItems, 244, 42, 6203), nullptr);
    ASSERT_NE(f_.PutItem(f_.stage().ownItems, 70, 43, 6201), nullptr);
    struct Mouse : UiInput {
        void GetMousePos(int* px, int* py) override { *px = 110, *py = 105; }
    } mouse;
    UiInput* previous = SetUiInput(&mouse);
    f_.ui().Wnd().hoverWnd = label;
    label->FireEvent(kWndEvTooltip, 0, 0);
    label->ShowTooltips(true);
    EXPECT_EQ(Compared(), "T1081|Cat costume|T1082");
    const struct {
        const char* what;
        int clear244;  // 1: slot 244 emptied before the press
        bool compare, otherFirst;
        const char* compared;
        const char* hint;
    } presses[] = {
        {"first press: the other doll", 0, true, true, "T1081|Owl costume|T1083", "T1085"},
        {"second press: off", 0, false, false, "", "T1086"},
        {"third press: on, the first doll", 0, true, false, "T1081|Cat costume|T1082", "T1085"},
        {"one slot filled: off at once", 1, false, false, "", "T1086"},
        {"and on again", 0, true, false, "T1081|Cat costume", "T1085"},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.what);
        if (p.clear244) f_.stage().ownItems.DeleteSlot(244);
        f_.side().ToggleTooltipCompare();
        EXPECT_EQ(TooltipSettings().compare, p.compare);
        EXPECT_EQ(TooltipSettings().otherDollFirst, p.otherFirst);
        EXPECT_FALSE(TooltipSettings().keyPending);
        EXPECT_EQ(Compared(), p.compared);
        const std::vector<std::string> main = Lines(0);
        ASSERT_FALSE(main.empty());
        EXPECT_EQ(main.back(), p.hint);
    }
    f_.ui().Wnd().hoverWnd = nullptr;
    SetUiInput(previous);
    TooltipSettings() = {};
}

TEST_F(GoldenTooltips, SetItemWithThreeOfFiveMembersWorn) {
    TableFixture<ItemsetDefine> sets{kItemsetTable};
    ItemsetDefine& set = sets.Add(5);
    set.name = "Set5";
    set.head = 7001, set.body = 7002, set.mainhand = 7003, set.hands = 7005, set.feet = 7006;
    set.two = 7100, set.four = 7101;
    const struct {
        int id;
        const char* name;
    } members[] = {{7001, "Helm"}, {7002, "Mail"}, {7003, "Blade"}, {7005, "Gloves"}, {7006, "Boots"}};
    for (const auto& m : members) Item(m.id, 2, m.name).set_id = 5;
    f_.AddItemRecord(7100, 0).defend = 5;
    f_.AddItemRecord(7101, 0).hit = 3;
    for (int slot : {1, 2, 5}) ASSERT_TRUE(f_.PutItem(f_.stage().ownItems, slot, 100 + slot, slot == 5 ? 7005 : 7000 + slot));
    CItem* blade = f_.PutItem(f_.stage().ownItems, 20, 200, 7003);
    ASSERT_NE(blade, nullptr);
    Build(blade);
    ExpectGolden("set_item_three_of_five");
}

TEST_F(GoldenTooltips, PetItem) {
    ItemDefine& r = Item(6010, 23, "Pup");
    r.flag = 0x40000000;
    r.description = "A loyal friend.";
    CItem* pet = f_.SummonPet(71, 21, 6010, 1, "Rex");
    ASSERT_NE(pet, nullptr);
    Build(pet);
    ExpectGolden("pet_item");
}

TEST_F(GoldenTooltips, BoxWhoseDescriptionListsAThreeEntryDrop) {
    TableFixture<DropDefine> drops{kDropTable};
    ThreeEntryDrop(drops, {{7201, 2, 50, "Herb"}, {7202, 1, 30, "Golden apple"}, {7203, 5, 20, "Pebble"}});
    ItemDefine& box = Item(7200, 33, "Box");
    box.param1 = 9;
    box.description = "Holds one of: %s";
    BuildById(7200);
    ExpectGolden("drop_box_three_entries");
}

TEST_F(GoldenTooltips, KnownRecipeWhoseProductComesFromAThreeEntryDrop) {
    TableFixture<DropDefine> drops{kDropTable};
    TableFixture<MakeDefine> makes{kMakeTable};
    // Chances 10, 20 and 40 do not rise in equal steps: the recipe makes the third entry.
    DropDefine& drop =
        ThreeEntryDrop(drops, {{7201, 1, 10, "Bronze bar"}, {7202, 1, 20, "Iron bar"}, {7203, 1, 40, "Steel bar"}});
    Item(7210, 30, "Ore");
    Item(7211, 30, "Coal");
    MakeDefine& make = makes.Add(12);
    make.item = 9, make.flag = 1;
    make.mat[0] = 7210, make.num[0] = 3;
    make.mat[1] = 7211, make.num[1] = 1;
    Item(7220, 19, "Smelting notes").param1 = 12;
    f_.stage().Events().recipeBits.set(12);
    BuildById(7220);
    ExpectGolden("recipe_three_entry_drop");

    // Which entry of the drop is the product, by the number of entries and their chances.
    const struct {
        int entries;
        std::array<uint32_t, 3> chances;
        const char* product;
    } rules[] = {
        {1, {10, 0, 0}, "Bronze bar"},   {2, {10, 20, 0}, "Bronze bar"}, {2, {10, 25, 0}, "Iron bar"},
        {3, {10, 20, 30}, "Bronze bar"}, {3, {30, 20, 10}, "Bronze bar"}, {3, {10, 20, 40}, "Steel bar"},
    };
    for (const auto& rule : rules) {
        drop.item_count = rule.entries;
        for (size_t i = 0; i < 3; ++i) drop.prob[i] = rule.chances[i];
        BuildById(7220);
        const std::vector<std::string> second = Lines(1);
        ASSERT_GE(second.size(), 2u) << rule.entries;
        EXPECT_EQ(second[0], "T4510");
        EXPECT_EQ(second[1], rule.product) << rule.entries << " entries, " << rule.chances[0] << "/" << rule.chances[1]
                                           << "/" << rule.chances[2];
    }
}

TEST_F(GoldenTooltips, JewelsWithoutADescriptionShowTheirEffectRecord) {
    TableFixture<JeweleffectDefine> effects{kJeweleffectTable};
    JeweleffectDefine& effect = effects.Add(40);
    // Weapon tiers: attack, hit (kind 18), none. Armour (first armour column): defence, kind 19,
    // magic defence. Shield: kind 22 and a kind without a label.
    effect.weaponeff = 8, effect.weaponeff2 = 18;
    effect.equipmenteff[0] = 10, effect.equipmenteff2[0] = 19, effect.equipmenteff3[0] = 11;
    effect.equipmenteff[3] = 12;  // another armour column, not shown
    effect.shieldeff = 22, effect.shieldeff3 = 63;
    effect.levellow = 5, effect.levelup = 9;
    Item(7300, 29, "Ruby shard").param1 = 40;
    BuildById(7300);
    ExpectGolden("jewel_type29");
    Item(7301, 80, "Ruby spirit").param1 = 40;
    BuildById(7301);
    ExpectGolden("jewel_type80");

    // A description replaces the section; a record outside the table leaves the kind's text alone.
    ItemDefine& described = Item(7302, 29, "Plain shard");
    described.param1 = 40;
    described.description = "Just a shard.";
    BuildById(7302);
    std::vector<std::string> lines = Lines(0);
    EXPECT_EQ(lines.back(), "Just a shard.");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "T4501"), 0);
    int id = 7303;
    for (int missing : {0, 41, 1001, -3}) {
        Item(id, 29, "Dull shard").param1 = missing;
        BuildById(id++);
        lines = Lines(0);
        EXPECT_EQ(lines.back(), "T4501") << missing;
    }
}

TEST_F(GoldenTooltips, RideWithATimedMagic) {
    MagicDefine& gallop = Magic(3820, "Gallop");
    gallop.move_speed = 30;
    gallop.magic_status = 0x200;  // the time shows as a duration
    ItemDefine& ride = Item(6030, 24, "Horse");
    ride.magic = 3820;
    CItem* item = f_.PutItem(f_.stage().ownItems, 70, 31, 6030);
    ASSERT_NE(item, nullptr);
    item->header.timeLimit = 1000000 + 3725;
    Build(item);
    ExpectGolden("ride_timed_magic");
}

TEST_F(GoldenTooltips, FurnitureWithAnExtraScore) {
    ItemDefine& chair = Item(6003, 58, "Chair");
    chair.param1 = 1;
    chair.param2 = 40;
    CItem* item = f_.PutItem(f_.stage().ownItems, 70, 33, 6003);
    ASSERT_NE(item, nullptr);
    item->value85 = 5;
    Build(item);
    ExpectGolden("furniture");
}

TEST_F(GoldenTooltips, MonsterEgg) {
    TableFixture<NpcDefine> npcs{kNpcTable};
    npcs.Add(301).name = "Wolf";
    ItemDefine& egg = Item(6040, 59, "Egg");
    egg.param1 = 301;
    egg.param2 = 12;
    BuildById(6040);
    ExpectGolden("monster_egg");
}

TEST_F(GoldenTooltips, RentalsNobodyOwnsYetShowTheirPeriod) {
    // As the make window builds them: the rental state bit, no owner, the period in minutes.
    Sword(6001, "Sword");
    const struct {
        int64_t minutes;
        const char* golden;
    } cases[] = {{43200, "rental_thirty_days"}, {600, "rental_ten_hours"}};
    for (const auto& c : cases) {
        CItem rental;
        rental.SetDef(datas::GetItemData(6001));
        rental.header.itemId = 6001;
        rental.header.count = 1;
        rental.header.flags |= 2u;
        rental.header.timeLimit = static_cast<int32_t>(c.minutes);
        Build(&rental);
        ExpectGolden(c.golden);
    }
}

TEST_F(GoldenTooltips, MallGoodWithEveryExtraFlag) {
    Item(4496, 30, "Lucky coin");
    Item(6050, 30, "Tonic").description = "Restores vigour.";
    MallDefine good{};
    good.flag = 0x20 | 0x80 | 0x400 | 0x40;
    good.time_limit = 3;
    good.amountlimit = 5;
    good.extraValue = 2;
    std::snprintf(good.dateText, sizeof good.dateText, "2403051230");
    BuildById(6050);
    TipItemExtraLines(good, control_);
    ExpectGolden("mall_good_every_flag");
}

TEST_F(GoldenTooltips, UsageItemWithItsMagicAndAMagicBookAlreadyKnown) {
    MagicDefine& heal = Magic(3810, "Heal");
    heal.HP = 50;
    heal.description = "Heals %2 life.";
    ItemDefine& salve = Item(5048, 30, "Salve");
    salve.flag = 0x40000000;
    salve.magic = 3810;
    BuildById(5048);
    ExpectGolden("usage_item_magic");
    Magic(900, "Lore").HP = 5;
    ItemDefine& book = Item(6060, 18, "Tome");
    book.magic = 900;
    own_->SetMagicLearned(900, true);
    BuildById(6060);
    ExpectGolden("magic_book_known");
}

// ---- magics ----

TEST_F(GoldenTooltips, Magics) {
    MagicDefine& strike = Magic(3795, "Strike");
    strike.attack = 7;
    strike.magic_time = 90;
    MagicDefine& still = Magic(3796, "Stillness");
    still.attack = 7;
    still.magic_time = 90;
    MagicDefine& curse = Magic(3800, "Curse");
    curse.description = "%0|%1|%2|%3|%%|%";
    curse.time = 60;
    curse.magic_time = 5;
    curse.HP = -12;
    curse.MP = 4;
    MagicDefine& surge = Magic(3830, "Surge");
    surge.flag = 0x1000000;
    surge.HP = 2, surge.MP = 5, surge.mp_def = 1;
    surge.move_speed = -98;
    surge.description = "Surges.";
    const struct {
        int id;
        bool shortForm;
        int cooldown;
        const char* golden;
    } cases[] = {
        {3795, true, -1, "magic_own_cooldown"},
        {3796, true, 5, "magic_without_effects"},
        {3800, false, -1, "magic_description_markers"},
        {3830, false, -1, "magic_rates"},
    };
    for (const auto& c : cases) {
        SetMagicTooltip(control_, c.id, c.shortForm, c.cooldown);
        ExpectGolden(c.golden);
    }
}

}  // namespace golden_tooltip_test
