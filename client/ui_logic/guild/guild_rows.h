// The guild rows of the Lua library "game": the guild window's members and permissions, guild
// creation, contributions and the guild-versus-guild requests. Each does nothing (and gives its
// zero result) without a stage proc.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "client/ui/lua/lua_bind.h"

namespace guild_rows {

// The permission-check flags that look at the selected member.
inline constexpr uint32_t kOtherMemberFlag = 0x20000, kAboveRank1Flag = 0x40000, kNotRank0Or3Flag = 0x80000,
                          kNotRank0Flag = 0x100000;

void InitGuildWnd();
void UpdateGuildWnd();
// The name of the list row's member when it is online and not the own character, else "NULL".
std::string GetGuildOptionName(LuaNum list, LuaInt row);
bool IsAllowGuild(LuaNum flag);
uint32_t GetCurMemberId();
std::string GetCurMemberName();
// Permission value 1 or 2 set (on) or cleared in the rank's word; guild command 8 with the word
// is sent in every case.
void ChangeGuildPerm(LuaInt rank, LuaNum value, bool on);
bool InGuild();
void ShowNoGuildMsg();
void CreateGuild(std::string_view name, LuaNum kind);
void SetContribNum(LuaInt amount);
int32_t GetContribNum();
void UpdateContribList();
void GuildContrib(LuaNum flag);

// Guild versus guild: the information request, check-in and attendance of the selected battle
// (sent only with WND_GVG, its list and a selected row; the top when sent, else nothing).
LuaTop GetGvGInfo();
LuaPushed GvGCheckIn(lua_State* L);
LuaPushed GvGAttend(lua_State* L);

}  // namespace guild_rows
