// The "game" rows of the party, the friend window's game menu and players, the mini-game
// commands, the guild requests and the marriage answer: each forwards to the stage's requests
// (client/stage/party, client/stage/minigame) while a stage proc lives, after the window's own
// reading (a member slot, a list's selection, a window's user value).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/wnd/wnd_handle.h"

// The friend window's player list (list 12243 of WND_FRIEND): the other players of the stage, at
// most 50, by name, guild or sex.
inline constexpr int kStagePlayerList = 12243;
inline constexpr int kStagePlayerRows = 50;

// ---- the party ----
void SetGroupType(LuaInt type);
void GroupInvite(std::string_view name, LuaInt lootRule);
// The answer to the pending invitation: party command 1 with the last inviter's id.
void GroupJoin();
// Party commands on member 0 to 4 (its character id); another index or an empty slot sends
// nothing.
void GroupPromote(LuaInt member);
void GroupKick(LuaInt member);
void GroupLeave();
void GroupDisband();
void GroupDeny();
bool IsGroupLeader();
// game.initpartnerWnd: member 0 to 4's HP bar in the party window (BindPartyMemberBar).
void InitPartnerWnd(LuaInt member, LuaNum bar);
// The bar's range is 0 to 100 and its position follows the member's HP share, looked up again
// at every read (0 once the member left); another member index leaves the bar unbound.
void BindPartyMemberBar(int member, WndHandle bar);
// What the party list holds of member 0 to 4: its name ("" for another index or an empty slot),
// character id, map id (0 then), and the number of its states: the debuffs (which not 0) or the
// buffs (which 0). The member count.
std::string GetPartnerName(LuaInt member);
uint32_t GetPartnerId(LuaInt member);
uint32_t GetPartnerMapId(LuaInt member);
int GetPartnerMagicNum(LuaInt member, LuaInt which);
int GetPartnerNum();
// The magic armed for a party target cast on member 0 to 4's object (found by its server id).
void CastOnPartner(LuaInt member);
// game.setgroupimage: the party member's (0 to 4) head in the window.
void SetGroupImage(LuaNum window, LuaInt member);

// ---- the friend window: players and the game menu ----
// The player list filled anew: the other players on the stage (at most 50, in the order of their
// server ids), sorted by name (byte order); key 1 then by guild name, key 2 by sex value (0
// first), each sort keeping the order of equal keys; any other key keeps the name order. A row:
// the name, the guild name and text 739 (sex value not 0) or 740.
void GetStagePlayers(LuaInt key);
// The game menu filled anew (nothing without the friend window, its menu or the own character):
// four rows with texts 741 to 744 and row data 0 to 3, a row enabled only when an item in the
// own character's slots 231 to 239 has that game parameter (its record's param1).
void FillGameMenu();
// An invitation of the player selected in the player list to the game selected in the menu;
// nothing without both.
void InvitePlayer();
// With a game selected in the menu, the cursor picks the character to invite (cursor mode 7).
void MiniGameInviteEx();

// ---- the running mini game ----
void LeaveMiniGame();
void StartMiniGame(LuaOpt<LuaNum> value);
void JoinMiniGame(LuaInt answer);

// ---- the guild and the marriage question ----
void GuildInvite(std::string_view name);
// Three arguments: the command without a text; four: with the text, where the guild notice
// (command 10) longer than 1023 bytes shows text 1826 and sends nothing.
void GuildCommand(LuaInt command, LuaNum first, LuaNum second, LuaOpt<std::string_view> text);
void DefaultGuildLogo();
void UploadGuildLogo();
// The answer to the marriage question of a window (its user value is the question's id);
// nothing for a window that does not exist.
void MarryAskOk(LuaNum window);
void MarryAskCancel(LuaNum window);
LuaTop GvGInfuseMaterial(LuaInt count);
