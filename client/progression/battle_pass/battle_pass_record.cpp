// The battle pass record: what the server reports, the player's actions and the window's pages.
#include "client/progression/battle_pass/battle_pass_record.h"

#include <algorithm>
#include <cstring>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/net/request_index.h"
#include "client/ui/game_controls/reward_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "engine/util/format_checked.h"

namespace {

// Keeps the player's season progress as the server reports it and draws it, with the loaded prize
// and task tables, into a window created by script. The server-side setters store values, and
// those that change something on display also redraw the affected controls; DoAction turns the
// player's choices into script calls or a request. ChangePage is the one way to a page: it picks
// an allowed page, hides the others and calls that page's builder. The page number is kept both in
// page_ and in a script global, which later redraws read back. The window is looked up afresh by
// handle, so drawing does nothing while there is none.
constexpr const char* kWindowGlobal = "WND_BATTLE_PASS";
constexpr const char* kPageGlobal = "WND_BATTLE_PASS_PAGE";

// Controls of "WND_BATTLE_PASS".
constexpr int kFirstTab = 16502, kTabCount = 4;
constexpr int kBuyPassButton = 16506, kBuyLevelButton = 16507;
constexpr int kSeasonName = 16508, kSeasonEnd = 16509, kLevelText = 16510, kExpBar = 16511;
constexpr int kPrizePage = 16512, kBuyPassHint = 16514, kPrizeList = 16515, kPrizeScroll = 16516;
constexpr int kBigPrizeFrame = 16517, kBigPrizeLevel = 16542, kClaimButton = 16520;
constexpr int kBigPrizeItems[2][2] = {{16518, 16519}, {16535, 16536}};  // free, paid
constexpr int kTaskPage = 16521, kTaskList = 16522, kFirstHiddenTaskControl = 16524, kLastHiddenTaskControl = 16529;
constexpr int kResetTimeText = 16531, kTaskEndText = 16532;
constexpr int kExtraPage = 16533, kExtraText = 16543;
// Three containers serve four tabs: pages 2 and 3 share kTaskPage and differ in what ShowTaskPage
// puts in it.
constexpr int kPages[] = {kPrizePage, kTaskPage, kExtraPage};

// Tabs: the first at (10, 25) from the window's corner, each shown one 60 pixels lower.
constexpr int kTabX = 10, kTabY = 25, kTabStep = 60;
// A prize list longer than this gets the end row when the season has a big prize.
constexpr int kRowsBeforeEndRow = 7;

// Texts.
constexpr int kTextMaxLevel = 4126, kTextNoLevelItem = 4127, kTextExtraPage = 4128, kTextPassBought = 4130;
constexpr int kTextNoPassItem = 4131, kTextSeasonEnd = 4135, kTextDailyReset = 4139, kTextWeeklyReset = 4140;
// The weekday is added to kTextFirstWeekday, so weekdays 0 to 6 use texts 4141 to 4147, just below
// kTextTaskEnd; weekday 2 gives 4143.
constexpr int kTextFirstWeekday = 4141, kTextTaskEnd = 4148, kTextBigPrizeLevel = 4150;

// Requests and script calls.
constexpr int kClaimCommand = 74, kClaimValue = 3;
// These values equal the DoAction kinds that ask for the confirmation, 2 for a level and 4 for the
// pass.
constexpr int kConfirmBuyLevel = 2, kConfirmBuyPass = 4;

constexpr int kTaskKinds = 4;

CWndManagerEx* Windows() { return GetLuaWindowManager(); }

// A system line of the chat with a text of the string table.
void ShowSystemText(int textId) {
    const char* text = GetMsgString(textId);
    UiWindowLogic().AddSystemMessage(text ? text : "", kSystemLineKind);
}

// Whether the own character exists and its bag holds the item (the bag answers are registered
// with the own character).
bool OwnCharacterPresent() { return GetUiService<UiBagServices>() != nullptr; }
// False also when there is no bag at all, so DoAction tests OwnCharacterPresent first; otherwise a
// missing character would be reported as a missing item.
bool BagHolds(int32_t itemId) {
    UiBagServices* bag = GetUiService<UiBagServices>();
    return bag && bag->CountBagItem(itemId) > 0;
}

// A text of the string table filled with the ten characters of a ten-character stamp, one by
// one; "Null" for a stamp of another length.
void FormatStamp(char* out, size_t size, int textId, const char* stamp) {
    // The length is tested before the ten characters are indexed, so a null, short or long stamp
    // is never read past its end.
    if (!stamp || std::strlen(stamp) != 10) {
        FormatChecked(out, size, "%s", "Null");
        return;
    }
    const char* s = stamp;
    FormatMsgString(out, size, textId, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9]);
}

}  // namespace

