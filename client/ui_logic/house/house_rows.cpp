// The house rows (house_rows.h) over the stage's house area.
#include "client/ui_logic/house/house_rows.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/data/strings/msg_format.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/stage/house/house_area.h"
#include "client/stage/net/request_index.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/house/house_windows.h"
#include "client/ui_logic/items/slot_index.h"
#include "client/world/map/stage.h"
#include "client/world/objects/class_codes.h"
#include "client/world/objects/net_object.h"
#include "client/world/maps/map_marks.h"
#include "client/world/objects/sprite.h"
#include "client/world/objects/sprite_manager.h"
#include "client/stage/house/house_records.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/items/item.h"
#include "client/ui_logic/stage/stage_window_ui.h"

namespace {

// Carries out the house actions that scripts start: furnishing, saving and leaving a house, votes,
// editing placed pieces, passwords and the refresh of house windows. An edit starts from the
// picked handle in the shared edit state, which Picked resolves to the object, a copy of its
// record and its table rows. The edit then changes the object, writes the record back or takes the
// piece down, and has block marks rebuilt before the stage is refreshed. House entry requests
// carry a digest of the password, and the local buffers are wiped afterwards.
constexpr int kHouseBusyText = 2356, kStorageFullText = 2373, kRecycleUnfilledText = 2546;
constexpr int kRecycleFirstSlot = 27303, kRecycleSlots = 5;
// The cursor mode that places the targeting slot's furniture at the clicked map point.
constexpr int kFurnitureCursorMode = 29;

// True also proves that CurrentStageProc is set, which lets GameLeaveFurnish use the pointer
// without a test of its own.
bool Furnishing() { return CurrentStageProc && CurrentStageProc->social().IsFurnitureEditing(); }

}  // namespace

void GameFurnishHouse() {
    if (CurrentStageProc && !Furnishing()) CurrentStageProc->SendFurnishHouse();
}

// Refused with a message while furnishing or while the house flag is set. Otherwise the window's
// check flag picks the way: set, the password goes to the script function UseHousePassword; clear,
// it goes straight to the stage.
void GameRegistryHouse(LuaNum window, std::string_view password) {
    if (!CurrentStageProc) return;
    if (Furnishing() || CurrentStageProc->House().HouseFlag()) {
        GetStageWindowUi().ShowSystemTextById(kHouseBusyText);
        return;
    }
    // A string_view need not end in a null, and both calls below take a C string, hence the copy.
    const std::string typed(password);
    CWndManagerEx* windows = CurrentStageProc->wndManager_;
    if (CWndBase* w = windows ? windows->GetWnd(WndHandle(window.value)) : nullptr; w && w->GetCheckFlag()) {
        GetLua().CallGlobal<void>("UseHousePassword", typed.c_str());
        return;
    }
    CurrentStageProc->SendHousePassword(typed.c_str());
}

void GameCloseHouse() {
    if (CurrentStageProc && CurrentStageProc->House().HouseFlag() && !Furnishing()) CurrentStageProc->SendCloseHouse();
}

void GameLeaveHouse() {
    if (CurrentStageProc) CurrentStageProc->SendLeaveHouse();
}

// Sends the same request as GameLeaveHouse, but only while furnishing, so a stray call elsewhere
// does not leave the house.
void GameLeaveFurnish() {
    if (Furnishing()) CurrentStageProc->SendLeaveHouse();
}

// Saves only if the free furniture slots could hold every counted piece. With 11 counted pieces
// and 10 free slots it shows the text and sends nothing.
void GameSaveFurniture() {
    if (!CurrentStageProc) return;
    CStageProc& proc = *CurrentStageProc;
    CSprite* own = proc.OwnCharacter();
    if (!own) return;
    int placed = 0;
    for (uint32_t key : proc.social().GetFurnitureObjectKeys()) {
        HouseFurnitureRecord r{};
        // The default room piece with serial 0 is left out of the count. A key whose record is not
        // found adds nothing either.
        if (proc.social().FindFurnitureRecord(key, &r)) placed += r.itemId == kDefaultRoomItem && r.Serial() == 0 ? 0 : 1;
    }
    const int free = proc.CountFreeFurnitureSlots(own);
    if (placed > free) {
        GetStageWindowUi().ShowSystemTextById(kStorageFullText);
        return;
    }
    proc.House().SendSaveFurniture();
}

