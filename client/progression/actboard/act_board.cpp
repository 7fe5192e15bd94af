// The activity board: its day check and reward mark, its list of events and its pages.
#include "client/progression/actboard/act_board.h"

#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "client/app/gameWnd.h"
#include "client/app/settings/shell_settings.h"
#include "client/data/strings/msg_format.h"
#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/drop_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/progression/modules/reward_modules.h"
#include "client/progression/stage/progression_records.h"
#include "client/ui/game_controls/event_quest_lists.h"
#include "client/ui/game_controls/exchange_rows.h"
#include "client/ui/game_controls/reward_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/maps/map_marks.h"
#include "client/ui/wnd/wnd_button.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "engine/charset/charset.h"
#include "engine/core/clock.h"
#include "engine/util/format_checked.h"

namespace {

// Runs the activity board: whether it may open today, the reward mark on its command bar button,
// its list of events and the page of the chosen event. Create has Lua build the window,
// InitListButtons fills and selects the list, and a click stores the event's sort in a Lua global
// that OpenTypeWnd reads back to show and fill the page. Update is meant to be called repeatedly
// and does its work once per kCheckSeconds. The built flags let each page's list be filled once,
// until Init or InitListButtons clears them.
constexpr const char* kBoardGlobal = "WND_ACTBOARD";
constexpr const char* kCommandGlobal = "WND_COMMAND";
// Activity types with a page of their own.
constexpr int kTypeLogin = 1, kTypeOnline = 2, kTypeLinks = 4, kTypeExchange = 6, kTypeBattlePass = 7;
// The ids the link and exchange pages look at, and the reward days of the login and online pages.
constexpr int kPageIds = 20, kRewardDays = 10;

CWndBase* WindowOfGlobal(const char* global) { return maps::WindowOfGlobal(GetLuaWindowManager(), global); }
CWndBase* ChildOf(CWndBase* parent, int id) { return maps::ChildOf(GetLuaWindowManager(), parent, id); }

void SetText(CWndBase* control, const std::string& text) {
    // The cast gives null for a missing control as well as for one of another type, so callers can
    // pass a lookup result unchecked.
    if (auto* s = dynamic_cast<CWndStatic*>(control)) s->SetText(text.c_str());
}

// The local time of now.
bool LocalNow(std::tm* out) {
    const std::time_t now = std::time_t(ClockWallSeconds());
    return localtime_r(&now, out) != nullptr;
}

// The end text of a row: the ten characters of the end stamp when both stamps have ten.
void FillEndText(ActivityBoardRow& row, const ActBoardEntry& entry) {
    // strnlen bounds the read, as a stamp that fills its whole array has no terminator.
    const std::string_view start(entry.start_time, strnlen(entry.start_time, sizeof entry.start_time));
    const std::string_view end(entry.end_time, strnlen(entry.end_time, sizeof entry.end_time));
    if (start.size() != 10 || end.size() != 10) return;
    const char* e = entry.end_time;
    // The stamp "2503141830" becomes "~2025/03/14 18:30 END.".
    FormatChecked(row.endText, sizeof row.endText, "~20%c%c/%c%c/%c%c %c%c:%c%c END.", e[0], e[1], e[2], e[3], e[4], e[5],
                  e[6], e[7], e[8], e[9]);
}

// The ids 1..20 that pass, two a row (the second 0 when the count is odd).
template <class Row, class Pass>
void FillPairList(CWndList* list, Pass&& pass) {
    std::vector<int32_t> ids;
    for (int id = 1; id <= kPageIds; ++id)
        if (pass(id)) ids.push_back(id);
    if (!list) return;
    list->Clear();
    // Passing ids 3, 5 and 9 give the rows {3, 5} and {9, 0}.
    for (size_t k = 0; k < ids.size(); k += 2) {
        if (!list->AddItem(kListItemText, "", 0)) return;
        // The item just added is the last one, so its index is the count less one.
        list->SetItemData(list->GetItemCount() - 1, new Row{ids[k], k + 1 < ids.size() ? ids[k + 1] : 0});
    }
}

}  // namespace

