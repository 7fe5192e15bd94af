// The game-state natives: character values (HP, MP and SP, names, actions, flags, states), the
// own character's equipment and bag, records of the data tables, the auto-play store and what
// the stage proc keeps. Only the two auto-play setters change anything.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/data/tables/npc_tables.h"
#include "client/world/chars/player_object.h"
#include "client/ui/wnd/ui_host.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/script/world_natives.h"

namespace {

// Class tests: a character (made by the client, 0x102, or placed by the server, 0x80000002), a
// player character (the own one, 0x1102, or another player, 0x80000102).
bool IsCharacter(const CSprite* o) { return o->IsKindOf(0x102) || o->IsKindOf(0x80000002); }
bool IsPlayer(const CSprite* o) { return o->IsKindOf(0x1102) || o->IsKindOf(0x80000102); }

// The handle is resolved again on each call and nothing is cached, so a main player that is gone,
// or is not a CCharObject, gives null here. Every caller must test for that before reading a
// field.
CCharObject* Own() {
    CSpriteManager* sprites = NativeSprites();
    return sprites ? native_adapter::ResolveAs<CCharObject>(sprites->mainPlayer) : nullptr;
}
// Narrower than Own(): the object must be of a player kind and also be a CPlayerObject in C++.
// Natives that read the action queue or other player fields go through this one.
CPlayerObject* OwnPlayer() {
    CCharObject* own = Own();
    return own && IsPlayer(own) ? dynamic_cast<CPlayerObject*>(own) : nullptr;
}

// In game: the stage proc exists (the proc manager's kind is 1 while it does).
StageLink* InGame() { return GetStageLink(); }

// Values past either end stop at that end instead of wrapping: 3000000000 gives 2147483647.
int32_t Clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v)); }
// The product is taken in 64 bits, so 30000000 * 100 does not overflow. The division truncates
// (199 of 200 gives 99) and nothing caps the result at 100 (150 of 100 gives 150). A maximum of
// zero or below skips the division and gives the caller's substitute.
int32_t Percent(int64_t value, int64_t maximum, int32_t withoutMaximum) {
    return maximum <= 0 ? withoutMaximum : Clamp32(value * 100 / maximum);
}

// Null means either an empty slot or an item without a record; callers treat both alike.
const ItemDefine* ItemIn(const CCharObject* c, int slot) {
    const CItem* item = c->GetItem(slot);
    return item ? item->define : nullptr;
}
// An empty weapon slot matches no type, so bare hands give false for any list.
bool OwnWeaponOfType(std::initializer_list<uint32_t> types) {
    const CCharObject* own = Own();
    const ItemDefine* weapon = own ? ItemIn(own, ItemSlot::kWeapon) : nullptr;
    if (!weapon) return false;
    for (uint32_t t : types)
        if (weapon->type == t) return true;
    return false;
}

// The stage's cell of an integer map coordinate; false without a stage or a cell size.
bool CellSizeOfStage(int* size) {
    // The size is written in every case, as 0 without a stage. Callers divide by it, so they must
    // leave when this returns false.
    const CStage* stage = GetCurrentStage();
    *size = stage ? stage->CellSize() : 0;
    return *size > 0;
}
// The coordinate is 16.16 fixed point: the shift drops the fraction, then the division gives the
// cell. For example 100.5 is stored as 6586368, the shift gives 100, and with a cell size of 32
// the result is cell 3.
int32_t CellOf(int32_t fixed, int size) { return (fixed >> 16) / size; }

// Server id 0 stands for no object and is refused before the lookup. The search goes from server
// id to handle to object, so an id whose object is not present gives null.
CSprite* ObjectOfServerId(uint32_t serverId) {
    CSpriteManager* sprites = NativeSprites();
    return sprites && serverId ? sprites->GetObject(sprites->FindHandleByServerId(serverId)) : nullptr;
}