void GameFurnitureRecycle(LuaNum window) {
    if (!CurrentStageProc) return;
    CWndManagerEx* windows = CurrentStageProc->wndManager_;
    const WndHandle handle = WndHandle(window.value);
    if (!windows || !windows->GetWnd(handle)) return;
    // All five slots, controls 27303 to 27307, must hold something; the first missing or empty one
    // refuses the whole recycle.
    for (int k = 0; k < kRecycleSlots; ++k) {
        CWndBase* slot = windows->FindChild(handle, kRecycleFirstSlot + k);
        if (!slot || slot->appdata == 0) {
            GetStageWindowUi().ShowSystemTextById(kRecycleUnfilledText);
            return;
        }
    }
    // The request is given the window's handle, so it has to be made before the window is
    // destroyed.
    CurrentStageProc->House().SendFurnitureRecycle(handle);
    windows->DestroyWnd(handle);
    // Keeps scripts from using the handle of the window just destroyed.
    GetLua().SetGlobalInt("WND_FURNITURE_RECYCLE", 0);
}

void GameUseFurniture(LuaNum list, LuaInt row) {
    if (!CurrentStageProc) return;
    CStageProc& proc = *CurrentStageProc;
    auto* rows = proc.wndManager_ ? dynamic_cast<CWndList*>(proc.wndManager_->GetWnd(WndHandle(list.value))) : nullptr;
    const ListItem* item = rows ? rows->GetItem(row.value) : nullptr;
    if (!item) return;
    // The list row carries the item slot as its value, so the piece is looked up by slot and not
    // by row number.
    const int slot = int(item->appValue);
    const CItem* piece = proc.ownItems.GetAt(slot);
    const int kind = piece ? HouseArea::FurnitureKindOf(uint32_t(piece->header.itemId)) : 0;
    // Room and floor pieces are put to use at once, as they need no spot on the map. Other kinds
    // wait for a click through the cursor mode.
    if (kind == kRoomFurnitureKind) {
        proc.House().UseRoomFurniture(slot);
    } else if (kind == kBaseFurnitureKind) {
        proc.House().UseFloorFurniture(slot);
    } else {
        // Placing from a slot and moving a placed piece share cursor mode 29. The moving handle is
        // cleared so that a move begun earlier is not mixed up with this placing.
        proc.social().SetMovingFurniture(0);
        proc.SetTargetingItemSlot(slot);
        proc.cursorMode = kFurnitureCursorMode;
    }
}

void GameTryCastVote(std::string_view text) {
    if (CurrentStageProc) CurrentStageProc->House().SendTryCastVote(std::string(text).c_str());
}

void GameUpdateVoteNoteList(LuaNum window) {
    if (CurrentStageProc) CurrentStageProc->House().UpdateVoteNoteList(WndHandle(window.value));
}

void GameVoteNoteChangePage(LuaInt value, bool absolute) {
    if (CurrentStageProc) CurrentStageProc->House().SendVoteNoteChangePage(value.value, absolute);
}

void GameSelectVoteNoteList(LuaNum window) {
    if (CurrentStageProc) CurrentStageProc->House().SelectVoteNoteList(WndHandle(window.value));
}

void GameTryGoToSenderHouse(LuaNum window) {
    if (CurrentStageProc) CurrentStageProc->House().SendTryGoToSenderHouse(WndHandle(window.value));
}

void GameGoToBillboardHouse() {
    if (CurrentStageProc) CurrentStageProc->House().SendGoToBillboardHouse();
}

// ---- editing the placed furniture ----

