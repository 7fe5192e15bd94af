// The quest book: the taken, offered and completed sets, the conditions a quest's record puts on
// the player, the cooling of repeatable quests by their reset periods, a quest's completion, the
// pages of the quest window, the quest-giver marks and the quest texts (level texts, the repeat
// count, step texts with the held item counts).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "client/data/tables/quest_tables.h"
#include "client/progression/quest/quest_book.h"
#include "client/ui/wnd/game_services.h"
#include "client/world/chars/char_data.h"
#include "client/world/chars/char_states.h"
#include "client/world/items/items.h"
#include "tests/client/data/table_fixture.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/client/world/items/item_fixtures.h"

namespace quest_book_test {

// Drives a CQuestBook and compares the id sets it keeps, then checks the texts and marks made from
// the same quest records. Tests put records into the quest table, mark quests taken or completed,
// and call the refresh, cooldown or completion step whose result they read. The own character
// comes from a function given to the book and the time from the fixture's clock, so both must be
// in place before those steps. Sets are compared as text, sorted through std::set so that the
// expected strings do not depend on the set's own iteration order.
std::string SetText(const QuestIdSet& set) {
    const std::set<int> ids(set.begin(), set.end());
    std::string out;
    for (int id : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
    return out;
}

// Covers the three sets that taking and giving up a quest can change. An empty set prints as
// nothing between its spaces, which is why expected strings contain "taken  |" with two spaces.
std::string BookState(const CQuestBook& book) {
    return "taken " + SetText(book.taken) + " | available " + SetText(book.available) + " | repeatable " +
           SetText(book.repeatable);
}

// A quest record of the fixture table.
struct QuestRow {
    // The defaults describe a quest without conditions, so a row names only the fields its case is
    // about.
    int id = 0, type = 0, repeat = 0, limit = 0, lower = 0, upper = 0;
    std::vector<int> preQuests = {}, preAchs = {};
    int exploit = 0;
};

// Returns the table's own record, so fields a caller sets afterwards are seen by lookups. The
// counts are taken from the row's lists, and the record must have room for that many entries.
QuestDefine& AddQuest(TableFixture<QuestDefine>& table, const QuestRow& row) {
    QuestDefine& q = table.Add(row.id);
    q.quest_type = row.type, q.repeat = row.repeat, q.limit_type = row.limit;
    q.lower_level = row.lower, q.upper_level = row.upper, q.req_exploit = row.exploit;
    q.required_quest_count = int32_t(row.preQuests.size());
    for (size_t k = 0; k < row.preQuests.size(); ++k) q.required_quests[k] = row.preQuests[k];
    q.required_ach_count = int32_t(row.preAchs.size());
    for (size_t k = 0; k < row.preAchs.size(); ++k) q.required_achs[k] = row.preAchs[k];
    q.name = "";
    return q;
}

// The texts of the quest book's lines, a wall clock at a known second, and the quest table.
class QuestBookTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f.LoadStrings({{3957, "Lv.%d+"},
                                   {3958, "Up to Lv.%d"},
                                   {3959, "Lv.%d-%d"},
                                   {3960, "[Lv%d] "},
                                   {3963, "Repeatable quests today: %d / %d"}}));
        // The clock takes microseconds while done times are in seconds, hence the factor.
        f.clock().SetWallMicroseconds(kNow * 1000000);
        SetUiWindowLogic(nullptr);
        ClearSystemMessages();
    }
    static constexpr int64_t kNow = 1700000000;
    stage_test::FeatureFixture f{false};
    TableFixture<QuestDefine> quests{kQuestTable};
    // A book sees this player only when the test passes it a function that returns it.
    CPlayerData player;
};

