// The combat area's handlers, the floating numbers and the effect filters.
#include "client/stage/combat/combat_area.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "client/data/strings/msg_format.h"
#include "client/data/tables/magic_tables.h"
#include "client/stage/attached_wnds.h"
#include "client/stage/net/character_messages.h"
#include "client/stage/net/combat_messages.h"
#include "client/stage/net/message_table.h"
#include "client/stage/net/object_messages.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_features.h"
#include "client/stage/stage_music.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/chars/char_object.h"
#include "client/world/chars/player_object.h"
#include "client/world/items/item.h"
#include "client/world/map/stage.h"
#include "client/world/objects/map_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/core/clock.h"
#include "engine/script/script.h"
#include "engine/timing/engine_math.h"
#include "engine/util/format_checked.h"
#include "platform/sound/dxsound.h"

namespace {
// Combat messages become motions, floating numbers, sounds and effect scripts on objects found by
// server id. Numbers, hit sounds and other players' skill effects pass through ThrottleEffect,
// which weighs the current script load, while those of the own side skip it. Hit marks, busy
// casters and floating numbers are kept by object handle or map cell and pruned when their tables
// grow. A death runs through OnCharacterDead, which also stores the place where CreateDeathMarker
// later puts its object. Reset clears these tables and that place.
constexpr uint32_t kStaticObjectKind = 0x80000204, kHouseObjectKind = 0x80000804;
constexpr uint32_t kPlayerKind = 0x80000102, kPetKind = 0x80000202;
constexpr int kDeadState = 7;
constexpr uint32_t kMissFlag = 0x80000000u, kCriticalFlag = 0x40000000u;
// Suppresses the numbers of misses and heals; damage numbers are shown regardless.
constexpr uint32_t kHiddenNumbersFlag = 0x40;
// This limit counts only under high load and does not hold for forced numbers.
constexpr int kNumbersPerCell = 5;
constexpr size_t kPruneCellsAt = 256;
constexpr int kSoundVolume = 100;
constexpr int64_t kEffectIntervalSeconds = 5;
// Throttle kinds.
constexpr int kThrottleSkill = 0, kThrottleNumber = 1, kThrottleCollide = 2, kThrottleSound = 3;
// Texts of a death.
constexpr int kTextKilledBy = 991, kTextDied = 336, kTextPetKilledBy = 992, kTextPetDied = 604;
// Requests that close the bank and the repair window (generic commands 18 and 34) on a death.
constexpr int kCommandCloseBank = 18, kCommandCloseRepair = 34;
constexpr int kDeathMarkerObject = 69;
constexpr int kWorkKind = 9, kSitWork = 4, kTitleKind = 10;
// The NPCs dressed as players (kDressedNpcA, kDressedNpcB): B fights by what it wears; both dim
// when they die (the tint colour black, drawn half toward it).
constexpr uint32_t kHalfTintFlag = 0x20;
// The display flag (second state word) of a caster whose skills clone its attack, and the magic
// record effects of its states that choose the clone's variant (1, 2, 3).
constexpr uint32_t kCloningDisplayFlag = 0x80;
constexpr int kCloningVariants[] = {2005, 2015, 2025};
// Hit markers last 300 ticks of 60 a second; the marker tables are pruned past this size.
constexpr uint32_t kHitMarkMs = 300 * 1000 / 60;
constexpr size_t kPruneMarksAt = 256;

// Milliseconds of a server duration as ticks (60 a second).
int Ticks(uint32_t ms) { return int(int64_t{ms} * 60 / 1000); }

// The handle's value dressed as a pointer, used as a script's owner key. It is no address and must
// not be dereferenced.
void* Owner(const CSprite& object) { return reinterpret_cast<void*>(static_cast<uintptr_t>(object.handle)); }

// The collision scripts of attribute damage kinds 5 to 9 (kind 8 has two).
struct CollideScripts {
    const char* first;
    // Null when the damage kind has a single script.
    const char* second;
};
// Indexed by damage kind minus 5, so the order matters: kind 8 picks entry 3, the one with two
// scripts.
constexpr CollideScripts kCollide[] = {{"Magic070_Collide", nullptr},
                                       {"Magic120_Collide", nullptr},
                                       {"Magic053_Burst", nullptr},
                                       {"Magic036_Ice2", "Magic011_Collide"},
                                       {"magic055", nullptr}};

// The program's own script name for a number: "cast005", "magic033", "effect032".
std::string NumberedScript(const char* format, uint32_t number) { return FormatCheckedString(format, int(number)); }
}  // namespace

