// The house area's handlers and the furniture placement (house_area.h).
#include "client/stage/house/house_area.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/data/message/param_message.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/stage/net/house_messages.h"
#include "client/stage/net/message_table.h"
#include "client/stage/stage_proc.h"
#include "client/stage/token_text.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/items/item.h"
#include "client/world/map/stage.h"
#include "client/world/objects/class_codes.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/charset/charset.h"
#include "engine/timing/engine_math.h"

namespace {

// Keeps the placed furniture of a house in step with server messages and the player's clicks, and
// passes house details to the windows and Lua. A piece lives in two places tied by its object
// handle: a sprite in the sprite manager and a record in the social records. PlaceFurniture is the
// common path for rebuilds, base pieces and clicks; it moves a piece whose serial is already
// placed and otherwise creates one. Pieces that could not be placed stay pending there until a
// later placement or message 941's handler, OnFurnitureList, removes them.
constexpr size_t kHouseNameBytes = kTokenTextBytes;

// The draw layer of a placed piece by its furniture kind (none for the base kinds).
int FurnitureLayerOfKind(int kind) {
    // Kinds 1 to 3 get neighbouring high layers, kinds 4 and 5 low ones; -1 tells the caller to
    // keep the layer the object was created with.
    switch (kind) {
    case 1: return 183;
    case 2: return 184;
    case 3: return 185;
    case 4: return 4;
    case 5: return 5;
    default: return -1;
    }
}

// The furniture record's flags: an alternative look chosen by the look byte, and a facing that is
// the reverse of the wall side.
constexpr uint32_t kAlternativeLookFlag = 1, kReversedFacingFlag = 2;

// The object and mirror flag of a piece with an alternative look, by its look byte.
struct LookChoice {
    // True takes the object id from the furniture record's param1 instead of the item's outlook.
    bool alternative;
    bool mirrored;
};
// The four looks are the pairings of two objects and two mirror states; a byte other than 64, 128
// or 192 means the normal object, unmirrored.
LookChoice ChooseFurnitureLook(uint8_t look) {
    switch (look) {
    case 64: return {false, true};
    case 128: return {true, true};
    case 192: return {true, false};
    default: return {false, false};
    }
}

}  // namespace

// Finds a window through the handle a Lua script stored in a global. A missing manager, a global
// that is not a number, a zero handle and a closed window all give null, so callers need one test.
CWndBase* HouseArea::GlobalWnd(const char* name) const {
    CWndManagerEx* windows = proc_.wndManager_;
    if (!windows) return nullptr;
    CLua& lua = GetLua();
    if (!lua.IsGlobalOfType(name, LUA_TNUMBER)) return nullptr;
    const WndHandle handle = WndHandle(lua.GetGlobalNumber(name));
    return handle ? windows->GetWnd(handle) : nullptr;
}

// The item's param1 is the key of its furniture record, whose decorate value is the kind. An
// unknown item or missing record gives 0.
int HouseArea::FurnitureKindOf(uint32_t itemId) {
    const ItemDefine* item = datas::GetItemData(int32_t(itemId));
    const FurnitureDefine* furniture = item ? datas::GetFurnitureData(item->param1) : nullptr;
    return furniture ? furniture->decorate : 0;
}

// ---- placing furniture ----

