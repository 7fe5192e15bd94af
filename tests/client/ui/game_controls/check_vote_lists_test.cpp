// The image list's frame, the numbered check list and its cursor keys, the vote-draw rows (check
// buttons, pictures and their hit boxes, the tooltip, the weight colour) and the quest rows' pad
// toggle with its script call; a golden frame of a vote-draw page and a check list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/ui/game_controls/check_vote_lists.h"
#include "client/ui/game_controls/game_kinds.h"
#include "client/ui/game_controls/quest_row.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_button.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_tree.h"
#include "tests/client/ui/game_controls/game_controls_fixture.h"
#include "tests/client/ui/game_controls/table_load_fixture.h"
#include "tests/support/test_support.h"

namespace {

using game_controls_test::GameControlsTest;

// Drives the numbered check list, the vote-draw list and the quest-row toggle through a test
// screen backed by small tables written on the spot. The loader writes a master file and its
// tables, and the fixture then opens windows built from XML. Tests put row records into the lists,
// run a frame, and read results from the draw log, the row records and the neighbouring windows.
// Lua globals tell the vote list which windows belong to it, so they have to be set before
// drawing, hovering or moving. The last test compares a rendered page with a stored picture.
bool CvLoadTables() {
    using testing_support::WriteFile;
    WriteFile("cv_sys.xml", R"(<root><string sheet="cv_sheet.xml"><load>cv_msg.xml</load></string>)"
                            R"(<item load="cv_items.xml"/></root>)");
    WriteFile("cv_msg.xml", R"(<root><string id="40" text="Alpha"/><string id="41" text="Beta"/></root>)");
    WriteFile("cv_sheet.xml", R"(<root><sheetstring id="1140000001" text2="Gold"/></root>)");
    WriteFile("cv_items.xml", R"(<root><item id="1" type="1" icon="500" weight="3"/>)"
                              R"(<item id="2" type="2" icon="500" weight="10"/></root>)");
    const bool ok = game_controls_test::LoadGameTables("cv_sys.xml");
    return ok && datas::GetItemData(2);
}

// Stands in for the tooltip service and records what was asked for. The registration member hooks
// it up as the object is built, so a test must create it before hovering over a picture.
struct CvTooltips : UiVoteDrawServices {
    UiServiceRegistration<UiVoteDrawServices> registration{this};
    std::vector<int> shown;
    // Keeps the item id and drops the window and position. A test can therefore tell the item (2)
    // from the index of the picture it was shown in (1).
    void ShowItemTooltip(WndHandle, int itemId, int, int) override { shown.push_back(itemId); }
};

class CheckVoteTest : public GameControlsTest {
protected:
    // Tables are loaded before the window definitions, because rows drawn later look up item
    // weights, icons and texts by id.
    void SetUp() override {
        StartScreenWithTables(320, 240, &CvLoadTables);
        // A skip or a fatal failure inside the helper returns only from the helper, so SetUp has
        // to test for both itself before it touches the screen.
        if (IsSkipped() || HasFatalFailure()) return;
        // The class codes must yield the types the tests cast to: 500 a check list, 601 a
        // vote-draw list, 700 an image list, 16811 a quest tree. Colours 21001 (red) and 21005
        // (green) are the two answers of the weight check, and 601 shows two lines, matching its
        // two buttons 610 and 611.
        ASSERT_TRUE(Load(
            "<icon id='1242' dir='gc' normal='ov0'/><icon id='77' dir='gc' normal='ov0 ov1'/>"
            "<color id='97' normal='0,0,0,0' focus='40,60,160,255' down='120,30,30,255'/>"
            "<color id='98' normal='200,200,200,255' focus='255,255,0,255' down='0,255,0,255'/>"
            "<color id='21001' normal='255,0,0,255'/><color id='21005' normal='0,255,0,255'/>"
            "<window id='500' class='0x3009' style='0x2020001' range='0,0,300,90' cols='3' rows='2' fcolor='98'"
            " checkicon='77'/>"
            "<window id='600' class='1' style='1' range='0,100,320,140'>"
            "<child>601</child><child>13478</child><child>610</child><child>611</child></window>"
            "<window id='601' class='0x300009' style='0x1000001' range='0,0,200,80' cols='1' rows='2' bcolor='97'/>"
            "<window id='13478' class='7' style='1' range='0,90,100,8'/>"
            "<window id='610' class='5' style='0x100000' range='210,0,12,12'/>"
            "<window id='611' class='5' style='0x100000' range='210,40,12,12'/>"
            "<window id='700' class='0x809' style='0x1000001' range='220,200,100,40' cols='1' rows='1'/>"
            "<window id='16811' class='0x20E' style='0x1000001' range='0,0,200,80' cols='1' rows='4'/>"));
    }
    // Opens the vote window and returns its list, or null when the window, the script or the cast
    // fails. Callers must check the result before use.
    CWndVtDrawList* OpenVote(int* handle = nullptr) {
        CWndBase* w = Open(600);
        if (!w || !h_->RunLua("WND_VT_DRAW = " + std::to_string(w->handle) + " WND_VT_LIST = 601 WND_VT_CHECK_START = 610"))
            return nullptr;
        if (handle) *handle = static_cast<int>(w->handle);
        return dynamic_cast<CWndVtDrawList*>(h_->Wnd().FindChild(w->handle, 601));
    }
    // Builds a row from two pairs of item id and count. An id of 0 leaves the second slot empty,
    // so Row(2, 50, 0, 0, false) is fifty of item 2 alone.
    static VtDrawRow* Row(int a, int an, int b, int bn, bool checked) {
        auto* r = new VtDrawRow{};
        r->items[0] = {a, an};
        r->items[1] = {b, bn};
        r->checked = checked ? 1 : 0;
        return r;
    }
};

TEST_F(CheckVoteTest, CheckListNumbersRowsAndMovesWithoutToggling) {
    auto* list = dynamic_cast<CWndCheckList*>(Open(500));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 7; ++i) {
        list->AddItem(kListItemText, "", 0);
        // Row 0 carries the value 5 and message ids 40 and 41 with an empty slot between them; the
        // other rows have no texts. "Alpha" and "Beta" in the log can thus come from row 0 alone.
        list->SetItemData(i, new CheckListRow{i == 0 ? 5 : 100 * i, {i == 0 ? 40 : 0, 0, i == 0 ? 41 : 0}});
    }
    h_->Log().Clear();
    h_->Frame();
    const std::string log = h_->Log().Text();
    // Numbers are padded with spaces on the left: the row number to four characters and the value
    // to six. Row 0 is shown as 1.
    EXPECT_NE(log.find("\"   1\""), std::string::npos);
    EXPECT_NE(log.find("\"     5\""), std::string::npos);
    EXPECT_NE(log.find("\"Alpha\""), std::string::npos);
    EXPECT_NE(log.find("\"Beta\""), std::string::npos);
    // Three columns: code 4 moves by 3; on the last line it does nothing.
    list->SetCurrent(1);
    // 1 + 3 = 4 is a valid row, but the next step would be 4 + 3 = 7 with rows ending at 6, so the
    // call returns false and the cursor stays on 4.
    EXPECT_TRUE(list->Navigate(4, 0, 0));
    EXPECT_EQ(list->current, 4);
    EXPECT_FALSE(list->Navigate(4, 0, 0)) << "row 7 does not exist";
    EXPECT_EQ(list->current, 4);
    EXPECT_TRUE(list->Navigate(1, 0, 0));
    EXPECT_EQ(list->current, 3);
    EXPECT_EQ(list->GetSelIndex(), -1) << "keys never check a row";
    list->SetCurrent(0);
    // Code 1 steps back by one, and from row 0 there is nothing before it.
    EXPECT_FALSE(list->Navigate(1, 0, 0));
    EXPECT_FALSE(list->Navigate(9, 1, 0)) << "no checked row";
    list->SetSel(2, true, false);
    // With row 2 now checked the call still returns false; the down state read next shows that the
    // check itself survives it.
    EXPECT_FALSE(list->Navigate(9, 1, 0));
    EXPECT_EQ(list->GetItem(2)->state, kWndStateDown);
}

