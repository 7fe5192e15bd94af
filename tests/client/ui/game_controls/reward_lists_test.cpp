// The reward lists: the reward-module rule and the end text, login and online rows with their
// claim buttons, the battle pass's prizes (greyed, claimed, locked) and tasks with their bars,
// the reward conditions' buttons, claims through a stale reference, the activities' selection
// report, the item boxes of the tooltips; a golden frame of the four pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui/game_controls/game_kinds.h"
#include "client/ui/game_controls/reward_lists.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_static.h"
#include "gfx/font/text_draw.h"
#include "tests/client/ui/game_controls/reward_lists_fixture.h"

namespace {

using game_controls_test::FakeRewardServices;
using game_controls_test::RewardListsTest;

// RewardModuleState takes count, requirement, claimed mask and id, and answers 1 for claimable, -1
// for claimed and 0 for neither. The loop runs one id past both ends of the range 1 to 10, so that
// 0 and 11 are shown to answer 0 whatever the mask holds.
TEST(RewardRules, ModuleStateByCountRequirementAndClaimedBit) {
    for (int id = 0; id <= 11; ++id) {
        SCOPED_TRACE(id);
        const bool inRange = id >= 1 && id <= 10;
        EXPECT_EQ(RewardModuleState(2, 3, 0, id), 0) << "below the requirement";
        EXPECT_EQ(RewardModuleState(3, 3, 0, id), inRange ? 1 : 0);
        for (int bit = 0; bit < 32; ++bit) {
            // Id n owns bit n - 1, so id 10 answers to bit 9; bits 10 to 31 belong to no id in the
            // range and must leave a claimable id at 1.
            const int expected = !inRange ? 0 : bit == id - 1 ? -1 : 1;
            // The count 2^40 does not fit in 32 bits: cut down to them it would become 0, fall
            // below the requirement of 3 and answer 0 instead of 1 or -1.
            EXPECT_EQ(RewardModuleState(int64_t{1} << 40, 3, 1u << bit, id), expected) << "bit " << bit;
        }
    }
}

TEST(RewardRules, EndTextOnlyFromTenCharacterStamps) {
    EXPECT_EQ(FormatRewardEndText("2403152359"), "~2024/03/15 23:59 END");
    EXPECT_EQ(FormatRewardEndText("2403152359", "END."), "~2024/03/15 23:59 END.");
    std::string stamp;
    // The character is appended after the body has run, so n is the stamp's length: empty at n =
    // 0, twelve ones at n = 12.
    for (int n = 0; n <= 12; ++n, stamp += '1') {
        if (n != 10) {
            EXPECT_EQ(FormatRewardEndText(stamp.c_str()), "") << n;
        }
    }
    EXPECT_EQ(FormatRewardEndText(nullptr), "");
    // This text is ten characters long, so it passes the length check and is cut into the pairs
    // %s, %n, %d, %x and %p. Used as a format they would read arguments that nobody passed.
    EXPECT_EQ(FormatRewardEndText("%s%n%d%x%p"), "~20%s/%n/%d %x:%p END") << "characters taken as they are";
}

TEST(RewardRules, ItemPositionsAndCheckedTexts) {
    EXPECT_EQ(LoginRewardItemPos(2).x, 335);
    EXPECT_EQ(LoginRewardItemPos(1).y, 13);
    EXPECT_EQ(RCConditionItemPos(1).x, 294);
    EXPECT_EQ(RCConditionItemPos(0).y, 11);
    EXPECT_EQ(BPPrizeItemPos(1, false).y, 97);
    EXPECT_EQ(BPPrizeItemPos(0, true).y, 178);
    EXPECT_EQ(BPPrizeItemPos(1, true).x, 8);
    EXPECT_EQ(RewardText("%s %d", {"a", 5}), "a 5");
    EXPECT_EQ(RewardText("%d %n %s", {5}), "5 ?? ??") << "conversions without a fitting argument";
    EXPECT_EQ(RewardText(std::string(600, 'x').c_str(), {}).size(), 511u);
}

TEST(RewardRules, ModuleStatesThroughTheServices) {
    // This call has to come before the fake is constructed: once it exists, the same call is
    // answered through it and gives -1 below.
    EXPECT_EQ(UiModuleRewardState(2, 1), 0) << "no services";
    FakeRewardServices s;
    s.counted = 99;
    // Bits 0 and 9 are set in 0x201, which are the claimed bits of ids 1 and 10. The count of 99
    // is enough for id 2, whose bit is clear.
    s.mask = 0x201;
    // Ids 0 and 11 are never asked; 1 and 10 are claimed; 2 claimable.
    EXPECT_EQ(UiModuleRewardState(2, 0), 0);
    EXPECT_EQ(UiModuleRewardState(2, 11), 0);
    EXPECT_EQ(UiModuleRewardState(2, 1), -1);
    EXPECT_EQ(UiModuleRewardState(2, 10), -1);
    EXPECT_EQ(UiModuleRewardState(2, 2), 1);
}

// ---- login and online rewards ----

TEST_F(RewardListsTest, LoginRowDrawsThreeOfFiveItemsTheTextAndAClaimButton) {
    FakeRewardServices s;
    CWndBase* board = OpenNamed(16200, "WND_ACTBOARD");
    auto* list = ListIn<CWndLoginRewardList>(board, 16210);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->AddItem(kListItemText, "", 0));
    ASSERT_TRUE(list->AddItem(kListItemText, "", 0));
    list->SetItemData(0, new RewardDayRow{1});
    list->SetItemData(1, new RewardDayRow{2});
    h_->Log().Clear();
    h_->Frame();
    int l = 0, t = 0, r = 0, b = 0;
    // The rectangle gives the row's corner, and the item boxes are measured from it: x 253, 294
    // and 335, 41 apart, at y 13. A fourth box would start at 376, which is why that spot must
    // stay empty.
    ASSERT_TRUE(list->GetItemRect(0, &l, &t, &r, &b));
    EXPECT_EQ(ShapesAt(l, t + 2), 1) << "the background";
    EXPECT_EQ(ShapesAt(l + 253, t + 13), 2) << "quality frame and picture of item 1";
    EXPECT_EQ(ShapesAt(l + 294, t + 13), 1) << "item 2 has no frame";
    EXPECT_EQ(ShapesAt(l + 335, t + 13), 1);
    EXPECT_EQ(ShapesAt(l + 376, t + 13), 0) << "only three of five items";
    const std::string log = h_->Log().Text();
    EXPECT_NE(log.find("\"30\""), std::string::npos) << "the third count";
    EXPECT_NE(log.find("c=FFFF s=7BEF \"Day 5/3\""), std::string::npos);
    EXPECT_NE(log.find("c=FFFF s=7BEF \"Day 5/7\""), std::string::npos);
    // Row 2: item 7 is not in the table (its count is still drawn), item -1 is skipped.
    int l2 = 0, t2 = 0;
    ASSERT_TRUE(list->GetItemRect(1, &l2, &t2, &r, &b));
    EXPECT_EQ(ShapesAt(l2 + 253, t2 + 13), 0);
    // A count is drawn 25 right of and 25 below its box corner: the first box at (253, 13) puts it
    // at (278, 38).
    EXPECT_NE(log.find("text at " + std::to_string(l2 + 278) + "," + std::to_string(t2 + 38) + " c=C618 s=630C \"4\""),
              std::string::npos);
    EXPECT_EQ(log.find("\"9\""), std::string::npos);
    auto* b1 = dynamic_cast<CWndStatic*>(h_->Wnd().FindChild(board->handle, 16221));
    auto* b2 = dynamic_cast<CWndStatic*>(h_->Wnd().FindChild(board->handle, 16222));
    ASSERT_NE(b1, nullptr);
    ASSERT_NE(b2, nullptr);
    EXPECT_TRUE(b1->visible);
    EXPECT_EQ(b1->appdata, 1u);
    EXPECT_STREQ(b1->GetText(), "Claim");
    EXPECT_TRUE(b1->enabled) << "5 days of 3";
    EXPECT_EQ(b2->appdata, 2u);
    EXPECT_STREQ(b2->GetText(), "Claim");
    EXPECT_FALSE(b2->enabled) << "5 days of 7";
    // The claimed bit wins however far the count is above the requirement.
    s.counted = 1000000;
    s.mask = 1;
    h_->Frame();
    EXPECT_STREQ(b1->GetText(), "Claimed");
    EXPECT_FALSE(b1->enabled);
    EXPECT_TRUE(b2->enabled);
    // Without the module nothing of a row is drawn and no button changes.
    s.module = false;
    // With the mask cleared and the count still at 1000000, a refreshed first button would read
    // Claim again; that it stays at Claimed shows that the row's button was left alone.
    s.mask = 0;
    h_->Log().Clear();
    h_->Frame();
    EXPECT_EQ(ShapesAt(l, t + 2), 0);
    EXPECT_STREQ(b1->GetText(), "Claimed");
}

