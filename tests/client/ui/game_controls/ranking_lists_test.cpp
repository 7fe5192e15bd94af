// The record and ranking lists: their texts against Python's formatting (hit parades with 64-bit
// main values, battle schedules, collection values), the achievement page fill through fake
// services, the colour and placement rules of achievements, collections, crowns, prestige,
// contributions and the world boss's lists, the battle rows kept one per id; a golden frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/data/strings/language.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"
#include "tests/client/ui/game_controls/ranking_lists_fixture.h"

namespace {

using game_controls_test::FakeRecordServices;
using game_controls_test::RankingListsTest;

// Python's own formatting of the same values.
std::string PyFormat(const std::string& expression) {
    std::string out;
    // Written without a newline, so the output can be compared as it is. If Python fails, the
    // returned marker equals no formatted value and the comparison fails instead of passing by
    // chance.
    if (testing_support::RunTool({"python3", "-c", "import sys; sys.stdout.write(" + expression + ")"}, &out) != 0)
        return "<python failed>";
    return out;
}

TEST(RankingTexts, HitParadeValuesEqualPythonsFormatting) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    // The values sit around the split at 10000000: 9999999 has quotient 0 and 10000000 has
    // remainder 0. 21474836480000000 has the quotient 2147483648, one more than a signed 32-bit
    // number holds, and the last but one is the largest 64-bit value.
    const uint64_t values[] = {0, 20000150, 9999999, 10000000, 21474836480000000ull, 21474836480000123ull,
                               18446744073709551615ull, 123456789012345ull};
    for (uint64_t v : values) {
        for (uint32_t type : {11u, 12u, 15u}) {
            // The split is done here in unsigned 64-bit arithmetic, and Python gets the two parts
            // as plain numbers. For 20000150 they are 2 and 150, which gives 2/1.50% padded on the
            // left to 15 characters.
            const std::string q = std::to_string(v / 10000000), m = std::to_string(v % 10000000);
            EXPECT_EQ(FormatHitParadeValue(type, v), PyFormat("'%15s' % ('%s/%0.2f%%' % (" + q + ", " + m + " / 100.0))"))
                << v;
        }
        // Type 7 has no split: the full unsigned value is printed, with no padding.
        EXPECT_EQ(FormatHitParadeValue(7, v), PyFormat("'%d' % " + std::to_string(v))) << v;
    }
    EXPECT_EQ(FormatHitParadeValue(12, 20000150), "        2/1.50%");
    // Types 38 and 39 are durations in seconds: 3725 = 1 * 3600 + 2 * 60 + 5.
    EXPECT_EQ(FormatHitParadeValue(38, 3725), "01:02:05");
    EXPECT_EQ(FormatHitParadeValue(39, 0), "00:00:00");
    // Read as a signed 32-bit number this value is -1, and a negative duration is shown as zero.
    EXPECT_EQ(FormatHitParadeValue(38, 0xFFFFFFFFull), "00:00:00") << "the low 32 bits are negative";
    EXPECT_EQ(FormatHitParadeValue(38, 0x100000000ull + 61), "00:01:01") << "only the low 32 bits";
    // The hours are not cut to two digits: 359999 is 99:59:59, while 2147483647 gives
    // 596523:14:07.
    for (int s : {1, 59, 3600, 86399, 359999, 2147483647})
        EXPECT_EQ(FormatHitParadeValue(39, static_cast<uint64_t>(s)),
                  PyFormat("'%02d:%02d:%02d' % (" + std::to_string(s) + "//3600, " + std::to_string(s) + "//60%60, " +
                           std::to_string(s) + "%60)"));
}

