// Picking on the map: the sprite manager's hit list ranked by what the player can do with each
// hit, the filters of the pending cursor actions, and the searches for nearby characters.
#include "client/stage/picking/stage_picking.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "client/data/tables/magic_tables.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/world/chars/char_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"

namespace {

using namespace class_code;

constexpr uint8_t kDeadPose = 7;
// The own character cannot act while this state flag is set (nor while dead); the top bit lets
// it see every side.
constexpr uint32_t kStateCannotAct = 0x8000000;
constexpr uint32_t kStateSeesAllSides = 0x80000000u;
// On a friendly NPC this flag ends the default pick at once instead of making the NPC a candidate.
constexpr uint32_t kStateFlaggedNpc = 0x1;
// A character is hidden from picking with these flags of its first word, or 0x40 of its second.
constexpr uint32_t kHiddenFlags = 0x100100;
constexpr uint32_t kHiddenSecondFlag = 0x40;
// The pick filters' hidden object: its view is hidden.
constexpr uint32_t kHiddenView = kSpriteHiddenView;
// Cell flags under the mouse: blocked (1, 2) and special (8).
constexpr int kBlockedCellFlags = 1 | 2;
constexpr int kSpecialCellFlag = 8;
// Monster kind of the catchable monsters; the catch-pet records run from id 1 to the first gap.
constexpr uint32_t kCatchableMonsterKind = 7;
// Bounds the search in IsCatchablePet when the records show no gap.
constexpr int kMaxCatchPetRecords = 4096;
// Magic target kind 2: the party; the magic flag of shaped areas and the area shapes.
constexpr int kPartyMagicTarget = 2;
constexpr uint32_t kShapedAreaFlag = 0x20000;
constexpr int kShapeCone = 1, kShapeBeam = 2;
// Pixels per cell for the reach and width of shaped magic, and the cell size assumed when the
// stage gives none.
constexpr int64_t kAreaCell = 32;

bool IsDead(const CCharObject* c) { return c->specialPose == kDeadPose; }
bool IsHiddenChar(const CCharObject* c) {
    return (c->stateWord1 & kHiddenFlags) != 0 || (c->stateWord2 & kHiddenSecondFlag) != 0;
}
// The own side sees the character: the own character sees every side, or the character's side
// is 0.
bool SideVisible(const CCharObject* own, const CCharObject* c) {
    // The mask drops kSideFlag first, so a side word that holds nothing but that flag still counts
    // as side 0.
    return (own->stateWord1 & kStateSeesAllSides) != 0 || (c->side & ~CRelation::kSideFlag) == 0;
}
// False when either sprite is not a character object, so callers that negate the result treat such
// sprites as non-enemies.
bool IsEnemy(CSprite* own, CSprite* candidate) {
    CCharObject* o = AsCharObjectOf(own);
    CCharObject* c = AsCharObjectOf(candidate);
    return o && c && o->IsEnemyOf(c);
}
// Positions are fixed-point with 16 fraction bits; the shift leaves whole pixels, so 0x640000
// becomes 100.
int64_t PixelX(const CSprite* o) { return o->x >> 16; }
int64_t PixelY(const CSprite* o) { return o->y >> 16; }

// The hover cursor of a gather point by its kind (the material record's gather value).
int GatherCursor(int kind, bool houseMap, bool houseAllows) {
    switch (kind) {
        case 1: return 15;
        case 2:
        case 255: return 16;
        case 3: return 17;
        // The house state matters only on a house map; elsewhere this kind shows its cursor
        // regardless.
        case 4: return !houseMap || houseAllows ? 18 : hover_cursor::kNormal;
        default: return hover_cursor::kNormal;
    }
}

// Sorts handles by their squared distances, nearest first; the first of equal distances stays
// first (a selection sort that takes the earliest smallest).
void SortNearestFirst(std::span<ObjectHandle> handles, std::span<int64_t> distances) {
    // Distances 9, 4, 4 end as 4, 4, 9 with the two equal entries in their first order. The strict
    // comparison is what keeps the earlier of two equals in front.
    for (size_t i = 0; i < handles.size(); ++i) {
        size_t best = i;
        for (size_t j = i + 1; j < handles.size(); ++j)
            if (distances[j] < distances[best]) best = j;
        if (best == i) continue;
        // Moving the chosen entry to the front keeps the others in their order.
        std::rotate(handles.begin() + i, handles.begin() + best, handles.begin() + best + 1);
        // The same rotation must run on both spans, since distances[i] belongs to handles[i] in
        // the next rounds.
        std::rotate(distances.begin() + i, distances.begin() + best, distances.begin() + best + 1);
    }
}

}  // namespace