TEST(QuestBook, ATakenQuestLeavesTheSetOfItsRecordAndComesBackWhenGivenUp) {
    TableFixture<QuestDefine> quests{kQuestTable};
    struct Kind {
        int id, repeat, type;
    };
    // Repeatable: "repeat" set or a type of 1 to 4; types 0, 5 and -1 are not.
    for (const Kind& k : {Kind{1, 0, 0}, Kind{2, 1, 0}, Kind{3, 0, 1}, Kind{4, 0, 4}, Kind{5, 0, 5}, Kind{6, 0, -1}}) {
        QuestDefine& q = quests.Add(k.id);
        q.repeat = k.repeat, q.quest_type = k.type;
    }
    struct Case {
        int id;
        std::string taken, givenUp;
    };
    const std::string start = "available 1,5,6,9 | repeatable 2,3,4";
    const Case cases[] = {
        {1, "taken 1 | available 5,6,9 | repeatable 2,3,4", "taken  | " + start},
        {2, "taken 2 | available 1,5,6,9 | repeatable 3,4", "taken  | " + start},
        {3, "taken 3 | available 1,5,6,9 | repeatable 2,4", "taken  | " + start},
        {4, "taken 4 | available 1,5,6,9 | repeatable 2,3", "taken  | " + start},
        {5, "taken 5 | available 1,6,9 | repeatable 2,3,4", "taken  | " + start},
        {6, "taken 6 | available 1,5,9 | repeatable 2,3,4", "taken  | " + start},
        // Without a record: taken, but no offered set is touched, and giving it up changes nothing.
        {9, "taken 9 | " + start, "taken 9 | " + start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CQuestBook book;
        book.available = {1, 5, 6, 9};
        book.repeatable = {2, 3, 4};
        book.MarkQuest(c.id);
        // The record decides which offered set loses the id. Quest 2 has repeat 1, so repeatable
        // shrinks from 2,3,4 to 3,4 while available keeps 1,5,6,9.
        book.RemoveFromAvailable(c.id);
        EXPECT_EQ(BookState(book), c.taken);
        book.ReturnToAvailable(c.id);
        EXPECT_EQ(BookState(book), c.givenUp);
    }
    // A quest that was never taken is not offered by being given up.
    CQuestBook book;
    // Quests 1 and 2 both have records, so it is only their absence from the taken set that stops
    // them here.
    book.ReturnToAvailable(1);
    book.ReturnToAvailable(2);
    EXPECT_EQ(BookState(book), "taken  | available  | repeatable ");
}

TEST(QuestBookConditions, LevelWindowAndLimitTypeRules) {
    struct LevelCase {
        int lower, upper, level;
        bool match;
    } const levels[] = {
        {10, 20, 9, false}, {10, 20, 10, true}, {10, 20, 20, true}, {10, 20, 21, false},
        // Only a lower bound: from that level on.
        {10, 0, 9, false}, {10, 0, 10, true}, {10, 0, 150, true},
        // Only an upper bound: up to it.
        {0, 10, 1, true}, {0, 10, 10, true}, {0, 10, 11, false},
        // Both 0, or a negative bound: every level.
        {0, 0, 1, true}, {0, 0, 999, true}, {-1, 5, 99, true}, {5, -1, 1, true},
    };
    for (const LevelCase& c : levels) {
        QuestDefine q{};
        q.lower_level = c.lower, q.upper_level = c.upper;
        // A bound of 0 means no limit on that side, but a negative bound switches off the whole
        // check: -1..5 accepts level 99 although 99 is above 5.
        EXPECT_EQ(CQuestBook::MatchesLevel(q, c.level), c.match) << c.lower << ".." << c.upper << " at " << c.level;
    }
    struct LimitCase {
        int limit;
        uint32_t relation;
        bool match;
    } const limits[] = {
        {0, 1, true}, {5, 1, true}, {6, 1, false}, {2, 2, true}, {2, 3, false}, {3, 3, true},
        // Relation 5 sees only limit type 6.
        {6, 5, true}, {0, 5, false}, {5, 5, false}, {2, 5, false},
        {6, 0, false}, {6, 6, false},
    };
    for (const LimitCase& c : limits) {
        QuestDefine q{};
        q.limit_type = c.limit;
        // Limit type 6 is not matched by an equal number: relation 6 is refused and relation 5
        // accepted. Types 2 and 3 do accept the relation of the same number.
        EXPECT_EQ(CQuestBook::MatchesLimitType(q, c.relation), c.match) << "limit " << c.limit << " relation " << c.relation;
    }
}

TEST_F(QuestBookTest, RefreshOffersTheQuestsWhoseConditionsHoldUpToTheHighestId) {
    const QuestRow rows[] = {
        {.id = 1},
        {.id = 2, .type = 1},
        {.id = 3},                                   // completed
        {.id = 4},                                   // taken
        {.id = 5, .lower = 10},                      // from level 10
        {.id = 6, .lower = 11},
        {.id = 7, .upper = 9},
        {.id = 8, .upper = 10},
        {.id = 9, .lower = 5, .upper = 10},
        {.id = 10, .lower = 11, .upper = 20},
        {.id = 11, .lower = -1, .upper = 5},         // a negative bound: every level
        {.id = 12, .limit = 5},
        {.id = 13, .limit = 6},                      // only for relation 5
        {.id = 14, .limit = 2},                      // the player's relation
        {.id = 15, .limit = 3},
        {.id = 16, .preQuests = {3}},
        {.id = 17, .preQuests = {3, 1}},             // quest 1 is not completed
        {.id = 18, .preAchs = {100}},
        {.id = 19, .preAchs = {100, 101}},
        {.id = 20, .exploit = 50},
        {.id = 21, .exploit = 51},
        {.id = 22, .repeat = 1},
        {.id = 23, .type = 4},
        {.id = 24, .type = 5},
        {.id = 25, .type = 2},                       // taken
        // 26 to 39 have no record; the highest id of the table is offered too.
        {.id = 40, .type = 3},
    };
    for (const QuestRow& row : rows) AddQuest(quests, row);
    // Only flag 100 is set, so quest 18 passes, while quest 19 fails because it needs 101 as well.
    player.SetFlag(100, true);
    // This is the value compared with req_exploit, and reaching it is enough: 50 admits quest 20,
    // and quest 21 with 51 is refused.
    player.attrCode49 = 50;
    const CPlayerData* source = &player;
    // The lambda captures source by reference, so setting the pointer to null later takes the
    // character away from this same book.
    CQuestBook book([&] { return source; });
    book.MarkCompleted(3);
    book.MarkQuest(4);
    // Quest 25 is repeatable, and being taken keeps it out of the repeatable set just as it keeps
    // quest 4 out of available.
    book.MarkQuest(25);
    // A stale id without a record; its absence from the result shows that a refresh rebuilds the
    // set instead of adding to it.
    book.available = {39};
    book.RefreshAvailable(10, 2);
    // Both level bounds are inclusive at level 10: quest 9 (5 to 10) is in and quest 10 (11 to 20)
    // is out. Quest 17 is missing because one completed prerequisite of two is not enough, and
    // quest 24 is here because type 5 does not count as repeatable.
    EXPECT_EQ(SetText(book.available), "1,5,8,9,11,12,14,16,18,20,24");
    EXPECT_EQ(SetText(book.repeatable), "2,22,23,40");

    // Relation 5 is offered the quests of limit type 6 and nothing else.
    book.RefreshAvailable(10, 5);
    EXPECT_EQ(SetText(book.available), "13");
    EXPECT_EQ(SetText(book.repeatable), "");

    // Without the own character nothing changes.
    source = nullptr;
    book.RefreshAvailable(10, 2);
    // The refresh must give up before it empties the sets, or the 13 from the previous call would
    // be gone.
    EXPECT_EQ(SetText(book.available), "13");
}

TEST_F(QuestBookTest, ARepeatableQuestCoolsForItsTypesPeriodFromItsDoneTime) {
    struct Case {
        const char* what;
        int type, repeat;
        int64_t doneAgo;
        bool cooling;
    } const cases[] = {
        {"daily, a minute ago", 1, 0, 60, true},
        {"daily, one second short of a day", 1, 0, 86399, true},
        {"daily, a day ago", 1, 0, 86400, false},
        {"weekly, one second short", 2, 0, 604799, true},
        {"weekly, a week ago", 2, 0, 604800, false},
        {"thirty days, one second short", 3, 0, 2591999, true},
        {"thirty days, thirty days ago", 3, 0, 2592000, false},
        {"daily, done in the future", 1, 0, -500, true},
        {"type 4 has no period", 4, 0, 1, false},
        {"type 0 with repeat has no period", 0, 1, 1, false},
        {"type 5 has no period", 5, 1, 1, false},
        {"type -1 has no period", -1, 1, 1, false},
    };
    // Case k uses quest id k + 1, and the loops below rely on the same mapping.
    for (size_t k = 0; k < std::size(cases); ++k) AddQuest(quests, {.id = int(k) + 1, .type = cases[k].type, .repeat = cases[k].repeat});
    CQuestBook book;
    // A doneAgo of -500 gives a time 500 seconds ahead of the clock, which still counts as
    // cooling.
    for (size_t k = 0; k < std::size(cases); ++k) book.SetDoneTime(int(k) + 1, uint32_t(kNow - cases[k].doneAgo));
    book.SetDoneTime(77, uint32_t(kNow));  // no record: never cooling
    book.RecomputeCooldowns();
    // A quest cools while fewer seconds than its period have passed: 86400 for type 1, 604800 for
    // type 2 and 2592000 for type 3. At exactly the period it is free again.
    for (size_t k = 0; k < std::size(cases); ++k) EXPECT_EQ(book.IsCooling(int(k) + 1), cases[k].cooling) << cases[k].what;
    EXPECT_FALSE(book.IsCooling(77));

    // The daily quest done a day minus a second ago stops cooling one second later.
    f.clock().SetWallMicroseconds((kNow + 1) * 1000000);
    book.RecomputeCooldowns();
    EXPECT_FALSE(book.IsCooling(2));
    EXPECT_TRUE(book.IsCooling(1));

    // With no done times at all the cooling set stays as it was.
    CQuestBook empty;
    empty.cooling = {5};
    empty.RecomputeCooldowns();
    EXPECT_EQ(SetText(empty.cooling), "5");
}

TEST_F(QuestBookTest, CompletingATakenQuest) {
    AddQuest(quests, {.id = 1});                          // normal
    AddQuest(quests, {.id = 2, .type = 1});               // daily
    AddQuest(quests, {.id = 3, .repeat = 1, .limit = 6}); // repeatable of limit type 6
    struct Case {
        int id;
        bool taken;
        std::string completed, repeatable, doneTimes;
        int repeatCount;
        std::vector<std::string> chat;
    } const cases[] = {
        {1, true, "1", "", "", 3, {}},
        {2, true, "", "2", "2@1700000000", 4, {"Repeatable quests today: 4 / 20"}},
        {3, true, "", "3", "3@1700000000", 3, {}},
        // Not taken, or without a record: nothing.
        {2, false, "", "", "", 3, {}},
        {9, true, "", "", "", 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ClearSystemMessages();
        CQuestBook book;
        // Starting from 3 makes an increment visible as 4 and an untouched count as 3.
        book.SetRepeatCount(3);
        if (c.taken) book.MarkQuest(c.id);
        book.CompleteQuest(c.id);
        // Only the normal quest enters completed. The repeatable ones go back to the repeatable
        // set with a done time, from which their cooldown is worked out.
        EXPECT_EQ(SetText(book.completed), c.completed);
        EXPECT_EQ(SetText(book.repeatable), c.repeatable);
        std::string times;
        for (const auto& [id, time] : book.doneTimes) times += std::to_string(id) + "@" + std::to_string(time);
        EXPECT_EQ(times, c.doneTimes);
        // Of these cases only the daily quest raises the count, and the same case is the one that
        // writes the chat line. Quest 3 is repeatable too, yet its completion does neither.
        EXPECT_EQ(book.repeatCount, c.repeatCount);
        std::vector<std::string> chat;
        for (const SystemMessage& m : GetSystemMessages()) {
            EXPECT_EQ(m.kind, kSystemLineKind);
            chat.push_back(m.text);
        }
        EXPECT_EQ(chat, c.chat);
        // Quest 9 has no record, so completing it changes nothing and it stays taken.
        EXPECT_EQ(book.taken.count(uint16_t(c.id)), c.id == 9 ? 1u : 0u) << "a done quest is no longer taken";
    }
}

TEST_F(QuestBookTest, PagesCountsAndTexts) {
    AddQuest(quests, {.id = 1, .lower = 10, .upper = 20});
    AddQuest(quests, {.id = 2, .type = 2, .lower = 10});
    AddQuest(quests, {.id = 3, .repeat = 1, .upper = 20});
    AddQuest(quests, {.id = 4});
    AddQuest(quests, {.id = 5, .lower = -3, .upper = 7});
    CQuestBook book;
    book.available = {1};
    book.repeatable = {2, 3};
    book.completed = {4};
    EXPECT_EQ(SetText(book.GetPageSet(16813)), "1");
    EXPECT_EQ(SetText(book.GetPageSet(16815)), "2,3");
    EXPECT_EQ(SetText(book.GetPageSet(16817)), "4");
    EXPECT_TRUE(book.GetPageSet(16814).empty());
    // Addresses are compared, not contents: the empty set belongs to no single book, so the
    // reference stays valid after the temporary book is gone.
    EXPECT_EQ(&book.GetPageSet(16814), &CQuestBook().GetPageSet(0)) << "one empty set for every other page";

    for (int id : {1, 2, 3, 9}) book.MarkQuest(id);
    EXPECT_EQ(book.CountTakenRepeatable(), 2) << "2 and 3; 9 has no record";

    // The repeat count's text is cut to 30 bytes.
    book.SetRepeatCount(7);
    // The full line "Repeatable quests today: 7 / 20" has 31 bytes, so the cut drops the final 0.
    // The chat line written on completion is not cut this way and shows the whole 20.
    EXPECT_EQ(book.FormatRepeatCount(), "Repeatable quests today: 7 / 2");

    struct TextCase {
        int id;
        const char* range;
        const char* name;
    } const texts[] = {
        {1, "Lv.10-20", "[Lv10] One"}, {2, "Lv.10+", "[Lv10] Two"}, {3, "Up to Lv.20", "[Lv1] Three"},
        {4, "Lv.1+", "[Lv1] Four"},    {5, "Lv.1+", "[Lv-3] Five"},
    };
    const char* names[] = {"One", "Two", "Three", "Four", "Five"};
    for (const TextCase& c : texts) {
        // Lookups hand out const records; the cast lets the test name the fixture's own record
        // before the texts are formatted.
        QuestDefine& q = const_cast<QuestDefine&>(*datas::GetQuestData(c.id));
        q.name = names[c.id - 1];
        // The range falls back to "Lv.1+" when neither bound applies, and a negative lower bound
        // counts as such: quest 5 with -3 and 7 does not show its 7.
        EXPECT_EQ(FormatQuestLevelRange(q), c.range) << c.id;
        // The name uses the lower level alone and turns 0 into 1, but prints a negative level as
        // it is, so quest 5 reads "[Lv-3]" while its range says "Lv.1+".
        EXPECT_EQ(FormatQuestLevelName(q), c.name) << c.id;
        CQuestText text;
        text.Init(c.id);
        EXPECT_EQ(text.QuestId(), c.id);
        EXPECT_EQ(text.FormatLevelRange(), c.range);
        EXPECT_EQ(text.FormatLowerLevelName(), c.name);
    }
}

TEST(QuestMarks, MarkAndPriorityByQuestTypeAgreeWithTheWorldsMarkRules) {
    struct Case {
        int type, mark, priority;
    } const cases[] = {{0, 9, 3}, {1, 11, 1}, {2, 11, 1}, {3, 11, 1}, {4, 11, 1}, {5, 10, 2}, {6, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases) {
        // The quest code and the world code each hold their own version of these rules, so a
        // change to one needs the same change in the other.
        EXPECT_EQ(QuestMarkForType(c.type), c.mark) << c.type;
        EXPECT_EQ(QuestMarkPriority(QuestMarkForType(c.type)), c.priority) << c.type;
        // The quest-giver mark the world draws uses the same kinds and order.
        EXPECT_EQ(QuestMarkKindOf(c.type), c.mark) << c.type;
        const QuestMarkRule* rule = FindQuestMarkRule(c.mark);
        // A type without a mark, such as 6, may have no rule at all; a null rule counts as
        // priority 0.
        EXPECT_EQ(rule ? rule->priority : 0, c.priority) << c.type;
    }
}

TEST_F(QuestBookTest, StepTextsShowTheHeldItemCountsAndKeepEveryOtherByte) {
    ItemTableFixture items;
    for (int id : {101, 102, 103, 104, 105, 106, 107, 108, 109}) items.AddItem(id, 1);
    CItems held;
    held.Reset(743);
    struct Held {
        int item, slot, count;
    } const bag[] = {{101, 20, 5}, {101, 229, 2}, {101, 572, 1}, {101, 631, 1}, {101, 230, 50}, {102, 30, 4}, {109, 31, 9}};
    // Each record gets a serial of its own, so the stacks of item 101 stay separate items.
    uint64_t serial = 1;
    for (const Held& h : bag)
        ASSERT_TRUE(held.SetFromRecord(ServerRecord().Header(serial++, h.item, uint16_t(h.slot), h.count).bytes));
    // The sum is 5 + 2 + 1 + 1 from slots 20, 229, 572 and 631; the 50 in slot 230 lie just past
    // the first range.
    EXPECT_EQ(CountHeldItems(held, 101), 9) << "slots 20..229 and 572..631 only";

    struct Case {
        const char* step;
        const char* shown;
    } const cases[] = {
        {"Collect %101% herbs, 50% off", "Collect 9 herbs, 50% off"},
        {"%102%/%101% and 100%", "4/9 and 100%"},
        {"No slots %d %s here", "No slots %d %s here"},
        // Eight slots are filled; the ninth placeholder stays as written.
        {"%101%,%102%,%103%,%104%,%105%,%106%,%107%,%108%,%109%", "9,4,0,0,0,0,0,0,%109%"},
    };
    std::vector<std::string> prepared;
    // The records keep c_str() pointers into these strings. Without the reserve, a growing vector
    // could move them and leave earlier records with dangling pointers.
    prepared.reserve(std::size(cases));
    for (size_t k = 0; k < std::size(cases); ++k) {
        QuestDefine& q = AddQuest(quests, {.id = int(k) + 1});
        PreparedStep slots;
        // Preparation takes the item placeholders out of the text and reports their ids and
        // offsets, which the loop below copies into the record for Format to fill in.
        prepared.push_back(PrepareStepText(cases[k].step, &slots));
        q.step[0] = prepared.back().c_str();
        q.step_count = 1;
        q.step_param_count[0] = slots.count;
        for (int n = 0; n < slots.count; ++n) q.step_params[0][n] = slots.params[n], q.step_slot_offset[0][n] = slots.offsets[n];
    }
    for (size_t k = 0; k < std::size(cases); ++k) {
        CQuestText text;
        text.Init(int(k) + 1);
        char out[1024] = {};
        // Steps are numbered from 1, so this reads step[0]. The result is the length of the text:
        // "%102%/%101% and 100%" becomes "4/9 and 100%", where the last percent sign opens no
        // placeholder and is kept.
        EXPECT_EQ(text.Format(out, sizeof out, 1, &held), int(std::strlen(cases[k].shown))) << cases[k].step;
        EXPECT_STREQ(out, cases[k].shown);
        EXPECT_EQ(text.Format(out, sizeof out, 2, &held), 0) << "a step that was not prepared";
        // The buffer still held the text of step 1, so an empty string shows that Format clears it
        // even when it has nothing to write.
        EXPECT_STREQ(out, "");
    }
    // The server's state record carries the quest id.
    CQuestText text;
    uint8_t state[17] = {};
    // The id is read with the low byte first: 0x01 at offset 4 and 0x08 at offset 5 give 8 * 256 +
    // 1 = 2049.
    state[4] = 0x01, state[5] = 0x08;
    text.SetState(state);
    EXPECT_EQ(text.QuestId(), 2049);
}

}  // namespace quest_book_test
