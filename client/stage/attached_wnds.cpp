// The table of windows attached to map objects.
#include "client/stage/attached_wnds.h"

#include "client/ui/wnd/wnd_base.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/objects/sprite_manager.h"

namespace {

constexpr ClassCode kPlayerClass = 0x80000102;

bool ValidSlot(int slot) { return slot >= 0 && slot < kHeadSlots; }

void DestroyWindow(CWndManager* wnd, WndHandle window) {
    if (wnd && window) wnd->DestroyWnd(window);
}

}  // namespace

int32_t AttachOffsetX(int32_t offsetX, int frameOffsetX, int frameWidth, int windowWidth) {
    if (offsetX != kAttachCentre) return offsetX;
    return int32_t(int64_t{frameOffsetX} - (int64_t{windowWidth} - frameWidth + 1) / 2);
}

int32_t AttachOffsetY(int32_t offsetY, int frameOffsetY, int windowTop, int windowBottom) {
    if (offsetY != kAttachCentre) return offsetY;
    return int32_t(int64_t{frameOffsetY} + (int64_t{windowTop} - windowBottom - 1));
}

int32_t CAttachedWnds::Attach(CWndManager& wnd, CSpriteManager* sprites, int slot, ObjectHandle object,
                              WndHandle window, int32_t offsetX, int32_t offsetY, int32_t lifetime, int32_t extra,
                              bool replace) {
    if (!ValidSlot(slot)) {
        DestroyWindow(&wnd, window);
        return extra;
    }
    // Step 1.
    Slots& slots = table_[object];
    std::optional<AttachedWnd>& record = slots[size_t(slot)];
    // Step 2.
    if (record) {
        if (!replace) {
            if (window != record->window) DestroyWindow(&wnd, window);
            return extra;
        }
        const WndHandle old = record->window;
        record->window = 0;
        if (old != window) DestroyWindow(&wnd, old);
    } else {
        record.emplace();
    }
    // Step 3: the window's place relative to the object's current frame.
    CSprite* o = sprites ? sprites->GetObject(object) : nullptr;
    const ShapeBox frame = o ? GetShapeBox(o->GetCurrentShape()) : ShapeBox{};
    const CWndBase* w = wnd.GetWnd(window);
    // Looked up again: destroying the old window may have run code that changed the table.
    std::optional<AttachedWnd>& again = table_[object][size_t(slot)];
    if (!again) again.emplace();
    AttachedWnd& r = *again;
    r.window = window;
    r.offsetX = AttachOffsetX(offsetX, frame.offsetX, frame.width, w ? w->Width() : 0);
    r.offsetY = AttachOffsetY(offsetY, frame.offsetY, w ? w->top : 0, w ? w->bottom : -1);
    r.lifetime = lifetime;
    r.extra = extra;
    return extra;
}

void CAttachedWnds::Detach(CWndManager* wnd, int slot, ObjectHandle object) {
    if (!ValidSlot(slot)) return;
    auto it = table_.find(object);
    if (it == table_.end() || !it->second[size_t(slot)]) return;
    const WndHandle window = it->second[size_t(slot)]->window;
    it->second[size_t(slot)].reset();
    bool empty = true;
    for (const auto& s : it->second) empty = empty && !s;
    if (empty) table_.erase(it);
    DestroyWindow(wnd, window);
}

const AttachedWnd* CAttachedWnds::Find(int slot, ObjectHandle object) const {
    if (!ValidSlot(slot)) return nullptr;
    auto it = table_.find(object);
    if (it == table_.end() || !it->second[size_t(slot)]) return nullptr;
    return &*it->second[size_t(slot)];
}

WndHandle CAttachedWnds::Get(int slot, ObjectHandle object) const {
    const AttachedWnd* r = Find(slot, object);
    return r ? r->window : 0;
}

void CAttachedWnds::DetachSlotFromAll(CWndManager* wnd, int slot) {
    if (!ValidSlot(slot)) return;
    std::vector<WndHandle> windows;
    for (auto it = table_.begin(); it != table_.end();) {
        if (auto& r = it->second[size_t(slot)]) {
            windows.push_back(r->window);
            r.reset();
        }
        bool empty = true;
        for (const auto& s : it->second) empty = empty && !s;
        it = empty ? table_.erase(it) : std::next(it);
    }
    for (WndHandle w : windows) DestroyWindow(wnd, w);
}

