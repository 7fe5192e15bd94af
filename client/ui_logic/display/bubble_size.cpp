// The size of the players' speech bubbles.
#include "client/ui_logic/display/bubble_size.h"

#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/class_codes.h"
#include "client/world/objects/sprite_manager.h"

namespace {

// Switches the speech bubbles already on screen between two fixed sizes. It walks the sprites
// known by server id, finds the window attached to each handle, and resizes that window and its
// text child together. Afterwards it adjusts a Lua global and notifies the scripts, which happens
// even when there is no window manager or sprite manager.
constexpr int kBubbleSlot = 2;

// A player character: the own one or another player the server sent.
bool IsPlayerCharacter(const CSprite* object) {
    return object && (object->IsKindOf(class_code::kOwnPlayer) || object->IsKindOf(class_code::kOtherPlayer));
}

}  // namespace

void ChangeBubbleSize(CStageProc& proc, bool large) {
    const BubbleSize& size = large ? kLargeBubble : kSmallBubble;
    CWndManagerEx* manager = GetLuaWindowManager();
    CSpriteManager* sprites = proc.spriteManager_;
    const auto* own = dynamic_cast<const CCharObject*>(proc.OwnCharacter());
    if (manager && sprites) {
        // The table may not change while it is walked, so the handles are taken first.
        const auto ids = sprites->ServerIds();
        for (const auto& [serverId, handle] : ids) {
            CSprite* object = sprites->GetObject(handle);
            AttachedWnd* bubble = object ? proc.attachedWnds.FindMutable(kBubbleSlot, handle) : nullptr;
            CWndBase* window = bubble ? manager->GetWnd(bubble->window) : nullptr;
            if (!window || !IsPlayerCharacter(object)) continue;
            const auto* character = dynamic_cast<const CCharObject*>(object);
            // The own character's bubble passes this test, and without an own character no one
            // counts as an enemy.
            if (own && character && character != own && own->IsEnemyOf(character)) continue;
            CWndBase* text = manager->FindChild(window->handle, kBubbleTextChild);
            // Checked before the first change, so a bubble is never left half resized.
            if (!text) continue;
            // The change is relative: an offset of -50 becomes -70 for large, and small brings it
            // back to -50.
            bubble->offsetY += size.offsetChange;
            window->SetIcon(size.icon, nullptr);
            window->Resize(size.width, size.height);
            text->Resize(size.childWidth, size.childHeight);
            text->font = size.font;
        }
    }
    CLua& lua = GetLua();
    const int channelSize = lua.GetGlobalInt("SYSTEM_CHANNEL_SIZE");
    // A size of 3 becomes 2, while 1 and 0 stay; the direction of the switch plays no part.
    if (channelSize > 1) lua.SetGlobalInt("SYSTEM_CHANNEL_SIZE", channelSize - 1);
    lua.CallWith4Ints("OnSwitchChannelSize", 0, 0, 0, 0);
}
