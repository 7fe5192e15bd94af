// The NPC shop, making and repair area of the game world: the messages that open the shop (52),
// refresh one of its goods (53), open the making window (75), report a making step (76) and the
// end of making (77), and close the repair window (109); the requests of buying from and selling
// to the NPC shop (out-ids 39 and 40) after their confirmation checks, and of making (54, 55).
// The shop and confirmation windows' rows reach the senders as TradeRow lists: the window side
// owns the lists, this area the checks and the requests.
#pragma once
#include <cstdint>
#include <span>

#include "client/stage/net/msg_reader.h"
#include "client/stage/shop/shop_rules.h"
#include "client/ui/wnd/wnd_handle.h"

class CItems;
class CSprite;
class CWndBase;
class CWndList;
class CWndManagerEx;

// The windows and controls of the shop, making and repair.
namespace shop_ui {
// The shop window's goods list, its count field and its scroll bar (a refreshed good starts at
// one).
constexpr int kShopBuyList = 13411, kShopCountField = 13418, kShopCountScroll = 13419;
// The repair window, its list and its money control (whose user value says whether the NPC spoke).
constexpr int kRepairWnd = 2900, kRepairList = 2901, kRepairMoney = 2903;
// The exchange window's list of exchanges (it keeps the chosen counts by exchange key).
constexpr int kExchangeList = 27702;
// The purchase's confirmation window: its money total, weight and list of the chosen goods.
constexpr int kBuyConfirmWnd = 13451, kBuyConfirmList = 13452, kBuyConfirmMoney = 13454, kBuyConfirmWeight = 13455;
// The shop window's sell list (one row an own bag item), its amount field and scroll bar; the
// sale's confirmation window with its money total, weight and list of the chosen items.
constexpr int kShopSellList = 13431, kShopSellAmountField = 13438, kShopSellAmountScroll = 13439;
constexpr int kSellConfirmWnd = 13461, kSellConfirmList = 13462, kSellConfirmMoney = 13464, kSellConfirmWeight = 13465;
// The making window: the control shown in its normal view, the start and all buttons a finished
// run disables, the count field (0 to 65000) with its scroll bar, the queue of orders (each row's
// number: recipe id << 16 | remaining count) and the time text (its user value the seconds left).
constexpr int kMakeWnd = 2800, kMakeShownControl = 2801, kMakeStartButton = 2807, kMakeAllButton = 2809;
constexpr int kMakeCountField = 2819, kMakeCountScroll = 2820, kMakeQueueList = 2831, kMakeTimeText = 2835;
constexpr int kMakeMaxCount = 65000;
// The making timer's period (one second of logic ticks).
constexpr int kMakeTimerTicks = 60;
}  // namespace shop_ui

