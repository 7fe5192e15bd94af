// The auto-play natives that find and hold targets: enemies around the post, the target queue,
// the excluded targets, searches by filter and by kind, and whether a character targets the own
// side.
#include "client/world/script/autoplay_shared.h"

#include <array>
#include <deque>
#include <vector>

#include "client/data/tables/npc_tables.h"
#include "client/world/links/world_links.h"
#include "client/world/script/world_natives.h"

namespace autoplay {

// ---- Targets ----

void NativeForgetTargetsOnPlayer() {
    CPlayerObject* own = OwnPlayer();
    if (!own) return;
    ForEachServerObject([&](CSprite* o) {
        // Only targets equal to the own handle are cleared; characters aiming at the pet or at
        // party members keep theirs.
        if (CCharObject* c = AsCharacter(o); c && c->targetHandle == own->handle) c->targetHandle = 0;
    });
    if (own->targetHandle == own->handle) own->targetHandle = 0;
}

void NativeCountDownEngage(int32_t amount) {
    ForEachServerObject([&](CSprite* o) {
        // Only positive counters are lowered, and they may drop below zero: 3 less 5 gives -2.
        // NativeAutoFightFindTarget therefore tests for <= 0 and not for 0.
        if (CCharObject* c = AsCharacter(o); c && c->engageCounter > 0) c->engageCounter = Clamp32(int64_t{c->engageCounter} - amount);
    });
}

int32_t NativeCollectEnemies(float x, float y, int32_t range, uint32_t except) {
    AutoPlayState& s = A();
    // Emptied before the checks, so a failed call leaves no old handles for
    // NativeGetAttackListEntry.
    s.attack.Clear();
    CPlayerObject* own = OwnPlayer();
    const int cell = StageCellSize();
    if (!own || cell <= 0) return 0;
    const Cell point{CellOfPixel(SaturateToInt(x), cell), CellOfPixel(SaturateToInt(y), cell)};
    ForEachServerObject([&](CSprite* o) {
        // Once the list is full, the remaining objects are ignored. With more enemies than places,
        // the list holds the first ones visited, not the nearest.
        if (s.attack.count >= kAttackListSize || o->handle == except || o->handle == own->handle) return;
        CCharObject* c = AsCharacter(o);
        if (!c || !Within(CellOf(c, cell), point, range) || IsDead(c) || !own->IsEnemyOf(c)) return;
        s.attack.Add(c->handle);
    });
    // The range is measured from the given point, but the order from the own character, so entry 0
    // is the collected enemy closest to the player.
    SortByDistance(s.attack, CellOf(own, cell), cell);
    return s.attack.count;
}

bool Excluded(uint32_t h) {
    // A 0 marks a free place in the array and must not match a handle.
    for (uint32_t e : A().excluded)
        if (e != 0 && e == h) return true;
    return false;
}

// Tries the target queue first, then collects enemies around the post and takes the first that
// passes. Since the list is sorted, the first match is also the nearest one of its pass.
int32_t NativeAutoFightFindTarget() {
    StageLink* stage = GetStageLink();
    CPlayerObject* own = OwnPlayer();
    if (!stage || !own) return 0;
    // The pop removes the handle from the queue even if it no longer resolves; in that case the
    // search goes on with the collected enemies.
    if (std::deque<uint32_t>* queue = stage->TargetQueue(); queue && !queue->empty())
        if (const uint32_t h = NativePopNearestQueuedTarget(); h && Resolve(h)) return static_cast<int32_t>(h);
    // This refills the attack list that scripts read, so entries from an earlier
    // NativeCollectEnemies call are lost.
    NativeCollectEnemies(static_cast<float>(SettingInt("AF_INT_ORGPOSX")), static_cast<float>(SettingInt("AF_INT_ORGPOSY")),
                         SettingInt("AF_INT_AUTOFIGHTRANGE"), 0);
    const int cell = StageCellSize();
    if (cell <= 0) return 0;
    const Cell ownCell = CellOf(own, cell);
    const HandleList& list = A().attack;
    auto named = [](const CCharObject* c) { return SettingTextListHas("AF_STRLIST_TARGET", c->name); };
    auto attacksParty = [&](const CCharObject* c) {
        return TargetInParty(c->targetHandle) && Within(CellOf(c, cell), ownCell, 12);
    };
    // With this setting only named targets are chosen, except that whoever targets a watched
    // object is taken under any name. Attackers come before idle enemies, and without a match the
    // general search below is not tried.
    if (SettingBool("AF_BOL_ISATTACKTARGET")) {
        for (int i = 0; i < list.count; ++i) {
            auto* c = dynamic_cast<CCharObject*>(Resolve(list.data[i]));
            if (!c || NpcIdOf(c) == 9845 || Excluded(c->handle) || c->targetHandle == 0) continue;
            // An attacker of the party has to be named and within 12 cells of the player, while
            // for attackers of watched objects neither is asked.
            if (TargetIsWatched(c->targetHandle) || (attacksParty(c) && named(c))) return static_cast<int32_t>(c->handle);
        }
        for (int i = 0; i < list.count; ++i) {
            auto* c = dynamic_cast<CCharObject*>(Resolve(list.data[i]));
            if (!c || NpcIdOf(c) == 9845 || Excluded(c->handle)) continue;
            // An enemy that has a target or a running engage counter is passed over in this second
            // pass.
            if (c->engageCounter <= 0 && c->targetHandle == 0 && named(c)) return static_cast<int32_t>(c->handle);
        }
        return 0;
    }
    const bool avoidBosses = SettingBool("AF_BOL_ISMEETBOSS1") || SettingBool("AF_BOL_ISMEETBOSS2") || SettingBool("AF_BOL_ISMEETBOSS3");
    // Any one of the three boss settings is enough to skip every NPC whose record carries this
    // flag. Characters without an NPC record are never skipped here.
    auto skippedBoss = [&](const CCharObject* c) {
        const NpcDefine* npc = NpcOf(c);
        return avoidBosses && npc && (npc->flag & 0x10000);
    };
    for (int i = 0; i < list.count; ++i) {
        auto* c = dynamic_cast<CCharObject*>(Resolve(list.data[i]));
        // The general search keeps the order of attackers first, idle enemies second, but asks for
        // no name. NPC 9845 is left out only in the second pass.
        if (!c || Excluded(c->handle) || skippedBoss(c) || c->targetHandle == 0) continue;
        if (TargetIsWatched(c->targetHandle) || attacksParty(c)) return static_cast<int32_t>(c->handle);
    }
    for (int i = 0; i < list.count; ++i) {
        auto* c = dynamic_cast<CCharObject*>(Resolve(list.data[i]));
        if (!c || NpcIdOf(c) == 9845 || Excluded(c->handle) || skippedBoss(c)) continue;
        if (c->engageCounter <= 0 && c->targetHandle == 0) return static_cast<int32_t>(c->handle);
    }
    return 0;
}

int32_t NativeAttackTarget(uint32_t target, int32_t value) {
    CPlayerObject* own = OwnPlayer();
    if (!own || !Resolve(target)) return 0;
    // The answer 1 means that the move and the action were ordered for a handle that resolves, not
    // that the attack has succeeded.
    own->MoveToTarget(target, 3);
    own->SetAction(1, target, value);
    return 1;
}

int32_t NativeGetTargetQueueCount() {
    StageLink* stage = GetStageLink();
    std::deque<uint32_t>* queue = stage ? stage->TargetQueue() : nullptr;
    return queue ? static_cast<int32_t>(queue->size()) : 0;
}
void NativeClearTargetQueue() {
    StageLink* stage = GetStageLink();
    if (std::deque<uint32_t>* queue = stage ? stage->TargetQueue() : nullptr) queue->clear();
}
void NativeExcludeTarget(uint32_t h) {
    AutoPlayState& s = A();
    // The first free place is used. When all are taken, the handle replaces the one in place 0, so
    // further exclusions keep overwriting that same place.
    for (uint32_t& e : s.excluded)
        if (e == 0) {
            e = h;
            return;
        }
    s.excluded[0] = h;
}
int32_t NativeClearExcludedTargets() {
    A().excluded.fill(0);
    return 0;
}
int32_t NativeGetAttackListEntry(int32_t i) { return A().attack.At(i); }

uint32_t NativePopNearestQueuedTarget() {
    StageLink* stage = GetStageLink();
    if (!stage) return 0;
    std::deque<uint32_t>* queue = stage->TargetQueue();
    CPlayerObject* own = OwnPlayer();
    const int cell = StageCellSize();
    if (queue && own && cell > 0) {
        // A deque is not contiguous and HandleList needs a plain array, so the handles are sorted
        // in a copy and written back. The list only borrows the vector's memory.
        std::vector<uint32_t> handles(queue->begin(), queue->end());
        HandleList list{handles.data(), static_cast<int>(handles.size()), static_cast<int>(handles.size())};
        SortByDistance(list, CellOf(own, cell), cell);
        queue->assign(handles.begin(), handles.end());
    }
    // The pop happens even if sorting was not possible; the queue then keeps its old order.
    return stage->PopLiveTarget();
}
int32_t NativePopNearestQueuedTargetRow() { return static_cast<int32_t>(NativePopNearestQueuedTarget()); }

int32_t NativeFindNearestTarget(CCharObject* center, float x, float y, int32_t range, int32_t filter) {
    AutoPlayState& s = A();
    s.found.Clear();
    const int cell = StageCellSize();
    if (!GetStageLink() || cell <= 0) return 0;
    const Cell point{CellOfPixel(SaturateToInt(x), cell), CellOfPixel(SaturateToInt(y), cell)};
    const uint32_t pet = OwnPetHandle();
    ForEachServerObject([&](CSprite* o) {
        if (s.found.count >= kFoundListSize || o == center) return;
        CCharObject* c = AsCharacter(o);
        // Characters that are enemies of the center are left out, so this search finds the neutral
        // and friendly ones around the point.
        if (!c || !Within(CellOf(c, cell), point, range) || center->IsEnemyOf(c)) return;
        if (Pixel(c->x) == 0 || Pixel(c->y) == 0) return;
        const bool owned = c->ownerName[0] != 0;
        bool pass = false;
        // The filter picks by owner name and party: 99901 takes those without an owner, 99902
        // those with one. An unknown filter finds nothing.
        switch (filter) {
        case 99901: pass = !owned; break;
        case 99902: pass = owned; break;
        case 99903: pass = true; break;
        case 99904: pass = InParty(c->name); break;
        case 99905: pass = InParty(c->ownerName); break;
        case 99906: pass = InParty(c->name) || InParty(c->ownerName); break;
        default: break;
        }
        // The own pet is dropped whatever the filter. The list stays in visiting order and is not
        // sorted by distance.
        if (pass && c->handle != pet) s.found.Add(c->handle);
    });
    return s.found.count;
}
int32_t NativeGetFoundCount() { return A().found.count; }
int32_t NativeGetFoundTarget(int32_t i) { return A().found.At(i); }

int32_t NativeFindServerObjectsByKind(CSprite* center, float x, float y, int32_t range, int32_t filter) {
    AutoPlayState& s = A();
    s.kinds.Clear();
    const int cell = StageCellSize();
    if (cell <= 0) return 0;
    // The kinds the filter takes (0: none).
    std::array<int32_t, 5> taken{};
    // The last digit is the kind: 99912 takes kind 2 alone.
    if (filter >= 99911 && filter <= 99914) {
        taken[0] = filter - 99910;
    } else if (filter == 99910) {
        if (CPlayerObject* own = OwnPlayer()) {
            static constexpr int kSkillOfKind[4] = {23, 22, 20, 21};
            // The array position gives the kind, so life skill 23 opens kind 1 and skill 21 kind
            // 4. Kind 255 is added only if at least one of the four skills is present.
            for (int k = 0; k < 4; ++k)
                if (own->HasLifeSkillLevel(kSkillOfKind[k], 0)) taken[static_cast<size_t>(k)] = k + 1;
            if (taken[0] || taken[1] || taken[2] || taken[3]) taken[4] = 255;
        }
    }
    const Cell point{CellOfPixel(SaturateToInt(x), cell), CellOfPixel(SaturateToInt(y), cell)};
    ForEachServerObject([&](CSprite* o) {
        if (s.kinds.count >= kKindListSize || o == center || !o->IsKindOf(kStaticServerKind)) return;
        if (!Within(CellOf(o, cell), point, range) || Pixel(o->x) == 0 || Pixel(o->y) == 0) return;
        const int32_t k = o->scriptValues[0];
        // Unused places in the array are 0 and are skipped, so an object whose first script value
        // is 0 never matches.
        for (int32_t t : taken)
            if (t != 0 && t == k) {
                s.kinds.Add(o->handle);
                return;
            }
    });
    // Sorted from the center object, although the range was measured from the given point.
    SortByDistance(s.kinds, CellOf(center, cell), cell);
    return s.kinds.count;
}
int32_t NativeGetKindCount() { return A().kinds.count; }
int32_t NativeGetKindEntry(int32_t i) { return A().kinds.At(i); }

int32_t NativeIsTargetOfMine(CCharObject* c) {
    CPlayerObject* own = OwnPlayer();
    if (!own) return 0;
    // The handle has to resolve before the party is asked; the own character and the pet are then
    // compared by handle, and the watched objects by server id.
    if (Resolve(c->targetHandle) && TargetInParty(c->targetHandle)) return 1;
    if (c->targetHandle == own->handle || c->targetHandle == OwnPetHandle()) return 1;
    const int32_t id = ServerIdOf(c->targetHandle);
    return id == WatchedFourthLive() || id == WatchedThird() || id == HasWatchedObject() ? 1 : 0;
}

}  // namespace autoplay