namespace {

// Rotation is kept in a byte, so steps of 64 give four positions: 0, 64, 128 and 192.
constexpr int kRotationStep = 64, kAreaFurnitureKind = 6;
constexpr uint32_t kRotatableFlag = 0x1, kInvertedMirrorFlag = 0x2;
constexpr uint32_t kMovingFurnitureCursor = 29;

HouseEditState& Edit() { return GetStageWindowUi().house; }

// The picked piece: its object, key and record (false when any is missing).
struct PickedFurniture {
    CSprite* object = nullptr;
    uint32_t key = 0;
    HouseFurnitureRecord record{};
    const ItemDefine* item = nullptr;
    const FurnitureDefine* furniture = nullptr;
};
// The handle is resolved anew on each call, since the object may have gone since the pick. The
// record is a copy, so a change counts only once it is written back with UpdateFurnitureRecord.
// Success does not promise table rows: item and furniture may still be null, and a caller that
// needs them must test.
bool Picked(CStageProc& proc, PickedFurniture* out) {
    const uint32_t key = Edit().selectedFurniture;
    CSprite* o = key && proc.spriteManager_ ? proc.spriteManager_->GetObject(key) : nullptr;
    if (!o || !proc.social().FindFurnitureRecord(key, &out->record)) return false;
    out->object = o;
    out->key = key;
    out->item = datas::GetItemData(int(out->record.itemId));
    out->furniture = out->item ? datas::GetFurnitureData(out->item->param1) : nullptr;
    return true;
}

// The object a rotation shows: the item's own look at 0 and 64, the furniture's alternative
// look at 128 and 192; mirrored at 64 and 128.
struct RotationLook {
    int objectId;
    bool mirrored;
};
RotationLook LookOfRotation(int rotation, const ItemDefine& item, const FurnitureDefine& furniture) {
    const bool alternative = rotation == 128 || rotation == 192;
    const int own = int(item.outlook);
    // The alternative look is stored as text. Text without a leading number gives 0, and the
    // rotation's test for a positive id then leaves the sprite's look alone.
    const int other = std::atoi(furniture.param1 ? furniture.param1 : "");
    return {alternative ? other : own, rotation == 64 || rotation == 128};
}

// The house-storage slot that holds the item of the serial (-1: none).
int StorageSlotOfSerial(CStageProc& proc, uint64_t serial) {
    // The range includes its last slot. A result of -1 tells TakeDown that the piece's record has
    // to be stashed.
    for (int slot = ItemSlot::kFurnitureFirst; slot <= ItemSlot::kFurnitureLast; ++slot)
        if (const CItem* item = proc.ownItems.GetAt(slot); item && item->header.serial == serial) return slot;
    return -1;
}

// A placed piece taken down: kept for placing again unless the house storage holds its item.
void TakeDown(CStageProc& proc, uint32_t key, const HouseFurnitureRecord& record) {
    if (StorageSlotOfSerial(proc, record.Serial()) < 0) proc.social().StashFurnitureRecord(record);
    // The marks are changed through the object, so this has to come before the object is removed.
    if (proc.spriteManager_)
        if (CSprite* o = proc.spriteManager_->GetObject(key)) o->MarkObjectBlocks(0);
    proc.RemoveFurnitureObject(key);
}

// Sprite positions are fixed point with 16 fraction bits, while records hold whole pixels: 100
// becomes 6553600. A null object is accepted, so callers can pass a lookup's result directly.
void MoveObjectTo(CSprite* o, int x, int y) {
    if (o) o->SetPosition(x << 16, y << 16);
}

}  // namespace

void GameUpdateHouseInfo() {
    if (CurrentStageProc) CStageProc::UpdateHouseInfo(CurrentStageProc->House().Info());
}

void GameMoveFurniture() {
    if (!CurrentStageProc) return;
    CStageProc& proc = *CurrentStageProc;
    PickedFurniture p;
    if (!Picked(proc, &p) || p.key == 0) return;
    // This handle is what makes the shared cursor mode 29 a move of a placed piece instead of a
    // placing from a slot.
    proc.social().SetMovingFurniture(p.key);
    proc.cursorMode = kMovingFurnitureCursor;
    if (p.object->IsKindOf(class_code::kStatic)) p.object->MarkObjectBlocks(0);
}

