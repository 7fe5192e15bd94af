// The party area of the game world: the invitation (message 35) with its bubble above the own
// character and its last inviter, the party list that messages 36 to 38 keep current, the
// party window and the party HP bars they refresh, and what the world reads of the list (the
// maps' party markers, the natives' records).
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "client/stage/net/msg_reader.h"
#include "client/stage/party/group_data.h"
#include "client/ui/wnd/wnd_handle.h"
#include "client/world/links/world_links.h"
#include "client/world/objects/sprite.h"

class CSpriteManager;
class CWndManagerEx;

class PartyArea {
public:
    // What the party area reads and does outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual CSpriteManager* Sprites() = 0;
        virtual CWndManagerEx* Windows() = 0;
        // The own character's id and name as message 2 gave them.
        virtual uint32_t OwnId() = 0;
        virtual const char* OwnName() = 0;
        // The map entered and the own character's cell on it; false without an own character
        // or a stage.
        virtual bool OwnCell(uint32_t* mapId, int* column, int* row) = 0;
        // The window attached to a map object in one of its head slots goes.
        virtual void DetachObjectWnd(int slot, ObjectHandle object) = 0;
        // A member's head picture in a window of the party window.
        virtual void SetPartnerHead(WndHandle window, uint32_t characterId, const char* name, int headKind,
                                    int slot, int classId) = 0;
        // The own character (null before it appears) and the windows attached to map objects.
        virtual CSprite* OwnCharacter() = 0;
        virtual int32_t AttachWndToObject(int slot, ObjectHandle object, WndHandle window, int32_t offsetX,
                                          int32_t offsetY, int32_t lifetime, int32_t extra, bool replace) = 0;
    };

    explicit PartyArea(Context& context) : context_(context) {}

    // The message handlers (stage_messages.def, area Party).
    void OnGroupInvite(StageMessage message);
    void OnGroupInfo(StageMessage message);
    void OnGroupMemberUpdate(StageMessage message);
    void OnGroupMemberRecord(StageMessage message);

    // The party list as the handlers keep it.
    const CGroupData& List() const { return groupData_; }
    CGroupData& List() { return groupData_; }
    // The party-HP-bar option (the command key turns it over and shows or hides the bars).
    bool HpBarsOption() const { return hpBarsOption_; }
    void SetHpBarsOption(bool on) { hpBarsOption_ = on; }
    void ToggleHpBars();

    // What the world reads of the list: a member's slot by server id, the members (the maps
    // mark them, the natives read their names and HP percents), the leader.
    int IndexOfMember(uint32_t serverId) const { return groupData_.IndexOfMember(serverId); }
    std::span<const StagePartyMember> PartyMembers() const;
    int32_t PartyLeaderId() const { return groupData_.leaderId; }
    // The last invitation's inviter (message 35), whom an answer to the invitation names.
    const char* LastInviterName() const { return lastInviterName_; }
    int32_t LastInviterId() const { return lastInviterId_; }
    // The own character leads the party (it exists and its id is the leader id).
    bool IsPartyLeader() const;
    // A member's head (0 to 4) in the window: the class logo for head kinds up to 11, else the
    // default head by the face frame, the stored picture and the request for a newer one
    // (Lua game.setgroupimage and the party window's heads). Another member does nothing.
    void SetMemberHead(WndHandle window, int member);

private:
    // The party's windows: ShowPartnerWnd(count) and UpdateGroupButton() by Lua; the party
    // window's pictures reloaded (PARTNER_IMAGE_TIME = 0); the members' heads in WND_PARTNER;
    // the party emptied with its line (text and name) and refreshes.
    void ShowPartnerWndAndButton(bool window, bool button);
    void RefreshPartnerImages();
    void LoadPartnerHeads();
    void DissolveParty(int textId, const char* name);

    Context& context_;
    CGroupData groupData_;
    // Per slot: rebuild the member's HP bar at the next record; the member was within 32 cells
    // at the last record.
    std::array<bool, CGroupData::kSlots> refresh_{}, near_{};
    bool hpBarsOption_ = false;
    // The name and character id of the last inviter (message 35).
    char lastInviterName_[33] = {};
    int32_t lastInviterId_ = 0;
};
