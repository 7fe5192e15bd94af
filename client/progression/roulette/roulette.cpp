// The roulette: opening, spinning, results, free spins and the prize log.
#include "client/progression/roulette/roulette.h"

#include <algorithm>
#include <string>

#include "client/data/loader/load_support.h"
#include "client/data/strings/msg_format.h"
#include "client/data/tables/drop_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/progression/roulette/roulette_log.h"
#include "client/ui_logic/text/drop_list_text.h"
#include "client/stage/net/world_requests.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/event_quest_lists.h"
#include "client/ui/game_controls/item_button.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/chars/char_object.h"
#include "engine/core/clock.h"
#include "engine/core/file_api.h"
#include "engine/util/client_utils.h"
#include "engine/util/format_checked.h"
#include "engine/util/time_format.h"

namespace {

// Runs the prize wheel as a state machine that Update drives each tick. Open checks the game data,
// binds the record, has the Lua scripts build the window and fills in seats, free spins and log.
// Start sets the highlight turning and a due time; SendSpinWhenDue sends the request once that
// time comes; OnResult turns the answer into a target seat, and StepAnimation stops there. Prizes
// queued meanwhile are written and listed only when no spin is running. A bound record_ is what
// "open" means throughout, and most steps do nothing without one.
constexpr const char* kRouletteWindow = "WND_ROULETTE";
constexpr const char* kRouletteLogWindow = "WND_ROULETTE_LOG";
constexpr int kTextError = 3779, kTextCountdown = 3778, kTextNoCountdown = 3790;
// The log tooltip's labels (time, prize, cost) and a free spin's cost.
constexpr int kTextLogTime = 3785, kTextLogPrize = 3786, kTextLogCost = 3787, kTextFreeSpin = 3784;
constexpr uint32_t kStackableItem = 0x10000000u;
constexpr uint32_t kDataReportBit = 0x80000000u;

// Types of the start button.
constexpr uint8_t kStartNone = 0, kStartTokens = 1, kStartFree = 2;

// A data check's line, shown to characters with state bit 31 only.
template <class... Args>
void RouletteDataReport(const CCharObject& own, const char* format, const Args&... args) {
    if (own.stateWord1 & kDataReportBit)
        CStageProc::AddSystemMessage(FormatCheckedString(format, args...).c_str(), kSystemLineKind);
}

// The scripts keep a window's handle in a Lua global, where 0 means there is no window. Callers
// must expect null when the manager, the window or the control is missing.
CWndBase* ControlOfGlobalWindow(const char* global, int id) {
    CWndManagerEx* windows = GetLuaWindowManager();
    const WndHandle handle = GetLua().GetGlobalNumber(global);
    CWndBase* window = windows && handle ? windows->GetWnd(handle) : nullptr;
    return window ? windows->FindChild(window->handle, id) : nullptr;
}

}  // namespace

// Reset leaves this second alone, so it can be old when a new countdown arrives; restartCountdown_
// makes Update take a fresh one first.
uint32_t& CRoulette::LastClockSecond() {
    static uint32_t second = 0;
    return second;
}

CRoulette::CRoulette(CStageProc& proc) : proc_(proc) { Init(); }

void CRoulette::Init() {
    pending_.clear();
    Reset();
}

// The values matter to later tests: countdown -1 is "no countdown", where 0 would offer a free
// spin, and start type 255 equals no real type, so the first RefreshStartButton always tells the
// script.
void CRoulette::Reset() {
    record_ = nullptr;
    countdown_ = -1;
    restartCountdown_ = 0;
    startType_ = 255;
    seat_ = 0;
    lastStep_ = 0;
    interval_ = kFirstInterval;
    target_ = -1;
    dueTime_ = -1;
    spinning_ = 0;
    freeSpin_ = 0;
    pending_.clear();
}

CCharObject* CRoulette::OwnChar() const { return proc_.OwnCharacter() ? proc_.OwnCharacter()->AsCharObject() : nullptr; }

