// The quest book's sets and their rules, the quest-giver marks and the quest texts.
#include "client/progression/quest/quest_book.h"

#include <algorithm>
#include <cstring>

#include "client/data/strings/msg_format.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/chars/char_data.h"
#include "client/world/items/items.h"
#include "engine/charset/charset.h"
#include "engine/core/clock.h"

namespace {
// Decides which quests can be offered, moves quest ids between the book's sets, tracks the
// cooldowns of repeatable quests and writes the quest texts. RefreshAvailable rebuilds the two
// offered sets by putting every table id through Offerable, while RemoveFromAvailable,
// ReturnToAvailable and CompleteQuest move single ids. IsRepeatableQuest decides which offered set
// an id belongs to. CompleteQuest stores completion times, and RecomputeCooldowns later derives
// the cooling set from them. CQuestText stands apart: it fills the text of a quest step with the
// counts of items held.
constexpr int kLevelFromText = 3957, kLevelUpToText = 3958, kLevelRangeText = 3959, kLevelNameText = 3960;
constexpr int kRepeatCountText = 3963;
// The formatted part of the level and repeat texts, and the completion line in the chat.
constexpr size_t kShortTextBytes = 30, kChatLineBytes = 255;
// These two values belong together: relation 5 matches only limit type 6, and limit type 6 matches
// only relation 5.
constexpr int kRelationOfLimitSix = 5, kLimitTypeOfRelationFive = 6;
constexpr int kBagSlotsEnd = 229, kExtraSlotsFirst = 572, kExtraSlotsLast = 631;

// A text of the string table with numbers, cut to `bytes` bytes of whole characters.
template <class... Args>
std::string ShortText(size_t bytes, int textId, const Args&... args) {
    char out[kChatLineBytes + 1] = {};
    // The extra byte is for the terminator, so a limit of 30 passes a size of 31; the buffer's own
    // size caps larger limits.
    FormatMsgString(out, std::min(bytes + 1, sizeof out), textId, args...);
    return out;
}

// Appending a null pointer to a std::string is undefined, so a missing name becomes an empty text.
const char* Field(const char* text) { return text ? text : ""; }

// The quest window's repeatable page is shown: its control 16820 is there and visible and the
// page global names the repeatable list.
bool RepeatablePageShown() {
    CWndManagerEx* windows = GetLuaWindowManager();
    if (!windows) return false;
    CLua& lua = GetLua();
    if (!lua.IsGlobalOfType("WND_QUEST", LUA_TNUMBER)) return false;
    const WndHandle handle = lua.GetGlobalNumber("WND_QUEST");
    // A number left in the global is not enough; the manager must still know a window with that
    // handle.
    if (!handle || !windows->GetWnd(handle)) return false;
    const CWndBase* control = windows->FindChild(handle, CQuestBook::kCooldownControl);
    return control && control->visible && lua.GetGlobalInt("WND_CURRENT_QUEST_PAGE_ID") == CQuestBook::kRepeatablePage;
}
}  // namespace

// Seconds until a repeatable quest resets: 1, 7 or 30 days for types 1, 2 and 3. Any other type
// gives 0, which RecomputeCooldowns treats as no cooldown.
int64_t QuestResetPeriod(int questType) {
    // Built once, on first use.
    static const std::unordered_map<int, int64_t> periods{{1, 86400}, {2, 604800}, {3, 2592000}};
    const auto found = periods.find(questType);
    return found == periods.end() ? 0 : found->second;
}

int QuestMarkForType(int questType) {
    if (questType == 0) return 9;
    if (questType >= 1 && questType <= 4) return 11;
    return questType == 5 ? 10 : 0;
}

// The ranks run against the mark numbers: 9 ranks highest and 11 lowest of the three, so the marks
// cannot be compared directly. Having no mark ranks below them all.
int QuestMarkPriority(int mark) {
    switch (mark) {
        case 9: return 3;
        case 10: return 2;
        case 11: return 1;
        default: return 0;
    }
}