bool HouseArea::PlaceFurniture(const HouseFurnitureRecord& placement, bool byClick) {
    ISocialRecords& social = proc_.social();
    const uint64_t serial = placement.Serial();
    // Serial 0 is never looked up, so a default base piece always takes the path for a new piece.
    const uint32_t placedKey = serial ? social.FindFurnitureKeyBySerial(serial) : 0;
    // Step 1: the limit of the house level, for a new piece; the default base pieces (serial 0)
    // do not count.
    if (serial != 0 && placedKey == 0) {
        const int limit = social.HouseFurnitureLimit();
        // A negative limit means the count is not checked at all.
        if (limit >= 0) {
            int count = 0;
            for (uint32_t key : social.GetFurnitureObjectKeys()) {
                HouseFurnitureRecord r{};
                if (!social.FindFurnitureRecord(key, &r)) continue;
                // Both conditions are needed: a default item that carries a serial is a real
                // possession and counts.
                const bool base = r.Serial() == 0 && (r.itemId == kDefaultRoomItem || r.itemId == kDefaultBaseItem);
                count += base ? 0 : 1;
            }
            // With a limit of 30 and 30 counted pieces, the next new one is refused; moving one of
            // the 30 skips this test.
            if (count >= limit) {
                const char* text = GetMsgString(kFurnitureLimitText);
                UiWindowLogic().AddSystemMessage(text ? text : "", kSystemLineKind);
                return false;
            }
        }
    }
    // Step 2.
    const ItemDefine* item = datas::GetItemData(int32_t(placement.itemId));
    if (!item || int(item->type) != kFurnitureItemType) return false;
    const FurnitureDefine* furniture = datas::GetFurnitureData(item->param1);
    if (!furniture) return false;
    const int kind = furniture->decorate;
    const uint32_t flags = uint32_t(furniture->flag);
    // The position must lie on the map before anything is snapped, marked or made: a piece
    // elsewhere stays pending.
    CStage* stage = proc_.stage.get();
    // The record's own mirror state is the starting facing; it stands for kinds that neither the
    // snap nor the wall test changes.
    int x = placement.x, y = placement.y, facing = placement.mirrored;
    if (!stage || x >= stage->MapWidth() || y >= stage->MapHeight()) return false;
    // Step 3: the grid's snap of wall and floor pieces.
    if (kind == 1 || kind == 2 || kind == 4) {
        social.SnapFurniture(kind, &x, &y, &facing);
        // The snap may have changed the position, so the bounds are tested again, now below zero
        // too.
        if (x < 0 || y < 0 || x >= stage->MapWidth() || y >= stage->MapHeight()) return false;
        // Only a click displaces the piece already there; other callers leave it. Passing
        // placedKey keeps a moving piece from taking itself down.
        if (byClick) TakeDownFurnitureAt(x, y, kind, placedKey);
    }
    // Step 4: wall pieces face by the wall side (map rows count upward, as the record's y does).
    if (kind >= 1 && kind <= 3) {
        // The test uses the snapped position, so it must follow the snap. Kind 3 is not snapped
        // but still faces by its wall.
        facing = social.TestFurnitureWallSide(x, y) ? 1 : 0;
        if (flags & kReversedFacingFlag) facing ^= 1;
    }
    CSpriteManager* sprites = proc_.spriteManager_;
    if (!sprites) return false;
    // Step 5: a placed piece moves.
    if (placedKey != 0) {
        CSprite* o = sprites->GetObject(placedKey);
        HouseFurnitureRecord record{};
        // Both halves of the piece must exist before either is changed, or sprite and record would
        // disagree.
        if (!o || !social.FindFurnitureRecord(placedKey, &record)) return false;
        // Only position and facing change in the fetched copy, so serial, count and expiry are
        // kept when it is stored back.
        record.mirrored = facing ? 1 : 0;
        record.x = uint16_t(x);
        record.y = uint16_t(y);
        // The first argument sets flags and the second clears them, so the mirror flag is written
        // whichever way the piece faced before.
        o->ModifyFlags(facing ? uint32_t(kSpriteMirrored) : 0u, facing ? 0u : uint32_t(kSpriteMirrored));
        // Sprite positions carry 16 fraction bits: map x 100 is passed as 6553600.
        o->SetPosition(x << 16, y << 16);
        social.UpdateFurnitureRecord(placedKey, record);
    } else {
        // Step 6: a new piece.
        int objectId = int(item->outlook);
        bool mirrored = facing != 0;
        if (flags & kAlternativeLookFlag) {
            // With this flag the look byte decides the mirroring, and the wall side found above is
            // dropped. Look 128 gives the alternative object mirrored; with the reversed flag as
            // well, it ends unmirrored.
            const LookChoice choice = ChooseFurnitureLook(placement.look);
            // A missing param1 reads as 0, which creates no object below, so the placement is
            // refused.
            if (choice.alternative) objectId = std::atoi(furniture->param1 ? furniture->param1 : "");
            mirrored = choice.mirrored;
            if (flags & kReversedFacingFlag) mirrored = !mirrored;
        }
        CSprite* o = objectId > 0 ? sprites->CreateObject(objectId, 0, x << 16, y << 16, 0, 0) : nullptr;
        if (!o) return false;
        o->classCode = class_code::kFurniture;
        if (const int layer = FurnitureLayerOfKind(kind); layer >= 0) o->drawLayer = layer;
        if (mirrored) o->ModifyFlags(kSpriteMirrored, 0);
        // The record keeps the item's identity from the placement but takes the snapped position
        // and the mirroring actually drawn, so it matches the sprite.
        HouseFurnitureRecord record = placement;
        record.x = uint16_t(x);
        record.y = uint16_t(y);
        record.mirrored = mirrored ? 1 : 0;
        social.InsertFurnitureRecord(o->handle, record);
        // Done only after the sprite and record exist; every earlier refusal leaves the pending
        // entry to be placed later.
        social.RemovePendingFurniture(serial, kind);
        CStageProc::UpdateItemUI();
    }
    // Step 7.
    proc_.RefreshStageObjects();
    CStageProc::UpdateFurnitureInfoWnd(0);
    return true;
}