class ShopArea {
public:
    // What the area reads and does outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual CWndManagerEx* Windows() = 0;
        virtual CSprite* OwnCharacter() = 0;
        // The own bag (its slot 0 holds the money).
        virtual CItems& OwnItems() = 0;
        // The second-password gate: 1 lets the action go on; the window it opens again once the
        // password is accepted.
        virtual int CheckSafeVerify(int actionKind) = 0;
        virtual void SetSafeVerifyWnd(WndHandle window) = 0;
        // The known-recipe set (bits 0 to 4095).
        virtual bool RecipeKnown(uint32_t recipe) = 0;
        // The making flag (set while a making run goes on; the script natives ask it).
        virtual bool& MakingFlag() = 0;
        // The making timer on the proc's game timer: whether it runs, started (60 ticks,
        // repeating while its callback answers 1), removed.
        virtual bool MakeTimerRunning() = 0;
        virtual void StartMakeTimer() = 0;
        virtual void StopMakeTimer() = 0;
    };

    explicit ShopArea(Context& context) : context_(context) {}

    // The message handlers (stage_messages.def, area ShopMake).
    void OnMakeClose(StageMessage message);       // 52: the NPC shop opens
    void OnNpcSaleRefresh(StageMessage message);  // 53
    void OnRepairClose(StageMessage message);     // 109
    void OnRepairOpen(StageMessage message);      // 79
    void OnMakeOpen(StageMessage message);        // 75
    void OnMakeResult(StageMessage message);      // 76
    void OnMakeDone(StageMessage message);        // 77

    // Making: the first queued order's recipe sent (out-id 54), the making timer started unless
    // it runs, the duration shown; false (nothing sent) with an empty queue or no window. The
    // stop (out-id 55) removes the timer.
    bool SendMakeStart();
    bool SendMakeStop();
    // Whether the bag (slots 20 to 169) holds enough of an item for `extra` more and for what
    // the queued orders need of it (true when the need minus the bag is below 1).
    bool CountMakeMaterial(int itemId, int64_t extra);
    // The making timer's callback: the countdown of a control of the making window (its user
    // value the seconds) one second on; 1 while counting, 0 when done or without the control.
    int TickMakeCountdown(int controlId);

    // The purchase's first step from the shop window (gate kind 6): the chosen goods of its list
    // 13411 checked (421, 343, 338, 377 refused), then the confirmation window 13451 under the
    // shop window with the money total, the weight and one row per chosen good, whose limit is
    // its stack limit for stackable goods and 1 otherwise.
    void NpcSaleBuy(WndHandle shopWindow);
    // The purchase's second step from the confirmation window: its list's rows confirmed.
    bool NpcSaleBuyConfirm(WndHandle confirmWindow);
    // The sale's first step (gate kind 7): the chosen own items of the sell list 13431 checked
    // (421, 343 refused), then the confirmation window 13461 with the chosen items (a stackable
    // one keeps its stack's amount as its limit and the price of that amount); the second step
    // from that window's list.
    void NpcSaleSell(WndHandle shopWindow);
    bool NpcSaleSellConfirm(WndHandle confirmWindow);

    // The repair requests: the selected row of the repair window's list (nothing without one), or
    // every item (only while the list has rows). False when nothing was sent.
    bool SendRepairOne();
    bool SendRepairAll();

    // The exchange window's confirmation: one request (out-id 328) for each chosen exchange with
    // a positive count, in key order, then the choice emptied. False when nothing was sent.
    bool SendExchangeConfirm();

    // The confirmations of the NPC shop: the purchase (338, 343 refused) and the sale (766
    // refused), each sending its request for the rows with a positive count; the shop window
    // closes afterwards whatever the outcome. False when nothing was sent.
    bool SendNpcSaleBuyConfirm(std::span<const TradeRow> rows);
    bool SendNpcSaleSellConfirm(std::span<const TradeRow> rows);

private:
    struct FirstStep;
    void NpcSaleFirstStep(WndHandle shopWindow, const FirstStep& step);
    bool HasOwnCharacter() { return context_.OwnCharacter() != nullptr; }
    uint32_t OwnMoney();
    // A confirmation of the NPC shop: the check of the money total, the request when it passes,
    // the shop window closed in every case.
    bool ConfirmNpcSale(std::span<const TradeRow> rows, int (*check)(uint64_t total, uint32_t money),
                        bool (*send)(std::span<const TradeRow> rows));
    // The window a Lua global names (null when it names none) and its child of a definition.
    CWndBase* WindowOfGlobal(const char* global);
    // Destroys the window a Lua global names; the global becomes 0 (also when it named none).
    void CloseWindowOfGlobal(const char* global);
    // The repair window's list (null while WND_REPAIR is closed).
    CWndList* RepairList();
    // The making window's queue (null while WND_MAKE is closed).
    CWndList* MakeQueue();

    Context& context_;
};

// The requests of the shop's and the stall's lists: only rows with a positive count are sent, n
// counts them. False when nothing was handed on (a request too long for one message).
// Out-id 39 {n, n x {item id, count}}.
bool SendNpcSaleBuyRequest(std::span<const TradeRow> rows);
// Out-id 40 {n, n x {serial low, serial high, count}}.
bool SendNpcSaleSellRequest(std::span<const TradeRow> rows);
