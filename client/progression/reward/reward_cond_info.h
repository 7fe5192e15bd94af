// The reward-condition activities: timed events whose conditions pay a reward once the player's
// progress reaches them and the reward is claimed. The record keeps the server's progress per
// activity, knows which activities have a reward waiting, shows the mini-map icon and drives the
// reward window (an activity list, the selected activity's title, its condition list and a
// detail text). Held by the stage proc for its life.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

class CStageProc;
class CWndBase;
struct RewardCondition;

class CRewardCondInfo {
public:
    // The reward window and its controls; the mini-map icon of "WND_MINIMAP".
    static constexpr int kWindowDef = 16731, kActivityList = 16732, kTitle = 16735, kDetail = 16737;
    static constexpr int kConditionList = 16738, kMiniMapIcon = 16742;
    // The title text of an activity is this base plus its id.
    static constexpr int64_t kTitleTextBase = 1310000000;
    // An activity without its record sorts with this display order.
    static constexpr int32_t kUnsortedOrder = 9999;
    // The bytes of one condition in message 405.
    static constexpr size_t kConditionSize = 13;

    struct Progress {
        uint64_t value = 0;
        uint8_t claimed = 0;
    };
    struct Activity {
        int32_t id = 0;
        std::map<int32_t, Progress> progress;
    };

    explicit CRewardCondInfo(CStageProc& proc) : proc_(proc) {}
    CRewardCondInfo(const CRewardCondInfo&) = delete;
    CRewardCondInfo& operator=(const CRewardCondInfo&) = delete;

    // The messages, each whole from its id on; a message that breaks its layout changes nothing
    // (the bad-packet trace names it). 405: every activity replaced, sorted by display order;
    // 406: one condition's value and claimed flag; 407: a claim's answer (a result other than 0
    // changes nothing).
    void SetAll(std::span<const uint8_t> message);
    void SetProgress(std::span<const uint8_t> message);
    void SetClaimed(std::span<const uint8_t> message);

    // Request 367 for a tracked activity's condition that has progress, a key above 0 and is not
    // claimed yet; otherwise nothing.
    void Claim(int32_t activityId, int32_t key);
    bool IsClaimable(int32_t activityId) const { return claimable_.contains(activityId); }
    const Activity* Find(int32_t activityId) const;

    // game.OpenRC: toggles the reward window (nothing before 405 or without activities).
    void Open();
    // The activity's title and conditions in the window (also when the activity list's
    // selection moves to another row).
    void SelectActivity(int32_t activityId);
    // The condition list of the selected activity refilled; the first row's detail shown.
    void FillConditionList();
    // The detail text of a condition: the largest progress of the activity (the own character's
    // value for kinds 1 to 3 when larger); ignored for an activity other than the selected one.
    void ShowDetail(int32_t activityId, int32_t key);

    // The texts of an activity kind: a condition row's text with its target, the detail text
    // with the progress (kinds 4 and 5 name the item or NPC of the parameter first); empty for a
    // kind without texts. Both cut to 127 bytes.
    static std::string ConditionText(int kind, int32_t parameter, uint64_t value);
    static std::string DetailText(int kind, int32_t parameter, uint64_t value);

    const std::vector<Activity>& activities() const { return activities_; }
    const std::set<int32_t>& claimable() const { return claimable_; }
    int32_t selectedActivity() const { return selectedActivity_; }
    int32_t selectedCondition() const { return selectedCondition_; }
    bool received() const { return received_ != 0; }

private:
    Activity* FindMutable(int32_t activityId);
    Activity& FindOrAppend(int32_t activityId);
    void RecomputeClaimable(int32_t activityId);
    // The own character's value of an activity kind 1 to 3 (0 without the character).
    uint64_t OwnValue(int kind) const;
    CWndBase* Window() const;

    CStageProc& proc_;
    std::vector<Activity> activities_;
    std::set<int32_t> claimable_;
    int32_t selectedActivity_ = -1;
    int32_t selectedCondition_ = -1;
    uint8_t received_ = 0;
};
