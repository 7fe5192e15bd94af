// Character targeting: closing in on a target to the range of the weapon or magic, handing the
// attack, interaction or magic to the client scripts, the magic and target checks, the cone and
// beam tests of area magics, working at a spot, and the item accessors.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/world/chars/char_object.h"
#include "client/world/chars/magic_fields.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/objects/fixed_convert.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/script/script.h"

namespace {

// Turns an order against a sprite or a spot into either an immediate script call or a walk
// request. MoveToTarget settles the range, stores pendingKind, targetHandle and actionRange, and
// runs DoPendingAction at once when the target is in reach, else it asks for a walk and leaves
// those fields standing. DoPendingAction reads them back, starts the script and clears pendingKind
// last. For magic, actionRange and actionValue have to be set before either MoveToTarget or
// MagicAtPoint is called. Distances are compared in cells, while positions are 16.16 fixed-point
// and walk goals are pixels.
constexpr int kKindInteract = 1, kKindInteractFar = 2, kKindAttack = 3, kKindMagic = 4, kKindInteractWide = 5;
constexpr uint32_t kNpcFamily = 0x80000202, kGuardNpc = 0x80020202, kSummonNpc = 0x80010202;
constexpr uint32_t kState2Follow = 0x40;
constexpr int kTextNoArrows = 579, kTextNoBolts = 580, kTextNoLine = 738;
constexpr int kKeepQueueTableId = 708;
constexpr uint16_t kInteractionRefusable = 0x62;
constexpr int kWorkKind = 18;
// Bounds the loop in FindFirstOpenOnLine, so a point extremely far away ends in "not found" after
// 65536 steps.
constexpr int kLineStepLimit = 1 << 16;

// NPCs that are never a magic's target while friendly, by table id.
struct IdRange {
    int32_t first, last;
};
// Both ends belong to the range: 9854 is refused, 9855 is not.
constexpr IdRange kUntargetableNpcs[] = {{9847, 9854}, {10355, 10362}, {10364, 10371}, {10373, 10380}};

// Callers divide by CellSize, so a stage whose cell size is not positive is treated as no stage at
// all.
CStage* CellStage() {
    CStage* s = GetCurrentStage();
    return s && s->CellSize() > 0 ? s : nullptr;
}

// The shift drops the 16 fraction bits before dividing: with 32-pixel cells, 100 << 16 is pixel
// 100 and cell 3. The divisor must come from a stage that CellStage accepted.
int CellOf(int32_t fixed, int c) { return static_cast<int>(FloorDivide(fixed >> 16, c)); }

// The width in cells that the range tests use. It is at least 1 for map objects without an
// occupation and for other sprites, so they still cover a cell.
int SpanOf(const CSprite* s) {
    if (auto* ch = dynamic_cast<const CCharObject*>(s)) return ch->CellSpan();
    auto* m = dynamic_cast<const CMapObject*>(s);
    return m && m->occupation > 0 ? m->occupation : 1;
}

// A sprite that is no network object yields 0, and that 0 is what the scripts then receive as the
// target id.
int32_t ServerIdOf(const CSprite* s) {
    auto* n = dynamic_cast<const CNetObject*>(s);
    return n ? n->serverId : 0;
}

// An empty slot and an item without a definition both give 0, so callers can compare types without
// a null check.
uint32_t ItemTypeAt(const CItems& items, int slot) {
    const CItem* it = items.GetAt(slot);
    return it && it->define ? it->define->type : 0;
}

bool HasSkillWord(const MagicDefine* m, int32_t word) {
    for (int32_t s : m->skill)
        if (s == word) return true;
    return false;
}

// The result lies within -180 to 180, and atan2 gives 0 when both arguments are 0.
double Degrees(double y, double x) { return std::atan2(y, x) * 180.0 / M_PI; }

// Folds an angle into (-180, 180].
double FoldHalf(double a) {
    while (a > 180.0) a -= 360.0;
    while (a <= -180.0) a += 360.0;
    return a;
}
// fmod keeps the sign of its argument, so -90 stays -90 and needs the extra turn to become 270.
double FoldFull(double a) {
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360.0 : a;
}
// Whether angle v lies in the arc from `from` (exclusive) counter-clockwise to `to` (inclusive).
bool InArc(double v, double from, double to) {
    // Measuring both angles from the arc's start removes the wrap at 360: for v 10 in the arc from
    // 350 to 20, d is 20 and span is 30, so it is inside.
    const double d = FoldFull(v - from), span = FoldFull(to - from);
    return d > 0 && d <= span;
}

}  // namespace

