// The pending cursor actions that a script or a key arms and the next click on the map carries
// out: one table of what each mode needs under the mouse and what it does there.
#include <iterator>

#include "client/stage/picking/stage_picking.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/chars/player_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/objects/class_codes.h"

namespace {

// What the click must hit for the action to run.
enum class ClickTarget : uint8_t {
    Player,           // another player
    PartyMember,      // another player held in the party list
    Object,           // any picked object
    Point,            // the map point (nothing needs to be picked)
    CatchablePet,     // an object the pet catch accepts
    FarmPlotInState1, // a farm plot in state 1; any other object is refused
    Anything,         // refused whatever is hit
};
// What the action does.
enum class CursorEffect : uint8_t {
    GroupInvite,
    GroupCommandA,  // party command 3 on the member
    GroupCommandB,  // party command 2 on the member
    MiniGameInvite,
    FriendInvite,
    TradeInvite,
    CastOnTarget,
    CastOnGround,
    UseItemOnTarget,
    UseItemOnCell,
    PlaceFurniture,
    RefuseCatch,
};
struct CursorActionRow {
    int mode;
    ClickTarget target;
    CursorEffect effect;
    bool clearsMode;
};
const CursorActionRow kCursorActionRows[] = {
    {1, ClickTarget::Player, CursorEffect::GroupInvite, true},
    {2, ClickTarget::PartyMember, CursorEffect::GroupCommandA, true},
    {3, ClickTarget::PartyMember, CursorEffect::GroupCommandB, true},
    {7, ClickTarget::Player, CursorEffect::MiniGameInvite, true},
    {8, ClickTarget::Player, CursorEffect::FriendInvite, true},
    {9, ClickTarget::Player, CursorEffect::TradeInvite, true},
    {17, ClickTarget::Object, CursorEffect::CastOnTarget, true},
    {18, ClickTarget::Object, CursorEffect::CastOnTarget, true},
    {19, ClickTarget::Point, CursorEffect::CastOnGround, true},
    {20, ClickTarget::Object, CursorEffect::CastOnTarget, true},
    {22, ClickTarget::Object, CursorEffect::UseItemOnTarget, true},
    {24, ClickTarget::Object, CursorEffect::UseItemOnTarget, true},
    {25, ClickTarget::Point, CursorEffect::UseItemOnCell, true},
    {29, ClickTarget::Point, CursorEffect::PlaceFurniture, true},
    {32, ClickTarget::Object, CursorEffect::UseItemOnTarget, true},
    {33, ClickTarget::CatchablePet, CursorEffect::UseItemOnTarget, true},
    {34, ClickTarget::Anything, CursorEffect::RefuseCatch, true},
    {35, ClickTarget::FarmPlotInState1, CursorEffect::UseItemOnTarget, true},
    {36, ClickTarget::FarmPlotInState1, CursorEffect::UseItemOnTarget, true},
};

// Refusals: the line to the target cell or the house grid refuses; the catch target refuses.
constexpr int kTextRefusedCell = 1931;
constexpr int kTextRefusedTarget = 2733;
constexpr int kPartyCommandA = 3, kPartyCommandB = 2;

int64_t FloorDiv(int64_t v, int64_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

}  // namespace

bool CStageProc::HasHoverWnd() const { return hoverPlateWnd != 0 && wndManager_ && wndManager_->GetWnd(hoverPlateWnd); }

void CStageProc::RunCursorAction(CCharObject* own, CSprite* picked, int x, int y) {
    const int mode = cursorMode;
    const CursorActionRow* row = nullptr;
    for (const CursorActionRow& r : kCursorActionRows)
        if (r.mode == mode) row = &r;
    // Modes without a row (and a row whose target is missing) do nothing; the mode is cleared all
    // the same.
    cursorMode = row && !row->clearsMode ? mode : 0;
    if (!row || !own) return;
    StageLink* link = GetStageLink();
    auto* net = dynamic_cast<CNetObject*>(picked);
    const uint32_t targetId = net ? uint32_t(net->serverId) : 0;
    int memberId = 0;
    switch (row->target) {
        case ClickTarget::Player:
            if (!picked || !picked->IsKindOf(class_code::kOtherPlayer)) return;
            break;
        case ClickTarget::PartyMember: {
            if (!picked || !picked->IsKindOf(class_code::kOtherPlayer)) return;
            const int index = party_.IndexOfMember(targetId);
            const auto members = party_.PartyMembers();
            if (index < 0 || size_t(index) >= members.size()) return;
            memberId = int(members[size_t(index)].characterId);
            break;
        }
        case ClickTarget::Object:
            if (!picked) return;
            break;
        case ClickTarget::Point: break;
        case ClickTarget::CatchablePet:
            if (!picked || !picking_.IsCatchablePet(picked, own)) return;
            break;
        case ClickTarget::FarmPlotInState1:
            if (!picked) return;
            if (!IsFarmPlotInState1(picked)) {
                if (link) link->ShowSystemTextById(kTextRefusedTarget);
                return;
            }
            break;
        case ClickTarget::Anything: break;
    }
    const char* name = net ? net->name : "";
    auto* player = dynamic_cast<CPlayerObject*>(own);
    switch (row->effect) {
        case CursorEffect::GroupInvite:
            if (link) link->SendGroupInvite(name, GetLua().GetGlobalInt("GROUP_DROPITEM_TYPE"));
            break;
        case CursorEffect::GroupCommandA:
        case CursorEffect::GroupCommandB:
            if (link)
                link->SendGroupCommand(row->effect == CursorEffect::GroupCommandA ? kPartyCommandA : kPartyCommandB,
                                       memberId);
            break;
        case CursorEffect::MiniGameInvite: InviteSelectedPlayer(name); break;
        case CursorEffect::FriendInvite: SendFriendInviteByName(name); break;
        case CursorEffect::TradeInvite: SendTradeInvite(targetId); break;
        case CursorEffect::CastOnTarget:
            if (player) player->UseMagic(pendingMagicId, picked->handle, 0, 0);
            if (!targetWndLocked) UpdateNpcInfoWnd(picked->handle);
            break;
        case CursorEffect::CastOnGround:
            if (player) player->UseMagic(pendingMagicId, 0, x, y);
            break;
        case CursorEffect::UseItemOnTarget:
            if (link) link->SendUseItem(GetTargetingItemSlot(), targetId);
            break;
        case CursorEffect::UseItemOnCell: {
            const int cs = stage ? stage->CellSize() : 0;
            if (cs <= 0) return;
            const int64_t column = FloorDiv(x, cs), row = FloorDiv(y, cs);
            const int ownColumn = int(FloorDiv(own->x >> 16, cs)), ownRow = int(FloorDiv(own->y >> 16, cs));
            // A cell outside the grid is blocked: no line reaches it.
            const bool inGrid = column >= 0 && row >= 0 && column < stage->Columns() && row < stage->Rows();
            if (inGrid && TraceWalkableLine(ownColumn, ownRow, int(column), int(row), nullptr, nullptr)) {
                if (link) link->SendUseItem(GetTargetingItemSlot(), uint32_t(column) << 16 | uint32_t(row));
            } else if (link) {
                link->ShowSystemTextById(kTextRefusedCell);
            }
            break;
        }
        case CursorEffect::PlaceFurniture:
            if (PlaceFurniture(x, y) == 0 && link) link->ShowSystemTextById(kTextRefusedCell);
            break;
        case CursorEffect::RefuseCatch:
            if (link) link->ShowSystemTextById(kTextRefusedTarget);
            break;
    }
}