// The party member of a server id (null: none).
const StagePartyMember* PartyMember(StageLink* stage, int32_t serverId) {
    // The member's id is unsigned and the objects' ids are signed, so the cast lets ids with the
    // top bit set compare equal too.
    for (const StagePartyMember& member : stage->PartyMembers())
        if (static_cast<int32_t>(member.serverId) == serverId) return &member;
    return nullptr;
}
// The test for 0 comes first: without it, an object whose server id is 0 would count as the pet
// whenever there is no pet.
bool IsOwnPet(StageLink* stage, const CNetObject* o) {
    return stage->OwnPetServerId() != 0 && static_cast<uint32_t>(o->serverId) == stage->OwnPetServerId();
}

// One static buffer serves names, action names and full item names. Each of those natives
// overwrites the text of the one before, so a returned pointer must be used or copied before the
// next such call.
char* TextBuffer() {
    static char text[256];
    return text;
}

// ---- Natives ----

int32_t NativeGetHeadTopOffset(CCharObject* c) { return Own() ? c->GetHeadTopOffset() : 0; }

// The arguments are whole map coordinates, not 16.16 values, so they are divided by the cell size
// without the shift that CellOf makes. With a cell size of 32, x 100 becomes cell 3. The cell
// written to cx and cy is not passed on to the script.
int32_t NativeIsLineWalkable(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    StageLink* stage = GetStageLink();
    int size = 0;
    // The size test must stay ahead of the trace, as it also guards the four divisions.
    if (!stage || !CellSizeOfStage(&size)) return 0;
    int cx = 0, cy = 0;
    return stage->TraceWalkableLine(x0 / size, y0 / size, x1 / size, y1 / size, &cx, &cy) ? 1 : 0;
}

int32_t NativeSaveScreenshot() {
    ShellLink* shell = GetShellLink();
    return shell ? shell->SaveScreenshot() : 0;
}

int32_t NativeGetNpcId(CSprite* o) {
    const auto* net = dynamic_cast<const CNetObject*>(o);
    return net ? net->tableId : 0;
}

// INT_MIN has no 32-bit absolute value: the largest one stands for it.
int32_t NativeAbs(int32_t v) { return v == INT32_MIN ? INT32_MAX : (v < 0 ? -v : v); }

int32_t NativeIsDebugMode() { return UiDebugEnabled() ? 1 : 0; }

int32_t NativeHasWeaponType15or16() { return OwnWeaponOfType({15, 16}) ? 1 : 0; }
int32_t NativeHasWeaponType13() { return OwnWeaponOfType({13}) ? 1 : 0; }

int32_t NativeGetItemStage(int32_t itemId) {
    StageLink* stage = InGame();
    ProgressionLink* progression = GetProgressionLink();
    // This test comes before the table, so an item allowed as a back item gives the saved return
    // stage even if it also has a fixed one.
    if (progression && progression->IsBackItemAllowed(itemId)) return stage ? stage->SavedReturnStage() : 0;
    struct Fixed {
        int32_t item, stage;
    };
    // These answers need no stage link: item 1895 gives 38 in game or not. An item that is not
    // listed falls through to the stage's other value, or to 0 without a stage.
    static constexpr Fixed kFixed[] = {{1894, 3}, {1895, 38}, {1896, 26}, {1897, 29}, {6097, 88}};
    for (const Fixed& f : kFixed)
        if (f.item == itemId) return f.stage;
    return stage ? stage->OtherStageValue() : 0;
}

// The answer is 1 for a worn weapon alone, for a qualifying mount alone, or for at least two other
// worn pieces; a single other piece gives 0.
int32_t NativeIsEquipmentWorn() {
    constexpr uint32_t kWearFlags = 0x81FF;
    const CCharObject* own = Own();
    if (!own) return 0;
    int worn = 0;
    for (int slot = ItemSlot::kEquipFirst; slot <= ItemSlot::kEquipLast; ++slot) {
        const CItem* item = own->GetItem(slot);
        const ItemDefine* d = item ? item->define : nullptr;
        // Worn needs all of these: a record with a positive dur, at least one of the flag bits in
        // 0x81FF, and a kind43Base of 0 in the item's header.
        const bool isWorn = d && d->dur > 0 && (d->flag & kWearFlags) && item->header.kind43Base == 0;
        if (slot == ItemSlot::kWeapon && isWorn) return 1;
        // A mount either settles the answer by itself or is left out: the continue keeps it from
        // counting toward the two pieces.
        if (slot == ItemSlot::kMount) {
            if (isWorn && d->type == 24 && item->header.extraFlag != 0) return 1;
            continue;
        }
        worn += isWorn ? 1 : 0;
    }
    return worn >= 2 ? 1 : 0;
}