TEST_F(CheckVoteTest, VoteDrawRowsButtonsPicturesAndTooltip) {
    CvTooltips tips;
    CWndVtDrawList* list = OpenVote();
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 3; ++i) {
        list->AddItem(kListItemText, "", 0);
        // Row 1 has an empty second slot and row 0 is the checked one. The count 30 differs from
        // the first item's count, so it can be searched for in the log.
        list->SetItemData(i, Row(1, 2, i == 1 ? 0 : 2, 30, i == 0));
    }
    CWndBase* window = h_->Wnd().GetWnd(list->parentHandle);
    auto* b0 = h_->Wnd().FindChild(window->handle, 610);
    auto* b1 = h_->Wnd().FindChild(window->handle, 611);
    ASSERT_TRUE(b0 && b1);
    h_->Log().Clear();
    h_->Frame();
    EXPECT_TRUE(b0->visible && b1->visible);
    // Drawing copies the row's checked flag to the button on its line: row 0 is checked, row 1 is
    // not.
    EXPECT_TRUE(b0->GetCheckFlag());
    EXPECT_FALSE(b1->GetCheckFlag());
    const auto* third = static_cast<const VtDrawRow*>(list->GetItemData(2));
    // Drawing stores the picture position in the row record itself. Row 2 was never drawn, so its
    // x and y keep the zeros of its initialisation.
    EXPECT_EQ(third->x, 0) << "row 2 is outside the two visible rows: not drawn";
    EXPECT_EQ(third->y, 0);
    const std::string log = h_->Log().Text();
    EXPECT_NE(log.find("c=FFDF s=7BEF \"30\""), std::string::npos);
    // Picture boxes: 37 x 37 at 36-pixel steps, the left box owning the shared column.
    const auto* first = static_cast<const VtDrawRow*>(list->GetItemData(0));
    // The boxes are measured from the position the frame stored, so these tests work only after a
    // frame has drawn row 0.
    const int x = first->x, y = first->y;
    EXPECT_EQ(CWndVtDrawList::ItemPictureAt(*first, x, y), 0);
    // The left box covers offsets 0 to 36 and the right one 36 to 72. Column 36 lies in both and
    // goes to the left, 37 is the first column of the right box alone, and 73 is past both.
    EXPECT_EQ(CWndVtDrawList::ItemPictureAt(*first, x + 36, y + 36), 0);
    EXPECT_EQ(CWndVtDrawList::ItemPictureAt(*first, x + 37, y), 1);
    EXPECT_EQ(CWndVtDrawList::ItemPictureAt(*first, x + 73, y), -1);
    EXPECT_EQ(CWndVtDrawList::ItemPictureAt(*first, x, y + 37), -1);
    // Over the cursor row's second picture: the item tooltip; off the pictures the text clears.
    list->SetCurrent(0);
    list->tooltipText = "old";
    // Offset 40 falls in the right box, which holds item 2 in row 0, so the recorder gets one call
    // with id 2.
    list->HitTest(x + 40, y + 5, 0, 0);
    EXPECT_EQ(list->hoveringItem, 1);
    EXPECT_EQ(tips.shown, (std::vector<int>{2}));
    list->HitTest(x + 150, y + 5, 0, 0);
    EXPECT_EQ(list->hoveringItem, 0);
    EXPECT_STREQ(list->tooltipText, "");
}