// The click of cursor mode 29: while furnishing, the placed piece being moved is put down at a
// map point (snapped and facing by the wall side as any placement; it keeps its record
// otherwise); else the pending bag item is placed there. A point off the map is refused before
// anything is looked up. The moved piece's blocked cells, freed when it was picked up, are
// marked again wherever it ends up.
int CStageProc::PlaceFurniture(int x, int y) {
    if (const uint32_t movingKey = social().MovingFurnitureKey(); movingKey != 0 && social().IsFurnitureEditing()) {
        // The move ends here, before any test, so that no outcome leaves the piece attached to the
        // cursor.
        social().SetMovingFurniture(0);
        HouseFurnitureRecord moving{};
        // A piece without a serial can't be found again by PlaceFurniture, which would create a
        // second one instead of moving it.
        if (!social().FindFurnitureRecord(movingKey, &moving) || moving.Serial() == 0) return -1;
        int result = 0;
        if (stage && x >= 0 && y >= 0 && x < stage->MapWidth() && y < stage->MapHeight() &&
            social().CanPlaceFurniture(moving.itemId, x, y)) {
            moving.x = uint16_t(x);
            moving.y = uint16_t(y);
            // The record's serial leads PlaceFurniture to the existing piece, so it moves and the
            // house limit is not applied.
            result = house_.PlaceFurniture(moving, true) ? 1 : 0;
        }
        RemarkFurnitureBlocks();
        DebugPrint("stage furniture moved %d\n", result);
        return result;
    }
    const CItem* item = ownItems.GetAt(pendingItemSlot);
    // The result is -1 when there is nothing to place, 0 when the place is refused and 1 when the
    // piece is put down.
    if (!item) return -1;
    if (!stage || x < 0 || y < 0 || x >= stage->MapWidth() || y >= stage->MapHeight()) return 0;
    // The house grid's rule of the piece's placement kind (refused: text 1931, nothing changes).
    if (!social().CanPlaceFurniture(uint32_t(item->header.itemId), x, y)) return 0;
    // Look and mirror start at zero, so the piece has its normal look, and the facing comes from
    // the snap or the wall.
    HouseFurnitureRecord placement{};
    placement.itemId = uint32_t(item->header.itemId);
    // The 64-bit serial travels as two halves: 0x100000002 becomes low 2 and high 1.
    placement.serialLow = uint32_t(item->header.serial);
    placement.serialHigh = uint32_t(item->header.serial >> 32);
    placement.x = uint16_t(x);
    placement.y = uint16_t(y);
    // Clamped before narrowing: 65536 would otherwise wrap to 0 instead of becoming 65535.
    placement.count = uint16_t(std::clamp(item->header.count, 0, 0xFFFF));
    placement.expiry = uint32_t(item->header.timeLimit);
    return house_.PlaceFurniture(placement, true) ? 1 : 0;
}

// Removes the piece of the given kind at a point to make room for another. Nothing happens when
// the point is free or holds the piece named by keep.
void HouseArea::TakeDownFurnitureAt(int x, int y, int kind, uint32_t keep) {
    ISocialRecords& social = proc_.social();
    const uint32_t key = social.FindFurnitureKeyAt(x, y, kind);
    HouseFurnitureRecord record{};
    if (key == 0 || key == keep || !social.FindFurnitureRecord(key, &record)) return;
    // Kept for placing again unless the house storage holds its item.
    bool stored = false;
    // Both end slots are included, and the loop stops at the first item with the record's serial.
    for (int slot = ItemSlot::kFurnitureFirst; slot <= ItemSlot::kFurnitureLast && !stored; ++slot)
        if (const CItem* item = proc_.ownItems.GetAt(slot)) stored = item->header.serial == record.Serial();
    if (!stored) social.StashFurnitureRecord(record);
    // The blocked cells are freed while the object can still be looked up, so this must come
    // before its removal.
    if (CSpriteManager* sprites = proc_.spriteManager_)
        if (CSprite* o = sprites->GetObject(key)) o->MarkObjectBlocks(0);
    proc_.RemoveFurnitureObject(key);
}

