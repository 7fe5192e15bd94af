// The vote-draw and totem-investment windows: which rows they list, how a tick or a row click
// changes the choice, what the choice weighs, costs and needs in the bag, the refusals, and the
// requests down to what the local server decodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/data/tables/drop_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/net/request_writer.h"
#include "client/ui/game_controls/check_vote_lists.h"
#include "client/ui/game_controls/exchange_rows.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_tooltip.h"
#include "client/ui_logic/exchange/exchange_window.h"
#include "client/ui_logic/exchange/pick_lists.h"
#include "client/ui_logic/exchange/totem_invest_window.h"
#include "client/ui_logic/exchange/vote_draw_window.h"
#include "tests/client/ui_logic/support/system_lines.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace pick_lists_test {

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::FrameField;
using window_logic_test::WindowLogicHarness;

// The ids ascend in the order herb, stone, sword, ore, which the confirmation's expected id order
// relies on. No record is added for kUnknown here, so it stands for an item the table doesn't
// know.
constexpr int kHerb = 3001, kStone = 3002, kSword = 3003, kOre = 3004, kUnknown = 3999;

// The vote-draw window (its definition id in WND_VT_DLG) with a list of three visible rows, five
// tick controls, the money and the weight bar; its confirmation 13609; the totem window with its
// list, editor and totals, and its confirmation.
const char* kWindowDefinitions = R"(
<window id="39000" class="1" style="1" range="0,0,400,300">
  <child>39001</child><child>39002</child><child>39003</child><child>39004</child><child>39005</child>
  <child>39006</child><child>39010</child><child>39011</child>
</window>
<color id="21001" normal="255,80,80,255"/>
<color id="21005" normal="220,220,200,255"/>
<window id="39001" class="0x300009" style="0x5000001" range="30,20,360,120" cols="1" rows="3" tooltip="39099"/>
<window id="39099" class="10" style="0" range="0,0,10,10" fcolor="21005" lines="1" words="0"/>
<window id="39002" class="5" style="0x100001" range="4,20,16,16" title=""/>
<window id="39003" class="5" style="0x100001" range="4,60,16,16" title=""/>
<window id="39004" class="5" style="0x100001" range="4,100,16,16" title=""/>
<window id="39005" class="5" style="0x100001" range="4,140,16,16" title=""/>
<window id="39006" class="5" style="0x100001" range="4,180,16,16" title=""/>
<window id="39010" class="2" style="1" range="0,230,100,16" title=""/>
<window id="39011" class="7" style="1" range="0,250,300,8"/>
<window id="13609" class="1" style="1" range="20,20,300,200">
  <child>39020</child><child>39021</child><child>39022</child>
</window>
<window id="39020" class="2" style="1" range="0,150,100,16" title=""/>
<window id="39021" class="2" style="1" range="120,150,100,16" title=""/>
<window id="39022" class="0x400009" style="0x5000001" range="0,0,280,140" cols="1" rows="3"/>
<window id="24300" class="1" style="1" range="0,0,420,300">
  <child>24311</child><child>24318</child><child>24319</child><child>24322</child><child>24324</child><child>24325</child>
</window>
<window id="24311" class="0xC09" style="0x5000001" range="8,8,404,120" cols="1" rows="3"/>
<window id="24318" class="3" style="1" range="0,140,60,16"/>
<window id="24319" class="6" style="1" range="70,140,100,12"/>
<window id="24322" class="7" style="1" range="0,170,400,8"/>
<window id="24324" class="2" style="1" range="0,190,150,16" title=""/>
<window id="24325" class="2" style="1" range="200,190,150,16" title=""/>
<window id="24350" class="1" style="1" range="20,20,300,200">
  <child>24352</child><child>24354</child><child>24355</child>
</window>
<window id="24352" class="0xD09" style="0x5000001" range="0,0,280,120" cols="1" rows="3"/>
<window id="24354" class="2" style="1" range="0,130,150,16" title=""/>
<window id="24355" class="2" style="1" range="150,130,150,16" title=""/>
)";

