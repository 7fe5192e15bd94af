// The auto-play robot's natives: target searches around its post, walking steps, magic and item
// use, the supply steps over the NPC windows, the item mall, making, party invitations and the
// pet's questions. Settings are the CRobotData values whose ids sit in Lua globals of the
// setting's name; windows are looked up through the handle in the Lua global of their name on
// every use.
#include "client/world/script/autoplay_natives.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/tables/pet_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/data/strings/string_tables.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/chars/player_object.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/objects/placed_objects.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/script/world_natives.h"
#include "engine/core/byte_reader.h"
#include "engine/core/engine.h"
#include "engine/timing/engine_math.h"
#include "gfx/things/things_manager.h"

namespace {

constexpr ClassCode kCharClientKind = 0x102, kCharServerKind = 0x80000002;
constexpr ClassCode kOwnPlayerKind = 0x1102, kOtherPlayerKind = 0x80000102;
constexpr ClassCode kStaticServerKind = 0x80000104;
constexpr int kPartyEntrySize = 98, kPartyNameOffset = 8, kPartyNameSize = 32;
constexpr int kRobotItemUsed = 1038;
constexpr int kMallBagEntries = 10;
using ItemSlot::kBagFirst;
using ItemSlot::kBagLast;
using ItemSlot::kCarryFirst;

// ---- Lists and states kept for the scripts ----

struct HandleList {
    uint32_t* data;
    int capacity;
    int count = 0;
    void Clear() { count = 0; }
    bool Add(uint32_t h) {
        if (count >= capacity) return false;
        data[count++] = h;
        return true;
    }
    int32_t At(int i) const { return i >= 0 && i < count ? static_cast<int32_t>(data[i]) : 0; }
};

struct AutoPlayState {
    std::array<uint32_t, kAttackListSize> attackData{};
    std::array<uint32_t, kFoundListSize> foundData{};
    std::array<uint32_t, kKindListSize> kindData{};
    HandleList attack{attackData.data(), kAttackListSize};
    HandleList found{foundData.data(), kFoundListSize};
    HandleList kinds{kindData.data(), kKindListSize};
    std::array<uint32_t, kExclusionListSize> excluded{};
    // Walk to the supply NPC: the wanted Npc id, its target cell, the chosen waypoint path (slot
    // of the current stage, -1 for none) and the index of the current waypoint on it (-1: none).
    int wantedNpc = 0;
    int targetColumn = 0, targetRow = 0;
    int pathSlot = -1;
    int waypoint = -1;
    // Auto-mall: the purchase marker, the price of the last purchase and the mall bag as it was.
    bool mallMarker = false;
    int32_t mallPrice = 0;
    std::array<int32_t, kMallBagEntries> mallKeys{}, mallItems{};
    char name[128] = {};
};
AutoPlayState& A() {
    static AutoPlayState s;
    return s;
}

// ---- Shared questions ----

CSpriteManager* Sprites() { return NativeSprites(); }
CSprite* Resolve(uint32_t h) { return NativeResolve(h); }

CPlayerObject* OwnPlayer() {
    CSpriteManager* s = Sprites();
    return s ? native_adapter::ResolveAs<CPlayerObject>(s->mainPlayer) : nullptr;
}

bool IsCharacter(const CSprite* o) { return o && (o->IsKindOf(kCharClientKind) || o->IsKindOf(kCharServerKind)); }
bool IsPlayerCharacter(const CSprite* o) { return o && (o->IsKindOf(kOwnPlayerKind) || o->IsKindOf(kOtherPlayerKind)); }
CCharObject* AsCharacter(CSprite* o) { return IsCharacter(o) ? dynamic_cast<CCharObject*>(o) : nullptr; }
// A character in state 7 (the server's pose byte, kept as its special pose) is dead.
bool IsDead(const CCharObject* c) { return c->specialPose == 7; }

int StageCellSize() {
    const CStage* stage = GetCurrentStage();
    return stage ? stage->CellSize() : 0;
}
// Integer map pixels of a 16.16 value, and their cell.
int32_t Pixel(int32_t fixed) { return fixed >> 16; }
int CellOfPixel(int64_t pixel, int cell) { return static_cast<int>(pixel / cell); }
struct Cell {
    int column = 0, row = 0;
};
Cell CellOf(const CSprite* o, int cell) { return {CellOfPixel(Pixel(o->x), cell), CellOfPixel(Pixel(o->y), cell)}; }
int64_t Distance2(Cell a, Cell b) {
    const int64_t dx = int64_t{a.column} - b.column, dy = int64_t{a.row} - b.row;
    return dx * dx + dy * dy;
}
bool Within(Cell a, Cell b, int64_t range) {
    const int64_t dx = int64_t{a.column} - b.column, dy = int64_t{a.row} - b.row;
    return (dx < 0 ? -dx : dx) <= range && (dy < 0 ? -dy : dy) <= range;
}

int NpcIdOf(const CCharObject* c) { return c->tableId; }
const NpcDefine* NpcOf(const CCharObject* c) { return c->tableId ? datas::GetNpcData(c->tableId) : nullptr; }

// Settings: the CRobotData variable whose id sits in the Lua global of the setting's name.
int SettingId(const char* global) {
    CLuaObj* lua = GetLuaObj();
    return lua ? lua->GetGlobalInt(global) : 0;
}
int SettingInt(const char* global) {
    ProgressionLink* p = GetProgressionLink();
    return p ? p->RobotInt(SettingId(global)) : 0;
}
bool SettingBool(const char* global) {
    ProgressionLink* p = GetProgressionLink();
    return p && p->RobotBool(SettingId(global));
}
int SettingCount(const char* global) {
    ProgressionLink* p = GetProgressionLink();
    const int n = p ? p->RobotListCount(SettingId(global)) : 0;
    return n < 0 ? 0 : n;
}
int SettingIntItem(const char* global, int i) {
    ProgressionLink* p = GetProgressionLink();
    return p ? p->RobotIntListItem(SettingId(global), i) : 0;
}
const char* SettingTextItem(const char* global, int i) {
    ProgressionLink* p = GetProgressionLink();
    const char* t = p ? p->RobotStringListItem(SettingId(global), i) : nullptr;
    return t ? t : "";
}
bool SettingTextListHas(const char* global, const char* name) {
    const int n = SettingCount(global);
    for (int i = 0; i < n; ++i)
        if (std::strcmp(SettingTextItem(global, i), name) == 0) return true;
    return false;
}
void MarkItemUsed() {
    if (ProgressionLink* p = GetProgressionLink()) p->RobotSetBool(kRobotItemUsed, true);
}

// A window is open while the window whose handle its Lua global holds exists.
bool WindowOpen(const char* global) {
    CLuaObj* lua = GetLuaObj();
    CWndManagerEx* windows = GetLuaWindowManager();
    if (!lua || !windows) return false;
    const uint32_t h = lua->GetGlobalNumber(global);
    return h != 0 && windows->GetWnd(h) != nullptr;
}
int LuaGlobalInt(const char* global) {
    CLuaObj* lua = GetLuaObj();
    return lua ? lua->GetGlobalInt(global) : 0;
}

// The party list: the member records' names (32 bytes at byte 8 of each 98-byte record).
int PartyCount() {
    StageLink* stage = GetStageLink();
    if (!stage) return 0;
    const int held = static_cast<int>(stage->PartyListBytes().size() / kPartyEntrySize);
    const int count = stage->PartyListCount();
    return count < 0 ? 0 : (count < held ? count : held);
}
bool InParty(const char* name) {
    StageLink* stage = GetStageLink();
    if (!stage || !name || !*name) return false;
    const std::span<const uint8_t> records = stage->PartyListBytes();
    const int n = PartyCount();
    for (int i = 0; i < n; ++i) {
        const auto* entry = reinterpret_cast<const char*>(records.data() + static_cast<size_t>(i) * kPartyEntrySize + kPartyNameOffset);
        if (std::strncmp(entry, name, kPartyNameSize) == 0) return true;
    }
    return false;
}

uint32_t HandleOfServerId(uint32_t id) {
    CSpriteManager* s = Sprites();
    if (!s || id == 0) return 0;
    const ObjectHandle h = s->FindHandleByServerId(id);
    return s->GetObject(h) ? h : 0;
}
// What natives 457, 446, 485 and 447 answer.
uint32_t OwnPetHandle() {
    StageLink* stage = GetStageLink();
    return stage ? HandleOfServerId(stage->OwnPetServerId()) : 0;
}
int32_t WatchedThird() {
    StageLink* stage = GetStageLink();
    return stage ? static_cast<int32_t>(stage->WatchedServerIdAt(2)) : 0;
}
int32_t WatchedFourthLive() {
    StageLink* stage = GetStageLink();
    if (!stage) return 0;
    const uint32_t id = stage->WatchedServerIdAt(3);
    return HandleOfServerId(id) ? static_cast<int32_t>(id) : 0;
}
int32_t HasWatchedObject() {
    StageLink* stage = GetStageLink();
    if (!stage) return 0;
    const uint32_t a = stage->WatchedServerIdAt(0), b = stage->WatchedServerIdAt(1);
    return (a || b) && (HandleOfServerId(a) || HandleOfServerId(b)) ? 1 : 0;
}
int32_t ServerIdOf(uint32_t handle) {
    auto* o = dynamic_cast<CNetObject*>(Resolve(handle));
    return o ? o->serverId : 0;
}
// The comparisons of a target with the pet and the watched ids (natives 457, 485, 446, 447).
bool TargetIsWatched(uint32_t target) {
    if (target == OwnPetHandle()) return true;
    const int32_t id = ServerIdOf(target);
    return id == WatchedFourthLive() || id == WatchedThird() || id == HasWatchedObject();
}
// Whether the target of a character is a party member (by its name or its owner name).
bool TargetInParty(uint32_t target) {
    CSprite* t = Resolve(target);
    if (!t) return false;
    if (auto* n = dynamic_cast<CNetObject*>(t); n && InParty(n->name)) return true;
    if (auto* c = dynamic_cast<CCharObject*>(t); c && InParty(c->ownerName)) return true;
    return false;
}

template <class F>
void ForEachServerObject(F&& visit) {
    CSpriteManager* s = Sprites();
    if (!s) return;
    for (const auto& [id, handle] : s->ServerIds()) {
        (void)id;
        if (CSprite* o = s->GetObject(handle)) visit(o);
    }
}

// A selection sort by squared cell distance to a point, nearest first (each place takes the
// first nearest of the rest).
void SortByDistance(HandleList& list, Cell from, int cell) {
    // The distances once (a handle that no longer resolves sorts last), then the sort over them.
    std::vector<int64_t> d(static_cast<size_t>(list.count));
    for (int i = 0; i < list.count; ++i) {
        CSprite* o = Resolve(list.data[i]);
        d[static_cast<size_t>(i)] = o ? Distance2(CellOf(o, cell), from) : INT64_MAX;
    }
    for (size_t i = 0; i < d.size(); ++i) {
        size_t best = i;
        for (size_t j = i + 1; j < d.size(); ++j)
            if (d[j] < d[best]) best = j;
        std::swap(list.data[i], list.data[best]);
        std::swap(d[i], d[best]);
    }
}

int32_t RandomBetween(int32_t a, int32_t b) {
    const int64_t lo = a < b ? a : b, hi = a < b ? b : a;
    return static_cast<int32_t>(lo + static_cast<int64_t>(Random()) % (hi - lo + 1));
}
int32_t Clamp32(int64_t v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v); }

