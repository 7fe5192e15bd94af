// The sprite manager: slots and handles, the class table, creation, deletion and the walks.
#include "client/world/objects/sprite_manager.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "client/ui/wnd/game_services.h"
#include "client/world/chars/char_object.h"
#include "client/world/effects/effect_object.h"
#include "client/world/objects/map_object.h"
#include "client/world/objects/net_object.h"
#include "engine/core/engine.h"
#include "engine/util/client_utils.h"
#include "gfx/depth/zbuffer.h"
#include "gfx/things/things_manager.h"
#include "gfx/render/render_state.h"

namespace {

struct ClassRow {
    ClassCode code;
    SpriteFactory make;
};

// Built on first use, so it does not depend on the order in which statics of different source
// files are initialised. RegisterSpriteClass changes this same table, so its rows affect later
// creations only.
std::vector<ClassRow>& ClassTable() {
    static std::vector<ClassRow> table = [] {
        std::vector<ClassRow> rows;
        for (const SpriteClassRow& r : MapObjectClassRows()) rows.push_back({r.code, r.make});
        for (const SpriteClassRow& r : CharObjectClassRows()) rows.push_back({r.code, r.make});
        for (const SpriteClassRow& r : EffectObjectClassRows()) rows.push_back({r.code, r.make});
        return rows;
    }();
    return table;
}

void PrefetchDrawFields(const CSprite* o) {
    __builtin_prefetch(&o->spriteFlags);
    __builtin_prefetch(&o->facing);
    __builtin_prefetch(&o->currentShape);
    __builtin_prefetch(&o->layerValue);
}

// With the top bit set the low 18 bits survive beside it, otherwise just the low 16: 0x80050002
// becomes 0x80010002, and 0x00050802 becomes 0x0802. Table rows must hold codes already in this
// form to be found.
ClassCode MaskClassCode(ClassCode code) { return (code & 0x80000000u) ? code & 0x8003FFFFu : code & 0x8000FFFFu; }

constexpr ClassCode kEffectClass = 0x802;

// Adds as unsigned because signed overflow is undefined in C++; 0x7FFFFFFF + 1 wraps to the lowest
// int32_t.
int32_t WrapAdd32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
// Counts the first object too, so one CreateObject call makes at most 8 objects through definition
// links.
constexpr size_t kMaxLinkedObjects = 8;

SharedShapes& Shared() {
    static SharedShapes shapes;
    return shapes;
}

// Fills `table` from OBJECT first.. until an id without definition, "wait" entry or image.
void LoadSharedGroup(SharedShape* table, int count, int first) {
    for (int i = 0; i < count; ++i) {
        ThingObject* def = FindThingObject(static_cast<uint32_t>(first + i));
        ThingFrameEntry* wait = FindThingEntry(def, "wait");
        ShapeHandle* shape = wait ? GetThingFrameShape(wait, 0, true) : nullptr;
        // Entries before the gap stay filled, and those from the gap on keep the values they had.
        if (!shape) return;
        table[i] = {def, shape};
    }
}
constexpr int kMaxDeleteDepth = kMaxChildDepth + 8;

}  // namespace

// The code is compared as given, so pass it already masked. Returns the factory it replaced, which
// a caller can register again to undo the change, or null when the code had no row. A null factory
// makes CreateByClass fall back to a plain CSprite.
SpriteFactory RegisterSpriteClass(ClassCode maskedCode, SpriteFactory factory) {
    auto& t = ClassTable();
    const auto it = std::find_if(t.begin(), t.end(), [&](const ClassRow& r) { return r.code == maskedCode; });
    if (it == t.end()) {
        t.push_back({maskedCode, factory});
        return nullptr;
    }
    return std::exchange(it->make, factory);
}

// Slot 0 gets an entry in all three arrays but never enters the free list, which lets a slot or
// handle of 0 mean "none".
CSpriteManager::CSpriteManager() {
    ambientLevel = 8;
    CLight::drawLayer = 3964;
    freeHead_.next = freeHead_.prev = kEnd;
    usedHead_.next = usedHead_.prev = kEnd;
    nodes_.resize(1);
    objects_.resize(1);
    lookup_.resize(1);
}

