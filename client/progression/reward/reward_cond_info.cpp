// The reward-condition activities: the messages' progress, the claimable set, the claim request
// and the reward window.
#include "client/progression/reward/reward_cond_info.h"

#include <algorithm>
#include <memory>

#include "client/data/strings/msg_format.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/tables/reward_condition.h"
#include "client/stage/net/message_table.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/reward_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/player_object.h"
#include "client/world/maps/map_marks.h"

namespace {

// Turns three server messages into tracked progress and shows it in the reward window. Each
// message is decoded into a plain record first and applied afterwards, and applying it works out
// again which activities have a reward waiting. The window is filled along one path: opening
// selects an activity, that refills the condition list, and that shows the first row's detail.
// These steps share the selected activity and condition, which progress messages also use to
// refresh what is on screen. A claim just sends a request; the claimed flag changes when the
// server answers.
constexpr const char* kRewardMiniMapGlobal = "WND_MINIMAP";
// The longest text of a condition row or the detail (the row's field holds 128 bytes).
constexpr size_t kTextBytes = 128;

// The texts of an activity kind: its condition text and its detail text.
struct KindTexts {
    int kind, condition, detail;
};
// Kinds 10 to 12 and 14 have no row, so their texts come out empty. Kinds 17 and 21 take condition
// texts outside the 4071 run, so a text id cannot be computed from the kind.
constexpr KindTexts kKindTexts[] = {
    {1, 4071, 4086},  {2, 4072, 4087},  {3, 4073, 4088},  {4, 4074, 4089},  {5, 4075, 4090},  {6, 4076, 4091},
    {7, 4077, 4092},  {8, 4078, 4093},  {9, 4079, 4094},  {13, 4080, 4095}, {15, 4081, 4096}, {16, 4082, 4097},
    {17, 3831, 4098}, {18, 4083, 4099}, {19, 4084, 4100}, {20, 4085, 4101}, {21, 3832, 4102},
};
const KindTexts* TextsOf(int kind) {
    for (const KindTexts& t : kKindTexts)
        if (t.kind == kind) return &t;
    return nullptr;
}

// The name a kind-4 or kind-5 parameter stands for: the item's display name or the NPC's name.
std::string ParameterName(int kind, int32_t parameter) {
    if (kind == 4) {
        const ItemDefine* item = datas::GetItemData(parameter);
        if (!item) return {};
        // A null prefix or name counts as empty, because building a std::string from a null
        // pointer is undefined.
        return std::string(item->prefix ? item->prefix : "") + (item->name ? item->name : "");
    }
    const NpcDefine* npc = datas::GetNpcData(parameter);
    return npc && npc->name ? std::string(npc->name) : std::string();
}

// For kinds 4 and 5 the name goes in before the value, so their message texts must take a string
// and then a number; the texts of the other kinds take the number alone.
std::string KindText(int textId, int kind, int32_t parameter, uint64_t value) {
    char out[kTextBytes] = {};
    if (kind == 4 || kind == 5) {
        const std::string name = ParameterName(kind, parameter);
        FormatMsgString(out, sizeof out, textId, name.c_str(), value);
    } else {
        FormatMsgString(out, sizeof out, textId, value);
    }
    return out;
}

// A null control, or one that is not a static text, fails the cast and is skipped, so callers may
// pass a lookup result unchecked.
void SetRewardText(CWndBase* control, const std::string& text) {
    if (auto* s = dynamic_cast<CWndStatic*>(control)) s->SetText(text.c_str());
}

// The activity's record and its conditions, or false when either is missing.
bool RecordsOf(int32_t activityId, const RewardActivity** activity, const std::vector<RewardCondition>** conditions) {
    *activity = RewardCond::GetActivity(activityId);
    *conditions = RewardCond::GetConditions(activityId);
    return *activity && *conditions;
}

// Message 405 as read: the activities in message order.
struct RewardListRecord {
    std::vector<CRewardCondInfo::Activity> activities;
};

// The activity count sits at byte 2 and the first activity at byte 6. An activity is an 8-byte
// head (id, condition count) followed by 13 bytes per condition: with two conditions, the head at
// 6 puts the conditions at 14 and the next head at 40.
void DecodeRewardList(MsgReader& r, RewardListRecord& out) {
    const int32_t count = r.i32(2, "count");
    if (!r.ok()) return;
    if (count < 0) return r.Fail(2, "count");
    size_t at = 6;
    // Every activity needs its id and condition count: a count the bytes left cannot hold fails
    // before anything is reserved.
    const RecordRange heads = r.records(at, uint64_t(count), 8, "activities");
    // A count of 0 is a valid message: the record stays empty, and applying it empties the tracked
    // list.
    if (!r.ok() || heads.count == 0) return;
    out.activities.reserve(heads.count);
    for (size_t k = 0; k < heads.count && r.ok(); ++k) {
        CRewardCondInfo::Activity activity;
        activity.id = r.i32(at, "activity");
        const int32_t conditions = r.i32(at + 4, "conditions");
        if (!r.ok()) return;
        // A negative count must fail here, since the cast to uint64_t below would turn it into a
        // huge one.
        if (conditions < 0) return r.Fail(at + 4, "conditions");
        const RecordRange range = r.records(at + 8, uint64_t(conditions), CRewardCondInfo::kConditionSize, "condition");
        if (!r.ok()) return;
        for (size_t c = 0; c < range.count; ++c) {
            // Within a condition the key takes bytes 0 to 3, the value 4 to 11 and the claimed
            // flag byte 12, which makes up kConditionSize.
            const size_t o = range.at(c);
            // A key that appears twice keeps the later values.
            activity.progress[r.i32(o, "key")] = {r.u64(o + 4, "value"), r.u8(o + 12, "claimed")};
        }
        at = range.offset + range.count * range.size;
        // An activity id sent twice gives two entries; Find then returns the earlier one.
        out.activities.push_back(std::move(activity));
    }
}

// Message 406: one condition's progress.
struct RewardProgressRecord {
    int32_t activityId = 0, key = 0;
    uint64_t value = 0;
    uint8_t claimed = 0;
};
void DecodeRewardProgress(MsgReader& r, RewardProgressRecord& out) {
    out.claimed = r.u8(18, "claimed");  // the last field first: a short message fails at once
    out.activityId = r.i32(2, "activity");
    out.key = r.i32(6, "key");
    out.value = r.u64(10, "value");
}

// Message 407: a claim's answer.
struct RewardClaimedRecord {
    int32_t activityId = 0, key = 0, result = 0;
};
// The result is the last field and is read first, for the same reason as the claimed flag of
// message 406.
void DecodeRewardClaimed(MsgReader& r, RewardClaimedRecord& out) {
    out.result = r.i32(10, "result");
    out.activityId = r.i32(2, "activity");
    out.key = r.i32(6, "key");
}

}  // namespace