int32_t StaticCursorValue(const CSprite* object) { return object ? object->scriptValues[0] : 0; }
int32_t StaticTalkValue(const CSprite* object) { return object ? object->scriptValues[1] : 0; }

// A character whose parent handle is the own character's is refused even when it counts as an
// enemy.
bool PickLivingEnemy(CSprite* own, CSprite* candidate) {
    CCharObject* c = AsCharObjectOf(candidate);
    if (!c || !candidate->IsKindOf(kCharacter) || IsDead(c) || !IsEnemy(own, candidate)) return false;
    return !own || candidate->parent != own->handle;
}

// Takes visible non-enemy NPCs except pets, and visible statics that are one of the four usable
// kinds or carry a talk value.
bool PickNonEnemyNpcOrObject(CSprite* own, CSprite* candidate) {
    if (!candidate) return false;
    const bool hidden = (candidate->spriteFlags & kHiddenView) != 0;
    if (candidate->IsKindOf(kNpc))
        return !IsEnemy(own, candidate) && !hidden && !candidate->IsKindOf(kPet);
    if (!candidate->IsKindOf(kStatic) || hidden) return false;
    for (ClassCode code : {kGatherPoint, kStatic204, kHouse, kStatic404})
        if (candidate->IsKindOf(code)) return true;
    return StaticTalkValue(candidate) != 0;
}

bool PickAny(CSprite*, CSprite* candidate) { return candidate != nullptr; }

bool PickFriendlyPlayer(CSprite* own, CSprite* candidate) {
    return candidate && candidate != own && candidate->IsKindOf(kOtherPlayer) && !IsEnemy(own, candidate);
}

// Both the C++ type and the class code must match before the state is read.
bool IsFarmPlotInState1(CSprite* object) {
    auto* plot = dynamic_cast<CFarmObject*>(object);
    return plot && object->IsKindOf(kFarmPlot) && plot->state == 1;
}

// What the default rules gather while the hit list is walked: main holds an enemy or a friendly
// NPC, object something to use, friendly a player or pet that is no enemy. PickAtInner chooses
// between them only after the last hit, unless a flagged NPC ends the walk.
struct StagePicking::Candidates {
    CSprite* main = nullptr;
    int mainKind = kPickNothing, mainCursor = hover_cursor::kNormal;
    CSprite* object = nullptr;
    int objectKind = kPickNothing, objectCursor = hover_cursor::kNormal;
    CSprite* friendly = nullptr;
};

// The result is always positive, so the cell divisions in the searches cannot divide by zero.
int StagePicking::CellSize() const {
    const CStage* stage = context_.CurrentStage();
    return stage && stage->CellSize() > 0 ? stage->CellSize() : int(kAreaCell);
}

bool StagePicking::OnHouseMap() const {
    const CStage* stage = context_.CurrentStage();
    return stage && stage->StageId() == kHouseStageKind;
}

// Fills hits_ from the sprite manager, up to kMaxHits. With two or more hits, NPCs that fail the
// precise test drop out so that they do not cover what lies with them; a single hit is taken
// without that test.
void StagePicking::FilterHitList(int x, int y) {
    hitCount_ = 0;
    CSpriteManager* sprites = context_.Sprites();
    if (!sprites) return;
    sprites->PickAt(x, y);
    for (int i = 0; i < sprites->GetPickCount() && hitCount_ < kMaxHits; ++i)
        if (CSprite* o = sprites->GetPickResult(i)) hits_[size_t(hitCount_++)] = o;
    if (hitCount_ < 2) return;
    std::array<CSprite*, kMaxHits> kept{};
    int keptCount = 0;
    for (int i = 0; i < hitCount_; ++i) {
        CSprite* o = hits_[size_t(i)];
        if (!o->IsKindOf(kNpc) || o->HitTestPrecise(x, y)) kept[size_t(keptCount++)] = o;
    }
    // If no hit would remain, the unfiltered list stands, so a point that only roughly touches
    // some NPCs still yields a hit.
    if (keptCount == 0 || keptCount == hitCount_) return;
    hits_ = kept;
    hitCount_ = keptCount;
}

