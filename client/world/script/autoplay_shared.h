// The parts of the auto-play natives that their sections share: the lists and states kept for
// the scripts, the questions every section asks (the own character, cells and distances, the
// robot settings, windows, watched objects and the party) and each section's natives, which the
// one row table in autoplay_natives.cpp names.
#pragma once
#include <array>
#include <cstdint>

#include "client/world/chars/player_object.h"
#include "client/world/items/item.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/script/autoplay_natives.h"

struct NpcDefine;
class CNetObject;

namespace autoplay {

constexpr ClassCode kCharClientKind = 0x102, kCharServerKind = 0x80000002;
constexpr ClassCode kOwnPlayerKind = 0x1102, kOtherPlayerKind = 0x80000102;
constexpr ClassCode kStaticServerKind = 0x80000104;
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
AutoPlayState& A();

// ---- Shared questions ----

CSpriteManager* Sprites();
CSprite* Resolve(uint32_t h);
CPlayerObject* OwnPlayer();

bool IsCharacter(const CSprite* o);
bool IsPlayerCharacter(const CSprite* o);
CCharObject* AsCharacter(CSprite* o);
// A character in state 7 (the server's pose byte, kept as its special pose) is dead.
bool IsDead(const CCharObject* c);

int StageCellSize();
// Integer map pixels of a 16.16 value, and their cell.
int32_t Pixel(int32_t fixed);
int CellOfPixel(int64_t pixel, int cell);
struct Cell {
    int column = 0, row = 0;
};
Cell CellOf(const CSprite* o, int cell);
int64_t Distance2(Cell a, Cell b);
bool Within(Cell a, Cell b, int64_t range);

int NpcIdOf(const CCharObject* c);
const NpcDefine* NpcOf(const CCharObject* c);

// Settings: the CRobotData variable whose id sits in the Lua global of the setting's name.
int SettingId(const char* global);
int SettingInt(const char* global);
bool SettingBool(const char* global);
int SettingCount(const char* global);
int SettingIntItem(const char* global, int i);
const char* SettingTextItem(const char* global, int i);
bool SettingTextListHas(const char* global, const char* name);
void MarkItemUsed();

// A window is open while the window whose handle its Lua global holds exists.
bool WindowOpen(const char* global);
int LuaGlobalInt(const char* global);

// The party list (autoplay_party.cpp): its member count, whether a name is a member's, and
// whether the target of a character is a party member (by its name or its owner name).
int PartyCount();
bool InParty(const char* name);
bool TargetInParty(uint32_t target);

uint32_t HandleOfServerId(uint32_t id);
// What natives 457, 446, 485 and 447 answer.
uint32_t OwnPetHandle();
int32_t WatchedThird();
int32_t WatchedFourthLive();
int32_t HasWatchedObject();
int32_t ServerIdOf(uint32_t handle);
// The comparisons of a target with the pet and the watched ids (natives 457, 485, 446, 447).
bool TargetIsWatched(uint32_t target);

template <class F>
void ForEachServerObject(F&& visit) {
    CSpriteManager* s = Sprites();
    if (!s) return;
    for (const auto& [id, handle] : s->ServerIds()) {
        (void)id;
        if (CSprite* o = s->GetObject(handle)) visit(o);
    }
}

template <class F>
void ForEachBagItem(CPlayerObject* own, F&& visit) {
    for (int slot = kCarryFirst; slot <= kBagLast; ++slot)
        if (CItem* item = own->GetItem(slot); item && item->header.itemId != 0) visit(slot, item);
}

// A selection sort by squared cell distance to a point, nearest first (each place takes the
// first nearest of the rest).
void SortByDistance(HandleList& list, Cell from, int cell);

int32_t RandomBetween(int32_t a, int32_t b);
int32_t Clamp32(int64_t v);

// ---- The natives of each section ----

// Targets (autoplay_targets.cpp)
void NativeForgetTargetsOnPlayer();
void NativeCountDownEngage(int32_t amount);
int32_t NativeCollectEnemies(float x, float y, int32_t range, uint32_t except);
int32_t NativeAutoFightFindTarget();
int32_t NativeAttackTarget(uint32_t target, int32_t value);
int32_t NativeGetTargetQueueCount();
void NativeClearTargetQueue();
void NativeExcludeTarget(uint32_t h);
int32_t NativeClearExcludedTargets();
int32_t NativeGetAttackListEntry(int32_t i);
uint32_t NativePopNearestQueuedTarget();
int32_t NativePopNearestQueuedTargetRow();
int32_t NativeFindNearestTarget(CCharObject* center, float x, float y, int32_t range, int32_t filter);
int32_t NativeGetFoundCount();
int32_t NativeGetFoundTarget(int32_t i);
int32_t NativeFindServerObjectsByKind(CSprite* center, float x, float y, int32_t range, int32_t filter);
int32_t NativeGetKindCount();
int32_t NativeGetKindEntry(int32_t i);
int32_t NativeIsTargetOfMine(CCharObject* c);

// Walking (autoplay_walking.cpp)
int32_t NativeFindPathPoints(int32_t x, int32_t y);
void NativeRandomWalk(int32_t minCells, int32_t maxCells);
int32_t NativeWalkBy(int32_t dx, int32_t dy);

// Magic, items and commands (autoplay_actions.cpp)
int32_t NativeUseMagic(int32_t magicId, int32_t a, int32_t b);
int32_t NativeUseMagicOnSelf(int32_t magicId);
int32_t NativeUseMagicOnTarget(CSprite* target, int32_t magicId);
int32_t NativeUseItemOnSelf(int32_t itemId);
int32_t NativeUseItemOnTarget(uint32_t target, int32_t itemId);
void NativeSendSitCommand(int32_t value);
void NativeSendObjectCommand(CNetObject* o);
void NativeSendNetCommand(int32_t command, int32_t value);
int32_t NativeDeadOption(int32_t choice);
int32_t NativeAnswerObjectWindow(int32_t choice);
void NativeFollowPlayer(CSprite* o);
int32_t NativeUseBestItem(int32_t slot);
int32_t NativeAddAutoLog(const char* text);
void NativeTalkTo(CSprite* o);

// Work spots and making (autoplay_making.cpp)
int32_t NativeIsNearWorkSpot(int32_t dx, int32_t dy);
int32_t NativeAutoMake(int32_t kind);

// The supply NPC and the walk to it, the supply steps (autoplay_supply.cpp)
int32_t NativeChooseSupplyNpc(int32_t kind);
int32_t NativeAutoWalkToNpc(int32_t flag);

int32_t NativeAutoSupplyNeedsBuy();
int32_t NativeAutoSupplyBuy(int32_t step);
int32_t NativeAutoSupplyDiscard(int32_t step);
int32_t NativeAutoSupplySell(int32_t step);
int32_t NativeAutoSupplyDeposit(int32_t step);
int32_t NativeAutoRepair(int32_t step);

// The item mall (autoplay_mall.cpp)
int32_t NativeAutoMallBuy(int32_t mallId, int32_t multiple);
int32_t NativeAutoMallTake(int32_t itemId);

// Party and pet (autoplay_party.cpp)
void NativeInviteToParty(int32_t value, const char* name);
void NativeAcceptPartyInvite(int32_t, const char* inviter);
void NativeDeclinePartyInvite();
void NativeAnswerPetQuestion(int32_t rank);
int32_t NativeUseGroupItem();

}  // namespace autoplay