int32_t CActBoard::DateOf(int64_t seconds) {
    const std::time_t t = std::time_t(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    // tm_year counts from 1900 and tm_mon from 0, so 14 March 2025 gives 20250314. The 0 returned
    // on failure can't be mistaken for a day.
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

void CActBoard::Init() {
    loginBuilt_ = onlineBuilt_ = linkBuilt_ = exchangeBuilt_ = 0;
    created_ = 0;
    // 0 stands for no day seen yet; Update relies on it to keep a saved hide date at its first
    // check.
    lastDate_ = 0;
    // Starting from now makes the first check wait a full kCheckSeconds.
    lastCheckTime_ = ClockWallSeconds();
}

bool CActBoard::HiddenToday() const {
    const int32_t hidden = GetActboardHideDate();
    // Compares with the day of the last check, not of this moment, so after midnight the answer
    // changes only once Update has moved lastCheckTime_ on.
    return hidden != 0 && hidden == DateOf(lastCheckTime_);
}

bool CActBoard::RewardWaits() const {
    const auto* login = records_.ModuleOf<CLoginRewardHandler>(kLoginModule);
    const auto* online = records_.ModuleOf<CNewOnlineRewardHandler>(kOnlineModule);
    // Either module may be absent; it then counts as having nothing to claim.
    return (login && login->HasClaimable()) || (online && online->HasClaimable());
}

void CActBoard::Create() {
    if (created_ || HiddenToday()) return;
    // Set before the script runs, so a nested or repeated call does nothing. Init clears it.
    created_ = 1;
    GetLua().CallFunction("CreateActBoardWnd");
}

void CActBoard::SaveHideDate(int32_t date) {
    SetActboardHideDate(date);
    // Without a game window the date is set but SaveSettings is not called here.
    if (CGameWnd* game = GetGameWnd()) game->SaveSettings();
}

void CActBoard::Update() {
    const int64_t now = ClockWallSeconds();
    // If the clock was set back, nothing happens until it has passed the last check by
    // kCheckSeconds again.
    if (now < lastCheckTime_ || now - lastCheckTime_ < kCheckSeconds) return;
    lastCheckTime_ = now;
    const int32_t date = DateOf(now);
    // Going from 20250314 to 20250315 clears the hide date. Without the test for 0, the first
    // check after Init would wipe a date saved earlier the same day. The comparison has to come
    // before lastDate_ is overwritten.
    if (date != lastDate_ && lastDate_ != 0) SaveHideDate(0);
    lastDate_ = date;
    // The mark is the child of the board's button on the command bar.
    CWndBase* button = ChildOf(WindowOfGlobal(kCommandGlobal), kBoardButton);
    if (CWndBase* mark = ChildOf(button, kRewardMark)) mark->Show(RewardWaits());
}

CWndBase* CActBoard::Window() const { return WindowOfGlobal(kBoardGlobal); }
CWndBase* CActBoard::Control(int id) const { return ChildOf(Window(), id); }

CWndBase* CActBoard::ShownPage(int id) const {
    CWndBase* page = Control(id);
    // The page fillers work only on a visible page, so it must be shown before they are called.
    return page && page->visible ? page : nullptr;
}

// Covers first to last inclusive and passes over ids without a control. A textId of 0 leaves the
// texts as they are.
void CActBoard::ResetControls(int first, int last, int textId) {
    for (int id = first; id <= last; ++id) {
        CWndBase* control = Control(id);
        if (!control) continue;
        control->appdata = 0;
        if (textId) SetText(control, MsgStringF(textId));
        control->Show(false);
    }
}

void CActBoard::InitListButtons() {
    // Cleared even if the list is missing, so each page fills its list afresh when next opened.
    loginBuilt_ = onlineBuilt_ = linkBuilt_ = exchangeBuilt_ = 0;
    auto* list = dynamic_cast<CWndList*>(Control(kList));
    if (!list) return;
    for (int id = kFirstRowControl; id <= kLastRowControl; ++id)
        if (CWndBase* control = Control(id)) control->Show(false);
    list->Clear();
    list->SetMustOneCheck(true);
    CLua& lua = GetLua();
    for (const auto& [sort, entry] : ActBoard()) {
        if (entry.type == kTypeBattlePass) {
            // The battle pass opens its own window: the board does not open on it again.
            if (entry.sort == lua.GetGlobalInt(kOpenSortGlobal)) lua.SetGlobalInt(kOpenSortGlobal, 1);
            // While the battle pass is closed it gets no row, though the global has already been
            // moved off it.
            if (!records_.battlePass.IsOpen()) continue;
        }
        if (!list->AddItem(kListItemText, "", 0)) break;
        auto* row = new ActivityBoardRow{};
        row->kind = entry.type;
        row->icon = entry.btnicon;
        // One byte is held back for the terminator.
        CopyCharsN(row->name, entry.name, int(sizeof row->name) - 1);
        FillEndText(*row, entry);
        row->sort = entry.sort;
        row->param1 = entry.param1;
        row->param2 = entry.param2;
        row->param3 = entry.param3;
        // Once accepted, the row is held by the list item; if refused, it is still ours to delete.
        if (!list->SetItemData(list->GetItemCount() - 1, row)) delete row;
    }
    const int rows = list->GetItemCount();
    if (rows > 0) {
        // The global serves here as a row number counted from 1: with 5 rows, 3 selects index 2,
        // while 0 or 6 selects index 0 and sets the global to 1.
        const int k = lua.GetGlobalInt(kOpenSortGlobal);
        // A sort below 1 selects the first row as one past the rows does.
        const int row = k < 1 || rows < k ? 0 : k - 1;
        if (row == 0 && (k < 1 || rows < k)) lua.SetGlobalInt(kOpenSortGlobal, 1);
        list->SetSel(row, true, true);
        list->EnsureVisible(row);
    }
    if (CWndBase* check = Control(kHideCheck)) check->SetCheckFlag(HiddenToday());
    SetText(Control(kHideLabel), MsgStringF(kHideLabelText));
}

void CActBoard::OnClickListButton() {
    auto* list = dynamic_cast<CWndList*>(Control(kList));
    const int row = list ? list->GetSelIndex() : -1;
    const auto* data = row >= 0 ? static_cast<const ActivityBoardRow*>(list->GetItemData(row)) : nullptr;
    // Covers a missing list, no selection and an item without data.
    if (!data) return;
    CLua& lua = GetLua();
    // A click on the event already open does not build its page again.
    if (data->sort == lua.GetGlobalInt(kOpenSortGlobal)) return;
    // Must precede OpenTypeWnd, which takes the event from this global and not from an argument.
    lua.SetGlobalInt(kOpenSortGlobal, data->sort);
    OpenTypeWnd();
}

void CActBoard::OpenTypeWnd() {
    CLua& lua = GetLua();
    // Runs before the lookup, so it takes effect even when the global matches no event.
    lua.CallFunction("HideActBoardAllTypeWnd");
    const auto& entries = ActBoard();
    const auto it = entries.find(lua.GetGlobalInt(kOpenSortGlobal));
    if (it == entries.end()) return;
    const ActBoardEntry& entry = it->second;
    lua.CallGlobal("SetActBoardTitle", static_cast<const char*>(entry.name));
    // Has to come before the switch, since the fill functions return at once when their page is
    // not visible.
    lua.CallGlobal("ShowActBoardTypeWnd", entry.type);
    switch (entry.type) {
        case kTypeLogin: FillLoginRewardPage(); break;
        case kTypeOnline: FillOnlineRewardPage(); break;
        case kTypeLinks: FillLinkPage(); break;
        case kTypeExchange: FillExchangePage(); break;
        case kTypeBattlePass: records_.battlePass.DoAction(1); break;
        default: break;
    }
}

void CActBoard::FillLoginRewardPage() {
    if (!ShownPage(kLoginPage)) return;
    std::tm now{};
    const int month = LocalNow(&now) ? now.tm_mon : 0;
    // The month names are consecutive text ids: March has tm_mon 2 and uses kFirstMonthName + 2.
    // If the local time can't be had, month 0 gives the first name.
    SetText(Control(kLoginDayText), MsgStringF(kLoginMonthText, MsgStringF(kFirstMonthName + month)));
    // std::exchange sets the flag and returns its old value, so the rows are made once while the
    // month text above is renewed at each call.
    if (!std::exchange(loginBuilt_, 1))
        FillRewardDays(kLoginFirst, kLoginLast, kLoginList, [](int id) { return datas::GetLoginGiftData(id) != nullptr; });
}

void CActBoard::FillOnlineRewardPage() {
    if (!ShownPage(kOnlinePage)) return;
    // Renewed at each call, unlike the rows; without the module the text stays as it was.
    if (const auto* online = records_.ModuleOf<CNewOnlineRewardHandler>(kOnlineModule))
        SetText(Control(kOnlineText), MsgStringF(kOnlineMinutesText, int(online->onlineMinutes())));
    if (!std::exchange(onlineBuilt_, 1))
        FillRewardDays(kOnlineFirst, kOnlineLast, kOnlineList, [](int id) { return datas::GetOnlineGiftData(id) != nullptr; });
}

// The reward pages' day rows: one for each day up to the last with a record of its own.
void CActBoard::FillRewardDays(int first, int last, int listId, bool (*hasDay)(int)) {
    ResetControls(first, last, 0);
    auto* list = dynamic_cast<CWndList*>(Control(listId));
    if (!list) return;
    list->Clear();
    for (int id = 1; id <= kRewardDays; ++id) {
        // A day without a record is passed over without ending the loop: records for days 1, 2 and
        // 4 give three rows.
        if (!hasDay(id) || !list->AddItem(kListItemText, "", 0)) continue;
        list->SetItemData(list->GetItemCount() - 1, new RewardDayRow{id});
    }
}

void CActBoard::FillLinkPage() {
    // The flag is set only past this test, so a call while the page is hidden does not use up the
    // single fill.
    if (!ShownPage(kLinkPage) || linkBuilt_) return;
    linkBuilt_ = 1;
    ResetControls(kLinkFirst, kLinkLast, kLinkLabel);
    FillPairList<ActURLRow>(dynamic_cast<CWndList*>(Control(kLinkList)), [](int id) {
        const ActivityURLDefine* link = datas::GetActivityURLData(id);
        // A link counts only with a record and a non-empty address.
        return link && link->url && *link->url;
    });
}

void CActBoard::FillExchangePage() {
    if (!ShownPage(kExchangePage) || exchangeBuilt_) return;
    exchangeBuilt_ = 1;
    ResetControls(kExchangeFirst, kExchangeLast, 0);
    FillPairList<ExchangeABRow>(dynamic_cast<CWndList*>(Control(kExchangeList)), [](int id) {
        const ExchangeGroupDefine* group = datas::GetExchangeGroupData(id);
        // A group number of 0 or less keeps the id out of the list.
        return group && group->group > 0;
    });
}

void CActBoard::ToggleHideToday(uint32_t handle) {
    CWndManagerEx* windows = GetLuaWindowManager();
    auto* box = windows ? dynamic_cast<CWndButton*>(windows->GetWnd(handle)) : nullptr;
    // A handle that leads to no window, or to something other than a check box, changes nothing.
    if (!box || !box->IsCheckBox()) return;
    // Takes the day from the clock and not from the last check: ticking on 14 March 2025 saves
    // 20250314, and unticking saves 0, which HiddenToday reads as not hidden.
    SaveHideDate(box->GetCheckFlag() ? DateOf(ClockWallSeconds()) : 0);
}
