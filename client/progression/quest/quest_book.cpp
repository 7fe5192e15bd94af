// The quest book's least form: the last refresh's values.
#include "client/progression/quest/quest_book.h"

void CQuestBook::RefreshAvailable(int level, uint32_t relation) {
    lastLevel = level;
    lastRelation = relation & 0x7FFFFFFFu;
    ++refreshes;
}