std::string CRewardCondInfo::ConditionText(int kind, int32_t parameter, uint64_t value) {
    const KindTexts* texts = TextsOf(kind);
    return texts ? KindText(texts->condition, kind, parameter, value) : std::string();
}

std::string CRewardCondInfo::DetailText(int kind, int32_t parameter, uint64_t value) {
    const KindTexts* texts = TextsOf(kind);
    return texts ? KindText(texts->detail, kind, parameter, value) : std::string();
}

// The pointer refers into the vector, so it holds until an activity is appended or the list is
// replaced.
const CRewardCondInfo::Activity* CRewardCondInfo::Find(int32_t activityId) const {
    for (const Activity& a : activities_)
        if (a.id == activityId) return &a;
    return nullptr;
}

CRewardCondInfo::Activity* CRewardCondInfo::FindMutable(int32_t activityId) {
    return const_cast<Activity*>(Find(activityId));
}

// A new activity goes to the end without sorting and stays there until the next message 405.
// Appending may move the other entries, so do not keep earlier pointers or references across this
// call.
CRewardCondInfo::Activity& CRewardCondInfo::FindOrAppend(int32_t activityId) {
    if (Activity* a = FindMutable(activityId)) return *a;
    activities_.push_back({activityId, {}});
    return activities_.back();
}