// Empty bag slots: the carried bag (its last ten slots only while the rented bag is active) and
// the extra slots from 70 for the bag capacity, never past the bag's last slot.
int32_t NativeCountFreeBagSlots() {
    const CCharObject* own = Own();
    if (!own) return 0;
    StageLink* stage = InGame();
    const bool rented = stage && stage->IsBagRented();
    const int64_t capacity = stage ? stage->BagCapacity() : 0;
    // Without an active rental the last ten carried slots are not counted as free, even when they
    // are empty.
    const int lastCarried = rented ? ItemSlot::kCarryLast : ItemSlot::kCarryLast - 10;
    // A capacity of 0 or less puts the end one before the start, so the second count runs over
    // nothing. With kBagFirst at 70, a capacity of 5 gives slots 70 to 74.
    const int64_t lastExtra = capacity <= 0 ? ItemSlot::kBagFirst - 1
                                            : std::min<int64_t>(ItemSlot::kBagFirst + capacity - 1, ItemSlot::kBagLast);
    int32_t n = 0;
    auto count = [&](int first, int last) {
        // Slots past the size of the item array are not counted, so a short array lowers the
        // number of free slots instead of being read past its end.
        for (int slot = first; slot <= last && slot < own->items.Size(); ++slot) n += own->GetItem(slot) ? 0 : 1;
    };
    count(ItemSlot::kCarryFirst, lastCarried);
    count(ItemSlot::kBagFirst, static_cast<int>(lastExtra));
    return n;
}

int32_t NativeGetWeightRoom() {
    StageLink* stage = InGame();
    if (!stage || !Own()) return 0;
    // The result goes negative when too much is carried: a limit of 100 with 130 carried gives
    // -30. The 64-bit subtraction and the clamp keep extreme values from wrapping.
    return Clamp32(int64_t{stage->CarryLimit()} - stage->CarriedWeight());
}

// The auto-play store.
int32_t NativeRobotListCount(int32_t id) {
    RobotStore* p = GetRobotStore();
    return p ? p->RobotListCount(id) : 0;
}
// As with the other numeric readers of the store, 0 is also the answer when there is no store, so
// a script cannot tell that from a stored 0.
int32_t NativeRobotGetInt(int32_t id) {
    RobotStore* p = GetRobotStore();
    return p ? p->RobotInt(id) : 0;
}
int32_t NativeRobotGetBool(int32_t id) {
    RobotStore* p = GetRobotStore();
    return p && p->RobotBool(id) ? 1 : 0;
}
// A missing store and a null text both become an empty string, so the script is never handed a
// null.
const char* NativeRobotGetString(int32_t id) {
    RobotStore* p = GetRobotStore();
    const char* s = p ? p->RobotString(id) : nullptr;
    return s ? s : "";
}
int32_t NativeRobotGetIntListItem(int32_t id, int32_t i) {
    RobotStore* p = GetRobotStore();
    return p ? p->RobotIntListItem(id, i) : 0;
}
int32_t NativeRobotGetPairFirst(int32_t id, int32_t i) {
    RobotStore* p = GetRobotStore();
    return p ? p->RobotPairFirst(id, i) : 0;
}
int32_t NativeRobotGetPairSecond(int32_t id, int32_t i) {
    RobotStore* p = GetRobotStore();
    return p ? p->RobotPairSecond(id, i) : 0;
}
int32_t NativePopLiveTarget() {
    StageLink* stage = InGame();
    return stage ? static_cast<int32_t>(stage->PopLiveTarget()) : 0;
}
// Only a value of exactly 1 stores true; 2 or -1 store false. The result tells whether the store
// accepted the write, not which value was stored, and is 0 without a store.
int32_t NativeRobotSetBool(int32_t id, int32_t value) {
    RobotStore* p = GetRobotStore();
    return p && p->RobotSetBool(id, value == 1) ? 1 : 0;
}
const char* NativeRobotGetStringListItem(int32_t id, int32_t i) {
    RobotStore* p = GetRobotStore();
    const char* s = p ? p->RobotStringListItem(id, i) : nullptr;
    return s ? s : "";
}
// A write without a store is dropped silently, and since the native returns nothing the script
// gets no sign of it.
void NativeRobotSetInt(int32_t id, int32_t value) {
    if (RobotStore* p = GetRobotStore()) p->RobotSetInt(id, value);
}