// The target must be an enemy character of the catchable monster kind and also have a catch-pet
// record naming its table id.
bool StagePicking::IsCatchablePet(CSprite* target, CCharObject* own) const {
    CCharObject* c = AsCharObjectOf(target);
    if (!c || !own || !target->IsKindOf(kCharacter) || !own->IsEnemyOf(c)) return false;
    const NpcDefine* npc = datas::GetNpcData(c->tableId);
    if (!npc || npc->kind != kCatchableMonsterKind) return false;
    for (int id = 1; id <= kMaxCatchPetRecords; ++id) {
        const CatchPetDefine* record = datas::GetCatchPetData(id);
        // The first missing id ends the table, so a record placed after a gap is not found.
        if (!record) break;
        if (record->monster_id == c->tableId) return true;
    }
    return false;
}

// Looks up the owner under the stage's original_domain_id, or under keyWhenNone when that is 0. A
// missing stage, stage record or owner record fails the check.
bool StagePicking::OwnerCheckPasses(CCharObject* own, int keyWhenNone) const {
    const CStage* stage = context_.CurrentStage();
    const StageDefine* record = stage ? datas::GetStageData(stage->StageId()) : nullptr;
    if (!record) return false;
    const int key = record->original_domain_id != 0 ? record->original_domain_id : keyWhenNone;
    StageOwnerRecord owner;
    if (!context_.FindOwnerRecord(key, &owner)) return false;
    // An owner word of 0 passes for everyone; otherwise it must equal the own side without its
    // flag bit.
    return owner.firstWord == 0 || uint32_t(owner.firstWord) == (own->side & ~CRelation::kSideFlag);
}

// Removes the farm plot's info window unless the hovered sprite is a plot with a value of at least
// 1. A null sprite removes it too, because the cast then yields null and the later tests are not
// reached.
void StagePicking::KeepFarmPlotInfo(CSprite* hovered) {
    auto* plot = dynamic_cast<CFarmObject*>(hovered);
    if (!plot || !hovered->IsKindOf(kFarmPlot) || plot->value < 1) context_.DestroyFarmPlotInfo();
}

