// The roulette: a ten-seat prize wheel a non-player character offers. The server opens it (390),
// answers a spin (391), refreshes the free spins (392) and reports each prize (393); the player
// starts a spin from the window. The highlight runs, slows and stops on the seat of the prize;
// every prize is kept in a local SQLite file ("save/Roulette/RouletteLog.db") from which the log
// window lists the newest 100 of the open roulette. The windows themselves are the scripts'
// ("WND_ROULETTE", "WND_ROULETTE_LOG"); the roulette drives them through Lua functions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class CStageProc;
class CCharObject;
struct RouletteDefine;
struct DropDefine;
struct RouletteLogRow;

// One prize as message 393 reports it.
struct RouletteLogEntry {
    uint32_t rouletteId = 0;
    uint32_t resultTime = 0;  // seconds since 1970, as the server sends it
    int32_t prizeItem = 0, prizeCount = 0;
    int32_t tokenItem = 0, tokenCount = 0;
};

class CRoulette {
public:
    static constexpr int kSeats = 10;
    // Controls: the prize buttons of "WND_ROULETTE" (item buttons) and the log list of
    // "WND_ROULETTE_LOG".
    static constexpr int kFirstPrizeButton = 16910;
    static constexpr uint32_t kItemButtonKind = 0x105;
    static constexpr int kLogList = 16928;
    // Open's answers.
    static constexpr int kAlreadyOpen = -101, kNoOwnCharacter = -102, kBadData = -103, kNoMatchingSeat = -104;
    // The spin request goes this many seconds after the start.
    static constexpr int64_t kSpinDelaySeconds = 4;
    static constexpr uint32_t kFirstInterval = 400, kIntervalStep = 50, kLastInterval = 15;
    static constexpr int kLogRows = 100;
    static constexpr const char* kLogFolder = "save/Roulette";
    static constexpr const char* kLogFile = "save/Roulette/RouletteLog.db";

    // Init is run: an empty queue and a reset roulette.
    explicit CRoulette(CStageProc& proc);
    CRoulette(const CRoulette&) = delete;
    CRoulette& operator=(const CRoulette&) = delete;

    void Init();
    // Forgets the roulette, the spin and the queued prizes.
    void Reset();
    // game.rouletteclose.
    void Close() { Reset(); }
    // 0, or -101 (one is open: the script closes it), -102 (no own character), -103 (data).
    int Open(uint32_t id, int32_t freeCount, int32_t countdown);
    void SetFreeInfo(uint32_t id, int32_t freeCount, int32_t countdown);
    void OnResult(uint32_t id, int32_t code, int32_t item, int32_t count, int32_t seatHint);
    void QueueLog(const RouletteLogEntry& entry) { pending_.push_back(entry); }
    // game.roulettestart: the type of the start button pressed (1 tokens, 2 free).
    void Start(int type);
    // Once per in-game tick.
    void Update();

    bool IsOpen() const { return record_ != nullptr; }
    bool IsSpinning() const { return spinning_ != 0; }
    // The open roulette's prize drop, -1 when none is open.
    int GetPrizeDropId() const;
    // The own character carries at least the roulette's price in tokens.
    bool HasTokens() const;
    void RefreshStartButton();

    // The roulette's data and its prize drop, checked (a failing check is shown to characters
    // with state bit 31); false without the own character or on the first failing check.
    bool CheckData(uint32_t id, const RouletteDefine** record, const DropDefine** drop) const;
    void LoadLog();
    void SaveLog(const RouletteLogEntry& entry);
    void AddLogRow(const RouletteLogRow& row);
    // game.roulettelogtooltip: the log list's tooltip for a row (cleared first; nothing more for
    // a row below 0 or past the list): its date, its prize and what the spin cost.
    void ShowLogTooltip(int row) const;
    void ShowCountdown(int32_t seconds);
    void SetStartButtonType(uint8_t type);
    // "save/Roulette" exists afterwards.
    static bool EnsureLogFolder();
    void Bind(const RouletteDefine* record) { record_ = record; }
    void StepAnimation();
    void SendSpinWhenDue();

    // The last clock second of the free countdown, shared by the process (0 at start).
    static uint32_t& LastClockSecond();

    const RouletteDefine* record() const { return record_; }
    int32_t countdown() const { return countdown_; }
    uint8_t startButtonType() const { return startType_; }
    uint8_t seat() const { return seat_; }
    uint32_t interval() const { return interval_; }
    int16_t target() const { return target_; }
    int64_t dueTime() const { return dueTime_; }
    bool freeSpin() const { return freeSpin_ != 0; }
    size_t pendingLogs() const { return pending_.size(); }

private:
    CCharObject* OwnChar() const;
    void StopSpin();

    CStageProc& proc_;
    const RouletteDefine* record_ = nullptr;
    int32_t countdown_ = -1;
    uint8_t restartCountdown_ = 0;
    uint8_t startType_ = 255;
    uint8_t seat_ = 0;
    uint32_t lastStep_ = 0;
    uint32_t interval_ = kFirstInterval;
    int16_t target_ = -1;
    int64_t dueTime_ = -1;
    uint8_t spinning_ = 0;
    uint8_t freeSpin_ = 0;
    std::vector<RouletteLogEntry> pending_;
};