// Swaps the room or base piece for the one in an item slot: checks the item, removes the placed
// pieces of that kind, then places the new one.
bool HouseArea::UseBaseFurniture(int slot, int kind) {
    const CItem* item = proc_.OwnCharacter() ? proc_.ownItems.GetAt(slot) : nullptr;
    if (!item || FurnitureKindOf(uint32_t(item->header.itemId)) != kind) return false;
    const int furnitureId = item->define ? int(item->define->param1) : 0;
    const FurnitureDefine* furniture = datas::GetFurnitureData(furnitureId);
    const bool roomMap = furniture && furniture->param1 && *furniture->param1;
    // A room needs a nonempty param1. The test comes before the removal, so a refused item leaves
    // the present room standing.
    if (kind == kRoomFurnitureKind && !roomMap) return false;
    ISocialRecords& social = proc_.social();
    // Old pieces are matched by kind, not by item id, so the default piece is replaced as well.
    for (uint32_t key : social.GetFurnitureObjectKeys()) {
        HouseFurnitureRecord placed{};
        if (social.FindFurnitureRecord(key, &placed) && FurnitureKindOf(placed.itemId) == kind) proc_.RemoveFurnitureObject(key);
    }
    HouseFurnitureRecord placement{};
    placement.itemId = uint32_t(item->header.itemId);
    placement.serialLow = uint32_t(item->header.serial);
    placement.serialHigh = uint32_t(item->header.serial >> 32);
    placement.count = uint16_t(std::clamp(item->header.count, 0, 0xFFFF));
    placement.expiry = uint32_t(item->header.timeLimit);
    PlaceFurniture(placement);
    // A new room changes the map itself, so the stage is entered again with the furniture id;
    // another base piece only needs the info window updated.
    if (kind == kRoomFurnitureKind) {
        proc_.EnterStage(proc_.currentMapId, uint32_t(furnitureId), uint8_t(proc_.houseYardLevel));
        proc_.RefreshStageObjects();
        CStageProc::UpdateItemUI();
    } else {
        CStageProc::UpdateFurnitureInfoWnd(0);
    }
    return true;
}

// Replaces all placed furniture with the given records and fills in a default room or base piece
// when no record has that kind.
void HouseArea::RebuildFurniture(std::span<const HouseFurnitureRecord> records) {
    // Old pieces must go first: left in place they would count toward the house limit, and a
    // record with a known serial would move a piece instead of creating it.
    proc_.ClearPlacedFurniture();
    proc_.social().ResetPendingFurniture();
    CStageProc::UpdateFurnitureList();
    bool room = false, base = false;
    for (const HouseFurnitureRecord& r : records) {
        const int kind = FurnitureKindOf(r.itemId);
        // The kind is noted from the record whether or not the piece can be placed, so a default
        // is added only when the list names none.
        room = room || kind == kRoomFurnitureKind;
        base = base || kind == kBaseFurnitureKind;
        PlaceFurniture(r);
    }
    // The zero serial exempts both defaults from the house limit. The record is reused because
    // only the item id differs.
    HouseFurnitureRecord fallback{};
    if (!room) {
        fallback.itemId = kDefaultRoomItem;
        PlaceFurniture(fallback);
    }
    if (!base) {
        fallback.itemId = kDefaultBaseItem;
        PlaceFurniture(fallback);
    }
}

// ---- the handlers ----

void HouseArea::OnFurnitureInfo(StageMessage message) {
    DecodeThenApply<FurnitureInfoRecord>(message, DecodeFurnitureInfo, [this](const FurnitureInfoRecord& m) {
        // Mode 0 ends furnishing and leaves the pieces as they are; mode 1 starts it, and other
        // modes are ignored.
        if (m.mode == 0) {
            proc_.social().SetFurnitureEditing(false);
            return;
        }
        if (m.mode != 1) return;
        proc_.social().SetFurnitureEditing(true);
        RebuildFurniture(m.records);
        // The script must run before the lookup below, which reads the window's handle from a Lua
        // global.
        GetLua().CallFunction("CreateFurnitureWindow");
        if (CWndBase* info = GlobalWnd("WND_FURNITUREINFO")) {
            ResolveTokenText(m.title, info_.ownerName);
            // The manager is known to exist here because GlobalWnd found a window through it. A
            // missing control, or one of another type, casts to null and is skipped.
            if (auto* title = dynamic_cast<CWndStatic*>(proc_.wndManager_->FindChild(info->handle, kFurnitureTitleControl)))
                title->SetText(info_.ownerName);
        }
    });
}