// Works on the copied record and writes it back only after the fit test. A refused rotation
// therefore has just the sprite's look and the block marks to restore. Pieces without table rows
// are not turned, as the kind, flags and looks come from there.
void GameRotateFurniture() {
    if (!CurrentStageProc) return;
    CStageProc& proc = *CurrentStageProc;
    PickedFurniture p;
    if (!Picked(proc, &p) || !p.item || !p.furniture) return;
    CSprite* o = p.object;
    const int kind = p.furniture->decorate;
    const uint32_t flags = uint32_t(p.furniture->flag);
    CStage* stage = proc.stage.get();
    // Step 1: wall pieces face by the wall side, others turn over.
    bool mirrored;
    if (kind >= 1 && kind <= 3) {
        const bool wall = stage && proc.social().TestFurnitureWallSide(p.record.x, p.record.y);
        // The inverted flag and the wall side cancel each other: without the flag a piece is
        // mirrored on the wall side, with it on the other side.
        mirrored = ((flags & kInvertedMirrorFlag) != 0) != wall;
    } else {
        mirrored = (o->spriteFlags & kSpriteMirrored) == 0;
    }
    // Step 2.
    if (o->IsKindOf(class_code::kStatic)) o->MarkObjectBlocks(0);
    // Step 3: a rotatable piece takes the look of its new rotation.
    const int oldRotation = p.record.look;
    const int oldObject = o->objectId;
    int objectId = oldObject;
    const bool rotatable = (flags & kRotatableFlag) != 0;
    if (rotatable) {
        // The mask wraps the byte: 192 + 64 = 256 becomes 0, back to the first look.
        const int rotation = (oldRotation + kRotationStep) & 0xFF;
        const RotationLook look = LookOfRotation(rotation, *p.item, *p.furniture);
        objectId = look.objectId;
        // For a rotatable piece this replaces the mirroring found in step 1. Rotation 64 is
        // mirrored, but with the inverted flag set the result is not.
        mirrored = look.mirrored != ((flags & kInvertedMirrorFlag) != 0);
        p.record.look = uint8_t(rotation);
        if (objectId > 0 && objectId != oldObject) o->ChangeThing(objectId, false);
    }
    // Step 4: an area piece must stand on open cells of the map.
    if (kind == kAreaFurnitureKind) {
        // A missing stage or a cell size of 0 counts as no fit, which also keeps the division
        // below from dividing by zero.
        const int cell = stage && stage->CellSize() > 0 ? stage->CellSize() : 0;
        // Shifting by 16 gives whole pixels, and the division gives the cell: with cells of 32
        // pixels, pixel 330 lies in cell 10. The new look and mirroring are tested, not the old
        // ones.
        const bool fits = cell > 0 && CheckAreaBlockOverlap((o->x >> 16) / cell, (o->y >> 16) / cell, objectId, mirrored);
        if (!fits) {
            // Puts the old look back. The mirror flag has not been touched yet, and the stored
            // record still holds the old rotation.
            if (rotatable && o->objectId != oldObject) o->ChangeThing(oldObject, false);
            proc.RemarkFurnitureBlocks();
            return;
        }
    }
    // Step 5.
    o->ModifyFlags(mirrored ? uint32_t{kSpriteMirrored} : 0u, mirrored ? 0u : uint32_t{kSpriteMirrored});
    p.record.mirrored = mirrored ? 1 : 0;
    // The store gets the new rotation and mirroring before the marks are rebuilt and the stage
    // refreshed.
    proc.social().UpdateFurnitureRecord(p.key, p.record);
    proc.RemarkFurnitureBlocks();
    proc.RefreshStageObjects();
}

// Hides the piece by moving its sprite to 0,0. The stored record keeps the real position, and
// GameShowAllFurniture relies on that to bring the piece back.
void GameHideFurniture() {
    if (!CurrentStageProc) return;
    PickedFurniture p;
    if (!Picked(*CurrentStageProc, &p)) return;
    MoveObjectTo(p.object, 0, 0);
    CurrentStageProc->RefreshStageObjects();
}

// Puts each piece back at its recorded position, which undoes every GameHideFurniture at once.
// Pieces that were not hidden are set to their recorded place as well.
void GameShowAllFurniture() {
    if (!CurrentStageProc || !CurrentStageProc->spriteManager_) return;
    CStageProc& proc = *CurrentStageProc;
    for (uint32_t key : proc.social().GetFurnitureObjectKeys()) {
        HouseFurnitureRecord r{};
        if (proc.social().FindFurnitureRecord(key, &r)) MoveObjectTo(proc.spriteManager_->GetObject(key), r.x, r.y);
    }
    proc.RefreshStageObjects();
}

void GameRecoverFurniture() {
    if (!CurrentStageProc) return;
    CStageProc& proc = *CurrentStageProc;
    PickedFurniture p;
    if (!Picked(proc, &p)) return;
    TakeDown(proc, p.key, p.record);
    // TakeDown has removed the object, so the pick must not go on naming it.
    Edit().selectedFurniture = 0;
    proc.RemarkFurnitureBlocks();
    proc.RefreshStageObjects();
    CStageProc::UpdateItemUI();
    CStageProc::UpdateFurnitureInfoWnd(0);
}