// ---- Targets ----

void NativeForgetTargetsOnPlayer() {
    CPlayerObject* own = OwnPlayer();
    if (!own) return;
    ForEachServerObject([&](CSprite* o) {
        if (CCharObject* c = AsCharacter(o); c && c->targetHandle == own->handle) c->targetHandle = 0;
    });
    if (own->targetHandle == own->handle) own->targetHandle = 0;
}

void NativeCountDownEngage(int32_t amount) {
    ForEachServerObject([&](CSprite* o) {
        if (CCharObject* c = AsCharacter(o); c && c->engageCounter > 0) c->engageCounter = Clamp32(int64_t{c->engageCounter} - amount);
    });
}

int32_t NativeCollectEnemies(float x, float y, int32_t range, uint32_t except) {
    AutoPlayState& s = A();
    s.attack.Clear();
    CPlayerObject* own = OwnPlayer();
    const int cell = StageCellSize();
    if (!own || cell <= 0) return 0;
    const Cell point{CellOfPixel(SaturateToInt(x), cell), CellOfPixel(SaturateToInt(y), cell)};
    ForEachServerObject([&](CSprite* o) {
        if (s.attack.count >= kAttackListSize || o->handle == except || o->handle == own->handle) return;
        CCharObject* c = AsCharacter(o);
        if (!c || !Within(CellOf(c, cell), point, range) || IsDead(c) || !own->IsEnemyOf(c)) return;
        s.attack.Add(c->handle);
    });
    SortByDistance(s.attack, CellOf(own, cell), cell);
    return s.attack.count;
}

bool Excluded(uint32_t h) {
    for (uint32_t e : A().excluded)
        if (e != 0 && e == h) return true;
    return false;
}

uint32_t NativePopNearestQueuedTarget();