void HouseArea::OnHouseRefresh(StageMessage message) {
    // The same rebuild as on entering furnishing, but the editing state and the windows stay
    // untouched.
    DecodeThenApply<HouseRefreshRecord>(message, DecodeHouseRefresh,
                                        [this](const HouseRefreshRecord& m) { RebuildFurniture(m.records); });
}

void HouseArea::OnHouseAppear(StageMessage message) {
    DecodeThenApply<HouseAppearRecord>(message, DecodeMessageFields<HouseAppearRecord>, [this](const HouseAppearRecord& m) {
        if (!proc_.OwnCharacter()) return;
        CSprite* o = proc_.Objects().SpawnStaticObject(m.place, true);
        if (!o) return;
        char caption[kHouseNameBytes + 1] = {};
        ResolveTokenText(m.caption, caption);
        ObjectsArea::SetObjectName(o, caption);
        // Only a real house object has an owner and flags; other objects sent by this message keep
        // just their caption.
        if (auto* house = dynamic_cast<CHouseObject*>(o); house && o->classCode == class_code::kHouse) {
            house->SetOwnerName(m.owner);
            house->SetLockFlags(m.value1);
            house->SetSecondFlags(m.value2);
        }
        const uint32_t kind = m.place.objectId;
        const bool still = std::find(std::begin(kStillHouseKinds), std::end(kStillHouseKinds), kind) !=
                           std::end(kStillHouseKinds);
        // Idle 3 plays "Wait3". Values outside 1 to 6 and the still kinds keep the action they
        // were created with.
        if (!still && m.idle >= 1 && m.idle <= 6) {
            const std::string action = "Wait" + std::to_string(m.idle);
            o->SetAction(action.c_str(), 1, 1, 0);
        }
        // Only the low 16 bits select the stage record: map id 0x20005 looks up stage 5.
        const StageDefine* record = datas::GetStageData(int(proc_.currentMapId & 0xFFFF));
        const char* ownName = proc_.Character().Own().name;
        // The house counts as the player's own when the owner name matches exactly, including
        // case.
        if (record && proc_.stage && std::strcmp(m.owner, ownName) == 0) {
            CopyCharsN(info_.ownHouseMap, record->name ? record->name : "", int(kHouseNameBytes));
            // The fallback of 32 keeps the divisions below from dividing by zero.
            const int cell = proc_.stage->CellSize() > 0 ? proc_.stage->CellSize() : 32;
            // The shift drops the fraction bits first: map x 330 with cells of 32 is cell 10.
            info_.ownHouseCellX = (o->x >> 16) / cell;
            info_.ownHouseCellY = (o->y >> 16) / cell;
            CStageProc::UpdateHouseInfo(info_);
        }
        GetStageUi().ShowHouseWaitList(o->handle);
    });
}

void HouseArea::OnNoop321(StageMessage message) { (void)message; }

void HouseArea::OnHouseState(StageMessage message) {
    DecodeThenApply<HouseStateRecord>(message, DecodeMessageFields<HouseStateRecord>, [this](const HouseStateRecord& m) {
        // State 1 only raises the flag. Any other state also ends furnishing and empties the own
        // house's map and cell, so the window stops showing them.
        if (m.state == 1) {
            houseFlag_ = true;
            return;
        }
        houseFlag_ = false;
        proc_.social().SetFurnitureEditing(false);
        info_.ownHouseMap[0] = '\0';
        info_.ownHouseCellX = info_.ownHouseCellY = 0;
        CStageProc::UpdateHouseInfo(info_);
    });
}

void HouseArea::OnHousePetSlot(StageMessage message) {
    DecodeThenApply<HousePetSlotRecord>(message, DecodeMessageFields<HousePetSlotRecord>, [this](const HousePetSlotRecord& m) {
        // A count above 10 drops the whole message, leaving the earlier slots and window as they
        // were.
        if (m.count > 10) return;
        // The slots are stored before the script runs, so a window it creates or updates can read
        // the new values.
        proc_.social().SetHousePetSlots(m.count, m.value);
        GetLua().CallFunction(m.create ? "CreateHousePetSlotWindow" : "UpdateHousePetSlotWindow");
        CStageProc::UpdateHousePetWnd();
    });
}