// Takes down as many pieces as there are free slots, then puts the default room or floor back
// where a room or floor piece was removed.
void GameClearFurniture() {
    if (!CurrentStageProc) return;
    CStageProc& proc = *CurrentStageProc;
    CSprite* own = proc.OwnCharacter();
    if (!own) return;
    // A copy of the keys, because TakeDown removes pieces while the loop is still running.
    const std::vector<uint32_t> keys = proc.social().GetFurnitureObjectKeys();
    // Step 1.
    if (keys.empty()) return CStageProc::UpdateFurnitureInfoWnd(1);
    // Step 2: no more pieces than the house storage takes back.
    const size_t free = size_t(std::max(0, proc.CountFreeFurnitureSlots(own)));
    if (free == 0) return;
    bool placeRoom = false, placeFloor = false;
    // With 30 pieces and 12 free slots only the first 12 keys are looked at and the rest stay
    // placed. Keys skipped inside the loop use up that limit too.
    for (size_t i = 0; i < std::min(free, keys.size()); ++i) {
        HouseFurnitureRecord r{};
        if (!proc.social().FindFurnitureRecord(keys[i], &r)) continue;
        // Kept as designed: only a piece of item id 6 goes back to its stored position first.
        if (r.itemId == 6 && proc.spriteManager_) MoveObjectTo(proc.spriteManager_->GetObject(keys[i]), r.x, r.y);
        // The default room and floor pieces stay, since they are what step 4 puts back.
        if (r.itemId == kDefaultRoomItem || r.itemId == kDefaultBaseItem) continue;
        const ItemDefine* item = datas::GetItemData(int(r.itemId));
        const FurnitureDefine* f = item ? datas::GetFurnitureData(item->param1) : nullptr;
        if (!f) continue;
        // Step 3.
        if (f->decorate == kRoomFurnitureKind) {
            // Undoing a room piece means entering the current map again, this time with the
            // default room's parameter.
            if (const ItemDefine* room = datas::GetItemData(int(kDefaultRoomItem)))
                proc.EnterStage(proc.currentMapId, uint32_t(room->param1), uint8_t(proc.houseYardLevel));
            placeRoom = true;
        } else if (f->decorate == kBaseFurnitureKind) {
            placeFloor = true;
        }
        TakeDown(proc, keys[i], r);
    }
    // Step 4.
    for (const auto& [place, itemId] : {std::pair{placeRoom, kDefaultRoomItem}, std::pair{placeFloor, kDefaultBaseItem}}) {
        if (!place) continue;
        HouseFurnitureRecord base{};
        base.itemId = itemId;
        proc.House().PlaceFurniture(base);
    }
    proc.RemarkFurnitureBlocks();
    proc.RefreshStageObjects();
    CStageProc::UpdateItemUI();
    CStageProc::UpdateFurnitureInfoWnd(1);
}

// Returns nothing without an own character and the LuaPushTop value without a pick. With a pick it
// pushes the item's name, or the text NULL when the item or its name is missing.
LuaPushed GameGetFurnitureName(lua_State* L) {
    if (!CurrentStageProc || !CurrentStageProc->OwnCharacter()) return {};
    PickedFurniture p;
    if (!Picked(*CurrentStageProc, &p)) {
        LuaPushTop(L);
        return {1};
    }
    lua_pushstring(L, p.item && p.item->name ? p.item->name : "NULL");
    return {1};
}

// ---- the house windows' rows ----

namespace {

constexpr int kPasswordRefusedText = 2353, kEmptyPasswordText = 2363, kHouseNameText = 2617;
constexpr size_t kShortestPassword = 4, kLongestPassword = 10;
constexpr int kStorageSlotBase = 26648;
constexpr int kHousePetMost = 10;
constexpr uint8_t kListedHouseSelector = 255;
constexpr uint16_t kListItemDisabled = 3;
constexpr int kFurnitureListWndControl = 27057, kFurnitureScrollControl = 27058, kFurnitureNameControl = 27055;

CWndBase* WndOf(LuaNum handle) {
    CWndManagerEx* windows = CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr;
    return windows ? windows->GetWnd(WndHandle(handle.value)) : nullptr;
}

// A script may pass the handle of any object. The class code is checked before the cast, and
// anything but a house gives null, which the callers treat as no house.
CHouseObject* HouseObjectOf(uint32_t handle) {
    CSpriteManager* sprites = CurrentStageProc ? CurrentStageProc->spriteManager_ : nullptr;
    CSprite* o = sprites ? sprites->GetObject(handle) : nullptr;
    return o && o->classCode == class_code::kHouse ? dynamic_cast<CHouseObject*>(o) : nullptr;
}

// The typed password copied where it can be wiped, its proof made, the copy wiped.
std::array<uint8_t, 33> ProofOf(std::string_view password) {
    std::string typed(password);
    std::array<uint8_t, 33> proof = HousePasswordDigest(typed.c_str());
    WipeHousePassword(typed.data(), typed.size());
    return proof;
}

}  // namespace

