// The fixed rules of the windows that follow map objects: the colours by level difference, the
// class icons, the title windows by kind, the invitation bubbles, and the one placement rule of a
// plate (its z-order against the chat window and its offsets over the object's head).
#pragma once
#include <cstdint>

#include "client/ui/wnd/wnd_handle.h"

class CWndManager;
class CSprite;

namespace plates {

// The head slots the plates use (attached_wnds.h names them for the stage).
constexpr int kInviteSlot = 1, kNameSlot = 2, kObjectIdSlot = 3, kTitleSlot = 4, kHpBarSlot = 5, kCrownSlot = 7,
              kOwnCrownSlot = 8;
// Lifetimes in ticks; -1 never runs out.
constexpr int32_t kForever = -1, kHoverLifetime = 120, kPlayerLifetime = 300;
// The margins between a plate's bottom and the object's head.
constexpr int kNearMargin = 9, kFarMargin = 23;
// The head height of an object without a frame.
constexpr int kNoFrameHeadHeight = -90;

// The colour id of a name by the level difference own level minus the object's level.
int LevelColour(int64_t difference);
// The class icon of a character's class value (1 to 4); 0 for none.
int ClassIcon(int classValue);
// The title window's definition for a title kind (1 to 6; any other kind 3648).
int TitleWndDefinition(int kind);

// The invitation bubbles: the definition, its text control.
struct BubbleDefinition {
    int window, text;
};
constexpr BubbleDefinition kPartyInviteBubble{304, 305};
constexpr BubbleDefinition kGuildInviteBubble{650, 651};
constexpr BubbleDefinition kMiniGameInviteBubble{273, 274};
// The text of a party invitation by its kind (0 or 1; 0 for an other kind: the text stays empty).
int PartyInviteText(int kind);

// How a plate stands among the windows.
enum class PlateOrder {
    kBubble,      // left where it was made
    kCrown,       // above the chat window
    kAboveChat,   // above the chat window, the chat windows above it again
    kBottom,      // as kAboveChat, then sent to the bottom of the z-order
};
// Puts the window into its place in the z-order. The chat window is the Lua global WND_CHAT, the
// minimised chat room WND_CHATROOM_MIN and the new-mail notice the window of definition 3351.
void OrderPlate(CWndManager& windows, WndHandle plate, PlateOrder order);

// The head height of an object: its current frame's vertical offset (negative above its foot
// point); `noFrame` when it has no frame.
int HeadHeight(CSprite* object, int noFrame = kNoFrameHeadHeight);
// The offsets of a plate over an object: centred (minus half the width), and its bottom `margin`
// pixels above the head.
int32_t CentredOffsetX(int width);
int32_t PlateOffsetY(int headHeight, int top, int bottom, int margin);

}  // namespace plates
