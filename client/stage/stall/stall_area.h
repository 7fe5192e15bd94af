// The player stall area of the game world: the own stall's content as the server confirms it
// (48) with the sign above the own character, its closing (49), the sales and purchases of the
// own stall (51, 74), another player's stall in the stall-trade window (50), and the requests that open and close the own stall (out-ids 34, 35),
// ask to look at another player's stall (36) and buy from it or sell into its buy list (37, 38). The stall's rows are the social records' (the
// stall list), reached through the feature rows.
#pragma once
#include <cstdint>
#include <vector>

#include "client/stage/net/msg_reader.h"
#include "client/stage/shop/shop_rules.h"
#include "client/ui/wnd/wnd_bound_value.h"
#include "client/ui/wnd/wnd_handle.h"

class CItems;
class CSprite;
class CStage;
class CWndBase;
class CWndManagerEx;
class IProgressionRecords;
class ISocialRecords;
struct StallItemListRecord;
struct SaleTradeOpenRecord;

namespace stall_ui {
// The sign window by stall licence level 1 to 6 (any other level: kDefaultSign); its control
// definition + 1 shows the stall message and definition + 2 is disabled.
constexpr int kDefaultSign = 3648;
int SignWindowOfLevel(int level);
// The head slot of the sign above the own character.
constexpr int kSignSlot = 4;
// The own stall's setup window's lists (sell, buy) and controls.
constexpr int kSetupSellList = 3082, kSetupBuyList = 3089;
constexpr int kSetupSellButton = 3100, kSetupBuyButton = 3775, kSetupOpenButton = 3086, kSetupStartButton = 3087,
              kSetupCloseButton = 3088;
// The stall message's length.
constexpr int kStallMessageBytes = 96;
// A cell whose flags hold this bit takes no stall.
constexpr int kNoStallCellFlag = 0x10;
// The stall-trade window (WND_SALE_TRADE): its sell list with its details button, scroll icon and
// scroll bar, its buy list likewise, and the own money.
constexpr int kTradeSellList = 13561, kTradeSellButton = 13568, kTradeSellScrollIcon = 13554,
              kTradeSellScroll = 13562;
constexpr int kTradeBuyList = 13571, kTradeBuyButton = 13579, kTradeBuyScrollIcon = 13555, kTradeBuyScroll = 13572;
constexpr int kTradeMoney = 13566;
// The confirmations of buying from the stall (13591) and selling into its buy list (13601): the
// money total, the weight and the list of the chosen rows.
constexpr int kTradeBuyConfirmWnd = 13591, kTradeBuyConfirmMoney = 13594, kTradeBuyConfirmWeight = 13595,
              kTradeBuyConfirmList = 13592;
constexpr int kTradeSellConfirmWnd = 13601, kTradeSellConfirmMoney = 13604, kTradeSellConfirmWeight = 13605,
              kTradeSellConfirmList = 13602;
// The viewed stall's items take the container's slots from this one on; the container holds the
// slots up to the last bag slot, so a stall never shows more items than a bag holds.
constexpr int kViewedStallFirstSlot = 21;
constexpr int kViewedStallSlots = 170;
// A list with more rows than this shows its scroll bar.
constexpr int kTradeRowsWithoutScroll = 5;
}  // namespace stall_ui

class StallArea {
public:
    class Context {
    public:
        virtual ~Context() = default;
        virtual CWndManagerEx* Windows() = 0;
        virtual CSprite* OwnCharacter() = 0;
        virtual CItems& OwnItems() = 0;
        virtual uint32_t OwnId() = 0;
        virtual const char* OwnName() = 0;
        virtual ISocialRecords& Social() = 0;
        virtual IProgressionRecords& Progression() = 0;
        virtual int StallLicenceLevel() = 0;
        virtual int OwnServerNumber() = 0;
        virtual bool OwnCell(uint32_t* mapId, int* column, int* row) = 0;
        virtual const CStage* CurrentStage() = 0;
        virtual int32_t AttachWndToObject(int slot, uint32_t object, WndHandle window, int32_t offsetX,
                                          int32_t offsetY, int32_t lifetime, int32_t extra, bool replace) = 0;
        virtual void DetachObjectWnd(int slot, uint32_t object) = 0;
        // The container of the viewed stall's items and the own money as the windows show it.
        virtual CItems& ViewedStallItems() = 0;
        virtual const int32_t* OwnMoneyMirror() = 0;
        // The second-password gate: 1 lets the action go on.
        virtual int CheckSafeVerify(int actionKind) = 0;
    };