TEST_F(RewardListsTest, OnlineRowUsesItsTableTextAndPage) {
    FakeRewardServices s;
    s.counted = 10;
    CWndBase* board = OpenNamed(16200, "WND_ACTBOARD");
    auto* list = ListIn<CWndOnlineRewardList>(board, 16230);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->AddItem(kListItemText, "", 0));
    list->SetItemData(0, new RewardDayRow{1});
    h_->Frame();
    EXPECT_NE(h_->Log().Text().find("\"30 min\""), std::string::npos);
    auto* button = dynamic_cast<CWndStatic*>(h_->Wnd().FindChild(board->handle, 16241));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->visible);
    EXPECT_FALSE(button->enabled) << "10 of 30 minutes";
    s.counted = 30;
    h_->Frame();
    EXPECT_TRUE(button->enabled);
    int id = 0;
    // An offset of 36 from the box corner still hits in both directions, while 37 in x lies
    // outside. The coordinates are relative to the row, unlike those passed to ShapesAt, which
    // include the row's corner.
    EXPECT_TRUE(list->GetTooltipItem(0, 253 + 36, 13 + 36, &id));
    EXPECT_EQ(id, 2);
    EXPECT_FALSE(list->GetTooltipItem(0, 253 + 37, 13, &id));
    EXPECT_FALSE(list->GetTooltipItem(0, 294, 13, &id)) << "one item only";
}