// A plain TEST without the fixture, so no string tables are loaded and a label that needs a text
// comes out empty, while the numeric ranges still work.
TEST(RankingTexts, BattleDatesRangesAndCollectionLabels) {
    // The date is packed as decimal year, month and day; month and day are shown without leading
    // zeros.
    EXPECT_EQ(FormatBattleDate(20240315), "2024/3/15");
    // Times are minutes since midnight: 1200 / 60 = 20 hours, and 1410 is 23 hours and 30 minutes.
    EXPECT_EQ(FormatBattleRange(1200, 1260), "20:00~21:00");
    EXPECT_EQ(FormatBattleRange(1380, 1410), "23:00~23:30");
    EXPECT_EQ(FormatCollectionLevelLabel(1, 2), "120~139");
    EXPECT_EQ(FormatCollectionLevelLabel(1, 1), "100~119");
    // Outside page 1, zero and negative levels have no label.
    EXPECT_EQ(FormatCollectionLevelLabel(7, 0), "");
    EXPECT_EQ(FormatCollectionLevelLabel(7, -3), "");
    EXPECT_EQ(FormatCollectionLevelLabel(1, 2147483647), "");  // a missing text 2977 stays empty
    // The offset does not grow with the language index: index 5 lies between the values for 1 and
    // 4, so it cannot be computed from the index by a simple step.
    EXPECT_EQ(ContribTotalOffset(1), 110);
    EXPECT_EQ(ContribTotalOffset(4), 180);
    EXPECT_EQ(ContribTotalOffset(5), 160);
    EXPECT_EQ(GetCrownRankColor(3), 0x2FFF);
    EXPECT_EQ(GetCrownRankColor(9), 0x8410);
}

// The same function with the tables loaded: level 0 of page 1 takes text 2976, level 5 puts 160
// into text 2977, and page 7 takes its label straight from the texts.
TEST_F(RankingListsTest, CollectionLabelsWithTheirTexts) {
    EXPECT_EQ(FormatCollectionLevelLabel(1, 0), "Beginner");
    EXPECT_EQ(FormatCollectionLevelLabel(1, 5), "160 and up");
    EXPECT_EQ(FormatCollectionLevelLabel(7, 2), "Rank 2");
}

TEST_F(RankingListsTest, AchievementFillTakesTheVisibleEnabledOnesOfThePage) {
    CWndAchList* list = OpenList<CWndAchList>(30100);
    ASSERT_NE(list, nullptr);
    // No service object exists yet at this point; the next call has the record services but still
    // no own character. Both must refuse with 0 and add no rows.
    EXPECT_EQ(list->Fill(0, 0), 0) << "no own player";
    FakeRecordServices s;
    EXPECT_EQ(list->Fill(0, 0), 0);
    EXPECT_EQ(list->GetItemCount(), 0);
    s.player = true;
    // Each container feeds one field of the rows: flags sets completed, news sets isNew and
    // progress sets the percentage. Ids that are not listed read as 0.
    s.flags = {3};
    s.news = {{5, 1}};
    s.progress = {{3, 100}, {5, 50}};
    // The result 1 means that the fill was done; it is not the number of rows, which is 3 here.
    EXPECT_EQ(list->Fill(0, 0), 1);
    ASSERT_EQ(list->GetItemCount(), 3) << "ids 3, 5 and 9 of the page (Battle, Solo)";
    const int ids[] = {3, 5, 9};
    for (int i = 0; i < 3; ++i) {
        const auto* r = static_cast<const AchRow*>(list->GetItemData(i));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->achievementId, ids[i]);
    }
    const auto* first = static_cast<const AchRow*>(list->GetItemData(0));
    EXPECT_EQ(first->completed, 1);
    EXPECT_EQ(first->progress, 100);
    EXPECT_EQ(static_cast<const AchRow*>(list->GetItemData(1))->isNew, 1);
    EXPECT_EQ(list->GetSelIndex(), 0);
    EXPECT_EQ(list->category, 0);
    // A page index of -1 does not match even an equal -1, so an unset category cannot select
    // achievements.
    EXPECT_FALSE(CWndAchList::MatchesPage(-1, 2, -1, 2));
    // The second fill replaces the rows of the first: one row is left, not four.
    EXPECT_EQ(list->Fill(0, 1), 1);
    EXPECT_EQ(list->GetItemCount(), 1) << "the page (Battle, Duo)";
    EXPECT_EQ(list->subcategory, 1);
    s.player = false;
    // A refused fill keeps the old rows instead of emptying the list.
    EXPECT_EQ(list->Fill(4, 4), 0);
    EXPECT_EQ(list->GetItemCount(), 1) << "nothing changed";
}