int AttackKindByWeapon(const CCharObject& character) {
    const auto blade = [](int type) { return (type >= 9 && type <= 12) || type == 63; };
    // Item 4 is looked at before item 3: a blade there gives kind 3 whatever item 3 holds.
    // Otherwise item 3 decides, for example type 13 gives 2, type 15 gives 4, and an empty place
    // gives 1.
    const CItem* second = character.GetItem(4);
    if (second && blade(second->ItemType())) return 3;
    const CItem* weapon = character.GetItem(3);
    if (!weapon) return 1;
    const int type = weapon->ItemType();
    if (type == 13 || type == 14) return 2;
    if (type == 15 || type == 16) return 4;
    return 1;
}

bool IsAutoRepeatMagic(int magicId) {
    const MagicDefine* m = datas::GetMagicData(magicId);
    // Both low flag bits must be set and repeat must be exactly 1; an unknown magic does not
    // repeat.
    return m && (m->flag & 1u) && (m->flag & 2u) && m->repeat == 1;
}

int AttackSpeedLevel(int durationMs) {
    // Must stay in falling order, because the first step reached decides. 700 ms misses 733 and
    // reaches 666 at index 5, giving level 15 - 5 = 10; 1000 ms or more gives 15.
    static constexpr std::array<int, 15> kSteps = {1000, 933, 866, 800, 733, 666, 600, 533,
                                                    466,  400, 333, 266, 200, 133, 66};
    for (size_t i = 0; i < kSteps.size(); ++i)
        if (durationMs >= kSteps[i]) return int(kSteps.size() - i);
    // Durations under 66 ms share level 1 with the last step.
    return 1;
}

CSprite* CombatArea::Find(uint32_t serverId) {
    CSpriteManager* sprites = context_.Sprites();
    // Server id 0 stands for no object and is not looked up, so messages without a target get
    // null.
    return sprites && serverId ? sprites->GetObject(sprites->FindHandleByServerId(serverId)) : nullptr;
}

bool CombatArea::IsOwnSide(const CSprite* object) {
    if (!object) return false;
    if (object == context_.OwnCharacter()) return true;
    auto* net = dynamic_cast<const CNetObject*>(object);
    const uint32_t pet = context_.SummonedPetId();
    // A pet id of 0 means no summoned pet; without that test an object whose server id is 0 would
    // pass as one.
    if (net && pet != 0 && uint32_t(net->serverId) == pet) return true;
    auto* ch = dynamic_cast<const CCharObject*>(object);
    const char* own = context_.OwnName();
    // An empty owner name is ruled out, or an unowned creature would match an empty own name. The
    // comparison is bounded by the field's size.
    return ch && object->IsKindOf(kPetKind) && ch->ownerName[0] && own &&
           std::strncmp(ch->ownerName, own, sizeof ch->ownerName) == 0;
}

bool CombatArea::IsOtherPlayerSide(const CSprite* object) {
    // The own side is excluded first, since the own character and its pet could pass the kind
    // tests below.
    if (!object || IsOwnSide(object)) return false;
    if (object->IsKindOf(kPlayerKind)) return true;
    auto* ch = dynamic_cast<const CCharObject*>(object);
    // A creature of the pet kind without an owner belongs to neither side, so its effects are not
    // throttled as a player's.
    return ch && object->IsKindOf(kPetKind) && ch->ownerName[0] != 0;
}

uint32_t CombatArea::CellKey(const CSprite& object) {
    const CStage* stage = context_.MutableStage();
    const int64_t c = stage && stage->CellSize() > 0 ? stage->CellSize() : 32;
    // Positions are 16.16 fixed point, so the shift gives pixels. With 32-pixel cells, pixel (330,
    // 100) lies in cell (10, 3) and the key is 0x000A0003.
    const int64_t x = (object.x >> 16) / c, y = (object.y >> 16) / c;
    return (uint32_t(x) << 16) | (uint32_t(y) & 0xFFFF);
}