// The mask for stateWord2 comes first and the one for stateWord1 second. One matching bit in
// either word is enough. The tested character may be anyone, but the answer is 0 until the own
// character exists.
int32_t NativeTestCharFlags(CCharObject* c, uint32_t mask2, uint32_t mask1) {
    if (!Own()) return 0;
    return ((c->stateWord1 & mask1) | (c->stateWord2 & mask2)) != 0 ? 1 : 0;
}

// Without an own character the answer is 0, so 0 does not prove that the slot holds an item.
int32_t NativeIsSlotEmpty(int32_t slot) {
    const CCharObject* own = Own();
    return own && !own->GetItem(slot) ? 1 : 0;
}

// Character pools. MP and SP are the cost pools; the maxima are the values of attribute codes
// 1 and 3 and the maximum SP.
int32_t NativeGetHP(CCharObject* c) { return IsCharacter(c) ? c->hp : 0; }
int32_t NativeGetMaxHP(CCharObject* c) { return IsCharacter(c) ? c->attrCode1 : 0; }
int32_t NativeGetMP(CCharObject* c) { return IsCharacter(c) ? c->costPool1 : 0; }
int32_t NativeGetMaxMP(CCharObject* c) { return IsCharacter(c) ? c->attrCode3 : 0; }
int32_t NativeGetSP(CCharObject* c) { return IsPlayer(c) ? c->costPool2 : 0; }
int32_t NativeGetMaxSP(CCharObject* c) { return IsPlayer(c) ? c->maxSp : 0; }

// The sources are tried in order: the stage's pools for the own pet, the stage's percentage for a
// party member, then the object's own values. A maximum of 0 gives 100, so a character without
// pool values reads as full.
int32_t NativeGetHPPercent(CCharObject* c) {
    if (!IsCharacter(c)) return 0;
    if (StageLink* stage = InGame()) {
        int32_t hp = 0, maxHp = 0, mp = 0, maxMp = 0;
        // When the stage has no pools to give for the pet, the search goes on with the party list
        // and then the object itself.
        if (IsOwnPet(stage, c) && stage->OwnPetPools(&hp, &maxHp, &mp, &maxMp)) return Percent(hp, maxHp, 100);
        if (const StagePartyMember* member = PartyMember(stage, c->serverId)) return member->hpPercent;
    }
    return Percent(c->hp, c->attrCode1, 100);
}

// Party members have no branch here: their MP comes from the object's own pools. A maximum of 0
// gives 0, the opposite of the HP version.
int32_t NativeGetMPPercent(CCharObject* c) {
    if (!IsCharacter(c)) return 0;
    if (StageLink* stage = InGame()) {
        int32_t hp = 0, maxHp = 0, mp = 0, maxMp = 0;
        if (IsOwnPet(stage, c) && stage->OwnPetPools(&hp, &maxHp, &mp, &maxMp)) return Percent(mp, maxMp, 0);
    }
    return Percent(c->costPool1, c->attrCode3, 0);
}

// Names and action names are fixed fields: copied up to their size, terminated or not.
template <size_t N>
const char* FieldText(const char (&field)[N]) {
    // The precision limits the read to the field, so a name that fills it with no terminator is
    // not read past its end. The 256-byte limit cuts longer text and terminates it.
    char* text = TextBuffer();
    std::snprintf(text, 256, "%.*s", static_cast<int>(strnlen(field, N)), field);
    return text;
}
const char* NativeGetName(CSprite* o) {
    const auto* net = dynamic_cast<const CNetObject*>(o);
    return net ? FieldText(net->name) : "";
}
const char* NativeGetActionName(CSprite* o) { return FieldText(o->actionName); }

