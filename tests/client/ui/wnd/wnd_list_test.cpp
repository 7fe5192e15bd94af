// The list control: definition values and layout, the scroll range, records that keep their
// address, cell texts, the selection rules, mouse and key input with their events, expanding
// and collapsing, the geometry of every layout (points to rows and rows to rectangles, least
// scrolling) and every index-taking operation with indices out of range.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_bound_value.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "tests/client/ui/harness/ui_harness.h"

using ui_harness::UiHarness;

namespace {

// A list (id 101) at (10, 10), 120 x 100, with a vertical scroll bar child (102) beside it.
std::string ListOpsXml(uint32_t style, int cols, int rows, int gapx, int gapy, bool withBar,
                       const std::string& extra = "") {
    // extra goes into the tag as it stands, so it must hold whole attributes such as fcolor='0'.
    std::string xml = "<root><window id='101' class='9' style='" + std::to_string(style) +
                      "' range='10,10,120,100' cols='" + std::to_string(cols) + "' rows='" + std::to_string(rows) +
                      "' gapx='" + std::to_string(gapx) + "' gapy='" + std::to_string(gapy) + "' " + extra + " " +
                      UiHarness::LogHandlers() + ">";
    // Window 102 is defined in either case. What gives the list its scroll bar is this child
    // entry, so leaving it out tests a list without one.
    if (withBar) xml += "<child>102</child>";
    xml += "</window>";
    xml += "<window id='102' class='6' style='0x10001' range='120,0,10,100' uicon='1' dicon='2' ticon='3'"
           " urange='0,0,10,10' drange='0,90,10,10' trange='0,10,10,80'/></root>";
    return xml;
}

// The receiver of the list's events in C++: the event, the row and the record the event value
// names, resolved while the event is delivered.
struct ListOpsNotify : IWndNotify {
    struct Seen {
        int event;
        int row;
        ListItem* item;
    };
    // p1 arrives unsigned, so the cast turns the "no row" value back into -1. The token in p2 is
    // turned into a record here because the tests compare it with GetItem() later. A sender that
    // is not a list gives a null record.
    int OnNotify(CWndBase* wnd, int event, int, uint32_t p1, uint32_t p2) override {
        auto* list = dynamic_cast<CWndList*>(wnd);
        seen.push_back({event, static_cast<int>(p1), list ? list->RecordOfToken(p2) : nullptr});
        return 1;
    }
    std::vector<Seen> seen;
};

class ListOpsTest : public ::testing::Test {
protected:
    // Returns null when the XML does not load or window 101 is not a list, so callers assert on
    // the result before using it. A test may call this several times. Each call replaces the
    // harness, and a list pointer from an earlier call must not be used afterwards. notify_ is not
    // cleared here.
    CWndList* Open(uint32_t style, int cols, int rows, int gapx = 0, int gapy = 0, bool withBar = true,
                   const std::string& extra = "") {
        // The 200 x 140 screen leaves room around the list, which covers x 10 to 129 and y 10 to
        // 109, so tests can also point at places outside it.
        h_ = std::make_unique<UiHarness>(200, 140);
        h_->StartEventLog();
        if (!h_->LoadXml("list.xml", ListOpsXml(style, cols, rows, gapx, gapy, withBar, extra))) return nullptr;
        return dynamic_cast<CWndList*>(h_->Wnd().CreateWnd(101, 0, 0, &notify_));
    }
    // Rows are named from r0 again on every call, so a second call repeats names. A failed
    // ASSERT_TRUE leaves just this helper, and the calling test runs on.
    static void AddRows(CWndList* list, int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(list->AddItem(kListItemText, ("r" + std::to_string(i)).c_str(), 0));
    }
    static std::string Texts(const CWndList* list) {
        std::string out;
        for (int i = 0; i < list->GetItemCount(); ++i) out += (i ? " " : "") + std::string(list->GetItemText(i));
        return out;
    }
    // The logged events of one kind, "name:p1" joined.
    std::string Logged(const std::string& prefix = "") {
        // Despite its name, prefix is compared with the whole event name; an empty one takes all
        // events. p1 is printed as a signed number, so the event for "no row" reads
        // "OnListSelChange:-1".
        std::string out;
        for (const ui_harness::LoggedEvent& e : h_->Events())
            if (prefix.empty() || e.name == prefix)
                out += (out.empty() ? "" : " ") + e.name + ":" + std::to_string(static_cast<int32_t>(e.p1));
        return out;
    }
    std::unique_ptr<UiHarness> h_;
    ListOpsNotify notify_;
};

TEST_F(ListOpsTest, FactoryMakesTheListWithItsValuesScrollBarAndCells) {
    CWndList* list = Open(0x1 | kListStyleGridLines, 4, 5, 2, 1);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsKind(kWndKindList));
    EXPECT_EQ(list->cols, 4);
    EXPECT_EQ(list->rows, 5);
    EXPECT_NE(list->ScrollBar(), nullptr);
    // The page size matters to the scroll tests below: the highest position is max - page + 1.
    EXPECT_EQ(list->ScrollBar()->GetPage(), 5) << "a grid by lines pages by its lines";
    // (120 - 3 x 2) / 4 = 28 wide, (100 - 4) / 5 = 19 high; the spare 2 and 1 pixels centre.
    EXPECT_EQ(list->cellWidth, 28);
    EXPECT_EQ(list->cellHeight, 19);
    // 4 cells of 28 and 3 gaps of 2 make 118, and half of the 2 spare pixels gives workX 1. In
    // height, 5 x 19 + 4 x 1 = 99, and half of the 1 spare pixel rounds down to workY 0.
    EXPECT_EQ(list->workWidth, 118);
    EXPECT_EQ(list->workX, 1);
    EXPECT_EQ(list->workHeight, 99);
    EXPECT_EQ(list->workY, 0);
    // -1 stands for "no row" in all three indices, since 0 is a valid row.
    EXPECT_EQ(list->current, -1);
    EXPECT_EQ(list->pressed, -1);
    EXPECT_EQ(list->selected, -1);
    EXPECT_EQ(list->multiplier, 1);
    EXPECT_EQ(list->divisor, 1);