CBattlePass::CBattlePass() {
    static constexpr TaskGetter kGetters[kTaskKinds] = {GetBattlePassDayFixTask, GetBattlePassDayRandomTask,
                                                         GetBattlePassWeekFixTask, GetBattlePassWeekRandomTask};
    // Kinds count from 1 and the maps from 0, so kind 3 uses taskValues_[2]. The sources point
    // into this object's own maps and are valid only while it stays in place.
    for (int kind = 1; kind <= kTaskKinds; ++kind) taskSources_[kind] = {&taskValues_[kind - 1], kGetters[kind - 1]};
    Reset();
}

// Forgets the season but leaves state_ and taskSources_ alone. It calls the script, which
// therefore has to be usable by the time the object is constructed.
void CBattlePass::Reset() {
    GetLua().CallFunction("CloseBattlePassWnd");
    seasonId_ = -1;
    exp_ = level_ = claimedFree_ = 0;
    // The paid track starts at -1 rather than 0; ScrollPrizeList ignores it until the pass is
    // bought.
    claimedPaid_ = -1;
    passBought_ = 0;
    for (TaskProgressMap& values : taskValues_) values.clear();
    dataReceived_ = 0;
    closed_ = 0;
    page_ = -1;
}

// ---- the server's side ----

void CBattlePass::SetState(int32_t state) {
    state_ = state;
    // Only leaving the open state drops the progress; entering it keeps what is there, and
    // SetSeason supplies the values.
    if (state != kOpenState) Reset();
}

// Stores the values without redrawing. dataReceived_ set here is what lets DoAction open the
// window; task values are reported separately and stay untouched.
void CBattlePass::SetSeason(int32_t seasonId, int32_t exp, int32_t level, int32_t claimedFree, int32_t claimedPaid,
                            uint8_t passBought, uint8_t closed) {
    seasonId_ = seasonId;
    exp_ = exp;
    level_ = level;
    claimedFree_ = claimedFree;
    claimedPaid_ = claimedPaid;
    passBought_ = passBought;
    dataReceived_ = 1;
    closed_ = closed;
}

const CBattlePass::TaskSource* CBattlePass::SourceOf(int kind) const {
    const auto it = taskSources_.find(kind);
    return it == taskSources_.end() ? nullptr : &it->second;
}

// Adds the task or overwrites its value; an unknown kind or an id of 0 or less is ignored. The id
// is not checked against the task tables here, as AddTaskRows skips ids they lack. Nothing is
// redrawn until RefreshTaskPage or another page change.
void CBattlePass::SetTaskValue(int kind, int32_t taskId, int32_t value) {
    const TaskSource* source = SourceOf(kind);
    if (!source || taskId <= 0) return;
    (*source->progress)[taskId] = {taskId, value};
}

void CBattlePass::ClearTaskValues(int period) {
    if (period != 1 && period != 2) return;
    // Period 1 covers the daily kinds 1 and 2, period 2 the weekly kinds 3 and 4. The variable
    // holds a kind, so period 2 gives 3 and clears taskValues_[2] and taskValues_[3].
    const int fixed = period == 1 ? 1 : 3;
    taskValues_[fixed - 1].clear();
    taskValues_[fixed].clear();
}

// An unknown kind and a task without a report both give 0, the same as a reported value of 0.
int32_t CBattlePass::GetTaskValue(int kind, int32_t taskId) const {
    const TaskSource* source = SourceOf(kind);
    if (!source) return 0;
    const auto it = source->progress->find(taskId);
    return it == source->progress->end() ? 0 : it->second.value;
}