CSpriteManager::~CSpriteManager() { DeleteAll(); }

const SharedShapes& GetSharedShapes() { return Shared(); }
// Puts the shapes back in their starting state, the loaded mark included, so the next Init loads
// the groups again.
void ResetSharedShapes() { Shared() = SharedShapes(); }

bool CSpriteManager::Init() {
    // Taking and returning one slot makes Grow create the first batch before any object needs it.
    if (highest_ == 0) FreeSlot(AllocSlot());
    SetDrawLevel(32);
    SharedShapes& shared = Shared();
    if (!shared.loaded) {
        // Marked before loading, so a group cut short by a missing definition is not tried again
        // by later Init calls.
        shared.loaded = true;
        LoadSharedGroup(shared.backdrops, 3, 60);
        LoadSharedGroup(shared.digits, 30, 30);
        LoadSharedGroup(shared.marks, 10, 90);
        LoadSharedGroup(shared.extra, 10, 706);
    }
    return true;
}

// The slot must be in a list. Its prev is then a slot or a list head, which is why only next is
// checked for the end.
void CSpriteManager::Unlink(int32_t i) {
    SlotNode& n = Node(i);
    Node(n.prev).next = n.next;
    if (n.next != kEnd) Node(n.next).prev = n.prev;
    n.prev = n.next = kEnd;
}

// The slot must be in no list. Its links are taken from the head before the head is changed, or
// the rest of the list would be lost.
void CSpriteManager::PushFront(int32_t head, int32_t i) {
    SlotNode& h = Node(head);
    SlotNode& n = Node(i);
    n.prev = head;
    n.next = h.next;
    if (h.next != kEnd) Node(h.next).prev = i;
    h.next = i;
}

// Adds a batch of slots up to kMaxSlots and answers false once none can be added. The resize moves
// the nodes, so no SlotNode reference may be held across a call; the objects themselves stay where
// they are, as the table holds only their owning pointers.
bool CSpriteManager::Grow() {
    const int add = std::min(kSlotGrowth, kMaxSlots - highest_);
    if (add <= 0) return false;
    const size_t size = static_cast<size_t>(highest_ + add + 1);
    objects_.resize(size);
    lookup_.resize(size);
    nodes_.resize(size);
    for (int s = highest_ + 1; s <= highest_ + add; ++s) {
        nodes_[static_cast<size_t>(s)] = SlotNode{kEnd, kEnd, false};
        PushFront(kFreeHead, s);
    }
    highest_ += add;
    // Assigned rather than added, because AllocSlot grows the table only when the free list is
    // empty.
    freeCount_ = add;
    return true;
}

// Returns 0 when the table is full. The slot freed last is handed out first, so slots are reused
// quickly and the serial in the handle has to tell the old object from the new one.
int CSpriteManager::AllocSlot() {
    if (freeHead_.next == kEnd && !Grow()) return 0;
    const int32_t slot = freeHead_.next;
    Unlink(slot);
    PushFront(kUsedHead, slot);
    nodes_[static_cast<size_t>(slot)].used = true;
    --freeCount_;
    return slot;
}

void CSpriteManager::FreeSlot(int slot) {
    // Slot 0, slots out of range and slots already free are ignored; freeing one twice would
    // otherwise count it twice.
    if (slot <= 0 || slot > highest_ || !nodes_[static_cast<size_t>(slot)].used) return;
    Unlink(slot);
    PushFront(kFreeHead, slot);
    nodes_[static_cast<size_t>(slot)].used = false;
    ++freeCount_;
}

namespace {
// The first entry whose id is not below `id`.
template <typename Ids>
auto ServerIdBound(Ids& ids, uint32_t id) {
    // A binary search, so the ids must stay in ascending order. RegisterServerId keeps them so by
    // inserting at the position found here.
    return std::lower_bound(ids.begin(), ids.end(), id, [](const auto& e, uint32_t v) { return e.first < v; });
}
}  // namespace

ObjectHandle CSpriteManager::FindHandleByServerId(uint32_t serverId) const {
    const auto it = ServerIdBound(serverIds_, serverId);
    return it != serverIds_.end() && it->first == serverId ? it->second : 0;
}

