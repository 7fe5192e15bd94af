// The small-windows area of the game world: an object's cell corrected (3), the battle board
// (315), the flag-point stage and its two points that message
// 314 gives and the mini map and the large map mark; the server's clock offset (93), the member
// record table (351), the farm statistics window (352) and the farm plots with their countdowns,
// the word-prize window (316) and the vote-draw list (437).
#pragma once
#include <array>
#include <cstdint>

#include "client/stage/countdown_clock.h"
#include "client/stage/net/msg_reader.h"

class CSprite;
class CSpriteManager;
class CStage;
class CWndManagerEx;

// The server clock offset: server time minus local time in seconds (message 93 sets it).
int64_t ServerClockOffset();
void SetServerClockOffset(int64_t offset);
// The seconds from now until the server time t (0 when it has passed).
int64_t GetSecondsUntil(int64_t serverTime);

class SmallWindowsArea {
public:
    // What the area reads and does outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual CWndManagerEx* Windows() = 0;
        virtual bool HasOwnCharacter() = 0;
        virtual CSpriteManager* Sprites() = 0;
        virtual const CStage* CurrentStage() = 0;
        virtual void SetObjectCell(CSprite* object, int64_t x, int64_t y, bool inCells) = 0;
    };
    explicit SmallWindowsArea(Context& context) : context_(context) {}

    // The message handlers (stage_messages.def, area SmallWindows).
    void OnObjectCellSync(StageMessage message);
    void OnStageCounters(StageMessage message);
    void OnStageParams(StageMessage message);
    void OnServerTime(StageMessage message);
    void OnNoop350(StageMessage message);
    void OnRecordSlotUpdate(StageMessage message);
    void OnFarmStats(StageMessage message);
    void OnWordPrize(StageMessage message);
    void OnVoteDrawList(StageMessage message);

    // The member record table, index 1 to 70: a name, six values and three bytes.
    static constexpr int kMemberRecords = 70;
    struct MemberRecord {
        char name[33] = {};
        std::array<uint32_t, 6> values{};
        std::array<uint8_t, 3> bytes{};
    };
    // The record of index 1 to 70, null for any other.
    const MemberRecord* GetMemberRecord(int index) const;

    // The flag-point stage (0: none) and point 0 or 1 (x, y in map pixels, -1: no point); false
    // for another index or a null output.
    int FlagPointStage() const { return stageValue_; }
    bool FlagPoint(int index, int* x, int* y) const;
    // Entering a map forgets the flag points.
    void ForgetFlagPoints();

    // The farm plots (the farm messages fill them). A plot is a 64-byte entry of the farm
    // messages, kept decoded: the planted item (0: none), the ripening and second countdowns in
    // seconds, care values and flag bytes.
    static constexpr int kFarmPlots = 70;
    struct FarmPlot {
        uint32_t item = 0;
        uint32_t ripenSeconds = 0, secondSeconds = 0;
        std::array<uint32_t, 4> care{};
        std::array<uint8_t, 36> flags{};
    };
    std::array<FarmPlot, kFarmPlots>& FarmPlots() { return farmPlots_; }
    // Entering and leaving the world empty every plot.
    void ClearFarmPlots() { farmPlots_.fill(FarmPlot{}); }
    // Once an in-game update: each non-zero countdown of a planted plot less the whole seconds of
    // the wall clock since the previous call (the first call only stores the clock).
    void CountDownFarmPlots(int64_t nowSeconds);

private:
    Context& context_;
    std::array<MemberRecord, kMemberRecords> memberRecords_{};
    int stageValue_ = 0;
    std::array<int, 2> markerA_{-1, -1}, markerB_{-1, -1};
    std::array<FarmPlot, kFarmPlots> farmPlots_{};
    CountdownClock farmClock_;
};