TEST_F(RankingListsTest, AchievementColoursFollowProgressAndHover) {
    CWndAchList* list = OpenList<CWndAchList>(30100);
    ASSERT_NE(list, nullptr);
    // Rows are added directly, without Fill, so this test needs no fake services. The arguments
    // after the id are completed, new and progress.
    list->AddAchievement(3, true, 0, 100);
    list->AddAchievement(5, false, 1, 50);
    // Clearing the log before each frame ties the checks to that frame alone.
    h_->Log().Clear();
    h_->Frame();
    EXPECT_TRUE(HasText("c=FFDF", "Hero")) << h_->Log().Text();
    EXPECT_TRUE(HasText("c=2FDF", "50%"));
    EXPECT_TRUE(HasText("c=BDF7", "Walker"));
    EXPECT_TRUE(HasText("c=FFDF", "Champion")) << "the crown named by special_name";
    // The hover is set on the item itself rather than by moving a mouse. Only the percentage of
    // the unfinished row is checked: it leaves its own colour 2FDF for the focus colour of the
    // window.
    list->SetItemState(list->GetItem(1), kWndStateFocus);
    h_->Log().Clear();
    h_->Frame();
    EXPECT_TRUE(HasText("c=" + Hex565(FocusRgb()), "50%")) << "hovered: the row colour";
}

TEST_F(RankingListsTest, CollectionCrownAndPrestigeRows) {
    CWndCltnList1* book = OpenList<CWndCltnList1>(30101);
    ASSERT_NE(book, nullptr);
    // The page decides how a bracket is labelled: on page 1 bracket 2 becomes 120~139 and bracket
    // 0 becomes Beginner.
    book->SetPage(1, 0);
    CltnScoreRow row{};
    row.bracket = 2;
    row.first[0] = 0, row.second[0] = 3;
    row.first[1] = 4;
    AddRow(book, new CltnScoreRow(row));
    CltnScoreRow empty{};
    empty.bracket = 0;
    AddRow(book, new CltnScoreRow(empty));
    CWndCrownList* crowns = OpenList<CWndCrownList>(30102);
    ASSERT_NE(crowns, nullptr);
    AddRow(crowns, new CrownRow{2, 1, 0, 1});
    // This id has no crown record, and the row must not fall back to printing the number.
    AddRow(crowns, new CrownRow{1024, 1, 0, 1});
    CWndPrestigeList* prestige = OpenList<CWndPrestigeList>(30103);
    ASSERT_NE(prestige, nullptr);
    // The second number is the rank id and the third the value held against it: 4 against 4 counts
    // as reached, 5 against 6 does not, so "Reached" may appear just once.
    AddRow(prestige, new PrestigeRow{0, 4, 4});
    AddRow(prestige, new PrestigeRow{0, 6, 5});
    h_->Log().Clear();
    h_->Frame();
    EXPECT_TRUE(HasText("c=FFDF", "120~139"));
    EXPECT_TRUE(HasText("c=FFDF", "0"));
    EXPECT_TRUE(HasText("c=FF80", "+3"));
    EXPECT_TRUE(HasText("c=FFDF", "Beginner"));
    EXPECT_TRUE(HasText("c=FC85", "Champion")) << "owned and equipped";
    EXPECT_FALSE(HasText("", "1024"));
    EXPECT_TRUE(HasText("c=FFDF", "Reached")) << "value equal to the id";
    EXPECT_EQ(CountText("Reached"), 1);
    // A hovered crown takes a colour of its own, 4838, and not the focus colour of the window.
    crowns->SetItemState(crowns->GetItem(0), kWndStateFocus);
    h_->Log().Clear();
    h_->Frame();
    EXPECT_TRUE(HasText("c=4838", "Champion"));
}

