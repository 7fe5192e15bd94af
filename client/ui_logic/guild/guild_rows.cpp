// The guild rows of the Lua library "game".
#include "client/ui_logic/guild/guild_rows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "client/app/shell_links.h"
#include "client/data/strings/durations.h"
#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/drop_tables.h"
#include "client/stage/net/request_index.h"
#include "client/stage/party/party_requests.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/guild/guild_window.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "engine/core/clock.h"

namespace guild_rows {
namespace {

// Answers the guild calls of the Lua scripts by passing them to the guild window code or by
// turning them into server requests. The stage proc is taken from CurrentStageProc at the time of
// the call, and without one a call ends with an empty result. Calls that concern a member, a
// battle or a contribution find their target through the records attached to list rows. For
// members the row gives just the id, and the current data is looked up in the own guild.
constexpr int kPermissionCommand = 8;
constexpr uint32_t kEditablePermissions = 3;
constexpr int kNoBanText = 665, kBanText = 688, kBadGuildNameText = 654;
constexpr size_t kGuildNameMaxBytes = 32;
constexpr int kSystemLineKind = 7;
constexpr int kGvGList = 25132;

OwnGuild* Guild() { return CurrentStageProc ? &CurrentStageProc->Guild().Guild() : nullptr; }
// Membership is judged by the id in the guild block: 0 means no guild.
bool InOwnGuild() { return CurrentStageProc && guild_window::GuildId(CurrentStageProc->Guild().Guild()) != 0; }

// The selected battle of WND_GVG's list (null without the window, its list or a selection).
const GvGBattleRow* SelectedBattle() {
    CWndManagerEx* windows = GetLuaWindowManager();
    const WndHandle gvg = WndHandle(GetLua().GetGlobalNumber("WND_GVG"));
    auto* list = windows && gvg ? dynamic_cast<CWndList*>(windows->FindChild(gvg, kGvGList)) : nullptr;
    // Row data is untyped, so this cast holds only while the rows of this list carry GvGBattleRow
    // records.
    return list ? static_cast<const GvGBattleRow*>(GetSelItemData(*list)) : nullptr;
}
// Check-in and attendance carry the battle's round (counted from 1) less 1, its id and value.
RequestValue RoundIndex(const GvGBattleRow& row) { return uint32_t(row.round - 1) & 0xFF; }

// The returned number tells Lua how many results were pushed: none when the request was not sent,
// one after LuaPushTop.
LuaPushed TopWhen(lua_State* L, bool sent) {
    if (!sent) return {0};
    LuaPushTop(L);
    return {1};
}

}  // namespace

void InitGuildWnd() {
    if (CurrentStageProc) guild_window::InitGuildWnd(*CurrentStageProc);
}

void UpdateGuildWnd() {
    if (CurrentStageProc) guild_window::UpdateGuildWnd(*CurrentStageProc);
}

std::string GetGuildOptionName(LuaNum list, LuaInt row) {
    CWndManagerEx* windows = GetLuaWindowManager();
    // The script passes the handle of the list itself, not of its parent window; a window of
    // another type ends in "NULL".
    auto* rows = windows && CurrentStageProc ? dynamic_cast<CWndList*>(windows->GetWnd(WndHandle(list.value))) : nullptr;
    const auto* record = rows ? static_cast<const GuildMemberRow*>(rows->GetItemData(row)) : nullptr;
    if (!record) return "NULL";
    const auto& members = CurrentStageProc->Guild().Guild().members;
    // The row may be older than the member list, so a member who has left since the list was
    // filled is not found and gives "NULL".
    const auto it = members.find(record->memberId);
    if (it == members.end()) return "NULL";
    const guild_window::MemberView m = guild_window::ViewOf(it->second);
    if (m.online == 0 || m.id == CurrentStageProc->Character().Own().id) return "NULL";
    return m.name;
}

// Two tests in a row: the own rank's permission word has to share a bit with the flag, then the
// selected member, if there is one, has to suit the flag.
bool IsAllowGuild(LuaNum flag) {
    if (!CurrentStageProc) return false;
    const GuildMember* own = guild_window::OwnMember(*CurrentStageProc);
    if (!own) return false;
    const uint32_t allowed = guild_window::RankPermission(CurrentStageProc->Guild().Guild(), own->rank) & flag.value;
    if (allowed == 0) return false;
    // Without a selected member the rank's permission alone decides.
    const GuildMember* selected = guild_window::SelectedMember(*CurrentStageProc);
    if (!selected) return true;
    // The whole value is compared, so a flag that combines several bits takes the default branch
    // and skips the member test. With 0x40000 a selected member of rank 1 gives false and one of
    // rank 2 gives true.
    switch (flag.value) {
        case kOtherMemberFlag: return selected->id != own->id;
        case kAboveRank1Flag: return selected->rank > 1;
        case kNotRank0Or3Flag: return selected->rank != 0 && selected->rank != 3;
        case kNotRank0Flag: return selected->rank != 0;
        default: return true;
    }
}

uint32_t GetCurMemberId() {
    const GuildMember* m = CurrentStageProc ? guild_window::SelectedMember(*CurrentStageProc) : nullptr;
    // 0 stands for no selected member, as well as for a row whose member is no longer in the
    // guild.
    return m ? m->id : 0;
}

std::string GetCurMemberName() {
    const GuildMember* m = CurrentStageProc ? guild_window::SelectedMember(*CurrentStageProc) : nullptr;
    return m ? guild_window::ViewOf(*m).name : std::string();
}

void ChangeGuildPerm(LuaInt rank, LuaNum value, bool on) {
    OwnGuild* guild = Guild();
    if (!guild) return;
    uint32_t word = 0;
    // The sign is tested before the cast, since a negative rank would become a huge unsigned
    // index. A rank outside the table changes nothing here and leaves the word at 0.
    if (rank.value >= 0 && uint32_t(rank.value) < GuildBlock::kRanks) {
        // A reference into the own guild's block: the change shows locally at once, without
        // waiting for the server's answer.
        uint32_t& kept = guild->block.values[size_t(rank.value)];
        const bool editable = value.value == 1 || value.value == 2;
        if (editable && on) kept |= value.value;
        // Clears the one bit and keeps the rest of the word: 3 with value 2 switched off becomes
        // 1. Values other than 1 and 2 leave the word as it is.
        if (editable && !on) kept &= ~(value.value & kEditablePermissions);
        word = kept;
    }
    SendGuildCommand(kPermissionCommand, uint32_t(rank.value), word, nullptr);
}

bool InGuild() { return InOwnGuild(); }

void ShowNoGuildMsg() {
    OwnGuild* guild = Guild();
    if (!guild) return;
    // Seconds until joining is possible again: with rejoinAt 60 seconds ahead the ban text shows
    // that duration, and a moment reached or past gives 0 or less and the other text.
    const int64_t left = guild->rejoinAt - ClockWallSeconds();
    if (left < 1)
        GetStageWindowUi().ShowSystemTextById(kNoBanText);
    else
        GetStageWindowUi().AddSystemMessage(MsgStringF(kBanText, FormatDuration(left).c_str()).c_str(), kSystemLineKind);
}

void CreateGuild(std::string_view name, LuaNum kind) {
    if (!CurrentStageProc || InOwnGuild()) return;
    // A Lua string may hold zero bytes; the name ends at the first one, so that the length test
    // sees the same text that c_str() hands on.
    const std::string text(name.substr(0, name.find('\0')));
    // The word filter gets a writable buffer, so it works on a copy and the name sent below stays
    // as typed.
    std::string filtered = text;
    // The limit counts bytes, not characters: 32 bytes pass and 33 do not. Length and emptiness
    // are tested first, so the word checks run on a name of valid size.
    if (text.empty() || text.size() > kGuildNameMaxBytes || ShellContainsReservedWord(text.c_str()) ||
        ShellFilterBannedWords(filtered.data(), false, false)) {
        if (CWndManagerEx* windows = GetLuaWindowManager()) windows->MessageBox(GetMsgString(kBadGuildNameText), 0, 0, 0, nullptr);
        return;
    }
    SendCreateGuild(text.c_str(), kind.value);
    // The window is closed as soon as the request is handed over; the server's answer is not
    // awaited.
    GetStageWindowUi().DestroyWndByName("WND_REGISTER_GUILD");
}

void SetContribNum(LuaInt amount) {
    if (CurrentStageProc) guild_window::SetContribNum(*CurrentStageProc, amount.value);
}

int32_t GetContribNum() {
    CWndList* list = CurrentStageProc ? guild_window::ContribList(*CurrentStageProc) : nullptr;
    const auto* row = list ? static_cast<const ContribRow*>(GetSelItemData(*list)) : nullptr;
    // The count lives in the selected row's record, where guild_window::SetContribNum puts it; no
    // list, no selection or no record gives 0.
    return row ? row->count : 0;
}

void UpdateContribList() {
    if (CurrentStageProc) guild_window::UpdateGuildContribList(*CurrentStageProc);
}

void GuildContrib(LuaNum flag) {
    CWndList* list = CurrentStageProc ? guild_window::ContribList(*CurrentStageProc) : nullptr;
    std::vector<GuildContribRow> rows;
    // The list test is part of the loop condition, so a missing list gives no rows instead of an
    // early return.
    for (int row = 0; list && row < list->GetItemCount(); ++row) {
        const auto* k = static_cast<const ContribRow*>(list->GetItemData(row));
        const GcontribDefine* d = k ? datas::GetGcontribData(k->contribId) : nullptr;
        // A row counts by its contribution id: the item comes from the table and the amount from
        // the row. Rows with count 0 are passed on too.
        if (d) rows.push_back({uint16_t(d->item), k->count, 0});
    }
    if (CurrentStageProc) SendGuildContrib(rows, false, int(flag.value));
}

// ---- guild versus guild ----

LuaTop GetGvGInfo() {
    if (CurrentStageProc) SendFixedRequest(kGvGInfoLayout, {});
    return {};
}

LuaPushed GvGCheckIn(lua_State* L) {
    // Without a stage proc or a selected battle the row is null, and the && below then stops
    // before any field of it is read.
    const GvGBattleRow* row = CurrentStageProc ? SelectedBattle() : nullptr;
    return TopWhen(L, row && SendFixedRequest(kGvGCheckInLayout, {RoundIndex(*row), row->battleId, row->value}));
}

LuaPushed GvGAttend(lua_State* L) {
    const GvGBattleRow* row = CurrentStageProc ? SelectedBattle() : nullptr;
    // RoundIndex sends round 1 as 0 and round 3 as 2; its mask keeps the value within one byte.
    return TopWhen(L, row && SendFixedRequest(kGvGAttendLayout, {RoundIndex(*row), row->battleId, row->value}));
}

}  // namespace guild_rows