    // This second Open destroys the first harness, so list is not used from here on.
    CWndList* multi = Open(0x1 | kListStyleMultiColumn, 3, 4, 5, 0);
    ASSERT_NE(multi, nullptr);
    // Just the gaps between columns are taken off: (120 - 2 x 5) / 3 = 36, rounded down.
    // columnGaps still has an entry for the last column.
    EXPECT_EQ(multi->columnWidths, (std::vector<uint16_t>{36, 36, 36}));
    EXPECT_EQ(multi->columnGaps, (std::vector<uint16_t>{5, 5, 5}));
    EXPECT_EQ(multi->workWidth, 120) << "multi-column rows keep the work range";
    EXPECT_EQ(multi->ScrollBar()->GetPage(), 4) << "and page by their visible rows";
}

// A count of zero would leave nothing to divide the list by, and a huge one would make the layout
// numbers run away, so cols and rows are brought into 1 to kMaxLines.
TEST_F(ListOpsTest, RowsAndColsOfZeroOrHugeAreClamped) {
    CWndList* list = Open(0x1 | kListStyleGridColumns, 0, 60000);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->cols, 1);
    EXPECT_EQ(list->rows, CWndList::kMaxLines);
    EXPECT_EQ(list->cellHeight, 0);
    AddRows(list, 3);
    // The point is inside the list, but cells of height 0 cannot hold a point. The hit test has to
    // answer "no row" without dividing by that height.
    EXPECT_EQ(list->ItemFromPoint(20, 20), -1);
}

// With cols clamped, a row takes 1024 records: its own and 1023 sub-items. Four rows fill the
// first 4096 records and the fifth needs another block. Narrower lists grow by 64 rows at a time,
// as the test of the 65th row shows.
TEST_F(ListOpsTest, AWideMultiColumnListTakesItsRecordsInBlocksOf4096) {
    CWndList* list = Open(0x1 | kListStyleMultiColumn, 5000, 2);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->cols, CWndList::kMaxLines);
    AddRows(list, 4);
    EXPECT_EQ(list->poolSize, 4096);
    AddRows(list, 1);
    EXPECT_EQ(list->poolSize, 8192);
    EXPECT_EQ(list->GetSubItemCount(4), 1023);
    // The fifth row comes from the second AddRows call, which starts its names at r0 again.
    EXPECT_STREQ(list->GetItemText(4), "r0");
}

TEST_F(ListOpsTest, ScrollRangeFollowsTheLinesOfEachLayout) {
    struct Case {
        uint32_t style;
        int cols, rows, count, max;
    };
    // max is the index of the last line, not the number of lines. Ten multi-column rows give 9.
    // Ten items in lines of 4 fill 3 lines and give 2; in columns of 3 they fill 4 and give 3.
    // Style 0 counts like the column grid: 7 items in columns of 3 fill 3 and give 2. An empty
    // list gives 0, not -1.
    const Case cases[] = {
        {kListStyleMultiColumn, 3, 4, 10, 9}, {kListStyleGridLines, 4, 2, 10, 2},
        {kListStyleGridColumns, 4, 3, 10, 3}, {0, 4, 3, 7, 2},
        {kListStyleGridLines, 4, 2, 0, 0},
    };
    for (const Case& c : cases) {
        CWndList* list = Open(0x1 | c.style, c.cols, c.rows);
        ASSERT_NE(list, nullptr);
        AddRows(list, c.count);
        EXPECT_EQ(list->ScrollBar()->GetMax(), c.max) << std::hex << c.style;
        EXPECT_EQ(list->ScrollBar()->GetMin(), 0);
    }
}

TEST_F(ListOpsTest, WithoutScrollBarTheFirstRowsDrawAndThePositionIsZero) {
    CWndList* list = Open(0x1 | kListStyleMultiColumn, 1, 3, 0, 0, false, "fcolor='0'");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ScrollBar(), nullptr);
    AddRows(list, 6);
    // There is no bar to hold a position, so both calls must leave the list at 0 even though row 5
    // is outside the three visible rows.
    list->SetScrollPos(4);
    list->EnsureVisible(5);
    EXPECT_EQ(list->GetScrollPos(), 0);
    EXPECT_EQ(list->GetFirstVisible(), 0);
    // The log is cleared first so that it holds the drawing of this one frame.
    h_->Log().Clear();
    h_->Frame();
    std::string drawn;
    // rfind with position 0 tests whether the line starts with "rich text". What is kept starts at
    // the first quote, which drops the part of the line before the text.
    for (const std::string& line : h_->Log().Lines())
        if (line.rfind("rich text", 0) == 0) drawn += line.substr(line.find('"')) + " ";
    EXPECT_EQ(drawn, "\"r0\" layer 4000 \"r1\" layer 4000 \"r2\" layer 4000 ");
}