// A Lua chunk of plain assignments. The literals are joined by the compiler, so the space at the
// end of a piece keeps two statements apart. CreateTotemBuildWnd is defined empty, so script calls
// to it do nothing.
const char* kGlobals =
    "WND_VT_DLG = 39000 WND_VT_LIST = 39001 WND_VT_CHECK_START = 39002 WND_VT_MONEY_STATIC = 39010 "
    "WND_VT_CARRYBOUND_STATIC = 39011 WND_VT_CONFIRM_MONEY_STATIC = 39020 WND_VT_CONFIRM_CARRYBOUND_STATIC = 39021 "
    "WND_VT_CONFIRM_LIST = 39022 function CreateTotemBuildWnd(notify) end";

// A vote-draw message: u16 count at 2, then per record five pairs and a 16-bit number.
struct DrawRecord {
    // Item id and amount. Fewer than five pairs leave zeros in the message, and a sixth or later
    // pair is dropped.
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    // Carried through unchanged: the confirm request must send it back with its record.
    uint16_t number = 0;
};
// Builds the bytes by hand, low byte first. A record takes 42 bytes, five pairs of 8 and the
// number of 2, so record r starts at 4 + 42 * r: record 1 at 46, its number at 86.
std::vector<uint8_t> VoteDrawMessage(const std::vector<DrawRecord>& records) {
    std::vector<uint8_t> m(4 + 42 * records.size(), 0);
    m[0] = 437 & 0xFF, m[1] = 437 >> 8;
    m[2] = uint8_t(records.size()), m[3] = uint8_t(records.size() >> 8);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) m[at + i] = uint8_t(v >> (8 * i));
    };
    for (size_t r = 0; r < records.size(); ++r) {
        const size_t at = 4 + 42 * r;
        // The bound of five matters for the layout: a sixth pair would start at at + 40, on top of
        // the record's number and into the next record.
        for (size_t p = 0; p < records[r].pairs.size() && p < 5; ++p) {
            put32(at + 8 * p, records[r].pairs[p].first);
            put32(at + 8 * p + 4, records[r].pairs[p].second);
        }
        // The number follows the fifth pair's place even when fewer pairs are given; 0xBEEF is
        // written as EF BE.
        m[at + 40] = uint8_t(records[r].number), m[at + 41] = uint8_t(records[r].number >> 8);
    }
    return m;
}

