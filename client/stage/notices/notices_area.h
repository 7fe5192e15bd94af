// The notices area of the game world: the server's words to the player (system texts, result
// lines, notice boxes above the own character, the NPC talk window, the banner text, the server's
// option values) and the second password: the gate that protected actions pass, the server's
// answer that resumes or refuses the waiting action, the lockout and the password requests.
#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "client/stage/net/msg_reader.h"
#include "client/stage/notices/keypad_pictures.h"
#include "client/ui/wnd/wnd_handle.h"
#include "client/world/objects/sprite.h"

class CSprite;
class CWndManagerEx;

// The second-password gate's answers.
namespace safe_verify {
constexpr int kAsked = 0, kLetThrough = 1, kResent = 2, kRefused = 3;
// The protected actions that wait for the password's answer.
constexpr int kSaleInterface = 1, kTradeInvite = 2, kShowWindow = 3, kDestroyItem = 4, kMallBuy = 5, kNpcSaleBuy = 6,
              kNpcSaleSell = 7, kSaleTradeBuy = 8, kSaleTradeSell = 9, kOpenBank = 10, kMallGive = 11,
              kRobotWindow = 12, kWordBuy = 13, kNothing = 14, kGuildWar = 15;
// The pending action given up by the player.
constexpr int kPendingAction = -1;
// The second-password window's definition that only shows a hint when asked again.
constexpr int kSafeVerifyWndDef = 23900;
// The password button of the system window (created while a password is set).
constexpr int kSystemWnd = 12002, kPasswordButton = 12249;
}  // namespace safe_verify

class NoticesArea {
public:
    // What the notices area reads and does outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual CWndManagerEx* Windows() = 0;
        virtual CSprite* OwnCharacter() = 0;
        // The account's second-password byte (set by the own character's message too).
        virtual uint8_t& SafeVerifySetFlag() = 0;
        // The talk-text table's key of a slot 1 to 9 is the slot - 1.
        virtual void SetTalkText(int key, const char* text) = 0;
        virtual void SetNoticeValue(uint32_t value) = 0;
        virtual void SetServerOption(int value) = 0;
        // Removes the auto-fight check's timer when it runs.
        virtual void StopAutoFightCheck() = 0;
        virtual void DetachAllObjectWnds() = 0;
        virtual void DetachObjectWnd(int slot, ObjectHandle object) = 0;
        virtual int32_t AttachWndToObject(int slot, ObjectHandle object, WndHandle window, int32_t offsetX,
                                          int32_t offsetY, int32_t lifetime, int32_t extra, bool replace) = 0;
        // The window a protected action remembered (the proc's; 0: none) and the window hidden
        // while the password is asked.
        virtual WndHandle SafeVerifyWnd() = 0;
        virtual void SetPasswordHiddenWnd(WndHandle window) = 0;
        // The actions of the waiting kinds, carried out by their areas.
        virtual void ResumeTradeInvite() = 0;
        virtual void SendTradeClose() = 0;
        virtual void OpenBankVerified() = 0;
        virtual void ClearBankOpen() = 0;
        virtual void NpcSaleBuy(WndHandle window) = 0;
        virtual void NpcSaleSell(WndHandle window) = 0;
        virtual void SaleTradeBuy() = 0;
        virtual void SaleTradeSell() = 0;
        virtual void OpenWordBuyConfirm() = 0;
        virtual void ResumeGuildWarAction() = 0;
    };

    explicit NoticesArea(Context& context) : context_(context) {}

    // The message handlers (stage_messages.def, area Notices).
    void OnTextIdIgnored(StageMessage message);
    void OnSystemMessage(StageMessage message);
    void OnNpcTalk(StageMessage message);
    void OnActionResult(StageMessage message);
    void OnSafeVerifyResult(StageMessage message);
    void OnSafeVerifyPictures(StageMessage message);
    void OnCaptcha(StageMessage message);
    void OnNoticeBox(StageMessage message);
    void OnNoticeWatchSet(StageMessage message);
    void OnNoticeBox2(StageMessage message);
    void OnNoticeWatchOn(StageMessage message);
    void OnNoticeWatchOff(StageMessage message);
    void OnAutoFightCheckStop(StageMessage message);
    void OnNoop(StageMessage message);
    void OnServerText(StageMessage message);
    void OnServerOption(StageMessage message);
    void OnToggleOption(StageMessage message);

    // The gate before a protected action: 1 it may go on (no password, or accepted), 3 refused
    // (a lockout runs, or the password window is already open), 2 the kept password was sent
    // again and the action waits, 0 the password window was opened and the action waits.
    int CheckSafeVerify(int action);
    // The waiting action once the server accepted the password, and the one given up.
    void ResumeVerifiedAction(int action);
    void CancelVerifiedAction(int action);
    void CancelPendingVerifiedAction();
    // The change window: "CreateSafeVerifyChangeWnd" while a password is set, else
    // "CreateSafeVerifyChangeWnd2".
    void OpenSafeVerifyChange();

    // The password requests. A text that is empty, longer than 33 characters or holds a non-digit
    // sends nothing (false). Entering keeps the digits for this run and sends them (out-id 73).
    bool EnterSafeVerify(const char* text);
    bool SendSafeVerify();
    bool SendSafeVerifyDelete(const char* text);
    // Out-id 70 (no password set: the first text's digest and the new digits) or 71 (the old and
    // the new digits).
    bool SendSafeVerifyChange(const char* first, const char* second);

    bool IsSafeVerifySet() { return context_.SafeVerifySetFlag() != 0; }
    // The keypad's pictures by index 0 to 9 (null before message 100 brought all ten).
    bool HasSafeVerifyPictures() const { return keypad_.Ready(); }
    ShapeHandle* GetSafeVerifyPicture(int index) { return keypad_.Picture(index); }
    void ClearSafeVerifyPictures() { keypad_.Clear(); }
    bool Verified() const { return verified_; }
    int PendingAction() const { return pendingAction_; }
    // The lockout's seconds left at the wall clock's present time (0: none).
    int64_t LockoutLeft() const;
    bool Code355Flag() const { return code355_; }
    void ClearCode355Flag() { code355_ = false; }
    uint32_t TalkId() const { return talkId_; }
    // The message window's current message id (the dice round of the mini-game area sets it).
    void SetTalkId(uint32_t id) { talkId_ = id; }
    // Message 108 stops the auto-fight check for the rest of the program run: the flag outlives
    // the stage proc (a later world entry keeps it). Set lets a test start from a fresh run.
    static bool AutoFightCheckStopped() { return autoFightCheckStopped_; }
    static void SetAutoFightCheckStopped(bool stopped) { autoFightCheckStopped_ = stopped; }
    uint8_t ToggledOption() const { return toggledOption_; }
    // A map change to another server forgets the proc's verified flag.
    void ForgetVerified() { verified_ = false; }

private:
    void AskPassword();
    void StartLockout(int64_t seconds);

    Context& context_;
    bool verified_ = false;
    int pendingAction_ = 0;
    int64_t lockoutSeconds_ = 0, lockoutStart_ = 0;
    bool code355_ = false;
    uint32_t talkId_ = 0;
    static inline bool autoFightCheckStopped_ = false;
    // The option byte that message 382 flips.
    uint8_t toggledOption_ = 0;
    KeypadPictures keypad_;
};