// Each id has one entry, and a later registration takes it over. The version rises on every call,
// even if the same handle is stored again.
void CSpriteManager::RegisterServerId(uint32_t serverId, ObjectHandle handle) {
    const auto it = ServerIdBound(serverIds_, serverId);
    ++serverIdsVersion_;
    if (it != serverIds_.end() && it->first == serverId)
        it->second = handle;
    else
        serverIds_.insert(it, {serverId, handle});
}

void CSpriteManager::ForgetServerId(uint32_t serverId, ObjectHandle handle) {
    if (serverId == 0) return;
    const auto it = ServerIdBound(serverIds_, serverId);
    // The handle must match too: when a newer object has taken over the id, the removal of the
    // older one must not erase the newer entry.
    if (it != serverIds_.end() && it->first == serverId && it->second == handle) {
        serverIds_.erase(it);
        ++serverIdsVersion_;
    }
}

std::unique_ptr<CSprite> CSpriteManager::CreateByClass(ClassCode code) {
    const ClassCode masked = MaskClassCode(code);
    // Once the table exceeds 4096 slots, effects may not use the last 512 free ones, which stay
    // available to other classes. With 5000 slots, an effect is made at 512 free and refused at
    // 511.
    if (masked == kEffectClass && freeCount_ < 512 && highest_ > 4096) return nullptr;
    std::unique_ptr<CSprite> o;
    for (const ClassRow& r : ClassTable())
        if (r.code == masked && r.make) o = r.make();
    // An unknown code still gives an object, a plain CSprite carrying the masked code, so null
    // from here means a refused effect or a factory that gave nothing the fallback could replace.
    if (!o) o = std::make_unique<CSprite>();
    o->classCode = masked;
    return o;
}

// Takes ownership and gives the object its slot and handle. When the table is full the object is
// destroyed on return, so callers must check for null.
CSprite* CSpriteManager::Admit(std::unique_ptr<CSprite> made) {
    if (!made) return nullptr;
    const int slot = AllocSlot();
    if (slot == 0) {
        TraceRecord("SpriteTableFull");
        return nullptr;
    }
    CSprite* o = made.get();
    objects_[static_cast<size_t>(slot)] = std::move(made);
    const uint16_t serial = serial_;
    // Wraps from 0xFFFF to 1, skipping 0.
    serial_ = serial_ == 0xFFFF ? 1 : static_cast<uint16_t>(serial_ + 1);
    o->manager = this;
    // Slot in the low 16 bits, serial in the high 16: slot 5 with serial 3 gives 0x00030005.
    // DeleteObjectAt gets the slot back with & 0xFFFF.
    o->handle = static_cast<ObjectHandle>(slot) | static_cast<ObjectHandle>(serial) << 16;
    lookup_[static_cast<size_t>(slot)] = {o, o->handle};
    return o;
}

// Turns an offset from the parent into a map position: a parent at x 0x100000 (16.0) and an offset
// of 0x20000 (2.0) give 0x120000 (18.0). Without a live parent the coordinates are used as they
// are. Needs the handle from Admit, since the parent links its child by handle.
CSprite* CSpriteManager::PlaceUnder(CSprite* o, ObjectHandle parentHandle, int32_t x, int32_t y, int32_t z,
                                    uint32_t linkFlags) {
    o->parent = parentHandle;
    CSprite* parent = GetObject(parentHandle);
    if (parent) {
        x = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(parent->x));
        y = static_cast<int32_t>(static_cast<uint32_t>(y) + static_cast<uint32_t>(parent->y));
        z = static_cast<int32_t>(static_cast<uint32_t>(z) + static_cast<uint32_t>(parent->z));
    }
    o->x = x, o->y = y, o->z = z;
    // Move and delete links are added whatever the caller asked for. If the parent refuses the
    // child, the object stays at its position without a parent, but the parent is still returned
    // and callers still copy its flags and direction.
    if (parent && !parent->AttachChild(o->handle, linkFlags | kLinkMove | kLinkDelete)) o->parent = 0;
    return parent;
}

