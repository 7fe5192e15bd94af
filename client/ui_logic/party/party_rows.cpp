// The party, game-menu, mini-game, guild and marriage rows: each forwards to the stage's requests
// while a stage proc lives.
#include "client/ui_logic/party/party_rows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/minigame/minigame_area.h"
#include "client/stage/party/party_area.h"
#include "client/stage/party/party_requests.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui_logic/pets/looked_up_numbers.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/item.h"
#include "client/world/maps/map_marks.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/util/client_utils.h"

extern "C" {
#include <lua.h>
}

namespace {

// The party commands the rows send.
constexpr int kPartyJoin = 1, kPartyKick = 2, kPartyPromote = 3, kPartyLeave = 4, kPartyDisband = 5, kPartyRefuse = 7;
// The cursor mode in which a click on a character invites it to the game chosen in the menu.
constexpr int kGameInviteCursorMode = 7;
// The own character's slots whose items unlock games, and the menu's texts (741 + row).
constexpr int kGameItemFirstSlot = 231, kGameItemLastSlot = 239;
constexpr int kGameMenuFirstText = 741;
// The player list's columns and the texts of its sex column.
constexpr uint16_t kStagePlayerColumns[] = {86, 80, 30};
constexpr int kTextSexNonZero = 739, kTextSexZero = 740;
// The guild notice's command, its longest text and the refusal of a longer one.
constexpr int kGuildNoticeCommand = 10;
constexpr size_t kGuildNoticeMaxBytes = 1023;
constexpr int kTextNoticeTooLong = 1826;
// The party bars' range: the HP share in per cent.
constexpr int32_t kShareMax = 100;
// The guild-versus-guild material request's fixed first value.
constexpr uint32_t kGvGMaterialFirst = 10;

CWndManagerEx* Windows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }

// A list control of the friend window (null without the window or the control).
CWndList* FriendWindowList(int defId) {
    CWndManagerEx* windows = Windows();
    if (!windows || !GetLua().IsGlobalOfType("WND_FRIEND", LUA_TNUMBER)) return nullptr;
    return dynamic_cast<CWndList*>(maps::ChildOf(windows, maps::WindowOfGlobal(windows, "WND_FRIEND"), defId));
}

// The held party member 0 to 4 (null for another index or an empty slot).
const StagePartyMember* HeldMember(CStageProc* proc, int member) {
    if (!proc || member < 0 || member >= CGroupData::kSlots) return nullptr;
    const CGroupData& list = proc->Party().List();
    const StagePartyMember& record = list.members[size_t(member)];
    return member < list.count && record.present ? &record : nullptr;
}

// A party bar's position: member `index`'s HP share, 0 without the member.
bool ReadMemberShare(int, int index, uint64_t* out) {
    if (!CurrentStageProc) return false;
    const StagePartyMember* member = HeldMember(CurrentStageProc, index);
    *out = uint32_t(member ? member->hpPercent : 0);
    return true;
}

// The character id of party member 0 to 4 (0 for another index or an empty slot).
uint32_t MemberId(int member) {
    const StagePartyMember* record = HeldMember(CurrentStageProc, member);
    return record ? record->characterId : 0;
}

void SendMemberCommand(int command, int member) {
    if (const uint32_t id = MemberId(member)) SendGroupCommand(command, id);
}

void SendPartyCommand(int command, uint32_t value) {
    if (CurrentStageProc) SendGroupCommand(command, value);
}

// The question id that a marriage question window keeps as its user value.
void SendMarryAnswer(int answer, uint32_t window) {
    CWndManagerEx* windows = Windows();
    if (CWndBase* question = windows ? windows->GetWnd(window) : nullptr) SendMarryAskCancel(answer, question->appdata);
}

struct StagePlayerRecord {
    char name[33] = {};
    char guild[35] = {};
    uint32_t sex = 0;
};

}  // namespace

// ---- the party ----

void SetGroupType(LuaInt type) {
    if (CurrentStageProc) CurrentStageProc->SetGroupType(type);
}

void GroupInvite(std::string_view name, LuaInt lootRule) {
    if (CurrentStageProc) SendGroupInvite(std::string(name).c_str(), lootRule);
}

void GroupJoin() {
    if (CurrentStageProc) SendGroupCommand(kPartyJoin, uint32_t(CurrentStageProc->Party().LastInviterId()));
}

