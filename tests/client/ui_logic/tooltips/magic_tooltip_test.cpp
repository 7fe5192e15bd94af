// Magic tooltips: the effect lines by value and mode, the cooldown line, the description's
// markers, and the magic sections of item tooltips (usage items that leave their magic out, a
// ride's remaining time). Texts show their id and arguments ("T568[T564|1|T571]").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/data/tables/magic_tables.h"
#include "client/ui/wnd/wnd_tooltip.h"
#include "client/ui_logic/tooltips/item_tooltip.h"
#include "client/ui_logic/tooltips/magic_tooltip.h"
#include "client/world/items/item.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace {

using window_logic_test::WindowLogicHarness;

// Tests build tooltips on control_, child 9311 of window 9310, whose tooltip comes from template
// 9312, and read the result back through Lines(). The magic table exists only between SetUp and
// TearDown, so each test places its own records and none carry over.
class MagicTooltips : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f_.LoadWindows(
            "<window id=\"9312\" class=\"10\" style=\"0\" range=\"0,0,10,10\" fcolor=\"1\" lines=\"1\" words=\"0\"/>"
            "<window id=\"9310\" class=\"1\" style=\"1\" range=\"0,0,400,300\"><child>9311</child></window>"
            "<window id=\"9311\" class=\"1\" style=\"1\" range=\"10,10,40,40\" tooltip=\"9312\"/>"));
        CWndBase* window = f_.Open(9310);
        ASSERT_NE(window, nullptr);
        control_ = f_.Child(window, 9311);
        ASSERT_NE(control_, nullptr);
        control_->OpenTooltip();
        own_ = f_.EnterOwnCharacter();
        ASSERT_NE(own_, nullptr);
        // The store must be allocated before AddMagic takes a record from it; its size is the
        // table's own limit.
        kMagicTable.store->Allocate(static_cast<size_t>(kMagicTable.max));
        // Texts registered without formats show as the bare id, such as "T571". Those registered
        // with formats list their arguments between brackets, so text 568 with three formats shows
        // as "T568[a|b|c]".
        f_.UseTexts({516, 520, 521, 529, 561, 563, 564, 565, 571, 572, 576, 594, 709, 1084, 1085, 1086, 1087, 2073, 2074, 2075});
        for (int id : {568, 570}) f_.UseText(id, {"%s", "%d", "%s"});
        for (int id : {569, 633, 634, 635}) f_.UseText(id, {"%s"});
        for (int id : {629, 630, 631, 632, 819}) f_.UseText(id, {"%d"});
        f_.UseText(820, {"%d", "%d"});
        f_.UseText(2592, {"%d"});
        f_.UseText(767, {"%.1f"});
        // The settings are shared by the whole process, so they are reset here and an earlier test
        // cannot change what is shown.
        TooltipSettings() = {};
    }
    void TearDown() override { kMagicTable.store->Release(); }

    // The record is placed before it is filled in: the returned reference is the table's own
    // record, so fields set on it later are seen by the tooltip code. It is gone once TearDown
    // releases the store.
    MagicDefine& AddMagic(int id) {
        auto* record = static_cast<MagicDefine*>(kMagicTable.store->NewRecord());
        record->name = "Bolt";
        record->description = "";
        kMagicTable.store->Place(id, record);
        return *record;
    }

    // A control without an open tooltip answers {"no tooltip"}, which keeps it apart from an open
    // tooltip with no lines, which answers an empty vector.
    std::vector<std::string> Lines() {
        auto* tip = dynamic_cast<CWndTooltip*>(f_.ui().Wnd().GetWnd(control_->tooltipHandles[0]));
        if (!tip) return {"no tooltip"};
        std::vector<std::string> out;
        for (const MultiStaticLine& line : tip->lines) out.push_back(line.separator ? "---" : line.text);
        return out;
    }
    bool Has(const std::string& line) {
        const std::vector<std::string> lines = Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    WindowLogicHarness f_;
    CWndBase* control_ = nullptr;
    CPlayerObject* own_ = nullptr;
};

TEST_F(MagicTooltips, EffectLinesByValueModeAndLimit) {
    // Effect values are shown without their sign: 1 and -1 both print 1, and the first text
    // changes from T564 to T565. The line break leads each line, except for the percentage rate,
    // which follows T2073 on the line before it.
    const struct {
        const char* what;
        void (*set)(MagicDefine&);
        const char* lines;
    } cases[] = {
        {"value 1 rises", [](MagicDefine& m) { m.HP = 1; }, "\nT568[T564|1|T571]"},
        {"value 0 is skipped", [](MagicDefine& m) { m.HP = 0; }, ""},
        {"value -1 falls by 1", [](MagicDefine& m) { m.HP = -1; }, "\nT568[T565|1|T571]"},
        {"mode 3 uses 570 with 561", [](MagicDefine& m) { m.HP = 4, m.hp_def = 3; }, "\nT570[T564|4|T561]"},
        {"an effect duration drops the first line", [](MagicDefine& m) { m.HP = 4, m.time = 10; }, ""},
        {"percentage rate joins its line", [](MagicDefine& m) { m.flag = 0x1000000, m.HP = 2, m.MP = 5, m.mp_def = 1; },
         "\nT568[T564|2|T571]T2073T568[T2074|5|T2075]"},
        {"line 20 at -99 is not shown", [](MagicDefine& m) { m.move_speed = -99; }, ""},
        {"line 20 at -98 is shown", [](MagicDefine& m) { m.move_speed = -98; }, "\nT570[T565|98|T529]"},
        {"the sign bit's own text", [](MagicDefine& m) { m.flag = 0x80000000, m.defend = -3; }, "\nT2592[-3]"},
        {"lines in table order", [](MagicDefine& m) { m.attack_speed = 2, m.attack = 7; }, "\nT568[T564|7|T520]\nT570[T564|2|T594]"},
    };
    for (const auto& c : cases) {
        // A zeroed record has no effect lines of its own, so the expected text comes only from the
        // fields the case sets.
        MagicDefine m{};
        c.set(m);
        EXPECT_EQ(MagicEffectLines(m), c.lines) << c.what;
    }
}

