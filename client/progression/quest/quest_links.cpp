// The quest-giver mark's tests over the quest book and the own character.
#include "client/progression/quest/quest_links.h"

#include "client/world/chars/char_object.h"

// Answers the quest-giver tests by looking up the quest's record and, where needed, the own
// character, then handing them to the quest book's condition checks. A missing record makes the
// yes-or-no tests here false; a missing character also fails the side test, which drops the sign
// bit of the relation id before comparing.
bool QuestWorldLink::QuestSideAllowed(int questId) {
    const QuestDefine* record = datas::GetQuestData(questId);
    const CCharObject* own = own_ ? own_() : nullptr;
    return record && own && CQuestBook::MatchesLimitType(*record, uint32_t(own->side) & 0x7FFFFFFFu);
}

int QuestWorldLink::QuestLevelWindow(int questId) {
    const QuestDefine* record = datas::GetQuestData(questId);
    const CCharObject* own = own_ ? own_() : nullptr;
    if (!record || !own || CQuestBook::MatchesLevel(*record, own->level)) return 0;
    // With a lower bound of 30, level 25 gives -1; other mismatches give 1.
    return record->lower_level > 0 && own->level < record->lower_level ? -1 : 1;
}

bool QuestWorldLink::QuestPrerequisitesDone(int questId) {
    const QuestDefine* record = datas::GetQuestData(questId);
    return record && book_.HasPrerequisites(*record);
}

bool QuestWorldLink::QuestMagicsLearned(int questId) {
    const QuestDefine* record = datas::GetQuestData(questId);
    return record && CQuestBook::HasAchievements(*record, book_.Player());
}

bool QuestWorldLink::QuestLifeSkillReached(int questId) {
    const QuestDefine* record = datas::GetQuestData(questId);
    return record && CQuestBook::HasExploit(*record, book_.Player());
}