// Works the answer out from scratch, so it can be called after any change. The activity is
// claimable when at least one condition is reached and unclaimed; without progress or records it
// leaves the set.
void CRewardCondInfo::RecomputeClaimable(int32_t activityId) {
    const Activity* tracked = Find(activityId);
    const RewardActivity* record = nullptr;
    const std::vector<RewardCondition>* conditions = nullptr;
    bool reached = false;
    if (tracked && RecordsOf(activityId, &record, &conditions)) {
        for (const RewardCondition& c : *conditions) {
            const int target = RewardCond::ConditionValue(record->type, c);
            const auto it = tracked->progress.find(c.cond_id);
            // The target must be tested as positive before the cast, or a negative one would
            // become huge. With a target of 10, an unclaimed value of 10 counts and 9 does not.
            if (target > 0 && it != tracked->progress.end() && !it->second.claimed && it->second.value >= uint64_t(target)) {
                reached = true;
                break;
            }
        }
    }
    if (reached) claimable_.insert(activityId);
    else claimable_.erase(activityId);
}

void CRewardCondInfo::SetAll(std::span<const uint8_t> message) {
    DecodeThenApply<RewardListRecord>(message, DecodeRewardList, [this](RewardListRecord& m) {
        activities_ = std::move(m.activities);
        auto order = [](const Activity& a) {
            const RewardActivity* record = RewardCond::GetActivity(a.id);
            return record ? record->sort : kUnsortedOrder;
        };
        // The sort is stable, so activities with equal display order, including those without a
        // record, keep their message order.
        std::stable_sort(activities_.begin(), activities_.end(),
                         [&](const Activity& a, const Activity& b) { return order(a) < order(b); });
        received_ = 1;
        // Recomputing touches just the ids in the new list, so an activity that dropped out would
        // stay claimable without this clear.
        claimable_.clear();
        for (const Activity& a : activities_) RecomputeClaimable(a.id);
        if (!activities_.empty())
            if (CWndBase* icon = maps::ChildOf(GetLuaWindowManager(), maps::WindowOfGlobal(GetLuaWindowManager(), kRewardMiniMapGlobal),
                                               kMiniMapIcon))
                icon->Show(true);
    });
}

void CRewardCondInfo::SetProgress(std::span<const uint8_t> message) {
    DecodeThenApply<RewardProgressRecord>(message, DecodeRewardProgress, [this](const RewardProgressRecord& m) {
        // The activity is tracked from here on even when the key is not positive and no progress
        // is stored.
        Activity& activity = FindOrAppend(m.activityId);
        if (m.key <= 0) return;
        const RewardActivity* record = nullptr;
        const std::vector<RewardCondition>* conditions = nullptr;
        const RewardCondition* condition = RewardCond::FindCondition(m.activityId, m.key);
        const bool hasRecords = RecordsOf(m.activityId, &record, &conditions) && condition;
        // A target of 0 stands for missing records; it makes the reached test false and ends the
        // method before the list refill.
        const int target = hasRecords ? RewardCond::ConditionValue(record->type, *condition) : 0;
        const auto before = activity.progress.find(m.key);
        // The old state has to be read before the assignment below, because the iterator points at
        // the very entry that is overwritten.
        const bool wasReached = before != activity.progress.end() && target > 0 && before->second.value >= uint64_t(target);
        const uint8_t wasClaimed = before != activity.progress.end() ? before->second.claimed : 0;
        activity.progress[m.key] = {m.value, m.claimed};
        RecomputeClaimable(m.activityId);
        const bool selected = m.activityId == selectedActivity_;
        // The detail shows the largest progress of the whole activity, so an update to another
        // condition than the selected one can change it too.
        if (selected) ShowDetail(selectedActivity_, selectedCondition_);
        if (target <= 0 || !selected) return;
        CWndBase* window = Window();
        const bool reached = m.value >= uint64_t(target);
        // A refill puts the selection back on the first row, so it is done just when the reached
        // or claimed state flips. With a target of 10, going from 9 to 10 refills the list, while
        // 10 to 11 updates the detail alone.
        if (window && window->visible && (reached != wasReached || m.claimed != wasClaimed)) FillConditionList();
    });
}