// ---- battle pass ----

TEST_F(RewardListsTest, PrizeRowsGreyLockAndMark) {
    FakeRewardServices s;
    CWndBase* bp = OpenNamed(16500, "WND_BATTLE_PASS");
    auto* list = ListIn<CWndBPPrizeList>(bp, 16510);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->AddItem(kListItemText, "", 0));
    // The braces zero the record, so its level is 0. It still carries a prize with a count, which
    // leaves the level as the reason why nothing but the background is drawn and no tooltip item
    // is found.
    BPPrizeRecord level0{};
    level0.freeItem[0] = 1, level0.freeCount[0] = 1;
    list->SetItemData(0, new BPPrizeRecord(level0));
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(list->GetItemRect(0, &l, &t, &r, &b));
    h_->Log().Clear();
    h_->Frame();
    EXPECT_EQ(ShapesAt(l, t), 1) << "the background";
    EXPECT_EQ(ShapesAt(l + 8, t + 51), 0) << "a level-0 row draws only its background";
    int id = 0;
    EXPECT_FALSE(list->GetTooltipItem(0, 8, 51, &id));

    BPPrizeRecord rec{};
    rec.level = 4;
    rec.freeItem[0] = 1, rec.freeCount[0] = 2, rec.freeItem[1] = 2, rec.freeCount[1] = 1;
    rec.payItem[0] = 2, rec.payCount[0] = 3, rec.payItem[1] = 5, rec.payCount[1] = 1;
    list->FreeItemData(list->GetItemData(0));  // the list frees a row's data only with the row
    list->SetItemData(0, new BPPrizeRecord(rec));
    // The values are the current level, the free and paid levels claimed so far, and whether the
    // paid track is open. Level 5 reaches the row's 4, so the free prizes stay bright; the locked
    // track greys the paid ones and hides their mark although 9 is above 4.
    s.pass = {5, 9, 9, false};  // paid track locked, both claimed far above
    h_->Log().Clear();
    h_->Frame();
    EXPECT_EQ(ShapesAt(l + 8, t + 51), 3) << "frame, picture and the claimed mark";
    EXPECT_FALSE(DimmedAt(l + 8, t + 51));
    EXPECT_TRUE(DimmedAt(l + 8, t + 178));
    EXPECT_TRUE(DimmedAt(l + 8, t + 224));
    // A lock sits 3 left of and 15 below its prize's corner: (8, 178) gives (5, 193) and (8, 224)
    // gives (5, 239).
    EXPECT_EQ(ShapesAt(l + 5, t + 193), 1) << "the lock of the first paid prize";
    EXPECT_EQ(ShapesAt(l + 5, t + 239), 1);
    EXPECT_EQ(ShapesAt(l + 8, t + 178), 1) << "no claimed mark on a locked track";
    // Unlocked, current level below the row's: free and paid greyed, marks from the claimed levels.
    s.pass = {3, 4, 3, true};
    h_->Log().Clear();
    h_->Frame();
    // The current level 3 is short of the row's 4, so both tracks are greyed. The mark is decided
    // separately: the free claimed level 4 reaches 4 and shows it, the paid level 3 does not.
    EXPECT_TRUE(DimmedAt(l + 8, t + 97));
    EXPECT_EQ(ShapesAt(l + 8, t + 97), 2) << "picture and mark (no frame)";
    EXPECT_EQ(ShapesAt(l + 8, t + 178), 1) << "paid claimed level 3 is below 4";
    EXPECT_EQ(ShapesAt(l + 5, t + 193), 0);
    // Later hits overwrite earlier ones; the answer needs a known item with a picture.
    EXPECT_TRUE(list->GetTooltipItem(0, 8, 51 + 36, &id));
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(list->GetTooltipItem(0, 8, 224, &id));
    EXPECT_EQ(id, 5);
    // x = 45 is 8 + 37, the first column past the box. A miss also writes 0 to the id, so the 5
    // from the hit before must not survive.
    EXPECT_FALSE(list->GetTooltipItem(0, 45, 51, &id));
    EXPECT_EQ(id, 0);
}

