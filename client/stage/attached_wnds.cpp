// The table of windows attached to map objects.
#include "client/stage/attached_wnds.h"

#include <algorithm>
#include <utility>

#include "client/ui/wnd/wnd_base.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/objects/class_codes.h"

namespace {


bool ValidSlot(int slot) { return slot >= 0 && slot < kHeadSlots; }

void DestroyWindow(CWndManager* wnd, WndHandle window) {
    if (wnd && window) wnd->DestroyWnd(window);
}

}  // namespace

// With kAttachCentre the window is centred on the frame. A frame at -20 that is 40 wide and a
// window 100 wide give -20 - (100 - 40 + 1) / 2 = -50, so the window covers -50 to 49 around the
// frame's -20 to 19. The sums run in 64 bits so that large inputs do not overflow before the final
// cast.
int32_t AttachOffsetX(int32_t offsetX, int frameOffsetX, int frameWidth, int windowWidth) {
    if (offsetX != kAttachCentre) return offsetX;
    return int32_t(int64_t{frameOffsetX} - (int64_t{windowWidth} - frameWidth + 1) / 2);
}

// With kAttachCentre the window ends right above the frame. Top 10 and bottom 29 make 10 - 29 - 1
// = -20, the negated height, so a frame offset of -50 gives -70.
int32_t AttachOffsetY(int32_t offsetY, int frameOffsetY, int windowTop, int windowBottom) {
    if (offsetY != kAttachCentre) return offsetY;
    return int32_t(int64_t{frameOffsetY} + (int64_t{windowTop} - windowBottom - 1));
}

// The records stay sorted by object, then slot, with one record per pair. The searches here, the
// per-object lookups in Update and Place, and ObjectCount all rely on that order.
std::vector<CAttachedWnds::Record>::iterator CAttachedWnds::LowerBound(ObjectHandle object, int slot) {
    return std::lower_bound(records_.begin(), records_.end(), std::pair{object, slot}, [](const Record& r, const auto& key) {
        return r.object != key.first ? r.object < key.first : r.slot < key.second;
    });
}

std::vector<CAttachedWnds::Record>::const_iterator CAttachedWnds::LowerBound(ObjectHandle object, int slot) const {
    return const_cast<CAttachedWnds*>(this)->LowerBound(object, slot);
}

// The pointer holds only until the next insertion or erasure in records_.
CAttachedWnds::Record* CAttachedWnds::FindRecord(int slot, ObjectHandle object) {
    const auto it = LowerBound(object, slot);
    return it != records_.end() && it->object == object && it->slot == slot ? &*it : nullptr;
}

// Takes charge of the window on every path: it is either recorded or destroyed, and extra is
// answered in each case.
int32_t CAttachedWnds::Attach(CWndManager& wnd, CSpriteManager* sprites, int slot, ObjectHandle object,
                              WndHandle window, int32_t offsetX, int32_t offsetY, int32_t lifetime, int32_t extra,
                              bool replace) {
    if (!ValidSlot(slot)) {
        DestroyWindow(&wnd, window);
        return extra;
    }
    // Steps 1 and 2.
    if (Record* record = FindRecord(slot, object)) {
        if (!replace) {
            // Attaching the window that is already recorded must not destroy it.
            if (window != record->wnd.window) DestroyWindow(&wnd, window);
            return extra;
        }
        const WndHandle old = record->wnd.window;
        // Cleared before the destruction, so that code run by it finds no window here instead of
        // one that is going away.
        record->wnd.window = 0;
        if (old != window) DestroyWindow(&wnd, old);
    }
    // Step 3: the window's place relative to the object's current frame.
    CSprite* o = sprites ? sprites->GetObject(object) : nullptr;
    const ShapeBox frame = o ? GetShapeBox(o->GetCurrentShape()) : ShapeBox{};
    const CWndBase* w = wnd.GetWnd(window);
    // Looked up again: destroying the old window may have run code that changed the table.
    Record* again = FindRecord(slot, object);
    if (!again) {
        // Inserting at the lower bound keeps the order. Only insertions and removals count in
        // changes_; replacing a window in place moves no record, so a running walk keeps its
        // index.
        again = &*records_.insert(LowerBound(object, slot), Record{object, slot, {}, false});
        ++changes_;
    }
    AttachedWnd& r = again->wnd;
    r.window = window;
    r.offsetX = AttachOffsetX(offsetX, frame.offsetX, frame.width, w ? w->Width() : 0);
    // Without a window, 0 and -1 stand for a height of zero, which leaves the frame's own offset.
    r.offsetY = AttachOffsetY(offsetY, frame.offsetY, w ? w->top : 0, w ? w->bottom : -1);
    r.lifetime = lifetime;
    r.extra = extra;
    return extra;
}