// The checks run from the record to its token, price, free spins, time window and drop, each
// relying on those before it. The out pointers may be null and are written only when every check
// has passed, so a caller's values stay untouched on failure.
bool CRoulette::CheckData(uint32_t id, const RouletteDefine** record, const DropDefine** drop) const {
    const CCharObject* own = OwnChar();
    if (!own) return false;
    const int rid = int32_t(id);
    const RouletteDefine* r = datas::GetRouletteData(rid);
    if (!r) {
        RouletteDataReport(*own, "[C] Roulette No Data, ID(%d)", rid);
        return false;
    }
    if (!datas::GetItemData(r->token_id)) {
        RouletteDataReport(*own, "[C] Roulette No Token Item Data, ID(%d), TokenID(%d)", rid, r->token_id);
        return false;
    }
    if (r->expense_count <= 0) {
        RouletteDataReport(*own, "[C] Roulette Token Expense Count Err, ID(%d)", rid);
        return false;
    }
    // A roulette without free spins (free_max 0) may leave its countdown at 0; one that offers
    // them needs a positive one.
    if (r->free_max >= 1 && r->free_countdown <= 0) {
        RouletteDataReport(*own, "[C] Roulette Free Countdown Err, ID(%d)", rid);
        return false;
    }
    if (IsOutsideTimeWindow(r->start_time, r->end_time)) {
        RouletteDataReport(*own, "[C] Roulette Time Overdue, ID(%d)", rid);
        return false;
    }
    const DropDefine* d = datas::GetDropData(r->prizes_id);
    if (!d) {
        RouletteDataReport(*own, "[C] Roulette No Drop Data, ID(%d), DropID(%d)", rid, r->prizes_id);
        return false;
    }
    // The loops here and in Open index the drop by kSeats, so a drop with fewer or more than ten
    // items is refused before any seat is read.
    if (d->item_count != kSeats) {
        RouletteDataReport(*own, "[C] Roulette Drop Item Count Err, ID(%d), DropID(%d)", rid, r->prizes_id);
        return false;
    }
    for (int i = 0; i < kSeats; ++i) {
        const ItemDefine* item = datas::GetItemData(d->item[i]);
        if (!item) {
            RouletteDataReport(*own, "[C] Roulette No Drop Item Data, ID(%d), DropID(%d), DropItemID(%d)", rid,
                               r->prizes_id, d->item[i]);
            return false;
        }
        // A stackable prize may hold from 1 up to the stack limit of its item type; any other item
        // must have a count of exactly 1.
        if (item->flag & kStackableItem) {
            if (d->count[i] < 1 || d->count[i] > GetItemTypeStackLimit(int(item->type))) {
                RouletteDataReport(*own,
                                   "[C] Roulette Drop Item Count Err, ID(%d), DropID(%d), DropItemID(%d), "
                                   "DropItemCount(%d)",
                                   rid, r->prizes_id, d->item[i], d->count[i]);
                return false;
            }
        } else if (d->count[i] != 1) {
            RouletteDataReport(*own,
                               "[C] Roulette Drop Item Stack Count Err, ID(%d), DropID(%d), DropItemID(%d), "
                               "DropItemCount(%d)",
                               rid, r->prizes_id, d->item[i], d->count[i]);
            return false;
        }
    }
    if (record) *record = r;
    if (drop) *drop = d;
    return true;
}