// Judges one hit in cursor mode without a special filter. It returns true only for a flagged NPC,
// which the caller then answers at once with the kind and cursor set here; in other cases it at
// most records the hit in the candidates and the walk goes on.
bool StagePicking::ApplyDefaultRules(CSprite* hit, CCharObject* own, bool canAct, Candidates& c, int* kind,
                                     int* cursor) {
    CCharObject* ch = AsCharObjectOf(hit);
    auto takeObject = [&](int objectCursor) {
        c.object = hit;
        c.objectKind = kPickUse;
        c.objectCursor = objectCursor;
    };
    // Once an object candidate exists only the NPC and player rows are still considered.
    if (!c.object) {
        // The talk value is tested before the class codes below, so a static with one is taken
        // with its own cursor, even while the own character cannot act.
        if (hit->IsKindOf(kStatic) && StaticTalkValue(hit) != 0) {
            const int32_t own_cursor = StaticCursorValue(hit);
            takeObject(own_cursor != 0 ? own_cursor : hover_cursor::kNormal);
            return false;
        }
        if (hit->IsKindOf(kGatherPoint)) {
            if (!canAct) return false;
            const auto* net = dynamic_cast<const CNetObject*>(hit);
            const MatDefine* mat = net ? datas::GetMatData(net->tableId) : nullptr;
            takeObject(GatherCursor(mat ? mat->gather : 0, OnHouseMap(), context_.HouseStateAllows()));
            return false;
        }
        if (hit->IsKindOf(kGuardNpc)) {
            // In this state the enemy test is passed over: the guard can only become an object to
            // use, and only if the owner check passes. The stage's own id is the key when it has
            // no original domain.
            if (own->stateWord1 & kStateCannotAct) {
                const CStage* stage = context_.CurrentStage();
                if (OwnerCheckPasses(own, stage ? stage->StageId() : 0)) takeObject(hover_cursor::kOwned);
                return false;
            }
            if (own->IsEnemyOf(ch)) {
                if (canAct && !c.main) {
                    c.main = hit;
                    c.mainKind = kPickEnemy;
                    c.mainCursor = hover_cursor::kAttack;
                }
            } else {
                takeObject(hover_cursor::kOwned);
            }
            return false;
        }
        if (hit->IsKindOf(kStatic404)) {
            if (canAct && OwnerCheckPasses(own, 0)) takeObject(hover_cursor::kOwned);
            return false;
        }
        if (hit->IsKindOf(kStatic204)) {
            if (canAct) takeObject(hover_cursor::kStatic204);
            return false;
        }
        if (hit->IsKindOf(kHouse)) {
            if (canAct) takeObject(hover_cursor::kOwned);
            return false;
        }
        // Plots become candidates only in mode 0; in other modes that reach these rules they are
        // passed over.
        if (hit->IsKindOf(kFarmPlot)) {
            if (context_.CursorMode() != 0) return false;
            takeObject(hover_cursor::kFarmPlot);
            auto* plot = dynamic_cast<CFarmObject*>(hit);
            // The window opens while the hits are still being walked. If another sprite wins in
            // the end, KeepFarmPlotInfo closes it again.
            if (plot && plot->value >= 1) context_.ShowFarmPlotInfo(hit, hoverX_, hoverY_);
            return false;
        }
    }
    if (ch && hit->IsKindOf(kNpc) && !hit->IsKindOf(kPet)) {
        if (IsHiddenChar(ch) || !SideVisible(own, ch)) return false;
        // An enemy fills the main slot only while it is empty, whereas a friendly NPC overwrites
        // it. An enemy found after a friendly NPC therefore does not displace it, but a second
        // friendly NPC does.
        if (own->IsEnemyOf(ch)) {
            if (canAct && !c.main) {
                c.main = hit;
                c.mainKind = kPickEnemy;
                c.mainCursor = hover_cursor::kAttack;
            }
        } else if (canAct) {
            if (ch->stateWord1 & kStateFlaggedNpc) {
                *kind = kPickFlaggedNpc;
                *cursor = hover_cursor::kFlaggedNpc;
                return true;
            }
            // A friendly NPC is the main candidate over anything found before, and no longer
            // one to attack: an enemy's pick kind does not carry over to it.
            c.main = hit;
            c.mainKind = kPickNothing;
            c.mainCursor = hover_cursor::kNormal;
        }
        return false;
    }
    const bool playerOrPet = hit->IsKindOf(kOtherPlayer) || hit->IsKindOf(kOwnPlayer) || hit->IsKindOf(kPet);
    // Players and pets never push out a main candidate. The first one that is no enemy is
    // remembered as friendly, and a later enemy can still become main and win over it.
    if (ch && playerOrPet && !IsHiddenChar(ch) && SideVisible(own, ch) && !c.main) {
        if (own->IsEnemyOf(ch)) {
            c.main = hit;
            c.mainKind = kPickEnemy;
            c.mainCursor = hover_cursor::kAttack;
        } else if (!c.friendly) {
            c.friendly = hit;
        }
    }
    return false;
}

// Lets callers pass null for kind or cursor. The locals start at nothing and normal because
// several paths of PickAtInner leave one or both untouched.
CSprite* StagePicking::PickAt(int* kind, int* cursor, int x, int y) {
    int kindOut = kPickNothing, cursorOut = hover_cursor::kNormal;
    CSprite* picked = PickAtInner(&kindOut, &cursorOut, x, y);
    if (kind) *kind = kindOut;
    if (cursor) *cursor = cursorOut;
    return picked;
}

