// The owner of every map object: the object table with its slots and handles, the server id map,
// the class table, creation and (deferred) deletion, the per-tick update and per-frame draw walks,
// picking and overlap queries. Its bases are the object lists, the light map and the remap tables.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "client/world/light/light.h"
#include "client/world/objects/room.h"
#include "client/world/objects/sprite.h"
#include "client/world/remap/shape_table.h"

class CZBuffer;
class CTextSprite;
class CHPSprite;
struct UiOwnCharacter;

// The shared shapes of the floating numbers: the "wait" entry's first image of OBJECT 60..62
// (miss picture, number backdrops), 30..59 (three rows of digits), 90..99 and 706..715, loaded
// once by the first CSpriteManager::Init; a group stops at its first id without definition,
// "wait" entry or image.
struct SharedShape {
    ThingObject* thing = nullptr;
    ShapeHandle* shape = nullptr;
};
struct SharedShapes {
    bool loaded = false;
    SharedShape backdrops[3];  // 60..62
    SharedShape digits[30];    // 30..59
    SharedShape marks[10];     // 90..99
    SharedShape extra[10];     // 706..715
};
const SharedShapes& GetSharedShapes();
// Forgets the shared shapes so the next Init loads them again (tests; stores reloaded).
void ResetSharedShapes();

// Makes the object of one class; rows for the classes of later world code are added with
// RegisterSpriteClass, which answers the row's earlier factory (null for a new row) so that a
// caller can put it back. Codes without a row, or with a null factory, make a plain CSprite.
using SpriteFactory = std::unique_ptr<CSprite> (*)();
SpriteFactory RegisterSpriteClass(ClassCode maskedCode, SpriteFactory factory);

class CSpriteManager : public CRoom, public CLight, public ShapeTable {
public:
    static constexpr int kSlotGrowth = 1024;
    static constexpr int kMaxSlots = 65535;  // the 16-bit slot part of a handle
    static constexpr int kDeletionListSize = 5120;
    static constexpr int kMaxPicks = 4;

    CSpriteManager();
    ~CSpriteManager() override;

    bool Init();

    // Slots: 0 when the table is full (65,535 slots in use).
    int AllocSlot();
    void FreeSlot(int slot);

    CSprite* GetObject(ObjectHandle handle) const {
        const uint32_t slot = handle & 0xFFFF;
        if (slot > static_cast<uint32_t>(highest_)) return nullptr;
        // One read of the slot's entry: slot 0 and empty slots hold handle 0 and no object, so
        // handle 0 and stale handles give null.
        const SlotEntry& e = lookup_[slot];
        return e.handle == handle ? e.object : nullptr;
    }
    ObjectHandle FindHandleByServerId(uint32_t serverId) const;
    // Ordered by server id.
    const std::vector<std::pair<uint32_t, ObjectHandle>>& ServerIds() const { return serverIds_; }
    // Changes whenever an entry of the server ids comes, goes or names another handle: a caller
    // that looks one id up again and again may keep its answer while this stays the same.
    uint32_t ServerIdsVersion() const { return serverIdsVersion_; }
    // The registration a server object makes when it learns its id (replaces an earlier entry).
    void RegisterServerId(uint32_t serverId, ObjectHandle handle);
    // Erases the entry only while it still holds `handle`; id 0 erases nothing.
    void ForgetServerId(uint32_t serverId, ObjectHandle handle);

    // A new object of the class for the masked code, not yet in the table (null for an effect
    // while fewer than 512 slots are free in a table of more than 4096).
    virtual std::unique_ptr<CSprite> CreateByClass(ClassCode code);
    // An object without an OBJECT definition: slot, handle, position (relative to the parent when
    // it resolves), attachment with link flags | 3, flag and facing inheritance, OnCreated and the
    // lists. Null when the class is refused or no slot is free.
    CSprite* CreateBareObject(ClassCode code, ObjectHandle parentHandle, int32_t x, int32_t y, int32_t z,
                              uint32_t linkFlags, uint32_t spriteFlags = 0);

    // A text object (not attached to the parent; its position is relative to the parent when it
    // resolves) and a floating number (attached to the parent with link flag 1, z capped at 160
    // pixels before the parent's z is added). Null when no slot is free.
    CTextSprite* CreateTextObject(int font, int32_t colour, int32_t background, const char* text,
                                  ObjectHandle parentHandle, int32_t x, int32_t y, int32_t z);
    CHPSprite* CreateHPSprite(ObjectHandle parentHandle, int32_t x, int32_t y, int32_t z);

    // An object from its OBJECT definition: class, slot, place (relative to the parent when it
    // resolves), sizes, flags, scale, attachment, first action, OnCreated, lists, and the linked
    // OBJECT id as a child (a link back into the chain, or deeper than 8, makes no child). Null
    // for an unknown id, a refused class or a full table.
    CSprite* CreateObject(int32_t objectId, ObjectHandle parentHandle, int32_t x, int32_t y, int32_t z,
                          uint32_t linkFlags);

