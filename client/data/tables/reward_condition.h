// Reward activities and their conditions, read from two side files with the engine's XML
// reader: timed activities (type, season, icon, title, start and end, set ids) and per activity
// the conditions naming up to three reward items.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr const char* kRewardActivityFile = "setting\\rewardcondition.xml";
inline constexpr const char* kRewardScheduleFile = "setting\\rewardcondition_schedule.xml";

struct RewardActivity {
    int32_t id;
    int32_t type;
    int32_t param1;  // the season id
    int32_t btnicon;
    char title[64];  // at most 63 characters
    char start_text[11];
    char end_text[11];
    int64_t start;  // local time in seconds
    int64_t end;
    int32_t sort;
    std::vector<int32_t> set_ids;  // empty: every set
};

struct RewardCondition {
    int32_t cond_id, param1, param2, item1, item2, item3, count1, count2, count3;
};

namespace RewardCond {
// Both files, then the check that every activity has a condition. "[RC]" texts go to stdout,
// "[RewardCondition]" error texts to the diagnostic sink.
bool LoadAll();
bool LoadActivities();
bool LoadSchedules();
// Seconds of a YYMMDDhhmm local time text; 0 for any other text.
int64_t ParseTime(const char* text);
const RewardActivity* GetActivity(int id);
const std::vector<RewardCondition>* GetConditions(int id);
const RewardCondition* FindCondition(int id, int condId);
// param2 for selectors 4 and 5, else param1.
int ConditionValue(int selector, const RewardCondition& condition);
// Entries loaded (the tools print them) and the release.
size_t ActivityCount();
size_t ConditionCount();
void Release();
// The master loader's step (its result is recorded and ignored).
inline bool LoadStep(const char*) { return LoadAll(); }
}  // namespace RewardCond