// A lower level of 0 is written as 1. Only the level part is cut to 30 bytes; the name is appended
// whole.
std::string FormatQuestLevelName(const QuestDefine& record) {
    return ShortText(kShortTextBytes, kLevelNameText, record.lower_level == 0 ? 1 : int(record.lower_level)) +
           Field(record.name);
}

// Follows the same cases as MatchesLevel, where 0 leaves a bound open: 10 and 0 gives the "from"
// text with 10, and two zeros give it with 1.
std::string FormatQuestLevelRange(const QuestDefine& record) {
    const int lower = record.lower_level, upper = record.upper_level;
    if (lower > 0 && upper > 0) return ShortText(kShortTextBytes, kLevelRangeText, lower, upper);
    if (lower > 0 && upper == 0) return ShortText(kShortTextBytes, kLevelFromText, lower);
    if (lower == 0 && upper > 0) return ShortText(kShortTextBytes, kLevelUpToText, upper);
    return ShortText(kShortTextBytes, kLevelFromText, 1);
}

// Both slot ranges go into one total; slots between the two ranges are not counted.
int32_t CountHeldItems(const CItems& items, int itemId) {
    int32_t total = 0;
    items.SumCount(ItemSlot::kCarryFirst, kBagSlotsEnd, itemId, &total);
    items.SumCount(kExtraSlotsFirst, kExtraSlotsLast, itemId, &total);
    return total;
}

// ---- CQuestBook ----

CQuestBook::CQuestBook() {
    // Ids run from 1 to the highest, so this is the most entries a set can receive from the table,
    // and reserving it avoids rehashing while the sets fill.
    const int highest = datas::GetQuestHighestId();
    if (highest > 0) {
        available.reserve(size_t(highest));
        repeatable.reserve(size_t(highest));
        completed.reserve(size_t(highest));
    }
}

void CQuestBook::Destroy() {
    // Swapping with an empty container gives the memory back, which clear() need not do.
    for (QuestIdSet* set : {&taken, &available, &repeatable, &completed, &cooling}) QuestIdSet().swap(*set);
    std::unordered_map<uint16_t, uint32_t>().swap(doneTimes);
    repeatCount = 0;
    lastCooldownRefresh = 0;
}

// Null for an id without a record; the callers then change nothing.
QuestIdSet* CQuestBook::OfferedSetOf(int questId) {
    const QuestDefine* record = datas::GetQuestData(questId);
    if (!record) return nullptr;
    return IsRepeatableQuest(*record) ? &repeatable : &available;
}

void CQuestBook::RemoveFromAvailable(int questId) {
    if (QuestIdSet* offered = OfferedSetOf(questId)) offered->erase(uint16_t(questId));
}

// The id is offered again only if it really was in the taken set. The offer rules are not checked
// here; the next RefreshAvailable applies them.
void CQuestBook::ReturnToAvailable(int questId) {
    QuestIdSet* offered = OfferedSetOf(questId);
    if (offered && taken.erase(uint16_t(questId)) != 0) offered->insert(uint16_t(questId));
}

// Only a taken quest can be completed, so a second call for the same completion changes nothing
// and is not counted twice.
void CQuestBook::CompleteQuest(int questId) {
    const QuestDefine* record = datas::GetQuestData(questId);
    if (!record || taken.erase(uint16_t(questId)) == 0) return;
    if (!IsRepeatableQuest(*record)) {
        completed.insert(uint16_t(questId));
        return;
    }
    // A repeatable quest goes back to its offered set instead of the completed one, which would
    // bar it in Offerable. The new time replaces the previous one, and the cooling set follows at
    // the next recomputation.
    doneTimes[uint16_t(questId)] = uint32_t(ClockWallSeconds());
    repeatable.insert(uint16_t(questId));
    // Quests of limit type 6 get a completion time but do not use up the repeat count, and no chat
    // line is written for them.
    if (record->limit_type == kLimitTypeOfRelationFive) return;
    ++repeatCount;
    CStageProc::AddSystemMessage(ShortText(kChatLineBytes, kRepeatCountText, repeatCount, kRepeatLimit).c_str(),
                                 kSystemLineKind);
}