// Shared start of the window tests: definitions and globals loaded, an own character in the stage,
// four item records, and a carried weight of 100 out of 1,000. The helpers drive the windows
// through the same script calls and stage calls as the client, and read back rows, system lines
// and sent requests.
class PickLists : public testing::Test {
protected:
    // The window definitions and the id globals come first, because later calls open windows by
    // these ids. The weights set here (herb 2, stone 1, sword 30, ore 1) are what the weight sums
    // in the tests are built from.
    void SetUp() override {
        ASSERT_TRUE(h.LoadWindows(kWindowDefinitions));
        ASSERT_TRUE(h.Run(kGlobals));
        h.UseTexts({421, 758, 1611, 1612, 4291});
        ASSERT_NE(h.EnterOwnCharacter(1001, "Aster"), nullptr);
        h.AddItemRecord(1, 0);
        h.AddItemRecord(kHerb, 10, 3001).weight = 2;
        ItemDefine& stone = h.AddItemRecord(kStone, 27, 3002);  // stacks by 1,000
        stone.weight = 1, stone.flag = 0x10000000;
        h.AddItemRecord(kSword, 10, 3003).weight = 30;
        h.AddItemRecord(kOre, 56, 3004).weight = 1;
        h.PutItem(h.stage().ownItems, 0, 0x100000001, 1, 5000);
        // attribute6 is the weight carried and attribute7 the limit, as the weight bar reads them.
        Mirror().attribute6 = 100, Mirror().attribute7 = 1000;
    }
    // The investment table outlives the fixture object, so it has to be given back here, but only
    // when AddInvestRecord allocated it.
    void TearDown() override {
        if (investTable) kInvestItemTable.store->Release();
    }
    // Returns a reference, so that assignments through it change the stage's own values. The
    // decltype names the member's type without spelling it, and declval is never evaluated.
    decltype(std::declval<CStageProc&>().Attributes().ownMirror)& Mirror() { return h.stage().Attributes().ownMirror; }
    // Allocates the table on the first call only; a later call adds to the same table. The price
    // per unit is kept in exploit and the value per unit in exp, and the record is placed under
    // the item's id, which is how a bag item finds it.
    InvestItemDefine& AddInvestRecord(int itemId, int32_t price, int32_t value) {
        if (!investTable) kInvestItemTable.store->Allocate(size_t(kInvestItemTable.max)), investTable = true;
        auto* record = static_cast<InvestItemDefine*>(kInvestItemTable.store->NewRecord());
        record->exploit = price, record->exp = value;
        kInvestItemTable.store->Place(itemId, record);
        return *record;
    }
    // Looks the handle up in the Lua global at each call, so it follows the window the script side
    // currently knows instead of keeping a pointer.
    CWndBase* VoteDrawWindow() { return h.ui().Wnd().GetWnd(WndHandle(GetLua().GetGlobalInt("WND_VT_DRAW"))); }
    CWndVtDrawList* DrawList() { return dynamic_cast<CWndVtDrawList*>(h.Child(VoteDrawWindow(), 39001)); }
    // The vote-draw window opened and filled as the vote-draw message does.
    void ReceiveDraw(const std::vector<DrawRecord>& records) {
        // The window is opened before the message is applied, since the update fills the list
        // inside it.
        h.stage().OpenVoteDrawDlg();
        const std::vector<uint8_t> message = VoteDrawMessage(records);
        h.stage().UpdateVoteDrawList(message);
    }
    // Does what a press on a tick control does: flips the control's flag, then calls the script
    // function with the control's id. The row is the control's distance from 39002, so 39003 means
    // row 1. A failed ASSERT leaves only this helper, not the calling test.
    void Tick(int control) {
        CWndBase* tick = h.Child(VoteDrawWindow(), control);
        ASSERT_NE(tick, nullptr);
        tick->SetCheckFlag(!tick->GetCheckFlag());
        ASSERT_TRUE(h.Run("game.OnSetVtDrawValue(" + std::to_string(VoteDrawWindow()->handle) + ", true, " +
                          std::to_string(control) + ")"));
    }
    // Reads the ticks from the rows' data, not from the tick controls, so a test can compare the
    // two separately.
    std::vector<int> Ticks() {
        std::vector<int> ticks;
        for (int i = 0; i < DrawList()->GetItemCount(); ++i)
            ticks.push_back(static_cast<const VtDrawRow*>(DrawList()->GetItemData(i))->checked);
        return ticks;
    }
    // Takes the waiting lines away as it reads them, so each check sees only what was written
    // since the one before.
    std::string Lines() { return window_logic_test::TakeSystemLines(); }
    // Returns the requests captured since the last call and clears the capture. When there are
    // some, they must also be accepted by the local server's decoder. EXPECT is used because
    // ASSERT can't stand in a function that returns a value.
    std::vector<std::vector<uint8_t>> Sent(std::string* decoded = nullptr) {
        std::vector<std::vector<uint8_t>> frames = capture.frames();
        capture.clear();
        if (!frames.empty()) EXPECT_TRUE(DecodeWithLocalServer(frames, decoded));
        return frames;
    }

    // Declared before the harness, so it is constructed first and destroyed last, and covers the
    // harness's whole life.
    stage_test::RequestCapture capture;
    WindowLogicHarness h;
    // Whether this test allocated the investment table; TearDown releases it by this flag.
    bool investTable = false;
};

