// The quest book: which quests the own character may take now. Until the quest lists are built
// it keeps what the last refresh was asked with, so the callers' order and values can be seen.
#pragma once
#include <cstdint>

class CQuestBook {
public:
    // The available quests worked out again for a level and a relation id (its low 31 bits).
    void RefreshAvailable(int level, uint32_t relation);

    int lastLevel = 0;
    uint32_t lastRelation = 0;
    int refreshes = 0;
};