// Runs after OnCreated, so the lists are chosen by the flags as they stand once the object is set
// up.
void CSpriteManager::EnterLists(CSprite* o) {
    if (!(o->spriteFlags & kSpriteHidden)) AddDraw(o);
    if (!(o->spriteFlags & kSpriteNoUpdate)) AddUpdate(o);
    if (o->spriteFlags & kSpritePickable) AddList4(o);
    if (o->IsKindOf(0x102) || o->IsKindOf(0x80000002)) AddChar(o);
    o->room = this;
}

CSprite* CSpriteManager::CreateBareObject(ClassCode code, ObjectHandle parentHandle, int32_t x, int32_t y, int32_t z,
                                          uint32_t linkFlags, uint32_t spriteFlags) {
    CSprite* o = Admit(CreateByClass(code));
    if (!o) return nullptr;
    o->spriteFlags = spriteFlags;
    if (CSprite* parent = PlaceUnder(o, parentHandle, x, y, z, linkFlags)) {
        // Only adds flags, so the object ends with its own and those of its parent.
        if (linkFlags & kLinkFlags) o->ModifyFlags(parent->spriteFlags | spriteFlags, 0);
        if (linkFlags & kLinkDirection) o->SetDirection(parent->facing);
    }
    o->OnCreated();
    EnterLists(o);
    return o;
}

// The parent gives only the starting position and is recorded by handle. No child link is made
// here, unlike in PlaceUnder.
CTextSprite* CSpriteManager::CreateTextObject(int font, int32_t colour, int32_t background, const char* text,
                                              ObjectHandle parentHandle, int32_t x, int32_t y, int32_t z) {
    CSprite* o = Admit(std::make_unique<CTextSprite>());
    if (!o) return nullptr;
    auto* t = static_cast<CTextSprite*>(o);
    t->SetText(text);
    t->colour = colour, t->background = background, t->font = font;
    t->parent = parentHandle;
    if (const CSprite* p = GetObject(parentHandle)) x = WrapAdd32(x, p->x), y = WrapAdd32(y, p->y), z = WrapAdd32(z, p->z);
    t->x = x, t->y = y, t->z = z;
    t->OnCreated();
    EnterLists(t);
    return t;
}

CHPSprite* CSpriteManager::CreateHPSprite(ObjectHandle parentHandle, int32_t x, int32_t y, int32_t z) {
    CSprite* o = Admit(std::make_unique<CHPSprite>());
    if (!o) return nullptr;
    // Caps the offset at 160.0 in 16.16 before the parent's height is added, so the final z can be
    // higher.
    z = std::min<int32_t>(z, 0xA00000);
    CSprite* p = GetObject(parentHandle);
    if (p) x = WrapAdd32(x, p->x), y = WrapAdd32(y, p->y), z = WrapAdd32(z, p->z);
    o->x = x, o->y = y, o->z = z;
    // Linked for movement only: DeleteObjectAt follows delete links, so deleting the parent does
    // not delete this object with it.
    if (p) p->AttachChild(o->handle, kLinkMove);
    o->OnCreated();
    EnterLists(o);
    return static_cast<CHPSprite*>(o);
}

CSprite* CSpriteManager::CreateObject(int32_t objectId, ObjectHandle parentHandle, int32_t x, int32_t y, int32_t z,
                                      uint32_t linkFlags) {
    std::vector<int32_t> chain;
    return CreateObjectChain(objectId, parentHandle, x, y, z, linkFlags, chain);
}