TEST_F(ListOpsTest, The65thRowKeepsEveryRecordChainTextAndIcon) {
    CWndList* list = Open(0x1 | kListStyleMultiColumn, 3, 4);
    ASSERT_NE(list, nullptr);
    std::vector<ListItem*> records;
    // The values are never read. The test needs 70 different addresses to tell the item data of
    // the rows apart.
    int data[70];
    for (int i = 0; i < 70; ++i) {
        ASSERT_TRUE(list->AddItem(kListItemText, ("row" + std::to_string(i)).c_str(), i % 3));
        ASSERT_TRUE(list->SetSubItem(i, 1, kListItemNumber, i * 10, 0));
        list->SetItemData(i, &data[i]);
        // The pointers are collected while the pool is still growing. If growth moved the records,
        // the comparison below would fail for rows added before the second block.
        records.push_back(list->GetItem(i));
        // The 64th row uses up the first block exactly: 64 rows x 3 columns = 192 records. The
        // next row makes the pool grow.
        if (i == 63) {
            EXPECT_EQ(list->poolSize, 64 * 3);
        }
    }
    EXPECT_EQ(list->poolSize, 2 * 64 * 3);
    for (int i = 0; i < 70; ++i) {
        EXPECT_EQ(list->GetItem(i), records[static_cast<size_t>(i)]) << "the address stays";
        EXPECT_STREQ(list->GetItemText(i), ("row" + std::to_string(i)).c_str());
        // A row of 3 columns has 2 sub-items, as the first column is the row's own record.
        EXPECT_EQ(list->GetSubItemCount(i), 2);
        // The number was written with SetSubItem and is read with GetChildItem: in a multi-column
        // list both reach the same records with the same index.
        EXPECT_EQ(list->GetChildItem(i, 1)->word, static_cast<uint32_t>(i * 10));
        EXPECT_EQ(list->GetItemData(i), &data[i]);
        // The list adds the in-use flag itself. The number flag of the second sub-item must not
        // show up in the row's own record.
        EXPECT_EQ(list->GetItem(i)->flags, kListItemText | kListItemInUse);
    }
}

TEST_F(ListOpsTest, CellTextsShowPercentUnchangedNumbersScaledAndBoundValues) {
    CWndList* list = Open(0x1 | kListStyleGridLines, 1, 4);
    ASSERT_NE(list, nullptr);
    // Numbers are shown as value x 3 / 2 in whole numbers, so 5 becomes 7, 8 becomes 12 and -4
    // becomes -6.
    list->multiplier = 3;
    list->divisor = 2;
    ASSERT_TRUE(list->AddItem(kListItemText, "50% off %s %d", 0));
    ASSERT_TRUE(list->AddItem(kListItemNumber, 5, 0));
    int32_t live = 8;
    WndBoundNumber liveRecord = WndBoundNumber::Of(&live);
    // The cell stores a token, not an address. The token leads to liveRecord, which leads to live,
    // so a later change of live shows without another call to the list.
    const uint32_t numberToken = GetScriptRefs().Issue(&liveRecord, ScriptRefKind::BoundNumber, ScriptRefLife::Owned);
    ASSERT_TRUE(list->AddItem(kListItemNumber | kListItemByRef, numberToken, 0));
    std::string longText(300, 'x');
    // The record refers to longText's characters without copying them, so longText must stay
    // unchanged for as long as the token is used.
    WndBoundText textRecord{longText.c_str()};
    const uint32_t textToken = GetScriptRefs().Issue(&textRecord, ScriptRefKind::BoundValue, ScriptRefLife::Owned);
    ASSERT_TRUE(list->AddItem(kListItemText | kListItemByRef, textToken, 0));
    char out[128];
    // The text holds format marks on purpose: if it were used as a format string, %s and %d would
    // read arguments that do not exist.
    list->CellText(list->GetItem(0), out, sizeof out);
    EXPECT_STREQ(out, "50% off %s %d");
    list->CellText(list->GetItem(1), out, sizeof out);
    EXPECT_STREQ(out, "7");
    list->CellText(list->GetItem(2), out, sizeof out);
    EXPECT_STREQ(out, "12");
    live = -4;
    list->CellText(list->GetItem(2), out, sizeof out);
    EXPECT_STREQ(out, "-6") << "read at every draw";
    list->CellText(list->GetItem(3), out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(127, 'x')) << "cut to the buffer";
    EXPECT_STREQ(list->GetItemText(3), "") << "no address in the text area";
    const char named[] = "named text";
    const uint32_t namedToken = GetScriptRefs().Issue(named, ScriptRefKind::Text, ScriptRefLife::Owned);
    // Row 1 changes from a number to a text by reference. Its token names the characters directly,
    // while that of row 3 names a WndBoundText record; the cell flags are the same, so the kind
    // given to Issue has to tell them apart.
    ASSERT_TRUE(list->SetItem(1, kListItemText | kListItemByRef, namedToken, 0));
    list->CellText(list->GetItem(1), out, sizeof out);
    EXPECT_STREQ(out, "named text");
    GetScriptRefs().RevokeObject(named);
    list->CellText(list->GetItem(1), out, sizeof out);
    EXPECT_STREQ(out, "");
    // The cells keep their tokens after this, and a revoked token must read as empty text. It also
    // ends the references to objects on this test's stack before they go out of scope.
    GetScriptRefs().RevokeObject(&liveRecord);
    GetScriptRefs().RevokeObject(&textRecord);
    list->CellText(list->GetItem(2), out, sizeof out);
    EXPECT_STREQ(out, "");
    list->CellText(list->GetItem(3), out, sizeof out);
    EXPECT_STREQ(out, "");
    // An own text is copied by whole characters, at most 127 bytes.
    ASSERT_TRUE(list->AddItem(kListItemText, longText.c_str(), 0));
    EXPECT_EQ(std::string(list->GetItemText(4)).size(), 127u);
}

TEST_F(ListOpsTest, SortExchangesByOrderAndLeavesOtherOrdersAlone) {
    CWndList* list = Open(0x1 | kListStyleGridLines, 1, 5);
    ASSERT_NE(list, nullptr);
    // One-digit values, because words() joins them without a separator.
    for (int v : {3, 1, 2}) ASSERT_TRUE(list->AddItem(kListItemNumber, v, 0));
    list->SetSel(0, true, true);  // the row holding 3
    // word is unsigned, so both sides are cast before the subtraction; otherwise 1 - 2 would wrap
    // round to a huge number instead of giving a negative result.
    const ListCompare byNumber = [](const ListItem* a, const ListItem* b, void*) {
        return static_cast<int>(a->word) - static_cast<int>(b->word);
    };
    const auto words = [&] {
        std::string out;
        for (int i = 0; i < list->GetItemCount(); ++i) out += std::to_string(list->GetItem(i)->word);
        return out;
    };
    // Order 0 sorts upwards and 1 downwards. Any other value, such as 2, must leave the rows as
    // they are.
    list->Sort(2, byNumber, nullptr);
    EXPECT_EQ(words(), "312");
    list->Sort(0, byNumber, nullptr);
    EXPECT_EQ(words(), "123");
    EXPECT_EQ(list->GetSelIndex(), 2) << "the selection follows its row";
    list->Sort(1, byNumber, nullptr);
    EXPECT_EQ(words(), "321");
}