// Busy means that an action is waiting in next or that bit 0 of stateWord1 is set. An action in
// current does not count by itself.
int32_t NativeIsBusy() {
    const CPlayerObject* own = OwnPlayer();
    return own && (own->next.kind != 0 || (own->stateWord1 & CCharData::kState1Bit0)) ? 1 : 0;
}

// Ids of 0 and below are refused before the table is asked; the two cost natives rely on this.
const MagicDefine* MagicRecord(int32_t id) { return id > 0 ? datas::GetMagicData(id) : nullptr; }
int32_t NativeGetMagicCostMP(int32_t id) {
    const MagicDefine* m = MagicRecord(id);
    return m ? m->cost_mp : 0;
}
int32_t NativeGetMagicCostSP(int32_t id) {
    const MagicDefine* m = MagicRecord(id);
    return m ? m->cost_sp : 0;
}
// Only id 0 is held back here, so a negative id does go to the table lookup, unlike in
// MagicRecord.
int32_t NativeGetMagicFlag(int32_t id) {
    const MagicDefine* m = id != 0 ? datas::GetMagicData(id) : nullptr;
    return m ? static_cast<int32_t>(m->flag) : 0;
}
int32_t NativeGetMagicTargetKind(int32_t id) {
    const MagicDefine* m = id != 0 ? datas::GetMagicData(id) : nullptr;
    return m ? static_cast<int32_t>(m->target) : 0;
}
const char* NativeGetMagicName(int32_t id) {
    const MagicDefine* m = datas::GetMagicData(id);
    return m && m->name ? m->name : "";
}
// The prefix and the name are joined with nothing between them, and a null part counts as empty.
// The text lives in the shared buffer and is cut at 255 bytes.
const char* NativeGetItemFullName(int32_t id) {
    const ItemDefine* d = datas::GetItemData(id);
    if (!d) return "";
    char* text = TextBuffer();
    std::snprintf(text, 256, "%s%s", d->prefix ? d->prefix : "", d->name ? d->name : "");
    return text;
}

int32_t NativeTestNpcFlag(CCharObject* c, uint32_t mask) {
    if (!IsCharacter(c)) return 0;
    // The flag tested belongs to the NPC record found by tableId, not to the object, so it is the
    // same for every character with that id.
    const NpcDefine* npc = datas::GetNpcData(c->tableId);
    return npc && (npc->flag & mask) != 0 ? 1 : 0;
}

// A missing object, a dead character (state 7) and a server object marked gone all count.
int32_t NativeIsGone(uint32_t handle) {
    // The parameter is a plain handle on purpose: with an object parameter the adapter would skip
    // the call for a handle that does not resolve, and the script would see 0, meaning not gone.
    constexpr uint32_t kGoneBit = 0x8000000;
    constexpr int kDead = 7;
    const CSprite* o = NativeResolve(handle);
    if (!o) return 1;
    if (const auto* c = dynamic_cast<const CCharObject*>(o); c && c->specialPose == kDead) return 1;
    const auto* net = dynamic_cast<const CNetObject*>(o);
    return net && (net->status & kGoneBit) ? 1 : 0;
}

int32_t NativeIsPartyMember(CCharObject* c) {
    StageLink* stage = InGame();
    return stage && IsCharacter(c) && PartyMember(stage, c->serverId) ? 1 : 0;
}

// The pet's server id alone is not enough: its object must be present, otherwise the handle is 0.
int32_t NativeGetPetHandle() {
    StageLink* stage = InGame();
    const CSprite* pet = stage ? ObjectOfServerId(stage->OwnPetServerId()) : nullptr;
    return pet ? static_cast<int32_t>(pet->handle) : 0;
}
// Attributes are given only while the pet's object can be found, even if the stage still holds the
// pet's server id.
int32_t PetAttr(int code) {
    StageLink* stage = InGame();
    return stage && NativeGetPetHandle() ? stage->OwnPetAttr(code) : 0;
}
int32_t NativeGetPetAttr2() { return PetAttr(54); }
int32_t NativeGetPetAttr1() { return PetAttr(53); }