// Here `chain` holds the ids from the first object down to the current one. The definition is set
// before SetAction, which needs it, and the lists are entered only when the object is complete.
// Returns the object made for objectId, even if its linked object could not be created.
CSprite* CSpriteManager::CreateObjectChain(int32_t objectId, ObjectHandle parentHandle, int32_t x, int32_t y,
                                           int32_t z, uint32_t linkFlags, std::vector<int32_t>& chain) {
    ThingObject* def = FindThingObject(static_cast<uint32_t>(objectId));
    if (!def) return nullptr;
    CSprite* o = Admit(CreateByClass(def->classCode));
    if (!o) return nullptr;
    o->objectId = objectId;
    CSprite* parent = nullptr;
    o->size1 = def->spaceX, o->size2 = def->spaceY, o->size3 = def->spaceZ;
    o->spriteFlags = def->flags;
    // A zoom of 0 means none given and leaves the default scale of 0x10000 (1.0).
    if (def->zoomX) o->scaleX = def->zoomX;
    if (def->zoomY) o->scaleY = def->zoomY;
    o->thing = def;
    parent = PlaceUnder(o, parentHandle, x, y, z, linkFlags);
    if (parent) {
        if (linkFlags & kLinkFlags) o->ModifyFlags(parent->spriteFlags | def->flags, 0);
        if (linkFlags & kLinkAction) {
            // The name is copied and the parent looked up again by handle below, so nothing here
            // relies on the parent still existing, or keeping its action, once SetAction has run.
            char action[sizeof parent->actionName];
            std::memcpy(action, parent->actionName, sizeof action);
            o->SetAction(action, 0, 1, 0);
            if (CSprite* p = GetObject(parentHandle); p && p->currentFrame) o->SetActionFrame(p->currentFrame->position);
        } else {
            o->SetAction("Wait", 0, 1, 0);
        }
        if (linkFlags & kLinkDirection)
            if (CSprite* p = GetObject(parentHandle)) o->SetDirection(p->facing);
    } else {
        o->SetAction("Wait", 0, 1, 0);
        if (o->spriteFlags & kSpriteRandomFrame) {
            const int frames = o->CountActionFrames();
            // The unsigned remainder keeps the frame in 0..frames-1 for negative numbers too: -1
            // with 4 frames gives 3, where a signed remainder would give -1.
            if (frames > 0) o->SetActionFrame(static_cast<int>(static_cast<unsigned>(Random()) % static_cast<unsigned>(frames)));
        }
    }
    o->OnCreated();
    EnterLists(o);
    // A link back into the chain (or a chain deeper than 8) would create objects for ever.
    chain.push_back(objectId);
    const int32_t linked = def->child;
    if (linked != 0) {
        // If 12 links to 15 and 15 back to 12, the chain is {12, 15} when 12 comes up again, so
        // creation stops with two objects.
        if (chain.size() >= kMaxLinkedObjects || std::find(chain.begin(), chain.end(), linked) != chain.end())
            TraceRecord("SpriteLinkedObjectStopped", nullptr, linked);
        else
            CreateObjectChain(linked, o->handle, 0, 0, 0, 0, chain);
    }
    chain.pop_back();
    return o;
}

void CSpriteManager::DeleteObject(ObjectHandle handle) { DeleteObjectAt(handle, 0); }

// Deletes the delete-linked children first, then the object. Its handle still resolves while the
// children go and OnRemoved runs, because the lookup entry is cleared only afterwards. A stale
// handle does nothing.
void CSpriteManager::DeleteObjectAt(ObjectHandle handle, int depth) {
    CSprite* o = GetObject(handle);
    if (!o) return;
    if (depth > kMaxDeleteDepth) {
        // Assigned, not or-ed in: UpdateAll collects an object only when its fade and life bits
        // are clear.
        o->updateFlags = kUpdateRemove;  // a chain this deep is finished by later update passes
        return;
    }
    const size_t slot = handle & 0xFFFF;
    if (o->IsKindOf(2)) o->LeaveRoom();
    FreeSlot(static_cast<int>(slot));
    // The handles are copied first because each deleted child detaches itself from its parent,
    // which changes the list being walked.
    std::vector<ObjectHandle> doomed;
    for (const CSprite::Child& c : o->children)
        if (c.flags & kLinkDelete) doomed.push_back(c.handle);
    for (ObjectHandle h : doomed) DeleteObjectAt(h, depth + 1);
    o->OnRemoved();
    if (CSprite* p = GetObject(o->parent)) p->DetachChild(handle);
    if (handle == mainPlayer) mainPlayer = 0;
    lookup_[slot] = {};
    // Moved out first, so the table entry is already empty while the destructor runs.
    std::unique_ptr<CSprite> gone = std::move(objects_[slot]);
    gone.reset();
}

