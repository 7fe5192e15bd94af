// The own character's battle pass as the game server reports it (the season, level and
// experience, how far the free and the paid prizes were claimed, the season pass, the progress
// of the four task kinds) and the battle pass window "WND_BATTLE_PASS" with its three pages,
// filled from this record and from the season's tables (battle_pass.h).
#pragma once
#include <cstdint>
#include <map>

#include "client/progression/battle_pass/battle_pass.h"

class CWndBase;

class CBattlePass {
public:
    // The state that opens the battle pass; any other resets the record.
    static constexpr int32_t kOpenState = 2;

    // A task's progress, by task id, one map per task kind (1 daily fixed, 2 daily random,
    // 3 weekly fixed, 4 weekly random).
    struct TaskProgress {
        int32_t id = 0;
        int32_t value = 0;
    };
    using TaskProgressMap = std::map<int32_t, TaskProgress>;
    using TaskGetter = const BattlePassTask* (*)(int32_t id);
    struct TaskSource {
        TaskProgressMap* progress = nullptr;
        TaskGetter getter = nullptr;
    };

    // Binds the task kinds to their progress maps and table getters, then resets.
    CBattlePass();
    CBattlePass(const CBattlePass&) = delete;
    CBattlePass& operator=(const CBattlePass&) = delete;

    // Closes the window (Lua "CloseBattlePassWnd") and forgets the season.
    void Reset();

    // ---- what the server says ----
    void SetState(int32_t state);
    // The season values of message 397 (data received becomes 1).
    void SetSeason(int32_t seasonId, int32_t exp, int32_t level, int32_t claimedFree, int32_t claimedPaid,
                   uint8_t passBought, uint8_t closed);
    // Kinds other than 1..4 and task ids of 0 or less are ignored.
    void SetTaskValue(int kind, int32_t taskId, int32_t value);
    // Period 1 empties kinds 1 and 2, period 2 kinds 3 and 4; another period nothing.
    void ClearTaskValues(int period);
    int32_t GetTaskValue(int kind, int32_t taskId) const;
    bool IsOpen() const { return state_ == kOpenState; }
    // Track 1 the free prizes, 2 the paid ones; another track changes nothing.
    void SetClaimedLevel(int track, int32_t level);
    void SetLevel(int32_t level, int32_t exp);
    void SetPassBought(uint8_t bought, int32_t claimedPaid);
    void SetClosed();

    // ---- what the player does ----
    // 1 open the window, 2 buy a level, 3 claim the prizes, 4 buy the season pass.
    void DoAction(int kind);
    // The window's fixed parts, then the page.
    void Open(int page);
    // Pages 1 prizes, 2 daily tasks, 3 weekly tasks, 4 the extra page.
    void ChangePage(int page, bool forced);

    // ---- the window's parts (each does nothing while the window is not open) ----
    void HighlightTab(int page);
    void LayoutTabs();
    void UpdateButtons();
    void ShowBuyPassHint();
    void ShowLevel();
    void ShowPrizePage();
    // Whether the season has a big prize (the frame shows it when the window is open).
    bool ShowBigPrize();
    void ScrollPrizeList();
    void ShowTaskPage(int page);
    void ShowExtraPage();
    void RefreshTaskPage();

    int32_t seasonId() const { return seasonId_; }
    int32_t exp() const { return exp_; }
    int32_t level() const { return level_; }
    int32_t claimedFreeLevel() const { return claimedFree_; }
    int32_t claimedPaidLevel() const { return claimedPaid_; }
    bool passBought() const { return passBought_ != 0; }
    bool dataReceived() const { return dataReceived_ != 0; }
    int32_t state() const { return state_; }
    bool closed() const { return closed_ != 0; }
    int32_t page() const { return page_; }
    // The progress map of a kind 1..4 (an empty one for another kind).
    const TaskProgressMap& TaskValues(int kind) const;

private:
    bool AtMaxLevel() const;
    // The window while it is open, and one of its controls (null otherwise).
    CWndBase* Window() const;
    CWndBase* Control(int id) const;
    void SetControlText(int id, const char* text) const;
    void ShowControl(int id, bool show) const;
    void EnableControl(int id, bool enable) const;
    // The task rows of one pass of a task page (finished or not) into the list.
    void AddTaskRows(CWndBase* list, int kind, bool finished) const;
    const TaskSource* SourceOf(int kind) const;

    // Fields, in the design's order.
    int32_t seasonId_ = -1;
    int32_t exp_ = 0;
    int32_t level_ = 0;
    int32_t claimedFree_ = 0;
    int32_t claimedPaid_ = -1;
    uint8_t passBought_ = 0;
    TaskProgressMap taskValues_[4];
    uint8_t dataReceived_ = 0;
    int32_t state_ = 0;
    uint8_t closed_ = 0;
    char text_[512] = {};
    int32_t page_ = -1;
    std::map<int, TaskSource> taskSources_;
};