int32_t NativeAutoFightFindTarget() {
    StageLink* stage = GetStageLink();
    CPlayerObject* own = OwnPlayer();
    if (!stage || !own) return 0;
    if (std::deque<uint32_t>* queue = stage->TargetQueue(); queue && !queue->empty())
        if (const uint32_t h = NativePopNearestQueuedTarget(); h && Resolve(h)) return static_cast<int32_t>(h);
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
    if (SettingBool("AF_BOL_ISATTACKTARGET")) {
        for (int i = 0; i < list.count; ++i) {
            auto* c = dynamic_cast<CCharObject*>(Resolve(list.data[i]));
            if (!c || NpcIdOf(c) == 9845 || Excluded(c->handle) || c->targetHandle == 0) continue;
            if (TargetIsWatched(c->targetHandle) || (attacksParty(c) && named(c))) return static_cast<int32_t>(c->handle);
        }
        for (int i = 0; i < list.count; ++i) {
            auto* c = dynamic_cast<CCharObject*>(Resolve(list.data[i]));
            if (!c || NpcIdOf(c) == 9845 || Excluded(c->handle)) continue;
            if (c->engageCounter <= 0 && c->targetHandle == 0 && named(c)) return static_cast<int32_t>(c->handle);
        }
        return 0;
    }
    const bool avoidBosses = SettingBool("AF_BOL_ISMEETBOSS1") || SettingBool("AF_BOL_ISMEETBOSS2") || SettingBool("AF_BOL_ISMEETBOSS3");
    auto skippedBoss = [&](const CCharObject* c) {
        const NpcDefine* npc = NpcOf(c);
        return avoidBosses && npc && (npc->flag & 0x10000);
    };
    for (int i = 0; i < list.count; ++i) {
        auto* c = dynamic_cast<CCharObject*>(Resolve(list.data[i]));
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
        std::vector<uint32_t> handles(queue->begin(), queue->end());
        HandleList list{handles.data(), static_cast<int>(handles.size()), static_cast<int>(handles.size())};
        SortByDistance(list, CellOf(own, cell), cell);
        queue->assign(handles.begin(), handles.end());
    }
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
        if (!c || !Within(CellOf(c, cell), point, range) || center->IsEnemyOf(c)) return;
        if (Pixel(c->x) == 0 || Pixel(c->y) == 0) return;
        const bool owned = c->ownerName[0] != 0;
        bool pass = false;
        switch (filter) {
        case 99901: pass = !owned; break;
        case 99902: pass = owned; break;
        case 99903: pass = true; break;
        case 99904: pass = InParty(c->name); break;
        case 99905: pass = InParty(c->ownerName); break;
        case 99906: pass = InParty(c->name) || InParty(c->ownerName); break;
        default: break;
        }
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
    if (filter >= 99911 && filter <= 99914) {
        taken[0] = filter - 99910;
    } else if (filter == 99910) {
        if (CPlayerObject* own = OwnPlayer()) {
            static constexpr int kSkillOfKind[4] = {23, 22, 20, 21};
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
        for (int32_t t : taken)
            if (t != 0 && t == k) {
                s.kinds.Add(o->handle);
                return;
            }
    });
    SortByDistance(s.kinds, CellOf(center, cell), cell);
    return s.kinds.count;
}
int32_t NativeGetKindCount() { return A().kinds.count; }
int32_t NativeGetKindEntry(int32_t i) { return A().kinds.At(i); }

int32_t NativeIsTargetOfMine(CCharObject* c) {
    CPlayerObject* own = OwnPlayer();
    if (!own) return 0;
    if (Resolve(c->targetHandle) && TargetInParty(c->targetHandle)) return 1;
    if (c->targetHandle == own->handle || c->targetHandle == OwnPetHandle()) return 1;
    const int32_t id = ServerIdOf(c->targetHandle);
    return id == WatchedFourthLive() || id == WatchedThird() || id == HasWatchedObject() ? 1 : 0;
}

// ---- Walking ----

// Up to five points of the own character's path to (x, y) into the shared move list.
int FindPathPoints(CPlayerObject* own, int32_t x, int32_t y) {
    PathPoint16 points[CPlayerObject::kMaxPathPoints];
    const int n = own->GetPathPoints(x, y, points);
    MovePoint* moves = WorldMoveList();
    for (int i = 0; i < n; ++i) moves[i] = {points[i].x, points[i].y};
    return n;
}

int32_t NativeFindPathPoints(int32_t x, int32_t y) {
    CPlayerObject* own = OwnPlayer();
    return own && FindPathPoints(own, x, y) > 0 ? 1 : 0;
}

// Clears the actions and walks toward the point: the waypoint and the walking script "R010";
// false (the character stopped) when no path point was found.
bool WalkToward(CPlayerObject* own, int64_t tx, int64_t ty) {
    own->ClearActions();
    const int32_t x = Clamp32(tx), y = Clamp32(ty);
    const int n = FindPathPoints(own, x, y);
    if (n <= 0) {
        own->StopMove(true);
        return false;
    }
    own->AddWaypoint(x, y);
    ScriptStart(nullptr, "R010", {Pixel(own->x), Pixel(own->y), n});
    return true;
}

void NativeRandomWalk(int32_t minCells, int32_t maxCells) {
    CPlayerObject* own = OwnPlayer();
    if (!own) return;
    auto draw = [&] {
        int64_t v = RandomBetween(Clamp32(-int64_t{maxCells}), maxCells);
        if (v > -int64_t{minCells} && v < minCells) v += v < 0 ? -int64_t{minCells} : minCells;
        return v;
    };
    const int64_t dx = draw(), dy = draw();
    WalkToward(own, Pixel(own->x) - dx * 32, Pixel(own->y) - dy * 32);
}

int32_t NativeWalkBy(int32_t dx, int32_t dy) {
    CPlayerObject* own = OwnPlayer();
    if (!own || !GetStageLink()) return 0;
    return WalkToward(own, int64_t{Pixel(own->x)} + dx, int64_t{Pixel(own->y)} + dy) ? 1 : 0;
}

// ---- Magic, items and commands ----

int32_t NativeUseMagic(int32_t magicId, int32_t a, int32_t b) {
    CPlayerObject* own = OwnPlayer();
    if (!own || magicId == 0 || own->statusSet.count(magicId)) return 0;
    return own->UseMagic(magicId, own->handle, a, b) ? 1 : 0;
}
int32_t NativeUseMagicOnSelf(int32_t magicId) { return NativeUseMagic(magicId, 0, 0); }

int32_t NativeUseMagicOnTarget(CSprite* target, int32_t magicId) {
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    if (!own || magicId == 0 || own->statusSet.count(magicId)) return 0;
    if (!own->UseMagic(magicId, target->handle, Pixel(target->x), Pixel(target->y))) return 0;
    const int cell = StageCellSize();
    if (!stage || cell <= 0) return 0;
    const Cell a = CellOf(own, cell), b = CellOf(target, cell);
    int cx = 0, cy = 0;
    return stage->TraceWalkableLine(a.column, a.row, b.column, b.row, &cx, &cy) ? 1 : 0;
}

int32_t NativeUseItemOnSelf(int32_t itemId) {
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    if (!own || !stage) return 0;
    const CItem* item = own->FindBagItemById(itemId);
    if (!item || !own->CanUseItemMagic(itemId, own->handle)) return 0;
    MarkItemUsed();
    stage->UseCharItem(item->header.slot);
    return 1;
}

int32_t NativeUseItemOnTarget(uint32_t target, int32_t itemId) {
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    if (!own || !stage) return 0;
    const CItem* item = own->FindBagItemById(itemId);
    if (!item || !own->CanUseItemMagic(itemId, target)) return 0;
    MarkItemUsed();
    stage->SendUseItem(item->header.slot, target);
    return 1;
}