TEST_F(RewardListsTest, TaskRowsTextsBarsAndRewards) {
    FakeRewardServices s;
    s.taskValues[{1, 11}] = 3;
    s.taskValues[{2, 12}] = 10;
    s.taskValues[{4, 14}] = 2;
    CWndBase* bp = OpenNamed(16500, "WND_BATTLE_PASS");
    auto* list = ListIn<CWndBPTaskList>(bp, 16520);
    ASSERT_NE(list, nullptr);
    // In {1, 11, 3887, 150, 5, 3} the first two numbers look up the task's value, 3887 picks its
    // text, 150 is the reward drawn, 5 the target, and 3 leads to the name put into the text.
    const BPTaskRecord tasks[] = {{1, 11, 3887, 150, 5, 3}, {2, 12, 3888, 70, 10, 2}};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(list->AddItem(kListItemText, "", 0));
        list->SetItemData(i, new BPTaskRecord(tasks[i]));
    }
    h_->Log().Clear();
    h_->Frame();
    const std::string log = h_->Log().Text();
    EXPECT_NE(log.find("\"Win Arena 5 times\""), std::string::npos);
    EXPECT_NE(log.find("\"Use Fine Sword x10\""), std::string::npos);
    EXPECT_NE(log.find("c=C618 s=630C \"150\""), std::string::npos) << "3 of 5: not done";
    EXPECT_EQ(log.find("\"70\""), std::string::npos) << "10 of 10: done";
    // The bars are not direct children of the battle pass window but sit under its child 16521,
    // hence the nested lookup. Row 0 has bar 16524 and row 1 bar 16525.
    auto* bar0 = dynamic_cast<CWndProgress*>(h_->Wnd().FindChild(h_->Wnd().FindChild(bp->handle, 16521)->handle, 16524));
    auto* bar1 = dynamic_cast<CWndProgress*>(h_->Wnd().FindChild(h_->Wnd().FindChild(bp->handle, 16521)->handle, 16525));
    ASSERT_NE(bar0, nullptr);
    ASSERT_NE(bar1, nullptr);
    EXPECT_TRUE(bar0->visible);
    EXPECT_EQ(bar0->maximum, 5u);
    EXPECT_EQ(bar0->value, 3u);
    EXPECT_EQ(bar1->maximum, 10u);
    EXPECT_EQ(bar1->value, 10u);
    // Texts by rule type; a missing item reads "null"; a data text's own conversions are checked.
    EXPECT_EQ(CWndBPTaskList::TaskText({3, 0, 3888, 0, 4, 77}), "Use null x4");
    EXPECT_EQ(CWndBPTaskList::TaskText({3, 0, 4100, 0, 6, 0}), "Log in 6 days");
    EXPECT_EQ(CWndBPTaskList::TaskText({3, 0, 4101, 0, 6, 0}), "Bad ?? ??");
    EXPECT_EQ(CWndBPTaskList::TaskText({3, 0, 3887, 0, 1, 999}), "Win  1 times") << "a missing text is empty";
    // Task values of kinds 1 to 4 come from the battle pass; kind 5 reads 0 without asking.
    s.taskKindsAsked.clear();
    for (int kind = 1; kind <= 5; ++kind) UiBattlePassTaskValue(kind, 10 + kind);
    // The fake is given no value for {5, 15}, so the 0 read for kind 5 would not show by itself
    // that the battle pass was left out; the missing 5 in this list does.
    EXPECT_EQ(s.taskKindsAsked, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(UiBattlePassTaskValue(4, 14), 2);
    EXPECT_EQ(UiBattlePassTaskValue(5, 15), 0);
}

