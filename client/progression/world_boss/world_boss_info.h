// The world-boss list: the bosses the server announces, sorted by the end of their appearance,
// counted down to their appearance and then to their end, shown in the world-boss window's list
// and by the mini-map icon; and the ranking window filled from the server's ranking. Held by the
// stage proc for its life.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "client/stage/net/world_boss_messages.h"

struct WorldBossEntry {
    int32_t bossId = 0;
    int32_t mapId = 0;
    // Seconds the boss stays (the announced minutes x 60) and the last countdown pass's result:
    // kept in 64 bits, since the server's minutes times 60 need not fit 32.
    int64_t duration = 0;
    int64_t seconds = 0;
    int64_t endTime = 0;  // local seconds since 1970 when the appearance ends
    char name[32] = {};
    char place[32] = {};
    char level[8] = {};
    char status[32] = {};
    uint8_t variant = 0;
    uint8_t active = 0;
};

class CWorldBossInfo {
public:
    // The world-boss window's list, the mini-map icon and its two pictures, the ranking list.
    static constexpr int kBossList = 16708, kMiniMapIcon = 16701, kIconWaiting = 16701, kIconActive = 16702;
    static constexpr int kRankList = 16718, kRankRows = 11;
    static constexpr size_t kRankRowSize = 88;
    // The text of a boss still to come (with its countdown); the ranking's texts start here.
    static constexpr int kComingText = 3925;
    static constexpr int64_t kRankTextBase = 1030;

    CWorldBossInfo() = default;
    CWorldBossInfo(const CWorldBossInfo&) = delete;
    CWorldBossInfo& operator=(const CWorldBossInfo&) = delete;

    // 409 with at least one announcement: the list replaced, then Refresh.
    void Replace(std::span<const WorldBossAnnouncement> bosses);
    // 410 kinds 0 and 2: added unless an entry of the id and variant exists, then Refresh.
    void Add(const WorldBossAnnouncement& boss);
    // 410 kinds 1 (variantZero) and 3: the first entry of the id whose variant is 0 (or not 0)
    // goes, then Refresh; no match changes nothing.
    void Remove(int32_t bossId, bool variantZero);

    // An announcement without its world-boss, NPC or stage record is dropped (false). The end
    // is today's local date at the hour, minute and second (out-of-range values are carried
    // into the next field by the local-time conversion) plus the duration; the entry goes before
    // the first one whose end is not earlier.
    bool AddBoss(int32_t bossId, int32_t hour, int32_t minute, int32_t second, int32_t minutes, uint8_t variant);
    void Refresh();
    // At most once a wall-clock second unless forced: each entry's seconds to its appearance
    // (measured on the server clock) or, once it appeared, to its end, and its status text.
    void UpdateCountdowns(bool forced);
    void FillList();
    bool GetEntry(int index, WorldBossEntry* out) const;
    void UpdateMinimapIcon();
    // 411 (whole): Lua "CreateWorldBossRankWnd", then the eleven rows into the ranking list; a
    // message without its eleven rows changes nothing.
    void ShowRanking(std::span<const uint8_t> message);

    int32_t activeCount() const { return activeCount_; }
    const std::vector<WorldBossEntry>& bosses() const { return bosses_; }
    int64_t lastCountdownTime() const { return lastCountdown_; }

private:
    int32_t activeCount_ = 0;
    std::vector<WorldBossEntry> bosses_;
    int64_t lastCountdown_ = 0;
};