void CAttachedWnds::Detach(CWndManager* wnd, int slot, ObjectHandle object) {
    if (!ValidSlot(slot)) return;
    Record* r = FindRecord(slot, object);
    if (!r) return;
    // The handle is copied first because the erasure invalidates r. The window is destroyed last,
    // when the table is consistent again for any code that this runs.
    const WndHandle window = r->wnd.window;
    records_.erase(records_.begin() + (r - records_.data()));
    ++changes_;
    DestroyWindow(wnd, window);
}

const AttachedWnd* CAttachedWnds::Find(int slot, ObjectHandle object) const {
    if (!ValidSlot(slot)) return nullptr;
    const Record* r = const_cast<CAttachedWnds*>(this)->FindRecord(slot, object);
    return r ? &r->wnd : nullptr;
}

AttachedWnd* CAttachedWnds::FindMutable(int slot, ObjectHandle object) {
    if (!ValidSlot(slot)) return nullptr;
    Record* r = FindRecord(slot, object);
    return r ? &r->wnd : nullptr;
}

WndHandle CAttachedWnds::Get(int slot, ObjectHandle object) const {
    const AttachedWnd* r = Find(slot, object);
    return r ? r->window : 0;
}

void CAttachedWnds::DetachSlotFromAll(CWndManager* wnd, int slot) {
    if (!ValidSlot(slot)) return;
    // Handles are collected before any window is destroyed, since a destruction may change
    // records_ in the middle of a loop over it.
    std::vector<WndHandle> windows;
    for (const Record& r : records_)
        if (r.slot == slot) windows.push_back(r.wnd.window);
    std::erase_if(records_, [slot](const Record& r) { return r.slot == slot; });
    ++changes_;
    for (WndHandle w : windows) DestroyWindow(wnd, w);
}

void CAttachedWnds::DetachAll(CWndManager* wnd) {
    std::vector<WndHandle> windows;
    windows.reserve(records_.size());
    for (const Record& r : records_) windows.push_back(r.wnd.window);
    records_.clear();
    ++changes_;
    for (WndHandle w : windows) DestroyWindow(wnd, w);
}

size_t CAttachedWnds::ObjectCount() const {
    size_t n = 0;
    // Counts the places where the object differs from the record before: objects 5, 5, 9 give 2.
    for (size_t i = 0; i < records_.size(); ++i) n += i == 0 || records_[i].object != records_[i - 1].object;
    return n;
}

// Places one record's window and answers true when that changed the table. The caller's record
// references and object pointer must then be treated as stale.
bool CAttachedWnds::PlaceRecord(CWndManager& wnd, const ObjectPlace& place, size_t& i, const AttachUpdateView& view) {
    const uint64_t before = changes_;
    const ObjectHandle object = records_[i].object;
    const int slot = records_[i].slot;
    const AttachedWnd record = records_[i].wnd;  // the record may move while the window is shown
    PlaceOne(wnd, place, slot, record, view);
    if (changes_ == before) return false;
    // Set to one before the first record after this object and slot, so the caller's ++i lands on
    // it. If that record is at 0, the index wraps around and ++i brings it back to 0.
    i = size_t(LowerBound(object, slot + 1) - records_.begin()) - 1;
    return true;
}

CAttachedWnds::ObjectPlace CAttachedWnds::PlaceOf(CSprite& o, CSpriteManager& sprites) {
    ObjectPlace place;
    // A layerValue of -1 shows the object whatever spaceValue is. When not shown, the coordinates
    // stay unset and PlaceOne does not use them.
    place.shown = o.layerValue == -1 || o.layerValue == sprites.spaceValue;
    if (place.shown) o.GetScreenPos(&place.sx, &place.sy);
    return place;
}