// ---- reward conditions ----

struct RwConditionPage {
    CWndBase* wnd = nullptr;
    CWndRCConditionList* list = nullptr;
};

// Builds a condition with two items chosen for the drawing rules: item 1 with a count of 1, which
// is not written, and item 6, which has no picture but a count of 4, which is. A long text is cut
// to fit the field.
RCConditionRow RwCondition(int activity, int condition, int required, const char* text) {
    RCConditionRow c{};
    c.activityId = activity, c.conditionId = condition, c.required = required;
    std::snprintf(c.description, sizeof c.description, "%s", text);
    c.itemIds[0] = 1, c.itemCounts[0] = 1;
    c.itemIds[1] = 6, c.itemCounts[1] = 4;
    return c;
}

TEST_F(RewardListsTest, ConditionButtonsAreMadeOnceLabelledByProgressAndClaim) {
    FakeRewardServices s;
    CWndBase* rc = Open(16730);
    auto* list = ListIn<CWndRCConditionList>(rc, 16740);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->mustOneCheck);
    list->PrepareRowButtons(rc->handle);
    // The list has no rows yet and already gets two buttons, so their number does not follow the
    // rows. They stay hidden until a frame draws the rows they belong to.
    ASSERT_EQ(list->rowButtons.size(), 2u);
    for (WndHandle h : list->rowButtons) {
        CWndBase* button = h_->Wnd().GetWnd(h);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->visible);
        EXPECT_TRUE(button->style & 0x4000);
        ASSERT_EQ(button->children.size(), 1u);
        EXPECT_TRUE(h_->Wnd().GetWnd(button->children[0])->style & 0x4000);
    }
    const std::vector<WndHandle> made = list->rowButtons;
    const RCConditionRow rows[] = {RwCondition(7, 1, 100, "Reach 100"), RwCondition(7, 2, 50, "Reach 50")};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(list->AddItem(kListItemText, "", 0));
        list->SetItemData(i, new RCConditionRow(rows[i]));
    }
    s.progress[{7, 1}] = {100, 0};  // equal to the requirement: claimable
    s.progress[{7, 2}] = {49, 0};
    h_->Log().Clear();
    h_->Frame();
    auto* b0 = dynamic_cast<CWndStatic*>(h_->Wnd().GetWnd(made[0]));
    auto* b1 = dynamic_cast<CWndStatic*>(h_->Wnd().GetWnd(made[1]));
    ASSERT_NE(b0, nullptr);
    ASSERT_NE(b1, nullptr);
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(list->GetItemRect(0, &l, &t, &r, &b));
    EXPECT_TRUE(b0->visible);
    EXPECT_EQ(b0->left, l + 380);
    EXPECT_EQ(b0->top, t + 20);
    EXPECT_TRUE(b0->enabled);
    EXPECT_STREQ(b0->GetText(), "Claim");
    EXPECT_FALSE(b1->enabled);
    // Counts only above 1; an item missing from the table draws no picture.
    const std::string log = h_->Log().Text();
    EXPECT_EQ(ShapesAt(l + 253, t + 11), 2);
    EXPECT_EQ(ShapesAt(l + 294, t + 11), 0);
    EXPECT_NE(log.find("\"4\""), std::string::npos);
    EXPECT_EQ(log.find("\"1\""), std::string::npos);
    // Claimed wins; a value with the top bit set is negative as a signed 64-bit number.
    s.progress[{7, 1}] = {500, 1};
    // The pair is progress and claimed flag. Read as unsigned, 2^63 would be far above the
    // requirement of 50 and enable the button; as signed it is -2^63 and below it.
    s.progress[{7, 2}] = {0x8000000000000000ull, 0};
    h_->Frame();
    EXPECT_STREQ(b0->GetText(), "Claimed");
    EXPECT_FALSE(b0->enabled);
    EXPECT_FALSE(b1->enabled);
    // The button claims its row's activity and condition.
    b1->FireEvent(kWndEvCommand, 0, 0);
    EXPECT_EQ(s.claims, (std::vector<std::pair<int, int>>{{7, 2}}));
    // A second prepare hides the same buttons, makes none.
    list->PrepareRowButtons(rc->handle);
    EXPECT_EQ(list->rowButtons, made);
    EXPECT_FALSE(b0->visible);
    // Refilled rows: an old reference claims nothing.
    const uint32_t stale = b1->appdata;
    // The appdata just saved is a reference to the second row's record. Clear drops the rows,
    // after which the reference must resolve to null, or a claim would read a record that is gone.
    list->Clear();
    ASSERT_TRUE(list->AddItem(kListItemText, "", 0));
    list->SetItemData(0, new RCConditionRow(RwCondition(8, 3, 1, "Other")));
    EXPECT_EQ(GetScriptRefs().ResolveAny(stale, ScriptRefKind::RowData), nullptr);
    // No frame has run since the refill, so the button still carries the old reference. The claims
    // stay at one entry, which also rules out a claim for the new row's activity 8.
    b1->FireEvent(kWndEvCommand, 0, 0);
    EXPECT_EQ(s.claims.size(), 1u);
    // Other events and windows pass on.
    EXPECT_EQ(list->OnNotify(b1, kWndEvTooltip, 16741, 0, 0), 1);
    EXPECT_EQ(list->OnNotify(nullptr, kWndEvCommand, 16741, 0, 0), 1);
    EXPECT_EQ(list->OnNotify(rc, kWndEvCommand, 16730, 0, 0), 1);
    // Tooltip boxes: (36, 36) from the first item still finds it, (37, 0) does not.
    int id = 0;
    EXPECT_TRUE(list->GetTooltipItem(0, 253 + 36, 11 + 36, &id));
    EXPECT_EQ(id, 1);
    EXPECT_FALSE(list->GetTooltipItem(0, 253 + 37, 11, &id));
    EXPECT_TRUE(list->GetTooltipItem(0, 294, 11, &id)) << "a missing item is still the box's item";
    EXPECT_EQ(id, 6);
}

