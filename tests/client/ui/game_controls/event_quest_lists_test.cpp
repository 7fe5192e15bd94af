// The quest tree's tracking marks and count, the jump-map tree's class index, groups, row buttons
// and item count, the daily events stored, rebuilt and updated, their day texts and buttons, the
// activity board's notices and row windows, the link buttons, offers and the roulette log's time
// against Python's strftime; a golden frame of the pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "client/ui/game_controls/event_quest_lists.h"
#include "client/ui/game_controls/reward_lists.h"
#include "client/ui/wnd/wnd_static.h"
#include "engine/util/time_format.h"
#include "tests/client/ui/game_controls/event_quest_lists_fixture.h"

namespace {

using game_controls_test::EventListsTest;
using game_controls_test::FakeEventServices;

// Checks the quest, jump-map, daily-event, activity, offer and roulette lists by filling them with
// rows and reading what a frame draws or which windows it shows and hides. Small builders make
// quest and daily-event records whose values can be recognised later. Most checks clear the log,
// run a frame and then look at positions taken from the row rectangles, so the order of these
// steps matters. Some lists also steer buttons outside themselves, found through Lua globals set
// when the parent window is opened. Two tests change the time zone and put it back at the end.
QuestRowRecord* EvQuest(uint16_t id, bool tracked, uint8_t header = 0) {
    auto* q = new QuestRowRecord{};
    q->header = header, q->questId = id, q->tracked = tracked ? 1 : 0;
    return q;
}

// Follows the tracking mark and trackedCount together. The count is a field beside the rows, and
// the test sets it directly to reach the limit of 20 without needing twenty quests.
TEST_F(EventListsTest, QuestTreeMarksTrackedQuestsAndCountsThem) {
    FakeEventServices s;
    auto* tree = OpenList<CWndQuestTree>(16800);
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->mustOneCheck);
    tree->AddItem(kListItemText, "Chapter", 0);
    tree->SetItemData(0, EvQuest(0, false, 1));
    for (int i = 1; i <= 3; ++i) {
        tree->AddItem(kListItemText, ("Quest " + std::to_string(i)).c_str(), 0);
        // Quest i sits at row i, with the heading at row 0; Quest 1 is the tracked one.
        tree->SetItemData(i, EvQuest(static_cast<uint16_t>(i), i == 1));
    }
    // The tree reads the page id while drawing, so it has to be set before the frame. The last
    // part of the test switches it to the page of available quests.
    ASSERT_TRUE(h_->RunLua("WND_CURRENT_QUEST_PAGE_ID = 16811"));
    tree->trackedCount = 20;
    h_->Log().Clear();
    h_->Frame();
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(tree->GetItemRect(2, &l, &t, &r, &b));
    // Untracked quest rows: icon 669 at its colour level; the tracked one undimmed with its mark.
    const std::string log = h_->Log().Text();
    EXPECT_NE(log.find("level"), std::string::npos);
    // The tree draws its cells 12 pixels right of the row rectangle (its expand box).
    const int dx = 12;
    // Quest 2 has just the icon. The images start one pixel above the row's rectangle.
    EXPECT_EQ(ShapesAt(l + dx, t - 1), 1);
    ASSERT_TRUE(tree->GetItemRect(1, &l, &t, &r, &b));
    EXPECT_EQ(ShapesAt(l + dx, t - 1), 2) << "icon 669 and the tracking mark 3240";
    ASSERT_TRUE(tree->GetItemRect(0, &l, &t, &r, &b));
    EXPECT_EQ(ShapesAt(l + dx, t - 1), 0) << "a header row has no mark";
    // Tracking through the selected row: refused at 20, a change moves the count.
    tree->SetSel(3, true, false);
    // The count is at the limit, so tracking is refused although Quest 3 itself is untracked.
    EXPECT_FALSE(tree->SetSelectedTracked(true));
    EXPECT_TRUE(tree->IsTrackFull());
    tree->trackedCount = 19;
    // 19 is below the limit, so the row changes and the count becomes 20, which is the full state
    // again.
    EXPECT_TRUE(tree->SetSelectedTracked(true));
    EXPECT_EQ(tree->trackedCount, 20);
    // The result says whether something changed. Asking for the state the row already has returns
    // false and must not count twice.
    EXPECT_FALSE(tree->SetSelectedTracked(true)) << "already tracked";
    EXPECT_TRUE(tree->SetSelectedTracked(false));
    EXPECT_EQ(tree->trackedCount, 19);
    // Deleting a row lowers the count only for a tracked quest row: a heading or
    // an untracked quest going leaves it, so no more than 20 can ever be tracked.
    tree->trackedCount = 2;
    // Rows are removed from the end first, so the earlier indexes still hold for the next step.
    tree->DeleteItem(3);  // Quest 3, untracked
    EXPECT_EQ(tree->trackedCount, 2);
    tree->DeleteItem(0);  // the heading
    EXPECT_EQ(tree->trackedCount, 2);
    // With the heading gone, Quest 1 has moved up to row 0. Its tracked flag takes the count from
    // 2 to 1.
    tree->DeleteItem(0);  // Quest 1, tracked
    EXPECT_EQ(tree->trackedCount, 1);
    // On the page of available quests a quest the book holds is drawn dim.
    s.quests = {2};
    ASSERT_TRUE(h_->RunLua("WND_CURRENT_QUEST_PAGE_ID = 16815"));
    h_->Log().Clear();
    h_->Frame();
    EXPECT_TRUE(HasLine("c=4228 s=2104 \"Quest 2\""));
}

