// The windows that follow map objects (name plates, HP bars, invitation bubbles, crown plates,
// title windows) and the target window with its HP bar, which a poll of the server keeps
// current. The windows hang in the stage's attachment table (client/stage/attached_wnds.h); the
// live numbers their bars follow are records kept here, copied from the stage each tick, so no
// control follows an address inside the stage or the party list.
#pragma once
#include <cstdint>
#include <map>

#include "client/ui/wnd/wnd_bound_value.h"
#include "client/ui/wnd/wnd_handle.h"

class CCharObject;
class CSprite;
class CStageProc;
class CWndBase;
class CWndManagerEx;

class HeadPlates {
public:
    // The target window's poll: every 90 ticks.
    static constexpr int kPollTicks = 90;
    // The generic command that asks the server for a target's HP percent.
    static constexpr int kTargetHpCommand = 12;
    // The hover plate opens on the 10th frame the cursor rests on one object.
    static constexpr int kHoverFrames = 10;
    // A guild invitation's bubble closes after this many ticks.
    static constexpr int32_t kGuildInviteLifetime = 1800;

    HeadPlates() = default;
    ~HeadPlates() = default;
    HeadPlates(const HeadPlates&) = delete;
    HeadPlates& operator=(const HeadPlates&) = delete;

    // The target window (509 for a monster, 947 for a player) for an object the own character
    // is an enemy of; 0 (or an object without that relation) closes it and forgets the target.
    // A new monster target starts its HP at 0, asks the server with command 12 and starts the
    // poll.
    void UpdateNpcInfoWnd(unsigned target);
    // The poll: a target that no longer resolves closes the window and ends the poll (0);
    // otherwise an NPC with HP above 0 is asked again. Non-zero keeps the poll running.
    int OnTargetPollTimer();
    // The target window's object (0: none or the window is gone).
    unsigned NpcInfoTarget();
    int32_t TargetHpPercent() const { return targetHp_; }

    // One in-game tick: the bars' numbers copied from the stage, then the poll's count.
    void Step();

    // The object under the cursor this frame (0: none): its plate after 10 frames of rest.
    void UpdateHoverPlate(unsigned object);
    // The plates of each object class.
    void ShowPlayerPlate(unsigned player, bool hover);
    void ShowNpcPlate(unsigned npc, bool keep);
    void SetPlateStars(CWndBase* plate, const CCharObject& npc);
    void ShowTotemPlate(unsigned object);
    // Whether the last totem plate still exists (a totem's update refreshes it only then).
    bool HasTotemPlate();
    void ShowStaticObjectPlate(unsigned object);
    void ShowTitledCharPlate(unsigned object);
    void ShowObjectIdPlate(unsigned object);
    void ShowObjectIdPlates(bool show);
    // A player's plate shown again when it has one (its values changed).
    void RefreshPlayerPlate(unsigned player);

    // The HP bars over the own character and the party members (made or removed), and one bar.
    void ShowPartyHpBars(bool show);
    void CreateHpBarWnd(unsigned object, uint32_t serverId, bool own);

    // The invitation bubbles over the own character.
    void ShowPartyInviteBubble(const char* name, int kind, int32_t lifetime);
    void ShowGuildInviteBubble(int a, int b, int32_t lifetime);
    void ShowGuildInviteBubble(const char* text, int32_t lifetime);
    void ShowMiniGameInviteBubble(const char* name, int gameKind, int32_t lifetime);

    // The crown plates: another character's (slot 7; withNamePlate: placed over a name plate in
    // any case) and the own character's (slot 8).
    void AttachCrownPlate(unsigned character, bool withNamePlate);
    void AttachOwnCrownPlate();
    // A title window over an object (slot 4) by kind, with the text after the word filter.
    void AttachTitleWndToObject(unsigned object, int kind, const char* text);
    // Another player clicked: the system cursor onto it (moveCursor), then its chat options.
    void OpenChatOptionForChar(unsigned character, bool moveCursor);

    // Every bound record revoked and the per-proc state forgotten (the proc goes).
    void Release();

private:
    struct HpBarValues {
        int32_t zero = 0, current = 0, maximum = 1;
        WndBoundNumber zeroBound = WndBoundNumber::Of(&zero);
        WndBoundNumber currentBound = WndBoundNumber::Of(&current);
        WndBoundNumber maximumBound = WndBoundNumber::Of(&maximum);
        bool own = false;
    };
    // The proc, its windows and its objects; null while any is missing.
    static CStageProc* Proc();
    static CWndManagerEx* Windows();
    static CSprite* ObjectOf(unsigned handle);
    // A plate made from its definition (with the proc's window notify object unless bubble).
    CWndBase* MakePlate(int definition, bool bubble);
    // Attaches the plate, or destroys it when that fails; the plate's handle (0 when it went).
    WndHandle AttachPlate(int slot, unsigned object, CWndBase* plate, int32_t offsetX, int32_t offsetY,
                          int32_t lifetime);
    void CloseTargetWnd();
    void CopyBoundValues();
    void ShowInviteBubble(int definition, int textControl, const char* text, int32_t lifetime);

    // The target window and its values.
    WndHandle targetWnd_ = 0;
    uint32_t targetServerId_ = 0;
    int32_t targetHp_ = 0;
    WndBoundNumber targetHpBound_ = WndBoundNumber::Of(&targetHp_);
    int32_t hundred_ = 100, zero_ = 0;
    WndBoundNumber hundredBound_ = WndBoundNumber::Of(&hundred_), zeroBound_ = WndBoundNumber::Of(&zero_);
    bool polling_ = false;
    int pollCount_ = 0;
    // The hover rest: the object of the last frames, their count, the last object plated.
    unsigned hoverObject_ = 0;
    int hoverFrames_ = 0;
    unsigned lastPlated_ = 0;
    // The totem plate and its live HP.
    WndHandle totemPlate_ = 0;
    int32_t totemHp_ = 0;
    WndBoundNumber totemHpBound_ = WndBoundNumber::Of(&totemHp_);
    // The HP bars' numbers by the bar's object server id.
    std::map<uint32_t, HpBarValues> hpBars_;
};