void GroupPromote(LuaInt member) { SendMemberCommand(kPartyPromote, member); }
void GroupKick(LuaInt member) { SendMemberCommand(kPartyKick, member); }
void GroupLeave() { SendPartyCommand(kPartyLeave, 0); }
void GroupDisband() { SendPartyCommand(kPartyDisband, 0); }
void GroupDeny() { SendPartyCommand(kPartyRefuse, 0); }

void InitPartnerWnd(LuaInt member, LuaNum bar) { BindPartyMemberBar(int(member), WndHandle(bar)); }

void BindPartyMemberBar(int member, WndHandle bar) {
    CWndManagerEx* windows = Windows();
    auto* progress = windows ? dynamic_cast<CWndProgress*>(windows->GetWnd(bar)) : nullptr;
    if (!progress || member < 0 || member >= CGroupData::kSlots) return;
    progress->BindRange(0, 0);
    progress->SetRange(0, kShareMax);
    progress->BindPos(PartyAndPetNumbers().Token(&ReadMemberShare, 0, member));
}

std::string GetPartnerName(LuaInt member) {
    const StagePartyMember* record = HeldMember(CurrentStageProc, int(member));
    return record ? record->name : "";
}

uint32_t GetPartnerId(LuaInt member) { return MemberId(int(member)); }

uint32_t GetPartnerMapId(LuaInt member) {
    const StagePartyMember* record = HeldMember(CurrentStageProc, int(member));
    return record ? record->mapId : 0;
}

int GetPartnerMagicNum(LuaInt member, LuaInt which) {
    const StagePartyMember* record = HeldMember(CurrentStageProc, int(member));
    if (!record) return 0;
    const auto& ids = which != 0 ? record->debuffIds : record->buffIds;
    return int(std::count_if(ids.begin(), ids.end(), [](uint16_t id) { return id != 0; }));
}

int GetPartnerNum() { return CurrentStageProc ? int(CurrentStageProc->Party().PartyMembers().size()) : 0; }

void CastOnPartner(LuaInt member) {
    if (CurrentStageProc) CurrentStageProc->CastOnPartner(int(member));
}

bool IsGroupLeader() { return CurrentStageProc && CurrentStageProc->Party().IsPartyLeader(); }

void SetGroupImage(LuaNum window, LuaInt member) {
    if (CurrentStageProc) CurrentStageProc->Party().SetMemberHead(WndHandle(window), int(member));
}

// ---- the friend window: players and the game menu ----

void GetStagePlayers(LuaInt key) {
    CWndList* list = FriendWindowList(kStagePlayerList);
    CSpriteManager* sprites = CurrentStageProc ? CurrentStageProc->spriteManager_ : nullptr;
    if (!list || !sprites) return;
    const CSprite* own = CurrentStageProc->OwnCharacter();
    std::vector<StagePlayerRecord> players;
    for (const auto& [serverId, handle] : sprites->ServerIds()) {
        if (players.size() == size_t(kStagePlayerRows)) break;
        CSprite* object = sprites->GetObject(handle);
        if (!object || object == own || !maps::IsOfClass(object, maps::kOtherPlayerCode)) continue;
        StagePlayerRecord& record = players.emplace_back();
        const char* name = maps::CharacterName(object);
        StrCopyN(record.name, name ? name : "", int(sizeof record.name) - 1);
        if (const CCharObject* character = object->AsCharObject()) {
            StrCopyN(record.guild, character->guildName, int(sizeof record.guild) - 1);
            record.sex = character->sex;
        }
    }
    // Byte order (std::string_view compares as unsigned bytes); each sort keeps equal keys in
    // the order the sort before left them.
    auto byName = [](const StagePlayerRecord& a, const StagePlayerRecord& b) {
        return std::string_view(a.name) < std::string_view(b.name);
    };
    std::stable_sort(players.begin(), players.end(), byName);
    if (key == 1)
        std::stable_sort(players.begin(), players.end(), [](const StagePlayerRecord& a, const StagePlayerRecord& b) {
            return std::string_view(a.guild) < std::string_view(b.guild);
        });
    else if (key == 2)
        std::stable_sort(players.begin(), players.end(),
                         [](const StagePlayerRecord& a, const StagePlayerRecord& b) { return a.sex < b.sex; });
    list->Clear();
    for (size_t column = 0; column < std::size(kStagePlayerColumns) && column < list->columnWidths.size(); ++column)
        list->columnWidths[column] = kStagePlayerColumns[column];
    for (const StagePlayerRecord& player : players) {
        if (!list->AddItem(kListItemText, player.name, 0)) break;
        const int row = list->GetItemCount() - 1;
        const char* sex = GetMsgString(player.sex ? kTextSexNonZero : kTextSexZero);
        // The further cells are numbered from 0 after the row's first.
        list->SetSubItem(row, 0, kListItemText, player.guild, 0);
        list->SetSubItem(row, 1, kListItemText, sex ? sex : "", 0);
    }
}