void NativeSendSitCommand(int32_t value) {
    StageLink* stage = GetStageLink();
    if (stage && OwnPlayer()) stage->SendNetCommand(value != 1 ? 5 : 4, 0);
}
void NativeSendObjectCommand(CNetObject* o) {
    if (StageLink* stage = GetStageLink()) stage->SendNetCommand(12, o->serverId);
}
void NativeSendNetCommand(int32_t command, int32_t value) {
    if (StageLink* stage = GetStageLink()) stage->SendNetCommand(command, value);
}

int32_t NativeDeadOption(int32_t choice) {
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    if (!own || !stage || !IsDead(own) || !WindowOpen("WND_DEAD_OPTION")) return 0;
    stage->DestroyWndByName("WND_DEAD_OPTION");
    if (choice == 0) {
        stage->SendNetCommand(3, 0);
        stage->ShowSystemTextById(793);
        return 3;
    }
    if (choice == 1) {
        stage->SendNetCommand(2, 0);
        return 1;
    }
    return 0;
}

int32_t NativeAnswerObjectWindow(int32_t choice) {
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    if (!own || !stage || IsDead(own) || !(own->status & (1u << 27))) return 0;
    if (!stage->GetObjectAttachedWnd(1, own->handle)) return 0;
    stage->DetachObjectWnd(1, own->handle);
    stage->SendNetCommand(2, choice == 1 ? 1 : 2);
    return 1;
}

void NativeFollowPlayer(CSprite* o) {
    CPlayerObject* own = OwnPlayer();
    if (!own) return;
    if (o->handle == own->handle) own->ClearActions();
    if (IsPlayerCharacter(o)) own->SetAction(3, o->handle, 0);
}

int32_t NativeUseBestItem(int32_t slot) {
    StageLink* stage = GetStageLink();
    if (!stage) return 0;
    if (slot != 0) {
        stage->UseCharItem(slot);
        return slot;
    }
    const int pending = stage->GetPendingItem();
    MarkItemUsed();
    stage->UseCharItem(pending);
    return pending;
}

int32_t NativeAddAutoLog(const char* text) {
    StageLink* stage = GetStageLink();
    return stage && stage->AddAutoHistoryLog(text) ? 1 : 0;
}

void NativeTalkTo(CSprite* o) {
    StageLink* stage = GetStageLink();
    CPlayerObject* own = OwnPlayer();
    if (!stage || !own) return;
    stage->ClearStageFlag();
    if (o->scriptValues[0] == 4) {
        if (!own->TryWorkAtCell(Pixel(o->x), Pixel(o->y), o->handle)) own->SetActionAt(7, Pixel(o->x), Pixel(o->y), 0);
        return;
    }
    own->SetAction(4, o->handle, 0);
}

// ---- Work spots and making ----

int32_t AggroRange(const CCharObject* c) {
    if (c->IsOwnCharacter()) return 0;
    const bool npcOrMonster = c->IsKindOf(kCharClientKind) || (c->IsKindOf(0x80000202) && !IsPlayerCharacter(c));
    const NpcDefine* npc = npcOrMonster ? NpcOf(c) : nullptr;
    return npc ? npc->aggressive : 0;
}

int32_t NativeIsNearWorkSpot(int32_t dx, int32_t dy) {
    CPlayerObject* own = OwnPlayer();
    if (!own) return 0;
    const int64_t px = int64_t{Pixel(own->x)} + dx, py = int64_t{Pixel(own->y)} + dy;
    auto near = [](int64_t a, int64_t b, int64_t limit) { return (a > b ? a - b : b - a) < limit; };
    int32_t answer = -1;
    ForEachServerObject([&](CSprite* o) {
        if (answer < 0 && o->objectId == 60001 && near(Pixel(o->x), px, 220)) answer = near(Pixel(o->y), py, 220) ? 1 : 0;
    });
    if (answer >= 0) return answer;
    answer = 0;
    ForEachServerObject([&](CSprite* o) {
        CCharObject* c = AsCharacter(o);
        if (answer || !c || c->handle == own->targetHandle) return;
        const int64_t a = AggroRange(c);
        if (a > 0 && near(Pixel(c->x), px, a * 32) && near(Pixel(c->y), py, a * 32)) answer = 1;
    });
    return answer;
}

// The gathering-spot OBJECT ids of a tool type.
struct WorkSpots {
    int type;
    std::array<int32_t, 6> objects;
};
constexpr WorkSpots kWorkSpots[] = {
    {26, {60058, 60059}},
    {27, {60078, 60079}},
    {28, {60064, 60065, 60066, 60067, 60147, 60148}},
    {29, {60060, 60061}},
    {31, {60068, 60069}},
};
const WorkSpots* WorkSpotsOf(int type) {
    for (const WorkSpots& w : kWorkSpots)
        if (w.type == type) return &w;
    return nullptr;
}
// The own character's six equipment types: the Item types of its equipment slots 1 to 6 (0 for
// an empty slot).
std::array<int, 6> EquipmentTypes(const CPlayerObject* own) {
    std::array<int, 6> types{};
    for (int i = 0; i < 6; ++i)
        if (const CItem* item = own->GetItem(i + 1)) types[static_cast<size_t>(i)] = item->ItemType();
    return types;
}

// The index of a skill among the Make record's five skills (FindIndexInFive over the record's
// words: item, flag and stack, then the skills).
int SkillIndex(const MakeDefine& make, int32_t key) {
    const int32_t words[8] = {make.item, static_cast<int32_t>(make.flag), make.stack, make.skill[0], make.skill[1],
                              make.skill[2], make.skill[3], make.skill[4]};
    return FindIndexInFive(words, key);
}

int32_t NativeAutoMake(int32_t kind) {
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    switch (kind) {
    case 0: {
        const int cell = StageCellSize();
        if (!own || cell <= 0) return 0;
        const WorkSpots* spots = nullptr;
        for (int type : EquipmentTypes(own))
            if (const WorkSpots* w = WorkSpotsOf(type)) spots = w;
        if (!spots) return 0;
        const Cell ownCell = CellOf(own, cell);
        const CNetObject* spot = nullptr;
        ForEachServerObject([&](CSprite* o) {
            auto* n = dynamic_cast<CNetObject*>(o);
            if (spot || !n || !Within(CellOf(n, cell), ownCell, 5)) return;
            for (int32_t id : spots->objects)
                if (id != 0 && id == n->objectId) spot = n;
        });
        if (!spot) return 0;
        ScriptStart(nullptr, "R011", {spot->serverId, 0, 0, 0});
        return 1;
    }
    case 1:
        // Every learned recipe with one material of count 1 would pass a skill test whose key is
        // 0, which never finds a skill: no request is sent.
        if (stage && WindowOpen("WND_MAKE"))
            for (int id = 1; id <= 4096; ++id)
                if (const MakeDefine* make = stage->IsMakeLearned(id) ? datas::GetMakeData(id) : nullptr;
                    make && make->mat_count == 1 && make->num[0] == 1 && SkillIndex(*make, 0) >= 0) {
                    uint8_t body[4];
                    ByteWriter(body, sizeof body).put32(0, static_cast<uint32_t>(id));
                    SendWorldRequest(54, body);
                }
        return 0;
    case 2:
        if (CLuaObj* lua = GetLuaObj()) lua->CallFunction("OnMakeSetAllMaxAdd");
        return 0;
    case 3:
        if (stage && stage->IsMaking()) {
            DebugPrint("making\n");
            return 1;
        }
        return 0;
    case 4: return WindowOpen("WND_MAKE") ? 1 : 0;
    case 5:
        if (own)
            for (int type : EquipmentTypes(own))
                if (WorkSpotsOf(type)) return type;
        return 0;
    case 6:
        if (stage && WindowOpen("WND_MAKE")) {
            stage->DestroyWndByName("WND_MAKE");
            return 1;
        }
        return 0;
    default: return 0;
    }
}