int CombatArea::CountFlyNumbers(uint32_t cellKey) {
    const auto it = flyNumbers_.find(cellKey);
    if (it == flyNumbers_.end()) return 0;
    // Numbers vanish on their own, leaving dead handles here; they are swept before counting so
    // that just the living ones fill the cell.
    if (CSpriteManager* sprites = context_.Sprites()) SweepDeadHandles(*sprites, it->second);
    else it->second.clear();
    // Taken before the erase, which makes the iterator invalid.
    const int n = int(it->second.size());
    if (n == 0) flyNumbers_.erase(it);
    return n;
}

CSprite* CombatArea::CreateFlyNumber(CSprite* object, int kind, int32_t value, uint32_t flags, const char* script,
                                     bool forced) {
    CSpriteManager* sprites = context_.Sprites();
    if (!object || !sprites) return nullptr;
    const uint32_t key = CellKey(*object);
    if (!forced) {
        // The cell limit comes before the throttle, so a number refused for a full cell does not
        // reach ThrottleEffect.
        if (throttle_.IsHighLoad() && CountFlyNumbers(key) >= kNumbersPerCell) return nullptr;
        if (!ThrottleEffect(kThrottleNumber, key)) return nullptr;
    }
    // The last two values are 16.16 fixed point: -65536 is minus one pixel, and a frame height of
    // 90 becomes 5898240.
    CHPSprite* number = sprites->CreateHPSprite(object->handle, 0, -65536, int32_t(object->GetFrameHeight()) * 65536);
    if (!number) return nullptr;
    number->style = int32_t(flags);
    number->value = value;
    // The debug output names each number's object, so that a run can be followed from outside.
    const auto* net = dynamic_cast<const CNetObject*>(object);
    DebugPrint("stage number over %u %d\n", net ? uint32_t(net->serverId) : 0u, value);
    // The script belongs to the number, not to the object that was hit, and receives the same
    // value and flags that were just stored in it.
    ScriptStart(Owner(*number), script, {int32_t(number->handle), kind, value, int32_t(flags)});
    if (!forced) {
        // Pruning waits until 256 cells are known and a new one is about to be added, so the full
        // sweep stays rare.
        if (flyNumbers_.size() >= kPruneCellsAt && !flyNumbers_.count(key)) {
            for (auto it = flyNumbers_.begin(); it != flyNumbers_.end();) {
                SweepDeadHandles(*sprites, it->second);
                it = it->second.empty() ? flyNumbers_.erase(it) : std::next(it);
            }
        }
        // Forced numbers are not entered here and so take no room from the others in the cell.
        flyNumbers_[key].push_back(number->handle);
    }
    return number;
}

bool CombatArea::ThrottleEffect(int kind, uint32_t key) {
    const uint32_t now = ClockTickCount();
    // A due load sample is taken before the decision, so Allow judges by the fresh load. A set
    // instanceCounter_ stands in for the script system's own count.
    if (throttle_.NeedsLoadSample(now))
        throttle_.SampleLoad(now, instanceCounter_ ? instanceCounter_() : ScriptGetInstanceCount());
    return throttle_.Allow(kind, key, now);
}

bool CombatArea::ShouldShowEffect(const CSprite* source, const CSprite* target, uint32_t key) {
    if (!IsOtherPlayerSide(source)) return true;
    if (target && target == context_.OwnCharacter()) return true;
    // Callers pass the magic or effect number as key, so several players using the same skill
    // share one allowance.
    return ThrottleEffect(kThrottleSkill, key);
}

bool CombatArea::CheckEffectInterval(int kind) {
    if (kind != 1 && kind != 2) return true;
    const int64_t now = ClockWallSeconds();
    const auto it = effectTimes_.find(kind);
    // With a last start at second 100, second 104 is refused and 105 passes. A clock that now
    // reads earlier than the stored time is refused too.
    if (it != effectTimes_.end() && (now < it->second || now - it->second < kEffectIntervalSeconds)) return false;
    // Written just for an allowed effect, so refused attempts do not prolong the wait. The key is
    // the kind alone, which makes the interval common to all objects.
    effectTimes_[kind] = now;
    return true;
}