TEST_F(PickLists, TheVoteDrawListHoldsOneUntickedRowPerRecordAndATickBelowTheLastRowChangesNothing) {
    ReceiveDraw({{{{kHerb, 2}}, 1}, {{{kSword, 1}}, 2}});
    CWndBase* window = VoteDrawWindow();
    ASSERT_NE(window, nullptr);
    // The definition puts the window at 0, so 120 comes from the opening call.
    EXPECT_EQ(window->left, 120);
    ASSERT_NE(DrawList(), nullptr);
    EXPECT_EQ(Ticks(), (std::vector<int>{0, 0}));
    EXPECT_EQ(DrawList()->GetSelIndex(), -1);
    // The ticks of the two rows show; the third visible row has none, nor do 39005 and 39006.
    EXPECT_TRUE(h.Shown(h.Child(window, 39002)) && h.Shown(h.Child(window, 39003)));
    EXPECT_FALSE(h.Shown(h.Child(window, 39004)) || h.Shown(h.Child(window, 39005)));
    // Control 39004 stands for row 2, a visible place with no record behind it: the list has only
    // rows 0 and 1.
    Tick(39004);
    Tick(39006);  // past the three visible rows
    EXPECT_EQ(Ticks(), (std::vector<int>{0, 0}));
    // A tick on a real row also selects it, which the call without a tick control below depends
    // on.
    Tick(39003);
    EXPECT_EQ(Ticks(), (std::vector<int>{0, 1}));
    EXPECT_EQ(DrawList()->GetSelIndex(), 1);
    // 100 carried + the sword's 30 is within 1,000.
    auto* bar = dynamic_cast<CWndProgress*>(h.Child(window, 39011));
    EXPECT_EQ(bar->value, 130u);
    EXPECT_EQ(bar->fgColors, h.ui().Wnd().GetColorSet(CWndVtDrawList::kFitColour));
    // Without a tick control the selected row's tick flips, and the control follows it.
    ASSERT_TRUE(h.Run("game.OnSetVtDrawValue(" + std::to_string(window->handle) + ", false, 0)"));
    EXPECT_EQ(Ticks(), (std::vector<int>{0, 0}));
    EXPECT_FALSE(h.Child(window, 39003)->GetCheckFlag());
    // Leaves room for 10 only, so ticking the sword again goes over the limit: 990 + 30 = 1,020.
    Mirror().attribute6 = 990;
    Tick(39003);
    EXPECT_EQ(bar->value, 1000u);  // 1,020 shown at the bar's end, in the warning colour
    EXPECT_EQ(bar->fgColors, h.ui().Wnd().GetColorSet(CWndVtDrawList::kOverColour));
}

// A prize picture under the pointer shows that item's tooltip, made anew each time and placed
// beside the pointer; off the pictures the list's own text is emptied.
TEST_F(PickLists, ThePrizePictureUnderThePointerShowsItsItemsTooltip) {
    // The lookup hands out const records; the cast reaches the record that SetUp added, to give it
    // a name the tooltip can be recognised by.
    ItemDefine& herb = const_cast<ItemDefine&>(*datas::GetItemData(kHerb));
    herb.name = "Sage";
    ItemDefine& sword = const_cast<ItemDefine&>(*datas::GetItemData(kSword));
    sword.name = "Blade";
    ReceiveDraw({{{{kHerb, 2}, {kSword, 1}}, 1}});
    CWndVtDrawList* list = DrawList();
    ASSERT_NE(list, nullptr);
    list->OpenTooltip();
    auto* row = static_cast<VtDrawRow*>(list->GetItemData(0));
    // The hit test works from the row's stored position, which is set by hand here in place of a
    // drawing pass.
    row->x = list->left + 4, row->y = list->top + 2;  // the first row as drawn
    list->SetCurrent(0);
    // Fetches the tooltip through the list's handle at each call, because a new tooltip window
    // replaces the old one. Without a tooltip it returns an empty string, and then the search for
    // a name fails.
    auto lines = [&] {
        auto* tip = dynamic_cast<CWndTooltip*>(h.ui().Wnd().GetWnd(list->tooltipHandles[0]));
        std::string out;
        if (!tip) return out;
        for (const MultiStaticLine& line : tip->lines) out += std::string(line.text) + "|";
        return out;
    };
    list->HitTest(row->x + 5, row->y + 5, 0, 0);
    // Pictures count from 1 here, as 0 means that none is under the pointer.
    EXPECT_EQ(list->hoveringItem, 1);
    EXPECT_NE(lines().find("Sage"), std::string::npos) << lines();
    // The second picture begins 36 pixels after the first, so this point lies 10 pixels inside it.
    list->HitTest(row->x + 36 + 10, row->y + 5, 0, 0);
    EXPECT_NE(lines().find("Blade"), std::string::npos) << lines();
    EXPECT_EQ(lines().find("Sage"), std::string::npos) << lines();
    // Off the pictures: no item, the text emptied.
    list->HitTest(row->x + 150, row->y + 5, 0, 0);
    EXPECT_EQ(list->hoveringItem, 0);
    EXPECT_STREQ(list->tooltipText, "");
}

