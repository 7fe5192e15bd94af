// The auto-play robot's natives: target searches around its post, walking steps, magic and item
// use, the supply steps over the NPC windows, the item mall, making, party invitations and the
// pet's questions. This file holds the state they keep, the questions their sections share and
// the one row table; each section has its file (autoplay_targets, _walking, _actions, _making,
// _supply, _mall, _party). Settings are the CRobotData values whose ids sit in Lua globals of
// the setting's name; windows are looked up through the handle in the Lua global of their name
// on every use.
#include "client/world/script/autoplay_natives.h"

#include <cstring>
#include <vector>

#include "client/data/tables/item_rules.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/tables/pet_tables.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/objects/placed_objects.h"
#include "client/world/script/autoplay_shared.h"
#include "client/world/script/world_natives.h"
#include "engine/core/engine.h"

namespace autoplay {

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
    RobotStore* p = GetRobotStore();
    return p ? p->RobotInt(SettingId(global)) : 0;
}
bool SettingBool(const char* global) {
    RobotStore* p = GetRobotStore();
    return p && p->RobotBool(SettingId(global));
}
int SettingCount(const char* global) {
    RobotStore* p = GetRobotStore();
    const int n = p ? p->RobotListCount(SettingId(global)) : 0;
    return n < 0 ? 0 : n;
}
int SettingIntItem(const char* global, int i) {
    RobotStore* p = GetRobotStore();
    return p ? p->RobotIntListItem(SettingId(global), i) : 0;
}
const char* SettingTextItem(const char* global, int i) {
    RobotStore* p = GetRobotStore();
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
    if (RobotStore* p = GetRobotStore()) p->RobotSetBool(kRobotItemUsed, true);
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


// ---- The rows ----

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

}  // namespace autoplay

using namespace autoplay;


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