// Filters the hits, then walks them by the current cursor mode: special modes answer with the
// first hit that suits them, while the default rules gather candidates ranked after the loop. With
// nothing picked, the cursor comes from the ground cell.
CSprite* StagePicking::PickAtInner(int* kind, int* cursor, int x, int y) {
    CCharObject* own = context_.OwnChar();
    const int mode = context_.CursorMode();
    // A ground target is awaited in modes 19 and 25: the click goes to the ground.
    if (!own || mode == 19 || mode == 25) return nullptr;
    const bool canAct = !IsDead(own) && (own->stateWord1 & kStateCannotAct) == 0;
    // Kept for ApplyDefaultRules, which opens the farm plot info at this point.
    hoverX_ = x;
    hoverY_ = y;
    FilterHitList(x, y);
    Candidates c;
    CSprite* last = nullptr;
    // Every answer with a sprite passes through here, so a plot's info window does not outlive the
    // hover on it.
    auto answer = [&](CSprite* o) {
        KeepFarmPlotInfo(o);
        return o;
    };
    for (int i = 0; i < hitCount_; ++i) {
        CSprite* hit = hits_[size_t(i)];
        last = hit;
        CCharObject* ch = AsCharObjectOf(hit);
        // Read again for each hit, because modes 33 and 34 switch into each other inside this
        // loop.
        const int m = context_.CursorMode();
        // While the furniture editor is active, a visible placed piece is answered before any
        // other rule, with the kind left at nothing and the cursor at normal.
        if (OnHouseMap() && canAct && m == 0 && context_.FurnitureEditorActive() &&
            (hit->spriteFlags & kHiddenView) == 0 && hit->IsKindOf(kStatic) && context_.IsPlacedFurniture(hit))
            return answer(hit);
        switch (m) {
            case 17:
                if (hit == own || (ch && hit->IsKindOf(kCharacter) && !own->IsEnemyOf(ch))) return answer(hit);
                continue;
            case 18:
                if (ch && hit->IsKindOf(kCharacter) && own->IsEnemyOf(ch)) return answer(hit);
                continue;
            case 20:
                // Only other players who are dead or carry the cannot-act state qualify.
                if (ch && hit->IsKindOf(kOtherPlayer) && (IsDead(ch) || (ch->stateWord1 & kStateCannotAct)))
                    return answer(hit);
                continue;
            case 22:
                if (hit->IsKindOf(kStatic404)) return answer(hit);
                continue;
            case 24:
                // Mode 24 also accepts the own character; for other hits it shares the
                // other-player test of the modes below.
                if (hit == own) return answer(hit);
                [[fallthrough]];
            case 1:
            case 2:
            case 3:
            case 7:
            case 8:
            case 9:
                if (hit->IsKindOf(kOtherPlayer)) return answer(hit);
                continue;
            case 32:
                if (hit->IsKindOf(kNpc)) return answer(hit);
                continue;
            case 33:
                if (IsCatchablePet(hit, own)) return answer(hit);
                // Modes 33 and 34 form a pair: a hit that cannot be caught turns 33 into 34, and a
                // catchable one turns it back. With an ordinary NPC ahead of a catchable monster,
                // the first sets 34 and the second restores 33 and is returned.
                context_.SetCursorMode(34);
                continue;
            case 34:
                if (IsCatchablePet(hit, own)) {
                    context_.SetCursorMode(33);
                    return answer(hit);
                }
                continue;
            case 35:
            case 36:
                // The item use decides: a farm plot in state 1 takes it, anything else refuses.
                return answer(hit);
            default:
                if (ApplyDefaultRules(hit, own, canAct, c, kind, cursor)) return answer(hit);
        }
    }
    // With no hits the loop never ran, so mode 34 has to be turned back here.
    if (hitCount_ == 0 && context_.CursorMode() == 34) context_.SetCursorMode(33);
    // The usual rank is main, object, friendly. When the last hit in the list is a kStatic404, the
    // object goes ahead of main, so an enemy found over it does not take the pick.
    if (c.object && last && last->IsKindOf(kStatic404)) {
        *kind = c.objectKind;
        *cursor = c.objectCursor;
        return answer(c.object);
    }
    if (c.main) {
        *kind = c.mainKind;
        *cursor = c.mainCursor;
        return answer(c.main);
    }
    if (c.object) {
        *kind = c.objectKind;
        *cursor = c.objectCursor;
        return answer(c.object);
    }
    // Only the kind is set; the cursor stays normal.
    if (c.friendly) {
        *kind = kPickFriendly;
        return answer(c.friendly);
    }
    // Nothing was picked, so an open plot window goes too.
    KeepFarmPlotInfo(nullptr);
    *cursor = GroundCursor(x, y);
    return nullptr;
}