    explicit StallArea(Context& context) : context_(context) {}
    ~StallArea();

    // The message handlers (stage_messages.def, area Stall).
    void OnStallItemList(StageMessage message);    // 48
    void OnSaleTradeOpen(StageMessage message);    // 50
    void OnStallClose(StageMessage message);       // 49
    void OnStallSellUpdate(StageMessage message);  // 51
    void OnStallBuyUpdate(StageMessage message);   // 74

    // Opens the own stall (out-id 34) with the stall list's rows and message; refused with a
    // system line while dealing at another stall (896), on a cell without stalls (745) or when
    // the buy rows need more money than the bag holds (396). False when nothing was sent.
    bool SendSaleStartOk();
    // Closes the own stall (out-id 35) while it is open.
    bool SendSaleCloseOk();
    // Asks to look at another player's stall (out-id 36): the owner is remembered as pending.
    bool SendSaleTradeWnd(uint32_t ownerId);
    void ClearPendingSale() {
        pendingOwner = 0;
        viewPending = false;
    }
    void SetSaleAutoAdd() { autoAdd = true; }

    // The first steps at another player's stall: buying (gate kind 8) the chosen rows of the
    // stall-trade window's sell list (421, 343, 338, 377 refused), selling (gate kind 9) the
    // chosen rows of its buy list (421, 343 refused); then the confirmation window under
    // WND_SALE_TRADE with the money total, the weight and the chosen rows (limit 1, a stackable
    // good's row keeping its limit when bought and taking its stack limit when sold).
    void SaleTradeBuy();
    void SaleTradeSell();
    // The confirmations: out-id 37 {owner, n, n x {serial low, serial high, count}} (338 or 343
    // refused) and out-id 38 {owner, n, n x {item id, amount}} (766 or 343 refused; a stackable
    // good's amount is its limit; a row whose item the bag no longer holds is left out). Only rows
    // with a positive amount go; the stall-trade flag is cleared and WND_SALE_TRADE closed in
    // every case. False when nothing was sent.
    bool SendSaleTradeBuyConfirm(WndHandle confirmWindow);
    bool SendSaleTradeSellConfirm(WndHandle confirmWindow);

    // Set while the player deals at another player's stall (game.salesettrade).
    bool stallTrade = false;
    // The owner asked about with out-id 36 and whether its stall is awaited.
    uint32_t pendingOwner = 0;
    bool viewPending = false;
    bool autoAdd = false;
    // Set while the stall-trade window shows a stall; the viewed stall's owner.
    bool viewingStall = false;
    uint32_t viewedStallId = 0;

private:
    // A sale (sell) or purchase of the own stall: the row of the stall list, then the setup
    // window's rows.
    void LowerStallRow(StageMessage message, bool sell);
    void StallLine(int textId);
    void ApplyStallItemList(StageMessage message, const StallItemListRecord& m);
    void ShowSaleTrade(const SaleTradeOpenRecord& m);
    void SaleTradeFirstStep(bool buying);
    // WND_SALE_TRADE (null while it names no window).
    CWndBase* SaleTradeWindow();
    // What a confirmation window of the stall-trade window confirms: the rows of its list, and
    // the stall's owner while the stall-trade window is open. False without the own character or
    // the confirmation window.
    struct ConfirmedTrade {
        std::vector<TradeRow> rows;
        bool tradeOpen = false;
        uint32_t owner = 0;
    };
    bool ReadTradeConfirm(WndHandle confirmWindow, int listControl, ConfirmedTrade* out);
    void EndSaleTrade();

    Context& context_;
    // The own money that the stall-trade window's money control reads (its script reference is
    // issued on the first stall shown).
    WndBoundNumber moneyBinding_;
    uint32_t moneyToken_ = 0;
};