// ---- The supply NPC and the walk to it ----

struct SupplyNpc {
    int npcId, path;
};
struct SupplyStage {
    int stageId;
    SupplyNpc kinds[4];
};
constexpr SupplyStage kSupplyStages[] = {
    {3, {{1642, 3}, {1638, 2}, {1877, 4}, {1595, 5}}},
    {26, {{1683, 1}, {1890, 0}, {1878, 2}, {1617, 3}}},
    {29, {{1685, 1}, {1686, 0}, {1880, 2}, {1628, 3}}},
    {38, {{1682, 2}, {1681, 1}, {1879, 3}, {1606, 4}}},
    {88, {{2238, 1}, {2254, 0}, {2239, 2}, {1914, 3}}},
};

// The current waypoint of the chosen path on the current stage (null: none).
const MapPathNode* CurrentWaypoint() {
    const AutoPlayState& s = A();
    const CStage* stage = GetCurrentStage();
    if (!stage || s.pathSlot < 0 || s.waypoint < 0) return nullptr;
    const MapPathNode* node = stage->GetPath(s.pathSlot);
    for (int i = 0; node && i < s.waypoint; ++i) node = node->next;
    return node;
}

int32_t NativeChooseSupplyNpc(int32_t kind) {
    AutoPlayState& s = A();
    s.targetColumn = 0, s.targetRow = 0;
    const CStage* stage = GetCurrentStage();
    const int stageId = stage ? stage->StageId() : -1;
    const SupplyStage* row = nullptr;
    for (const SupplyStage& r : kSupplyStages)
        if (r.stageId == stageId) row = &r;
    if (!row) {
        s.wantedNpc = 0;
    } else if (kind >= 1 && kind <= 4) {
        s.wantedNpc = row->kinds[kind - 1].npcId;
        s.pathSlot = row->kinds[kind - 1].path;
        s.waypoint = 0;
    }
    const NpcDefine* wanted = s.wantedNpc ? datas::GetNpcData(s.wantedNpc) : nullptr;
    const int cell = StageCellSize();
    if (!wanted || !wanted->name || !stage || cell <= 0) return 0;
    for (const MapEntry& e : stage->Entries()) {
        const ThingObject* def = e.recordId ? FindThingObject(static_cast<uint32_t>(e.objectId)) : nullptr;
        if (!def || def->classCode != kNpcPointClass) continue;
        const NpcDefine* npc = datas::GetNpcData(e.recordId);
        if (npc && npc->name && std::strcmp(npc->name, wanted->name) == 0) {
            s.targetColumn = CellOfPixel(e.x, cell), s.targetRow = CellOfPixel(e.y, cell);
            return 1;
        }
    }
    return 0;
}

int32_t NativeAutoWalkToNpc(int32_t flag) {
    AutoPlayState& s = A();
    CPlayerObject* own = OwnPlayer();
    const int cell = StageCellSize();
    if (!own || cell <= 0) return 0;
    const Cell c = CellOf(own, cell), t{s.targetColumn, s.targetRow};
    const int64_t ax = std::abs(int64_t{c.column} - t.column), ay = std::abs(int64_t{c.row} - t.row);
    if (ax <= 1 && ay <= 1) {
        ForEachServerObject([&](CSprite* o) {
            CCharObject* n = AsCharacter(o);
            if (n && NpcIdOf(n) == s.wantedNpc && s.wantedNpc != 0) {
                const Cell at = CellOf(n, cell);
                if (at.column == t.column && at.row == t.row) ScriptStart(nullptr, "R011", {n->serverId, 0, 0, 0});
            }
        });
        return 1;
    }
    if (ax < 20 && ay < 20) {
        if (flag == 0) return 1;
        if (NativeWalkBy(Clamp32(int64_t{t.column} * cell - Pixel(own->x)), Clamp32(int64_t{t.row} * cell - Pixel(own->y))))
            return 0;
        bool moved = false;
        ForEachServerObject([&](CSprite* o) {
            CCharObject* n = AsCharacter(o);
            if (moved || !n || s.wantedNpc == 0 || NpcIdOf(n) != s.wantedNpc) return;
            if (NativeWalkBy(Clamp32(int64_t{Pixel(n->x)} - Pixel(own->x)), Clamp32(int64_t{Pixel(n->y)} - Pixel(own->y)))) {
                const Cell at = CellOf(n, cell);
                s.targetColumn = at.column, s.targetRow = at.row;
                moved = true;
            }
        });
        return 0;
    }
    const MapPathNode* node = CurrentWaypoint();
    if (!node) return 0;
    if (Within(c, {node->column, node->row}, 1)) {
        node = node->next;
        s.waypoint = node ? s.waypoint + 1 : -1;
    }
    if (node)
        NativeWalkBy(Clamp32(int64_t{node->column} * cell - Pixel(own->x)), Clamp32(int64_t{node->row} * cell - Pixel(own->y)));
    return 0;
}

// ---- Supply steps ----

constexpr int64_t kMoneyLimit = 2000000000;

// The gate of the supply natives: 0 without the own character, 1 (nothing done) while the
// supply process is off or the safety check refuses; -1 to go on.
int32_t SupplyGate() {
    if (!OwnPlayer()) return 0;
    StageLink* stage = GetStageLink();
    if (LuaGlobalInt("ENABLE_SUPPLYPROCESS") == 0 || !stage) return 1;
    const int safe = stage->CheckSafeVerify(0);
    return safe == 1 || safe == 2 ? -1 : 1;
}

// A request of {u32 count, count entries of `size` bytes}; the request helper refuses a body
// too long for one message.
template <class Entry, class Put>
void SendCountedRequest(uint16_t id, const std::vector<Entry>& entries, size_t size, Put put) {
    std::vector<uint8_t> body(4 + size * entries.size());
    ByteWriter w(body.data(), body.size());
    w.put32(0, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) put(w, 4 + size * i, entries[i]);
    SendWorldRequest(id, body);
}

bool SendServiceRequest(uint8_t service) { return SendWorldRequest(11, std::span<const uint8_t>(&service, 1)); }

// Step 1 of selling, depositing and repairing: the NPC is asked for its service while its
// message window is open, else the walk to it goes on.
int32_t AskService(uint8_t service) {
    if (WindowOpen("WND_MESSAGE")) {
        SendServiceRequest(service);
        return 1;
    }
    NativeAutoWalkToNpc(1);
    return 0;
}