const CBattlePass::TaskProgressMap& CBattlePass::TaskValues(int kind) const {
    // Static, so the reference returned for an unknown kind stays valid after the call.
    static const TaskProgressMap none;
    const TaskSource* source = SourceOf(kind);
    return source ? *source->progress : none;
}

void CBattlePass::SetClaimedLevel(int track, int32_t level) {
    if (track == 1) claimedFree_ = level;
    else if (track == 2) claimedPaid_ = level;
    else return;
    ScrollPrizeList();
}

void CBattlePass::SetLevel(int32_t level, int32_t exp) {
    level_ = level;
    exp_ = exp;
    ShowLevel();
    UpdateButtons();
    ShowBigPrize();
    // At the top level the task tabs disappear. The page must be forced because the window may be
    // on page 2 or 3, which ChangePage then replaces with page 1.
    if (AtMaxLevel()) {
        LayoutTabs();
        ChangePage(GetLua().GetGlobalInt(kPageGlobal), true);
    }
}

// The paid claim level arrives with the purchase because it counts from then on: with 5 free
// levels claimed and 0 paid, the list scrolls back to its top.
void CBattlePass::SetPassBought(uint8_t bought, int32_t claimedPaid) {
    passBought_ = bought;
    claimedPaid_ = claimedPaid;
    UpdateButtons();
    ShowBuyPassHint();
    ScrollPrizeList();
}

void CBattlePass::SetClosed() {
    closed_ = 1;
    LayoutTabs();
    UpdateButtons();
    // Forced so that an open task page gives way to the prize page and the page is rebuilt with
    // the new state.
    ChangePage(GetLua().GetGlobalInt(kPageGlobal), true);
}

// ---- the player's side ----

bool CBattlePass::AtMaxLevel() const { return level_ >= GetBattlePassMaxLevel(); }

// Kinds: 1 opens the window, 2 buys a level, 3 claims prizes, 4 buys the pass. Conditions are
// tested here again, whatever the buttons show. Buying only opens a confirmation, and the stored
// progress changes when a setter is called, not here.
void CBattlePass::DoAction(int kind) {
    if (!IsOpen()) return;
    switch (kind) {
        case 1:
            if (seasonId_ > 0 && dataReceived_) {
                GetLua().CallFunction("CloseActBoardWnd");
                GetLua().CallFunction("CreateBattlePassWnd");
            }
            break;
        case 2:
            // Tested before closed_, so a player at the top level gets this text even after the
            // season has closed.
            if (AtMaxLevel()) ShowSystemText(kTextMaxLevel);
            else if (closed_ || !OwnCharacterPresent()) break;
            else if (BagHolds(GetBattlePassUpLevelItem())) GetLua().CallWithInt("CreateBattlePassConfirm", kConfirmBuyLevel);
            else ShowSystemText(kTextNoLevelItem);
            break;
        case 3:
            // One request without a level or track; the claimed levels move when SetClaimedLevel
            // or another setter brings new ones.
            if (claimedFree_ < level_ || claimedPaid_ < level_) SendNetCommand(kClaimCommand, kClaimValue);
            break;
        case 4:
            if (passBought_) ShowSystemText(kTextPassBought);
            else if (closed_ || !OwnCharacterPresent()) break;
            else if (BagHolds(GetBattlePassOpenPayItem())) GetLua().CallWithInt("CreateBattlePassConfirm", kConfirmBuyPass);
            else ShowSystemText(kTextNoPassItem);
            break;
        default: break;
    }
}

// ---- the window ----

CWndBase* CBattlePass::Window() const {
    CWndManagerEx* m = Windows();
    // A handle of 0 means no window. The pointer is fetched for each call and not kept, since
    // scripts create and close the window.
    const WndHandle handle = GetLua().GetGlobalNumber(kWindowGlobal);
    return m && handle ? m->GetWnd(handle) : nullptr;
}

CWndBase* CBattlePass::Control(int id) const {
    CWndBase* window = Window();
    // Windows() needs no null test here, because Window() returns null without a manager.
    return window ? Windows()->FindChild(window->handle, id) : nullptr;
}

