// The party messages of the game world: the whole list (36), one member's change (37) and one
// member's fresh record (38), which keep the party list, the party window and the party HP bars
// current; and what the world reads of the list (the maps' party markers, the natives' records).
#include "client/stage/party/party_area.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/stage/attached_wnds.h"
#include "client/stage/net/message_table.h"
#include "client/stage/net/party_messages.h"
#include "client/stage/party/party_requests.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/script/script.h"
#include "engine/util/format_checked.h"

extern "C" {
#include <lua.h>
}

namespace {

// The slot of the window attached to a party member's map object (its HP bar).
constexpr int kPartyBarSlot = 5;
// Party window: child 278 + slot, under it the head picture 285 + 2 x slot (50 x 50).
constexpr int kPartnerFrameControl = 278, kPartnerHeadControl = 285;
// A member within this many cells on both axes is near.
constexpr int kNearCells = 32;

// The invitation: its chat line (text 315 for kind 0, 316 otherwise), the window side's bubble
// that closes itself after 1800 ticks, and the refusal (party command 7) while "NoGroup" is set.
constexpr int kTextInviteLine = 315, kTextInviteLineOther = 316;
constexpr int32_t kInviteBubbleLifetime = 1800;
constexpr int kGroupRefuse = 7;
constexpr size_t kInviteLineBuffer = 1000;

constexpr int kTextJoined = 189, kTextNewLeader = 190, kTextRemoved = 191, kTextLeft = 192, kTextDissolved = 193,
              kTextNotice = 313;

// Writes a text of the string tables formatted with a name as a system line of kind 7 (at most
// 1023 bytes, as the handlers' buffer holds).
void PartyLine(int textId, const char* name) {
    std::string line = FormatCheckedString(GetMsgString(textId), name ? name : "");
    if (line.size() > 1023) line.resize(1023);
    UiWindowLogic().AddSystemMessage(line.c_str(), kSystemLineKind);
}

}  // namespace

void PartyArea::OnGroupInvite(StageMessage message) {
    DecodeThenApply<GroupInviteRecord>(message, DecodeGroupInvite, [this](const GroupInviteRecord& m) {
        if (ScriptOptionOn("NoGroup")) {
            SendGroupCommand(kGroupRefuse, 0);
            return;
        }
        std::string line = MsgStringF(m.kind == 0 ? kTextInviteLine : kTextInviteLineOther, m.name, int(m.kind));
        if (line.size() > kInviteLineBuffer - 1) line.resize(kInviteLineBuffer - 1);
        UiWindowLogic().AddSystemMessage(line.c_str(), kSystemLineKind);
        std::memcpy(lastInviterName_, m.name, sizeof lastInviterName_);
        lastInviterName_[sizeof lastInviterName_ - 1] = 0;
        lastInviterId_ = int32_t(m.inviterId);
        // The newest invitation replaces a bubble still shown (one window in the head slot), so
        // the inviter answered is the one named last.
        CSprite* own = context_.OwnCharacter();
        if (own) GetStageUi().ShowPartyInviteBubble(lastInviterName_, int(m.kind), kInviteBubbleLifetime);
        // The auto-play script accepts or ignores the invitation.
        if (own) ScriptStart(reinterpret_cast<void*>(uintptr_t(own->handle)), "AutoAccept", {int32_t(m.kind)});
    });
}

bool PartyArea::IsPartyLeader() const {
    return context_.OwnCharacter() && groupData_.leaderId == int32_t(context_.OwnId());
}

void PartyArea::ShowPartnerWndAndButton(bool window, bool button) {
    CLua& lua = GetLua();
    if (window) lua.CallWithInt("ShowPartnerWnd", groupData_.count);
    if (button) lua.CallFunction("UpdateGroupButton");
}

void PartyArea::RefreshPartnerImages() { GetLua().SetGlobalInt("PARTNER_IMAGE_TIME", 0); }

void PartyArea::ToggleHpBars() {
    hpBarsOption_ = !hpBarsOption_;
    GetStageUi().ShowPartyHpBars(hpBarsOption_);
}

void PartyArea::LoadPartnerHeads() {
    CWndManagerEx* windows = context_.Windows();
    if (!windows) return;
    CLua& lua = GetLua();
    if (!lua.IsGlobalOfType("WND_PARTNER", LUA_TNUMBER)) return;
    CWndBase* partner = windows->GetWnd(lua.GetGlobalNumber("WND_PARTNER"));
    if (!partner) return;
    for (int i = 0; i < groupData_.count && i < CGroupData::kSlots; ++i) {
        CWndBase* frame = windows->FindChild(partner->handle, kPartnerFrameControl + i);
        CWndBase* head = frame ? windows->FindChild(frame->handle, kPartnerHeadControl + 2 * i) : nullptr;
        if (head && head->visible) SetMemberHead(head->handle, i);
    }
}