void CombatArea::Reset() {
    throttle_.Reset();
    flyNumbers_.clear();
    hitMarks_.clear();
    busy_.clear();
    // -1 means that no death place is known; CreateDeathMarker tests for it. The effect times are
    // not cleared, so their five-second interval runs on across a reset.
    deathX_ = deathY_ = -1;
    deathMarker_ = 0;
}

void CombatArea::MarkHit(const CSprite* object) {
    if (!object) return;
    const uint32_t now = ClockTickCount();
    if (hitMarks_.size() >= kPruneMarksAt && !hitMarks_.count(object->handle))
        std::erase_if(hitMarks_, [now](const auto& mark) { return int32_t(mark.second - now) <= 0; });
    // A further hit starts the 5000 ms anew.
    hitMarks_[object->handle] = now + kHitMarkMs;
}

bool CombatArea::IsHitMarked(ObjectHandle object) {
    const auto it = hitMarks_.find(object);
    if (it == hitMarks_.end()) return false;
    // Unsigned differences: a clock wrapping past 2^32 keeps the marker's time right.
    if (int32_t(it->second - ClockTickCount()) > 0) return true;
    // Expired marks go when they are asked about; those nobody asks about wait for the pruning in
    // MarkHit.
    hitMarks_.erase(it);
    return false;
}

void CombatArea::SetBusy(const CSprite& object, bool busy) {
    if (!busy) {
        busy_.erase(object.handle);
        return;
    }
    CSpriteManager* sprites = context_.Sprites();
    // Just the handles of vanished objects are dropped. Living busy casters stay, so the set may
    // grow past 256.
    if (busy_.size() >= kPruneMarksAt && sprites)
        std::erase_if(busy_, [sprites](ObjectHandle h) { return sprites->GetObject(h) == nullptr; });
    busy_.insert(object.handle);
}

void CombatArea::PlayCloningAttack(CCharObject& caster, int magicId) {
    const MagicDefine* magic = datas::GetMagicData(magicId);
    if (!magic || !(magic->flag & 1u) || !(caster.stateWord2 & kCloningDisplayFlag)) return;
    // Stays 0 when no state matches, and the script still runs with that value.
    int variant = 0;
    for (const auto& [state, end] : caster.stateMap) {
        const MagicDefine* record = datas::GetMagicData(state);
        const auto* found = record ? std::find(std::begin(kCloningVariants), std::end(kCloningVariants), record->effect)
                                   : std::end(kCloningVariants);
        if (found != std::end(kCloningVariants)) {
            // The place in the table gives the variant: effect 2015 is at index 1, hence variant
            // 2. The first matching state in map order wins.
            variant = int(found - std::begin(kCloningVariants)) + 1;
            break;
        }
    }
    ScriptStart(Owner(caster), "effect_CloningAttack", {int32_t(caster.handle), variant});
}

void CombatArea::CreateDeathMarker() {
    CSpriteManager* sprites = context_.Sprites();
    // A marker that still exists blocks a second one. After a failed creation the handle is 0, so
    // a later call tries again.
    if (!sprites || deathX_ < 0 || deathY_ < 0 || sprites->GetObject(deathMarker_)) return;
    CSprite* marker = sprites->CreateObject(kDeathMarkerObject, 0, deathX_, deathY_, 0, 0);
    deathMarker_ = marker ? marker->handle : 0;
}

bool CombatArea::SkillEffectAllows(const CSprite* caster) {
    CLua& lua = GetLua();
    // A missing or non-numeric global counts as 0, which shows the effects of all casters. 1 shows
    // the own character's alone, and other values show none.
    const int option = lua.IsGlobalOfType("SkillEffect", LUA_TNUMBER) ? int(lua.GetGlobalNumber("SkillEffect")) : 0;
    if (option == 0) return true;
    return option == 1 && caster && caster == context_.OwnCharacter();
}

void CombatArea::PlayHitSound(const char* name, bool forced) {
    // Key 0 makes all unforced hit sounds share one allowance, whichever object they come from.
    if (!forced && !ThrottleEffect(kThrottleSound, 0)) return;
    DebugPrint("stage sound %s\n", name);
    SoundPlayEffect(name, kSoundVolume, 0);
}