TEST_F(MagicTooltips, CooldownLineAndMagicWithoutEffects) {
    // Both records are alike, so the effect line shown for 3795 and missing for 3796 depends on
    // the id alone. The 90 seconds split into 1 minute and 30 seconds, T631[1] and T632[30].
    for (int id : {3795, 3796}) {
        MagicDefine& m = AddMagic(id);
        m.attack = 7;
        m.magic_time = 90;
    }
    SetMagicTooltip(control_, 3795, true, -1);
    const std::vector<std::string> own = {"/c#ffff83Bolt/c*", " ", "T569[T631[1]T632[30]]", "/c#ffffff",
                                          "T568[T564|7|T520]/c*"};
    EXPECT_EQ(Lines(), own);
    SetMagicTooltip(control_, 3796, true, -1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"/c#ffff83Bolt/c*", " ", "T569[T631[1]T632[30]]"}));
    // A last argument of 5 takes the place of the record's 90 seconds, while -1 keeps them. Below
    // one minute the T631 part is left out.
    SetMagicTooltip(control_, 3796, true, 5);
    EXPECT_TRUE(Has("T569[T632[5]]"));
    // The change goes to the record in the table. With this status bit the cooldown line
    // disappears, but the name and the blank line below it stay.
    const_cast<MagicDefine*>(datas::GetMagicData(3796))->magic_status = 0x2000000;
    SetMagicTooltip(control_, 3796, true, -1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"/c#ffff83Bolt/c*", " "}));
    SetMagicTooltip(control_, 4000, false, -1);
    EXPECT_EQ(Lines(), std::vector<std::string>{}) << "no record: an empty tooltip";
}

TEST_F(MagicTooltips, DescriptionMarkersAndReplacement) {
    MagicDefine& m = AddMagic(3800);
    // The time 60 gives %0 as T631[1], and magic_time 5 gives %1 as T632[5]. HP -12 prints as 12
    // and MP 4 as 4, the unset value behind %7 prints nothing, and "%%" and a lone "%" stay as
    // written.
    m.description = "%0|%1|%2|%3|%7|%%|%";
    m.time = 60;
    m.magic_time = 5;
    m.HP = -12;
    m.MP = 4;
    m.replace = 3801;
    MagicDefine& next = AddMagic(3801);
    // The replacement's description is appended with its own values: its %2 reads HP 3, not -12,
    // so the text ends in "%" followed by "+3".
    next.description = "+%2";
    next.HP = 3;
    next.replace = 3800;  // a loop back is read once
    EXPECT_EQ(MagicDescriptionText(m), "T631[1]|T632[5]|12|4||%%|%+3");
}

TEST_F(MagicTooltips, MagicBookSaysWhenItsMagicIsKnown) {
    AddMagic(900);
    ItemDefine& book = f_.AddItemRecord(6040, 18);
    book.name = "Tome";
    book.magic = 900;
    f_.UseTexts({731});
    SetItemTooltipById(control_, nullptr, 6040, false, false, false);
    EXPECT_EQ(Lines().front(), "Tome");
    // The tooltip does not follow the change by itself; it has to be built again before T731 takes
    // the first line.
    own_->SetMagicLearned(900, true);
    SetItemTooltipById(control_, nullptr, 6040, false, false, false);
    EXPECT_EQ(Lines().front(), "T731");
}

TEST_F(MagicTooltips, UsageItemsAndRides) {
    MagicDefine& heal = AddMagic(3810);
    heal.HP = 50;
    heal.description = "Heals";
    // The three records differ only in their id, so whether the magic section appears is decided
    // by the id.
    for (int id : {5042, 5047, 5048}) {
        ItemDefine& r = f_.AddItemRecord(id, 30);
        r.name = "Salve";
        r.flag = 0x40000000;
        r.magic = 3810;
    }
    const struct {
        int id;
        bool magic;
    } usage[] = {{5042, false}, {5047, false}, {5048, true}};
    for (const auto& c : usage) {
        SetItemTooltipById(control_, nullptr, c.id, false, false, false);
        EXPECT_EQ(Has("/c#ffffffT516"), c.magic) << c.id;
        EXPECT_EQ(Has("/c#ffffffHeals/c*"), c.magic) << c.id;
    }

    // A ride's remaining time; none once its time has passed.
    f_.SetWallTime(1000000);
    ItemDefine& ride = f_.AddItemRecord(6030, 24);
    ride.name = "Horse";
    ride.magic = 3810;
    CItem* item = f_.PutItem(f_.stage().ownItems, 70, 31, 6030);
    ASSERT_NE(item, nullptr);
    // 125 seconds after the wall time set above are shown as 2 minutes and 5 seconds.
    item->header.timeLimit = 1000000 + 125;
    BuildItemTooltip(control_, nullptr, item, false, false, false);
    EXPECT_TRUE(Has("T820[2|5]"));
    // The limit is now one second in the past. Matching the prefix "T8" rules out both
    // remaining-time texts registered in SetUp, 819 and 820.
    item->header.timeLimit = 1000000 - 1;
    BuildItemTooltip(control_, nullptr, item, false, false, false);
    for (const std::string& line : Lines()) EXPECT_EQ(line.rfind("T8", 0), std::string::npos) << line;
}

}  // namespace