void PartyArea::SetMemberHead(WndHandle window, int member) {
    if (member < 0 || member >= groupData_.count || member >= CGroupData::kSlots) return;
    const CGroupData::Member& m = groupData_.members[size_t(member)];
    // Head kinds 0 to 11 are the class logos; above, the face frame and the saved face.
    context_.SetPartnerHead(window, m.characterId, m.name, m.faceFrame, member, m.headKind > 11 ? 12 : int(m.headKind));
}

void PartyArea::DissolveParty(int textId, const char* name) {
    GetStageUi().ShowPartyHpBars(false);
    groupData_.SetMembers({}, context_.OwnId());
    RefreshPartnerImages();
    GetStageUi().ShowPartyHpBars(hpBarsOption_);
    PartyLine(textId, name);
    ShowPartnerWndAndButton(true, false);
}

void PartyArea::OnGroupInfo(StageMessage message) {
    DecodeThenApply<GroupInfoRecord>(message, DecodeGroupInfo, [this](const GroupInfoRecord& m) {
        GetStageUi().ShowPartyHpBars(false);
        groupData_.SetMembers(m.block, context_.OwnId());
        GetStageUi().ShowPartyHpBars(hpBarsOption_);
        GetLua().SetGlobalInt("GROUP_DROPITEM_TYPE", groupData_.lootRule);
        if (groupData_.count == 0) return;
        LoadPartnerHeads();
        ShowPartnerWndAndButton(true, true);
    });
}

void PartyArea::OnGroupMemberUpdate(StageMessage message) {
    DecodeThenApply<GroupMemberUpdate>(message, DecodeGroupMemberUpdate, [this](const GroupMemberUpdate& m) {
        const bool own = m.characterId == context_.OwnId();
        CGroupData::Member* held = groupData_.FindMember(m.characterId);
        const std::string heldName = held ? held->name : std::string();
        switch (m.kind) {
            case 1:
                if (!own) {
                    // At most 32 bytes of whole characters.
                    char bounded[CGroupData::kNameSize + 1] = {};
                    CopyMessageText(bounded, m.name);
                    if (held) {
                        CGroupData::SetName(*held, bounded);
                    } else {
                        CGroupData::Member member;
                        member.characterId = m.characterId;
                        CGroupData::SetName(member, bounded);
                        if (groupData_.AddMember(member)) refresh_[size_t(groupData_.count - 1)] = true;
                    }
                }
                RefreshPartnerImages();
                PartyLine(kTextJoined, m.name.c_str());
                break;
            case 2:
            case 4: {
                const int text = m.kind == 2 ? kTextLeft : kTextRemoved;
                if (own) {
                    DissolveParty(text, context_.OwnName());
                } else if (held) {
                    const uint32_t serverId = held->serverId;
                    CSpriteManager* sprites = context_.Sprites();
                    if (sprites && serverId != 0)
                        if (const uint32_t handle = sprites->FindHandleByServerId(serverId))
                            context_.DetachObjectWnd(kPartyBarSlot, handle);
                    groupData_.RemoveMember(m.characterId);
                    RefreshPartnerImages();
                    PartyLine(text, heldName.c_str());
                    ShowPartnerWndAndButton(true, false);
                } else {
                    RefreshPartnerImages();
                    ShowPartnerWndAndButton(true, false);
                }
                break;
            }
            case 3:
                if (own) PartyLine(kTextNewLeader, context_.OwnName());
                else if (held) PartyLine(kTextNewLeader, heldName.c_str());
                groupData_.leaderId = int32_t(m.characterId);
                break;
            case 5:
                DissolveParty(kTextDissolved, nullptr);
                break;
            case 6:
                PartyLine(kTextNotice, nullptr);
                break;
            default:
                break;
        }
        ShowPartnerWndAndButton(false, true);
    });
}

void PartyArea::OnGroupMemberRecord(StageMessage message) {
    DecodeThenApply<GroupMemberRecordMessage>(message, DecodeGroupMemberRecord, [this](const GroupMemberRecordMessage& m) {
        const CGroupData::Member record = CGroupData::Decode(m.record);
        const int slot = groupData_.SlotOf(record.characterId);
        if (slot < 0) return;
        groupData_.ReplaceMember(record);
        uint32_t mapId = 0;
        int ownColumn = 0, ownRow = 0;
        if (context_.OwnCell(&mapId, &ownColumn, &ownRow) && record.mapId == mapId) {
            const bool near =
                std::abs(record.cellX - ownColumn) <= kNearCells && std::abs(record.cellY - ownRow) <= kNearCells;
            if (near && !near_[size_t(slot)]) refresh_[size_t(slot)] = true;
            near_[size_t(slot)] = near;
        }
        if (refresh_[size_t(slot)]) {
            refresh_[size_t(slot)] = false;
            GetStageUi().ShowPartyHpBars(hpBarsOption_);
        }
        ShowPartnerWndAndButton(true, false);
    });
}

// ---- what the world reads of the list ----

std::span<const StagePartyMember> PartyArea::PartyMembers() const { return groupData_.Held(); }