void CRewardCondInfo::SetClaimed(std::span<const uint8_t> message) {
    DecodeThenApply<RewardClaimedRecord>(message, DecodeRewardClaimed, [this](const RewardClaimedRecord& m) {
        if (m.result != 0) return;
        Activity& activity = FindOrAppend(m.activityId);
        // The flag is set on existing progress; an answer for an unknown key adds no entry.
        if (m.key > 0)
            if (const auto it = activity.progress.find(m.key); it != activity.progress.end()) it->second.claimed = 1;
        // The activity stays claimable if another of its conditions is reached and still
        // unclaimed.
        RecomputeClaimable(m.activityId);
    });
}

// Nothing is marked locally after sending, so the condition stays claimable until message 407 or
// 406 reports it claimed.
void CRewardCondInfo::Claim(int32_t activityId, int32_t key) {
    const Activity* activity = Find(activityId);
    if (!activity || key <= 0) return;
    const auto it = activity->progress.find(key);
    if (it == activity->progress.end() || it->second.claimed) return;
    SendFixedRequest(kRewardClaimLayout, {activityId, key});
}

// Looks the window up by its definition on each call instead of keeping a pointer, which could
// outlive the window.
CWndBase* CRewardCondInfo::Window() const {
    CWndManagerEx* windows = GetLuaWindowManager();
    if (!windows) return nullptr;
    for (WndHandle handle : windows->TopDownOrder())
        if (CWndBase* w = windows->GetWnd(handle); w && w->definitionId == kWindowDef) return w;
    return nullptr;
}

void CRewardCondInfo::Open() {
    if (!received_ || activities_.empty()) return;
    CWndManagerEx* windows = GetLuaWindowManager();
    if (!windows) return;
    CWndBase* window = Window();
    // Closing hides the window without destroying it, so the next opening finds it again and keeps
    // its position.
    if (window && window->visible) {
        window->Show(false);
        return;
    }
    if (!window) {
        window = windows->CreateWnd(kWindowDef, 0, 0, nullptr);
        if (!window) return;
        // The window is centred when it is created. Its bottom edge is inclusive, hence the + 1:
        // top 0 and bottom 299 make 300 rows, which on a screen 1080 high gives y = 390.
        const int64_t x = (int64_t{WndScreenSize(true)} - window->Width()) / 2;
        const int64_t y = (int64_t{WndScreenSize(false)} - (int64_t{window->bottom} - window->top + 1)) / 2;
        window->MoveTo(int(x), int(y));
    }
    const WndHandle handle = window->handle;
    window->Show(true);
    // Showing the window may run handlers that destroy it, so it is fetched again by its handle.
    if (!(window = windows->GetWnd(handle))) return;
    if (auto* list = dynamic_cast<CWndList*>(windows->FindChild(handle, kActivityList))) {
        list->Clear();
        if (auto* schedule = dynamic_cast<CWndRCScheduleList*>(list)) schedule->lastSelected = -1;
        for (const Activity& a : activities_) {
            auto row = std::make_unique<RCActivityRow>();
            row->id = a.id;
            // An activity without a record still gets a row, carrying just its id, so rows and
            // activities stay in the same order.
            if (const RewardActivity* record = RewardCond::GetActivity(a.id)) {
                row->icon = record->btnicon;
                CopyMessageText(row->name, record->title);
                CopyMessageText(row->endText, FormatRewardEndText(record->end_text));
            }
            if (!list->AddItem(0, "", 0)) break;
            // The row belongs to the unique_ptr until the list accepts it; if the list refuses, it
            // is freed at the end of the pass.
            if (list->SetItemData(list->GetItemCount() - 1, row.get())) row.release();
        }
        if (list->GetItemCount() > 0) {
            list->SetSel(0, true, true);
            list->SetScrollPos(0);
        }
    }
    // Row 0 was built from this same activity. The call also fills the title and conditions when
    // the activity list is missing.
    SelectActivity(activities_.front().id);
}

void CRewardCondInfo::SelectActivity(int32_t activityId) {
    // Stored before the window is looked up, because FillConditionList and the progress messages
    // work from this value. For activity 7 the title is text 1310000007.
    selectedActivity_ = activityId;
    CWndBase* window = Window();
    if (window)
        SetRewardText(GetLuaWindowManager()->FindChild(window->handle, kTitle), MsgStringF(kTitleTextBase + activityId));
    FillConditionList();
}

