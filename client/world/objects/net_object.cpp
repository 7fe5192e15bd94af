// Server objects: server ids, contact reports, footprints on the stage grid, houses and farms.
#include "client/world/objects/net_object.h"

#include <algorithm>
#include <memory>

#include "client/data/tables/object_env.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/charset/charset.h"
#include "gfx/shape/shape_frame.h"
#include "gfx/things/things_manager.h"

// ---- footprints -----------------------------------------------------------------------------------

void CSprite::MarkObjectBlocks(int set) {
    // Clearing undoes a marking only if the position, the object id and the mirror flag still have
    // the values they had when the cells were set. Callers therefore clear before changing any of
    // these and mark again afterwards.
    CStage* stage = GetCurrentStage();
    if (!stage) return;
    const ObjectDefine* def = CObjectEnvData::Instance().Find(objectId);
    if (!def) return;
    const int cx = stage->PixelToCell(x), cy = stage->PixelToCell(y);
    const bool mirrored = (spriteFlags & kSpriteMirrored) != 0;
    // The shorter of the two offset tables sets the count, so tables of unequal length are not
    // read past their end.
    const size_t n = std::min(def->block_x.size(), def->block_y.size());
    for (size_t i = 0; i < n; ++i) {
        const int dx = def->block_x[i], dy = def->block_y[i];
        // dy counts towards smaller rows, and mirroring flips only the columns. In cell (10, 20)
        // the offset (2, 1) gives cell (12, 19), or (8, 19) when mirrored.
        const int column = mirrored ? cx - dx : cx + dx, row = cy - dy;
        if (set)
            stage->SetCellFlags(column, row, 1, 0);
        else
            stage->SetCellFlags(column, row, 0, 1);
    }
}

// Swaps the definition between a clear and a mark, because the footprint is looked up by object
// id. The result is true if the object was depth scenery before or after the change, so the old
// state has to be read first.
bool CSprite::ChangeThingKeepBlocks(int32_t id) {
    constexpr uint32_t kScenery = kSpriteDepthScenery | kSpriteDepthScenery2;
    const bool wasScenery = thing && (thing->flags & kScenery);
    MarkObjectBlocks(0);
    ChangeThing(id, true);
    MarkObjectBlocks(1);
    const bool isScenery = thing && (thing->flags & kScenery);
    return wasScenery || isScenery;
}

// ---- CNetObject -----------------------------------------------------------------------------------

void CNetObject::SetServerId(int32_t id) {
    serverId = id;
    if (manager) manager->RegisterServerId(static_cast<uint32_t>(id), handle);
}

void CNetObject::OnRemoved() {
    CMapObject::OnRemoved();
    // The id must still be in serverId here, so it is zeroed only after this call.
    if (manager) manager->ForgetServerId(static_cast<uint32_t>(serverId), handle);
    serverId = 0;
}

void CNetObject::Update() {
    CSprite::Update();
    CheckContact();
}

// Reports a touch once, not on every tick: lastContact holds the object already handled until
// another one is found or nothing overlaps. A contactDelay of 3 skips three calls, and the fourth
// one tests.
void CNetObject::CheckContact() {
    if (interaction == 0) return;
    if (contactDelay > 0) {
        --contactDelay;
        return;
    }
    if (!(interaction & (kInteractSquare | kInteractCircle | kInteractSquareMarked | kInteractCircleMarked))) return;
    CSprite* found = manager ? manager->FindOverlapping(this) : nullptr;
    if (!found) {
        // Forgetting the object lets it be reported again when it comes back.
        lastContact = 0;
        return;
    }
    if (found->handle == lastContact) return;
    // Stored before the kind is chosen, so a contact that yields no report is not tried again on
    // the next tick either.
    lastContact = found->handle;
    auto* other = dynamic_cast<CNetObject*>(found);
    const uint32_t otherStatus = other ? other->status : 0;
    int kind = 0;
    // The circle kind wins when both bits of a pair are set. Interaction 0x5 reports kind 3 for an
    // unmarked object and nothing for a marked one, since neither bit of the marked pair is set.
    if (otherStatus & kStatusMarked)
        kind = (interaction & kInteractCircleMarked) ? kContactCircleMarked
               : (interaction & kInteractSquareMarked) ? kContactSquareMarked : 0;
    else
        kind = (interaction & kInteractCircle) ? kContactCircle : (interaction & kInteractSquare) ? kContactSquare : 0;
    if (kind == 0) return;
    if (StageLink* stage = GetStageLink()) stage->SendCommand13(other ? other->serverId : 0, serverId, kind);
}