    void DeleteObject(ObjectHandle handle);
    void DeleteAll() { DeleteAllExcept(nullptr); }
    // Destroys every object but `kept`, which loses its slot and handle and is handed back.
    std::unique_ptr<CSprite> DeleteAllExcept(CSprite* kept);
    // Deletes every object but the one `kept` names and its children; the kept object keeps its
    // slot, handle and server id (a stale or zero handle keeps nothing).
    void DeleteAllButHandle(ObjectHandle kept);

    void UpdateAll();
    void DrawAll();
    void DrawAllOffset(int dx, int dy);
    // The depth of the scenery (sprite flags 0x40000 or 0x80000) of the draw list whose layer is
    // visible: one DrawObjectDepth per object into the target's current region, at screen x =
    // integer x - viewX and screen y = stageHeight - integer y - viewY - integer z - 1 (map y
    // counts upward, the region downward), the integer map y as depth, clipped to p1 x p2;
    // per-column depth when 0x40000 is clear, mirrored with 0x800000. The stage height is the
    // current map's height in pixels, which the caller (the stage) holds.
    void RenderZ(CZBuffer& target, int viewX, int viewY, int p1, int p2, int stageHeight);
    void ReloadAll();

    bool IsLayerVisible(int32_t layer) const;
    CSprite* PickAt(int x, int y);
    int GetPickCount() const { return pickCount_; }
    // Pick result i resolved now (null once that object is gone).
    CSprite* GetPickResult(int i) const;
    CSprite* FindOverlapping(CSprite* o);

    int HighestSlot() const { return highest_; }
    int FreeSlotCount() const { return freeCount_; }
    // Slots in use (objects in the table).
    int GetUsedCount() const { return highest_ - freeCount_; }
    uint16_t NextSerial() const { return serial_; }
    void SetNextSerial(uint16_t serial) { serial_ = serial == 0 ? 1 : serial; }

    // The world's answer to the UI toolkit's question "own character: object handle and name":
    // the main player's handle while it resolves, else 0 (no own character); `name` gets its name,
    // empty while map objects carry none (server objects bring names).
    ObjectHandle GetOwnCharacter(std::string* name) const;
    // The same answer in the toolkit's terms, for the game services of the running world: true
    // with the script user value (the handle, as frame scripts receive it) while the main player
    // resolves; the name stays null while map objects carry none.
    bool AnswerOwnCharacter(UiOwnCharacter* own) const;

    ObjectHandle mainPlayer = 0;
    int32_t spaceValue = -1;

private:
    struct SlotNode {
        int32_t prev = 0, next = 0;
        bool used = false;
    };
    static constexpr int32_t kFreeHead = -1, kUsedHead = -2, kEnd = -3;
    SlotNode& Node(int32_t i) { return i == kFreeHead ? freeHead_ : i == kUsedHead ? usedHead_ : nodes_[static_cast<size_t>(i)]; }
    void Unlink(int32_t i);
    void PushFront(int32_t head, int32_t i);
    bool Grow();
    // Gives the new object a slot, the next serial and its handle; null when no slot is free.
    CSprite* Admit(std::unique_ptr<CSprite> made);
    // Parent-relative position and the attachment with link flags | 3 (the object's parent
    // handle is cleared when the attachment is refused).
    CSprite* PlaceUnder(CSprite* o, ObjectHandle parentHandle, int32_t x, int32_t y, int32_t z, uint32_t linkFlags);
    void EnterLists(CSprite* o);
    CSprite* CreateObjectChain(int32_t objectId, ObjectHandle parentHandle, int32_t x, int32_t y, int32_t z,
                               uint32_t linkFlags, std::vector<int32_t>& chain);
    void DeleteObjectAt(ObjectHandle handle, int depth);

    uint16_t serial_ = 1;
    std::vector<std::unique_ptr<CSprite>> objects_;
    // Each slot's object and handle side by side (null and 0 when empty), so a lookup reads one
    // entry and never the object.
    struct SlotEntry {
        CSprite* object = nullptr;
        ObjectHandle handle = 0;
    };
    std::vector<SlotEntry> lookup_;
    int32_t freeCount_ = 0;
    int32_t pickCount_ = 0;
    ObjectHandle picks_[kMaxPicks] = {};
    SlotNode freeHead_, usedHead_;
    std::vector<SlotNode> nodes_;
    int32_t highest_ = 0;
    // Server id -> handle, ordered by id: a lookup (one a moving object's message) searches one
    // small contiguous array.
    std::vector<std::pair<uint32_t, ObjectHandle>> serverIds_;
    uint32_t serverIdsVersion_ = 0;
    std::array<ObjectHandle, kDeletionListSize> deletion_{};
};