bool CQuestBook::MatchesLimitType(const QuestDefine& record, uint32_t relation) {
    // This test must come first: limit types 0 and 5 accept every other relation and would
    // otherwise accept relation 5 too. The remaining types need an equal number, so type 3 needs
    // relation 3.
    if (relation == kRelationOfLimitSix) return record.limit_type == kLimitTypeOfRelationFive;
    switch (record.limit_type) {
        case 0:
        case 5: return true;
        case kLimitTypeOfRelationFive: return false;
        default: return uint32_t(record.limit_type) == relation;
    }
}

// Both bounds are inclusive and 0 means no bound: 10 to 20 admits 10 and 20, and 0 to 20 admits
// everything up to 20.
bool CQuestBook::MatchesLevel(const QuestDefine& record, int level) {
    const int lower = record.lower_level, upper = record.upper_level;
    if (lower > 0 && upper > 0) return lower <= level && level <= upper;
    if (lower > 0 && upper == 0) return level >= lower;
    if (lower == 0 && upper > 0) return level <= upper;
    return true;
}

bool CQuestBook::HasPrerequisites(const QuestDefine& record) const {
    // The clamp keeps the table's count within the array; a count of 0 passes without any check.
    const int count = std::clamp(int(record.required_quest_count), 0, kQuestRequired);
    for (int k = 0; k < count; ++k)
        if (!IsCompleted(record.required_quests[k])) return false;
    return true;
}

// A missing player fails only when at least one achievement is required.
bool CQuestBook::HasAchievements(const QuestDefine& record, const CPlayerData* player) {
    const int count = std::clamp(int(record.required_ach_count), 0, kQuestRequired);
    for (int k = 0; k < count; ++k)
        if (!player || !player->TestFlag(record.required_achs[k])) return false;
    return true;
}

bool CQuestBook::HasExploit(const QuestDefine& record, const CPlayerData* player) {
    // Without a player the value is 0, which meets only a requirement of 0.
    const uint32_t exploit = player ? uint32_t(player->attrCode49) : 0;
    return exploit >= uint32_t(record.req_exploit);
}

// Every rule must hold, and taken or completed quests are left out. Cooldowns are not checked, so
// a cooling quest can still be in the repeatable set; cooling is a separate mark.
bool CQuestBook::Offerable(int questId, const QuestDefine& record, int level, uint32_t relation,
                           const CPlayerData* player) const {
    return MatchesLimitType(record, relation) && MatchesLevel(record, level) && taken.count(uint16_t(questId)) == 0 &&
           HasPrerequisites(record) && HasAchievements(record, player) && HasExploit(record, player) &&
           completed.count(uint16_t(questId)) == 0;
}

void CQuestBook::RefreshAvailable(int level, uint32_t relation) {
    const int highest = datas::GetQuestHighestId();
    const CPlayerData* player = Player();
    // Checked before the sets are cleared, so a refresh without a player or a quest table keeps
    // the previous offers.
    if (highest <= 0 || !player) return;
    available.clear();
    repeatable.clear();
    // Every id up to the highest one loaded, that one included: the last quest of the table is
    // offered like any other.
    for (int id = 1; id <= highest; ++id) {
        const QuestDefine* record = datas::GetQuestData(id);
        if (!record || !Offerable(id, *record, level, relation, player)) continue;
        (IsRepeatableQuest(*record) ? repeatable : available).insert(uint16_t(id));
    }
}