TEST_F(ListOpsTest, MustOneCheckRefusesTheLastUnselectAndDeletionSelectsTheNeighbour) {
    // Runs once with multiple and once with single selection, as both must keep the rule that one
    // row stays selected.
    for (uint32_t sel : {0u, static_cast<uint32_t>(kListStyleSingleSel)}) {
        CWndList* list = Open(0x1 | kListStyleGridLines | sel, 1, 5);
        ASSERT_NE(list, nullptr);
        AddRows(list, 4);
        list->SetMustOneCheck(true);
        EXPECT_EQ(list->GetSelIndex(), 0) << "the flag selects row 0";
        list->SetSel(0, false, true);
        EXPECT_EQ(list->GetSelIndex(), 0) << "refused";
        EXPECT_EQ(list->selCount, 1);
        list->SetSel(1, true, true);
        // With multiple selection row 0 is still selected beside row 1 and has to be unselected by
        // hand. That is allowed because row 1 remains. With single selection the call above has
        // already dropped row 0.
        if (!sel) list->SetSel(0, false, true);
        ASSERT_EQ(list->GetSelIndex(), 1);
        // r2 moves up into index 1, so the selected index is the same as before but names another
        // row.
        list->DeleteItem(1);
        EXPECT_EQ(Texts(list), "r0 r2 r3");
        EXPECT_EQ(list->GetSelIndex(), 1) << "the row after it";
        EXPECT_STREQ(list->GetItemText(list->GetSelIndex()), "r2");
        // Index 2 is now r3, the last row. Nothing follows it, so its deletion has to fall back to
        // index 1, which is r2 again.
        list->SetSel(2, true, true);
        if (!sel) list->SetSel(1, false, true);
        list->DeleteItem(2);
        EXPECT_EQ(list->GetSelIndex(), 1) << "the last row went: the one before it";
        EXPECT_EQ(list->selCount, 1);
        EXPECT_EQ(list->GetItem(1)->state, kWndStateDown);
    }
}

TEST_F(ListOpsTest, SingleSelectionLeavesOnlyTheNewRowCheckedAndCountsEachRowOnce) {
    CWndList* list = Open(0x1 | kListStyleGridLines | kListStyleSingleSel, 1, 5);
    ASSERT_NE(list, nullptr);
    AddRows(list, 3);
    list->SetSel(0, true, true);
    list->SetSel(2, true, true);
    EXPECT_EQ(list->GetItem(0)->checked, 0);
    EXPECT_EQ(list->GetItem(0)->state, kWndStateNormal);
    EXPECT_EQ(list->GetItem(2)->checked, 1);
    EXPECT_EQ(list->selCount, 1);
    EXPECT_EQ(list->selected, 2);
    // selCount may change just when a row's checked value really changes; otherwise repeated calls
    // would make it drift from the number of checked rows.
    list->SetSel(2, true, true);
    EXPECT_EQ(list->selCount, 1) << "selecting a selected row again";
    list->SetSel(1, false, true);
    EXPECT_EQ(list->selCount, 1) << "unselecting an unselected row";
    list->SetSel(2, false, true);
    EXPECT_EQ(list->selCount, 0);
    EXPECT_EQ(list->selected, -1);
    list->EnableItem(1, false);
    list->SetSel(1, true, true);
    EXPECT_EQ(list->GetItem(1)->checked, 0) << "a disabled row is not selected";
    EXPECT_EQ(list->GetItem(1)->state, kWndStateDisable);
    list->EnableItem(1, true);
    EXPECT_EQ(list->GetItem(1)->state, kWndStateNormal);
    // index is both input and output: the search starts at it, and it comes back as -1 because no
    // further selected row follows row 0.
    int index = 0;
    list->SetSel(0, true, false);
    EXPECT_EQ(list->GetNextSel(&index), 0);
    EXPECT_EQ(index, -1);
}

TEST_F(ListOpsTest, HoverPostsListSelChangeOnceAndMinusOneOffTheWorkRange) {
    CWndList* list = Open(0x1 | kListStyleGridLines, 2, 5);
    ASSERT_NE(list, nullptr);
    AddRows(list, 4);
    // Cells are 60 x 20 from (10, 10), so (20, 15) is in row 0. The second point, (22, 17), is in
    // the same cell and must not post the event again.
    h_->Mouse(20, 15);
    h_->Tick();
    h_->Mouse(22, 17);
    h_->Tick();
    EXPECT_EQ(Logged("OnListSelChange"), "OnListSelChange:0");
    EXPECT_EQ(list->GetItem(0)->state, kWndStateFocus);
    h_->ClearEvents();
    h_->Mouse(80, 35);
    h_->Tick();
    EXPECT_EQ(Logged("OnListSelChange"), "OnListSelChange:3");
    EXPECT_EQ(list->GetItem(0)->state, kWndStateNormal);
    h_->ClearEvents();
    h_->Mouse(5, 5);
    h_->Tick();
    EXPECT_EQ(Logged("OnListSelChange"), "OnListSelChange:-1");
    EXPECT_EQ(list->current, -1);
    ASSERT_FALSE(notify_.seen.empty());
    // The event for "no row" is still delivered, but its value must not lead to a record.
    EXPECT_EQ(notify_.seen.back().item, nullptr);
}