// Takes 4 to 10 ASCII letters or digits: "abc1" passes, while "abc" is too short and "ab_12" has a
// foreign character. The ranges are compared directly, so the locale has no influence.
bool IsHousePasswordAllowed(std::string_view text) {
    if (text.size() < kShortestPassword || text.size() > kLongestPassword) return false;
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9', letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!digit && !letter) return false;
    }
    return true;
}

// Only judges the text in the edit control and stores nothing. The script gets 0 for an allowed
// password or the id of the refusal text. A control without text counts as an empty password and
// is refused, and a missing window returns no value.
LuaPushed GameSetHousePassword(lua_State* L, LuaNum edit) {
    CWndBase* w = WndOf(edit);
    if (!w) return {};
    const auto* field = dynamic_cast<const CWndStatic*>(w);
    const char* text = field ? field->GetText() : nullptr;
    lua_pushinteger(L, IsHousePasswordAllowed(text ? text : "") ? 0 : kPasswordRefusedText);
    return {1};
}

void GameInsertFurnitureType(LuaNum window) { house_windows::InsertFurnitureType(WndHandle(window.value)); }

// Passes the clicked control's value and text on to the furniture list window and sets the scroll
// value to 0, so the newly chosen type starts at the top. The list is refreshed last, once these
// controls hold their new values.
void GameUpdateFurnitureList(LuaNum window) {
    CWndBase* w = WndOf(window);
    CWndManagerEx* windows = CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr;
    CWndBase* list = windows ? maps::WindowOfGlobal(windows, "WND_FURNITURELIST") : nullptr;
    if (!w || !list) return;
    if (CWndBase* rows = windows->FindChild(list->handle, kFurnitureListWndControl)) rows->appdata = w->appdata;
    if (CWndBase* scroll = windows->FindChild(list->handle, kFurnitureScrollControl)) scroll->appdata = 0;
    const auto* source = dynamic_cast<const CWndStatic*>(w);
    if (auto* name = dynamic_cast<CWndStatic*>(windows->FindChild(list->handle, kFurnitureNameControl)))
        name->SetText(source && source->GetText() ? source->GetText() : "");
    CStageProc::UpdateFurnitureList();
}

bool GameIsFurnitureUse(LuaNum control) {
    CWndBase* w = WndOf(control);
    if (!w || !CurrentStageProc) return false;
    // The control's definition id minus the base is the item slot: control 26650 stands for slot
    // 2.
    const CItem* item = CurrentStageProc->ownItems.GetAt(int(w->definitionId) - kStorageSlotBase);
    // Serial 0 is ruled out first, so an item without a serial does not count as in use.
    return item && item->header.serial != 0 &&
           CurrentStageProc->social().FindFurnitureKeyBySerial(item->header.serial) != 0;
}

bool GameAtSelfHouse(LuaNum window) { return CurrentStageProc && CurrentStageProc->OwnCharacter() && WndOf(window); }

// Answers only when called with exactly one argument. A handle that names no house gives an empty
// string, not a missing result.
LuaPushed GameGetHouseName(lua_State* L) {
    if (lua_gettop(L) != 1) return {};
    const CHouseObject* house = HouseObjectOf(uint32_t(lua_tonumber(L, 1)));
    const std::string name = house ? MsgStringF(kHouseNameText, house->GetCaption2()) : std::string();
    lua_pushstring(L, name.c_str());
    return {1};
}

LuaPushed GameTryEntryHouse(lua_State* L) {
    if (lua_gettop(L) != 1) return {};
    CStageProc* proc = CurrentStageProc;
    const uint32_t handle = uint32_t(lua_tonumber(L, 1));
    CHouseObject* house = HouseObjectOf(handle);
    if (proc && proc->OwnCharacter() && house) {
        // A locked house of another owner opens the script's password window. An unlocked house,
        // or one whose owner name equals the own character's, is entered at once with an empty
        // password.
        if (house->IsLocked() && std::strcmp(house->ownerName, proc->Character().Own().name) != 0)
            GetLua().CallFunctionInt("OnOpenHousePWWnd", int32_t(handle));
        else
            SendHouseEntryPassword(uint32_t(house->serverId), "");
    }
    LuaPushTop(L);
    return {1};
}