// The sum of the checked rows' weights is added to the bar's position and compared with the top of
// its range. The bar's colour follows from that comparison.
TEST_F(CheckVoteTest, WeightColourOfTheCheckedRows) {
    CWndVtDrawList* list = OpenVote();
    ASSERT_NE(list, nullptr);
    list->AddItem(kListItemText, "", 0);
    list->SetItemData(0, Row(1, 2, 2, 3, true));  // 2 x 3 + 3 x 10 = 36
    list->AddItem(kListItemText, "", 0);
    // This row would add 50 x 10 = 500 if unchecked rows counted, far above the expected 36.
    list->SetItemData(1, Row(2, 50, 0, 0, false));
    EXPECT_EQ(list->CheckedWeight(), 36);
    CWndBase* window = h_->Wnd().GetWnd(list->parentHandle);
    auto* bar = dynamic_cast<CWndProgress*>(h_->Wnd().FindChild(window->handle, 13478));
    ASSERT_NE(bar, nullptr);
    bar->SetRange(0, 100);
    bar->SetPos(64);
    list->SetSel(0, true, false);
    // The cursor move is what refreshes the colour here, so the bar's range and position have to
    // be set before it.
    EXPECT_TRUE(list->Navigate(2, 0, 0));
    ASSERT_NE(bar->fgColors, nullptr);
    // Reaching the limit exactly still fits: 100 gives green, 101 gives red.
    EXPECT_EQ(bar->fgColors->entry[0].g, 255) << "64 + 36 fits 100";
    bar->SetPos(65);
    EXPECT_TRUE(list->Navigate(1, 0, 0));
    EXPECT_EQ(bar->fgColors->entry[0].r, 255) << "65 + 36 is over";
    // Another list id: no colour change.
    ASSERT_TRUE(h_->RunLua("WND_VT_LIST = 9"));
    // 0 + 36 would fit and turn the bar green, so a bar that stays red proves the update stopped
    // at the list id check.
    bar->SetPos(0);
    list->UpdateWeightColour();
    EXPECT_EQ(bar->fgColors->entry[0].r, 255);
}