// Destinations of a class are gathered by stage. Several on one stage become a group row with
// children, while a single one stands as an ordinary row.
TEST_F(EventListsTest, JumpMapTreeGroupsAClassByMap) {
    FakeEventServices s;
    CWndBase* teleport = OpenNamed(28350, "WND_JUMPMAP_MAIN");
    auto* tree = ListIn<CWndJumpMapTree>(teleport, 28351);
    ASSERT_NE(tree, nullptr);
    // The index is filled by the time the window is open, before a class is shown.
    EXPECT_EQ(tree->classIndex[1], (std::set<int32_t>{1, 2, 3, 4, 5})) << "class 1 takes every destination";
    // Destination 5 is in the index although its stage is missing; it is dropped later, when the
    // rows are built.
    EXPECT_EQ(tree->classIndex[2], (std::set<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(tree->classIndex[3].empty());
    s.player = false;
    // 0 means refused for want of an own character; a shown class returns 1, even when it has no
    // rows.
    EXPECT_EQ(tree->ShowClass(2), 0);
    s.player = true;
    EXPECT_EQ(tree->ShowClass(2), 1);
    // Stage 1 gives a group of destinations 1, 2 and 4, and stage 2 gives destination 3 alone: two
    // top-level rows.
    ASSERT_EQ(tree->GetItemCount(), 2);
    // The group takes its title from the first text of its first destination, while the children
    // use their second text.
    EXPECT_STREQ(tree->GetItemText(0), "Town Gate");
    EXPECT_EQ(tree->GetItemData(0), nullptr) << "a group row has no data";
    ASSERT_EQ(tree->GetChildCount(0), 3);
    const char* children[] = {"Gate", "Well", "Hall"};
    const int ids[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        ListItem* c = tree->GetChildItem(0, i);
        ASSERT_NE(c, nullptr);
        EXPECT_STREQ(c->text, children[i]);
        ASSERT_NE(c->data, nullptr);
        EXPECT_EQ(static_cast<JumpMapRow*>(c->data)->id, ids[i]);
    }
    EXPECT_STREQ(tree->GetItemText(1), "Cave Mouth");
    // Unlike a group, the lone destination carries its own record, so its row can be used
    // directly.
    EXPECT_EQ(static_cast<JumpMapRow*>(tree->GetItemData(1))->id, 3);
    // Class 1 over stage 9 (missing) leaves destination 5 out.
    EXPECT_EQ(tree->ShowClass(1), 1);
    EXPECT_EQ(tree->GetItemCount(), 2);
    EXPECT_EQ(tree->ShowClass(77), 1) << "an unknown class gives an empty tree";
    EXPECT_EQ(tree->GetItemCount(), 0);
}

// Both HitTest and drawing decide which row buttons show. HitTest goes by whether a line has a
// row, drawing by whether that row has data.
TEST_F(EventListsTest, JumpMapHitTestHidesEmptyLinesButtonsAndCountsScrolls) {
    FakeEventServices s;
    s.bag = 7;
    CWndBase* teleport = OpenNamed(28350, "WND_JUMPMAP_MAIN");
    auto* tree = ListIn<CWndJumpMapTree>(teleport, 28351);
    ASSERT_NE(tree, nullptr);
    // The remembered count is reached through a reference and outlives a single tree, so it is set
    // here and not left to an earlier test. 3 lies above the new count of 2, so the third line has
    // just become empty.
    CWndJumpMapTree::RememberedRowCount() = 3;
    ASSERT_EQ(tree->ShowClass(2), 1);  // two rows on three lines
    // A point outside the tree still refreshes the buttons and the scroll text, so the update does
    // not depend on hovering over a row.
    tree->HitTest(-50, -50, 0, 0);
    CWndBase* b0 = h_->Wnd().FindChild(teleport->handle, 28360);
    CWndBase* b2 = h_->Wnd().FindChild(teleport->handle, 28362);
    ASSERT_TRUE(b0 && b2);
    EXPECT_TRUE(b0->visible);
    EXPECT_FALSE(b2->visible) << "the empty line's button";
    // The count now matches the two rows, ready for the next comparison.
    EXPECT_EQ(CWndJumpMapTree::RememberedRowCount(), 2);
    auto* count = dynamic_cast<CWndStatic*>(h_->Wnd().FindChild(teleport->handle, 28357));
    ASSERT_NE(count, nullptr);
    EXPECT_STREQ(count->GetText(), "Scrolls: 7");
    // Drawing shows the buttons of rows with data and hides those without.
    h_->Frame();
    EXPECT_FALSE(b0->visible) << "the group row has no data";
    EXPECT_TRUE(h_->Wnd().FindChild(teleport->handle, 28361)->visible);
}

// Builds an event from its number, the size of its set, its day kind and its button state. The map
// id is 100 + number and the help id 200 + number, so a value read back names its event: 207 is
// the help id of event 7.
DailyEventRecord EvEvent(int number, int total, int day, int state) {
    DailyEventRecord e;
    e.number = number, e.total = total, e.dayKind = day, e.buttonState = state;
    e.nameId = 500, e.stageId = 1, e.levelMin = 10, e.levelMax = 30;
    // Two time spans, 20:00 to 21:00 and 23:00 to 23:30, with the unset minutes printing as 00.
    e.start1Hour = 20, e.end1Hour = 21, e.start2Hour = 23, e.end2Minute = 30, e.end2Hour = 23;
    e.targetMapId = 100 + number, e.helpId = 200 + number;
    return e;
}

// Events are first stored apart from the rows, and Rebuild then turns the stored set into rows.
TEST_F(EventListsTest, DailyEventsRebuildInNumberOrderAndUpdateOnlyKnownRows) {
    auto* list = ListIn<CWndDailyEventList>(OpenNamed(28300, "WND_DAILYEVENT"), 28310);
    ASSERT_NE(list, nullptr);
    // Events 1..5 in any order: the stage rebuilds once the fifth is stored.
    for (int n : {4, 1, 5, 3, 2}) {
        list->StoreEvent(EvEvent(n, 5, 0, 1));
        // The caller decides when the set is complete; here that is after event 2, the fifth one
        // stored.
        if (static_cast<int>(list->events.size()) == 5) list->Rebuild();
    }
    ASSERT_EQ(list->GetItemCount(), 5);
    // Arrival order was 4, 1, 5, 3, 2, yet row i holds number i + 1.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(static_cast<DailyEventRecord*>(list->GetItemData(i))->number, i + 1);
    // Numbers 3, 7 and 9, and a second complete set: three rows in number order each time.
    list->events.clear();
    // Numbers may have gaps, so a row's index cannot be worked out from its event number.
    for (int n : {9, 3, 7}) list->StoreEvent(EvEvent(n, 3, 1, 1));
    list->Rebuild();
    // A second rebuild must replace the rows, not append to them: the count stays 3 and does not
    // become 6.
    list->Rebuild();
    ASSERT_EQ(list->GetItemCount(), 3);
    const int numbers[] = {3, 7, 9};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<DailyEventRecord*>(list->GetItemData(i))->number, numbers[i]);
    // UpdateRow touches the row of a known number only.
    DailyEventRecord changed = EvEvent(7, 3, 6, 2);
    list->UpdateRow(changed);
    EXPECT_EQ(static_cast<DailyEventRecord*>(list->GetItemData(1))->dayKind, 6);
    // Number 8 lies between two known ones, so a search by range instead of equality would fail
    // here.
    list->UpdateRow(EvEvent(8, 3, 2, 0));
    EXPECT_EQ(list->GetItemCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_NE(static_cast<DailyEventRecord*>(list->GetItemData(i))->number, 8);
    list->SetEvent(EvEvent(11, 3, 0, 0), false);
    EXPECT_EQ(list->GetItemCount(), 3) << "no row for number 11";
    // Lines: map and help ids of the visible rows, 0 outside.
    list->HitTest(-5, -5, 0, 0);
    EXPECT_EQ(list->GetRowMapId(0), 103);
    EXPECT_EQ(list->GetRowHelpId(1), 207);
    // Row 2 exists and holds event 9, but the list has two lines, so the lookup answers for lines
    // on screen.
    EXPECT_EQ(list->GetRowMapId(2), 0) << "beyond the visible lines";
    EXPECT_EQ(list->GetRowMapId(-1), 0);
}

// The two events share name, stage, times and levels, so these texts are expected twice, while the
// day text and the button differ.
TEST_F(EventListsTest, DailyEventDayTextsAndButtons) {
    CWndBase* window = OpenNamed(28300, "WND_DAILYEVENT");
    auto* list = ListIn<CWndDailyEventList>(window, 28310);
    ASSERT_NE(list, nullptr);
    list->StoreEvent(EvEvent(1, 2, 0, 2));
    list->StoreEvent(EvEvent(2, 2, 7, 0));
    list->Rebuild();
    CWndBase* b0 = h_->Wnd().FindChild(window->handle, 28192);
    CWndBase* b1 = h_->Wnd().FindChild(window->handle, 28193);
    ASSERT_TRUE(b0 && b1);
    // The button starts hidden in the XML. Showing it first makes sure that it is drawing that
    // hides it, and not its starting state.
    b1->Show(true);
    h_->Log().Clear();
    h_->Frame();
    EXPECT_EQ(CountText("Daily"), 1) << "day kind 0; kind 7 has no day text";
    EXPECT_EQ(CountText("Boss rush"), 2);
    EXPECT_EQ(CountText("20:00~21:00"), 2);
    EXPECT_EQ(CountText("23:00~23:30"), 2);
    EXPECT_EQ(CountText("10~30"), 2);
    EXPECT_EQ(CountText("Town"), 2);
    EXPECT_TRUE(b0->visible) << "state 2: mark and button";
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(list->GetItemRect(0, &l, &t, &r, &b));
    // The mark stands 580 pixels from the row's left edge.
    EXPECT_EQ(ShapesAt(l + 580, t), 1);
    EXPECT_FALSE(b1->visible) << "state 0 hides the button";
    EXPECT_STREQ(CWndDailyEventList::DayText(6), "Sat");
    // A day kind below the range gives an empty string, not null, so the text can be used
    // directly.
    EXPECT_STREQ(CWndDailyEventList::DayText(-1), "");
}

// Covers drawing inside the board, the windows it shows per activity, and the link buttons, which
// belong to another page of the same board.
TEST_F(EventListsTest, ActivityBoardNoticesRowWindowsAndLinks) {
    FakeEventServices s;
    CWndBase* board = OpenNamed(16200, "WND_ACTBOARD");
    auto* acts = ListIn<CWndActivityBoardList>(board, 16201);
    // The link list is a child of page 16250, not of the board, so the search goes through the
    // page first.
    auto* links = dynamic_cast<CWndActURLList*>(h_->Wnd().FindChild(h_->Wnd().FindChild(board->handle, 16250)->handle, 16251));
    ASSERT_TRUE(acts && links);
    ActivityBoardRow login{1, 700, "Login", ""};
    // The ten digits are two each of year, month, day, hour and minute, so 2412312359 reads
    // 2024/12/31 23:59. The size passed keeps the copy inside the row's text field.
    std::snprintf(login.endText, sizeof login.endText, "%s", FormatRewardEndText("2412312359", "END.").c_str());
    acts->AddItem(kListItemText, "", 0);
    acts->SetItemData(0, new ActivityBoardRow(login));
    acts->AddItem(kListItemText, "", 0);
    acts->SetItemData(1, new ActivityBoardRow{2, 700, "Online", ""});
    acts->SetSel(0, true, false);
    links->AddItem(kListItemText, "", 0);
    links->SetItemData(0, new ActURLRow{1, 2});
    links->AddItem(kListItemText, "", 0);
    // An id of 0 means no link. The two rows hold links 1, 2 and 3, so the fourth button has
    // nothing to show.
    links->SetItemData(1, new ActURLRow{3, 0});
    // State 1 puts the notice on the login activity. The frame has to come afterwards, as the
    // state is asked for while drawing.
    s.loginState = 1;
    h_->Log().Clear();
    h_->Frame();
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(acts->GetItemRect(0, &l, &t, &r, &b));
    EXPECT_EQ(ShapesAt(l + 135, t), 1) << "a claimable login day";
    int l1 = 0, t1 = 0;
    ASSERT_TRUE(acts->GetItemRect(1, &l1, &t1, &r, &b));
    // The online activity has no reward waiting in the fake services, so nothing is drawn at the
    // same offset in its row.
    EXPECT_EQ(ShapesAt(l1 + 135, t1), 0);
    EXPECT_EQ(CountText("~2024/12/31 23:59 END."), 1);
    CWndBase* panel = h_->Wnd().FindChild(board->handle, 16202);
    EXPECT_TRUE(h_->Wnd().FindChild(panel->handle, 16190)->visible);
    EXPECT_FALSE(h_->Wnd().FindChild(panel->handle, 16191)->visible);
    CWndBase* page = h_->Wnd().FindChild(board->handle, 16250);
    CWndBase* buttons[4];
    for (int i = 0; i < 4; ++i) buttons[i] = h_->Wnd().FindChild(page->handle, 16253 + i);
    EXPECT_TRUE(buttons[0]->visible && buttons[1]->visible && buttons[2]->visible);
    // A button carries the id of its link, which lets a click find the address without knowing the
    // row.
    EXPECT_EQ(buttons[1]->appdata, 2u);
    EXPECT_EQ(buttons[2]->appdata, 3u);
    EXPECT_FALSE(buttons[3]->visible) << "an odd number of links";
    s.loginState = -1;
    // The log is cleared again so that the mark from the frame before is not counted.
    h_->Log().Clear();
    h_->Frame();
    EXPECT_EQ(ShapesAt(l + 135, t), 0) << "claimed";
}

TEST_F(EventListsTest, OffersAndFreeSpins) {
    FakeEventServices s;
    auto* offers = OpenList<CWndTimeLimitBuyList>(16400);
    auto* log = OpenList<CWndRouletteLogList>(16410);
    ASSERT_TRUE(offers && log);
    // The offer's text is its sheet text, a line break and the remaining time, and it can be built
    // without a row.
    EXPECT_EQ(CWndTimeLimitBuyList::OfferText(1), "Summer Pack\n2d 3h");
    offers->AddItem(kListItemText, "", 0);
    offers->SetItemData(0, new OfferRow{1});
    offers->AddItem(kListItemText, "", 0);
    offers->SetItemData(1, new OfferRow{2});
    log->AddItem(kListItemText, "", 0);
    // Both entries share the same time but differ in their last two values, and just one of them
    // may be drawn as "Free".
    log->SetItemData(0, new RouletteLogRow{86400, 1, 3, 0, 0});
    log->AddItem(kListItemText, "", 0);
    log->SetItemData(1, new RouletteLogRow{86400, 2, 1, 1, 5});
    h_->Log().Clear();
    h_->Frame();
    // The number of lines follows the text: offer 1 has a name and a time, so two lines.
    EXPECT_TRUE(HasLine("cells 24 lines 2 gap 2")) << h_->Log().Text();
    EXPECT_TRUE(HasLine("\"Two\nLines\n5m\"")) ;
    // Offer 2 has a break inside its name, so with the time it needs three lines.
    EXPECT_TRUE(HasLine("cells 24 lines 3 gap 2"));
    EXPECT_EQ(CountText("Free"), 1);
}

// Compares the formatter with a separate implementation, so the expected strings need not be
// written out by hand.
TEST(RouletteTime, EqualsPythonsStrftimeInTwoZones) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    const char* old = std::getenv("TZ");
    // The text is copied because setenv may invalidate what getenv returned. After this, old
    // serves just to tell an unset variable from an empty one.
    const std::string saved = old ? old : "";
    // The start of the epoch, the last second of its first UTC day, midnight of the leap day 29
    // February 2000, a recent time, and the largest signed 32-bit value, in January 2038.
    const int64_t times[] = {0, 86399, 951782400, 1700000000, 2147483647};
    // Taipei is eight hours ahead of UTC, so time 0 reads 08:00:00 there; a formatter that ignored
    // the zone would pass the first and fail the second.
    for (const char* zone : {"UTC", "Asia/Taipei"}) {
        setenv("TZ", zone, 1);
        // Makes the C library take up the changed TZ before the next local time is worked out.
        tzset();
        for (int64_t when : times) {
            char ours[64];
            FormatDateTime(when, ours, sizeof ours);
            std::string theirs;
            // The format string must stay the same as the layout FormatDateTime writes. Python
            // writes without a closing newline, so the two strings can be compared directly.
            ASSERT_EQ(testing_support::RunTool({"python3", "-c",
                                                "import sys, time; sys.stdout.write(time.strftime('%Y/%m/%d %H:%M:%S', "
                                                "time.localtime(" + std::to_string(when) + ")))"},
                                               &theirs),
                      0);
            EXPECT_EQ(ours, theirs) << zone << " " << when;
        }
    }
    // The zone belongs to the whole process, so later tests would see the change. An originally
    // unset variable is removed again and not set to an empty text.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Puts the lists on one screen, with rows picked to show their different states, and compares the
// result with a stored picture.
TEST_F(EventListsTest, GoldenQuestJumpDailyBoardOfferAndRoulettePages) {
    if (!LoadFont()) GTEST_SKIP() << "font packages missing";
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    // The roulette rows print local time, so the zone is fixed to keep the picture the same on any
    // machine: 1700000000 reads 2023/11/14 22:13:20 in UTC.
    setenv("TZ", "UTC", 1);
    tzset();
    FakeEventServices s;
    // These values reach the picture as the scroll count and the notice on the login activity.
    s.bag = 4;
    s.loginState = 1;
    ASSERT_TRUE(h_->RunLua("WND_CURRENT_QUEST_PAGE_ID = 16811"));
    auto* quests = OpenList<CWndQuestTree>(16800);
    CWndBase* teleport = OpenNamed(28350, "WND_JUMPMAP_MAIN");
    CWndBase* daily = OpenNamed(28300, "WND_DAILYEVENT");
    CWndBase* board = OpenNamed(16200, "WND_ACTBOARD");
    auto* offers = OpenList<CWndTimeLimitBuyList>(16400);
    auto* log = OpenList<CWndRouletteLogList>(16410);
    auto* jump = ListIn<CWndJumpMapTree>(teleport, 28351);
    auto* events = ListIn<CWndDailyEventList>(daily, 28310);
    auto* acts = ListIn<CWndActivityBoardList>(board, 16201);
    // The lists are checked together here, since a wrong window type or a failed script leaves a
    // null pointer.
    ASSERT_TRUE(quests && jump && events && acts && offers && log);
    quests->AddItem(kListItemText, "Chapter", 0);
    quests->SetItemData(0, EvQuest(0, false, 1));
    quests->AddItem(kListItemText, "Tracked", 0);
    quests->SetItemData(1, EvQuest(1, true));
    quests->AddItem(kListItemText, "Open", 0);
    quests->SetItemData(2, EvQuest(2, false));
    // Set by hand to agree with the one tracked row above.
    quests->trackedCount = 1;
    quests->SetSel(2, true, false);
    ASSERT_EQ(jump->ShowClass(2), 1);
    // Expanding needs the rows that ShowClass has just built. The open group brings its children
    // into the tree's three lines.
    jump->ExpandItem(0, true);
    events->StoreEvent(EvEvent(1, 2, 0, 2));
    // The second event has another day kind and button state, so the two lines differ in the
    // picture.
    events->StoreEvent(EvEvent(2, 2, 3, 1));
    events->Rebuild();
    acts->AddItem(kListItemText, "", 0);
    acts->SetItemData(0, new ActivityBoardRow{1, 700, "Login", "~2024/12/31 23:59 END."});
    acts->SetSel(0, true, false);
    offers->AddItem(kListItemText, "", 0);
    offers->SetItemData(0, new OfferRow{1});
    log->AddItem(kListItemText, "", 0);
    log->SetItemData(0, new RouletteLogRow{1700000000, 1, 3, 0, 0});
    log->AddItem(kListItemText, "", 0);
    log->SetItemData(1, new RouletteLogRow{1700000000, 2, 1, 1, 5});
    // Adds a row in its focus colours beside one in the normal state.
    log->SetItemState(log->GetItem(1), kWndStateFocus);
    h_->Frame();
    h_->Frame();  // the buttons shown by the first frame are drawn in the second
    EXPECT_TRUE(h_->ExpectGolden("game_event_quest_lists"));
    // Restores the zone as it was found, again telling an unset variable from an empty one.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