// Takes the house handle and the typed password. It is the step after the password window that
// GameTryEntryHouse opens.
LuaPushed GameTryPwEnterHouse(lua_State* L) {
    if (lua_gettop(L) != 2) return {};
    size_t size = 0;
    const char* text = lua_tolstring(L, 2, &size);
    // The length comes from Lua along with the pointer. An argument that is neither text nor
    // number gives null and is sent as an empty password.
    if (const CHouseObject* house = HouseObjectOf(uint32_t(lua_tonumber(L, 1))); house && CurrentStageProc)
        SendHouseEntryPassword(uint32_t(house->serverId), text ? std::string_view(text, size) : std::string_view());
    LuaPushTop(L);
    return {1};
}

LuaPushed GameTryShowHouseInfo(lua_State* L) {
    if (lua_gettop(L) != 1) return {};
    LuaPushTop(L);
    return {1};
}

// Without a stage the count is 0, so a script needs no check of its own.
int GameGetHousePetValidNum() { return CurrentStageProc ? CurrentStageProc->social().HousePetSlots() : 0; }
int GameGetHouseMobGenValidNum() { return CurrentStageProc ? CurrentStageProc->social().HouseMobGenSlots() : 0; }
int GameGetHousePetMaxNum() { return kHousePetMost; }

void GameDropFurnitureRecycle(LuaNum slotWindow, LuaRef<ScriptRefKind::DragRecord, DragRecord> record) {
    if (!record) return;
    // The low 16 bits are the bag slot and the high 16 bits the split amount: 0x00020005 means
    // slot 5 with a split of 2.
    const int bagSlot = int(record->value & 0xFFFF), split = int(record->value >> 16);
    // Only a whole item dragged from a slot of kind 1 is accepted; a split stack is ignored.
    if (GetSlotKindByCtrlId(int(record->sourceDefId)) != 1 || split != 0) return;
    house_windows::PutFurnitureInRecycleSlot(WndHandle(slotWindow.value), bagSlot);
}

void GameClearFurnitureRecycle(LuaNum window) { house_windows::ClearFurnitureRecycle(WndHandle(window.value)); }

void GameListTryPwEnterHouse(LuaNum houseId, std::string_view password) {
    SendListedHouseEntryPassword(uint32_t(houseId.value), password);
}

void GameCheckHouseOption(LuaNum list, LuaInt row) {
    auto* rows = dynamic_cast<CWndList*>(WndOf(list));
    const ListItem* item = rows ? rows->GetItem(row.value) : nullptr;
    if (!item) return;
    // Selects the row unless its state is 3, in which case the same call is made with false.
    rows->SetSel(row.value, item->state != kListItemDisabled, true);
}

void GameShowHitParadeHouseData() { CStageProc::UpdateHitParadeHouseList(); }
void GameShowBillboardHouseData() { CStageProc::UpdateHouseBillboardList(); }
void GameShowHitParadeHouseScore() { CStageProc::UpdateHouseScoreList(); }

// An empty password is allowed, because GameTryEntryHouse enters unlocked and own houses that way;
// its digest is sent like any other.
void SendHouseEntryPassword(uint32_t houseId, std::string_view password) {
    if (!CurrentStageProc) return;
    std::array<uint8_t, 33> proof = ProofOf(password);
    // The span points into the local digest, so the array must stay intact until the request is
    // sent and is wiped only afterwards.
    SendFixedRequest(kHouseEntryPasswordLayout, {houseId, std::span<const uint8_t>(proof)});
    WipeHousePassword(proof.data(), proof.size());
}

// Unlike SendHouseEntryPassword this refuses an empty password and shows a text instead. House id
// 0 is dropped without a message.
void SendListedHouseEntryPassword(uint32_t houseId, std::string_view password) {
    if (!CurrentStageProc || houseId == 0) return;
    if (password.empty()) return GetStageWindowUi().ShowSystemTextById(kEmptyPasswordText);
    std::array<uint8_t, 33> proof = ProofOf(password);
    // The request opens with the fixed selector 255, followed by the house id and the digest.
    SendFixedRequest(kGoToSenderHouseLayout, {kListedHouseSelector, houseId, std::span<const uint8_t>(proof)});
    WipeHousePassword(proof.data(), proof.size());
}
