// The world-boss list: the announcements, the countdown pass, the boss list, the mini-map icon
// and the ranking.
#include "client/progression/world_boss/world_boss_info.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>

#include "client/data/strings/msg_format.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/data/tables/world_boss.h"
#include "client/stage/net/message_table.h"
#include "client/stage/small_windows/small_windows_area.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/maps/map_marks.h"
#include "engine/core/clock.h"
#include "engine/util/format_checked.h"

namespace {

// Keeps the announced bosses in a vector ordered by end time and turns it into countdown texts,
// list rows and a mini-map icon. Replace, Add and Remove change the vector and then call Refresh,
// which recounts the times, refills the list control and sets the icon from the count of active
// bosses. List rows carry no data of their own: a row's number is the index to pass to GetEntry.
// The ranking is separate: it is decoded from its message straight into rows of another window and
// touches none of the boss state.
constexpr const char* kBossWindowGlobal = "WND_WORLD_BOSS";
constexpr const char* kRankWindowGlobal = "WND_WORLD_BOSS_RANK";
constexpr const char* kBossMiniMapGlobal = "WND_MINIMAP";

CWndBase* BossWindowOfGlobal(const char* global) { return maps::WindowOfGlobal(GetLuaWindowManager(), global); }
CWndBase* BossChildOf(CWndBase* parent, int id) { return maps::ChildOf(GetLuaWindowManager(), parent, id); }

// The local seconds of today's date at the time of day; the fields out of their ranges carry
// into the next ones as the local-time conversion does. False when the conversion fails.
bool TodayAt(int32_t hour, int32_t minute, int32_t second, int64_t* out) {
    const std::time_t now = std::time_t(ClockWallSeconds());
    std::tm local{};
    if (!localtime_r(&now, &local)) return false;
    // Only the time of day is replaced and the date stays today's: hour 25 gives 01:00 tomorrow.
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value makes mktime work out whether daylight saving applies at the new time,
    // which may differ from now.
    local.tm_isdst = -1;
    const std::time_t at = std::mktime(&local);
    if (at == std::time_t(-1)) return false;
    *out = int64_t(at);
    return true;
}

// Message 411's rows.
struct RankRowRecord {
    int32_t key = 0;
    std::string name, second;
    int32_t first = 0, secondValue = 0, textIndex = 0;
};
struct RankListRecord {
    std::vector<RankRowRecord> rows;
};
// The fields fill the 88-byte row exactly: 4 for the key, 36 for the name, three numbers of 4 each
// from offset 40, and 36 for the second name from offset 52.
void DecodeRankList(MsgReader& r, RankListRecord& out) {
    const RecordRange range = r.records(2, CWorldBossInfo::kRankRows, CWorldBossInfo::kRankRowSize, "rows");
    if (!r.ok()) return;
    for (size_t k = 0; k < range.count; ++k) {
        const size_t at = range.at(k);
        RankRowRecord row;
        row.key = r.i32(at, "key");
        row.name = std::string(r.name(at + 4, 36, "name"));
        row.first = r.i32(at + 40, "first");
        row.secondValue = r.i32(at + 44, "second");
        row.textIndex = r.i32(at + 48, "textIndex");
        row.second = std::string(r.name(at + 52, 36, "secondName"));
        out.rows.push_back(std::move(row));
    }
}

// A text cut to whole characters within the 32 bytes of its field (at most 31 characters) or the
// field's own size when smaller.
template <size_t N>
void CopyCut(char (&field)[N], const std::string& text) {
    CopyMessageText(field, N < 32 ? N : 32, text);
}

}  // namespace

void CWorldBossInfo::Replace(std::span<const WorldBossAnnouncement> bosses) {
    // An empty announcement keeps the current list; it does not clear it.
    if (bosses.empty()) return;
    bosses_.clear();
    // AddBoss is called directly, so equal entries are not filtered here and the windows are
    // refreshed once, after the last boss.
    for (const WorldBossAnnouncement& b : bosses) AddBoss(b.bossId, b.hour, b.minute, b.second, b.minutes, b.variant);
    Refresh();
}

void CWorldBossInfo::Add(const WorldBossAnnouncement& boss) {
    for (const WorldBossEntry& e : bosses_)
        if (e.bossId == boss.bossId && e.variant == boss.variant) return;
    AddBoss(boss.bossId, boss.hour, boss.minute, boss.second, boss.minutes, boss.variant);
    Refresh();
}

void CWorldBossInfo::Remove(int32_t bossId, bool variantZero) {
    const auto it = std::find_if(bosses_.begin(), bosses_.end(), [&](const WorldBossEntry& e) {
        // Variants count only as zero or not zero here, while Add compares them exactly. With
        // variants 1 and 2 of one boss listed, the one that ends first is removed.
        return e.bossId == bossId && (e.variant == 0) == variantZero;
    });
    if (it == bosses_.end()) return;
    bosses_.erase(it);
    Refresh();
}