int CRoulette::Open(uint32_t id, int32_t freeCount, int32_t countdown) {
    CLua& lua = GetLua();
    // A second opening does not replace the first: it only asks the script to close the window,
    // and the caller gets kAlreadyOpen.
    if (IsOpen()) {
        lua.CallFunction("DoRouletteClose");
        return kAlreadyOpen;
    }
    if (!OwnChar()) return kNoOwnCharacter;
    const RouletteDefine* r = nullptr;
    const DropDefine* d = nullptr;
    if (!CheckData(id, &r, &d)) return kBadData;
    // Reset has to come before Bind, since it clears record_, and Bind before SetFreeInfo and
    // LoadLog, which return at once while no roulette is open.
    Reset();
    Bind(r);
    lua.CallFunction("CreateRouletteWnd");
    lua.CallGlobal("SetRouletteBG", r->board_icon);
    lua.CallGlobal("SetRouletteNPC", r->npc_icon);
    lua.CallGlobal("SetRouletteTitle", r->name ? r->name : "");
    for (int i = 0; i < kSeats; ++i) {
        lua.CallGlobal("SetRoulettePrizeItem", i, d->item[i], d->count[i]);
        CWndBase* control = ControlOfGlobalWindow(kRouletteWindow, kFirstPrizeButton + i);
        if (auto* button = control && control->IsKind(kItemButtonKind) ? dynamic_cast<CWndItemButton*>(control) : nullptr) {
            const ItemDefine* item = datas::GetItemData(d->item[i]);
            button->SetItemIcon(item ? item->quality_color : 0);
        }
    }
    SetFreeInfo(id, freeCount, countdown);
    LoadLog();
    return 0;
}

void CRoulette::SetFreeInfo(uint32_t id, int32_t freeCount, int32_t countdown) {
    if (!IsOpen() || int32_t(id) != record_->id) return;
    countdown_ = countdown;
    // The countdown starts from the next Update instead of the shared last second. With a last
    // second of 100 and a clock at 160, a fresh countdown would otherwise lose 60 seconds at once.
    if (countdown > 0) restartCountdown_ = 1;
    char text[32];
    FormatChecked(text, sizeof text, "%02d/%02d", freeCount, record_->free_max);
    GetLua().CallGlobal("SetRouletteFreeInfo", static_cast<const char*>(text));
    ShowCountdown(countdown);
    RefreshStartButton();
}

void CRoulette::ShowCountdown(int32_t seconds) {
    // Negative seconds show the text without a countdown; 125 seconds are passed as 2 and 5.
    const std::string text = seconds < 0 ? MsgStringF(kTextNoCountdown) : MsgStringF(kTextCountdown, seconds / 60, seconds % 60);
    GetLua().CallGlobal("SetRouletteCountdown", text);
}

bool CRoulette::HasTokens() const {
    if (!IsOpen() || !OwnChar()) return false;
    // The own bag as the server fills it (the proc's container 1), over the carried slots.
    int32_t total = 0;
    proc_.ownItems.SumCount(ItemSlot::kCarryFirst, ItemSlot::kBagLast, record_->token_id, &total);
    // CheckData lets no price below 1 through to Open, so a bag without tokens never counts as
    // enough.
    return total >= record_->expense_count;
}

int CRoulette::GetPrizeDropId() const { return IsOpen() ? record_->prizes_id : -1; }

void CRoulette::RefreshStartButton() {
    if (!IsOpen() || IsSpinning()) return;
    // A countdown of exactly 0 means a free spin is ready, and it wins over tokens, so the player
    // does not pay while one is waiting. During a spin the button keeps the kStartNone that Start
    // gave it.
    const uint8_t type = countdown_ == 0 ? kStartFree : HasTokens() ? kStartTokens : kStartNone;
    if (type != startType_) SetStartButtonType(type);
}

void CRoulette::SetStartButtonType(uint8_t type) {
    startType_ = type;
    GetLua().CallGlobal("SetRouletteStartBtnType", type);
}

void CRoulette::Start(int type) {
    if (!IsOpen() || type != startType_ || IsSpinning() || (startType_ != kStartTokens && startType_ != kStartFree))
        return;
    // The button may have been set some time ago, so its condition is tested again: the countdown
    // must still be 0 or the tokens still in the bag.
    if (type == kStartFree ? countdown_ != 0 : !HasTokens()) return;
    interval_ = kFirstInterval;
    target_ = -1;
    lastStep_ = ClockTickCount();
    // Kept from the start, because the request goes out seconds later and the countdown may have
    // changed by then.
    freeSpin_ = type == kStartFree;
    SetStartButtonType(kStartNone);
    dueTime_ = ClockWallSeconds() + kSpinDelaySeconds;
    GetLua().CallGlobal("ChangeRouletteGridSeat", seat_);
    spinning_ = 1;
}

