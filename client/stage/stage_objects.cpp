// The proc's services over map objects that the window logic and the world call: the windows
// attached to objects (head slots, lifetimes, placing with the view) and the house's furniture
// objects with their records.
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/item.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"

namespace {

// Passes the attached-window calls on to attachedWnds with the managers and the view they need,
// and keeps the house's furniture objects in step with their social records. A furniture object's
// handle is also the key of its record, so each removal deletes the object and then the record
// under one value. Updating the windows also yields the objects whose crowns are then refreshed.
constexpr int kHouseStageKind = 500;
constexpr int kFurnitureItemType = 58;
constexpr int kFirstHouseSlot = 452, kLastHouseSlot = 551;

}  // namespace

// ---- attached windows ----

int32_t CStageProc::AttachWndToObject(int slot, ObjectHandle object, WndHandle window, int32_t offsetX,
                                      int32_t offsetY, int32_t lifetime, int32_t extra, bool replace) {
    // Without a window manager nothing is attached and the caller gets its own extra value back.
    if (!wndManager_) return extra;
    return attachedWnds.Attach(*wndManager_, spriteManager_, slot, object, window, offsetX, offsetY, lifetime, extra,
                               replace);
}

void CStageProc::DetachObjectWnd(int slot, ObjectHandle object) { attachedWnds.Detach(wndManager_, slot, object); }

WndHandle CStageProc::GetObjectAttachedWnd(int slot, ObjectHandle object) const { return attachedWnds.Get(slot, object); }

void CStageProc::DetachAllObjectWnds() { attachedWnds.DetachAll(wndManager_); }

void CStageProc::DetachSlotFromAll(int slot) { attachedWnds.DetachSlotFromAll(wndManager_, slot); }

namespace {

AttachUpdateView MakeView(const CStage* stage, WndHandle passwordHidden) {
    AttachUpdateView view;
    // Until a stage is loaded the view position keeps the defaults of AttachUpdateView.
    if (stage && stage->Loaded()) {
        view.viewX = stage->ViewX();
        view.viewY = stage->ViewY();
    }
    view.showShop = ScriptOptionOn("ShowShop");
    view.passwordHidden = passwordHidden;
    return view;
}

}  // namespace

void CStageProc::UpdateAttachedWnds() {
    const std::vector<ObjectHandle> crowns =
        attachedWnds.Update(wndManager_, spriteManager_, MakeView(stage.get(), passwordHiddenWnd));
    if (crowns.empty()) return;
    // Read once, so every crown of this batch is refreshed with the same setting.
    const bool shown = ObjectsArea::CrownsShown();
    for (ObjectHandle h : crowns)
        if (CSprite* o = spriteManager_ ? spriteManager_->GetObject(h) : nullptr) objects_.RefreshCrown(o, shown, 0);
}

void CStageProc::PlaceAttachedWnds() {
    attachedWnds.Place(wndManager_, spriteManager_, MakeView(stage.get(), passwordHiddenWnd));
}

// ---- furniture objects ----

void CStageProc::ClearPlacedFurniture() {
    // Records are removed while the loop runs, so it depends on GetFurnitureObjectKeys giving a
    // list that the removal does not disturb.
    for (uint32_t key : social_->GetFurnitureObjectKeys()) {
        if (spriteManager_) spriteManager_->DeleteObject(key);
        social_->RemoveFurnitureRecord(key);
    }
}

void CStageProc::RemoveFurnitureObject(ObjectHandle object) {
    // Leaves the footprint marks and the stage objects alone; RemovePlacedFurniture is the one
    // that updates them.
    if (spriteManager_) spriteManager_->DeleteObject(object);
    social_->RemoveFurnitureRecord(object);
}

void CStageProc::RemovePlacedFurniture(const CItem* item) {
    // Only a furniture item in the house stage goes further; a null item or a missing stage ends
    // here as well.
    if (!item || !stage || stage->StageId() != kHouseStageKind || item->ItemType() != kFurnitureItemType) return;
    const uint32_t key = social_->FindFurnitureKeyBySerial(item->header.serial);
    // Key 0 means that no placed object belongs to this item's serial.
    if (!key) return;
    if (spriteManager_) {
        // The footprint is cleared through the object itself, so this has to come before the
        // object is deleted.
        if (CSprite* o = spriteManager_->GetObject(key)) o->MarkObjectBlocks(0);
        spriteManager_->DeleteObject(key);
    }
    // Removed before the keys are listed again, so the loop below meets only the pieces that stay.
    social_->RemoveFurnitureRecord(key);
    // The footprints of the pieces that stay are marked again (a removed footprint may have
    // cleared cells they share).
    if (spriteManager_)
        for (uint32_t other : social_->GetFurnitureObjectKeys())
            if (CSprite* o = spriteManager_->GetObject(other)) o->MarkObjectBlocks(1);
    RefreshStageObjects();
}

int CStageProc::CountFreeFurnitureSlots(CSprite* character) {
    auto* ch = dynamic_cast<CCharObject*>(character);
    if (!ch) return 0;
    // The own character's items are kept by the proc in ownItems, any other character's in its own
    // object.
    const CItems& items = character == OwnCharacter() ? ownItems : ch->items;
    int free = 0;
    // Both ends count, which makes 100 slots: with 30 of them filled the result is 70. A full
    // house gives 0, the same answer as a sprite that is no character.
    for (int slot = kFirstHouseSlot; slot <= kLastHouseSlot; ++slot) free += items.GetAt(slot) ? 0 : 1;
    return free;
}