void CBattlePass::SetControlText(int id, const char* text) const {
    // The cast of a null pointer is null, so a missing window, a missing control and a control of
    // another type are all skipped quietly.
    if (auto* s = dynamic_cast<CWndStatic*>(Control(id))) s->SetText(text);
}

void CBattlePass::ShowControl(int id, bool show) const {
    if (CWndBase* w = Control(id)) w->Show(show);
}

void CBattlePass::EnableControl(int id, bool enable) const {
    if (CWndBase* w = Control(id)) w->Enable(enable);
}

void CBattlePass::Open(int page) {
    if (!Window()) return;
    SetControlText(kSeasonName, GetBattlePassName());
    // text_ is one scratch buffer shared by the drawing methods, so each text goes to its control
    // before the next is formatted.
    FormatStamp(text_, sizeof text_, kTextSeasonEnd, GetBattlePassSettings().endText.c_str());
    SetControlText(kSeasonEnd, text_);
    ShowLevel();
    LayoutTabs();
    UpdateButtons();
    // No page has the number -1, so the unforced change below cannot be taken for a repeat and
    // skipped.
    page_ = -1;
    ChangePage(page, false);
}

void CBattlePass::ChangePage(int page, bool forced) {
    if (page < 1 || page > 4 || !Window()) return;
    if (!IsOpen()) {
        GetLua().CallFunction("CloseBattlePassWnd");
        return;
    }
    // Replaced before the comparison with page_, so asking for page 2 in a closed season while
    // page 1 is shown changes nothing.
    if ((page == 2 || page == 3) && (closed_ || AtMaxLevel())) page = 1;
    if (!forced && page == page_) return;
    page_ = page;
    // All containers are hidden first; the chosen builder shows its own again.
    for (int id : kPages) ShowControl(id, false);
    if (page == 1) ShowPrizePage();
    else if (page == 4) ShowExtraPage();
    else ShowTaskPage(page);
    HighlightTab(page);
}

void CBattlePass::HighlightTab(int page) {
    // The tab of the current page is the disabled one; tab i stands for page i.
    for (int i = 1; i <= kTabCount; ++i) EnableControl(kFirstTab + i - 1, i != page);
}

void CBattlePass::LayoutTabs() {
    CWndBase* window = Window();
    if (!window) return;
    const bool taskTabs = !closed_ && !AtMaxLevel();
    // Starts one step above the first place because each shown tab adds a step before it is moved.
    // With the window's top at 100, y starts at 65 and the tabs land at 125, 185, 245 and 305;
    // without the task tabs the last one closes up to 185.
    int64_t y = int64_t{window->top} + kTabY - kTabStep;
    for (int i = 0; i < kTabCount; ++i) {
        CWndBase* tab = Control(kFirstTab + i);
        if (!tab) continue;
        // Indexes 1 and 2 are the tabs of the task pages 2 and 3.
        const bool shown = (i != 1 && i != 2) || taskTabs;
        tab->Show(shown);
        if (!shown) continue;
        y += kTabStep;
        // The sum is kept in 64 bits and clamped, so an extreme window position cannot overflow
        // int.
        tab->MoveTo(window->left + kTabX, int(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)));
    }
}

void CBattlePass::UpdateButtons() {
    EnableControl(kBuyPassButton, !closed_ && !passBought_);
    EnableControl(kBuyLevelButton, !closed_ && !AtMaxLevel());
    // Unclaimed paid levels count only with the pass: at level 5 with free 5 and paid 0 claimed,
    // the button is off without the pass and on with it.
    EnableControl(kClaimButton, claimedFree_ < level_ || (passBought_ && claimedPaid_ < level_));
}

void CBattlePass::ShowBuyPassHint() { ShowControl(kBuyPassHint, !passBought_); }