void CombatArea::OnObjectAction(StageMessage message) {
    DecodeThenApply<ObjectActionRecord>(message, DecodeMessageFields<ObjectActionRecord>, [this](const ObjectActionRecord& m) {
        CSprite* own = context_.OwnCharacter();
        if (!own) return;
        CSprite* actor = Find(m.serverId);
        CSprite* other = Find(m.otherId);
        // An actor not known here matters just when it acts on the own character; then its data is
        // requested. This message itself is not replayed.
        if (!actor) {
            if (other && other == own) context_.RequestObjectInfo(m.serverId);
            return;
        }
        // For a static object the action kind is not looked at: it plays its end and leaves its
        // room's list 4.
        if (actor->IsKindOf(kStaticObjectKind)) {
            actor->SetAction("Dead", 0, 1, 0);
            if (actor->room) actor->room->RemoveList4(actor);
            return;
        }
        if (actor->IsKindOf(kHouseObjectKind)) return;
        CCharObject* ch = actor->AsCharObject();
        if (!ch) return;
        int kind = m.kind;
        // Players transformed or drawn as one shape have one attack motion.
        const bool player = actor == own || actor->IsKindOf(kPlayerKind);
        if (player && (ch->npcLook != 0 || !ch->dollLayers()) && kind >= 2 && kind <= 4) kind = 1;
        // Read before the new pose overwrites it, because returning to idle from death needs extra
        // work below.
        const int previous = ch->specialPose;
        ch->specialPose = uint8_t(kind);
        ch->StopMove(false);
        const ObjectHandle otherHandle = other ? other->handle : 0;
        switch (kind) {
        case 0:
            ch->ResetToIdle(false);
            // OnCharacterDead rebuilt the look of a dead player, so leaving that state has to
            // rebuild it again.
            if (previous == kDeadState) context_.RebuildCharLook(actor);
            if (actor == own) {
                GetStageUi().HideGatherWnd();
                GetStageUi().CloseSaleTradeWnd();
                GetStageUi().HideMakeWnd();
                if (previous == kDeadState) {
                    GetStageUi().CallWndFunction("CloseDeadWnd");
                    context_.PlayAreaMusic();
                }
            }
            // The stall or trade window attached to the character closes (the own one's with
            // WND_SALE_TRADE above).
            context_.DetachObjectWnd(kSlotStallTitle, actor->handle);
            ch->FadeHeadText();
            // Idle also ends a cast that never reached its effect message, so the busy mark must
            // be lifted here.
            SetBusy(*actor, false);
            break;
        case 1:
        case 2:
        case 3:
        case 4:
            // Changes the local kind after specialPose was set, so the pose keeps the message's
            // kind while the motion follows the weapons worn.
            if (actor->IsKindOf(kPetKind) && ch->tableId == kDressedNpcB) kind = AttackKindByWeapon(*ch);
            // Kind 3 counts half the duration: 800 ms becomes 400, level 6, where another kind
            // would get level 12. The motion itself still runs the full 800 ms, which is 48 ticks.
            ch->attackDelay = AttackSpeedLevel(kind == 3 ? m.duration / 2 : m.duration);
            ch->PlayAttack(kind, otherHandle, Ticks(m.duration));
            ch->targetHandle = otherHandle;
            MarkHit(other);
            if (other && other == own) {
                // A window opened by hovering has precedence, so the attacker's information does
                // not replace it.
                if (!context_.HasHoverWnd()) GetStageUi().UpdateNpcInfoWnd(actor->handle);
                context_.RememberAttacker(actor->handle);
            }
            break;
        case 6: ch->PlayHurt(Ticks(m.duration)); break;
        case kDeadState: OnCharacterDead(actor, true, other); break;
        case 8: ch->ResetToIdle(false); break;
        case kWorkKind:
            ch->PlayWork(m.subKind);
            if (actor == own) {
                GetLua().CallGlobal<void>("ShowGatherWnd", static_cast<const char*>(""), int32_t(m.duration));
                // The marker goes where the own character last died; without such a death nothing
                // is created.
                if (m.subKind == kSitWork) CreateDeathMarker();
            }
            break;
        case kTitleKind: GetStageUi().AttachTitleWndToObject(actor->handle, m.subKind, ""); break;
        case 11: ch->ShowActionText(m.subKind); break;
        default: break;
        }
    });
}

