// The party, guild and marriage requests and the mini-game commands: fixed layouts are field
// lists of the request index (one line each); the guild command with its text, the
// contribution list and the game commands are written over RequestWriter.
#pragma once
#include <cstdint>
#include <span>

// A party invitation to a name with the loot rule (out-id 23).
void SendGroupInvite(const char* name, int lootRule);
// A party command (out-id 24): 1 join (the pending party id), 2 remove and 3 promote a member
// (its id), 4 leave, 5 disband, 7 refuse (0 for the last three).
void SendGroupCommand(int command, uint32_t value);
// A new guild by name and kind (out-id 65).
void SendCreateGuild(const char* name, uint32_t kind);
// A guild invitation to a name (out-id 66).
void SendGuildInvite(const char* name);
// A guild command (out-id 67): 23 bytes without a text (null), else 23 + the text's bytes cut
// to 1024 by whole characters + its zero byte.
bool SendGuildCommand(int command, uint32_t first, uint32_t second, const char* text);
// A row of the guild's contribution list: the item, the chosen count and the kept count.
struct GuildContribRow {
    uint16_t itemId = 0;
    int32_t chosen = 0;
    int32_t kept = 0;
};
// The contribution (out-id 75): with the restore flag a positive kept count becomes the chosen
// count first; rows with a chosen count of 0 or less are skipped and at most 100 rows go, in
// row order. Answers whether the request was handed on.
inline constexpr int kGuildContribRows = 100;
bool SendGuildContrib(std::span<GuildContribRow> rows, bool restore, int kind);
// The answer to a marriage question: 1 yes, 0 no (out-id 76).
void SendMarryAskCancel(int answer, uint32_t questionId);
// The guild-versus-guild material (out-id 346).
void SendGvGInfuseMaterial(uint32_t first, int second, int third);

// The game commands of out-id 16 (the sub-command at 2): 0 invite a name to a game kind, 1 the
// answer to an offer (its id), 2 leave, 3 start with a value.
void SendGameInviteCommand(const char* name, int kind);
void SendJoinMiniGameCommand(uint32_t offerId, int answer);
void SendLeaveGameCommand();
void SendDoStartCommand(uint32_t value);