TEST_F(RankingListsTest, HitParadeBattleAndBossRows) {
    CWndHitParadeList* hits = OpenList<CWndHitParadeList>(30104);
    ASSERT_NE(hits, nullptr);
    HitParadeRow h{};
    // The rank is stored from zero, so 0 is shown as 1, right-aligned to five characters. The name
    // stays empty from the value initialisation and is replaced by text 2018.
    h.rank = 0, h.type = 12, h.mainValue = 20000150, h.cls = 2, h.valueA = 7, h.valueB = -1;
    AddRow(hits, new HitParadeRow(h));
    h_->Log().Clear();
    h_->Frame();
    EXPECT_TRUE(HasText("", "    1"));
    EXPECT_TRUE(HasText("", "Nobody")) << "an empty name shows text 2018";
    EXPECT_TRUE(HasText("", "        2/1.50%"));
    EXPECT_TRUE(HasText("", "Mage"));

    CWndGvGBattleList* battles = OpenList<CWndGvGBattleList>(30105);
    ASSERT_NE(battles, nullptr);
    GvGBattleRow b{7, 1, 0, 20240315, 1200, 1260, 1380, 1410, 1};
    // SetBattle looks for a row with the same battleId. The second call with id 7 therefore
    // updates the row, and the later date and the cleared flag are what remains; id 8 adds a
    // second row and selects it.
    battles->SetBattle(b, 3);
    b.date = 20240316;
    b.flags = 0;
    battles->SetBattle(b, 4);
    EXPECT_EQ(battles->GetItemCount(), 1);
    EXPECT_STREQ(battles->GetItemText(0), "BattleID:7");
    EXPECT_FALSE(battles->GetItem(0)->checked);
    EXPECT_EQ(battles->lastValue, 4);
    b.battleId = 8, b.flags = 2;
    battles->SetBattle(b, 5);
    EXPECT_EQ(battles->GetItemCount(), 2);
    EXPECT_EQ(static_cast<GvGBattleRow*>(GetSelItemData(*battles))->battleId, 8);
    h_->Log().Clear();
    h_->Frame();
    EXPECT_TRUE(HasText("c=FFFF", "2024/3/16"));
    EXPECT_TRUE(HasText("c=3186", "20:00~21:00"));

    CWndWBRankList* ranks = OpenList<CWndWBRankList>(30106);
    ASSERT_NE(ranks, nullptr);
    // Ranks 1 to 11 fill rows 0 to 10. The twelfth row has rank 0 and must draw nothing, not even
    // its name.
    for (int i = 0; i < 11; ++i) AddRow(ranks, new WBRankRow{i + 1, "Ann", {"1", "2", "3"}, "x"});
    AddRow(ranks, new WBRankRow{0, "Empty", {}, ""});
    int l = 0, t9 = 0, t10 = 0, r = 0, bt = 0;
    h_->Log().Clear();
    h_->Frame();
    ASSERT_TRUE(ranks->GetItemRect(9, &l, &t9, &r, &bt));
    ASSERT_TRUE(ranks->GetItemRect(10, &l, &t10, &r, &bt));
    // Repeats the vertical centring of the list from the height of row 10; t10 and bt both come
    // from the second GetItemRect call. Against its own top, row 9 is then 3 pixels higher and row
    // 10 is 4 pixels lower.
    const int yc = (bt - t10 + 1 - 1 - GetWideFontHeight()) / 2;
    EXPECT_EQ(TextY("10"), t9 + yc - 3);
    EXPECT_EQ(TextY("11"), t10 + yc + 4) << "row 10 is 7 pixels lower";
    EXPECT_EQ(CountText("Empty"), 0);
}

TEST_F(RankingListsTest, WorldBossInfoReadsTheListWithinItsLength) {
    FakeRecordServices s;
    WorldBossInfoRecord boss{"Golem", "Cave", "12:00", "Alive", 1};
    s.bosses = {boss};
    CWndWBInfoList* info = OpenList<CWndWBInfoList>(30107);
    ASSERT_NE(info, nullptr);
    // Three rows stand against one boss. The list has to compare the row index with WorldBossCount
    // first, since asked must hold index 0 alone after the frame.
    for (int i = 0; i < 3; ++i) info->AddItem(kListItemText, "", 0);
    h_->Log().Clear();
    h_->Frame();
    EXPECT_TRUE(HasText("c=FF80 s=7BC0", "Golem"));
    EXPECT_EQ(CountText("Golem"), 1) << "rows beyond the list draw nothing";
    EXPECT_EQ(s.asked, (std::vector<int>{0}));
}

