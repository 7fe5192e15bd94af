// The mini-game area of the game world: the offers of other players (message 31 step 0) with
// their bubble above the own character, the running game's start, state and end (steps 3 and
// 4, the other steps handed to the game), the NPC-kill counter (308) and the dice round in the
// message window (339), and the mini-game commands sent with the kept offer. The running game
// itself belongs to the progression records, reached through the stage's feature rows.
#pragma once
#include <array>
#include <cstdint>

#include "client/stage/net/msg_reader.h"
#include "client/ui/wnd/wnd_handle.h"
#include "client/world/objects/sprite.h"

class CSprite;
class CWndManagerEx;
class IProgressionRecords;

// The NPC-kill counter's pictures: the window's digit controls and the icon each shows (the
// count's ones, tens and hundreds as icons 12900 + digit in 12905, 12904 and 12903; the target's
// as icons 12754 + digit in 12908, 12907 and 12906).
struct NpcKillPicture {
    int control;
    int icon;
};
std::array<NpcKillPicture, 6> NpcKillCounterPictures(uint32_t target, uint32_t count);

// The game menu of the friend window (list 12233 of WND_FRIEND): its four rows stand for the game
// kinds 1, 3, 2 and 4 in row order; a row's data is the game parameter (0 to 3) of the items that
// unlock it.
inline constexpr int kGameMenuList = 12233;
inline constexpr std::array<int, 4> kGameMenuKinds = {1, 3, 2, 4};

class MiniGameArea {
public:
    // What the mini-game area reads and does outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual CWndManagerEx* Windows() = 0;
        virtual CSprite* OwnCharacter() = 0;
        virtual int32_t AttachWndToObject(int slot, ObjectHandle object, WndHandle window, int32_t offsetX,
                                          int32_t offsetY, int32_t lifetime, int32_t extra, bool replace) = 0;
        virtual IProgressionRecords& Progression() = 0;
        // The conversation texts of the message window and its current message id.
        virtual void SetTalkText(int key, const char* text) = 0;
        virtual void SetTalkId(uint32_t id) = 0;
    };

    explicit MiniGameArea(Context& context) : context_(context) {}

    // The message handlers (stage_messages.def, area MiniGame).
    void OnMiniGame(StageMessage message);
    void OnNpcKillGame(StageMessage message);
    void OnDiceGame(StageMessage message);

    // The requests: an invitation of a name to a game kind (with its chat line), the answer to
    // the kept offer (1 accept, 0 decline), leaving and starting the game.
    void SendGameInvite(const char* name, int kind);
    void SendJoinMiniGame(int answer);
    void SendLeaveGame();
    void SendDoStart(uint32_t value);
    // The game kind of the game menu's selected row; 0 without the friend window, its menu or a
    // selection.
    int InvitePlayer();
    // An invitation of a name to the game kind selected in the game menu; nothing for kind 0.
    void InviteSelectedPlayer(const char* name);

    // The kind of the last offer or game, and the kept offer's id.
    int Kind() const { return kind_; }
    uint32_t OfferId() const { return offerId_; }

private:
    void OnOffer(StageMessage message);
    void OnState(StageMessage message);
    void OnEnd();

    Context& context_;
    uint16_t kind_ = 0;
    uint32_t offerId_ = 0;
};