bool CWorldBossInfo::AddBoss(int32_t bossId, int32_t hour, int32_t minute, int32_t second, int32_t minutes,
                             uint8_t variant) {
    WorldBossInfo info{};
    if (!WorldBoss::GetInfo(bossId, &info)) return false;
    const NpcDefine* npc = datas::GetNpcData(info.monster_id);
    const StageDefine* stage = datas::GetStageData(info.map_id);
    int64_t start = 0;
    if (!npc || !stage || !TodayAt(hour, minute, second, &start)) return false;
    WorldBossEntry entry;
    entry.bossId = bossId;
    entry.mapId = info.map_id;
    // The minutes are widened before the multiplication, so the product cannot overflow 32 bits.
    entry.duration = int64_t{minutes} * 60;
    entry.endTime = start + entry.duration;
    CopyCut(entry.name, npc->name ? npc->name : "");
    CopyCut(entry.place, stage->name ? stage->name : "");
    CopyCut(entry.level, FormatCheckedString("%d", npc->level));
    entry.variant = variant;
    // Inserting here keeps the vector sorted without a sort; among equal end times the newest
    // entry comes first. Its status and active flag stay at their defaults until the next
    // countdown pass.
    const auto at = std::find_if(bosses_.begin(), bosses_.end(),
                                 [&](const WorldBossEntry& e) { return e.endTime >= entry.endTime; });
    bosses_.insert(at, entry);
    return true;
}

void CWorldBossInfo::Refresh() {
    // The countdown goes first because it sets activeCount_, which the icon step reads. It is
    // forced, since the list may change twice within one second.
    UpdateCountdowns(true);
    FillList();
    UpdateMinimapIcon();
}

void CWorldBossInfo::UpdateCountdowns(bool forced) {
    const int64_t now = ClockWallSeconds();
    if (!forced && now <= lastCountdown_) return;
    lastCountdown_ = now;
    activeCount_ = 0;
    for (WorldBossEntry& e : bosses_) {
        // Time to the end minus the stay gives the time to the start. For a stay of 1800 seconds,
        // 2400 left gives 600, so the boss is waiting and shows 10:00; 1500 left gives -300, so it
        // is active and shows 1800 - 300 = 1500, or 25:00. Exactly 0 counts as active.
        e.seconds = GetSecondsUntil(e.endTime) - e.duration;
        int64_t shown = 0;
        if (e.seconds > 0) {
            e.active = 0;
            shown = e.seconds;
        } else {
            e.active = 1;
            ++activeCount_;
            shown = e.duration - (-e.seconds);
        }
        // Past its end an entry would go negative; it shows 00:00 and still counts as active, as
        // this pass removes nothing.
        shown = std::max<int64_t>(shown, 0);
        // Minutes are not split into hours: 5400 seconds shows as 90:00.
        const std::string time = FormatCheckedString("%02lld:%02lld", static_cast<long long>(shown / 60),
                                                     static_cast<long long>(shown % 60));
        CopyCut(e.status, e.active ? time : MsgStringF(kComingText, time.c_str()));
    }
}

void CWorldBossInfo::FillList() {
    auto* list = dynamic_cast<CWndList*>(BossChildOf(BossWindowOfGlobal(kBossWindowGlobal), kBossList));
    if (!list) return;
    list->Clear();
    // The list control draws row k from entry k.
    for (size_t k = 0; k < bosses_.size(); ++k)
        if (!list->AddItem(0, "", 0)) break;
}

bool CWorldBossInfo::GetEntry(int index, WorldBossEntry* out) const {
    if (index < 0 || size_t(index) >= bosses_.size() || !out) return false;
    *out = bosses_[size_t(index)];
    return true;
}

void CWorldBossInfo::UpdateMinimapIcon() {
    CWndBase* icon = BossChildOf(BossWindowOfGlobal(kBossMiniMapGlobal), kMiniMapIcon);
    // With no boss left the window is closed too, even when the icon control does not exist.
    if (bosses_.empty()) {
        if (icon) icon->Show(false);
        GetLua().CallFunction("CloseWorldBossWnd");
        return;
    }
    if (!icon) return;
    // The handle is kept so that the control can be looked up afresh after Show; the old pointer
    // is not used past that call.
    const WndHandle handle = icon->handle;
    icon->Show(true);
    if (CWndManagerEx* windows = GetLuaWindowManager(); windows && (icon = windows->GetWnd(handle)))
        icon->SetIcon(activeCount_ > 0 ? kIconActive : kIconWaiting, nullptr);
}

void CWorldBossInfo::ShowRanking(std::span<const uint8_t> message) {
    DecodeThenApply<RankListRecord>(message, DecodeRankList, [](const RankListRecord& m) {
        // This must run before the lookup below, which searches the ranking window for its list.
        GetLua().CallFunction("CreateWorldBossRankWnd");
        auto* list = dynamic_cast<CWndList*>(BossChildOf(BossWindowOfGlobal(kRankWindowGlobal), kRankList));
        if (!list) return;
        list->Clear();
        for (const RankRowRecord& r : m.rows) {
            auto row = std::make_unique<WBRankRow>();
            row->rank = r.key;
            // A row with key 0 gets only its rank but is still added, so the rows after it keep
            // their places.
            if (r.key != 0) {
                CopyCut(row->name, r.name);
                CopyCut(row->texts[0], FormatCheckedString("%d", r.first));
                CopyCut(row->texts[1], FormatCheckedString("%d", r.secondValue));
                // The text number is 1030 plus the row's index, so index 2 picks text 1032; the
                // sum is made in 64 bits and cannot overflow.
                CopyCut(row->texts[2], MsgStringF(kRankTextBase + int64_t{r.textIndex}));
                CopyCut(row->last, r.second);
            }
            if (!list->AddItem(0, "", 0)) break;
            // The list takes over the row only when SetItemData succeeds; otherwise the unique_ptr
            // still owns it and frees it at the end of the pass.
            if (list->SetItemData(list->GetItemCount() - 1, row.get())) row.release();
        }
    });
}
