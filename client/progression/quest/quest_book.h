// The quest book: which quests the own character may take now, and which it has finished. Until
// the quest lists are built it keeps what the last refresh was asked with, so the callers' order
// and values can be seen.
#pragma once
#include <cstdint>
#include <set>

class CQuestBook {
public:
    // The available quests worked out again for a level and a relation id (its low 31 bits).
    void RefreshAvailable(int level, uint32_t relation);

    // A quest the server reports finished (the done list, a quest's end): kept once.
    void MarkFinished(int questId) { finished.insert(questId); }
    bool IsFinished(int questId) const { return finished.count(questId) != 0; }

    std::set<int> finished;
    int lastLevel = 0;
    uint32_t lastRelation = 0;
    int refreshes = 0;
};