TEST_F(RankingListsTest, ContributionTotalByLanguage) {
    CWndContribList* list = OpenList<CWndContribList>(30108);
    ASSERT_NE(list, nullptr);
    list->AddItem(kListItemText, "Wood", 0);
    // With the fame of 3 from the table the total would be 2000000000 * 3 = 6000000000, more than
    // an int holds; the list must show 2147483647 and not a wrapped number.
    list->SetItemData(0, new ContribRow{1, 2000000000, 9});
    // The language index is global and outlives the test, so the old value is kept for the last
    // line.
    const int before = GetLanguageIndex();
    SetLanguage(4);
    h_->Log().Clear();
    h_->Frame();
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(list->GetItemRect(0, &l, &t, &r, &b));
    EXPECT_TRUE(HasTextAt(l + 224, t + 7, "Total 2147483647")) << h_->Log().Text();
    SetLanguage(before);
}

TEST_F(RankingListsTest, GoldenPagesWithAHoveredAndACheckedRow) {
    // The golden image contains real glyphs, so without the font packages there is nothing
    // meaningful to compare.
    if (!LoadFont()) GTEST_SKIP() << "font packages missing";
    FakeRecordServices s;
    s.bosses = {WorldBossInfoRecord{"Golem", "Cave", "12:00", "Alive", 1}, WorldBossInfoRecord{"Hydra", "Lake", "20:00", "", 0}};
    CWndAchList* ach = OpenList<CWndAchList>(30100);
    CWndCltnList1* book = OpenList<CWndCltnList1>(30101);
    CWndCrownList* crowns = OpenList<CWndCrownList>(30102);
    CWndPrestigeList* prestige = OpenList<CWndPrestigeList>(30103);
    CWndHitParadeList* hits = OpenList<CWndHitParadeList>(30104);
    CWndGvGBattleList* battles = OpenList<CWndGvGBattleList>(30105);
    CWndWBInfoList* info = OpenList<CWndWBInfoList>(30107);
    ASSERT_TRUE(ach && book && crowns && prestige && hits && battles && info);
    ach->AddAchievement(3, true, 0, 100);
    ach->AddAchievement(5, false, 1, 50);
    ach->SetItemState(ach->GetItem(1), kWndStateFocus);
    book->SetPage(1, 0);
    CltnScoreRow row{};
    row.bracket = 2, row.first[0] = 0, row.second[0] = 3, row.first[1] = 4;
    AddRow(book, new CltnScoreRow(row));
    AddRow(crowns, new CrownRow{2, 1, 0, 1});
    AddRow(crowns, new CrownRow{2, 0, 1, 0});
    crowns->SetSel(1, true, false);
    AddRow(prestige, new PrestigeRow{0, 4, 4});
    HitParadeRow h{};
    h.type = 12, h.mainValue = 20000150, h.cls = 2, h.valueA = 7;
    AddRow(hits, new HitParadeRow(h));
    // The first row got its own copy, so h can be changed and used again; class and valueA carry
    // over to the second row.
    h.rank = 1, h.type = 38, h.mainValue = 3725;
    std::snprintf(h.name, sizeof h.name, "Bo");
    AddRow(hits, new HitParadeRow(h));
    hits->SetItemState(hits->GetItem(1), kWndStateFocus);
    battles->SetBattle(GvGBattleRow{7, 1, 0, 20240315, 1200, 1260, 1380, 1410, 1}, 0);
    // The row index picks the boss, so two empty items are enough to draw both records.
    info->AddItem(kListItemText, "", 0);
    info->AddItem(kListItemText, "", 0);
    h_->Frame();
    EXPECT_TRUE(h_->ExpectGolden("game_ranking_lists"));
}

}  // namespace
