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

class CSprite;
class CWndBase;
class CWndManagerEx;

// The windows and controls of the shop, making and repair.
namespace shop_ui {
// The shop window's count field and its scroll bar (a refreshed good starts at one).
constexpr int kShopCountField = 13418, kShopCountScroll = 13419;
}  // namespace shop_ui

class ShopArea {
public:
    // What the area reads and does outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual CWndManagerEx* Windows() = 0;
        virtual CSprite* OwnCharacter() = 0;
    };

    explicit ShopArea(Context& context) : context_(context) {}

    // The message handlers (stage_messages.def, area ShopMake).
    void OnMakeClose(StageMessage message);       // 52: the NPC shop opens
    void OnNpcSaleRefresh(StageMessage message);  // 53
    void OnRepairClose(StageMessage message);     // 109

    // The confirmations of the NPC shop: the purchase (338, 343 refused) and the sale (766
    // refused), each sending its request for the rows with a positive count; the shop window
    // closes afterwards whatever the outcome. False when nothing was sent.
    bool SendNpcSaleBuyConfirm(std::span<const TradeRow> rows);
    bool SendNpcSaleSellConfirm(std::span<const TradeRow> rows);

private:
    bool HasOwnCharacter() { return context_.OwnCharacter() != nullptr; }
    uint32_t OwnMoney();
    // The window a Lua global names (null when it names none) and its child of a definition.
    CWndBase* WindowOfGlobal(const char* global);
    // Destroys the window a Lua global names; the global becomes 0 (also when it named none).
    void CloseWindowOfGlobal(const char* global);

    Context& context_;
};

// The requests of the shop's and the stall's lists: only rows with a positive count are sent, n
// counts them. False when nothing was handed on (a request too long for one message).
// Out-id 39 {n, n x {item id, count}}.
bool SendNpcSaleBuyRequest(std::span<const TradeRow> rows);
// Out-id 40 {n, n x {serial low, serial high, count}}.
bool SendNpcSaleSellRequest(std::span<const TradeRow> rows);