int StagePicking::GroundCursor(int x, int y) const {
    const CStage* stage = context_.CurrentStage();
    if (!stage || stage->CellSize() <= 0) return hover_cursor::kNormal;
    const int64_t cs = stage->CellSize();
    // Rounds down for negative values as well: -1 with cells of 32 gives -1, where plain division
    // would give 0 and place a point left of the map in its first column.
    auto floorDiv = [](int64_t v, int64_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); };
    const int64_t column = floorDiv(x, cs), row = floorDiv(y, cs);
    // The bounds are checked before the cell flags are read.
    if (column < 0 || row < 0 || column >= stage->Columns() || row >= stage->Rows()) return hover_cursor::kNormal;
    const int flags = stage->GetCellFlags(int(column), int(row));
    // The special flag is tested before the blocked ones: a cell with flags 9 shows the special
    // cursor, or the normal one on a house map whose state does not allow it, but not the blocked
    // one.
    if (flags & kSpecialCellFlag) return !OnHouseMap() || context_.HouseStateAllows() ? hover_cursor::kSpecialCell
                                                                                      : hover_cursor::kNormal;
    if (flags & kBlockedCellFlags) return hover_cursor::kBlockedCell;
    return hover_cursor::kNormal;
}

// Writes the handles a magic would reach to out and returns their count. Party magic takes the
// caster and nearby members; other magic tests the characters in the server id map against either
// a shape from the caster towards x, y or a square of cells around x, y. The result is not sorted
// by distance.
int StagePicking::CollectMagicTargets(CSprite* caster, int magicId, int x, int y, std::span<ObjectHandle> out) {
    const MagicDefine* magic = datas::GetMagicData(magicId);
    CSpriteManager* sprites = context_.Sprites();
    if (!magic || !sprites || out.empty()) return 0;
    size_t n = 0;
    const int64_t cs = CellSize();
    if (magic->target == kPartyMagicTarget) {
        if (!caster) return 0;
        out[n++] = caster->handle;
        // The party list is the own character's, so a different caster gets only itself.
        if (caster != context_.OwnChar()) return int(n);
        // Members are measured from the cell of the point x, y, not from the caster.
        const int64_t cx = x / cs, cy = y / cs;
        const std::span<const StagePartyMember> members = context_.PartyMembers();
        for (size_t i = 0; i < members.size() && i < 5 && n < out.size(); ++i) {
            const StagePartyMember& m = members[i];
            if (!m.present || m.mapId != context_.CurrentMapId()) continue;
            CSprite* o = sprites->GetObject(sprites->FindHandleByServerId(m.serverId));
            // A member may be listed on this map and still have no sprite here.
            if (!o) continue;
            const int64_t dx = std::llabs(PixelX(o) / cs - cx), dy = std::llabs(PixelY(o) / cs - cy);
            // The larger axis distance counts: with a range of 3, a member 3 columns and 3 rows
            // away is included.
            if (std::max(dx, dy) <= magic->range) out[n++] = o->handle;
        }
        return int(n);
    }
    // Placed after the party branch, so a party magic with range 0 still gives the caster.
    if (magic->range <= 0) return 0;
    CCharObject* from = AsCharObjectOf(caster);
    if (!from) return 0;
    const bool shaped = (uint32_t(magic->flag) & kShapedAreaFlag) != 0;
    const int64_t reach = int64_t{magic->range} * kAreaCell;
    for (const auto& [serverId, handle] : sprites->ServerIds()) {
        (void)serverId;
        if (n >= out.size()) break;
        CSprite* o = sprites->GetObject(handle);
        CCharObject* c = AsCharObjectOf(o);
        if (!c || !(o->IsKindOf(kCharacter) || o->IsKindOf(kCharacterClient) || o->IsKindOf(kOwnPlayer))) continue;
        if (IsDead(c) || !from->CanTarget(uint32_t(magic->flag), c)) continue;
        const int64_t px = PixelX(o), py = PixelY(o);
        if (shaped) {
            const int64_t dx = px - PixelX(caster), dy = py - PixelY(caster);
            const int64_t d2 = dx * dx + dy * dy;
            // Anyone closer than 32 pixels to the caster needs no shape test: 20 across and 20
            // down gives 800, below 1024.
            bool inside = d2 < kAreaCell * kAreaCell;
            // The shape tests take int, so the 64-bit products are clamped first; a negative
            // shoot_range becomes a width of 0.
            const int width = int(std::clamp<int64_t>(int64_t{magic->shoot_range} * kAreaCell, 0, INT32_MAX));
            const int length = int(std::clamp<int64_t>(reach, 0, INT32_MAX));
            const int x0 = int(PixelX(caster)), y0 = int(PixelY(caster));
            if (!inside && magic->param1 == kShapeCone)
                inside = CCharObject::IsInCone(x0, y0, x, y, length, width, int(px), int(py));
            if (!inside && magic->param1 == kShapeBeam)
                inside = CCharObject::IsInBeam(x0, y0, x, y, length, width, int(px), int(py));
            // The straight-line distance limits each shape. With range 4 the reach is 128 pixels,
            // so a target 100 across and 90 down is out: 18100 exceeds 16384.
            if (inside && d2 <= reach * reach) out[n++] = handle;
        } else {
            // Whole cells are compared on each axis, so range 2 covers a square of 5 by 5 cells
            // around the aimed cell.
            const int64_t dx = std::llabs(px / cs - int64_t{x} / cs), dy = std::llabs(py / cs - int64_t{y} / cs);
            if (dx <= magic->range && dy <= magic->range) out[n++] = handle;
        }
    }
    return int(n);
}