// Every refusal of a draw, and what passes: the ticked rows' pairs against free slots and the
// weight the character may still carry.
TEST(VoteDrawCheck, RefusalsAndSums) {
    WindowLogicHarness h;
    h.AddItemRecord(kHerb, 10).weight = 2;
    ItemDefine& stone = h.AddItemRecord(kStone, 27);
    stone.weight = 1, stone.flag = 0x10000000;
    h.AddItemRecord(kSword, 10).weight = 30;
    // Weights as large as the table's field holds: the sums stop at the largest weight.
    h.AddItemRecord(kOre, 10).weight = INT32_MAX;
    // Builds a ticked row. The pairs are written without a bounds check, so a case must not give
    // more than a row's items can hold.
    auto row = [](std::vector<std::pair<int32_t, int32_t>> pairs) {
        VtDrawRow r;
        for (size_t i = 0; i < pairs.size(); ++i) r.items[i] = {pairs[i].first, pairs[i].second};
        r.checked = 1;
        return r;
    };
    struct Case {
        const char* what;
        std::vector<VtDrawRow> rows;
        int64_t freeSlots, weight, maximum;
        // 0 when the draw passes, otherwise the text id of the refusal. The needs after it are
        // compared only for a draw that passes.
        int refusal;
        int64_t needWeight, needSlots;
    };
    // The limit itself is allowed: two swords weigh 60, so 40 carried makes exactly 100 and
    // passes, while 41 makes 101. One missing record refuses the whole draw. Three ore pairs are
    // needed to pass 64 bits: one weighs 2^62 - 2^32 + 1, and two still fit just below 2^63. The
    // maximum of INT64_MAX - 1 lets a sum stopped at INT64_MAX still count as too heavy.
    const Case cases[] = {
        {"no row", {}, 10, 0, 100, kDrawNothingText, 0, 0},
        {"only empty pairs", {row({{0, 5}, {kHerb, 0}})}, 10, 0, 100, kDrawNothingText, 0, 0},
        {"an item without a record", {row({{kHerb, 1}, {kUnknown, 1}})}, 10, 0, 100, kDrawUnknownItemText, 0, 0},
        {"one over the weight", {row({{kSword, 2}})}, 10, 41, 100, kDrawTooHeavyText, 0, 0},
        {"exactly the weight", {row({{kSword, 2}})}, 10, 40, 100, 0, 60, 2},
        {"one slot short", {row({{kSword, 2}, {kHerb, 1}})}, 2, 0, 1000, kDrawNoSlotsText, 0, 0},
        // 2,500 stones stack by 1,000 into three slots.
        {"a stack over three slots", {row({{kStone, 2500}})}, 3, 0, 10000, 0, 2500, 3},
        {"the stack one slot short", {row({{kStone, 2001}})}, 2, 0, 10000, kDrawNoSlotsText, 0, 0},
        {"weights past 64 bits", {row({{kOre, INT32_MAX}, {kOre, INT32_MAX}, {kOre, INT32_MAX}})}, 10, 0, INT64_MAX - 1, kDrawTooHeavyText, 0, 0},
        {"a carried weight at the limit", {row({{kHerb, 1}})}, 10, INT64_MAX - 1, INT64_MAX - 1, kDrawTooHeavyText, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<const VtDrawRow*> ticked;
        for (const VtDrawRow& r : c.rows) ticked.push_back(&r);
        const VoteDrawNeed need = CheckVoteDraw(ticked, c.freeSlots, c.weight, c.maximum);
        EXPECT_EQ(need.refusal, c.refusal) << c.what;
        // A refused draw reports no needs worth comparing, so only the refusal is checked.
        if (c.refusal) continue;
        EXPECT_EQ(need.weight, c.needWeight) << c.what;
        EXPECT_EQ(need.slots, c.needSlots) << c.what;
    }
}

// Follows one draw through its stages: refused with nothing ticked, refused for lack of slots,
// confirmed, then sent. The confirmation adds equal items together, but the request keeps the rows
// as they were received.
TEST_F(PickLists, TheDrawIsCheckedThenConfirmedWithEqualItemsSummedInIdOrderAndSent) {
    // The fourth record is never ticked, so its ore must appear neither in the confirmation nor in
    // the request.
    ReceiveDraw({{{{kSword, 1}, {kHerb, 2}}, 7}, {{{kHerb, 3}}, 8}, {{{kStone, 5}, {kHerb, 1}}, 0xBEEF}, {{{kOre, 1}}, 4}});
    const std::string window = std::to_string(VoteDrawWindow()->handle);
    ASSERT_TRUE(h.Run("game.OnVtDrawListItem(" + window + ")"));
    EXPECT_EQ(Lines(), WindowLogicHarness::FixtureText(kDrawNothingText) + "|");
    for (int control : {39002, 39003, 39004}) Tick(control);
    // The bag is full but for one slot: the three rows need four.
    for (int slot = 21; slot <= 59; ++slot) h.PutItem(h.stage().ownItems, slot, 0x200000000 + slot, kOre, 1);
    ASSERT_TRUE(h.Run("game.OnVtDrawListItem(" + window + ")"));
    EXPECT_EQ(Lines(), WindowLogicHarness::FixtureText(kDrawNoSlotsText) + "|");
    // Frees ten more slots, so the same ticks now pass the check that just refused them.
    for (int slot = 21; slot <= 30; ++slot) h.stage().ownItems.DeleteSlot(slot);
    ASSERT_TRUE(h.Run("game.OnVtDrawListItem(" + window + ")"));
    EXPECT_EQ(Lines(), "");
    CWndBase* confirm = h.ui().Wnd().GetWnd(WndHandle(GetLua().GetGlobalInt("WND_VT_CONFIRM")));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->parentHandle, VoteDrawWindow()->handle);
    EXPECT_EQ(h.ControlText(h.Child(confirm, 39020)), "0");
    EXPECT_EQ(h.ControlText(h.Child(confirm, 39021)), "47");  // 30 + 2 x 6 + 5
    auto* items = dynamic_cast<CWndList*>(h.Child(confirm, 39022));
    std::vector<std::string> rows;
    for (int i = 0; i < items->GetItemCount(); ++i) {
        const auto* r = static_cast<const VtDrawCRow*>(items->GetItemData(i));
        rows.push_back(std::to_string(r->itemId) + ":" + std::to_string(r->value) + ":" + std::to_string(r->count));
    }
    // The herbs of three rows become one entry, 2 + 3 + 1 = 6, and the entries go by item id, not
    // by the order of the rows.
    EXPECT_EQ(rows, (std::vector<std::string>{"3001:1:6", "3002:1:5", "3003:1:1"}));
    // A second check opens no second confirmation.
    ASSERT_TRUE(h.Run("game.OnVtDrawListItem(" + window + ")"));
    EXPECT_EQ(h.ui().Wnd().GetWnd(WndHandle(GetLua().GetGlobalInt("WND_VT_CONFIRM"))), confirm);

    ASSERT_TRUE(h.Run("game.OnVtDrawConfirm(" + std::to_string(confirm->handle) + ")"));
    const auto frames = Sent();
    ASSERT_EQ(frames.size(), 1u);
    const std::vector<uint8_t>& f = frames[0];
    // A length word of 2 bytes, then the message id and the row count with 2 bytes each, then 42
    // bytes per row: 132 in all. The length word doesn't count itself, so it holds 130.
    ASSERT_EQ(f.size(), 2u + 4 + 3 * 42);
    EXPECT_EQ(FrameField(f, 0, 2), 4u + 3 * 42);
    EXPECT_EQ(FrameField(f, 2, 2), 369u);
    EXPECT_EQ(FrameField(f, 4, 2), 3u);
    // Ten 32-bit values per row, id and amount in turn with zeros for empty pairs, then the row's
    // 16-bit number. In the frame row r starts at 6 + 42 * r, so the last row starts at 90 and its
    // number lies at 130.
    const uint64_t expected[3][11] = {{kSword, 1, kHerb, 2, 0, 0, 0, 0, 0, 0, 7},
                                      {kHerb, 3, 0, 0, 0, 0, 0, 0, 0, 0, 8},
                                      {kStone, 5, kHerb, 1, 0, 0, 0, 0, 0, 0, 0xBEEF}};
    for (size_t r = 0; r < 3; ++r) {
        for (size_t k = 0; k < 10; ++k) EXPECT_EQ(FrameField(f, 6 + 42 * r + 4 * k, 4), expected[r][k]) << r << "," << k;
        EXPECT_EQ(FrameField(f, 6 + 42 * r + 40, 2), expected[r][10]) << r;
    }
}