void CSpriteManager::DeleteAllButHandle(ObjectHandle kept) {
    // Slot by slot: a deletion also removes linked children, whose slots are then empty. The
    // kept object's own children stay with it.
    for (int s = 1; s <= highest_; ++s) {
        const SlotEntry& e = lookup_[static_cast<size_t>(s)];
        // With no object to keep, the parent test must be skipped: objects without a parent have
        // parent 0, would match `kept` and be spared.
        if (e.handle != 0 && e.handle != kept && (kept == 0 || e.object->parent != kept)) DeleteObject(e.handle);
    }
}

// Empties the table directly, without DeleteObject, so neither OnRemoved nor the child links are
// run here. The caller owns the kept object, whose handle no longer resolves. The serial counter
// is not reset, so old handles do not at once match new objects in the same slots.
std::unique_ptr<CSprite> CSpriteManager::DeleteAllExcept(CSprite* kept) {
    std::unique_ptr<CSprite> keptOwner;
    for (int s = 1; s <= highest_; ++s) {
        lookup_[static_cast<size_t>(s)] = {};
        std::unique_ptr<CSprite>& entry = objects_[static_cast<size_t>(s)];
        if (!entry) continue;
        if (entry.get() == kept)
            keptOwner = std::move(entry);
        else
            entry.reset();
        nodes_[static_cast<size_t>(s)].used = false;
    }
    freeCount_ = highest_;
    if (keptOwner) {
        RemoveUpdate(keptOwner.get());
        RemoveDraw(keptOwner.get());
        RemoveList4(keptOwner.get());
        // Outside every list of the manager it no longer names the manager as its room, so it
        // may outlive the manager.
        if (keptOwner->listMask == 0) keptOwner->room = nullptr;
    }
    while (usedHead_.next != kEnd) {
        const int32_t s = usedHead_.next;
        Unlink(s);
        PushFront(kFreeHead, s);
    }
    mainPlayer = 0;
    serverIds_.clear();
    ++serverIdsVersion_;
    return keptOwner;
}

// Deletion waits until the walk is over, since removing an object would break the links being
// followed. Handles are kept instead of pointers because one deletion can take other collected
// objects with it; their handles then resolve to null. Objects beyond kDeletionListSize are left
// for a later pass.
void CSpriteManager::UpdateAll() {
    int collected = 0;
    for (CRoomCell* c = updateList.head; c; c = c->updateLinks.next) {
        auto* o = static_cast<CSprite*>(c);
        o->Update();
        // The mask covers remove, life and fade, so a running timer holds the removal back:
        // 0x80000004 (still fading) stays, 0x80000001 (only moving) is collected.
        if ((o->updateFlags & 0x8000000Cu) == kUpdateRemove && collected < kDeletionListSize)
            deletion_[static_cast<size_t>(collected++)] = o->handle;
    }
    for (int i = 0; i < collected; ++i) DeleteObject(deletion_[static_cast<size_t>(i)]);
}

void CSpriteManager::DrawAll() {
    // The objects' lights are stamped together after the pass, while the light map is cached.
    HoldLights(true);
    for (CRoomCell* c = drawList.head; c; c = c->drawLinks.next) {
        auto* o = static_cast<CSprite*>(c);
        // The next object's fields that every draw reads are fetched while this one draws.
        if (CRoomCell* next = c->drawLinks.next) PrefetchDrawFields(static_cast<const CSprite*>(next));
        if (IsLayerVisible(o->layerValue)) o->Draw();
    }
    HoldLights(false);
}

void CSpriteManager::DrawAllOffset(int dx, int dy) {
    for (CRoomCell* c = drawList.head; c; c = c->drawLinks.next) {
        auto* o = static_cast<CSprite*>(c);
        if (IsLayerVisible(o->layerValue)) o->DrawOffset(dx, dy);
    }
}