void CBattlePass::ShowLevel() {
    if (!Window()) return;
    const bool atMax = AtMaxLevel();
    if (atMax) FormatChecked(text_, sizeof text_, "%s", GetMsgString(kTextMaxLevel));
    else FormatChecked(text_, sizeof text_, "Lv.%d", level_);
    SetControlText(kLevelText, text_);
    if (auto* bar = dynamic_cast<CWndProgress*>(Control(kExpBar))) {
        // The bar runs to the exp in the next level's prize row: at level 4 with 30 exp and a
        // level 5 row of 100, it shows 30 of 100. At the top level, or without such a row, range
        // and position are 0.
        const BattlePassPrize* next = atMax ? nullptr : GetBattlePassPrize(level_ + 1);
        bar->SetRange(0, next ? next->exp : 0);
        bar->SetPos(next ? exp_ : 0);
    }
}

void CBattlePass::ShowPrizePage() {
    if (!Window()) return;
    ShowControl(kPrizePage, true);
    // Tells later forced redraws, such as those of SetLevel and SetClosed, which page to rebuild.
    GetLua().SetGlobalInt(kPageGlobal, 1);
    ShowBuyPassHint();
    const bool bigPrize = ShowBigPrize();
    UpdateButtons();
    auto* list = dynamic_cast<CWndList*>(Control(kPrizeList));
    if (!list) return;
    list->Clear();
    auto* prizeList = dynamic_cast<CWndBPPrizeList*>(list);
    // The record is allocated only after its row was added and only for a CWndBPPrizeList; another
    // list type gets bare rows. The list receives the pointer as row data, and no copy of it is
    // kept here.
    auto addRow = [&](const BPPrizeRecord& row) {
        if (!list->AddItem(kListItemText, "", 0) || !prizeList) return;
        list->SetItemData(list->GetItemCount() - 1, new BPPrizeRecord(row));
    };
    // The map is ordered by level, so rows run from the lowest level up, which ScrollPrizeList
    // relies on.
    for (const auto& [level, prize] : BattlePassPrizes()) {
        BPPrizeRecord row;
        row.level = level;
        for (int i = 0; i < 2; ++i) {
            row.freeItem[i] = prize.freeItem[i], row.freeCount[i] = prize.freeCount[i];
            row.payItem[i] = prize.payItem[i], row.payCount[i] = prize.payCount[i];
        }
        addRow(row);
    }
    // With 7 prize rows there is no end row; with 8 it becomes the ninth. Its level of -1 tells it
    // from a real prize.
    if (bigPrize && list->GetItemCount() > kRowsBeforeEndRow) {
        BPPrizeRecord end;
        end.level = -1;
        addRow(end);
    }
    ScrollPrizeList();
}

// The result tells whether a big prize exists, even when there is no window to draw in;
// ShowPrizePage uses it to decide on the end row.
bool CBattlePass::ShowBigPrize() {
    const BattlePassPrize* prize = FindBattlePassBigPrize(level_);
    if (!Window()) return prize != nullptr;
    ShowControl(kBigPrizeFrame, prize != nullptr);
    ShowControl(kBigPrizeLevel, prize != nullptr);
    if (prize) {
        FormatMsgString(text_, sizeof text_, kTextBigPrizeLevel, prize->level);
        SetControlText(kBigPrizeLevel, text_);
    }
    for (int paid = 0; paid < 2; ++paid) {
        for (int i = 0; i < 2; ++i) {
            CWndBase* slot = Control(kBigPrizeItems[paid][i]);
            if (!slot) continue;
            // Emptied first, so a slot the new prize does not fill cannot keep the icon and count
            // of the previous one.
            slot->SetIcon(0, nullptr);
            if (auto* s = dynamic_cast<CWndStatic*>(slot)) s->SetText("");
            slot->Show(prize != nullptr);
            if (!prize) continue;
            const int32_t item = paid ? prize->payItem[i] : prize->freeItem[i];
            const int32_t count = paid ? prize->payCount[i] : prize->freeCount[i];
            // Item ids of 0 or less, such as the -1 of a missing attribute, and items without data
            // leave the slot shown but empty.
            const ItemDefine* define = item > 0 ? datas::GetItemData(item) : nullptr;
            if (!define) continue;
            slot->SetIcon(int(define->icon), define);
            if (auto* s = dynamic_cast<CWndStatic*>(slot)) s->SetText(FormatCheckedString("%d", count).c_str());
        }
    }
    return prize != nullptr;
}