// The seat stays, so the next spin runs on from where the highlight stopped. A due time left over
// does no harm, as SendSpinWhenDue also needs a running spin.
void CRoulette::StopSpin() {
    spinning_ = 0;
    target_ = -1;
}

void CRoulette::StepAnimation() {
    if (!IsSpinning()) return;
    const uint32_t now = ClockTickCount();
    // The unsigned difference stays right when the tick counter wraps past its maximum.
    if (now - lastStep_ <= interval_) return;
    // The waits shrink from 400 by 50 a step down to 50, and from then on stay at 15.
    interval_ = interval_ <= kIntervalStep ? kLastInterval : interval_ - kIntervalStep;
    lastStep_ = now;
    seat_ = uint8_t((seat_ + 1) % kSeats);
    GetLua().CallGlobal("ChangeRouletteGridSeat", seat_);
    // The target is compared only after a step. If the answer names the seat already lit, the
    // highlight goes round all ten seats once more before it stops.
    if (target_ >= 0 && seat_ == target_) {
        StopSpin();
        RefreshStartButton();
    }
}

void CRoulette::SendSpinWhenDue() {
    if (!IsOpen() || !IsSpinning() || dueTime_ <= 0) return;
    if (ClockWallSeconds() < dueTime_) return;
    // Cleared before sending, so one spin sends one request however many ticks follow.
    dueTime_ = -1;
    SendTimeLimitBuyCount(uint32_t(record_->id), freeSpin_);
}

void CRoulette::OnResult(uint32_t id, int32_t code, int32_t item, int32_t count, int32_t seatHint) {
    // A nonzero code or a missing item ends the spin without a prize. A negative code also closes
    // the window; otherwise it stays open and the start button is worked out again.
    if (code != 0 || item < 1) {
        StopSpin();
        if (code < 0) {
            GetLua().CallFunction("DoRouletteClose");
        } else {
            GetLua().CallGlobal("ChangeRouletteGridSeat", int32_t(-1));
            RefreshStartButton();
        }
        return;
    }
    const DropDefine* d = nullptr;
    if (!CheckData(id, nullptr, &d)) return;
    auto matches = [&](int i) { return d->item[i] == item && d->count[i] == count; };
    int found = -1;
    // The hint counts only if that seat really holds this item and count. With the same prize on
    // seats 2 and 7, a hint of 7 gives 7, while a hint that does not match gives 2, the first
    // match.
    if (seatHint >= 0 && seatHint < d->item_count && matches(seatHint)) {
        found = seatHint;
    } else {
        for (int i = 0; i < d->item_count && found < 0; ++i)
            if (matches(i)) found = i;
    }
    if (found < 0) {
        CStageProc::AddSystemMessage(MsgStringF(kTextError, kNoMatchingSeat).c_str(), kSystemLineKind);
        GetLua().CallFunction("DoRouletteClose");
        return;
    }
    // The wheel is not stopped here: StepAnimation runs on until the highlight reaches this seat.
    if (IsOpen()) target_ = int16_t(found);
}

void CRoulette::Update() {
    if (!IsSpinning()) {
        // Prizes are written (and listed) only once the wheel has stopped.
        std::vector<RouletteLogEntry> entries;
        // The queue is emptied before the first save, so no entry is written twice. This stands
        // ahead of the IsOpen test, so a prize that arrives with no roulette open still reaches
        // the file.
        entries.swap(pending_);
        for (const RouletteLogEntry& entry : entries) SaveLog(entry);
    }
    if (!IsOpen()) return;
    SendSpinWhenDue();
    StepAnimation();
    if (countdown_ <= 0) return;
    const uint32_t now = uint32_t(ClockWallSeconds());
    uint32_t& last = LastClockSecond();
    int64_t passed = 0;
    if (last == 0 || restartCountdown_) {
        last = now;
        restartCountdown_ = 0;
    } else {
        // Many ticks fall within one second; only a change of second moves the countdown.
        if (now == last) return;
        // A clock that went back counts one second.
        passed = now > last ? int64_t(now - last) : 1;
        last = now;
    }
    // Worked out in 64 bits and held at 0: with 3 seconds left and 5 passed, the result is 0, not
    // -2.
    const int64_t left = int64_t(countdown_) - passed;
    countdown_ = int32_t(std::max<int64_t>(left, 0));
    // Sent once per countdown, since the test above returns on 0 until SetFreeInfo brings a new
    // value.
    if (countdown_ == 0) SendTimeLimitBuy(uint32_t(record_->id));
    ShowCountdown(countdown_);
}