TEST_F(ListOpsTest, RightPressPostsCommandExWithTheRecordAndKeepsTheState) {
    CWndList* list = Open(0x1 | kListStyleGridLines, 2, 5);
    ASSERT_NE(list, nullptr);
    AddRows(list, 4);
    h_->Mouse(80, 15);
    h_->Tick();
    ASSERT_EQ(list->GetItem(1)->state, kWndStateFocus);
    notify_.seen.clear();
    h_->ClearEvents();
    h_->Press(1);
    h_->Tick();
    // Without a name Logged() returns all events, so this also proves that no OnCommand came with
    // the right press.
    EXPECT_EQ(Logged(), "OnCommandEx:1");
    EXPECT_EQ(list->GetItem(1)->state, kWndStateFocus);
    ASSERT_EQ(notify_.seen.size(), 1u);
    EXPECT_EQ(notify_.seen[0].item, list->GetItem(1)) << "the event value names the row's record";
}

TEST_F(ListOpsTest, LeftPressPostsCommandTogglesACheckListAndCaptures) {
    CWndList* list = Open(0x1 | kListStyleGridLines | kListStyleCheck, 1, 5);
    ASSERT_NE(list, nullptr);
    AddRows(list, 3);
    h_->Mouse(20, 35);
    h_->Tick();
    h_->ClearEvents();
    notify_.seen.clear();
    h_->Press();
    h_->Tick();
    EXPECT_EQ(Logged("OnCommand"), "OnCommand:1");
    EXPECT_EQ(list->GetItem(1)->checked, 1);
    EXPECT_EQ(list->GetItem(1)->state, kWndStateDown);
    EXPECT_EQ(list->pressed, 1);
    EXPECT_EQ(h_->Wnd().captureHandle, list->handle);
    // The receiver may get other events from the same press, so the command is searched for rather
    // than taken by its position.
    const auto command = std::find_if(notify_.seen.begin(), notify_.seen.end(),
                                      [](const ListOpsNotify::Seen& e) { return e.event == kWndEvCommand; });
    ASSERT_NE(command, notify_.seen.end());
    EXPECT_EQ(command->item, list->GetItem(1));
    h_->Tick();
    EXPECT_EQ(list->GetItem(1)->checked, 1) << "held: no second toggle";
    h_->Release();
    h_->Tick();
    // state and checked are separate: after the release the row under the mouse goes back to the
    // focus look while its check stays, so the next press can take it off.
    EXPECT_EQ(list->GetItem(1)->state, kWndStateFocus);
    EXPECT_EQ(list->pressed, -1);
    EXPECT_EQ(h_->Wnd().captureHandle, 0u);
    h_->Press();
    h_->Tick();
    EXPECT_EQ(list->GetItem(1)->checked, 0);
    EXPECT_EQ(list->selCount, 0);
}

TEST_F(ListOpsTest, WheelStepsTheScrollBar) {
    CWndList* list = Open(0x1 | kListStyleMultiColumn, 1, 5);
    ASSERT_NE(list, nullptr);
    AddRows(list, 12);
    // The mouse is over the list, not over the bar at its right, so the list has to pass the wheel
    // on to its bar. 12 rows with 5 visible leave room to move, and wheel -1 goes one row down.
    h_->Mouse(20, 20);
    h_->Wheel(-1);
    h_->Tick();
    EXPECT_EQ(list->GetScrollPos(), 1);
    h_->Wheel(1);
    h_->Tick();
    EXPECT_EQ(list->GetScrollPos(), 0);
}

TEST_F(ListOpsTest, KeysMoveTheCursorAndEnterPostsOnEnterWhileFocused) {
    CWndList* list = Open(0x1 | kListStyleGridLines | kListStyleSingleSel | kListStyleKeyboard, 3, 4);
    ASSERT_NE(list, nullptr);
    AddRows(list, 9);
    // The focus is set directly, without a click, so that no press changes the selection or the
    // cursor.
    h_->Wnd().focusHandle = list->handle;
    // The nine rows make 3 lines of 3. Key 2 steps one row to the right and key 4 one line, or 3
    // rows, down, starting from -1 for "no row".
    h_->Keys(2, 4);
    h_->Tick();
    EXPECT_EQ(list->current, 3) << "-1 + 1 + 3";
    EXPECT_TRUE(list->Navigate(1, 1, 0));
    EXPECT_EQ(list->current, 2);
    // 2 - 3 is below 0. A refused move returns false and must leave the cursor where it was
    // instead of clamping it.
    EXPECT_FALSE(list->Navigate(3, 1, 0)) << "above the first line";
    EXPECT_EQ(list->current, 2);
    // The mouse off the list clears the cursor row at the next tick's hit test: Enter is
    // given directly here.
    h_->ClearEvents();
    // Enter moves nothing, so Navigate answers false whether or not an event is posted. The logged
    // events show the difference.
    EXPECT_FALSE(list->Navigate(9, 1, 0));
    h_->Tick();
    EXPECT_EQ(Logged("OnEnter"), "") << "nothing selected";
    // The tick above cleared the cursor, so it is set again. Row 2 as cursor and row 4 as
    // selection show that OnEnter carries the cursor row, while the selection just has to exist.
    list->SetCurrent(2);
    list->SetSel(4, true, true);
    EXPECT_FALSE(list->Navigate(9, 1, 0));
    h_->Tick();
    EXPECT_EQ(Logged("OnEnter"), "OnEnter:2");
    list->SetCurrent(2);
    // A check list moves its selection.
    list->style |= kListStyleCheck;
    // The step starts from the selected row, not from the cursor: 4 + 3 = 7, where the cursor at 2
    // would have given 5. The cursor then follows.
    EXPECT_TRUE(list->Navigate(4, 1, 0));
    EXPECT_EQ(list->GetSelIndex(), 7);
    EXPECT_EQ(list->current, 7);
    EXPECT_EQ(list->selCount, 1);
    // 7 + 3 = 10 is past the last row, 8.
    EXPECT_FALSE(list->Navigate(4, 1, 0));
    // Multi-column lists refuse left and right.
    list->style |= kListStyleMultiColumn;
    EXPECT_FALSE(list->Navigate(1, 1, 1));
}