void CombatArea::OnDamage(StageMessage message) {
    DecodeThenApply<DamageRecord>(message, DecodeMessageFields<DamageRecord>, [this](const DamageRecord& m) {
        CSprite* object = Find(m.serverId);
        if (!object) return;
        // What happens to the own character or its pet is shown and heard even under load.
        const bool forced = IsOwnSide(object);
        const CCharObject* hit = object->AsCharObject();
        const bool hidden = hit && (hit->stateWord2 & kHiddenNumbersFlag) != 0;
        // The message's amount is unsigned; without the cap a value above 2147483647 would turn
        // negative.
        const int32_t amount = int32_t(std::min<uint32_t>(m.amount, INT32_MAX));
        switch (m.kind) {
        case 0:
            if (!hidden) CreateFlyNumber(object, 0, 0, kMissFlag, "FlyHP", forced);
            PlayHitSound("miss.wav", forced);
            break;
        case 1:
            CreateFlyNumber(object, 0, amount, object == context_.OwnCharacter() ? 1 : 0, "FlyHP", forced);
            PlayHitSound("hit.wav", forced);
            break;
        case 2:
            CreateFlyNumber(object, 0, amount, kCriticalFlag | 1, "FlyCriticalHP", forced);
            PlayHitSound("hit.wav", forced);
            break;
        case 3:
        case 4:
            // Damage kind 3 becomes number kind 2 and kind 4 becomes 3, which the script receives
            // as its second argument.
            if (!hidden) CreateFlyNumber(object, m.kind == 3 ? 2 : 3, amount, 0, "FlyHealHP", forced);
            break;
        case 5:
        case 6:
        case 7:
        case 8:
        case 9: {
            CreateFlyNumber(object, 4, amount, 0, "FlyAttribHP", forced);
            // Throttled by the object's handle, so a burst of hits on one object does not silence
            // the collision effects on another.
            if (forced || ThrottleEffect(kThrottleCollide, object->handle)) {
                const CollideScripts& s = kCollide[m.kind - 5];
                ScriptStart(Owner(*object), s.first, {int32_t(object->handle)});
                if (s.second) ScriptStart(Owner(*object), s.second, {int32_t(object->handle)});
            }
            break;
        }
        default: break;
        }
        CCharObject* ch = object->AsCharObject();
        // Independent of the damage kind: a hurt time of 0 leaves the current motion and movement
        // alone.
        if (m.hurtTime != 0 && ch) {
            ch->StopMove(false);
            ch->PlayHurt(Ticks(m.hurtTime));
        }
    });
}

void CombatArea::OnSkillCast(StageMessage message) {
    DecodeThenApply<SkillCastRecord>(message, DecodeMessageFields<SkillCastRecord>, [this](const SkillCastRecord& m) {
        CSprite* own = context_.OwnCharacter();
        CSprite* caster = Find(m.casterId);
        CSprite* target = Find(m.targetId);
        if (!caster) {
            if (target && target == own) context_.RequestObjectInfo(m.casterId);
            return;
        }
        CCharObject* ch = caster->AsCharObject();
        if (!ch) return;
        // The target cell as map pixels, the cell clamped to the map first.
        CStage* stage = context_.MutableStage();
        int px = 0, py = 0;
        if (stage) {
            // The inner max keeps the upper bound from falling below 0 on a map without columns,
            // which std::clamp does not permit. On 100 columns, cell 5000 becomes 99.
            const int64_t cx = std::clamp<int64_t>(m.cellX, 0, std::max(stage->Columns() - 1, 0));
            const int64_t cy = std::clamp<int64_t>(m.cellY, 0, std::max(stage->Rows() - 1, 0));
            // Bit 15 of the effect splits the message in two: clear, the cast begins; set, the
            // magic takes effect. The target pixel's row edge differs between them.
            const bool takes = (m.effect & 0x8000) != 0;
            px = stage->CellToPixelMin(int(cx), 1);
            py = takes ? stage->CellToPixelMin(int(cy), 1) : stage->CellToPixelMax(int(cy), 1);
        }
        const ObjectHandle targetHandle = target ? target->handle : 0;
        ch->targetHandle = targetHandle;
        ch->actionValue = m.magicId;
        // Keeps the cell as sent, limited just to the signed range, not the one clamped to the map
        // above.
        ch->pendingCellX = int32_t(std::min<uint32_t>(m.cellX, INT32_MAX));
        ch->pendingCellY = int32_t(std::min<uint32_t>(m.cellY, INT32_MAX));
        // The user's option is asked first, so a hidden effect uses none of the throttle's
        // allowance.
        const bool show = SkillEffectAllows(caster) && ShouldShowEffect(caster, target, m.magicId);
        if (!(m.effect & 0x8000)) {
            ch->StopMove(false);
            ch->PlayCast(targetHandle, px, py, Ticks(m.castTime), m.pose);
            // Stays set until the effect message or a return to idle clears it.
            SetBusy(*caster, true);
            if (show)
                ScriptStart(Owner(*caster), NumberedScript("cast%03d", m.effect).c_str(),
                            {int32_t(caster->handle), int32_t(targetHandle), px, py, Ticks(m.castTime)});
            return;
        }
        if (m.pose == 1) ch->SetAction("Wait", 0, 1, 0);
        MarkHit(target);
        SetBusy(*caster, false);
        if (show) {
            PlayCloningAttack(*ch, m.magicId);
            // Bit 15 is removed before the name is formed: effect 0x8021 gives 33 and the script
            // "magic033".
            ScriptStart(Owner(*caster), NumberedScript("magic%03d", m.effect & 0x7FFFu).c_str(),
                        {int32_t(caster->handle), int32_t(targetHandle), px, py});
        }
        // A magic that repeats on its own strikes the target again when nothing else waits.
        auto* player = caster == own ? dynamic_cast<CPlayerObject*>(caster) : nullptr;
        // Both the current and the next action must be empty, so an order the player has already
        // given is not overwritten.
        if (player && target && IsAutoRepeatMagic(m.magicId) && player->current.kind == 0 && player->next.kind == 0)
            player->SetAction(1, targetHandle, 0);
    });
}