// Returns the other object if it can be touched and lies in reach, else null. The square bits are
// looked at first, so the circle test runs only when neither of them is set.
CSprite* CNetObject::TestOverlap(CSprite* o) {
    auto* other = dynamic_cast<CNetObject*>(o);
    if (!other || other->contactByte == 0) return nullptr;
    if (interaction & (kInteractSquare | kInteractSquareMarked)) {
        CStage* stage = GetCurrentStage();
        // The fallback of 32 also keeps the divisions below away from zero.
        const int c = stage && stage->CellSize() > 0 ? stage->CellSize() : 32;
        struct Box {
            int64_t x0, x1, y0, y1;
        };
        auto square = [c](const CMapObject& s) {
            const int64_t cx = (s.x >> 16) / c, cy = (s.y >> 16) / c, n = s.occupation;
            // Even sizes reach one cell further to the left and down: 2 covers cx-1 to cx and cy
            // to cy+1, while 3 covers one cell on each side. Size 0 still covers its own cell,
            // because -1 / 2 truncates to 0.
            return Box{cx - n / 2, cx + (n - 1) / 2, cy - (n - 1) / 2, cy + n / 2};
        };
        const Box a = square(*this), b = square(*other);
        // A negative occupation gives a box whose ends are reversed, and the first checks keep it
        // from matching anything.
        const bool share = a.x0 <= a.x1 && b.x0 <= b.x1 && a.y0 <= a.y1 && b.y0 <= b.y1 && a.x0 <= b.x1 &&
                           b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
        return share ? other : nullptr;
    }
    if (interaction & (kInteractCircle | kInteractCircleMarked)) {
        // Pixels x 65536 against 16.16 radii, in 64 bits: 1,000 pixels already overflow 32.
        const int64_t dx = (x >> 16) - (other->x >> 16), dy = (y >> 16) - (other->y >> 16);
        const int64_t reach = int64_t{size1} + other->size1;
        // Squaring would turn a negative reach positive and let it match.
        if (reach < 0) return nullptr;
        // distance * 65536 <= reach  <=>  (dx^2 + dy^2) * 65536^2 <= reach^2, compared in 128 bits.
        const __int128 d2 = static_cast<__int128>(dx * dx + dy * dy) * (int64_t{1} << 32);
        return d2 <= static_cast<__int128>(reach) * reach ? other : nullptr;
    }
    return nullptr;
}

// ---- CStaticObject, CHouseObject ------------------------------------------------------------------

CStaticObject::~CStaticObject() { MarkObjectBlocks(0); }

// The old cells must be released while x and y still hold the old position; the new ones are
// marked after the move.
void CStaticObject::SetPosition(int32_t nx, int32_t ny) {
    MarkObjectBlocks(0);
    CSprite::SetPosition(nx, ny);
    MarkObjectBlocks(1);
}

int CStaticObject::GetFrameOffsetY() { return idleShape ? GetShapeOffsetY(idleShape) : 0; }

void CHouseObject::SetOwnerName(const char* text) {
    CopyCharsN(ownerName, text ? text : "", static_cast<int>(sizeof(ownerName) - 1));
    // Leaves at most 32 bytes of name and guarantees the terminator even when the copy fills them.
    ownerName[sizeof(ownerName) - 1] = 0;
}

// ---- the class table ------------------------------------------------------------------------------

namespace {

template <class T>
std::unique_ptr<CSprite> Make() {
    return std::make_unique<T>();
}

// Maps class codes to the C++ class that is built for them. Codes with the high bit set make
// server objects; PlaceMapEntry returns before creating anything for those, so map files only
// reach the rows without it.
const SpriteClassRow kKindRows[] = {
    {0x2, Make<CMapObject>},
    {0x202, Make<CHouseIn>},
    {0x402, Make<CHouseOut>},
    {0x1002, Make<CSpeechBubble>},
    {0x80000001, Make<CNetObject>},
    {0x80000003, Make<CNetObject>},
    {0x80000005, Make<CNetObject>},
    {0x80000006, Make<CNetObject>},
    {0x80000004, Make<CStaticObject>},
    {0x80000104, Make<CStaticObject>},
    {0x80000204, Make<CStaticObject>},
    {0x80000404, Make<CStaticObject>},
    {0x80000804, Make<CHouseObject>},
    {0x80002004, Make<CFarmObject>},
};

}  // namespace

std::span<const SpriteClassRow> MapObjectClassRows() { return kKindRows; }