int32_t NativeTestCharFlagBit12(CCharObject* c) { return static_cast<int32_t>((c->stateWord1 >> 12) & 1); }

int32_t NativeGetPetQuestionId() {
    StageLink* stage = InGame();
    return stage ? stage->PetAspectQuestionId() : 0;
}

int32_t NativeGetServerId(CSprite* o) {
    const auto* net = dynamic_cast<const CNetObject*>(o);
    return net ? net->serverId : 0;
}

int32_t NativeGetAggroRange(CSprite* o) {
    const auto* c = dynamic_cast<const CNetObject*>(o);
    // The own character is turned away before the wider kind tests below can let it through.
    if (!c || o->IsKindOf(0x1102)) return 0;
    // What passes is a 0x102 character other than the own one, or a 0x80000202 object that is not
    // a player. The range then comes from the NPC record of its tableId.
    const bool npcOrMonster = o->IsKindOf(0x80000202) && !IsPlayer(o);
    if (!o->IsKindOf(0x102) && !npcOrMonster) return 0;
    const NpcDefine* npc = datas::GetNpcData(c->tableId);
    return npc ? npc->aggressive : 0;
}

// The difference is signed, a minus b, and each position is turned into a cell before subtracting.
// With a cell size of 32, x 31 and x 33 lie in cells 0 and 1 and give -1, though they are only two
// apart. A 0 can mean the same cell or that no distance could be taken.
int32_t NativeCellDistX(CSprite* a, CSprite* b) {
    auto placed = [](const CSprite* o) { return IsCharacter(o) || o->IsKindOf(0x80000104); };
    int size = 0;
    if (!placed(a) || !placed(b) || !CellSizeOfStage(&size)) return 0;
    return CellOf(a->x, size) - CellOf(b->x, size);
}
int32_t NativeCellDistY(CSprite* a, CSprite* b) {
    int size = 0;
    if (!IsCharacter(a) || !IsCharacter(b) || !CellSizeOfStage(&size)) return 0;
    return CellOf(a->y, size) - CellOf(b->y, size);
}

int32_t NativeTestPlayerState(uint32_t mask) {
    const CPlayerObject* own = OwnPlayer();
    return own && (own->status & mask) != 0 ? 1 : 0;
}

// Both the stage link and a current stage are needed; if either is missing the answer is -1 rather
// than the usual 0.
int32_t NativeGetStageId() {
    const CStage* stage = InGame() ? GetCurrentStage() : nullptr;
    return stage ? stage->StageId() : -1;
}

int32_t NativeHasStatus(int32_t id) {
    // Id 0 counts as a condition that is met, even without an own character.
    if (id == 0) return 1;
    const CCharObject* own = Own();
    return own && own->statusSet.count(id) ? 1 : 0;
}

// Watched ids are numbered from 0, so the third is index 2. The id is returned as it stands,
// without checking that its object is present.
int32_t NativeGetWatchedId3() {
    StageLink* stage = InGame();
    return stage ? static_cast<int32_t>(stage->WatchedServerIdAt(2)) : 0;
}
int32_t NativeHasWatchedObject() {
    StageLink* stage = InGame();
    if (!stage) return 0;
    // Either of the first two watched ids is enough, but its object must be present; a bare id
    // does not count.
    for (int i : {0, 1})
        if (ObjectOfServerId(stage->WatchedServerIdAt(i))) return 1;
    return 0;
}
int32_t NativeGetWatchedServerId4() {
    StageLink* stage = InGame();
    const uint32_t id = stage ? stage->WatchedServerIdAt(3) : 0;
    // The id is handed out only while its object is present. Without a stage it is 0, which the
    // lookup refuses.
    return ObjectOfServerId(id) ? static_cast<int32_t>(id) : 0;
}