void FillGameMenu() {
    CWndList* menu = FriendWindowList(kGameMenuList);
    if (!menu || !CurrentStageProc || !CurrentStageProc->OwnCharacter()) return;
    std::array<bool, kGameMenuKinds.size()> available{};
    for (int slot = kGameItemFirstSlot; slot <= kGameItemLastSlot; ++slot) {
        const CItem* item = CurrentStageProc->ownItems.GetAt(slot);
        const ItemDefine* record = item ? item->define : nullptr;
        if (record && record->param1 >= 0 && size_t(record->param1) < available.size())
            available[size_t(record->param1)] = true;
    }
    menu->Clear();
    for (size_t row = 0; row < available.size(); ++row) {
        const char* text = GetMsgString(kGameMenuFirstText + int(row));
        if (!menu->AppendItem(kListItemText, text ? text : "", 0)) return;
        menu->GetItem(int(row))->appValue = uint32_t(row);
        menu->EnableItem(int(row), available[row]);
    }
}

void InvitePlayer() {
    if (!CurrentStageProc) return;
    const int kind = CurrentStageProc->MiniGame().InvitePlayer();
    CWndList* players = FriendWindowList(kStagePlayerList);
    const int row = players ? players->GetSelIndex() : -1;
    if (kind == 0 || row < 0) return;
    const char* name = players->GetItemText(row);
    CurrentStageProc->MiniGame().SendGameInvite(name ? name : "", kind);
}

void MiniGameInviteEx() {
    if (CurrentStageProc && CurrentStageProc->MiniGame().InvitePlayer() != 0)
        CurrentStageProc->cursorMode = kGameInviteCursorMode;
}

// ---- the running mini game ----

void LeaveMiniGame() {
    if (CurrentStageProc) CurrentStageProc->MiniGame().SendLeaveGame();
}

void StartMiniGame(LuaOpt<LuaNum> value) {
    if (CurrentStageProc) CurrentStageProc->MiniGame().SendDoStart(value.value);
}

void JoinMiniGame(LuaInt answer) {
    if (CurrentStageProc) CurrentStageProc->MiniGame().SendJoinMiniGame(answer);
}

// ---- the guild and the marriage question ----

void GuildInvite(std::string_view name) {
    if (CurrentStageProc) SendGuildInvite(std::string(name).c_str());
}

void GuildCommand(LuaInt command, LuaNum first, LuaNum second, LuaOpt<std::string_view> text) {
    if (!CurrentStageProc) return;
    // An absent fourth argument reads as a view without data; a present one, even "", has data.
    if (!text.value.data()) {
        SendGuildCommand(command, first, second, nullptr);
        return;
    }
    if (command == kGuildNoticeCommand && text.value.size() > kGuildNoticeMaxBytes) {
        GetStageWindowUi().ShowSystemTextById(kTextNoticeTooLong);
        return;
    }
    if (command == kGuildNoticeCommand) CurrentStageProc->Guild().Guild().SetNotice(text.value);
    SendGuildCommand(command, first, second, std::string(text.value).c_str());
}

void DefaultGuildLogo() {
    if (CurrentStageProc) CurrentStageProc->SendDefaultGuildLogo("");
}

void UploadGuildLogo() {
    if (CurrentStageProc) CurrentStageProc->ChooseGuildLogo();
}

void MarryAskOk(LuaNum window) { SendMarryAnswer(1, window); }
void MarryAskCancel(LuaNum window) { SendMarryAnswer(0, window); }

LuaTop GvGInfuseMaterial(LuaInt count) {
    if (CurrentStageProc) SendGvGInfuseMaterial(kGvGMaterialFirst, count, 0);
    return {};
}