void CAttachedWnds::PlaceOne(CWndManager& wnd, const ObjectPlace& place, int slot, const AttachedWnd& r,
                             const AttachUpdateView& view) {
    CWndBase* w = wnd.GetWnd(r.window);
    if (!w) return;
    if (place.shown) {
        const int x = int(int64_t{place.sx} - view.viewX + r.offsetX), y = int(int64_t{place.sy} - view.viewY + r.offsetY);
        // Most objects stand still: a window already in place is not moved again (a move by
        // nothing would change nothing).
        if (w->left != x || w->top != y) w->MoveTo(x, y);
        // This window follows its object, but its visibility is left as it is.
        if (r.window == view.passwordHidden) return;
        w->Show(slot != kSlotStallTitle || !view.showShop);
    } else {
        w->Show(false);
    }
}

// A positive lifetime drops by one per call and the record closes on reaching 0: a lifetime of 3
// is placed twice and closed on the third call. A negative one does not run out. Records whose
// object is not found close too, so null sprites close them all.
std::vector<ObjectHandle> CAttachedWnds::Update(CWndManager* wnd, CSpriteManager* sprites,
                                                const AttachUpdateView& view) {
    std::vector<ObjectHandle> crowns;
    std::vector<WndHandle> closing;
    // The walk goes by index: a window's move or show may run code that changes the table, after
    // which the walk goes on after the present record's object and slot.
    ObjectHandle current = 0;
    CSprite* o = nullptr;
    // The object's screen place, found once for all its windows.
    ObjectPlace place;
    bool placed = false;
    for (size_t i = 0; i < records_.size(); ++i) {
        Record& r = records_[i];
        if (i == 0 || r.object != current) {
            current = r.object;
            o = sprites ? sprites->GetObject(current) : nullptr;
            placed = false;
        }
        if (r.closing) continue;
        // Step 1.
        if (r.wnd.lifetime > 0) --r.wnd.lifetime;
        // Step 2.
        if (o && r.wnd.lifetime != 0) {
            if (!wnd) continue;
            if (!placed) place = PlaceOf(*o, *sprites), placed = true;
            if (PlaceRecord(*wnd, place, i, view)) {
                // The code that ran may have removed the object, so it is looked up again and its
                // place is worked out afresh for its next window.
                o = sprites->GetObject(current);
                placed = false;
            }
            continue;
        }
        // Step 3: the window and its record go once the walk is over.
        if (r.slot == kSlotNamePlate && o && crowns.size() < kMaxCrownRefresh) {
            // Answers objects of the other-player class that lose their name plate while a crown
            // plate remains; one already marked in this walk does not count.
            const Record* crown = FindRecord(kSlotCrownPlate, current);
            if (crown && !crown->closing && o->IsKindOf(class_code::kOtherPlayer)) crowns.push_back(current);
        }
        closing.push_back(r.wnd.window);
        // Marked rather than erased, so the indices of the walk stay valid.
        r.closing = true;
    }
    // Step 4.
    if (!closing.empty()) {
        std::erase_if(records_, [](const Record& r) { return r.closing; });
        ++changes_;
    }
    for (WndHandle w : closing) DestroyWindow(wnd, w);
    return crowns;
}

// Moves and shows windows without counting lifetimes down or closing anything; records without an
// object are left to Update.
void CAttachedWnds::Place(CWndManager* wnd, CSpriteManager* sprites, const AttachUpdateView& view) {
    if (!wnd || !sprites) return;
    ObjectHandle current = 0;
    CSprite* o = nullptr;
    ObjectPlace place;
    for (size_t i = 0; i < records_.size(); ++i) {
        const Record& r = records_[i];
        if (i == 0 || r.object != current) {
            current = r.object;
            o = sprites->GetObject(current);
            if (o) place = PlaceOf(*o, *sprites);
        }
        if (!o || r.wnd.lifetime == 0) continue;
        if (PlaceRecord(*wnd, place, i, view)) {
            o = sprites->GetObject(current);
            if (o) place = PlaceOf(*o, *sprites);
        }
    }
}