// The first kind the discard list gives a name (0: not listed).
int DiscardKindOf(const char* name, int wantedKind) {
    const int n = SettingCount("AS_STRLIST_TODISCARD");
    int first = 0;
    for (int j = 0; j < n; ++j) {
        if (std::strcmp(SettingTextItem("AS_STRLIST_TODISCARD", j), name) != 0) continue;
        const int kind = SettingIntItem("AS_INTLIST_TODISCARD", j);
        if (kind == wantedKind) return kind;
        if (!first) first = kind ? kind : -1;
    }
    return first;
}

template <class F>
void ForEachBagItem(CPlayerObject* own, F&& visit) {
    for (int slot = kCarryFirst; slot <= kBagLast; ++slot)
        if (CItem* item = own->GetItem(slot); item && item->header.itemId != 0) visit(slot, item);
}

int32_t NativeAutoSupplyNeedsBuy() {
    CPlayerObject* own = OwnPlayer();
    if (!own || !GetStageLink()) return 0;
    if (!SettingBool("AS_BOL_ISBUYITEM")) return 1;
    const int n = SettingCount("AS_INTLIST_TOBUYID");
    for (int i = 0; i < n; ++i) {
        const int wanted = SettingIntItem("AS_INTLIST_TOBUYNUM", i);
        if (wanted > 0 && own->CountBagItem(SettingIntItem("AS_INTLIST_TOBUYID", i)) < wanted) return 0;
    }
    return 1;
}

int32_t NativeAutoSupplyBuy(int32_t step) {
    if (const int32_t gate = SupplyGate(); gate >= 0) return gate;
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    switch (step) {
    case 1: SendServiceRequest(10); return 1;
    case 2: {
        if (!WindowOpen("WND_NPCSALE")) {
            SendServiceRequest(10);
            return 0;
        }
        std::vector<std::pair<int32_t, int32_t>> pairs;
        int64_t total = 0;
        const int n = SettingCount("AS_INTLIST_TOBUYID");
        for (int i = 0; i < n; ++i) {
            const int32_t wanted = SettingIntItem("AS_INTLIST_TOBUYNUM", i), itemId = SettingIntItem("AS_INTLIST_TOBUYID", i);
            if (wanted <= 0) continue;
            const int64_t missing = int64_t{wanted} - own->CountBagItem(itemId);
            if (missing <= 0) continue;
            pairs.push_back({itemId, static_cast<int32_t>(missing)});
            const ItemDefine* item = datas::GetItemData(itemId);
            total += missing * (item ? item->price : 0);
        }
        if (total > own->GetMoney()) {
            stage->ShowSystemTextById(338);
        } else if (total > kMoneyLimit) {
            stage->ShowSystemTextById(343);
        } else {
            SendCountedRequest(39, pairs, 8, [](ByteWriter& w, size_t at, const std::pair<int32_t, int32_t>& p) {
                w.put32(at, static_cast<uint32_t>(p.first));
                w.put32(at + 4, static_cast<uint32_t>(p.second));
            });
        }
        return 1;
    }
    case 3: stage->DestroyWndByName("WND_NPCSALE"); return 1;
    default: return 1;
    }
}

int32_t NativeAutoSupplyDiscard(int32_t step) {
    if (const int32_t gate = SupplyGate(); gate >= 0) return gate;
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    if (step == 1)
        ForEachBagItem(own, [&](int slot, CItem* item) {
            if (DiscardKindOf(GetItemDisplayName(item), 3) == 3) stage->SendItemCommand(slot, item->header.itemId);
        });
    return 1;
}

int32_t NativeAutoSupplySell(int32_t step) {
    if (const int32_t gate = SupplyGate(); gate >= 0) return gate;
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    switch (step) {
    case 1: return AskService(10);
    case 2: {
        if (!WindowOpen("WND_NPCSALE")) {
            AskService(10);
            return 0;
        }
        std::vector<std::pair<uint64_t, int32_t>> sold;
        int64_t total = 0;
        ForEachBagItem(own, [&](int, CItem* item) {
            if (DiscardKindOf(GetItemDisplayName(item), 2) != 2) return;
            const ItemDefine* record = item->define ? item->define : datas::GetItemData(item->header.itemId);
            const int64_t recycle = record ? record->recycle : 0;
            if (record && IsStackableType26Or27(record)) {
                const int limit = GetItemTypeStackLimit(static_cast<int>(record->type));
                total += SaturateToInt(static_cast<double>(item->header.count) / (limit > 0 ? limit : 1) * static_cast<double>(recycle));
            } else {
                total += int64_t{item->header.count} * recycle;
            }
            sold.push_back({item->header.serial, item->header.count});
        });
        if (int64_t{own->GetMoney()} + total > kMoneyLimit) {
            stage->ShowSystemTextById(766);
        } else {
            SendCountedRequest(40, sold, 12, [](ByteWriter& w, size_t at, const std::pair<uint64_t, int32_t>& p) {
                w.put64(at, p.first);
                w.put32(at + 8, static_cast<uint32_t>(p.second));
            });
        }
        return 1;
    }
    case 3: stage->DestroyWndByName("WND_NPCSALE"); return 1;
    default: return 1;
    }
}

int32_t NativeAutoSupplyDeposit(int32_t step) {
    if (const int32_t gate = SupplyGate(); gate >= 0) return gate;
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    switch (step) {
    case 1: return AskService(11);
    case 2: SendServiceRequest(10); return 1;
    case 3: {
        if (!WindowOpen("WND_BANK")) {
            SendServiceRequest(10);
            return 0;
        }
        const bool gold = SettingBool("AS_BOL_ISDEPOSITGOLDITEM"), good = SettingBool("AS_BOL_ISDEPOSITGOODITEM");
        ForEachBagItem(own, [&](int slot, CItem* item) {
            const ItemDefine* record = item->define ? item->define : datas::GetItemData(item->header.itemId);
            if (record && (record->flag & 0x1000000)) return;
            const int kind = DiscardKindOf(GetItemDisplayName(item), 1);
            const bool deposit = kind != 0 ? kind == 1
                                           : record && ((gold && record->quality_color == 2) || (good && record->quality_color == 3));
            if (deposit) stage->SendBankTransfer(slot, -1, 0);
        });
        return 1;
    }
    case 4:
        stage->DestroyWndByName("WND_BANK");
        stage->DestroyWndByName("WND_ITEM");
        stage->SendNetCommand(18, 0);
        stage->ClearSupplyFlag();
        return 1;
    default: return 1;
    }
}

int32_t NativeAutoRepair(int32_t step) {
    if (const int32_t gate = SupplyGate(); gate >= 0) return gate;
    StageLink* stage = GetStageLink();
    switch (step) {
    case 1: return AskService(10);
    case 2:
        if (!WindowOpen("WND_REPAIR")) {
            AskService(10);
            return 0;
        }
        SendWorldRequest(60, {});
        return 1;
    case 3:
        stage->DestroyWndByName("WND_REPAIR");
        stage->SendNetCommand(34, 0);
        return 1;
    default: return 1;
    }
}

// ---- The item mall ----

