// The mini-game offers, the running game's steps, the NPC-kill counter and the dice round.
#include "client/stage/minigame/minigame_area.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/stage/attached_wnds.h"
#include "client/stage/net/message_table.h"
#include "client/stage/net/minigame_messages.h"
#include "client/stage/party/party_requests.h"
#include "client/stage/stage_features.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/layout_file.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_object.h"
#include "client/world/maps/map_marks.h"

extern "C" {
#include <lua.h>
}

namespace {

// Handles the mini-game messages, the NPC-kill counter and the dice round, and sends the player's
// requests. OnMiniGame decodes the step first and then has OnOffer or OnState decode the same
// message again with its own record. An offer leaves kind_ and offerId_ behind for the later
// answer, while the running game itself is kept by the progression records. The counter and dice
// windows are created by Lua functions, and the dice values reach Lua as globals that must be set
// before the call.
constexpr int kStepOffer = 0, kStepState = 3, kStepEnd = 4;
constexpr int kTextStarted = 147, kTextEnded = 148, kTextInvited = 149;
// The display name of game kind k is text 100 + k.
constexpr int kGameNameTexts = 100;
// Where the game window opens when no saved position is known: this far left of the screen's
// right edge, this far from the top.
constexpr int kGameWndRightGap = 300, kGameWndTop = 100;
// The NPC-kill counter's controls (hundreds, tens, ones of the count; of the target) and icons.
constexpr int kCountPictures[3] = {12903, 12904, 12905}, kTargetPictures[3] = {12906, 12907, 12908};
// The icon of a digit is the base plus the digit, so the ten icons must have consecutive numbers.
constexpr int kCountIcons = 12900, kTargetIcons = 12754;

std::string GameName(int kind) { return GetMsgString(kGameNameTexts + kind); }

void MiniGameLine(const std::string& text) { UiWindowLogic().AddSystemMessage(text.c_str(), kSystemLineKind); }

// The answer time in milliseconds as ticks (60 a second), formed in 64 bits and kept within the
// attached window's 32-bit lifetime.
int32_t OfferLifetime(uint32_t milliseconds) {
    // Multiplied before dividing, so short times survive: 50 ms gives 3 ticks, where dividing
    // first would give 0. 5000 ms gives 300.
    return int32_t(std::min<int64_t>(int64_t(milliseconds) * 60 / 1000, INT32_MAX));
}

}  // namespace

std::array<NpcKillPicture, 6> NpcKillCounterPictures(uint32_t target, uint32_t count) {
    std::array<NpcKillPicture, 6> out{};
    uint32_t divisor = 100;
    // The first three entries show the count, the last three the target, hundreds first. Count 57
    // gives digits 0, 5, 7 and icons 12900, 12905, 12907. Only the last three digits appear: 1234
    // shows as 234.
    for (int place = 0; place < 3; ++place, divisor /= 10) {
        out[size_t(place)] = {kCountPictures[place], kCountIcons + int(count / divisor % 10)};
        out[size_t(3 + place)] = {kTargetPictures[place], kTargetIcons + int(target / divisor % 10)};
    }
    return out;
}

void MiniGameArea::OnMiniGame(StageMessage message) {
    DecodeThenApply<MiniGameStepRecord>(message, DecodeMessageFields<MiniGameStepRecord>,
                                        [&](const MiniGameStepRecord& m) {
        switch (m.step) {
            case kStepOffer: OnOffer(message); break;
            case kStepState: OnState(message); break;
            case kStepEnd: OnEnd(); break;
            default:
                // Other steps belong to the running game; without one they are dropped.
                if (context_.Progression().HasMiniGame()) context_.Progression().MiniGamePacket(message);
                break;
        }
    });
}

void MiniGameArea::OnOffer(StageMessage message) {
    DecodeThenApply<MiniGameOfferRecord>(message, DecodeMiniGameOffer, [this](const MiniGameOfferRecord& m) {
        // The refusal names the offer it answers (the offer kept before is another one).
        if (ScriptOptionOn("NoGame")) {
            SendJoinMiniGameCommand(m.offerId, 0);
            return;
        }
        kind_ = m.kind;
        offerId_ = m.offerId;
        // The offer is stored even without an own character; only the bubble is left out.
        if (context_.OwnCharacter()) GetStageUi().ShowMiniGameInviteBubble(m.name, int(m.kind), OfferLifetime(m.answerTime));
    });
}