void CRewardCondInfo::FillConditionList() {
    CWndBase* window = Window();
    CWndManagerEx* windows = GetLuaWindowManager();
    if (!window || !windows) return;
    const WndHandle handle = window->handle;
    auto* list = dynamic_cast<CWndList*>(windows->FindChild(handle, kConditionList));
    if (!list) return;
    if (auto* conditionList = dynamic_cast<CWndRCConditionList*>(list)) {
        conditionList->PrepareRowButtons(handle);
        // Making the row buttons may run window handlers that take the list away.
        if (!(list = dynamic_cast<CWndList*>(windows->FindChild(handle, kConditionList)))) return;
    }
    // Cleared before the records are checked, so an activity without them shows an empty list and
    // not the previous one's rows.
    list->Clear();
    const RewardActivity* record = nullptr;
    const std::vector<RewardCondition>* conditions = nullptr;
    if (!Find(selectedActivity_) || !RecordsOf(selectedActivity_, &record, &conditions)) return;
    for (const RewardCondition& c : *conditions) {
        auto row = std::make_unique<RCConditionRow>();
        row->activityId = selectedActivity_;
        row->conditionId = c.cond_id;
        row->required = RewardCond::ConditionValue(record->type, c);
        CopyMessageText(row->description, ConditionText(record->type, c.param1, uint64_t(int64_t{row->required})));
        row->itemIds[0] = c.item1, row->itemIds[1] = c.item2, row->itemIds[2] = c.item3;
        row->itemCounts[0] = c.count1, row->itemCounts[1] = c.count2, row->itemCounts[2] = c.count3;
        if (!list->AddItem(0, "", 0)) break;
        if (list->SetItemData(list->GetItemCount() - 1, row.get())) row.release();
    }
    if (list->GetItemCount() == 0) return;
    list->SetSel(0, true, true);
    const auto* first = static_cast<const RCConditionRow*>(list->GetItemData(0));
    // The first row's ids come from its own data, and a row without data leaves the detail as it
    // was.
    if (first) ShowDetail(first->activityId, first->conditionId);
}

uint64_t CRewardCondInfo::OwnValue(int kind) const {
    const auto* own = dynamic_cast<const CPlayerObject*>(proc_.OwnCharacter());
    if (!own) return 0;
    switch (kind) {
    // Negative values are raised to 0 before the cast, which would otherwise make them huge.
    case 1: return uint64_t(std::max<int32_t>(own->level, 0));
    case 2: {
        uint16_t best = 0;
        // Kind 2 takes the highest level among the life skills, not their sum.
        for (int i = 0; i < CPlayerData::kLifeSkills; ++i) best = std::max(best, own->GetLifeSkill(i).level);
        return best;
    }
    case 3: return uint64_t(std::max<int32_t>(own->attrCode51, 0));
    default: return 0;
    }
}

void CRewardCondInfo::ShowDetail(int32_t activityId, int32_t key) {
    // While nothing is selected (-1), a detail for any activity is accepted.
    if (selectedActivity_ != -1 && activityId != selectedActivity_) return;
    // Remembered before the record checks, so a later progress message can show the detail once
    // the data is there.
    selectedCondition_ = key;
    const Activity* activity = Find(activityId);
    const RewardActivity* record = RewardCond::GetActivity(activityId);
    const RewardCondition* condition = RewardCond::FindCondition(activityId, key);
    if (!activity || !record || !condition) return;
    uint64_t progress = 0;
    // With conditions at 3 and 8 the detail shows 8, whichever condition was asked for; the
    // condition itself supplies just the parameter.
    for (const auto& [conditionKey, p] : activity->progress) progress = std::max(progress, p.value);
    // The character's current value can be ahead of the last message: level 42 against a reported
    // 40 shows 42.
    if (record->type >= 1 && record->type <= 3) progress = std::max(progress, OwnValue(record->type));
    CWndBase* window = Window();
    if (window) SetRewardText(GetLuaWindowManager()->FindChild(window->handle, kDetail), DetailText(record->type, condition->param1, progress));
}