// This looks among the character's buffs, whereas NativeHasStatus looks in statusSet, so the two
// can differ for the same id.
int32_t NativeHasState(int32_t id) {
    const CCharObject* own = Own();
    return own && own->HasBuff(id) ? 1 : 0;
}
int32_t NativeCharHasState(CCharObject* c, int32_t id) { return InGame() && IsCharacter(c) && c->HasBuff(id) ? 1 : 0; }

// The state looked for is the item's magic. An unknown item gives -1 and a state that is not
// active gives 0, so a script should test for 1 and not merely for nonzero.
int32_t ItemStateOf(const CCharObject* c, int32_t itemId) {
    const ItemDefine* d = datas::GetItemData(itemId);
    if (!d) return -1;
    return c->HasBuff(d->magic) ? 1 : 0;
}
// A missing own character also gives -1, while the version for a given object answers 0 when that
// object is not a character.
int32_t NativeHasItemState(int32_t itemId) {
    const CCharObject* own = Own();
    return own ? ItemStateOf(own, itemId) : -1;
}
int32_t NativeCharHasItemState(CCharObject* c, int32_t itemId) { return IsCharacter(c) ? ItemStateOf(c, itemId) : 0; }

// On success the result is the magic id itself, not 1.
int32_t NativeIsMagicLearned(int32_t id) {
    CCharObject* own = Own();
    const CPlayerData* data = own ? own->PlayerData() : nullptr;
    return data && data->IsMagicLearned(id) ? id : 0;
}
// The result is the item id when found. The search covers the whole range from the first carried
// slot to the last bag slot, without the rental and capacity limits used when counting free slots.
int32_t NativeHasBagItem(int32_t itemId) {
    const CCharObject* own = Own();
    return own && itemId != 0 && own->items.FindById(ItemSlot::kCarryFirst, ItemSlot::kBagLast, itemId) ? itemId : 0;
}

int32_t NativeFindPlayerByName(const char* name) {
    CSpriteManager* sprites = NativeSprites();
    if (!sprites) return 0;
    for (const auto& [serverId, handle] : sprites->ServerIds()) {
        const auto* net = dynamic_cast<const CNetObject*>(sprites->GetObject(handle));
        // Only other players match, so the own character's name finds nothing. The comparison is
        // case-sensitive and stops at the field's size, which lets a name without a terminator
        // match.
        if (net && net->IsKindOf(0x80000102) && std::strncmp(net->name, name, sizeof net->name) == 0)
            return static_cast<int32_t>(handle);
    }
    return 0;
}

int32_t NativeGetKindValue(CSprite* o) { return InGame() ? o->scriptValues[0] : 0; }

// This reads current, while NativeIsBusy looks at next, so it can be nonzero when that native
// answers 0.
int32_t NativeGetPendingActionKind() {
    const CPlayerObject* own = OwnPlayer();
    return own ? own->current.kind : 0;
}

int32_t NativeGetCarry(int32_t which) {
    StageLink* stage = InGame();
    if (!stage || !Own()) return 0;
    // Only 1 asks for the limit; every other value gives the weight carried.
    return which == 1 ? stage->CarryLimit() : stage->CarriedWeight();
}

int32_t NativeIsStageFlagSet() {
    StageLink* stage = InGame();
    return stage && stage->StageFlagByte() == 1 ? 1 : 0;
}

