// The quest book's taken and offered sets: a taken quest leaves the set it was offered in (the
// repeatable or the normal one, by its Quest record) and goes back there when it is given up.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "client/data/tables/quest_tables.h"
#include "client/progression/quest/quest_book.h"
#include "tests/client/data/table_fixture.h"

namespace quest_book_test {

std::string SetText(const std::set<int>& ids) {
    std::string out;
    for (int id : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
    return out;
}

std::string BookState(const CQuestBook& book) {
    return "taken " + SetText(book.taken) + " | available " + SetText(book.available) + " | repeatable " +
           SetText(book.repeatable);
}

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
        book.RemoveFromAvailable(c.id);
        EXPECT_EQ(BookState(book), c.taken);
        book.ReturnToAvailable(c.id);
        EXPECT_EQ(BookState(book), c.givenUp);
    }
    // A quest that was never taken is not offered by being given up.
    CQuestBook book;
    book.ReturnToAvailable(1);
    book.ReturnToAvailable(2);
    EXPECT_EQ(BookState(book), "taken  | available  | repeatable ");
}

}  // namespace quest_book_test
