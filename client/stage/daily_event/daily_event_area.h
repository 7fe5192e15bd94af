// Guild territory play and the daily event: totems in view and their window, tower bases, the
// owners of regions (which choose the area music), the final tower's countdown board and the
// daily event's windows and statistics (messages 302 to 306, 343 to 348 and 362 to 364).
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "client/stage/countdown_clock.h"
#include "client/stage/net/msg_reader.h"
#include "client/world/links/world_links.h"

class CSprite;
class CSpriteManager;
class CWndBase;
class CWndManagerEx;

// The windows and controls of the totem and the daily event.
namespace daily_event_ui {
constexpr int kTotemShown = 12701, kTotemLevel = 12704, kTotemName = 12706, kTotemValues = 12708, kTotemValueC = 12710;
constexpr int kFirstSkillButton = 12713, kSkillButtons = 4;
constexpr int kTowerBaseStateOne = 12731, kTowerBaseStateTwo = 12734, kTowerBaseStateOneMark = 12735;
constexpr int kDailyEventControl = 28310, kHelpText = 28312, kStatLines = 28317;
}  // namespace daily_event_ui

// The final tower's remaining seconds, the pause of its countdown and the two phase flags.
struct FinalTowerState {
    int64_t remaining = 0;
    bool paused = false;
    bool firstPhase = false, secondPhase = false;
};

// A region owner's record as kept by region key: 32-bit value b, 32-bit owner value a, the name
// (32 bytes, whole characters, zero-filled).
constexpr size_t kOwnerRecordBytes = 44;

// The owner record kept under a region key, as the maps and the pointer rules read it: its first
// word (value b; 0 means no owner), the owner value a as the kind and the name. The name points
// into the kept record and lives as long as the record does.
bool FindOwnerRecordIn(const std::map<uint32_t, std::vector<uint8_t>>& records, uint32_t key,
                       StageOwnerRecord* out);

class DailyEventArea {
public:
    // What the area reads and does outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual CWndManagerEx* Windows() = 0;
        virtual CSprite* OwnCharacter() = 0;
        virtual CSpriteManager* Sprites() = 0;
        virtual CSprite* GetOrCreateObject(uint32_t serverId, int objectId) = 0;
        virtual void SetObjectCell(CSprite* object, int64_t x, int64_t y, bool inCells) = 0;
        // The totem whose plate is shown: its server id and its HP (the attribute stream keeps
        // the HP current).
        virtual void KeepTotemPlate(uint32_t serverId, int32_t hp) = 0;
        // The target of the target window, and whether the hover plate still exists.
        virtual uint32_t CurrentTarget() = 0;
        virtual void SetCurrentTarget(uint32_t target) = 0;
        virtual bool HasHoverWnd() = 0;
        virtual std::map<uint32_t, std::vector<uint8_t>>& OwnerRecords() = 0;
        // The current region's owner value (the area music compares the own side with it).
        virtual int32_t& CurrentOwnerValue() = 0;
        // The region key of the current server-list entry.
        virtual uint32_t CurrentRegionKey() = 0;
        virtual void PlayAreaMusic() = 0;
    };
    explicit DailyEventArea(Context& context) : context_(context) {}

    // The message handlers (stage_messages.def, area DailyEvent).
    void OnTotemUpdate(StageMessage message);
    void OnTotemInfo(StageMessage message);
    void OnTowerBase(StageMessage message);
    void OnTotemClose(StageMessage message);
    void OnOwnerRecords(StageMessage message);
    void OnDailyEventUpdate(StageMessage message);
    void OnDailyEventData(StageMessage message);
    void OnDailyEventOpen(StageMessage message);
    void OnDailyEventStats(StageMessage message);
    void OnDailyEventStatsOpen(StageMessage message);
    void OnDailyEventStatsUpdate(StageMessage message);
    void OnFinalTowerTimer(StageMessage message);
    void OnFinalTowerClose(StageMessage message);
    void OnFinalTowerTimer2(StageMessage message);

    // The server id of the last tower base shown (0: none).
    uint32_t TowerBaseShown() const { return towerBase_; }

    // The final tower's countdown and phases, emptied when the world is left.
    FinalTowerState& FinalTower() { return finalTower_; }
    void ClearFinalTower() { finalTower_ = FinalTowerState{}; }
    // Once an in-game update: the final tower's remaining seconds, by the whole seconds of the
    // wall clock since the previous call (the first call after a pause only stores the clock),
    // shown on its board.
    void CountDownFinalTower(int64_t nowSeconds);

private:
    void ShowStats(StageMessage message, bool reopen);

    Context& context_;
    uint32_t towerBase_ = 0;
    FinalTowerState finalTower_;
    CountdownClock towerClock_;
};

// The lines of the daily statistics window by kind, each a text id and the offset of the 32-bit
// value it is formatted with (0: none); empty for a kind without lines.
struct DailyStatLine {
    int textId;
    uint32_t valueAt;
};
std::vector<DailyStatLine> DailyStatLines(uint32_t kind);
