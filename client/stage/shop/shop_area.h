// The NPC shop, making and repair area of the game world: the messages that open the shop (52),
// refresh one of its goods (53) and close the repair window (109), and the requests of buying
// from and selling to the NPC shop (out-ids 39 and 40) after their confirmation checks. The shop
// and confirmation windows' rows reach the senders as TradeRow lists: the window side owns the
// lists, this area the checks and the requests.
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
// The purchase's confirmation window: its money total, weight and list of the chosen goods.
// The repair window's list.
constexpr int kRepairList = 2901;
constexpr int kBuyConfirmWnd = 13451, kBuyConfirmList = 13452, kBuyConfirmMoney = 13454, kBuyConfirmWeight = 13455;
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
    };

    explicit ShopArea(Context& context) : context_(context) {}

    // The message handlers (stage_messages.def, area ShopMake).
    void OnMakeClose(StageMessage message);       // 52: the NPC shop opens
    void OnNpcSaleRefresh(StageMessage message);  // 53
    void OnRepairClose(StageMessage message);     // 109

    // The purchase's first step from the shop window (gate kind 6): the chosen goods of its list
    // 13411 checked (421, 343, 338, 377 refused), then the confirmation window 13451 under the
    // shop window with the money total, the weight and one row per chosen good, whose limit is
    // its stack limit for stackable goods and 1 otherwise.
    void NpcSaleBuy(WndHandle shopWindow);
    // The purchase's second step from the confirmation window: its list's rows confirmed.
    bool NpcSaleBuyConfirm(WndHandle confirmWindow);

    // The repair requests: the selected row of the repair window's list (nothing without one), or
    // every item (only while the list has rows). False when nothing was sent.
    bool SendRepairOne();
    bool SendRepairAll();

    // The confirmations of the NPC shop: the purchase (338, 343 refused) and the sale (766
    // refused), each sending its request for the rows with a positive count; the shop window
    // closes afterwards whatever the outcome. False when nothing was sent.
    bool SendNpcSaleBuyConfirm(std::span<const TradeRow> rows);
    bool SendNpcSaleSellConfirm(std::span<const TradeRow> rows);

private:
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

    Context& context_;
};

// The requests of the shop's and the stall's lists: only rows with a positive count are sent, n
// counts them. False when nothing was handed on (a request too long for one message).
// Out-id 39 {n, n x {item id, count}}.
bool SendNpcSaleBuyRequest(std::span<const TradeRow> rows);
// Out-id 40 {n, n x {serial low, serial high, count}}.
bool SendNpcSaleSellRequest(std::span<const TradeRow> rows);