void CSpriteManager::RenderZ(CZBuffer& target, int viewX, int viewY, int p1, int p2, int stageHeight) {
    constexpr uint32_t kScenery = kSpriteDepthScenery | kSpriteDepthScenery2;
    for (CRoomCell* c = drawList.head; c; c = c->drawLinks.next) {
        auto* o = static_cast<CSprite*>(c);
        if (!(o->spriteFlags & kScenery) || !IsLayerVisible(o->layerValue)) continue;
        const int64_t mapX = o->x >> 16, mapY = o->y >> 16, height = o->z >> 16;
        // Map y grows upwards and screen y downwards: stage height 600, map y 100, view y 50 and
        // height 10 give 600 - 100 - 50 - 10 - 1 = 439. The sums are 64-bit so they cannot
        // overflow before the range check below.
        const int64_t sx = mapX - viewX, sy = int64_t{stageHeight} - mapY - viewY - height - 1;
        // Far outside the region (and outside int) the object cannot touch it.
        if (sx < INT32_MIN / 2 || sx > INT32_MAX / 2 || sy < INT32_MIN / 2 || sy > INT32_MAX / 2) continue;
        // The map y goes in apart from the screen y, without the object's height. The flag after
        // p2 is true for objects marked only with kSpriteDepthScenery2.
        target.DrawObjectDepth(static_cast<uint32_t>(o->objectId), o->GetDrawShape(), static_cast<int>(sx),
                               static_cast<int>(sy), static_cast<int>(mapY), 0, 0, p1, p2,
                               !(o->spriteFlags & kSpriteDepthScenery), (o->spriteFlags & kSpriteMirrored) != 0);
    }
}

// Goes by slot rather than by list, so hidden objects and those without updates are reloaded too.
void CSpriteManager::ReloadAll() {
    for (int s = 1; s <= highest_; ++s)
        if (CSprite* o = objects_[static_cast<size_t>(s)].get()) o->ReloadThing();
}

// Layer -1 shows everywhere. In space 0, layer 0 and all odd layers show. In another space the
// even layer equal to it shows, and every odd layer except the space plus 1: in space 4, layers 4
// and 7 show while 0, 2 and 5 do not. The sum is 64-bit so that the highest space value does not
// overflow.
bool CSpriteManager::IsLayerVisible(int32_t layer) const {
    if (layer == -1) return true;
    const bool odd = (layer & 1) != 0;
    if (spaceValue == 0) return layer == 0 || odd;
    if (odd) return int64_t{layer} != int64_t{spaceValue} + 1;
    return layer == spaceValue;
}

// Returns the first hit in list order and keeps up to kMaxPicks hits for GetPickResult, until the
// next call replaces them.
CSprite* CSpriteManager::PickAt(int x, int y) {
    pickCount_ = 0;
    for (CRoomCell* c = list4.head; c && pickCount_ < kMaxPicks; c = c->list4Links.next) {
        auto* o = static_cast<CSprite*>(c);
        if (IsLayerVisible(o->layerValue) && o->HitTest(x, y)) picks_[pickCount_++] = o->handle;
    }
    return pickCount_ ? GetObject(picks_[0]) : nullptr;
}

// Returns 0 when the recorded player no longer exists. A given name is only cleared.
ObjectHandle CSpriteManager::GetOwnCharacter(std::string* name) const {
    if (name) name->clear();
    return GetObject(mainPlayer) ? mainPlayer : 0;
}

bool CSpriteManager::AnswerOwnCharacter(UiOwnCharacter* own) const {
    const ObjectHandle h = GetOwnCharacter(nullptr);
    if (!h || !own) return false;
    // The pointer field carries the handle's number, not an address: convert it back to a handle,
    // never dereference it.
    own->scriptUser = reinterpret_cast<void*>(static_cast<uintptr_t>(h));
    own->name = nullptr;
    return true;
}

// Null for an index outside the last PickAt's hits, and for a hit that has been deleted since.
CSprite* CSpriteManager::GetPickResult(int i) const {
    return i >= 0 && i < pickCount_ ? GetObject(picks_[i]) : nullptr;
}

// Tests `o` against the character list only and returns the first overlap found. The layer check
// covers `o` itself; the other object's layer is not checked here.
CSprite* CSpriteManager::FindOverlapping(CSprite* o) {
    if (!o || !IsLayerVisible(o->layerValue)) return nullptr;
    for (CRoomCell* c = charList.head; c; c = c->charLinks.next) {
        auto* other = static_cast<CSprite*>(c);
        if (other != o && o->TestOverlap(other)) return other;
    }
    return nullptr;
}
