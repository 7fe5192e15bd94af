// The time-limited offers: the countdown, the offer window's list and panel, the mini-map icon
// and the purchase.
#include "client/progression/offers/time_limit_buy.h"

#include <algorithm>
#include <vector>

#include "client/data/strings/msg_format.h"
#include "client/data/tables/drop_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/event_quest_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/maps/map_marks.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "engine/core/clock.h"
#include "engine/util/format_checked.h"

namespace {

// Keeps the limited-time offers by id, counts them down by wall-clock seconds and shows them in
// the offer window and on the mini map. A change to the offers normally ends in Refresh, which
// rebuilds the list and then fills the panel from the selected row. The selected id ties the list,
// the panel and DoBuy together. The pending id, -1 when there is none, blocks a second purchase
// and keeps its offer in the map until OnBuyAnswer clears it. Controls are looked up at each use,
// so most display steps simply do nothing while the window is absent.
constexpr const char* kWindowGlobal = "WND_TIME_LIMIT_BUY";
constexpr const char* kMiniMapGlobal = "WND_MINIMAP";
// Ten to the power of kDigits; it must change together with kDigits and the "%07d" in ShowDigits.
constexpr int64_t kDigitModulus = 10000000;

CWndBase* WindowOfGlobal(const char* global) { return maps::WindowOfGlobal(GetLuaWindowManager(), global); }
CWndBase* ChildOf(CWndBase* parent, int id) { return maps::ChildOf(GetLuaWindowManager(), parent, id); }

void SetText(CWndBase* control, const std::string& text) {
    if (auto* s = dynamic_cast<CWndStatic*>(control)) s->SetText(text.c_str());
}

void Show(CWndBase* control, bool show) {
    if (control) control->Show(show);
}

// The units of a time: days, hours, minutes, seconds.
struct TimeParts {
    int64_t value[4];
};
constexpr const char* kUnits[4] = {"d ", "h ", "m ", "s"};

// Days are not wrapped, the other units are: 93784 gives 1, 2, 3 and 4, written "1d 2h 3m 4s". The
// callers handle zero and negative times before coming here.
TimeParts SplitTime(int64_t seconds) {
    return {{seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60, seconds % 60}};
}

// Units first..last written one after another; the blank after the last unit is not kept.
std::string WriteUnits(const TimeParts& parts, int first, int last) {
    std::string out;
    for (int k = first; k <= last; ++k) out += FormatCheckedString("%lld", static_cast<long long>(parts.value[k])) + kUnits[k];
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

uint32_t& CTimeLimitBuy::LastClockSecond() {
    static uint32_t second = 0;
    return second;
}

// Zero units after the first non-zero one are still written, so 86405 gives "1d 0h 0m 5s".
std::string CTimeLimitBuy::LongTime(int64_t seconds) {
    if (seconds <= 0) return "0s";
    const TimeParts parts = SplitTime(seconds);
    int first = 0;
    while (first < 3 && parts.value[first] == 0) ++first;
    return WriteUnits(parts, first, 3);
}

std::string CTimeLimitBuy::ShortTime(int64_t seconds) {
    if (seconds <= 0) return "0s";
    const TimeParts parts = SplitTime(seconds);
    int first = 0;
    while (first < 3 && parts.value[first] == 0) ++first;
    // The cap at 3 keeps a time below one minute inside the array: 45 starts at the seconds and
    // gives "45s", while 3605 gives "1h 0m".
    return WriteUnits(parts, first, std::min(first + 1, 3));
}

CWndBase* CTimeLimitBuy::Window() const { return WindowOfGlobal(kWindowGlobal); }
CWndBase* CTimeLimitBuy::Control(int id) const { return ChildOf(Window(), id); }

// If an id occurs twice in the span, the later entry wins. The display is rebuilt once, after the
// whole set is in place.
void CTimeLimitBuy::ReplaceOffers(std::span<const TimeLimitOffer> offers) {
    offers_.clear();
    for (const TimeLimitOffer& offer : offers) offers_[offer.id] = offer;
    Refresh();
}

void CTimeLimitBuy::SetOffer(const TimeLimitOffer& offer) {
    offers_[offer.id] = offer;
    Refresh();
}

// The offer is only zeroed here, and Update erases it later. Until then RefillList leaves it out
// and DoBuy refuses it. An unknown id is ignored.
void CTimeLimitBuy::CloseOffer(int32_t id) {
    const auto it = offers_.find(id);
    if (it != offers_.end()) it->second.remaining = 0;
}

void CTimeLimitBuy::OnBuyAnswer(int32_t id, int32_t textId) {
    CloseOffer(id);
    // From here on Update may erase the zeroed offer and DoBuy accepts a new purchase.
    pending_ = -1;
    if (textId > 0)
        if (CWndManagerEx* windows = GetLuaWindowManager())
            windows->MessageBox(MsgStringF(textId).c_str(), 0, 0, 0, nullptr);
    EnableWindow(true);
    Refresh();
}

// May be called on every tick but acts only when the wall-clock second has changed. With a last
// second of 100 and a current one of 103, each offer loses 3.
void CTimeLimitBuy::Update() {
    if (offers_.empty()) return;
    uint32_t& last = LastClockSecond();
    const uint32_t now = uint32_t(ClockWallSeconds());
    int64_t passed = 0;
    // A last second of 0 means there is no starting point yet, so the first pass only records the
    // time and takes nothing off.
    if (last != 0) {
        if (now == last) return;
        // A clock that went back counts one second.
        passed = now > last ? int64_t(now - last) : 1;
    }
    last = now;
    bool removed = false;
    for (auto it = offers_.begin(); it != offers_.end();) {
        TimeLimitOffer& offer = it->second;
        // The subtraction is done in 64 bits and clamped, because a long gap could otherwise wrap
        // a 32-bit value round to a positive time.
        offer.remaining = int32_t(std::max<int64_t>(int64_t(offer.remaining) - passed, INT32_MIN));
        if (offer.remaining <= 0) {
            // An offer whose purchase is waiting stays in the map at 0 until the answer arrives.
            if (offer.id == pending_) {
                offer.remaining = 0;
            } else {
                // erase returns the following element, so the increment at the end of the loop
                // must be skipped.
                it = offers_.erase(it);
                removed = true;
                continue;
            }
        }
        ++it;
    }
    // Update returns early while the map is empty, so the old second would go stale and its whole
    // gap would be charged to the next offers.
    if (offers_.empty()) last = 0;
    // Rebuilding moves the selection back to the first row, so it is done only after a removal; an
    // ordinary second just rewrites the time texts.
    if (removed) Refresh();
    RefreshTimeText();
    RefreshMiniMapIcon();
}

void CTimeLimitBuy::Refresh() {
    if (offers_.empty()) {
        GetLua().CallFunction("CloseTimeLimitBuyWnd");
        return;
    }
    CWndBase* window = Window();
    if (!window) return;
    if (CWndBase* destroyed = Control(kDestroyedControl))
        if (CWndManagerEx* windows = GetLuaWindowManager()) windows->DestroyWnd(destroyed->handle);
    // The order matters: RefillList resets the selection and selects the first row, which
    // ShowSelected then reads.
    RefillList();
    ShowSelected();
}

void CTimeLimitBuy::RefillList() {
    auto* list = dynamic_cast<CWndList*>(Control(kList));
    if (!list) return;
    list->Clear();
    selected_ = 0;
    if (offers_.empty()) return;
    list->SetMustOneCheck(true);
    std::vector<const TimeLimitOffer*> shown;
    // Offers at 0 are still in the map but get no row. The pointers stay valid because the map is
    // not changed while they are in use.
    for (const auto& [id, offer] : offers_)
        if (offer.remaining >= 1) shown.push_back(&offer);
    // The shortest time comes first and equal times keep their id order: ids 1, 2 and 3 with 50,
    // 20 and 50 seconds are listed as 2, 1, 3.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const TimeLimitOffer* a, const TimeLimitOffer* b) { return a->remaining < b->remaining; });
    for (const TimeLimitOffer* offer : shown) {
        if (!list->AddItem(kListItemText, "", 0)) break;
        const int row = list->GetItemCount() - 1;
        // The row carries the offer's id, which ShowSelected reads back, since the row number says
        // nothing about the id after sorting.
        if (!list->SetItemData(row, new ::OfferRow{offer->id, offer->panelPicture})) break;
    }
    if (list->GetItemCount() > 0) {
        // Row 0 is the offer that runs out first.
        list->SetSel(0, true, true);
        list->EnsureVisible(0);
    }
}

void CTimeLimitBuy::ShowSelected() {
    CWndBase* panel = Control(kPanel);
    if (offers_.empty()) {
        Show(panel, false);
        return;
    }
    auto* list = dynamic_cast<CWndList*>(Control(kList));
    const int row = list ? list->GetSelIndex() : -1;
    const auto* data = row >= 0 ? static_cast<const ::OfferRow*>(list->GetItemData(row)) : nullptr;
    if (!data) return;
    // Stored before the panel is checked, so the selection that DoBuy and RefreshTimeText use is
    // kept even when the panel is missing.
    selected_ = data->id;
    const auto it = offers_.find(selected_);
    if (it == offers_.end()) return;
    const TimeLimitOffer& offer = it->second;
    if (!panel) return;
    panel->Show(true);
    panel->SetIcon(offer.panelPicture, nullptr);
    if (CWndBase* picture = Control(kListPicture)) picture->SetIcon(offer.listPicture, nullptr);
    SetText(Control(kTimeText), LongTime(offer.remaining));
    ShowDigits(kFirstDigitGroup, kFirstDigitIcon, offer.firstValue);
    ShowDigits(kSecondDigitGroup, kSecondDigitIcon, offer.secondValue);
    ShowContents(offer.packageItem);
}

// Shows a number as seven digit pictures with the leading zeros hidden. For 1250 the text is
// "0001250": the first three pictures are hidden and the other four show 1, 2, 5 and 0. A value of
// 0 hides all seven, and -1 shows as 4967295.
void CTimeLimitBuy::ShowDigits(int groupId, int iconBase, int32_t value) {
    CWndBase* group = Control(groupId);
    if (!group) return;
    // Only the last seven digits have pictures; a negative value is taken as its unsigned word.
    const int64_t shown = int64_t(uint32_t(value)) % kDigitModulus;
    // Padding to seven characters ties each character position to a fixed picture control.
    const std::string digits = FormatCheckedString("%07d", int(shown));
    bool leading = true;
    for (int i = 0; i < kDigits && i < int(digits.size()); ++i) {
        const int digit = digits[size_t(i)] - '0';
        if (digit != 0) leading = false;
        CWndBase* picture = ChildOf(group, kFirstDigit + i);
        if (!picture) continue;
        picture->SetIcon(iconBase + digit, nullptr);
        picture->Show(!leading);
    }
}

void CTimeLimitBuy::ShowContents(int32_t packageItem) {
    std::vector<CWndBase*> slots;
    for (int i = 0; i < kSlots; ++i) {
        // Missing controls are stored as null so that the index still matches the drop entry.
        // Hiding every slot first removes what the previous offer left showing.
        slots.push_back(Control(kFirstSlot + i));
        Show(slots.back(), false);
    }
    const ItemDefine* package = datas::GetItemData(packageItem);
    // The package item's param1 is the id of the drop record that lists its contents.
    const DropDefine* drop = package ? datas::GetDropData(package->param1) : nullptr;
    if (!drop) return;
    const int entries = std::clamp(drop->item_count, 0, kSlots);
    for (int i = 0; i < entries; ++i) {
        CWndBase* slot = slots[size_t(i)];
        const ItemDefine* item = datas::GetItemData(drop->item[i]);
        // An entry with an unknown item leaves its slot hidden; later entries do not move up.
        if (!slot || !item) continue;
        slot->Show(true);
        slot->appdata = uint32_t(drop->item[i]);
        CWndBase* picture = ChildOf(slot, kSlotPicture);
        if (picture) picture->SetIcon(int(item->icon), nullptr);
        SetText(picture, FormatCheckedString("%d", drop->count[i]));
        const char* first = item->prefix;
        const char* second = item->name ? item->name : "";
        // A non-empty prefix goes on its own line above the name.
        SetText(ChildOf(slot, kSlotName), first && *first ? FormatCheckedString("%s\n%s", first, second)
                                                            : FormatCheckedString("%s", second));
    }
}

void CTimeLimitBuy::RefreshTimeText() {
    const auto it = offers_.find(selected_);
    if (it != offers_.end()) SetText(Control(kTimeText), LongTime(it->second.remaining));
}

// The icon is visible while the map holds an offer, even one already at 0 that Update has not yet
// erased. With offers of 300 and 90 seconds left, the text is "1m 30s".
void CTimeLimitBuy::RefreshMiniMapIcon() {
    CWndBase* icon = ChildOf(WindowOfGlobal(kMiniMapGlobal), kMiniMapIcon);
    if (!icon) return;
    int64_t shortest = 0;
    for (const auto& [id, offer] : offers_) shortest = shortest == 0 ? offer.remaining : std::min<int64_t>(shortest, offer.remaining);
    icon->Show(!offers_.empty());
    SetText(ChildOf(icon, kMiniMapText), ShortTime(shortest));
}

void CTimeLimitBuy::EnableWindow(bool enable) {
    if (CWndBase* list = Control(kList)) list->Enable(enable);
    if (CWndBase* panel = Control(kPanel)) panel->Enable(enable);
}

// Sends the purchase of the selected offer. Any verification result other than 1 stops it before
// anything is changed.
void CTimeLimitBuy::DoBuy() {
    if (proc_.CheckSafeVerify(kSafeVerifyAction) != 1) return;
    if (pending_ != -1 || selected_ == 0) return;
    const auto it = offers_.find(selected_);
    if (it == offers_.end() || it->second.remaining <= 0) return;
    // Set before sending, so further calls are refused until OnBuyAnswer resets it.
    pending_ = selected_;
    SendNetCommand2(kBuyCommand, uint32_t(selected_), 0);
    EnableWindow(false);
}

// While a purchase waits, the window is closed again instead of being filled, and the waiting text
// appears only if the window exists. With no offers it is closed as well.
void CTimeLimitBuy::OpenWndInitData() {
    if (pending_ != -1) {
        if (Window())
            if (CWndManagerEx* windows = GetLuaWindowManager())
                windows->MessageBox(MsgStringF(kPendingText).c_str(), 0, 0, 0, nullptr);
        GetLua().CallFunction("CloseTimeLimitBuyWnd");
        RefreshMiniMapIcon();
        return;
    }
    if (!offers_.empty()) {
        Refresh();
        return;
    }
    GetLua().CallFunction("CloseTimeLimitBuyWnd");
    RefreshMiniMapIcon();
}

const char* CTimeLimitBuy::RemainingText(int32_t id) {
    const auto it = offers_.find(id);
    // LongTime returns a temporary, so the text is kept in a member to let the returned pointer
    // outlive this call.
    remainingText_ = it == offers_.end() ? std::string() : LongTime(it->second.remaining);
    return remainingText_.c_str();
}
