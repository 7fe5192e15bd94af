// The reward lists: the daily login and online-time rewards of the activity board (one row per
// reward day with its claim button), the battle pass's prize track and tasks, and the reward
// conditions' activities and conditions. The feature code of the progression subsystem fills the
// rows with the records below; the lists own them. What the lists read of the modules, the
// battle pass and the reward-condition manager comes through UiProgressionServices.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/game_controls/item_tooltip_list.h"
#include "client/ui/game_controls/row_layout.h"
#include "engine/util/format_checked.h"

class CIconShape;

// ---- records ----

// A login or online reward row: the reward day id (1..10).
struct RewardDayRow {
    int32_t id = 0;
};

// A battle-pass prize record: the level and two free and two paid prizes.
struct BPPrizeRecord {
    int32_t level = 0;
    int32_t freeItem[2] = {}, freeCount[2] = {};
    int32_t payItem[2] = {}, payCount[2] = {};
};

// A battle-pass task row: kind 1..4 selects the battle pass's task map; ruleType is also the
// string-table text of the task; param1 is the required value.
struct BPTaskRecord {
    int32_t kind = 0;
    int32_t id = 0;
    int32_t ruleType = 0;
    int32_t exp = 0;
    int32_t param1 = 0;
    int32_t param2 = 0;
};

// An activity row of the reward-condition window.
struct RCActivityRow {
    int32_t id = 0;
    int32_t icon = 0;
    char name[65] = {};
    char endText[63] = {};
};

// A condition row of the reward-condition window.
struct RCConditionRow {
    int32_t activityId = 0;
    int32_t conditionId = 0;
    int32_t required = 0;
    char description[128] = {};
    int32_t itemIds[3] = {};
    int32_t itemCounts[3] = {};
};

// ---- shared rules ----

// The state of a reward id of a module (login days or online time): 0 when the counted value is
// below the requirement, else -1 when bit (id - 1) of the claimed mask is set, else 1. Ids outside
// 1..10 give 0.
int RewardModuleState(int64_t counted, int64_t required, uint32_t claimedMask, int id);

// The end text of a 10-character stamp (YYMMDDhhmm): "~20YY/MM/DD hh:mm" and the suffix ("END"
// for the activities, "END." for the activity board); empty for a stamp of any other length.
std::string FormatRewardEndText(const char* stamp, const char* suffix = "END");

// Cell-relative item positions.
struct RewardPoint {
    int x = 0, y = 0;
};
RewardPoint LoginRewardItemPos(int i);
RewardPoint RCConditionItemPos(int i);
RewardPoint BPPrizeItemPos(int i, bool paid);

// A text formatted through the checked formatter and cut to 511 bytes at a whole character.
std::string RewardText(const char* format, std::initializer_list<FormatArg> args);

// ---- the login and online reward lists (one layout, two parameter sets) ----

struct RewardDayParams {
    int moduleKind;     // 2 login, 6 online
    int textId;         // 3829 login, 3828 online
    int pageId;         // the activity board's page of the buttons
    int firstButtonId;  // the button of the first visible row
};
constexpr RewardDayParams kLoginRewardParams{2, 3829, 16211, 16221};
constexpr RewardDayParams kOnlineRewardParams{6, 3828, 16231, 16241};

// The requirement and items of a reward day of the module's table; false without a record.
struct RewardDayGift {
    int32_t required = 0;
    int32_t itemCount = 0;
    int32_t items[3] = {}, counts[3] = {};
};
bool GetRewardDayGift(int moduleKind, int id, RewardDayGift* out);

const RowLayout& LoginRewardListLayout();
const RowLayout& OnlineRewardListLayout();

// An item tooltip list whose rows are drawn by a layout.
class CWndLayoutTooltipList : public ItemTooltipList {
public:
    explicit CWndLayoutTooltipList(const RowLayout& layout) : layout_(layout) {}
    ~CWndLayoutTooltipList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
    const RowLayout& Layout() const { return layout_; }

private:
    const RowLayout& layout_;
};

class CWndRewardDayList : public CWndLayoutTooltipList {
public:
    CWndRewardDayList(const RowLayout& layout, const RewardDayParams& params)
        : CWndLayoutTooltipList(layout), params_(params) {}
    bool GetTooltipItem(int row, int pointX, int pointY, int* itemId) override;
    const RewardDayParams& Params() const { return params_; }

private:
    const RewardDayParams& params_;
};

class CWndLoginRewardList : public CWndRewardDayList {
public:
    CWndLoginRewardList() : CWndRewardDayList(LoginRewardListLayout(), kLoginRewardParams) {}
};

class CWndOnlineRewardList : public CWndRewardDayList {
public:
    CWndOnlineRewardList() : CWndRewardDayList(OnlineRewardListLayout(), kOnlineRewardParams) {}
};

// ---- battle pass ----

class CWndBPPrizeList : public ItemTooltipList {
public:
    ~CWndBPPrizeList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
    bool GetTooltipItem(int row, int pointX, int pointY, int* itemId) override;
};

class CWndBPTaskList : public CWndList {
public:
    static constexpr const char* kWindowGlobal = "WND_BATTLE_PASS";
    static constexpr int kBarPanelId = 16521, kFirstBarId = 16524;
    ~CWndBPTaskList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
    // The task's text (rule types 3887 and 3888 and any other text id).
    static std::string TaskText(const BPTaskRecord& task);
};

// ---- reward conditions ----

class CWndRCScheduleList : public CWndList {
public:
    static constexpr int kSelectionFrameIcon = 16667, kNoticeIcon = 16300;
    CWndRCScheduleList();
    ~CWndRCScheduleList() override;
    WndHandle HitTest(int x, int y, int wheel, uint32_t mouseCode) override;
    void Process() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;

    int32_t lastSelected = -1;
    std::unique_ptr<CIconShape> selectionFrame;
};

class CWndRCConditionList : public ItemTooltipList, public IWndNotify {
public:
    static constexpr int kRowButtonDef = 16741;
    static constexpr int kBackgroundIcon = 16664;
    CWndRCConditionList();
    ~CWndRCConditionList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
    bool GetTooltipItem(int row, int pointX, int pointY, int* itemId) override;
    int OnNotify(CWndBase* wnd, int event, int defId, uint32_t p1, uint32_t p2) override;

    // The first call creates the row buttons under the parent; every later call hides them.
    void PrepareRowButtons(WndHandle parentHandle);
    void CreateRowButtons(WndHandle parentHandle);
    // The record a row button's application value names, while this list still holds it.
    const RCConditionRow* RecordOfButton(const CWndBase* button) const;

    uint8_t buttonsCreated = 0;
    // The row buttons by handle (the window manager owns them as children of the parent).
    std::vector<WndHandle> rowButtons;
};