void CBattlePass::ScrollPrizeList() {
    auto* list = dynamic_cast<CWndList*>(Control(kPrizeList));
    auto* bar = dynamic_cast<CWndScroll*>(Control(kPrizeScroll));
    // An empty list must stop here: the clamp below would otherwise have an upper bound of -1
    // under its lower bound of 0.
    if (!list || !bar || list->GetItemCount() == 0) return;
    // With the pass, the track that lags behind decides. With levels numbered from 1 without gaps,
    // free 5 and paid 3 give row 2, the row of level 3; nothing claimed gives row 0. The 64-bit
    // type keeps the subtraction from overflowing.
    int64_t row = passBought_ ? std::min(claimedFree_, claimedPaid_) : claimedFree_;
    row = std::clamp<int64_t>(row - 1, 0, list->GetItemCount() - 1);
    bar->ScrollTo(int(row));
}

// Adds the tasks of one kind that are finished, or those that are not, so the caller can order the
// two groups. It walks the reported values, so a task without a report gets no row.
void CBattlePass::AddTaskRows(CWndBase* listWnd, int kind, bool finished) const {
    auto* list = dynamic_cast<CWndList*>(listWnd);
    const TaskSource* source = SourceOf(kind);
    if (!list || !source) return;
    const bool taskList = dynamic_cast<CWndBPTaskList*>(list) != nullptr;
    for (const auto& [id, progress] : *source->progress) {
        const BattlePassTask* task = source->getter(id);
        // A task is finished once its value reaches param[0]: with a target of 5, a value of 3 is
        // unfinished and 5 is finished.
        if (!task || (int64_t{progress.value} >= int64_t{task->param[0]}) != finished) continue;
        if (!list->AddItem(kListItemText, "", 0) || !taskList) continue;
        // The record carries the kind and id but not the progress value.
        list->SetItemData(list->GetItemCount() - 1,
                          new BPTaskRecord{kind, task->id, task->ruleType, task->exp, task->param[0], task->param[1]});
    }
}

void CBattlePass::ShowTaskPage(int page) {
    if (!Window() || (page != 2 && page != 3)) return;
    ShowControl(kTaskPage, true);
    GetLua().SetGlobalInt(kPageGlobal, page);
    if (page == 2)
        FormatMsgString(text_, sizeof text_, kTextDailyReset, GetBattlePassDayResetHour(), GetBattlePassDayResetMinute());
    else
        FormatMsgString(text_, sizeof text_, kTextWeeklyReset,
                        GetMsgString(int64_t{kTextFirstWeekday} + GetBattlePassWeekResetWeekday()),
                        GetBattlePassWeekResetHour(), GetBattlePassWeekResetMinute());
    SetControlText(kResetTimeText, text_);
    FormatStamp(text_, sizeof text_, kTextTaskEnd, GetBattlePassTaskEndText());
    SetControlText(kTaskEndText, text_);
    for (int id = kFirstHiddenTaskControl; id <= kLastHiddenTaskControl; ++id) ShowControl(id, false);
    CWndBase* list = Control(kTaskList);
    if (auto* rows = dynamic_cast<CWndList*>(list)) rows->Clear();
    // The fixed kind of the period; the random kind is the next number, so page 3 lists kinds 3
    // and 4.
    const int fixed = page == 2 ? 1 : 3;
    // Unfinished tasks of both kinds come first, then the finished ones; within each group fixed
    // tasks precede random ones.
    for (bool finished : {false, true}) {
        AddTaskRows(list, fixed, finished);
        AddTaskRows(list, fixed + 1, finished);
    }
}

void CBattlePass::ShowExtraPage() {
    if (!Window()) return;
    ShowControl(kExtraPage, true);
    GetLua().SetGlobalInt(kPageGlobal, 4);
    SetControlText(kExtraText, GetMsgString(kTextExtraPage));
}

// Rebuilds the rows from the current task values, which SetTaskValue and ClearTaskValues change
// without drawing. Does nothing while another page is shown; forced because the page number itself
// stays the same.
void CBattlePass::RefreshTaskPage() {
    CWndBase* taskPage = Control(kTaskPage);
    if (taskPage && taskPage->visible) ChangePage(GetLua().GetGlobalInt(kPageGlobal), true);
}