// 2,000 rows would need 4 + 84,000 bytes, more than a 16-bit length can tell. The request must
// then be refused whole, with false returned and nothing sent, not cut short.
TEST(VoteDrawRequest, ARowCountWhoseBodyOverrunsTheLengthWordIsNotSent) {
    WindowLogicHarness h;
    stage_test::RequestCapture capture;
    std::vector<VtDrawRow> rows(2000);
    std::vector<const VtDrawRow*> ticked;
    // The pointers refer into rows, which therefore must not grow or shrink afterwards; only
    // ticked is resized below.
    for (VtDrawRow& r : rows) r.items[0] = {kHerb, 1}, ticked.push_back(&r);
    EXPECT_FALSE(SendVoteDrawConfirm(ticked));
    EXPECT_TRUE(capture.frames().empty());
    // The largest count that fits is sent whole.
    const size_t fits = size_t(MaxRequestBody() - 4) / 42;
    ticked.resize(fits);
    EXPECT_TRUE(SendVoteDrawConfirm(ticked));
    ASSERT_EQ(capture.frames().size(), 1u);
    EXPECT_EQ(capture.frames()[0].size(), 2 + 4 + 42 * fits);
    EXPECT_TRUE(DecodeWithLocalServer(capture.frames()));
}

// Bag amounts are counted in units of 200 items, rounded down: 200,000 ore make 1,000 units, 450
// herbs make 2 and 199 make none. The test then chooses amounts by scroll bar and by row click,
// and follows the totals into the confirmation and the request.
TEST_F(PickLists, TheTotemListTakesBagItemsOfWholeUnitsAndTotalsLargePricesExactly) {
    AddInvestRecord(kOre, 3000000, 7);
    AddInvestRecord(kHerb, 5, 1);
    h.PutItem(h.stage().ownItems, 20, 0x100000020, kOre, 200000);  // 1,000 units
    h.PutItem(h.stage().ownItems, 21, 0x100000021, kHerb, 199);     // not one unit
    h.PutItem(h.stage().ownItems, 75, 0x100000075, kHerb, 450);     // two units
    h.PutItem(h.stage().ownItems, 22, 0x100000022, kSword, 5000);   // no investment record
    CWndBase* totem = h.Open(24300, "WND_BUILDTOTEM");
    ASSERT_NE(totem, nullptr);
    // Kept because confirming closes the window and leaves the totem pointer dangling; the last
    // check asks by handle instead.
    const WndHandle totemHandle = totem->handle;
    ASSERT_TRUE(h.Run("game.toteminvestwnd()"));
    auto* list = dynamic_cast<CWndSaleRowList*>(h.Child(totem, 24311));
    // The 199 herbs and the swords are left out; the rows that remain follow the bag's slots, 20
    // before 75.
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->RowAt(0)->itemId, kOre);
    EXPECT_EQ(list->RowAt(0)->count, 1000);
    EXPECT_EQ(list->RowAt(1)->itemId, kHerb);
    EXPECT_EQ(list->RowAt(1)->count, 2);
    // The refill shows the first row unchanged; nothing is chosen yet.
    EXPECT_EQ(h.ControlText(h.Child(totem, 24318)), "0");
    EXPECT_EQ(dynamic_cast<CWndScroll*>(h.Child(totem, 24319))->GetMax(), 1000);
    const std::string handle = std::to_string(totem->handle);
    // With no amount chosen the request is refused with text 421, and no confirmation is opened.
    ASSERT_TRUE(h.Run("game.toteminvest(" + handle + ")"));
    EXPECT_EQ(Lines(), WindowLogicHarness::FixtureText(421) + "|");
    // The scroll bar takes the whole 1,000 units: 3,000,000 x 1,000 does not fit 32 bits.
    dynamic_cast<CWndScroll*>(h.Child(totem, 24319))->SetPos(1000, true);
    // With false the amount comes from the scroll bar and goes to the selected row; with true the
    // call acts as a click on the row.
    ASSERT_TRUE(h.Run("game.setinvestvalue(" + handle + ", false)"));
    EXPECT_EQ(h.ControlText(h.Child(totem, 24318)), "1000");
    EXPECT_EQ(h.ControlText(h.Child(totem, 24324)), "3000000000");
    EXPECT_EQ(h.ControlText(h.Child(totem, 24325)), "7000");
    // A row click toggles an amount of 0 or 1; a larger amount stays.
    list->SetSel(1, true, true);
    ASSERT_TRUE(h.Run("game.setinvestvalue(" + handle + ", true)"));
    EXPECT_EQ(list->RowAt(1)->quantity, 1);
    ASSERT_TRUE(h.Run("game.setinvestvalue(" + handle + ", true)"));
    EXPECT_EQ(list->RowAt(1)->quantity, 0);
    ASSERT_TRUE(h.Run("game.setinvestvalue(" + handle + ", true)"));
    // Both rows count in the total: 3,000,000 x 1,000 + 5 x 1.
    EXPECT_EQ(h.ControlText(h.Child(totem, 24324)), "3000000005");
    list->SetSel(0, true, true);
    ASSERT_TRUE(h.Run("game.setinvestvalue(" + handle + ", true)"));
    EXPECT_EQ(list->RowAt(0)->quantity, 1000);

    ASSERT_TRUE(h.Run("game.toteminvest(" + handle + ")"));
    CWndBase* confirm = h.ui().Wnd().FindChild(totem->handle, 24350);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(h.ControlText(h.Child(confirm, 24354)), "3000000005");
    // 7 x 1,000 for the ore and 1 x 1 for the herbs.
    EXPECT_EQ(h.ControlText(h.Child(confirm, 24355)), "7001");
    EXPECT_EQ(dynamic_cast<CWndSaleRowList*>(h.Child(confirm, 24352))->GetItemCount(), 2);
    ASSERT_TRUE(h.Run("game.toteminvestconfirm(" + std::to_string(confirm->handle) + ")"));
    const auto frames = Sent();
    ASSERT_EQ(frames.size(), 1u);
    const std::vector<uint8_t>& f = frames[0];
    // The length word, then a 2-byte message id and a 4-byte row count, then 12 bytes per row: the
    // item's 64-bit key and a 32-bit amount, 32 bytes in all.
    ASSERT_EQ(f.size(), 2u + 6 + 2 * 12);
    EXPECT_EQ(FrameField(f, 2, 2), 303u);
    EXPECT_EQ(FrameField(f, 4, 4), 2u);
    EXPECT_EQ(FrameField(f, 8, 8), 0x100000020u);
    // The amount is sent in units, 1,000, not as the 200,000 items in the bag.
    EXPECT_EQ(FrameField(f, 16, 4), 1000u);
    EXPECT_EQ(FrameField(f, 20, 8), 0x100000075u);
    EXPECT_EQ(FrameField(f, 28, 4), 1u);
    EXPECT_EQ(h.ui().Wnd().GetWnd(totemHandle), nullptr);
}