// Free bag slots as native 382 counts them: 20..59, 20..69 with the rented bag, and slots from
// 70 for the extra capacity (never past the bag's last slot).
int FreeBagSlots(const CPlayerObject* own) {
    StageLink* stage = GetStageLink();
    const int last = stage && stage->IsBagRented() ? 69 : 59;
    int n = 0;
    for (int slot = kCarryFirst; slot <= last; ++slot) n += own->GetItem(slot) ? 0 : 1;
    const int64_t extra = stage ? stage->BagCapacity() : 0;
    for (int64_t slot = kBagFirst; slot < kBagFirst + extra && slot <= kBagLast; ++slot) n += own->GetItem(static_cast<int>(slot)) ? 0 : 1;
    return n;
}
int64_t WeightRoom() {
    StageLink* stage = GetStageLink();
    return stage ? int64_t{stage->CarryLimit()} - stage->CarriedWeight() : 0;
}

constexpr int kMallGiftItem = 4496;
constexpr uint32_t kItemStackable = 0x10000000, kMallWithGift = 0x20;

// The mall-bag entry that holds the item (-1: none).
int MallBagEntryOf(StageLink* stage, int32_t itemId) {
    for (int e = 0; e < kMallBagEntries; ++e) {
        StageMallBagEntry entry;
        if (stage->GetMallBagEntry(e, &entry) && entry.key > 0 && entry.itemId == itemId) return e;
    }
    return -1;
}

// Buys one mall entry within the robot's point limit. The mall table is not loaded by the
// game's data loader, so in the game its getter answers null and nothing is bought.
int32_t NativeAutoMallBuy(int32_t mallId, int32_t multiple) {
    AutoPlayState& s = A();
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    if (!own || !stage || stage->CheckSafeVerify(5) != 1) return 0;
    const MallDefine* mall = datas::GetMallData(mallId);
    const ItemDefine* item = mall ? datas::GetItemData(mall->item) : nullptr;
    if (!item) return 0;
    const int64_t price = mall->special_price != 0 ? mall->special_price : mall->price;
    if (int64_t{SettingInt("AM_INT_CURRENTPOINT")} + price > SettingInt("AM_INT_MALL_UPPERLIMIT")) return 0;
    if (MallBagEntryOf(stage, mall->item) >= 0) return mall->item;
    s.mallMarker = false;
    const int64_t number = mall->number;
    if (WeightRoom() < int64_t{item->weight} * number) return 0;
    const int64_t carried = own->CountBagItem(mall->item);
    if (carried > 0 && int64_t{multiple} * number < number + carried) return 0;
    const ItemDefine* gift = datas::GetItemData(kMallGiftItem);
    const int64_t withGift = (mall->flag & kMallWithGift) && gift &&
                                     (!(gift->flag & kItemStackable) || own->CountBagItem(kMallGiftItem) % 200 == 0)
                                 ? 1
                                 : 0;
    if (FreeBagSlots(own) < ((item->flag & kItemStackable) ? 1 : number) + withGift) return 0;
    if (stage->GetMallPointBalance() < price) return 0;
    uint8_t body[9];
    ByteWriter w(body, sizeof body);
    w.put32(0, static_cast<uint32_t>(mallId));
    w.put8(4, 1);
    w.put32(5, 1);
    SendWorldRequest(299, body);
    s.mallPrice = Clamp32(price);
    for (int e = 0; e < kMallBagEntries; ++e) {
        StageMallBagEntry entry;
        const bool held = stage->GetMallBagEntry(e, &entry);
        s.mallKeys[static_cast<size_t>(e)] = held ? entry.key : 0;
        s.mallItems[static_cast<size_t>(e)] = held ? entry.itemId : 0;
    }
    s.mallMarker = true;
    stage->SendNetCommand(20, 0);
    return mall->item;
}

int32_t NativeAutoMallTake(int32_t itemId) {
    AutoPlayState& s = A();
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    if (itemId == 0 || !own || !stage) return 0;
    for (int e = 0; e < kMallBagEntries; ++e) {
        StageMallBagEntry entry;
        if (!stage->GetMallBagEntry(e, &entry) || entry.key <= 0 || entry.itemId != itemId) continue;
        const ItemDefine* item = datas::GetItemData(itemId);
        if (!item) continue;
        if (s.mallMarker && entry.key != s.mallKeys[static_cast<size_t>(e)]) {
            char line[256];
            std::snprintf(line, sizeof line, "%s%s%sx%d", GetMsgString(2164), item->prefix ? item->prefix : "", item->name ? item->name : "",
                          static_cast<int>(entry.count));
            stage->AddAutoHistoryLog(line);
            stage->UpdateAutoMallWnd(line);
            if (ProgressionLink* p = GetProgressionLink())
                p->RobotSetInt(SettingId("AM_INT_CURRENTPOINT"), Clamp32(int64_t{SettingInt("AM_INT_CURRENTPOINT")} + s.mallPrice));
        }
        const bool stackable = (item->flag & 0x10000000) != 0;
        if (WeightRoom() >= int64_t{entry.count} * item->weight && FreeBagSlots(own) >= (stackable ? 1 : entry.count)) {
            stage->TakeMallBagItem(e, -1);
            return 1;
        }
    }
    return 0;
}

// ---- Party ----

bool IsGameMasterName(const char* name) {
    return (name[0] == 'G' || name[0] == 'g') && (name[1] == 'M' || name[1] == 'm');
}

void NativeInviteToParty(int32_t value, const char* name) {
    StageLink* stage = GetStageLink();
    CPlayerObject* own = OwnPlayer();
    const CStage* current = GetCurrentStage();
    if (!stage || !own) return;
    static constexpr int kNoInviteStages[] = {3, 26, 29, 38, 41, 141, 241};
    const int stageId = current ? current->StageId() : -1;
    for (int id : kNoInviteStages)
        if (id == stageId) return;
    int n = 8;
    const bool inParty = stage->PartyLeaderId() != 0;
    if (inParty) {
        const int entries = PartyCount();
        if (stage->PartyLeaderId() != own->groupValue || InParty(name) || entries >= 4) return;
        n = entries == 3 ? 4 : 8 - 2 * entries;
    }
    if (*name) {
        if (!IsGameMasterName(name)) stage->SendGroupInvite(name, value);
        return;
    }
    std::vector<uint32_t> candidates;
    ForEachServerObject([&](CSprite* o) {
        if (IsPlayerCharacter(o) && !(static_cast<CNetObject*>(o)->status & 0x80000000u)) candidates.push_back(o->handle);
    });
    if (candidates.empty()) return;
    const int count = static_cast<int>(candidates.size());
    int sent = 0;
    for (int i = count >= n ? RandomBetween(0, count - n) : 0; i < count && sent < n; ++i) {
        auto* c = dynamic_cast<CNetObject*>(Resolve(candidates[static_cast<size_t>(i)]));
        if (!c) continue;
        if (inParty) {
            if (PartyCount() >= 4 || stage->PartyLeaderId() != own->groupValue) break;
            if (InParty(c->name)) continue;
        }
        if (IsGameMasterName(c->name)) continue;
        stage->SendGroupInvite(c->name, value);
        ++sent;
    }
}

