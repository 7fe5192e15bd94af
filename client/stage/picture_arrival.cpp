// A requested picture (a face or a guild logo) arriving from the picture client: shown where its
// tag is open, one table of destinations. The picture client guarantees 50 x 50 pixels of 16 bits;
// nothing here reads beyond them.
#include <cstdint>
#include <span>
#include <vector>

#include "client/app/procs/char_proc.h"
#include "client/stage/party/group_data.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/image/image_file.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/timing/engine_math.h"

namespace picture_arrival {

constexpr int kSide = 50;
constexpr size_t kPixels = size_t(kSide) * kSide;
constexpr int kOwnPortraitControl = 179, kRoomOwnPicture = 1245, kRoomMembers = 1242;
constexpr int kConversationOwnPicture = 2916, kConversationMembers = 2917;
constexpr int kPartnerPanel = 278, kPartnerFace = 285;
constexpr int kNamePlateSlot = 2, kNamePlatePicture = 13011;
constexpr int kGuildLogo = 610, kGvGLogo = 25171;

// One arrival: the tag, the picture, and the head mask loaded once when a destination needs it.
// The debug output names each place a face reaches with the sum of its 50 x 50 pixels.
struct Arrival {
    CStageProc& proc;
    CWndManagerEx& windows;
    uint32_t tag;
    std::span<const uint16_t, kPixels> face;
    std::vector<uint8_t> mask;
    bool maskLoaded = false;
    // The head mask at 50 x 50 (empty when it does not load).
    const std::vector<uint8_t>& Mask() {
        if (!maskLoaded) mask = HeadMask(kSide, kSide), maskLoaded = true;
        return mask;
    }
    uint32_t PixelSum() const {
        uint32_t sum = 0;
        for (uint16_t p : face) sum += p;
        return sum;
    }
};

CWndBase* WindowOfGlobal(Arrival& a, const char* name) {
    return a.windows.GetWnd(WndHandle(GetLua().GetGlobalNumber(name)));
}
CWndBase* Child(Arrival& a, const CWndBase* window, int id) {
    return window ? a.windows.FindChild(window->handle, id) : nullptr;
}
void ShowPlain(Arrival& a, CWndBase* control) {
    if (control) control->SetIconImage(a.face.data(), kSide, kSide, nullptr);
}
// The masked picture; nothing when the mask does not load.
void ShowMasked(Arrival& a, CWndBase* control) {
    if (control && !a.Mask().empty()) control->SetIconImage(a.face.data(), kSide, kSide, a.Mask().data());
}
// The first row of the list whose number is the tag gets the picture as its icon.
void ShowInMemberList(Arrival& a, CWndBase* control) {
    auto* list = dynamic_cast<CWndList*>(control);
    if (!list) return;
    for (ListItem* row : list->items)
        if (row && row->appValue == a.tag) {
            row->icon.SetBitmap(a.face.data(), kSide, kSide, nullptr);
            return;
        }
}

// The own character's face.
void OwnPortrait(Arrival& a) { ShowMasked(a, Child(a, WindowOfGlobal(a, "WND_CHAR_INFO"), kOwnPortraitControl)); }
void OwnInChatRoom(Arrival& a) { ShowPlain(a, Child(a, WindowOfGlobal(a, "WND_CHATROOM"), kRoomOwnPicture)); }
void OwnInConversations(Arrival& a) {
    for (unsigned handle : CStageProc::OpenConversationWnds())
        ShowPlain(a, Child(a, a.windows.GetWnd(handle), kConversationOwnPicture));
}

// Another character's face, or a window's picture.
void OtherPlayerWindow(Arrival& a) {
    CWndBase* window = WindowOfGlobal(a, "WND_EQUIP_VIEW");
    if (window && window->visible && window->handle == a.tag) ShowMasked(a, window);
}
void ChatRoomMembers(Arrival& a) { ShowInMemberList(a, Child(a, WindowOfGlobal(a, "WND_CHATROOM"), kRoomMembers)); }
void ConversationMembers(Arrival& a) {
    for (unsigned handle : CStageProc::OpenConversationWnds())
        ShowInMemberList(a, Child(a, a.windows.GetWnd(handle), kConversationMembers));
}
void PartyPanels(Arrival& a) {
    CWndBase* partner = WindowOfGlobal(a, "WND_PARTNER");
    if (!partner || a.Mask().empty()) return;
    const CGroupData& party = a.proc.Party().List();
    for (int i = 0; i < party.count && i < CGroupData::kSlots; ++i) {
        CWndBase* panel = Child(a, partner, kPartnerPanel + i);
        if (!panel || !panel->visible || party.members[size_t(i)].characterId != a.tag) continue;
        CWndBase* face = Child(a, panel, kPartnerFace + 2 * i);
        ShowMasked(a, face);
        if (face) DebugPrint("stage picture %u %08x party panel %d\n", a.tag, a.PixelSum(), i);
    }
}
// The name plate over the tag's character: map objects carry server ids, so the character is
// found through the party list, which holds both ids.
void NamePlate(Arrival& a) {
    CSpriteManager* sprites = a.proc.spriteManager_;
    if (!sprites) return;
    for (const CGroupData::Member& member : a.proc.Party().List().Held()) {
        if (member.characterId != a.tag) continue;
        const ObjectHandle object = sprites->FindHandleByServerId(member.serverId);
        CWndBase* picture = object ? Child(a, a.windows.GetWnd(a.proc.GetObjectAttachedWnd(kNamePlateSlot, object)),
                                           kNamePlatePicture)
                                   : nullptr;
        if (!picture) return;
        // Resampled to the control's size from the 50 x 50 picture alone.
        CImageFile scaled;
        const int width = picture->Width(), height = picture->Height();
        if (width < 1 || height < 1 || !scaled.SetPixels(a.face.data(), kSide, kSide, width, height) ||
            scaled.pixels.size() != size_t(width) * size_t(height) * sizeof(uint16_t))
            return;
        std::vector<uint16_t> pixels(size_t(width) * size_t(height));
        for (size_t k = 0; k < pixels.size(); ++k)
            pixels[k] = uint16_t(scaled.pixels[2 * k] | scaled.pixels[2 * k + 1] << 8);
        picture->SetIconImage(pixels.data(), width, height, nullptr);
        DebugPrint("stage picture %u %08x name plate %u\n", a.tag, a.PixelSum(), member.serverId);
        return;
    }
}
void GuildLogo(Arrival& a) {
    CWndBase* guild = WindowOfGlobal(a, "WND_GUILD");
    if (guild && guild->handle == a.tag) ShowPlain(a, Child(a, guild, kGuildLogo));
}
void GvGLogo(Arrival& a) {
    CWndBase* gvg = WindowOfGlobal(a, "WND_GVG");
    if (gvg && gvg->handle == a.tag) ShowPlain(a, Child(a, gvg, kGvGLogo));
}

// The destinations in their order: the own character's, then everyone else's.
constexpr void (*kOwnDestinations[])(Arrival&) = {OwnPortrait, OwnInChatRoom, OwnInConversations};
constexpr void (*kOtherDestinations[])(Arrival&) = {OtherPlayerWindow, ChatRoomMembers, ConversationMembers,
                                                     PartyPanels,       NamePlate,       GuildLogo,
                                                     GvGLogo};

}  // namespace picture_arrival

void CStageProc::OnPictureLoaded(uint32_t ownerId, const uint16_t* pixels, int fromServer) {
    (void)fromServer;
    if (!pixels || !wndManager_ || !OwnCharacter()) return;
    picture_arrival::Arrival arrival{*this, *wndManager_, ownerId,
                                     std::span<const uint16_t, picture_arrival::kPixels>(pixels, picture_arrival::kPixels), {}};
    if (ownerId == Character().Own().id) {
        for (auto show : picture_arrival::kOwnDestinations) show(arrival);
        return;
    }
    for (auto show : picture_arrival::kOtherDestinations) show(arrival);
}
