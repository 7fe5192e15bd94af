// The fixed rules of the plates.
#include "client/ui_logic/plates/plate_rules.h"

#include <iterator>

#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_base.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/objects/sprite.h"

namespace plates {

namespace {

// The level differences from which each colour applies, highest first.
struct LevelBand {
    // Inclusive: a difference equal to this value already takes the band's colour.
    int64_t from;
    int colour;
};
// LevelColour returns at the first band that fits, so the entries must stay in descending order. A
// difference of 5 gives 511, 4 falls through to 512, -7 still gives 513 and -8 passes every band
// to 514.
constexpr LevelBand kLevelBands[] = {{11, 510}, {5, 511}, {-2, 512}, {-7, 513}};
constexpr int kLowestLevelColour = 514;

constexpr int kClassIcons[] = {949, 952, 951, 950};
constexpr int kTitleDefinitions[] = {3776, 3779, 3782, 27650, 27653, 27656};
constexpr int kOtherTitleDefinition = 3648;
constexpr int kPartyInviteTexts[] = {188, 312};
constexpr int kNewMailNotice = 3351;

// The Lua global holds a window handle, and zero counts as no window. Callers must test the result
// for null.
CWndBase* PlateWindowOfGlobal(CWndManager& windows, const char* name) {
    const uint32_t handle = GetLua().GetGlobalNumber(name);
    return handle ? windows.GetWnd(handle) : nullptr;
}

}  // namespace

int LevelColour(int64_t difference) {
    for (const LevelBand& band : kLevelBands)
        if (difference >= band.from) return band.colour;
    return kLowestLevelColour;
}

int ClassIcon(int classValue) {
    if (classValue < 1 || classValue > int(std::size(kClassIcons))) return 0;
    return kClassIcons[classValue - 1];
}

int TitleWndDefinition(int kind) {
    if (kind < 1 || kind > int(std::size(kTitleDefinitions))) return kOtherTitleDefinition;
    return kTitleDefinitions[kind - 1];
}

int PartyInviteText(int kind) {
    if (kind < 0 || kind >= int(std::size(kPartyInviteTexts))) return 0;
    return kPartyInviteTexts[kind];
}

void OrderPlate(CWndManager& windows, WndHandle plate, PlateOrder order) {
    // A plate that no longer resolves is left alone, so the handle may be stale.
    if (order == PlateOrder::kBubble || !windows.GetWnd(plate)) return;
    CWndBase* chat = PlateWindowOfGlobal(windows, "WND_CHAT");
    if (chat) windows.InsertAbove(plate, chat->handle);
    if (order != PlateOrder::kCrown && chat) {
        // The chat windows stay above the plates.
        if (CWndBase* room = PlateWindowOfGlobal(windows, "WND_CHATROOM_MIN")) windows.InsertAbove(room->handle, chat->handle);
        if (CWndBase* mail = windows.FindChild(0, kNewMailNotice)) windows.InsertAbove(mail->handle, chat->handle);
    }
    // This comes last so that the insertions above cannot lift the plate again, and it does not
    // depend on the chat window being there.
    if (order == PlateOrder::kBottom) windows.SendToBottom(plate);
}

int HeadHeight(CSprite* object, int noFrame) {
    if (!object || !object->GetCurrentShape()) return noFrame;
    return GetShapeBox(object->GetCurrentShape()).offsetY;
}

// The division drops the half pixel, so widths 100 and 101 both give -50.
int32_t CentredOffsetX(int width) { return -(width / 2); }

int32_t PlateOffsetY(int headHeight, int top, int bottom, int margin) {
    // The sum is formed in 64 bits so that no intermediate step overflows an int. With head height
    // -90, top 0, bottom 40 and margin 9 the offset is -139, which puts the plate's bottom at -99,
    // nine above the head.
    return int32_t(int64_t{headHeight} + top - bottom - margin);
}

}  // namespace plates
