// The quest book: which quests the own character has taken, which it may take now (the normal
// and the repeatable ones), which it has completed, and which repeatable quests still cool down
// from their last completion; the conditions a quest's record puts on the player, the quest-giver
// marks by quest type, and the quest texts (level names, level ranges, step texts with the held
// item counts, the repeat count).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "client/data/tables/quest_tables.h"

class CItems;
class CPlayerData;

using QuestIdSet = std::unordered_set<uint16_t>;

// The reset period of a quest type in seconds: 1 a day, 2 a week, 3 thirty days; every other
// type none (0): a repeatable quest of such a type never cools down.
int64_t QuestResetPeriod(int questType);

// The mark a quest giver shows for a quest type (0 -> 9, 1..4 -> 11, 5 -> 10, other 0), and the
// priority of a mark (9 -> 3, 10 -> 2, 11 -> 1, other 0).
int QuestMarkForType(int questType);
int QuestMarkPriority(int mark);

// Text 3960 with the quest's lower level (1 for 0), cut to 30 bytes by whole characters, then
// the quest's name.
std::string FormatQuestLevelName(const QuestDefine& record);
// The level range: text 3959 with both bounds, 3957 with the lower one, 3958 with the upper
// one, or 3957 with 1; at most 30 bytes of whole characters.
std::string FormatQuestLevelRange(const QuestDefine& record);

// The number of items of an id the own character holds (bag slots 20 to 229 and 572 to 631).
int32_t CountHeldItems(const CItems& items, int itemId);

class CQuestBook {
public:
    static constexpr int kAvailablePage = 16813, kRepeatablePage = 16815, kCompletedPage = 16817;
    static constexpr int kCooldownControl = 16820;
    static constexpr int kRepeatLimit = 20;

    // The own character's player data (achievements, exploit value); null while there is no stage
    // proc or own character, when the refresh does nothing.
    using PlayerSource = std::function<const CPlayerData*()>;

    CQuestBook();
    explicit CQuestBook(PlayerSource player) : CQuestBook() { player_ = std::move(player); }
    // Everything emptied (the stage proc's end).
    void Destroy();

    void MarkQuest(int questId) { taken.insert(uint16_t(questId)); }
    void MarkCompleted(int questId) { completed.insert(uint16_t(questId)); }
    void SetDoneTime(int questId, uint32_t time) { doneTimes[uint16_t(questId)] = time; }
    void SetRepeatCount(int32_t count) { repeatCount = count; }
    // A taken quest with a record that the own character gave up: it leaves the taken set and is
    // offered again (repeatable or available, by the record). Nothing for a quest not taken.
    void ReturnToAvailable(int questId);
    // A quest with a record leaves the set it was offered in; without a record nothing changes.
    void RemoveFromAvailable(int questId);
    // A taken quest with a record is done: a normal one is completed; a repeatable one gets the
    // present as its done time, is offered again and (unless of limit type 6) raises the repeat
    // count, which the chat windows are told.
    void CompleteQuest(int questId);

    // The quests offered to the own character worked out again for its level and relation id.
    void RefreshAvailable(int level, uint32_t relation);
    // The cooling set worked out again from the done times (none: unchanged).
    void RecomputeCooldowns();
    // Once a wall-clock second while the repeatable page of the quest window is shown.
    void RefreshCooldowns();

    bool IsCompleted(int questId) const { return completed.count(uint16_t(questId)) != 0; }
    bool IsCooling(int questId) const { return cooling.count(uint16_t(questId)) != 0; }
    // The set a page of the quest window lists: 16813 available, 16815 repeatable, 16817
    // completed; any other page an empty set that lives for the whole program.
    const QuestIdSet& GetPageSet(int pageId) const;
    int CountTakenRepeatable() const;
    // Text 3963 with the repeat count and 20, at most 30 bytes of whole characters.
    std::string FormatRepeatCount() const;

    static bool MatchesLimitType(const QuestDefine& record, uint32_t relation);
    static bool MatchesLevel(const QuestDefine& record, int level);
    bool HasPrerequisites(const QuestDefine& record) const;
    static bool HasAchievements(const QuestDefine& record, const CPlayerData* player);
    static bool HasExploit(const QuestDefine& record, const CPlayerData* player);
    // Every condition of RefreshAvailable on one record, in its order.
    bool Offerable(int questId, const QuestDefine& record, int level, uint32_t relation,
                   const CPlayerData* player) const;

    const CPlayerData* Player() const { return player_ ? player_() : nullptr; }

    int64_t lastCooldownRefresh = 0;
    int32_t repeatCount = 0;
    QuestIdSet taken;
    QuestIdSet available;
    QuestIdSet repeatable;
    QuestIdSet completed;
    QuestIdSet cooling;
    std::unordered_map<uint16_t, uint32_t> doneTimes;
    // How often the cooling set was worked out again (what the window's refresh costs).
    int cooldownRecomputes = 0;

private:
    // The offered set a quest belongs to; null for an id without a record.
    QuestIdSet* OfferedSetOf(int questId);
    PlayerSource player_;
};

// One quest of the own character's quest map: its record and the server's 17-byte state, whose
// bytes 4 and 5 hold the quest id.
class CQuestText {
public:
    static constexpr size_t kStateSize = 17;
    void Init(int questId);
    void SetState(const uint8_t* state);
    // The number of the step's n-th item (n from 0) that the items hold; 0 outside the step's items.
    int32_t GetParam(int step, int n, const CItems* items) const;
    // Step 1..8 with each of its numbered slots filled by GetParam, every other byte as written;
    // with no slot the step text unchanged. Returns the length written ("" and 0 without a
    // prepared step).
    int Format(char* out, size_t size, int step, const CItems* items) const;
    std::string FormatLowerLevelName() const { return record ? FormatQuestLevelName(*record) : std::string(); }
    std::string FormatLevelRange() const { return record ? FormatQuestLevelRange(*record) : std::string(); }
    int QuestId() const { return state[4] | state[5] << 8; }

    const QuestDefine* record = nullptr;
    uint8_t state[kStateSize] = {};
};