void CombatArea::OnSkillEffect(StageMessage message) {
    DecodeThenApply<SkillEffectRecord>(message, DecodeMessageFields<SkillEffectRecord>, [this](const SkillEffectRecord& m) {
        CSprite* caster = Find(m.casterId);
        if (!caster) return;
        CSprite* target = Find(m.targetId);
        // Shares the skill throttle with OnSkillCast but is keyed by the effect number instead of
        // the magic id.
        if (!SkillEffectAllows(caster) || !ShouldShowEffect(caster, target, m.effect)) return;
        ScriptStart(Owner(*caster), NumberedScript("magic%03d", m.effect).c_str(),
                    {int32_t(caster->handle), int32_t(target ? target->handle : 0), int32_t(m.a), int32_t(m.b),
                     int32_t(m.c), int32_t(m.d)});
    });
}

void CombatArea::OnEffect(StageMessage message) {
    DecodeThenApply<EffectRecord>(message, DecodeMessageFields<EffectRecord>, [this](const EffectRecord& m) {
        CSprite* object = Find(m.serverId);
        // The object is tested first, so an effect on something out of view does not start the
        // five-second interval.
        if (!object || !CheckEffectInterval(m.effect)) return;
        CSprite* target = Find(m.targetId);
        ScriptStart(Owner(*object), NumberedScript("effect%03d", m.effect).c_str(),
                    {int32_t(object->handle), int32_t(target ? target->handle : 0)});
    });
}

void CombatArea::OnObjectEffect(StageMessage message) {
    DecodeThenApply<ObjectEffectRecord>(message, DecodeMessageFields<ObjectEffectRecord>, [this](const ObjectEffectRecord& m) {
        CSprite* object = Find(m.serverId);
        if (!object) return;
        // The three effects 32 to 34 share one sound file, though each has its own script.
        if (m.effect >= 32 && m.effect <= 34) SoundPlayEffect("effect032", kSoundVolume, 0);
        // Both coordinates travel in one argument, x in the upper 16 bits: x 3 and y 7 give
        // 0x00030007.
        ScriptStart(Owner(*object), NumberedScript("effect%03d", m.effect).c_str(),
                    {int32_t(object->handle), int32_t(uint32_t(m.x) << 16 | m.y)});
    });
}

