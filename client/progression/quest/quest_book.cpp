// The quest book's least form: the taken, offered and finished sets and the last refresh's values.
#include "client/progression/quest/quest_book.h"

#include "client/data/tables/quest_tables.h"

void CQuestBook::RefreshAvailable(int level, uint32_t relation) {
    lastLevel = level;
    lastRelation = relation & 0x7FFFFFFFu;
    ++refreshes;
}

std::set<int>* CQuestBook::OfferedSetOf(int questId) {
    const QuestDefine* record = datas::GetQuestData(questId);
    if (!record) return nullptr;
    return IsRepeatableQuest(*record) ? &repeatable : &available;
}

void CQuestBook::RemoveFromAvailable(int questId) {
    if (std::set<int>* offered = OfferedSetOf(questId)) offered->erase(questId);
}

void CQuestBook::ReturnToAvailable(int questId) {
    std::set<int>* offered = OfferedSetOf(questId);
    if (offered && taken.erase(questId) != 0) offered->insert(questId);
}