TEST_F(ListOpsTest, CollapsingAndExpandingKeepsTheChildrenInOrderAndTheIndicesOnTheirRows) {
    CWndList* list = Open(0x1 | kListStyleGridLines, 1, 5);
    ASSERT_NE(list, nullptr);
    AddRows(list, 3);
    for (const char* c : {"c1", "c3"}) ASSERT_TRUE(list->AddChildItem(0, kListItemText, c, 0));
    ASSERT_TRUE(list->InsertChildItem(0, 1, kListItemText, "c2", 0));
    EXPECT_EQ(list->GetChildCount(0), 3);
    // r2 is selected as a row below the parent: its index has to move when rows appear or vanish
    // above it, from 2 to 5 with three children shown.
    list->SetSel(2, true, true);
    ASSERT_TRUE(list->ExpandItem(0, true));
    EXPECT_EQ(Texts(list), "r0 c1 c2 c3 r1 r2");
    EXPECT_EQ(list->GetSelIndex(), 5);
    EXPECT_EQ(list->GetChildCount(0), 3);
    EXPECT_STREQ(list->GetChildItem(0, 2)->text, "c3");
    EXPECT_TRUE(list->IsChildItem(2));
    // The parent is expanded, so the new child must appear at once as a row and not just in the
    // parent's chain.
    ASSERT_TRUE(list->InsertChildItem(0, 0, kListItemText, "c0", 0));
    EXPECT_EQ(Texts(list), "r0 c0 c1 c2 c3 r1 r2");
    ASSERT_TRUE(list->ExpandItem(0, false));
    EXPECT_EQ(Texts(list), "r0 r1 r2");
    // The selected row was at 6 with four children shown, and folding them away takes 4 off again.
    EXPECT_EQ(list->GetSelIndex(), 2);
    ASSERT_TRUE(list->ExpandItem(0, true));
    EXPECT_EQ(Texts(list), "r0 c0 c1 c2 c3 r1 r2");
    // With row 0 expanded, GetItem(1) is the child c0.
    EXPECT_FALSE(list->ExpandItemByRecord(list->GetItem(1), false)) << "child rows are refused";
    // A record that does not belong to the list must be refused too, and not searched for beyond
    // the rows.
    ListItem stranger;
    EXPECT_FALSE(list->ExpandItemByRecord(&stranger, false));
    // ExpandItem counts top-level rows only. The list now shows 7 rows, so index 3 would be valid
    // as a displayed row, but r0, r1 and r2 are just 0 to 2.
    EXPECT_FALSE(list->ExpandItem(3, true)) << "three top-level rows";
    // Deleting the only child of an expanded row ends its expansion.
    list->DeleteChildItem(0, 0, false);
    list->DeleteChildItem(0, 0, false);
    list->DeleteChildItem(0, 0, false);
    EXPECT_TRUE(list->GetItem(0)->flags & kListItemExpanded);
    // The last argument asks for the parent to go with its last child; with false, as above, the
    // parent stays.
    list->DeleteChildItem(0, 0, true);
    EXPECT_EQ(Texts(list), "r1 r2") << "the emptied parent went too";
}

TEST_F(ListOpsTest, ForEachItemReportsTheGroupRowAndTheChild) {
    CWndList* list = Open(0x1 | kListStyleGridLines, 1, 5);
    ASSERT_NE(list, nullptr);
    AddRows(list, 3);
    list->AddChildItem(0, kListItemText, "a", 0);
    list->AddChildItem(0, kListItemText, "b", 0);
    list->AddChildItem(2, kListItemText, "c", 0);
    list->AddChildItem(2, kListItemText, "d", 0);
    // The rows are now r0 a b r1 r2, while c and d stay folded under r2. The search must find
    // children in both states.
    list->ExpandItem(0, true);
    const ListPredicate byText = [](const ListItem* item, void* arg) {
        return std::string(item->text) == static_cast<const char*>(arg) ? 1 : 0;
    };
    struct Case {
        const char* text;
        bool found;
        int group, child;
    };
    // group is the displayed row of the parent, so r1 is 3 because a and b take rows 1 and 2. A
    // match on the row itself reports child 0. Without a match the indices stay where the search
    // ended: the last row, 4, and its child count, 2.
    const Case cases[] = {{"r0", true, 0, 0}, {"b", true, 0, 1}, {"r1", true, 3, 0},
                          {"d", true, 4, 1},  {"zz", false, 4, 2}};
    for (const Case& c : cases) {
        // -5 is no possible answer, so an output that is not written shows up as a failure.
        int group = -5, child = -5;
        EXPECT_EQ(list->ForEachItem(const_cast<char*>(c.text), byText, &group, &child), c.found) << c.text;
        EXPECT_EQ(group, c.group) << c.text;
        EXPECT_EQ(child, c.child) << c.text;
    }
}

// Records the pointers instead of freeing them, as they point into an array on the test's stack.
// Their order and number can then be checked.
struct ListFreeCounter : CWndList {
    void FreeItemData(void* data) override { freed.push_back(static_cast<int*>(data)); }
    std::vector<int*> freed;
};