void CombatArea::OnEmotion(StageMessage message) {
    DecodeThenApply<EmotionRecord>(message, DecodeMessageFields<EmotionRecord>, [this](const EmotionRecord& m) {
        CSprite* object = Find(m.serverId);
        // An emotion beyond the emote table is none (the table would give its first entry).
        if (!object || m.emotion >= kEmoteCount) return;
        IProgressionRecords& emotes = context_.Progression();
        if (ScriptOptionOn("EmotSound")) {
            // An object that is not a character has no sex field and gets the voice chosen by
            // false.
            const CCharObject* ch = object->AsCharObject();
            PlayVoiceName(emotes.EmoteVoiceFile(m.emotion, ch && ch->sex != 0));
        }
        ScriptStartById(Owner(*object), emotes.EmoteMotionId(m.emotion), {int32_t(object->handle)});
    });
}

void CombatArea::OnCharacterDead(CSprite* character, bool stopped, CSprite* killer) {
    CCharObject* ch = character ? character->AsCharObject() : nullptr;
    if (!ch) return;
    CSprite* own = context_.OwnCharacter();
    // Comes before PlayDead, so the dead motion starts on the rebuilt look.
    if (character->IsKindOf(kPlayerKind) || character == own) context_.RebuildCharLook(character);
    if (character->IsKindOf(kPetKind) && (ch->tableId == kDressedNpcA || ch->tableId == kDressedNpcB)) {
        character->tintColour = 0;
        // Added with OR, so the sprite's other flags survive.
        character->spriteFlags |= kHalfTintFlag;
    }
    ch->PlayDead(true);
    ch->targetHandle = 0;
    auto* killerChar = killer ? killer->AsCharObject() : nullptr;
    // Never null, so it can go into the message texts; the variants that name a killer are still
    // chosen by killerChar.
    const char* killerName = killerChar ? killerChar->name : "";
    if (character == own) {
        UiWindowLogic().AddSystemMessage(
            (killerChar ? MsgStringF(kTextKilledBy, killerName) : MsgStringF(kTextDied)).c_str(), kSystemLineKind);
        if (stopped) {
            // Drops the actions still waiting, or the dead character would go on with them.
            if (auto* player = dynamic_cast<CPlayerObject*>(character)) player->ClearActions();
            context_.SetCursorMode(0);
            if (CWndManagerEx* wnd = context_.Windows()) wnd->CancelDrag();
            context_.PlayAreaMusic();
        }
        // Kept in the sprite's own coordinates, as CreateDeathMarker passes them straight to
        // CreateObject.
        deathX_ = character->x;
        deathY_ = character->y;
        if (context_.BankOpen()) {
            // The server is told before the flag is cleared and the window destroyed. BankOpen
            // returns a reference, so the assignment below changes the context's own flag.
            SendNetCommand(kCommandCloseBank, 0);
            context_.BankOpen() = false;
            GetStageUi().CallWndFunction("DestroyBankWnd");
        }
        // The repair window is open while its Lua global names a window.
        CLua& lua = GetLua();
        // The type is tested first because the global may not exist yet; 0 means no window.
        if (lua.IsGlobalOfType("WND_REPAIR", LUA_TNUMBER) && lua.GetGlobalNumber("WND_REPAIR") != 0) {
            SendNetCommand(kCommandCloseRepair, 0);
            UiWindowLogic().DestroyWndByName("WND_REPAIR");
            lua.SetGlobalInt("WND_REPAIR", 0);
        }
        // No death options are offered while the context's map value equals the current map.
        if (context_.MapValue() != context_.CurrentMapId())
            GetStageUi().ShowDeadOptionWindow((ch->stateWord1 >> 27) & 1);
    }
    // Applies to whichever character died: a dead target must not stay selected or shown in the
    // information window.
    if (context_.CurrentTarget() == character->handle) {
        GetStageUi().UpdateNpcInfoWnd(0);
        context_.SetCurrentTarget(0);
    }
    auto* net = dynamic_cast<CNetObject*>(character);
    const uint32_t pet = context_.SummonedPetId();
    // The own pet's death gets a message of its own, and the test for 0 keeps it from firing when
    // no pet is summoned.
    if (net && pet != 0 && uint32_t(net->serverId) == pet)
        UiWindowLogic().AddSystemMessage(
            (killerChar ? MsgStringF(kTextPetKilledBy, killerName) : MsgStringF(kTextPetDied)).c_str(), kSystemLineKind);
}
