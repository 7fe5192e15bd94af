// The quest tree (tracked quests marked, at most 20), the teleport window's jump-map tree
// (destinations of a class grouped by map, a button per row and the count of teleport items), the
// daily event schedule with its travel and help buttons, the activity board's activities and web
// links, the time-limited offers and the roulette log. What they ask of the world comes through
// the game services (the own character), UiEventServices (game_services.h: the quest book) and
// the bag services.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "client/ui/game_controls/quest_row.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_tree.h"

// ---- quest tree ----

class CWndQuestTree : public CWndTree {
public:
    static constexpr int kMaxTracked = 20;
    static constexpr const char* kPageGlobal = "WND_CURRENT_QUEST_PAGE_ID";
    static constexpr int kTakenPage = 16811, kAvailablePage = 16815;
    CWndQuestTree();
    ~CWndQuestTree() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
    // The one switch of a quest row's tracking mark: turning it on is refused while 20 quests
    // are tracked (even for a row already tracked); a change of the mark moves the count by one,
    // never below 0. A header row or no record is refused.
    enum class TrackSwitch { Refused, Unchanged, Changed };
    TrackSwitch SetRowTracked(QuestRowRecord* row, bool on);
    // Tracking of the selected quest row: true when the mark changed.
    bool SetSelectedTracked(bool on);
    // game.isquesttrackfull.
    bool IsTrackFull() const { return trackedCount >= kMaxTracked; }

    int32_t trackedCount = 0;
};

// ---- jump-map tree ----

struct JumpMapRow {
    int32_t id = 0;
};

class CWndJumpMapTree : public CWndTree {
public:
    static constexpr const char* kWindowGlobal = "WND_JUMPMAP_MAIN";
    static constexpr int kFirstRowButton = 28360, kItemCountText = 28357, kTeleportItem = 25832, kCountTextId = 3192;
    CWndJumpMapTree();
    ~CWndJumpMapTree() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
    WndHandle HitTest(int x, int y, int wheel, uint32_t mouseCode) override;
    // Fills the tree with the destinations of a class; 0 (nothing changed) without the own player.
    int ShowClass(int classId);
    void BuildClassIndex();
    // The row count every jump-map tree remembers from its last hit test.
    static int& RememberedRowCount();

    std::map<int32_t, std::set<int32_t>> classIndex;
    bool stageKnown = false;
};

// ---- daily events ----

// A daily event as the stage's message reader decodes it (messages 343 and 344).
struct DailyEventRecord {
    int32_t dayKind = 0;  // 0..6
    int32_t start1Hour = 0, start1Minute = 0, end1Hour = 0, end1Minute = 0;
    int32_t start2Hour = 0, start2Minute = 0, end2Hour = 0, end2Minute = 0;
    int32_t levelMax = 0, levelMin = 0;
    int32_t stageId = 0;
    int32_t nameId = 0;
    int32_t helpId = 0;
    int32_t number = 0;  // 1-based
    int32_t targetMapId = 0;
    int32_t total = 0;  // events in the set
    int32_t buttonState = 0;  // 0 hidden, 1 shown, 2 done
};

class CWndDailyEventList : public CWndList {
public:
    static constexpr const char* kWindowGlobal = "WND_DAILYEVENT";
    static constexpr int kFirstButton = 28192, kDoneMark = 27436;
    ~CWndDailyEventList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
    WndHandle HitTest(int x, int y, int wheel, uint32_t mouseCode) override;

    void StoreEvent(const DailyEventRecord& record);
    // The row of the record's event number, when one exists, takes the record.
    void UpdateRow(const DailyEventRecord& record);
    // Empties the list and appends the stored events in ascending event number.
    void Rebuild();
    // Appends a row with a copy of the record, or overwrites the row of its event number.
    void SetEvent(const DailyEventRecord& record, bool append);
    // The target map id and help id of the k-th visible line; 0 outside the rows.
    int32_t GetRowMapId(int k) const;
    int32_t GetRowHelpId(int k) const;
    // The row holding the event number; -1 for none.
    int RowOfEvent(int32_t number) const;
    // The day text of a day kind (3014 for 0, 3008..3013 for 1..6, empty otherwise).
    static const char* DayText(int32_t dayKind);

    std::map<int32_t, DailyEventRecord> events;
    int32_t firstVisibleRow = 0;

private:
    const DailyEventRecord* RecordOfLine(int k) const;
};

// ---- activity board ----

struct ActivityBoardRow {
    int32_t kind = 0;  // 1 login reward, 2 online reward, 7 battle pass
    int32_t icon = 0;
    char name[25] = {};
    char endText[35] = {};
    int32_t sort = 0;
    int32_t param1 = 0, param2 = 0, param3 = 0;
};

struct ActURLRow {
    int32_t firstId = 0, secondId = 0;
};

struct OfferRow {
    int32_t id = 0;
    int32_t panelPicture = 0;
};

struct RouletteLogRow {
    int32_t time = 0;  // seconds since 1970
    int32_t prizeId = 0, prizeCount = 0;
    int32_t tokenId = 0, tokenCount = 0;  // token id below 1: a free spin
};

// A module of the reward days (2 login, 6 online) has a claimable day.
bool RewardModuleHasClaimable(int moduleKind);

class CWndActivityBoardList : public CWndList {
public:
    static constexpr const char* kBoardGlobal = "WND_ACTBOARD";
    static constexpr int kRowPanel = 16202, kFirstRowWindow = 16190, kNoticeIcon = 16300;
    ~CWndActivityBoardList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

class CWndActURLList : public CWndList {
public:
    static constexpr int kPage = 16250, kFirstButton = 16253;
    ~CWndActURLList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

class CWndTimeLimitBuyList : public CWndList {
public:
    ~CWndTimeLimitBuyList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
    // The row text: the offer's name, a newline and its remaining time.
    static std::string OfferText(int32_t offerId);
};

class CWndRouletteLogList : public CWndList {
public:
    ~CWndRouletteLogList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};