// The exchange table of one test: ids 1 to 7 ({group, sort}); id 8 is missing, so id 9 is never
// read.
std::vector<ExchangeDefine> exchangeFixture;
// Stands in for the table lookup. It is a plain function so that its address can be passed to
// ExchangeRowOrder, which is why the records live in a variable outside the test. Id n is element
// n - 1, and an id outside the vector gives null.
const ExchangeDefine* FixtureExchange(int id) {
    // Null although the vector has an eighth element: this is the gap at which reading the table
    // ends.
    if (id == 8) return nullptr;
    return id >= 1 && size_t(id) <= exchangeFixture.size() ? &exchangeFixture[size_t(id - 1)] : nullptr;
}

TEST(ExchangeRows, SortedRecordsFirstUnsortedAfterThemInTableOrderAndALaterEqualKeyReplaces) {
    // The last record is of group 5 with sort 1, so it would lead the group's order if reading
    // went on past the gap at id 8.
    const std::pair<int, int> records[] = {{5, 0}, {5, 30}, {6, 1}, {5, 20}, {5, 0}, {5, 30}, {5, 9999}, {0, 0}, {5, 1}};
    exchangeFixture.clear();
    for (const auto& [group, sort] : records) {
        ExchangeDefine e{};
        e.group = group, e.sort = sort;
        exchangeFixture.push_back(e);
    }
    // Id 2 (sort 30) is replaced by id 6 (sort 30); ids 1 and 5 (sort 0) follow sort 9,999 in
    // table order; id 3 is of another group; id 9 lies past the missing id 8.
    EXPECT_EQ(ExchangeRowOrder(5, &FixtureExchange), (std::vector<int32_t>{4, 6, 7, 1, 5}));
    EXPECT_EQ(ExchangeRowOrder(6, &FixtureExchange), (std::vector<int32_t>{3}));
    // A group that no record belongs to gives an empty order.
    EXPECT_TRUE(ExchangeRowOrder(7, &FixtureExchange).empty());
}

}  // namespace pick_lists_test