TEST_F(RewardListsTest, ScheduleReportsANewSelectionOnceAndDrawsItsFrameAndNotice) {
    FakeRewardServices s;
    s.notices = {12};
    CWndBase* rc = Open(16730);
    auto* list = ListIn<CWndRCScheduleList>(rc, 16732);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->mustOneCheck);
    RCActivityRow a{11, 700, "First", ""};
    RCActivityRow b{12, 700, "Second", ""};
    std::snprintf(b.endText, sizeof b.endText, "%s", FormatRewardEndText("2412312359").c_str());
    ASSERT_TRUE(list->AddItem(kListItemText, "", 0));
    ASSERT_TRUE(list->AddItem(kListItemText, "", 0));
    list->SetItemData(0, new RCActivityRow(a));
    list->SetItemData(1, new RCActivityRow(b));
    list->SetSel(1, true, false);
    // The point (-100, -100) lies off the rows; the call is made for its side effect of reporting
    // a changed selection. The second call finds the selection unchanged and must report nothing,
    // so a single 12 is recorded.
    list->HitTest(-100, -100, 0, 0);
    list->HitTest(-100, -100, 0, 0);
    EXPECT_EQ(s.selected, (std::vector<int>{12}));
    list->SetSel(0, true, false);
    list->HitTest(-100, -100, 0, 0);
    EXPECT_EQ(s.selected, (std::vector<int>{12, 11}));
    list->SetSel(1, true, false);
    list->SetSel(0, false, false);
    h_->Log().Clear();
    h_->Frame();
    int l = 0, t = 0, r = 0, bt = 0;
    ASSERT_TRUE(list->GetItemRect(1, &l, &t, &r, &bt));
    EXPECT_EQ(ShapesAt(l, t + 2), 1) << "the highlighted picture";
    EXPECT_NE(list->selectionFrame, nullptr);
    EXPECT_EQ(ShapesAt(l + 10, t + 50), 1) << "the selection frame";
    EXPECT_EQ(ShapesAt(l + 135, t), 1) << "the notice";
    EXPECT_NE(h_->Log().Text().find("\"~2024/12/31 23:59 END\""), std::string::npos);
    int l0 = 0, t0 = 0;
    ASSERT_TRUE(list->GetItemRect(0, &l0, &t0, &r, &bt));
    EXPECT_EQ(ShapesAt(l0 + 135, t0), 0);
    EXPECT_EQ(ShapesAt(l0 + 10, t0 + 50), 0);
    list->Process();  // the frame animates
}