TEST(ListOpsData, ItemDataGoesToFreeItemDataOnDeleteClearAndRelease) {
    WndDefinition def;
    def.kind = kWndKindList;
    def.style = 0x1 | kListStyleMultiColumn;
    def.width = 100;
    def.height = 50;
    def.values[1] = 2;
    def.values[2] = 2;
    ListFreeCounter list;
    // The list is made without the factory so that the overridden FreeItemData is the one called.
    // PostCreate has to follow Create before rows are added.
    ASSERT_TRUE(list.Create(def, 0, 0));
    list.PostCreate();
    int d[6];
    for (int i = 0; i < 3; ++i) {
        list.AddItem(kListItemText, "x", 0);
        // Row i owns d[2i] and its sub-item d[2i + 1], so a freed address tells which record it
        // came from.
        list.SetItemData(i, &d[2 * i]);
        list.SetSubItemData(i, 0, &d[2 * i + 1]);
    }
    EXPECT_EQ(list.GetSubItemData(1, 0), &d[3]);
    list.DeleteItem(1);
    // Deleting a row hands over the row's own data first and then that of its sub-item.
    EXPECT_EQ(list.freed, (std::vector<int*>{&d[2], &d[3]}));
    list.DeleteSubItem(0, 0);
    EXPECT_EQ(list.freed.back(), &d[1]);
    // Three pointers are gone by now, d[2], d[3] and d[1]; releasing hands over the other three,
    // d[0], d[4] and d[5], which makes 6. The data pointers are then null, so Clear() has nothing
    // to hand over a second time.
    list.ReleaseExtra(0);
    EXPECT_EQ(list.freed.size(), 6u);
    EXPECT_EQ(list.GetItemData(0), nullptr) << "released once";
    list.Clear();
    EXPECT_EQ(list.freed.size(), 6u);
    EXPECT_EQ(list.GetItemCount(), 0);
}

// Every layout, a range of scroll positions: the rectangle of each visible row holds exactly
// the points that map to it, and rows off screen have none.
TEST_F(ListOpsTest, ItemRectsHoldExactlyThePointsThatMapToTheirRows) {
    struct Case {
        uint32_t style;
        int cols, rows, gapx, gapy;
    };
    const Case cases[] = {{kListStyleMultiColumn, 3, 4, 2, 3},
                          {kListStyleGridLines, 4, 3, 3, 2},
                          {kListStyleGridColumns, 3, 5, 0, 4},
                          {kListStyleGridLines, 1, 1, 0, 0}};
    for (const Case& c : cases) {
        CWndList* list = Open(0x1 | c.style, c.cols, c.rows, c.gapx, c.gapy);
        ASSERT_NE(list, nullptr);
        AddRows(list, 37);
        // The highest position that still fills the page. 37 multi-column rows with 4 visible give
        // 36 - 4 + 1 = 33.
        const int maxPos = list->ScrollBar()->GetMax() - list->ScrollBar()->GetPage() + 1;
        for (int pos = 0; pos <= std::max(0, maxPos); pos += 2) {
            list->SetScrollPos(pos);
            ASSERT_EQ(list->GetScrollPos(), pos);
            // A map of the whole screen with the row expected at each pixel. -1 remains for the
            // gaps between cells, the scroll bar and everything outside the list.
            std::vector<int> expected(200 * 140, -1);
            int visible = 0;
            for (int row = 0; row < list->GetItemCount(); ++row) {
                int l, t, r, b;
                if (!list->GetItemRect(row, &l, &t, &r, &b)) continue;
                ++visible;
                // The right and bottom edges belong to the rectangle, so both loops include them.
                for (int y = t; y <= b; ++y)
                    for (int x = l; x <= r; ++x) expected[static_cast<size_t>(y * 200 + x)] = row;
            }
            // Without this, a list that shows no rows and answers -1 everywhere would pass.
            EXPECT_GT(visible, 0);
            for (int y = 0; y < 140; ++y)
                for (int x = 0; x < 200; ++x)
                    ASSERT_EQ(list->ItemFromPoint(x, y), expected[static_cast<size_t>(y * 200 + x)])
                        << std::hex << c.style << std::dec << " pos " << pos << " at " << x << "," << y;
        }
    }
}

TEST_F(ListOpsTest, EnsureVisibleShowsAnyRowWithTheLeastScrolling) {
    for (uint32_t layout : {kListStyleMultiColumn, kListStyleGridLines, kListStyleGridColumns}) {
        CWndList* list = Open(0x1 | layout, 3, 4);
        ASSERT_NE(list, nullptr);
        AddRows(list, 41);
        const int maxPos = std::max(0, list->ScrollBar()->GetMax() - list->ScrollBar()->GetPage() + 1);
        // Tries every start position with every row and compares the result with a plain search,
        // so the expected value does not rest on the list's own scrolling arithmetic.
        for (int start = 0; start <= maxPos; ++start) {
            for (int row = 0; row < list->GetItemCount(); ++row) {
                // The nearest position that shows the row.
                int best = -1;
                for (int p = 0; p <= maxPos; ++p) {
                    list->SetScrollPos(p);
                    // Null edges are allowed, and the result then just tells whether the row is on
                    // screen. For example, with 4 multi-column rows visible, row 10 shows at
                    // positions 7 to 10, so from 0 the nearest is 7.
                    if (list->GetItemRect(row, nullptr, nullptr, nullptr, nullptr) &&
                        (best < 0 || std::abs(p - start) < std::abs(best - start)))
                        best = p;
                }
                // The search above moved the list, so the start position must be restored before
                // EnsureVisible is tried.
                list->SetScrollPos(start);
                list->EnsureVisible(row);
                ASSERT_EQ(list->GetScrollPos(), best) << std::hex << layout << std::dec << " row " << row << " from "
                                                      << start;
            }
        }
    }
}

