// The quest book: which quests the own character has taken, which it may take now (the normal
// and the repeatable ones), and which it has finished. Until the quest lists are built the
// refresh keeps what it was asked with, so the callers' order and values can be seen.
#pragma once
#include <cstdint>
#include <map>
#include <set>

class CQuestBook {
public:
    // The available quests worked out again for a level and a relation id (its low 31 bits).
    void RefreshAvailable(int level, uint32_t relation);

    // A quest the server reports finished (the done list, a quest's end): kept once.
    void MarkFinished(int questId) { finished.insert(questId); }
    bool IsFinished(int questId) const { return finished.count(questId) != 0; }

    // A quest the own character took.
    void MarkQuest(int questId) { taken.insert(questId); }
    // A quest with a record in the Quest table leaves the set it was offered in (repeatable or
    // available, by the record); without a record nothing changes.
    void RemoveFromAvailable(int questId);
    // A taken quest with a record that the own character gave up: it leaves the taken set and is
    // offered again (repeatable or available, by the record). Nothing for a quest not taken.
    void ReturnToAvailable(int questId);

    // The count of repeatable quests done and each one's last done time (wall-clock seconds, low
    // 32 bits), as the server reports them.
    void SetRepeatCount(int32_t count) { repeatCount = count; }
    void SetDoneTime(int questId, uint32_t time) { doneTimes[questId] = time; }

    std::set<int> taken;
    std::set<int> available;
    std::set<int> repeatable;
    std::set<int> finished;
    int lastLevel = 0;
    uint32_t lastRelation = 0;
    int refreshes = 0;
    int32_t repeatCount = 0;
    std::map<int, uint32_t> doneTimes;

private:
    // The offered set a quest belongs to; null for an id without a record.
    std::set<int>* OfferedSetOf(int questId);
};
