// The table of windows that follow map objects on the screen (name plates, bubbles, titles, HP
// bars, crown plates): nine numbered head slots per object, each with at most one window, its
// offset from the object, its lifetime in ticks and a caller's value. Objects are held by
// handle, so an object that is gone is simply a handle that no longer resolves.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "client/ui/wnd/wnd_handle.h"
#include "client/world/objects/sprite.h"

class CWndManager;
class CSpriteManager;

// The head slots of a map object.
enum HeadSlot : int {
    kSlotInvitation = 1,
    kSlotNamePlate = 2,
    kSlotObjectId = 3,
    kSlotStallTitle = 4,
    kSlotHpBar = 5,
    kSlotNotice2 = 6,
    kSlotCrownPlate = 7,
    kSlotOwnCrownPlate = 8,
};
constexpr int kHeadSlots = 9;
// An offset of this value places the window by the object's frame (centred above it).
constexpr int32_t kAttachCentre = 0x7FFFFFFF;
// At most this many players have their crown refreshed after one update.
constexpr size_t kMaxCrownRefresh = 2048;

struct AttachedWnd {
    WndHandle window = 0;
    int32_t offsetX = 0, offsetY = 0;
    int32_t lifetime = -1;  // ticks left; negative never runs out; 0 closes at the next update
    int32_t extra = 0;
};

// What one update needs to know of the world beside the table.
struct AttachUpdateView {
    int viewX = 0, viewY = 0;  // subtracted from an object's screen position
    bool showShop = false;     // the Lua global "ShowShop" is not 0: stall titles stay hidden
    WndHandle passwordHidden = 0;  // the window hidden while the second password is asked
};

// The offsets of a window placed by the frame: x centres the window over the frame, y puts it
// just above the frame; other values are kept.
int32_t AttachOffsetX(int32_t offsetX, int frameOffsetX, int frameWidth, int windowWidth);
int32_t AttachOffsetY(int32_t offsetY, int frameOffsetY, int windowTop, int windowBottom);

class CAttachedWnds {
public:
    // Attaches `window` to slot `slot` of the object. A taken slot keeps its window unless
    // `replace` is set (the offered window is then destroyed); a slot outside 0..8 attaches
    // nothing and destroys the offered window. Returns `extra`.
    int32_t Attach(CWndManager& wnd, CSpriteManager* sprites, int slot, ObjectHandle object, WndHandle window,
                   int32_t offsetX, int32_t offsetY, int32_t lifetime, int32_t extra, bool replace);
    void Detach(CWndManager* wnd, int slot, ObjectHandle object);
    WndHandle Get(int slot, ObjectHandle object) const;
    // The record, valid until the table changes.
    const AttachedWnd* Find(int slot, ObjectHandle object) const;
    // The record to change in place (its offsets), valid until the table changes.
    AttachedWnd* FindMutable(int slot, ObjectHandle object);
    void DetachSlotFromAll(CWndManager* wnd, int slot);
    void DetachAll(CWndManager* wnd);
    // One tick: lifetimes count down, windows follow their objects or hide while the object is
    // in another room, and windows whose time or object is gone are destroyed after the walk.
    // Returns the players (class 0x80000102) whose name plate closed while they kept a crown
    // plate, at most kMaxCrownRefresh.
    std::vector<ObjectHandle> Update(CWndManager* wnd, CSpriteManager* sprites, const AttachUpdateView& view);
    // Moves and shows or hides the windows without counting time (the camera's check).
    void Place(CWndManager* wnd, CSpriteManager* sprites, const AttachUpdateView& view);

    size_t ObjectCount() const;
    size_t WindowCount() const { return records_.size(); }

private:
    // One window of an object. The records lie in one array ordered by object and slot, so an
    // update walks them in order through contiguous memory and an object's windows are neighbours.
    struct Record {
        ObjectHandle object = 0;
        int32_t slot = 0;
        AttachedWnd wnd;
        bool closing = false;  // marked during an update, removed after its walk
    };
    // Where an object's windows go: whether its layer is shown, and its screen position.
    struct ObjectPlace {
        bool shown = false;
        int sx = 0, sy = 0;
    };
    static ObjectPlace PlaceOf(CSprite& object, CSpriteManager& sprites);
    // Moves the window to its object's place and shows it, or hides it.
    static void PlaceOne(CWndManager& wnd, const ObjectPlace& place, int slot, const AttachedWnd& record,
                         const AttachUpdateView& view);
    // Shows and moves the window of record i over its object. When that changed the table (a
    // window's code attached or detached one), answers true with i just before the record that
    // follows record i's object and slot, so that a walk by index goes on from there.
    bool PlaceRecord(CWndManager& wnd, const ObjectPlace& place, size_t& i, const AttachUpdateView& view);
    // The first record not ordered before (object, slot).
    std::vector<Record>::iterator LowerBound(ObjectHandle object, int slot);
    std::vector<Record>::const_iterator LowerBound(ObjectHandle object, int slot) const;
    Record* FindRecord(int slot, ObjectHandle object);
    // Every change of the array counts, so a walk that called out notices that the array moved.
    std::vector<Record> records_;
    uint64_t changes_ = 0;
};