// The return value tells whether a current row was toggled, not whether the script ran; the
// script's own counter shows that.
TEST_F(CheckVoteTest, ToggleQuestRowExpandsAndTracksQuestRowsOnly) {
    ASSERT_TRUE(h_->RunLua("track_calls = 0 function ProcessQuestTrack() track_calls = track_calls + 1 end"));
    auto* tree = dynamic_cast<CWndTree*>(Open(16811));
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->classCode, kWndKind_CWndQuestTree);
    // Row 0 is marked as a header and gets a child so that it has something to expand.
    tree->AddItem(kListItemText, "Chapter", 0);
    auto* header = new QuestRowRecord{};
    header->header = 1;
    tree->SetItemData(0, header);
    tree->AddChildItem(0, kListItemText, "Quest", 0);
    tree->AddItem(kListItemText, "Quest 2", 0);
    // A zeroed record has header 0 and so counts as a quest. Index 1 is "Quest 2", because the
    // child of row 0 is not counted among the top-level rows.
    tree->SetItemData(1, new QuestRowRecord{});
    tree->SetCurrent(0);
    EXPECT_TRUE(ToggleQuestRow(tree));
    EXPECT_TRUE(tree->GetItem(0)->flags & kListItemExpanded);
    EXPECT_TRUE(h_->RunLua("assert(track_calls == 0)")) << "a header row";
    EXPECT_TRUE(ToggleQuestRow(tree));
    EXPECT_FALSE(tree->GetItem(0)->flags & kListItemExpanded);
    tree->SetCurrent(1);
    // The quest row makes the first script call; the two toggles of the header before it left the
    // counter at 0.
    EXPECT_TRUE(ToggleQuestRow(tree));
    EXPECT_TRUE(h_->RunLua("assert(track_calls == 1)"));
    // Without a current row, or without a list at all, the function returns false.
    tree->SetCurrent(-1);
    EXPECT_FALSE(ToggleQuestRow(tree));
    EXPECT_FALSE(ToggleQuestRow(nullptr));
    // A list of another kind never runs the script, whatever its data.
    auto* other = dynamic_cast<CWndCheckList*>(Open(500));
    ASSERT_NE(other, nullptr);
    other->AddItem(kListItemText, "", 0);
    other->SetItemData(0, new CheckListRow{});
    other->SetSel(0, true, false);
    // The toggle succeeds on a check list too, yet the counter stays at 1, because the script call
    // depends on the kind of window.
    EXPECT_TRUE(ToggleQuestRow(other));
    EXPECT_TRUE(h_->RunLua("assert(track_calls == 1)"));
}

TEST_F(CheckVoteTest, GoldenVoteDrawPageCheckListAndImageFrame) {
    if (!LoadFont()) GTEST_SKIP() << "font packages missing";
    CWndVtDrawList* vote = OpenVote();
    auto* checks = dynamic_cast<CWndCheckList*>(Open(500));
    auto* images = dynamic_cast<CWndImageList*>(Open(700));
    ASSERT_TRUE(vote && checks && images);
    vote->AddItem(kListItemText, "", 0);
    vote->SetItemData(0, Row(1, 2, 2, 30, true));
    vote->AddItem(kListItemText, "", 0);
    vote->SetItemData(1, Row(2, 1, 0, 0, false));
    // The state is set by hand so that the picture also covers a row in its down colours.
    vote->SetItemState(vote->GetItem(1), kWndStateDown);
    for (int i = 0; i < 4; ++i) {
        checks->AddItem(kListItemText, "", 0);
        checks->SetItemData(i, new CheckListRow{7 * i, {i == 1 ? 40 : 0, 0, 0}});
    }
    checks->SetSel(1, true, false);
    images->AddItem(kListItemText, "Pic", 0);
    h_->Frame();
    // Drawing the vote list changes its check buttons, so a second frame lets the picture show
    // them in their settled state.
    h_->Frame();
    EXPECT_TRUE(h_->ExpectGolden("game_check_vote_lists"));
}

}  // namespace