void CAttachedWnds::DetachAll(CWndManager* wnd) {
    std::vector<WndHandle> windows;
    for (auto& [object, slots] : table_)
        for (auto& r : slots)
            if (r) windows.push_back(r->window);
    table_.clear();
    for (WndHandle w : windows) DestroyWindow(wnd, w);
}

size_t CAttachedWnds::WindowCount() const {
    size_t n = 0;
    for (const auto& [object, slots] : table_)
        for (const auto& r : slots) n += r ? 1 : 0;
    return n;
}

CAttachedWnds::ObjectPlace CAttachedWnds::PlaceOf(CSprite& o, CSpriteManager& sprites) {
    ObjectPlace place;
    place.shown = o.layerValue == -1 || o.layerValue == sprites.spaceValue;
    if (place.shown) o.GetScreenPos(&place.sx, &place.sy);
    return place;
}

void CAttachedWnds::PlaceOne(CWndManager& wnd, const ObjectPlace& place, int slot, const AttachedWnd& r,
                             const AttachUpdateView& view) {
    CWndBase* w = wnd.GetWnd(r.window);
    if (!w) return;
    if (place.shown) {
        w->MoveTo(int(int64_t{place.sx} - view.viewX + r.offsetX), int(int64_t{place.sy} - view.viewY + r.offsetY));
        if (r.window == view.passwordHidden) return;
        w->Show(slot != kSlotStallTitle || !view.showShop);
    } else {
        w->Show(false);
    }
}

std::vector<ObjectHandle> CAttachedWnds::Update(CWndManager* wnd, CSpriteManager* sprites,
                                                const AttachUpdateView& view) {
    std::vector<ObjectHandle> crowns;
    std::vector<WndHandle> closing;
    std::vector<ObjectHandle> emptied;
    for (auto& [handle, slots] : table_) {
        CSprite* o = sprites ? sprites->GetObject(handle) : nullptr;
        // The object's screen place, found once for all its windows.
        ObjectPlace place;
        bool placed = false;
        for (int slot = 0; slot < kHeadSlots; ++slot) {
            std::optional<AttachedWnd>& r = slots[size_t(slot)];
            if (!r) continue;
            // Step 1.
            if (r->lifetime > 0) --r->lifetime;
            // Step 2.
            if (o && r->lifetime != 0) {
                if (!wnd) continue;
                if (!placed) place = PlaceOf(*o, *sprites), placed = true;
                PlaceOne(*wnd, place, slot, *r, view);
                continue;
            }
            // Step 3: the window and its record go once the walk is over.
            if (slot == kSlotNamePlate && o && slots[kSlotCrownPlate] && o->IsKindOf(kPlayerClass) &&
                crowns.size() < kMaxCrownRefresh)
                crowns.push_back(handle);
            closing.push_back(r->window);
            r.reset();
            bool empty = true;
            for (const auto& s : slots) empty = empty && !s;
            if (empty) emptied.push_back(handle);
        }
    }
    // Step 4.
    for (ObjectHandle h : emptied) {
        auto it = table_.find(h);
        if (it == table_.end()) continue;
        bool empty = true;
        for (const auto& s : it->second) empty = empty && !s;
        if (empty) table_.erase(it);
    }
    for (WndHandle w : closing) DestroyWindow(wnd, w);
    return crowns;
}

void CAttachedWnds::Place(CWndManager* wnd, CSpriteManager* sprites, const AttachUpdateView& view) {
    if (!wnd || !sprites) return;
    for (auto& [handle, slots] : table_) {
        CSprite* o = sprites->GetObject(handle);
        if (!o) continue;
        const ObjectPlace place = PlaceOf(*o, *sprites);
        for (int slot = 0; slot < kHeadSlots; ++slot)
            if (const auto& r = slots[size_t(slot)]; r && r->lifetime != 0) PlaceOne(*wnd, place, slot, *r, view);
    }
}