void HouseArea::OnHouseMobGenSlot(StageMessage message) {
    DecodeThenApply<HouseMobGenSlotRecord>(message, DecodeMessageFields<HouseMobGenSlotRecord>,
                                           [this](const HouseMobGenSlotRecord& m) {
                                               if (m.count > 10) return;
                                               // As with the pet slots, the count is stored before
                                               // the script is called.
                                               proc_.social().SetHouseMobGenSlots(m.count);
                                               GetLua().CallFunction(m.create ? "CreateHouseMobGenSlotWindow"
                                                                              : "UpdateHouseMobGenSlotWindow");
                                           });
}

void HouseArea::OnHouseCastVote(StageMessage message) {
    DecodeThenApply<HouseCastVoteRecord>(message, DecodeMessageFields<HouseCastVoteRecord>, [](const HouseCastVoteRecord& m) {
        // The cast hands Lua a plain string pointer rather than the array type the field has.
        GetLua().CallGlobal<void>("CreateHouseCastVoteNoteWindow", static_cast<const char*>(m.name));
    });
}

void HouseArea::OnHouseViewVote(StageMessage message) {
    DecodeThenApply<HouseViewVoteRecord>(message, DecodeHouseViewVote, [this](const HouseViewVoteRecord& m) {
        // Page, total and count change only together and only when the notes are accepted, so they
        // keep describing the stored page. The window is opened either way.
        if (proc_.social().SetHouseVoteNotes(m.page, m.total, m.notes)) {
            votePage_ = m.page;
            voteTotal_ = m.total;
            voteCount_ = int(m.notes.size());
        }
        GetLua().CallFunction("CreateHouseViewVoteNoteWnd");
    });
}

void HouseArea::OnHousePasswordList(StageMessage message) {
    DecodeThenApply<HousePasswordListRecord>(message, DecodeMessageFields<HousePasswordListRecord>,
                                             [](const HousePasswordListRecord& m) {
                                                 // A zero value opens no window.
                                                 if (m.value) GetLua().CallFunctionInt("CreateListHousePWWnd", int32_t(m.value));
                                             });
}

void HouseArea::OnHouseInfo(StageMessage message) {
    DecodeThenApply<HouseInfoRecord>(message, DecodeMessageFields<HouseInfoRecord>, [this](const HouseInfoRecord& m) {
        // Replaces the whole block of values; the owner name and own house position beside it are
        // kept.
        info_.values = m;
        CStageProc::UpdateHouseInfo(info_);
    });
}

void HouseArea::OnHouseOwner(StageMessage message) {
    DecodeThenApply<HouseOwnerRecord>(message, DecodeMessageFields<HouseOwnerRecord>, [this](const HouseOwnerRecord& m) {
        const std::string name(m.name);
        // This is the same name field OnFurnitureInfo fills for its window title, so the later
        // message wins.
        ResolveTokenText(name.c_str(), info_.ownerName);
        CStageProc::UpdateHouseInfo(info_);
    });
}

void HouseArea::OnFurnitureList(StageMessage message) {
    DecodeThenApply<FurnitureTakenRecord>(message, DecodeMessageFields<FurnitureTakenRecord>, [this](const FurnitureTakenRecord& m) {
        ISocialRecords& social = proc_.social();
        // The high half is widened before the shift; in 32 bits the shift by 32 would be
        // undefined.
        const uint64_t serial = uint64_t{m.serialHigh} << 32 | m.serialLow;
        HouseFurnitureRecord pending{};
        // Pending pieces are looked up first: they have no sprite or blocked cells, so dropping
        // the entry and refreshing the item windows is enough.
        if (social.FindPendingFurniture(serial, &pending)) {
            social.RemovePendingFurniture(serial, FurnitureKindOf(pending.itemId));
            CStageProc::UpdateItemUI();
            return;
        }
        const uint32_t key = serial ? social.FindFurnitureKeyBySerial(serial) : 0;
        if (!key) return;
        if (CSpriteManager* sprites = proc_.spriteManager_)
            if (CSprite* o = sprites->GetObject(key)) o->MarkObjectBlocks(0);
        proc_.RemoveFurnitureObject(key);
        // Cells are marked again after the removal, so the marks come from the remaining pieces
        // alone.
        proc_.RemarkFurnitureBlocks();
        proc_.RefreshStageObjects();
    });
}
