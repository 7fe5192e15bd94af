// The player trade of the game world: the messages of another player's request, the trade
// window's opening, items, money, locks and end (57, 58, 68 to 73), and the requests of the own
// side (invite, accept, refuse, offer an item or money, lock, conclude, cancel: out-ids 43, 44
// and 48 to 53) with the checks made before each. The items of both offers live in the trade
// record of the progression records, reached through the stage's feature rows.
#pragma once
#include <cstdint>
#include <string>

#include "client/stage/net/msg_reader.h"
#include "client/ui/wnd/wnd_handle.h"
#include "client/world/objects/sprite.h"

class CSprite;
class CItems;
class CWndBase;
class CWndManagerEx;
class IProgressionRecords;
class ISocialRecords;

// The window definitions and controls of the trade.
namespace trade_ui {
constexpr int kTradeWnd = 3061, kRequestWnd = 3074;
constexpr int kPartnerName = 3062, kPartnerMoney = 3064, kOwnName = 3066, kConcludeControl = 3069,
              kPartnerLock = 3070, kOwnLock = 3071, kFinalConfirm = 3073;
constexpr int kPartnerFirstSlot = 3755, kOwnFirstSlot = 3763;
constexpr int kRequestText = 3075, kRequestData = 3076;
// The bag window's control that stays disabled while a trade window is open.
constexpr int kBagTradeControl = 3039;
// The drop filter of the own item buttons: item drags of the bag.
constexpr int32_t kOwnSlotDropKind = 1;
constexpr uint32_t kOwnSlotDropSet = 0x80000000u;
// Where the trade window opens when no saved position is known.
constexpr int kDefaultX = 100, kDefaultY = 100;
}  // namespace trade_ui

// An amount of money as the trade window shows it: the colour code of its size, then the amount
// in full (unsigned).
std::string FormatTradeMoney(uint32_t amount);

class TradeArea {
public:
    // What the trade area reads and does outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual CWndManagerEx* Windows() = 0;
        virtual uint32_t OwnId() = 0;
        virtual const char* OwnName() = 0;
        virtual CSprite* OwnCharacter() = 0;
        virtual CItems& OwnItems() = 0;
        virtual IProgressionRecords& Progression() = 0;
        virtual ISocialRecords& Social() = 0;
        // The second-password gate: 1 lets the action go on, 3 is the lockout; the window it shows
        // again once the password is accepted (a trade request's window).
        virtual int CheckSafeVerify(int actionKind) = 0;
        virtual void SetSafeVerifyWnd(WndHandle window) = 0;
        // A bag slot the bag offers now (false with its refusal shown).
        virtual bool CheckBagSlotUsable(int slot) = 0;
        virtual WndHandle GetObjectAttachedWnd(int slot, ObjectHandle object) = 0;
        virtual void DetachObjectWnd(int slot, ObjectHandle object) = 0;
        virtual int32_t AttachWndToObject(int slot, ObjectHandle object, WndHandle window, int32_t offsetX,
                                          int32_t offsetY, int32_t lifetime, int32_t extra, bool replace) = 0;
    };

    explicit TradeArea(Context& context) : context_(context) {}

    // The message handlers (stage_messages.def, area Trade).
    void OnTradeRequest(StageMessage message);
    void OnTradeOpen(StageMessage message);
    void OnTradeDone(StageMessage message);
    void OnTradeLocked(StageMessage message);
    void OnTradeItem(StageMessage message);
    void OnTradeMoney(StageMessage message);
    void OnTradeClose(StageMessage message);
    void OnTradeResult(StageMessage message);

    // The requests, each after its checks.
    void SendTradeInvite(uint32_t characterId);
    // The invitation's control that keeps the inviter's id as its user value.
    void SendTradeInviteOk(WndHandle invitation);
    void SendTradeReject(WndHandle invitation);
    // The own item in the bag slot into the trade slot of the control it was dropped on.
    void SendTradeDrop(int targetControl, int bagSlot);
    void SendTradeMoney(uint32_t amount);
    void SendTradeSetOk();
    void SendTradeTrade();
    void SendTradeClose();

    // A map change or leaving the world: the trade window and the request go, the bag's control
    // is enabled again and both sides of the trade record are emptied.
    void EndTrade();

    // The character the player last tried to invite (0: none).
    uint32_t PendingTarget() const { return pendingTarget_; }
    // The request window made by the last request (0: none).
    WndHandle RequestWindow() const { return requestWnd_; }

private:
    bool HasOwnCharacter() { return context_.OwnCharacter() != nullptr; }
    // The trade window named by WND_TRADE and one of its controls (null when absent).
    CWndBase* TradeWindow();
    CWndBase* TradeControl(int defId);
    // Destroys the trade window (WND_TRADE becomes 0) and enables the bag's control.
    void CloseTradeWindow();
    void EnableBagControl(bool enable);
    // The inviter's id kept by the invitation's control (false without the own character or the
    // control); the invitation taken from the own character once it is answered.
    bool InviterOf(WndHandle invitation, uint32_t* inviter);
    void DetachInvitation();

    Context& context_;
    uint32_t pendingTarget_ = 0;
    WndHandle requestWnd_ = 0;
};