// The invitation window attached to the own character while it is in no party (0: none).
CPlayerObject* InvitedOwnCharacter() {
    StageLink* stage = GetStageLink();
    CPlayerObject* own = OwnPlayer();
    if (!stage || !own || stage->PartyLeaderId() != 0 || !stage->GetObjectAttachedWnd(1, own->handle)) return nullptr;
    return own;
}

void NativeAcceptPartyInvite(int32_t, const char* inviter) {
    CPlayerObject* own = InvitedOwnCharacter();
    if (!own) return;
    StageLink* stage = GetStageLink();
    const char* last = stage->LastInviterName();
    if (*inviter && std::strncmp(inviter, last ? last : "", 32) != 0) return;
    stage->SendGroupCommand(1, stage->LastInviterId());
    stage->DetachObjectWnd(1, own->handle);
}

void NativeDeclinePartyInvite() {
    CPlayerObject* own = InvitedOwnCharacter();
    if (!own) return;
    StageLink* stage = GetStageLink();
    stage->SendGroupCommand(7, 0);
    stage->DetachObjectWnd(1, own->handle);
}

void NativeAnswerPetQuestion(int32_t rank) { AnswerPetAspect(rank); }

int32_t NativeUseGroupItem() {
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    if (!own || !stage) return 0;
    int found = 0;
    ForEachBagItem(own, [&](int slot, CItem* item) {
        if (!found && item->header.itemId == 2021 && static_cast<int32_t>(item->value85) == own->groupValue) found = slot;
    });
    if (!found) return 0;
    MarkItemUsed();
    stage->UseCharItem(found);
    return 1;
}

const NativeRow kAutoPlayNatives[] = {
    WORLD_NATIVE(355, NativeForgetTargetsOnPlayer),
    WORLD_NATIVE(360, NativeCountDownEngage),
    WORLD_NATIVE(365, NativeRandomWalk),
    WORLD_NATIVE(366, NativeAutoMallTake),
    WORLD_NATIVE(367, NativeAutoMallBuy),
    WORLD_NATIVE(368, NativeIsNearWorkSpot),
    WORLD_NATIVE(371, NativeAutoSupplyNeedsBuy),
    WORLD_NATIVE(373, NativeAutoSupplyBuy),
    WORLD_NATIVE(374, NativeAutoSupplyDiscard),
    WORLD_NATIVE(375, NativeAutoSupplySell),
    WORLD_NATIVE(376, NativeAutoSupplyDeposit),
    WORLD_NATIVE(377, NativeAutoRepair),
    WORLD_NATIVE(378, NativeAutoWalkToNpc),
    WORLD_NATIVE(379, NativeChooseSupplyNpc),
    WORLD_NATIVE(410, NativeCollectEnemies),
    WORLD_NATIVE(411, NativeAutoFightFindTarget),
    WORLD_NATIVE(412, NativeAttackTarget),
    WORLD_NATIVE(413, NativeWalkBy),
    WORLD_NATIVE(417, NativeSendSitCommand),
    WORLD_NATIVE(420, NativeSendObjectCommand),
    WORLD_NATIVE(437, NativeUseMagic),
    WORLD_NATIVE(438, NativeFindPathPoints),
    WORLD_NATIVE(439, NativeIsTargetOfMine),
    WORLD_NATIVE(440, NativeGetTargetQueueCount),
    WORLD_NATIVE(441, NativeClearTargetQueue),
    WORLD_NATIVE(442, NativeExcludeTarget),
    WORLD_NATIVE(443, NativeClearExcludedTargets),
    WORLD_NATIVE(444, NativeGetAttackListEntry),
    WORLD_NATIVE(445, NativePopNearestQueuedTargetRow),
    WORLD_NATIVE(454, NativeFindNearestTarget),
    WORLD_NATIVE(455, NativeGetFoundCount),
    WORLD_NATIVE(456, NativeGetFoundTarget),
    WORLD_NATIVE(459, NativeFindServerObjectsByKind),
    WORLD_NATIVE(460, NativeGetKindCount),
    WORLD_NATIVE(461, NativeGetKindEntry),
    WORLD_NATIVE(464, NativeUseMagicOnSelf),
    WORLD_NATIVE(465, NativeUseItemOnSelf),
    WORLD_NATIVE(466, NativeUseMagicOnTarget),
    WORLD_NATIVE(467, NativeUseItemOnTarget),
    WORLD_NATIVE(468, NativeDeadOption),
    WORLD_NATIVE(469, NativeAnswerObjectWindow),
    WORLD_NATIVE(470, NativeFollowPlayer),
    WORLD_NATIVE(471, NativeInviteToParty),
    WORLD_NATIVE(472, NativeAcceptPartyInvite),
    WORLD_NATIVE(473, NativeUseBestItem),
    WORLD_NATIVE(474, NativeAnswerPetQuestion),
    WORLD_NATIVE(475, NativeSendNetCommand),
    WORLD_NATIVE(476, NativeTalkTo),
    WORLD_NATIVE(477, NativeDeclinePartyInvite),
    WORLD_NATIVE(480, NativeAddAutoLog),
    WORLD_NATIVE(482, NativeUseGroupItem),
    WORLD_NATIVE(484, NativeAutoMake),
};

}  // namespace

std::span<const NativeRow> AutoPlayNativeTable() { return kAutoPlayNatives; }

void ResetAutoPlayState() {
    AutoPlayState& s = A();
    s.attack.Clear(), s.found.Clear(), s.kinds.Clear();
    s.excluded.fill(0);
    s.wantedNpc = 0, s.targetColumn = 0, s.targetRow = 0, s.pathSlot = -1, s.waypoint = -1;
    s.mallMarker = false, s.mallPrice = 0;
    s.mallKeys.fill(0), s.mallItems.fill(0);
}

const char* GetItemDisplayName(const CItem* item) {
    char* out = A().name;
    out[0] = 0;
    if (item) datas::FormatItemName(item->header.itemId, out, sizeof A().name, 0);
    return out;
}

void AnswerPetAspect(int rank) {
    StageLink* stage = GetStageLink();
    if (!stage) return;
    const int question = stage->PetAspectQuestionId();
    stage->ClearPetAspectQuestion();
    const PetaspectDefine* record = question ? datas::GetPetaspectData(question) : nullptr;
    if (!record) return;
    struct Pair {
        int32_t value, answer;
    } pairs[3] = {{record->aspect1, 0}, {record->aspect2, 1}, {record->aspect3, 2}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (pairs[i].value < pairs[j].value) std::swap(pairs[i], pairs[j]);
    if (rank < 1 || rank > 3) return;
    const Pair chosen = pairs[rank - 1];
    stage->SendPetCommand(chosen.answer + 4);
    if (auto* pet = dynamic_cast<CCharObject*>(Resolve(OwnPetHandle())))
        pet->ShowHeadIcon(chosen.value > 0 ? 699 : chosen.value == 0 ? 700 : 701, 3000);
    if (CLuaObj* lua = GetLuaObj()) lua->CallFunction("DestroyAskAspectWnd");
}