// Grows a's square by range on each side and tests whether it overlaps b's square. With both sizes
// 1 and range 1, a at 10 covers cells 9 to 11, so b at 11 is in range and b at 12 is not. A range
// below 1 means no limit. The 64-bit sums keep a very large range from overflowing.
bool InRange(int ax, int ay, int aSize, int bx, int by, int bSize, int range) {
    if (range < 1) return true;
    const int64_t s = int64_t{aSize} + 2 * int64_t{range};
    const int64_t left = int64_t{ax} - s / 2, bottom = int64_t{ay} - s / 2;
    const int64_t bLeft = int64_t{bx} - bSize / 2, bBottom = int64_t{by} - bSize / 2;
    return left < bLeft + bSize && bLeft < left + s && bottom < bBottom + bSize && bBottom < bottom + s;
}

// ---- closing in and acting

void CCharObject::RequestWalk(int toX, int toY) {
    // The start is converted to pixels here, while toX and toY must already be pixels. Without a
    // link no walk is requested.
    if (StageLink* link = GetStageLink()) link->WalkTo(handle, x >> 16, y >> 16, toX, toY, walkFlag);
}

bool CCharObject::WeaponRange(int* range) {
    // A mount slot item of type 24 takes the weapon's place for both the ammunition check and the
    // range.
    const int slot = ItemTypeAt(items, ItemSlot::kMount) == 24 ? ItemSlot::kMount : ItemSlot::kWeapon;
    const CItem* weapon = items.GetAt(slot);
    const uint32_t type = weapon && weapon->define ? weapon->define->type : 0;
    // Types 15 and 16 need something in the off hand; its kind is not looked at. On this failure
    // *range stays unwritten, so callers must test the result first.
    if ((type == 15 || type == 16) && !items.GetAt(ItemSlot::kOffHand)) {
        if (StageLink* link = GetStageLink()) link->ShowSystemTextById(type == 15 ? kTextNoArrows : kTextNoBolts);
        return false;
    }
    // Bare hands count as range 1. The null magic asks for the bonuses of a plain weapon attack,
    // and the sum is made in 64 bits and clamped before narrowing.
    const int64_t r = (weapon && weapon->define ? int64_t{weapon->define->attack_range} : 1) + GetRangeBonusA(nullptr) +
                      GetRangeBonusB(nullptr);
    *range = static_cast<int>(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
    return true;
}

// Returns false when the order is refused, which leaves the pending fields as they were. Otherwise
// it returns DoPendingAction's result or, after a walk request, true for an attack and false for
// the other kinds.
bool CCharObject::MoveToTarget(ObjectHandle target, int kind) {
    // 1. The range.
    int range = 1;
    if (kind == kKindAttack) {
        // Weapon and ammunition are looked at for the own character alone; others attack with
        // range 1 here.
        if (IsOwnCharacter() && !WeaponRange(&range)) return false;
    } else if (kind == kKindMagic) {
        // The range was stored by whoever chose the magic, and it is written back unchanged below
        // unless the guard rule raises it.
        range = actionRange;
    } else if (kind == kKindInteractWide) {
        range = 2;
    }
    // 2. The target.
    CSprite* t = Resolve(target);
    if (!t) return false;
    auto* other = dynamic_cast<CCharObject*>(t);
    // Another player in this state cannot be approached for any kind of action, friendly ones
    // included.
    if (other && other->IsOtherPlayer() && (other->stateWord2 & kState2Follow)) return false;
    if (t->classCode == kGuardNpc && range == 1) range = 2;
    // 3. In range with a free line: act now.
    CStage* stage = CellStage();
    StageLink* link = GetStageLink();
    const int c = stage ? stage->CellSize() : 0;
    // The zeros used without a stage are placeholders; the range tests below run only when there
    // is one.
    const int ownX = stage ? CellOf(x, c) : 0, ownY = stage ? CellOf(y, c) : 0;
    const int tX = stage ? CellOf(t->x, c) : 0, tY = stage ? CellOf(t->y, c) : 0;
    const int tSize = SpanOf(t);
    if (stage && InRange(ownX, ownY, CellSpan(), tX, tY, tSize, range)) {
        int bx = 0, by = 0;
        // Without a link the line counts as free, so the action goes ahead on range alone.
        if (!link || link->TraceWalkableLine(ownX, ownY, tX, tY, &bx, &by)) {
            pendingKind = kind;
            targetHandle = target;
            actionRange = range;
            // An action on oneself keeps the current target, so a self-cast magic does not drop
            // the enemy selected before.
            if ((kind == kKindAttack || kind == kKindMagic) && target != handle && link) link->SetCurrentTarget(target);
            return DoPendingAction();
        }
    }
    // 4. Walk to a free cell next to the target.
    pendingKind = kind;
    targetHandle = target;
    actionRange = range;
    int ax = t->x >> 16, ay = t->y >> 16;
    // Attack and magic head for a cell right beside the target even when their range is longer;
    // interactions use their own range. The result is ignored on purpose of the flow: if no cell
    // is free, ax and ay hold the target's position snapped to the grid, or unchanged without a
    // stage, and the walk goes there.
    FindApproachCell(&ax, &ay, tSize, (kind == kKindAttack || kind == kKindMagic) ? 1 : range, false);
    // This kind may act from where it stands when the approach cell is within 4 cells and no path
    // leads there, so an unreachable spot does not block the interaction.
    if (kind == kKindInteractFar && stage &&
        InRange(ownX, ownY, CellSpan(), static_cast<int>(FloorDivide(ax, c)), static_cast<int>(FloorDivide(ay, c)), tSize, 4) &&
        FindPathTo(ax, ay) == 0)
        return DoPendingAction();
    RequestWalk(ax, ay);
    return kind == kKindAttack;
}

// Returns false only when the attack line is blocked; a vanished target or a refused interaction
// still returns true, as there is nothing left to retry.
bool CCharObject::DoPendingAction() {
    StopAndReport();
    CSprite* t = Resolve(targetHandle);
    if (!t) {
        pendingKind = 0;
        return true;
    }
    FaceObject(targetHandle);
    // Other characters just stop and turn to the target; the scripts and the action queue belong
    // to the own character.
    if (!IsOwnCharacter()) {
        pendingKind = 0;
        return true;
    }
    StageLink* link = GetStageLink();
    const int32_t sid = ServerIdOf(t);
    const ObjectHandle target = targetHandle;
    bool repeat = false;
    if (pendingKind == kKindAttack) {
        CStage* stage = CellStage();
        int bx = 0, by = 0;
        if (stage && link) {
            const int c = stage->CellSize();
            // Tested again here because the character or the target may have moved since the order
            // was given. A blocked line shows the text and drops the attack before any script
            // starts.
            if (!link->TraceWalkableLine(CellOf(x, c), CellOf(y, c), CellOf(t->x, c), CellOf(t->y, c), &bx, &by)) {
                link->ShowSystemTextById(kTextNoLine);
                pendingKind = 0;
                return false;
            }
        }
        ScriptStart(nullptr, "R011", {sid, 0, 0, 0});
    } else if (pendingKind == kKindMagic) {
        // The last two arguments are a cell and stay 0 for a magic on a target; MagicAtPoint fills
        // them and passes 0 as the target instead.
        ScriptStart(nullptr, "R012", {actionValue, sid, 0, 0});
        const MagicDefine* m = datas::GetMagicData(actionValue);
        // A magic is queued again like an attack only with both flag bits 1 and 2 set and target
        // rule 1.
        repeat = m && (m->flag & 1) && (m->flag & 2) && MagicTargetRule(*m) == 1;
    } else {
        auto* net = dynamic_cast<CNetObject*>(t);
        // The link is asked about a refusal only for objects with status bit 1, or for non-static
        // ones with one of the 0x62 interaction bits.
        const bool guarded = net && ((net->status & 1) || (!dynamic_cast<CStaticObject*>(t) && (net->interaction & kInteractionRefusable)));
        if (guarded && link && link->RefusesInteraction(target)) {
            ClearActionQueue();
            pendingKind = 0;
            return true;
        }
        ScriptStart(nullptr, "R011", {sid, 0, 0, 0});
    }
    // The handle is resolved afresh because t was looked up before the script ran. pendingKind is
    // still needed for the choice below, so it is cleared after it.
    auto* net = dynamic_cast<CNetObject*>(Resolve(target));
    if (pendingKind == kKindAttack || (pendingKind == kKindMagic && repeat))
        QueueAction(1, target, 0);
    else if (!net || net->tableId != kKeepQueueTableId)
        ClearActionQueue();
    pendingKind = 0;
    return true;
}

// Takes pixels and returns true only when the script was started. False covers a missing stage, a
// point out of reach and a walk just requested, so the caller has to try again after arriving.
bool CCharObject::MagicAtPoint(int px, int py, bool walk) {
    CStage* stage = CellStage();
    if (!stage) return false;
    const int c = stage->CellSize();
    const int64_t cx = FloorDivide(px, c), cy = FloorDivide(py, c);
    const int64_t ox = CellOf(x, c), oy = CellOf(y, c);
    // Each axis is compared by itself, so the reach is a square: with actionRange 3 an offset of
    // (3, 3) is in reach and (4, 0) is not.
    if (std::llabs(cx - ox) <= actionRange && std::llabs(cy - oy) <= actionRange) {
        ScriptStart(nullptr, "R012", {actionValue, 0, static_cast<int32_t>(cx), static_cast<int32_t>(cy)});
        return true;
    }
    if (!walk) return false;
    const double dx = static_cast<double>(x >> 16) - px, dy = static_cast<double>(y >> 16) - py;
    const double len = std::sqrt(dx * dx + dy * dy);
    // A point on the character's own position has no direction to walk in.
    if (len == 0) return false;
    // The goal lies on the line from the point back to the character, actionRange cells from the
    // point. With the character at x 500, the point at 100, both at the same y, range 5 and
    // 32-pixel cells, it is 100 + 160 = 260.
    const double reach = static_cast<double>(actionRange) * c;
    RequestWalk(SaturateToInt32(px + dx / len * reach), SaturateToInt32(py + dy / len * reach));
    return false;
}

// ---- checks

bool CCharObject::IsEnemyOf(const CCharObject* other) const {
    if (!other) return false;
    // A character that carries this one's name as owner is never its enemy. The test for an empty
    // owner name keeps unowned characters from matching.
    if (other->ownerName[0] && std::strncmp(other->ownerName, name, sizeof name) == 0) return false;
    if (other->IsOwnCharacter()) return false;
    StageLink* link = GetStageLink();
    // Server id 0 is left out so that a character without an id is not taken for the own pet.
    if (link && other->serverId != 0 && static_cast<uint32_t>(other->serverId) == link->OwnPetServerId()) return false;
    return IsHostileTo(*other);
}

bool CCharObject::CanTarget(uint32_t flags, const CCharObject* other) const {
    if (!other) return false;
    const bool npc = other->IsKindOf(kNpcFamily);
    const bool enemy = IsEnemyOf(other);
    if (npc && !enemy)
        for (const IdRange& r : kUntargetableNpcs)
            if (other->tableId >= r.first && other->tableId <= r.last) return false;
    // Flag bit 1 picks the side: set accepts enemies only, clear accepts non-enemies only. The
    // later bits can only narrow that choice.
    if (enemy != ((flags & 1) != 0)) return false;
    if ((flags & 0x2000) && npc && !enemy) return false;
    if ((flags & 0x4000) && npc && enemy) return false;
    if ((flags & 0x8000) && other->classCode == kSummonNpc) return false;
    if (!(flags & 0x1000)) return true;
    // With 0x1000 set, players are refused, which leaves the other characters.
    return !other->IsOwnCharacter() && !other->IsOtherPlayer();
}

bool CCharObject::CanUseMagic(int magicId, ObjectHandle target, int) {
    const MagicDefine* m = datas::GetMagicData(magicId);
    if (!m) return false;
    // Flag bit 2 decides which of the two state bits can block this magic; the other one is
    // ignored.
    if (stateWord1 & ((m->flag & 2) ? kState1BlockFlaggedMagic : kState1BlockMagic)) return false;
    for (int32_t s : statusSet) {
        if (s == magicId) return false;
        // With 0x800, one entry blocks its whole group. Group 0 means no group, so such magics
        // block only themselves.
        if ((m->flag & 0x800) && m->group != 0)
            if (const MagicDefine* sm = datas::GetMagicData(s); sm && sm->group == m->group) return false;
    }
    auto* t = dynamic_cast<CCharObject*>(Resolve(target));
    // A target that is missing or no character has no states to compare, so the caster's checks
    // alone decide.
    if (!t) return true;
    for (const auto& [state, value] : t->stateMap) {
        (void)value;
        if (state == magicId && (m->flag & 8)) return false;
        // The caster's own states are not weighed by strength, so a weaker magic of the same group
        // passes on oneself.
        if (m->group == 0 || t == this) continue;
        const MagicDefine* sm = datas::GetMagicData(state);
        if (!sm || sm->group != m->group) continue;
        const int32_t mine = MagicStrength(*m), theirs = MagicStrength(*sm);
        // Against a state of the same group, equal strength is enough without flag bit 1 but not
        // with it: 3 against 3 passes in the first case and is refused in the second.
        if ((!(m->flag & 1) && mine < theirs) || ((m->flag & 1) && mine <= theirs)) return false;
    }
    return true;
}

bool CCharObject::CanUseItemMagic(int itemId, ObjectHandle target) {
    const ItemDefine* d = datas::GetItemData(itemId);
    if (!d) return false;
    // An item without a magic has nothing to check and passes; an unknown item fails.
    if (d->magic == 0) return true;
    return CanUseMagic(d->magic, target, 1);
}

int CCharObject::RangeBonus(const MagicDefine* magic, uint32_t stateBit, uint32_t secondFlag, int32_t skillWord,
                            std::initializer_list<uint32_t> weaponTypes) const {
    if (!(stateWord2 & stateBit)) return 0;
    const uint32_t type = ItemTypeAt(items, ItemSlot::kWeapon);
    if (std::find(weaponTypes.begin(), weaponTypes.end(), type) == weaponTypes.end()) return 0;
    // A null magic skips this test, which is how WeaponRange gets the bonus for plain attacks.
    if (magic && !((magic->flag & 1) && HasSkillWord(magic, skillWord))) return 0;
    for (const auto& [state, value] : stateMap) {
        (void)value;
        const MagicDefine* sm = datas::GetMagicData(state);
        // The first matching state in map order gives the bonus; further ones are not added up.
        if (sm && (MagicSecondFlags(*sm) & secondFlag)) return MagicBonusRange(*sm);
    }
    return 0;
}

int CCharObject::GetRangeBonusA(const MagicDefine* magic) const { return RangeBonus(magic, kState2RangeA, 0x2, 11, {13}); }
int CCharObject::GetRangeBonusB(const MagicDefine* magic) const { return RangeBonus(magic, kState2RangeB, 0x40000, 9, {9, 10}); }

// ---- area tests

bool CCharObject::IsInCone(int x0, int y0, int x1, int y1, int depth, int width, int px, int py) {
    // Keeps the angles of the last shape, so testing many points against one cone computes them
    // once. The cache is shared by all callers, and a new parameter that shapes the cone must join
    // the comparison below.
    struct Cache {
        bool valid = false;
        int x0, y0, x1, y1, depth, width;
        double half, direction;
    };
    static Cache cache;
    if (!cache.valid || cache.x0 != x0 || cache.y0 != y0 || cache.x1 != x1 || cache.y1 != y1 || cache.depth != depth ||
        cache.width != width) {
        // The half angle comes from half the width at the given depth: width 200 and depth 100
        // give 45 degrees to each side. Depth sets only this angle and does not limit the
        // distance.
        cache = {true, x0, y0, x1, y1, depth, width, Degrees(width / 2.0, depth),
                 FoldFull(Degrees(static_cast<double>(y1) - y0, static_cast<double>(x1) - x0))};
    }
    if (cache.half == 0) return false;
    const double a = FoldFull(Degrees(static_cast<double>(py) - y0, static_cast<double>(px) - x0));
    double d = std::fabs(a - cache.direction);
    // Takes the shorter way round: 350 against 10 differs by 340, which becomes 20.
    if (d > 180.0) d = 360.0 - d;
    return d <= cache.half;
}

// Looks at the point from two corners half the width to either side of the start. From the right
// corner it must lie left of the beam's direction, from the left corner right of it. For a beam
// along +x from (0, 0) with width 4, the corners are (0, -2) and (0, 2): (5, 0) is seen at about
// 22 and -22 degrees and is inside, while (5, 3) is seen at 11 degrees from the left corner and is
// outside.
bool CCharObject::IsInBeam(int x0, int y0, int x1, int y1, int length, int width, int px, int py) {
    struct Cache {
        bool valid = false;
        int x0, y0, x1, y1, length, width;
        double theta, s1x, s1y, s2x, s2y, hi, lo;
    };
    static Cache cache;
    if (!cache.valid || cache.x0 != x0 || cache.y0 != y0 || cache.x1 != x1 || cache.y1 != y1 || cache.length != length ||
        cache.width != width) {
        const double theta = Degrees(static_cast<double>(y1) - y0, static_cast<double>(x1) - x0);
        const double hw = width / 2;
        const double r1 = (theta - 90.0) * M_PI / 180.0, r2 = (theta + 90.0) * M_PI / 180.0;
        cache = {true,
                 x0,
                 y0,
                 x1,
                 y1,
                 length,
                 width,
                 theta,
                 x0 + hw * std::cos(r1),
                 y0 + hw * std::sin(r1),
                 x0 + hw * std::cos(r2),
                 y0 + hw * std::sin(r2),
                 FoldHalf(theta + 100.0),
                 FoldHalf(theta - 100.0)};
    }
    const double u = Degrees(py - cache.s1y, px - cache.s1x);
    const double v = Degrees(py - cache.s2y, px - cache.s2x);
    return InArc(u, cache.theta, cache.hi) && InArc(v, cache.lo, cache.theta);
}

// ---- working at a spot

bool CCharObject::IsNearWorkSpot(int, int, ObjectHandle object) {
    CStage* stage = CellStage();
    if (!stage) return false;
    const int c = stage->CellSize();
    const int ox = CellOf(x, c), oy = CellOf(y, c);
    // An object of this kind may be up to 2 cells away on each axis; without one, a flagged cell
    // must be among the nine around the character.
    if (CSprite* o = Resolve(object); o && o->scriptValues[0] == kWorkKind) {
        const int64_t dx = std::llabs(int64_t{CellOf(o->x, c)} - ox), dy = std::llabs(int64_t{CellOf(o->y, c)} - oy);
        if (dx <= 2 && dy < 3) return true;
    }
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (stage->GetCellFlags(ox + dx, oy + dy) & (2 | 8)) return true;
    return false;
}

// Steps cell by cell from the point towards the character, so the open cell found is the first one
// met from the point's side. Reaching the character's cell returns false without testing it, and
// the outputs stay unwritten.
bool CCharObject::FindFirstOpenOnLine(int px, int py, int* cellX, int* cellY) {
    CStage* stage = CellStage();
    if (!stage) return false;
    const int c = stage->CellSize();
    int64_t x0 = FloorDivide(px, c), y0 = FloorDivide(py, c);
    const int64_t x1 = CellOf(x, c), y1 = CellOf(y, c);
    const int64_t dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
    const int64_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int64_t err = dx + dy;
    for (int steps = 0; steps < kLineStepLimit; ++steps) {
        if (x0 == x1 && y0 == y1) return false;
        if (stage->IsCellOpen(static_cast<int>(x0), static_cast<int>(y0))) {
            if (cellX) *cellX = static_cast<int>(x0);
            if (cellY) *cellY = static_cast<int>(y0);
            return true;
        }
        // dy is stored negative, so one error value serves both axes, and both tests use the e2
        // taken before either update. From (0, 0) to (3, 1) the cells are (0, 0), (1, 0), (2, 1),
        // then the end.
        const int64_t e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
    return false;
}

bool CCharObject::TryWorkAtCell(int px, int py, ObjectHandle object) {
    CStage* stage = CellStage();
    if (!stage) return false;
    const int c = stage->CellSize();
    if (IsNearWorkSpot(px, py, object)) {
        StartWorkAtCell(static_cast<int>(FloorDivide(px, c)), static_cast<int>(FloorDivide(py, c)));
        return true;
    }
    int cx = 0, cy = 0;
    // True here means that no walk was requested, not that work began; false follows a walk
    // request or a missing stage.
    if (!FindFirstOpenOnLine(px, py, &cx, &cy)) return true;
    RequestWalk(stage->CellToPixelMin(cx, PlacementValue()), stage->CellToPixelMax(cy, PlacementValue()));
    return false;
}

void CCharObject::StartWorkAtCell(int cellX, int cellY) {
    // The order matters: stop, turn to the cell, then send the direction, which is derived from
    // the facing, and last the cell itself.
    StopAndReport();
    if (CStage* stage = CellStage())
        FacePoint(PixelToFixed(stage->CellToPixelMin(cellX, PlacementValue())),
                  PixelToFixed(stage->CellToPixelMax(cellY, PlacementValue())));
    StageLink* link = GetStageLink();
    if (!link) return;
    link->SendCommand12((FacingWithHalfSector() >> 16) / 32);
    link->SendCommand45(cellX, cellY);
}

// ---- items

int32_t CCharObject::CountBagItem(int itemId) const {
    int32_t total = 0;
    items.SumCount(ItemSlot::kCarryFirst, ItemSlot::kBagLast, itemId, &total);
    return total;
}

int32_t CCharObject::CountItemInBags(int itemId) const {
    int32_t total = 0;
    // Both slot ranges add into the same total.
    items.SumCount(ItemSlot::kCarryFirst, 229, itemId, &total);
    items.SumCount(572, 631, itemId, &total);
    return total;
}

CItem* CCharObject::FindBagItemById(int itemId) const { return items.FindById(ItemSlot::kCarryFirst, ItemSlot::kBagLast, itemId); }

CItem* CCharObject::FindItemByIdInBags(int itemId) const {
    if (CItem* it = items.FindById(1, 229, itemId)) return it;
    return items.FindById(572, 631, itemId);
}

CItem* CCharObject::FindBagItemBySerial(uint64_t serial) const {
    // Serial 0 stands for no serial and finds nothing.
    return serial == 0 ? nullptr : items.FindBySerial(ItemSlot::kCarryFirst, ItemSlot::kBagLast, serial);
}

bool CCharObject::SetItemSlot(int slot, int itemId) {
    // Id 0 empties the slot and counts as success.
    if (itemId == 0) {
        items.DeleteSlot(slot);
        return true;
    }
    return items.SetItemId(slot, itemId);
}

int CCharObject::CountFreeHouseSlots() const {
    int used = 0;
    for (int s = ItemSlot::kFurnitureFirst; s <= ItemSlot::kFurnitureLast; ++s)
        if (items.GetAt(s)) ++used;
    // The capacity is fixed at 100 and must be kept in step with the furniture slot range.
    return 100 - used;
}