// ---- the golden frame ----

TEST_F(RewardListsTest, GoldenLoginPrizeTaskAndConditionPages) {
    // The golden frame holds text, so its pixels depend on the font; without the packages the test
    // is skipped rather than compared with a frame that lacks its glyphs.
    if (!LoadFont()) GTEST_SKIP() << "font packages missing";
    FakeRewardServices s;
    s.counted = 4;
    s.mask = 1;
    // The prize row below has level 5: the 6 reaches it on the free track, which is claimed as
    // well, while the locked paid track shows greyed prizes with locks.
    s.pass = {6, 6, 0, false};
    s.taskValues[{1, 11}] = 3;
    s.progress[{7, 1}] = {100, 0};
    s.notices = {11};
    CWndBase* board = OpenNamed(16200, "WND_ACTBOARD");
    CWndBase* bp = OpenNamed(16500, "WND_BATTLE_PASS");
    CWndBase* rc = Open(16730);
    auto* login = ListIn<CWndLoginRewardList>(board, 16210);
    auto* prizes = ListIn<CWndBPPrizeList>(bp, 16510);
    auto* tasks = ListIn<CWndBPTaskList>(bp, 16520);
    auto* schedule = ListIn<CWndRCScheduleList>(rc, 16732);
    auto* conditions = ListIn<CWndRCConditionList>(rc, 16740);
    ASSERT_TRUE(login && prizes && tasks && schedule && conditions);
    for (int i = 0; i < 2; ++i) {
        login->AddItem(kListItemText, "", 0);
        login->SetItemData(i, new RewardDayRow{i + 1});
        tasks->AddItem(kListItemText, "", 0);
        schedule->AddItem(kListItemText, "", 0);
        conditions->AddItem(kListItemText, "", 0);
    }
    BPPrizeRecord rec{};
    rec.level = 5;
    rec.freeItem[0] = 1, rec.freeCount[0] = 2, rec.payItem[0] = 2, rec.payCount[0] = 3;
    rec.payItem[1] = 5, rec.payCount[1] = 10;
    prizes->AddItem(kListItemText, "", 0);
    prizes->SetItemData(0, new BPPrizeRecord(rec));
    tasks->SetItemData(0, new BPTaskRecord{1, 11, 3887, 150, 5, 3});
    tasks->SetItemData(1, new BPTaskRecord{1, 12, 4100, 20, 2, 0});
    schedule->SetItemData(0, new RCActivityRow{11, 700, "First", "~2024/12/31 23:59 END"});
    schedule->SetItemData(1, new RCActivityRow{12, 700, "Second", ""});
    schedule->SetSel(0, true, false);
    // The buttons have to exist before the first frame, because drawing a condition row shows and
    // places a button prepared here.
    conditions->PrepareRowButtons(rc->handle);
    conditions->SetItemData(0, new RCConditionRow(RwCondition(7, 1, 100, "Reach 100")));
    conditions->SetItemData(1, new RCConditionRow(RwCondition(7, 2, 50, "Reach 50")));
    h_->Frame();
    h_->Frame();  // the buttons shown by the first frame are drawn in the second
    EXPECT_TRUE(h_->ExpectGolden("game_reward_lists"));
}

}  // namespace