bool CRoulette::EnsureLogFolder() {
    if (IsDirectory(kLogFolder)) return true;
    // The parent folder comes first. Its result is ignored because it may already exist; only the
    // log folder's own result counts.
    MakeDirectory("save");
    return MakeDirectory(kLogFolder);
}

void CRoulette::SaveLog(const RouletteLogEntry& entry) {
    const CCharObject* own = OwnChar();
    if (!own) return;
    EnsureLogFolder();
    SaveRoulettePrize(kLogFile, uint32_t(own->serverId), entry);
    // A prize of another roulette goes to the file only, as the list shows just the open one.
    if (IsOpen() && int32_t(entry.rouletteId) == record_->id)
        AddLogRow({int32_t(entry.resultTime), entry.prizeItem, entry.prizeCount, entry.tokenItem, entry.tokenCount});
}

void CRoulette::LoadLog() {
    const CCharObject* own = OwnChar();
    if (!IsOpen() || !own) return;
    EnsureLogFolder();
    std::vector<RouletteLogRow> rows;
    LoadRoulettePrizes(kLogFile, uint32_t(own->serverId), uint32_t(record_->id), &rows);
    // The rows come oldest first, so the newest ends up last, where AddLogRow scrolls to.
    for (const RouletteLogRow& row : rows) AddLogRow(row);
}

void CRoulette::AddLogRow(const RouletteLogRow& row) {
    if (!IsOpen()) return;
    // Only the roulette's own list frees its rows.
    auto* list = dynamic_cast<CWndRouletteLogList*>(ControlOfGlobalWindow(kRouletteLogWindow, kLogList));
    if (!list || !list->AddItem(kListItemText, "", 0)) return;
    const int last = list->GetItemCount() - 1;
    // The list owns this copy from here on. It is made only after AddItem succeeded, since without
    // a list item nothing would free it.
    list->SetItemData(last, new RouletteLogRow(row));
    list->EnsureVisible(last);
}

void CRoulette::ShowLogTooltip(int row) const {
    auto* list = dynamic_cast<CWndRouletteLogList*>(ControlOfGlobalWindow(kRouletteLogWindow, kLogList));
    if (!list) return;
    list->SetTooltipText("");
    // The item data is the RouletteLogRow that AddLogRow attached, which is why the cast holds for
    // this list only.
    const auto* r = row >= 0 ? static_cast<const RouletteLogRow*>(list->GetItemData(row)) : nullptr;
    if (!r) return;
    const auto label = [&](int text) { list->AddTooltipLine(FormatCheckedString("%s:", MsgStringF(text)).c_str()); };
    const auto item = [&](int32_t id, int32_t count) {
        list->AddTooltipLine(FormatCheckedString("%s * %d", DropItemName(id), count).c_str());
    };
    char when[64];
    FormatDateTime(int64_t(uint32_t(r->time)), when, sizeof when);  // the server's unsigned seconds
    label(kTextLogTime);
    list->AddTooltipLine(when);
    list->AddTooltipLine(" ");
    label(kTextLogPrize);
    if (r->prizeId > 0) item(r->prizeId, r->prizeCount);
    list->AddTooltipLine(" ");
    label(kTextLogCost);
    // A token id below 1 marks a spin that cost nothing, so the free spin text replaces item and
    // count.
    if (r->tokenId < 1)
        list->AddTooltipLine(MsgStringF(kTextFreeSpin).c_str());
    else
        item(r->tokenId, r->tokenCount);
}