// Gathers living non-enemy characters around the own character, nearest first. An excluded handle
// of 0 excludes nobody.
int StagePicking::CollectNearbyCharacters(int range, ObjectHandle excluded, std::span<ObjectHandle> out) {
    CCharObject* own = context_.OwnChar();
    if (!own) return 0;
    auto friendlyCharacter = [](CSprite* centre, CSprite* o) {
        CCharObject* c = AsCharObjectOf(o);
        if (!c || !(o->IsKindOf(kCharacter) || o->IsKindOf(kCharacterClient))) return false;
        return !IsDead(c) && !IsEnemy(centre, o);
    };
    return Collect(own, friendlyCharacter, range, excluded, out);
}

// The predicate receives the centre first and the candidate second, as the Pick functions above
// take them.
int StagePicking::CollectNearbyObjects(CSprite* centre, bool (*predicate)(CSprite*, CSprite*), int range,
                                       std::span<ObjectHandle> out) {
    if (!centre || !predicate) return 0;
    return Collect(centre, predicate, range, 0, out);
}

// Shared by both nearby searches: takes sprites from the server id map that pass the predicate and
// lie within range cells on each axis, then sorts them by distance from the centre.
template <class Predicate>
int StagePicking::Collect(CSprite* centre, Predicate predicate, int range, ObjectHandle excluded,
                          std::span<ObjectHandle> out) {
    CSpriteManager* sprites = context_.Sprites();
    if (!sprites || out.empty()) return 0;
    const int64_t cs = CellSize();
    const int64_t cx = PixelX(centre) / cs, cy = PixelY(centre) / cs;
    CSprite* own = context_.OwnChar();
    std::vector<int64_t> distances;
    size_t n = 0;
    for (const auto& [serverId, handle] : sprites->ServerIds()) {
        (void)serverId;
        // A full out ends the search before the sort, which then orders only the entries taken so
        // far.
        if (n >= out.size()) break;
        CSprite* o = sprites->GetObject(handle);
        // The own character is left out even when the search is centred on another sprite.
        if (!o || o == centre || o == own || (excluded && handle == excluded) || !predicate(centre, o)) continue;
        const int64_t dx = PixelX(o) / cs - cx, dy = PixelY(o) / cs - cy;
        if (std::llabs(dx) > range || std::llabs(dy) > range) continue;
        out[n++] = handle;
        // One distance is pushed for each handle written, which keeps the two lists paired for the
        // sort. An offset of 3 and 4 cells gives 25; no root is needed to compare.
        distances.push_back(dx * dx + dy * dy);
    }
    SortNearestFirst(out.first(n), distances);
    return int(n);
}