void MiniGameArea::OnState(StageMessage message) {
    DecodeThenApply<MiniGameStateRecord>(message, DecodeMiniGameState, [&](const MiniGameStateRecord& m) {
        kind_ = m.kind;
        IProgressionRecords& records = context_.Progression();
        // Read before StartMiniGame, since afterwards a new game could not be told from one
        // already running. Placing the window and the start line belong to a new game only.
        const bool running = records.HasMiniGame();
        // When the start is refused, no window is placed and the packet is not passed on.
        if (!records.StartMiniGame(m.kind, m.ownId, m.players)) return;
        if (!running) {
            CLua& lua = GetLua();
            // Both coordinates must be numbers and not negative, otherwise both defaults apply: a
            // screen 1024 wide puts the window at 724, 100.
            const bool saved = lua.IsGlobalOfType("Wnd_MINIGAME_X", LUA_TNUMBER) &&
                               lua.IsGlobalOfType("Wnd_MINIGAME_Y", LUA_TNUMBER) &&
                               lua.GetGlobalInt("Wnd_MINIGAME_X") >= 0 && lua.GetGlobalInt("Wnd_MINIGAME_Y") >= 0;
            CWndManagerEx* windows = context_.Windows();
            if (CWndBase* game = windows ? windows->GetWnd(records.MiniGameWindow()) : nullptr) {
                game->MoveTo(saved ? lua.GetGlobalInt("Wnd_MINIGAME_X")
                                   : lua.GetGlobalInt("SYSTEM_SCREEN_WIDTH") - kGameWndRightGap,
                             saved ? lua.GetGlobalInt("Wnd_MINIGAME_Y") : kGameWndTop);
                RegisterLayoutWindow(game->handle, "Wnd_MINIGAME");
            }
            MiniGameLine(MsgStringF(kTextStarted, GameName(m.kind).c_str()));
        }
        // Passed on for a new and a running game alike, after the window has been placed.
        records.MiniGamePacket(message);
    });
}

void MiniGameArea::OnEnd() {
    // The end step is not decoded further, so the name comes from the kind_ that an offer or state
    // message stored last.
    MiniGameLine(MsgStringF(kTextEnded, GameName(kind_).c_str()));
    context_.Progression().DeleteMiniGame();
}

void MiniGameArea::OnNpcKillGame(StageMessage message) {
    DecodeThenApply<NpcKillGameRecord>(message, DecodeMessageFields<NpcKillGameRecord>,
                                       [this](const NpcKillGameRecord& m) {
        if (!context_.OwnCharacter()) return;
        CLua& lua = GetLua();
        CWndManagerEx* windows = context_.Windows();
        // Creation comes first because the window is looked up through its global right after.
        // Show 1 creates the window and sets the digits, 0 hides it, and other values only show a
        // window that exists.
        if (m.show == 1) lua.CallWithInt("CreateNpcKillGameWnd", int32_t(m.target));
        CWndBase* counter = lua.IsGlobalOfType("WND_NPCKILLGAME", LUA_TNUMBER)
                                ? maps::WindowOfGlobal(windows, "WND_NPCKILLGAME")
                                : nullptr;
        if (!counter) return;
        if (m.show == 1)
            for (const NpcKillPicture& p : NpcKillCounterPictures(m.target, m.count))
                if (CWndBase* picture = maps::ChildOf(windows, counter, p.control)) {
                    picture->SetIcon(p.icon, nullptr);
                    picture->Show(true);
                }
        counter->Show(m.show != 0);
    });
}