void CQuestBook::RecomputeCooldowns() {
    // Counts every call, including those that return early because no completion time is stored.
    ++cooldownRecomputes;
    if (doneTimes.empty()) return;
    cooling.clear();
    const int64_t now = ClockWallSeconds();
    for (const auto& [id, time] : doneTimes) {
        const QuestDefine* record = datas::GetQuestData(id);
        const int64_t period = record ? QuestResetPeriod(record->quest_type) : 0;
        // The sum is made in 64 bits so that it cannot wrap. A type 1 quest done at second 1000
        // cools through 87399 and is free at 87400.
        if (period > 0 && int64_t{time} + period > now) cooling.insert(id);
    }
}

void CQuestBook::RefreshCooldowns() {
    const int64_t now = ClockWallSeconds();
    // The time comparison comes first, so the window and script lookups run at most until the
    // second's refresh is done. The stored time advances only when the page is shown, so time
    // spent with it hidden does not delay the next refresh.
    if (now <= lastCooldownRefresh || !RepeatablePageShown()) return;
    lastCooldownRefresh = now;
    RecomputeCooldowns();
}

const QuestIdSet& CQuestBook::GetPageSet(int pageId) const {
    // The result is a reference, so an unknown page needs an empty set that outlives the call.
    static const QuestIdSet none;
    switch (pageId) {
        case kAvailablePage: return available;
        case kRepeatablePage: return repeatable;
        case kCompletedPage: return completed;
        default: return none;
    }
}

int CQuestBook::CountTakenRepeatable() const {
    int count = 0;
    for (uint16_t id : taken) {
        const QuestDefine* record = datas::GetQuestData(id);
        if (record && IsRepeatableQuest(*record)) ++count;
    }
    return count;
}

// Uses the same text as the chat line in CompleteQuest, but cut to 30 bytes instead of 255.
std::string CQuestBook::FormatRepeatCount() const {
    return ShortText(kShortTextBytes, kRepeatCountText, repeatCount, kRepeatLimit);
}

// ---- CQuestText ----

void CQuestText::Init(int questId) {
    record = datas::GetQuestData(questId);
    std::memset(state, 0, sizeof state);
    // The id is stored low byte first in bytes 4 and 5: 300 becomes 44 and 1. It must follow the
    // memset, which would wipe it.
    state[4] = uint8_t(questId);
    state[5] = uint8_t(questId >> 8);
}

// Copies the whole state, id bytes included, so the source must be at least that long. The record
// chosen by Init stays as it is; null changes nothing.
void CQuestText::SetState(const uint8_t* bytes) {
    if (bytes) std::memcpy(state, bytes, sizeof state);
}

// Steps count from 1 and parameters from 0. The result is the number held right now of the item
// named by that parameter, not a value from the state bytes; anything out of range gives 0.
int32_t CQuestText::GetParam(int step, int n, const CItems* items) const {
    if (!record || !items || step < 1 || step > kQuestSteps) return 0;
    const int s = step - 1;
    if (n < 0 || n >= std::clamp(int(record->step_param_count[s]), 0, kQuestStepParams)) return 0;
    return CountHeldItems(*items, record->step_params[s][n]);
}

// Returns the length written, or 0 on failure.
int CQuestText::Format(char* out, size_t size, int step, const CItems* items) const {
    if (!out || size == 0) return 0;
    // Ends the buffer at once, so a missing record or a bad step leaves an empty string instead of
    // old contents.
    out[0] = 0;
    if (!record || step < 1 || step > kQuestSteps) return 0;
    // The step's own text is never a format: its numbered slots are filled and every other byte
    // ("50% off") is copied as it stands.
    const int count = std::clamp(int(record->step_param_count[step - 1]), 0, kQuestStepParams);
    int32_t values[kQuestStepParams] = {};
    for (int k = 0; k < count; ++k) values[k] = GetParam(step, k, items);
    if (!datas::FormatQuestStep(record, step, values, count, out, size)) return 0;
    return int(std::strlen(out));
}