TEST_F(ListOpsTest, ColumnAndCellRectsOfUnequalColumns) {
    CWndList* list = Open(0x1 | kListStyleMultiColumn, 3, 4, 0, 0);
    ASSERT_NE(list, nullptr);
    // The widths are replaced on the finished list, since the definition divides the space into
    // equal columns.
    list->columnWidths = {50, 20, 30};
    list->columnGaps = {4, 6, 0};
    AddRows(list, 2);
    struct Case {
        int x, column;
    };
    // The work range starts at x = 10.
    const Case cases[] = {{10, -1}, {59, -1}, {60, -1}, {64, 0}, {83, 0}, {84, -1}, {90, 1}, {119, 1}, {120, -1}};
    // The result is a sub-item index, so the first column gives -1, just like a gap. Column two
    // covers 64 to 83 after its gap of 4 and gives 0; column three covers 90 to 119 after a gap of
    // 6 and gives 1.
    for (const Case& c : cases) EXPECT_EQ(list->ColumnFromPoint(c.x, 15), c.column) << c.x;
    int l, t, r, b;
    // Sub-item 1 is the third column: 10 + 50 + 4 + 20 + 6 = 90, and its 30 pixels end at 119. Row
    // 1 starts at 10 + 25 = 35 and ends at 59.
    ASSERT_TRUE(list->GetCellRect(1, 1, &l, &t, &r, &b));
    EXPECT_EQ(l, 90);
    EXPECT_EQ(r, 119);
    EXPECT_EQ(t, 35);
    EXPECT_EQ(b, 59);
    EXPECT_FALSE(list->GetCellRect(1, 2, &l, &t, &r, &b)) << "n must be below cols - 1";
    // -1 asks for the row as a whole, which reaches the end of the work range at 10 + 120 - 1 =
    // 129, beyond the last column.
    ASSERT_TRUE(list->GetCellRect(0, -1, &l, &t, &r, &b));
    EXPECT_EQ(r, 129) << "the whole row";
}

// Each index-taking operation with -2 .. count + 2: neutral results, nothing changed.
TEST_F(ListOpsTest, IndicesOutOfRangeDoNothingAndAnswerTheNeutralValue) {
    CWndList* list = Open(0x1 | kListStyleMultiColumn, 2, 4);
    ASSERT_NE(list, nullptr);
    AddRows(list, 3);
    list->AddChildItem(0, kListItemText, "c", 0);
    const int count = list->GetItemCount();
    // Joins the state a failed call might disturb into one string: text, flags, check, state and
    // sub-item count of the rows, then the selection count and the cursor.
    const auto snapshot = [&] {
        std::string out;
        for (int i = 0; i < list->GetItemCount(); ++i) {
            const ListItem* item = list->GetItem(i);
            out += std::string(item->text) + "/" + std::to_string(item->flags) + "/" + std::to_string(item->checked) +
                   "/" + std::to_string(item->state) + "/" + std::to_string(list->GetSubItemCount(i)) + " ";
        }
        return out + std::to_string(list->selCount) + " " + std::to_string(list->current);
    };
    const std::string before = snapshot();
    int dummy = 0;
    // Valid rows are included on purpose: for them just the sub-item and child indices that are
    // out of range are tried.
    for (int bad = -2; bad <= count + 2; ++bad) {
        const bool rowBad = bad < 0 || bad >= count;
        for (int n : {-2, -1, 0, 1, 2, 3, 5}) {
            const bool cellBad = rowBad || n < 0 || n >= list->GetSubItemCount(bad);
            if (!cellBad) continue;
            EXPECT_FALSE(list->SetSubItem(bad, n, kListItemText, "x", 0));
            EXPECT_FALSE(list->SetSubItemData(bad, n, &dummy));
            EXPECT_EQ(list->GetSubItemData(bad, n), nullptr);
            EXPECT_FALSE(list->DeleteSubItem(bad, n));
            // Sub-items and children are counted separately, so an index that is bad for one may
            // be good for the other and would then really change the list.
            if (rowBad || n < 0 || n >= list->GetChildCount(bad)) {
                EXPECT_FALSE(list->SetChildItemData(bad, n, &dummy));
                EXPECT_EQ(list->GetChildItem(bad, n), nullptr);
                EXPECT_FALSE(list->DeleteChildItem(bad, n, true));
            }
            int l = 0;
            // Cell rectangles depend on the number of columns, not on the chain: with 2 columns 0
            // is the last valid n. -1 is left out for valid rows because it means the whole row.
            if (rowBad || n >= 1) {
                EXPECT_FALSE(list->GetCellRect(bad, n, &l, &l, &l, &l));
            }
        }
        if (!rowBad) continue;
        EXPECT_FALSE(list->SetItem(bad, kListItemText, "x", 0));
        EXPECT_FALSE(list->SetItemData(bad, &dummy));
        EXPECT_EQ(list->GetItemData(bad), nullptr);
        EXPECT_STREQ(list->GetItemText(bad), "");
        EXPECT_EQ(list->GetSubItemCount(bad), 0);
        EXPECT_EQ(list->GetChildCount(bad), 0);
        EXPECT_FALSE(list->IsChildItem(bad));
        EXPECT_FALSE(list->InsertChildItem(bad, 0, kListItemText, "x", 0));
        EXPECT_FALSE(list->AddChildItem(bad, kListItemText, "x", 0));
        EXPECT_FALSE(list->DeleteItem(bad));
        EXPECT_FALSE(list->DeleteItemTree(bad));
        list->SetSel(bad, true, true);
        list->EnableItem(bad, false);
        list->EnsureVisible(bad);
        // A start index out of range must end the search at once, and index comes back as -1, so a
        // loop over the selection stops.
        int index = bad;
        EXPECT_EQ(list->GetNextSel(&index), -1);
        EXPECT_EQ(index, -1);
        int l = 0;
        EXPECT_FALSE(list->GetItemRect(bad, &l, &l, &l, &l));
        EXPECT_FALSE(list->ExpandItem(bad, true));
        list->SetCurrent(bad);
        EXPECT_EQ(list->GetItem(bad), nullptr);
        // The cursor returns to the value it had when the first snapshot was taken, so the
        // comparison at the end is about the other calls.
        list->SetCurrent(-1);
    }
    // Nothing was ever selected, so there is no row to delete and the answer is -1.
    EXPECT_EQ(list->DeleteSelItem(), -1);
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
