// The time-limited offers: item packages the server offers for a limited time. The record keeps
// them with their remaining seconds, counts them down once a second, drops those that ran out,
// shows the shortest time on the mini map and drives the offer window ("WND_TIME_LIMIT_BUY": a
// list of the offers and a panel with the selected one). One purchase may wait for its answer.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "client/stage/net/time_limit_buy_messages.h"

class CStageProc;
class CWndBase;

class CTimeLimitBuy {
public:
    // Controls of "WND_TIME_LIMIT_BUY".
    static constexpr int kList = 16131, kPanel = 16133, kListPicture = 16134, kTimeText = 16135;
    static constexpr int kDestroyedControl = 16153;
    static constexpr int kFirstDigitGroup = 16151, kSecondDigitGroup = 16152, kFirstDigit = 16157, kDigits = 7;
    static constexpr int kFirstDigitIcon = 16170, kSecondDigitIcon = 16180;
    static constexpr int kFirstSlot = 16140, kSlots = 8, kSlotPicture = 16138, kSlotName = 16139;
    // Controls of "WND_MINIMAP".
    static constexpr int kMiniMapIcon = 16164, kMiniMapText = 16165;
    // The purchase: the second-password action, the request's command, the text shown while one
    // waits.
    static constexpr int kSafeVerifyAction = 16, kBuyCommand = 80, kPendingText = 803;

    explicit CTimeLimitBuy(CStageProc& proc) : proc_(proc) {}
    CTimeLimitBuy(const CTimeLimitBuy&) = delete;
    CTimeLimitBuy& operator=(const CTimeLimitBuy&) = delete;

    // 430: every offer replaced, then Refresh.
    void ReplaceOffers(std::span<const TimeLimitOffer> offers);
    // 431: inserted or replaced by id, then Refresh.
    void SetOffer(const TimeLimitOffer& offer);
    // 432: the offer's remaining seconds become 0 (it goes at the next second).
    void CloseOffer(int32_t id);
    // 433: the offer closed, the purchase no longer pending, the text shown in a box when its id
    // is above 0, the list and the panel enabled again, Refresh.
    void OnBuyAnswer(int32_t id, int32_t textId);
    // Once per in-game tick.
    void Update();
    void Refresh();
    // The selected row's offer in the panel (game.TimeLimitBuyOnClickListBtn).
    void ShowSelected();
    // game.TimeLimitBuyDoBuy.
    void DoBuy();
    // game.TimeLimitBuyOpenWndInitData.
    void OpenWndInitData();
    void RefreshMiniMapIcon();
    void RefreshTimeText();

    // The remaining time of an offer in the long form ("" for an unknown offer); valid until the
    // next call.
    const char* RemainingText(int32_t id);

    // "0s" for 0 or less; otherwise every unit from the largest non-zero one down to the
    // seconds ("3m 4s"), or only the two largest from the first non-zero one ("1d 1h").
    static std::string LongTime(int64_t seconds);
    static std::string ShortTime(int64_t seconds);
    // The last clock second of the countdown, shared by the process (0 while nothing counts).
    static uint32_t& LastClockSecond();

    const std::map<int32_t, TimeLimitOffer>& offers() const { return offers_; }
    int32_t selectedId() const { return selected_; }
    int32_t pendingId() const { return pending_; }

private:
    CWndBase* Window() const;
    CWndBase* Control(int id) const;
    void RefillList();
    void ShowDigits(int groupId, int iconBase, int32_t value);
    void ShowContents(int32_t packageItem);
    void EnableWindow(bool enable);

    CStageProc& proc_;
    std::map<int32_t, TimeLimitOffer> offers_;
    int32_t selected_ = 0;
    int32_t pending_ = -1;
    std::string remainingText_;
};