void MiniGameArea::OnDiceGame(StageMessage message) {
    DecodeThenApply<DiceGameRecord>(message, DecodeDiceGame, [this](const DiceGameRecord& m) {
        // The character stops for every dice message, including the one that closes the window.
        if (CSprite* own = context_.OwnCharacter())
            if (CCharObject* ch = own->AsCharObject()) {
                ch->StopMove(false);
                ch->ClearActionQueue();
            }
        CLua& lua = GetLua();
        // Message id 0 ends the round: the window goes and the talk id is reset, with no dice
        // globals touched.
        if (m.messageId == 0) {
            lua.CallFunction("DestroyMessageWnd");
            context_.SetTalkId(0);
            return;
        }
        const DiceRoundFields& r = m.round;
        lua.SetGlobalInt("MESSAGE_FACE", r.face);
        lua.SetGlobalInt("MESSAGE_MSG_ID", int32_t(m.messageId));
        // The globals count from 1, so optionValues[0] becomes MESSAGE_OPTION1.
        for (int n = 0; n < kDiceOptionGlobals; ++n)
            lua.SetGlobalInt(("MESSAGE_OPTION" + std::to_string(n + 1)).c_str(), int32_t(m.optionValues[n]));
        // Texts under a key that is no decimal number, or outside the table, are left out.
        for (const auto& [key, text] : m.texts) {
            int value = 0;
            // The whole key must be consumed: "3" sets the talk text at index 2, while "3a" is
            // skipped.
            const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), value);
            if (error == std::errc() && end == key.data() + key.size()) context_.SetTalkText(value - 1, text.c_str());
        }
        lua.SetGlobalInt("MESSAGE_DICE_WIN", int32_t(r.winItem));
        lua.SetGlobalInt("MESSAGE_DICE_WIN_NUM", int32_t(r.winCount));
        lua.SetGlobalInt("MESSAGE_DICE_LOSE", int32_t(r.loseItem));
        lua.SetGlobalInt("MESSAGE_DICE_LOSE_NUM", int32_t(r.loseCount));
        lua.SetGlobalInt("MESSAGE_PLAYER_DICE1", r.playerDice1);
        lua.SetGlobalInt("MESSAGE_PLAYER_DICE2", r.playerDice2);
        lua.SetGlobalInt("MESSAGE_NPC_DICE1", r.npcDice1);
        lua.SetGlobalInt("MESSAGE_NPC_DICE2", r.npcDice2);
        lua.SetGlobalInt("MESSAGE_DICE_PIC", int32_t(r.dicePicture));
        // Result 0 is passed as 1 and result 1 as 2; a higher result leaves the global at its
        // earlier value.
        if (r.result <= 1) lua.SetGlobalInt("MESSAGE_PLAYER_RES", r.result == 0 ? 1 : 2);
        lua.CallFunction("CreateMessageDiceWnd");
        context_.SetTalkId(m.messageId);
    });
}

// ---- requests ----

void MiniGameArea::SendGameInvite(const char* name, int kind) {
    // A null name prints as empty text here, but the command below receives the pointer unchanged.
    MiniGameLine(MsgStringF(kTextInvited, name ? name : "", GameName(kind).c_str()));
    SendGameInviteCommand(name, kind);
}

// Answers the offer kept last; one refused by the NoGame option never reaches offerId_.
void MiniGameArea::SendJoinMiniGame(int answer) { SendJoinMiniGameCommand(offerId_, answer); }

void MiniGameArea::SendLeaveGame() {
    // Only the pictures are cleared here; the game's record stays until the end step reaches
    // OnEnd.
    context_.Progression().ClearMiniGamePictures();
    SendLeaveGameCommand();
}

void MiniGameArea::SendDoStart(uint32_t value) { SendDoStartCommand(value); }

// Maps the selected row of the friend window's game menu to a kind through kGameMenuKinds. Without
// windows, the list or a selection, or with a row past the table, it returns 0.
int MiniGameArea::InvitePlayer() {
    CWndManagerEx* windows = context_.Windows();
    if (!windows || !GetLua().IsGlobalOfType("WND_FRIEND", LUA_TNUMBER)) return 0;
    auto* menu = dynamic_cast<CWndList*>(maps::ChildOf(windows, maps::WindowOfGlobal(windows, "WND_FRIEND"), kGameMenuList));
    const int row = menu ? menu->GetSelIndex() : -1;
    return row >= 0 && size_t(row) < kGameMenuKinds.size() ? kGameMenuKinds[size_t(row)] : 0;
}

void MiniGameArea::InviteSelectedPlayer(const char* name) {
    // Kind 0 means no game was chosen, so neither the chat line nor the command goes out.
    if (const int kind = InvitePlayer()) SendGameInvite(name, kind);
}