// Each row ties a script function number to a native. The macro takes the row's name from the
// function and the adapter reads the arguments by its parameter types, so renaming a native
// changes the name in the table and changing its signature changes what is read from the call.
const NativeRow kQueryNatives[] = {
    WORLD_NATIVE(353, NativeGetHeadTopOffset),
    WORLD_NATIVE(356, NativeIsLineWalkable),
    WORLD_NATIVE(357, NativeSaveScreenshot),
    WORLD_NATIVE(358, NativeGetNpcId),
    WORLD_NATIVE(359, NativeAbs),
    WORLD_NATIVE(361, NativeIsDebugMode),
    WORLD_NATIVE(369, NativeHasWeaponType15or16),
    WORLD_NATIVE(370, NativeGetItemStage),
    WORLD_NATIVE(381, NativeIsEquipmentWorn),
    WORLD_NATIVE(382, NativeCountFreeBagSlots),
    WORLD_NATIVE(383, NativeGetWeightRoom),
    WORLD_NATIVE(384, NativeRobotListCount),
    WORLD_NATIVE(385, NativeRobotGetInt),
    WORLD_NATIVE(386, NativeRobotGetBool),
    WORLD_NATIVE(387, NativeRobotGetString),
    WORLD_NATIVE(388, NativeRobotGetIntListItem),
    WORLD_NATIVE(389, NativeRobotGetPairFirst),
    WORLD_NATIVE(390, NativeRobotGetPairSecond),
    WORLD_NATIVE(391, NativePopLiveTarget),
    WORLD_NATIVE(392, NativeRobotSetBool),
    WORLD_NATIVE(393, NativeRobotGetStringListItem),
    WORLD_NATIVE(394, NativeRobotSetInt),
    WORLD_NATIVE(395, NativeTestCharFlags),
    WORLD_NATIVE(396, NativeHasWeaponType13),
    WORLD_NATIVE(399, NativeIsSlotEmpty),
    WORLD_NATIVE(400, NativeGetHP),
    WORLD_NATIVE(401, NativeGetMaxHP),
    WORLD_NATIVE(402, NativeGetMP),
    WORLD_NATIVE(403, NativeGetMaxMP),
    WORLD_NATIVE(404, NativeGetHPPercent),
    WORLD_NATIVE(405, NativeGetMPPercent),
    WORLD_NATIVE(406, NativeGetSP),
    WORLD_NATIVE(407, NativeGetMaxSP),
    WORLD_NATIVE(408, NativeGetName),
    WORLD_NATIVE(409, NativeGetActionName),
    WORLD_NATIVE(414, NativeIsBusy),
    WORLD_NATIVE(415, NativeGetMagicCostMP),
    WORLD_NATIVE(416, NativeGetMagicCostSP),
    WORLD_NATIVE(418, NativeTestNpcFlag),
    WORLD_NATIVE(419, NativeIsGone),
    WORLD_NATIVE(421, NativeIsPartyMember),
    WORLD_NATIVE(422, NativeGetPetAttr2),
    WORLD_NATIVE(423, NativeGetPetAttr1),
    WORLD_NATIVE(424, NativeTestCharFlagBit12),
    WORLD_NATIVE(425, NativeGetPetQuestionId),
    WORLD_NATIVE(426, NativeGetServerId),
    WORLD_NATIVE(427, NativeGetAggroRange),
    WORLD_NATIVE(428, NativeCellDistX),
    WORLD_NATIVE(429, NativeCellDistY),
    WORLD_NATIVE(430, NativeTestPlayerState),
    WORLD_NATIVE(431, NativeGetMagicName),
    WORLD_NATIVE(432, NativeGetItemFullName),
    WORLD_NATIVE(433, NativeGetStageId),
    WORLD_NATIVE(434, NativeHasStatus),
    WORLD_NATIVE(435, NativeGetMagicFlag),
    WORLD_NATIVE(436, NativeGetMagicTargetKind),
    WORLD_NATIVE(446, NativeGetWatchedId3),
    WORLD_NATIVE(447, NativeHasWatchedObject),
    WORLD_NATIVE(448, NativeHasState),
    WORLD_NATIVE(449, NativeCharHasState),
    WORLD_NATIVE(450, NativeHasItemState),
    WORLD_NATIVE(451, NativeCharHasItemState),
    WORLD_NATIVE(452, NativeIsMagicLearned),
    WORLD_NATIVE(453, NativeHasBagItem),
    WORLD_NATIVE(457, NativeGetPetHandle),
    WORLD_NATIVE(458, NativeFindPlayerByName),
    WORLD_NATIVE(462, NativeGetKindValue),
    WORLD_NATIVE(463, NativeGetPendingActionKind),
    WORLD_NATIVE(481, NativeGetCarry),
    WORLD_NATIVE(483, NativeIsStageFlagSet),
    WORLD_NATIVE(485, NativeGetWatchedServerId4),
};

}  // namespace

// The span points at a static table, so it stays valid for the whole run.
std::span<const NativeRow> QueryNativeTable() { return kQueryNatives; }
