// The objects area's handlers and the rules of what it keeps: the appear messages of players,
// NPCs, pets, placeable and plain objects, moving, turning, renaming and leaving; the character
// copy for scripts; the worn look; the head offsets, the attacker list and the plates.
#include "client/stage/objects/objects_area.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/stage/attached_wnds.h"
#include "client/stage/net/message_table.h"
#include "client/stage/net/object_messages.h"
#include "client/stage/stage_places.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/world/chars/char_object.h"
#include "client/world/chars/paper_doll.h"
#include "client/world/items/item.h"
#include "client/world/map/stage.h"
#include "client/world/maps/map_marks.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/objects/class_codes.h"

namespace {

// Applies object messages to the sprites in view and keeps their looks, name plates and crown
// plates in step. An appear handler gets or creates the object by its server id, stores its state,
// places it and fills its items, and for dressed characters then calls RebuildCharLook, which
// reads those values and ends by refreshing the crown. The plate code shares companions_, the
// handles of the players in view, and plateMap_, the limited set of players that hold a name
// plate. Both keep handles, which are looked up again before the object is used, because the
// object may have been deleted since.
constexpr int kOtherPlayerObject = 999;
// Minus 1000 pixels in 16.16. A clone is created there and stays off the map until CloneCharacter
// gives it the source's position as its last step.
constexpr int32_t kOffMapFixed = -1000 * 65536;
constexpr int kDeadState = 7, kIdleState = 8, kWorkState = 9, kTitleState = 10, kActionTextState = 11;
constexpr uint32_t kStateBit0 = 0x1, kStateBit27 = 0x8000000, kStateBit31 = 0x80000000u;
// Two separate bits, 0x100000 and 0x100. The tests compare the masked value with zero, so either
// bit alone is enough.
constexpr uint32_t kHiddenFlags = 0x100100;
constexpr uint32_t kHiddenSecondFlag = 0x40;
constexpr int kPlayerSlots = 16, kDressedSlots = 15, kCloneSlots = 15;
constexpr int kHouseStageKind = 500;
constexpr int kOwnHeadGearSlot = 250, kHeadGearSlot = 14;
constexpr int kFoundPlayerText = 807;

bool IsPlayer(const CSprite* o) { return o && (o->IsKindOf(class_code::kOtherPlayer) || o->IsKindOf(class_code::kOwnPlayer)); }

void SetPlaced(CSprite* o, uint8_t placed) {
    if (auto* net = dynamic_cast<CNetObject*>(o)) net->placed = placed;
}

// The worn item of a display slot (0 empties it); an id without item record leaves it empty.
void SetItemSlot(CCharObject& ch, int slot, uint32_t itemId) {
    if (!ch.SetItemSlot(slot, int(itemId))) ch.items.DeleteSlot(slot);
}

// The values of the head record that every character appear message applies.
void ApplyHeadValues(CCharObject& ch, const CharHeadRecord& h) {
    ch.side = h.relation;
    ch.level = int32_t(h.level);
    ch.SetValue(h.keptValue);
    ch.tableId = h.npcId;
    ch.pairC = h.pairC;
}

}  // namespace

// Either option switches the crowns off; both must be off for them to show.
bool ObjectsArea::CrownsShown() { return !ScriptOptionOn("NoEqCrown") && !ScriptOptionOn("NoEqCrownTemp"); }

// ---- creation and placing ----

CSprite* ObjectsArea::SpawnStaticObject(const PlaceableRecord& m, bool hidden) {
    // The call may hand back an object that already exists under this server id. One that is not
    // of the static class is left untouched and the caller gets null.
    CSprite* o = context_.GetOrCreateObject(m.serverId, int(m.objectId));
    if (!o || !o->IsKindOf(class_code::kStatic)) return nullptr;
    auto* net = dynamic_cast<CNetObject*>(o);
    if (net) net->status = m.stateFlags;
    o->SetDirection(FacingAngle(m.facing));
    o->scriptValues[0] = m.valueA;
    o->scriptValues[1] = m.valueB;
    // The changes are gathered in two masks and applied in one call. State flags 0x5, for example,
    // add nothing and remove the shadow and both depth flags, while 0x2 only adds the mirroring.
    uint32_t add = 0, remove = 0;
    if (m.stateFlags & 0x1) remove |= kSpriteShadow;
    if (m.stateFlags & 0x2) add |= kSpriteMirrored;
    if (hidden || (m.stateFlags & 0x4)) remove |= kSpriteDepthScenery | kSpriteDepthScenery2;
    o->ModifyFlags(add, remove);
    o->SetLayer(m.layer);
    context_.SetObjectCell(o, m.x, m.y, false);
    SetPlaced(o, 1);
    return o;
}


// Makes a second object that looks like the source and stands at its place, and returns its
// handle, or 0 when nothing could be created. A player or the own character becomes a new
// other-player object dressed item by item; anything else is created again from its own object id,
// without copying items.
ObjectHandle ObjectsArea::CloneCharacter(CSprite* source) {
    if (!source || !context_.Sprites()) return 0;
    auto* from = dynamic_cast<CCharObject*>(source);
    const bool own = source == context_.OwnCharacter();
    CSprite* copy = nullptr;
    if (from && (own || IsPlayer(source))) {
        copy = context_.Sprites()->CreateObject(kOtherPlayerObject, 0, kOffMapFixed, kOffMapFixed, 0, 0);
        auto* ch = dynamic_cast<CCharObject*>(copy);
        if (ch) {
            ch->npcLook = from->npcLook;
            ch->items.Reset(kCloneSlots);
            auto idAt = [](const CItems& items, int slot) {
                const CItem* item = items.GetAt(slot);
                return item ? uint32_t(item->header.itemId) : 0u;
            };
            // The own character's worn things are kept by the context, those of other players in
            // the character object itself.
            const CItems& worn = own ? context_.OwnItems() : from->items;
            for (int slot : kLookSlots) SetItemSlot(*ch, slot, own ? 0 : idAt(worn, slot));
            SetItemSlot(*ch, 13, idAt(from->items, 3));
            SetItemSlot(*ch, 14, 0);
            if (own) {
                // The own character's clone wears costumes: slots 242 to 248 go to slots 1 to 7,
                // so k = 1 copies slot 243 into slot 2. An empty costume slot gives id 0, which
                // leaves the clone's slot empty.
                for (int k = 0; k < 7; ++k) SetItemSlot(*ch, 1 + k, idAt(context_.OwnItems(), 242 + k));
                const CItem* doll = context_.OwnItems().GetAt(249);
                const CItem* tenth = context_.OwnItems().GetAt(10);
                const DollDefine* record = doll ? datas::GetDollData(doll->header.itemId) : nullptr;
                // Slot 249 shows on the clone only if its item has a doll record and fits the type
                // of the item in the own slot 10. Without an item in slot 10 there is nothing to
                // fit and the costume is left out.
                if (record && tenth && MountCostumeFits(*record, uint32_t(tenth->ItemType())))
                    SetItemSlot(*ch, 10, uint32_t(doll->header.itemId));
            }
            ch->SetLookBytes({from->sex, from->hairStyle, from->heightIndex, from->skinColor, from->hairColor});
            // The clone is not the own character for RebuildCharLook, so costumes are looked for
            // in its ordinary look slots. That is why the own costume ids were moved there first.
            RebuildCharLook(ch);
        }
    } else {
        copy = context_.Sprites()->CreateObject(source->objectId, 0, kOffMapFixed, kOffMapFixed, 0, 0);
    }
    if (!copy) return 0;
    // The mask bit and the entry in the room's list are dropped together, so that the two agree
    // about the copy.
    copy->listMask &= ~int32_t(kRoomList4);
    if (copy->room) copy->room->RemoveList4(copy);
    copy->SetDirection(source->facing);
    if (const auto* net = dynamic_cast<const CNetObject*>(source)) SetPlaced(copy, net->placed);
    copy->SetPosition(source->x, source->y);
    return copy->handle;
}


// ---- the worn look ----

namespace {

// These are the same bits of stateWord1 as kStateBit27 and kStateBit31. The first forces the
// default look, the second keeps the doll switch from hiding this character's costumes.
constexpr uint32_t kDefaultLookState = 0x8000000, kDollSwitchExempt = 0x80000000u;
// The own character wears its costumes in slots 242 + layer (243 the full costume, 249 the
// mount's); other characters carry them in the equipment slots themselves.
constexpr int kOwnCostumeSlot = 242;

// Null stands for an empty slot as well as for an item without a record, so the dressing code has
// one case to test.
const ItemDefine* WornRecord(const CItems& items, int slot) {
    const CItem* item = items.GetAt(slot);
    return item ? item->define : nullptr;
}

// The own character's mount costume shows only while its mount slot holds a ride or robot item.
DollWear WornBy(const CItems& items, bool own, bool headShown) {
    // The functions below keep this pointer and not a copy of the items, so the DollWear must not
    // outlive the container it was made from.
    const CItems* list = &items;
    return DollWear{
        [list](int layer) { return WornRecord(*list, kLookSlots[size_t(layer)]); },
        [list, own](int layer) { return WornRecord(*list, own ? kOwnCostumeSlot + layer : kLookSlots[size_t(layer)]); },
        [](int id) { return datas::GetDollData(id); }, headShown, own};
}

}  // namespace

// Picks one of three looks in a fixed order: the default look by state bit, then the
// transformation by npcLook, then the paper doll from the worn items. The state word, npcLook,
// specialPose and the items must therefore be set before the call. Objects that are not characters
// are ignored.
void ObjectsArea::RebuildCharLook(CSprite* character) {
    auto* ch = dynamic_cast<CCharObject*>(character);
    if (!ch) return;
    // The two tests serve different ends: this one decides which item container and costume slots
    // are read, the next one whether doll switch 1 spares the character.
    const bool own = character == context_.OwnCharacter();
    const bool ownPlayer = ch->IsOwnCharacter();
    // A seated or dead character shows no mount.
    const bool hideMount = ch->specialPose == 7 || ch->specialPose == 8;
    // Cleared up front because just one path, the full costume, sets it again; otherwise a
    // character that took its costume off would keep the mark.
    ch->costume = 0;
    // Layer 7 (the ride) gives the two extra look values.
    auto takeRide = [ch](const CharLook& look) {
        ch->rideId = uint16_t(look.pairs[7].value);
        ch->rideValue = uint16_t(look.pairs[7].extra);
    };
    if (ch->stateWord1 & kDefaultLookState) {
        ch->EnableDollLayers(true);
        ch->SetLook(GetDefaultLookA());
        ch->rideId = ch->rideValue = 0;
        ch->headCovering = 0;
        ch->RebuildLook(CCharObject::kRebuildAll);
    } else if (ch->npcLook != 0) {
        // A transformation draws the character from its own OBJECT, without the paper doll.
        ch->EnableDollLayers(false);
        ch->ChangeThing(ch->npcLook, false);
    } else {
        ch->EnableDollLayers(true);
        // Switch 2 hides costumes on everyone and switch 1 on everyone but the own player, while
        // the exempt bit overrules both. With switch 1 another player without the bit gives true
        // and the own player false.
        const bool hideCostumes =
            !(ch->stateWord1 & kDollSwitchExempt) && (context_.DollSwitch() == 2 || (context_.DollSwitch() == 1 && !ownPlayer));
        const DollWear wear = WornBy(own ? context_.OwnItems() : ch->items, own, !hideCostumes && context_.DollHeadSwitch());
        WornLook w;
        // A full costume replaces the whole look, so when one is found the item and costume passes
        // of the other branch are skipped.
        if (DressFullCostume(wear, w)) {
            ch->costume = 1;
            // Emptied before SetLook and takeRide, so that the mount goes from the drawn look and
            // the ride values are taken from the emptied pair too.
            if (hideMount) w.look.pairs[7] = {};
            ch->headCovering = w.headMode;
            ch->SetLook(w.look);
            takeRide(w.look);
            ch->RebuildLook(CCharObject::kRebuildCostume);
        } else {
            // The order matters: the costume pass works on the look that the worn items have
            // already filled in.
            DressWornItems(wear, w);
            DressCostumes(wear, w);
            if (w.look.SetSlot1Default()) w.bodySwap = true;
            if (hideCostumes) {
                // Emptying the pairs after both passes removes what either of them put there. When
                // costumes may show but the head switch is off, only pair 0 is emptied.
                w.look.pairs[0] = w.look.pairs[5] = w.look.pairs[6] = {};
                w.look.SetSlot1Default(true);
                w.bodySwap = true;
            } else if (!context_.DollHeadSwitch()) {
                w.look.pairs[0] = {};
            }
            // Converted after dressing and hiding, so that the shape ids come from the final
            // choice of pairs.
            w.look.ToShapeIds();
            if (hideMount) w.look.pairs[7] = {};
            ch->headCovering = w.headMode;
            ch->layer3Swap = w.bodySwap;
            ch->layer5Swap = w.backSwap;
            ch->SetLook(w.look);
            takeRide(w.look);
            ch->RebuildLook(CCharObject::kRebuildAll);
        }
    }
    // Reached from all three branches, so a caller of RebuildCharLook need not refresh the shadow
    // number or the crown for the new look itself.
    ch->shadowNumber = ch->LoadShadowNumber();
    RefreshCrown(character, CrownsShown(), 0);
}

// A null object, or one that is not a net object, fails the cast and nothing happens.
// OnObjectRename relies on this and passes its lookup result on unchecked.
void ObjectsArea::SetObjectName(CSprite* object, std::string_view name) {
    if (auto* net = dynamic_cast<CNetObject*>(object)) CopyMessageText(net->name, 33, name);
}

// ---- appear messages ----

void ObjectsArea::OnPlayerAppear(StageMessage message) {
    DecodeThenApply<PlayerAppearRecord>(message, DecodePlayerAppear, [this](const PlayerAppearRecord& m) {
        CSprite* o = context_.GetOrCreatePlayerObject(m.serverId, false);
        if (!o) return;
        auto* ch = dynamic_cast<CCharObject*>(o);
        // The same flags go into status and stateWord1. They are stored early because the look,
        // the plate tests and the crown further down read stateWord1.
        if (auto* net = dynamic_cast<CNetObject*>(o)) net->status = m.stateFlags;
        if (ch) ch->stateWord1 = m.stateFlags;
        context_.SetObjectCell(o, m.cellX, m.cellY, true);
        if (ch) ch->side = m.relation;
        SetObjectName(o, m.name);
        if (ch) {
            CopyMessageText(ch->secondName, m.secondName);
            CopyMessageText(ch->guildName, m.guildName);
            ch->guildValue = m.guildValue;
            ch->guildId = m.guildId;
        }
        o->SetDirection(FacingAngle(m.facing));
        SetPlaced(o, 1);
        if (ch) {
            // Sixteen slots here, one more than a clone or a dressed NPC gets, since slot 15 takes
            // the speech bubble item.
            ch->items.Reset(kPlayerSlots);
            // The message's look items run parallel to kLookSlots: entry k belongs to the slot
            // number found at index k, not to slot k.
            for (size_t k = 0; k < kLookSlots.size(); ++k) SetItemSlot(*ch, kLookSlots[k], m.lookItems[k]);
            SetItemSlot(*ch, 13, m.weaponItem);
            SetItemSlot(*ch, 14, m.badgeItem);
            SetItemSlot(*ch, 15, m.speechBubbleItem);
            ch->npcLook = int32_t(m.shape);
            ch->SetLookBytes({m.body, m.hair, m.height, m.colour, m.hairColour});
            ch->pairC = m.pairC;
            RebuildCharLook(ch);
            ch->crownId = m.crownId;
        }
        // The object may already have been in view, as the call above also returns existing ones.
        // Adding its handle once keeps the loops over companions_ from handling a player twice.
        if (std::find(companions_.begin(), companions_.end(), o->handle) == companions_.end()) companions_.push_back(o->handle);
        // With the option off this call still has work to do: it removes a name plate left from
        // before and brings the crown plate up to date.
        UpdateCrownInfo(o, ScriptOptionOn("ShowCharInfo"));
        // An empty watched name means that nobody is looked for; without the first test a player
        // with an empty name would match it.
        if (!context_.WatchedPlayerName().empty() && context_.WatchedPlayerName() == m.name) {
            foundPlayer_ = o->handle;
            UiWindowLogic().AddSystemMessage(GetMsgString(kFoundPlayerText), 7);
        }
        // Applied last, when the object is placed and dressed. States 7 to 11 are acted on here;
        // other values change nothing.
        switch (m.actionState) {
        case kDeadState:
            if (ch) ch->PlayDead(false);
            break;
        case kIdleState:
            if (ch) ch->ResetToIdle(false);
            break;
        case kWorkState:
            if (ch) ch->PlayWork(m.workKind);
            break;
        case kTitleState: {
            // The copy supplies the zero-terminated text that the call takes and lives until the
            // end of this case.
            const std::string title(m.title);
            GetStageUi().AttachTitleWndToObject(o->handle, m.titleKind, title.c_str());
            break;
        }
        case kActionTextState:
            if (ch) ch->ShowActionText(m.actionTextKind);
            break;
        default: break;
        }
    });
}

// Nothing is applied while there is no own character, because the enemy test below compares the
// NPC with it.
void ObjectsArea::OnNpcAppear(StageMessage message) {
    CSprite* own = context_.OwnCharacter();
    if (!own) return;
    DecodeThenApply<NpcAppearRecord>(message, DecodeNpcAppear, [this, own](const NpcAppearRecord& m) {
        const CharHeadRecord& h = m.head;
        CSprite* o = context_.GetOrCreateObject(h.serverId, int(h.objectId));
        if (!o) return;
        auto* ch = dynamic_cast<CCharObject*>(o);
        if (auto* net = dynamic_cast<CNetObject*>(o)) net->status = h.stateFlags;
        if (ch) ch->stateWord1 = h.stateFlags;
        context_.SetObjectCell(o, h.cellX, h.cellY, true);
        // The name comes from the client's NPC table and not from the message. An id without a
        // record, or a record without a name, gives an empty name.
        const NpcDefine* npc = datas::GetNpcData(h.npcId);
        SetObjectName(o, npc && npc->name ? npc->name : "");
        o->SetDirection(FacingAngle(h.facing));
        SetPlaced(o, 1);
        if (ch) ApplyHeadValues(*ch, h);
        o->scriptValues[0] = h.valueA;
        o->scriptValues[1] = h.valueB;
        if (ch && h.actionState == kDeadState) ch->PlayDead(false);
        const auto* ownChar = dynamic_cast<const CCharObject*>(own);
        // Whether the own character counts the NPC an enemy (the test is false for the own character
        // as the other side).
        const bool enemy = ch && ownChar ? ownChar->IsEnemyOf(ch) : maps::IsEnemyOf(o, own);
        // The plate and the quest mark are for living NPCs that are not enemies and have state bit
        // 0 set and bit 27 clear. Flags 0x1 pass, 0x8000001 fail because of bit 27, and 0 fails
        // for want of bit 0.
        if (o->IsKindOf(class_code::kNpc) && !enemy && h.actionState != kDeadState &&
            !(h.stateFlags & kStateBit27) && (h.stateFlags & kStateBit0)) {
            if (!(o->spriteFlags & kHiddenFlags) && npc && npc->name && *npc->name) {
                const CStage* stage = context_.CurrentStage();
                // Without a stage, or with a cell size of 0, 32 pixels are assumed, which also
                // prevents a division by zero. At that size an x of 20971520 is 320 pixels and so
                // cell 10.
                const int cell = stage && stage->CellSize() > 0 ? stage->CellSize() : 32;
                context_.Places().SetNpcCell(npc->name, {int(uint16_t((o->x >> 16) / cell)), int(uint16_t((o->y >> 16) / cell))});
            }
            GetStageUi().ShowNpcPlate(o->handle);
            if (ch) ch->UpdateQuestMark();
        }
        if (m.dressed && ch) {
            SetupNpcObject(*ch, m.look);
            ch->EnableDollLayers(true);
            // RebuildCharLook tests npcLook before it looks at the items, so a value left here
            // would draw a transformation instead of the clothes just filled in.
            ch->npcLook = 0;
            ch->appearedAsNpc = 1;
            RebuildCharLook(ch);
        }
        if (ch) {
            ch->attrCode66 = int32_t(h.attribute66);
            ch->SetExtraValue(int32_t(h.extraValue));
            ch->SetExtraByte(h.extraByte);
            // An NPC that is not dressed has not passed through RebuildCharLook, so its shadow
            // number has to be loaded here.
            ch->shadowNumber = ch->LoadShadowNumber();
        }
    });
}

// Fills in the class, look bytes, crown and items of an NPC that wears clothes like a player. It
// does not redraw anything: the caller follows with RebuildCharLook.
void ObjectsArea::SetupNpcObject(CCharObject& ch, const PlayerLookRecord& look) {
    ch.classCode = class_code::kNpc;
    ch.SetLookBytes({look.body, look.hair, look.height, look.colour, look.hairColour});
    ch.crownId = look.crownId;
    ch.items.Reset(kDressedSlots);
    for (size_t k = 0; k < kLookSlots.size(); ++k) SetItemSlot(ch, kLookSlots[k], look.lookItems[k]);
    SetItemSlot(ch, 13, look.weaponItem);
    SetItemSlot(ch, 14, look.badgeItem);
}

// Sets up a pet like other characters, but with the name and owner name from the message. If the
// pet is the one the own character has summoned, it is also recorded in summonedPet_ and the pet's
// windows are refreshed.
void ObjectsArea::OnPetAppear(StageMessage message) {
    DecodeThenApply<PetAppearRecord>(message, DecodePetAppear, [this](const PetAppearRecord& m) {
        const CharHeadRecord& h = m.head;
        CSprite* o = context_.GetOrCreateObject(h.serverId, int(h.objectId));
        if (!o) return;
        o->classCode = class_code::kPet;
        auto* ch = dynamic_cast<CCharObject*>(o);
        if (auto* net = dynamic_cast<CNetObject*>(o)) net->status = h.stateFlags;
        if (ch) ch->stateWord1 = h.stateFlags;
        context_.SetObjectCell(o, h.cellX, h.cellY, true);
        SetObjectName(o, m.name);
        if (ch) CopyMessageText(ch->ownerName, 33, m.ownerName);
        o->SetDirection(FacingAngle(h.facing));
        SetPlaced(o, 1);
        if (ch) {
            ApplyHeadValues(*ch, h);
            if (h.actionState == kDeadState) ch->PlayDead(false);
            ch->hp = int32_t(m.hp);
            ch->attrCode66 = int32_t(h.attribute66);
            ch->SetExtraValue(int32_t(h.extraValue));
            ch->SetExtraByte(h.extraByte);
        }
        const CSprite* own = context_.OwnCharacter();
        const auto* ownNet = dynamic_cast<const CNetObject*>(own);
        // Two things must hold: the owner id is the own character's server id, and container and
        // slot are not both 0. Container 0 with slot 3 passes, while 0 and 0 is treated like a
        // stranger's pet.
        if ((m.container != 0 || m.slot != 0) && ownNet && uint32_t(ownNet->serverId) == m.ownerId) {
            summonedPet_.container = m.container;
            summonedPet_.slot = m.slot;
            // RefreshCharacter later compares this id with an object's server id to decide whether
            // the pet windows need an update.
            summonedPet_.id = m.petId;
            if (ch) {
                // Maximum HP (attribute code 1), maximum MP (code 3) and MP (code 2).
                ch->attrCode1 = petMirror_.maxHp;
                // The maxima and the MP come from the mirrored pet values; the HP was taken from
                // the message above.
                ch->attrCode3 = petMirror_.maxMp;
                ch->costPool1 = petMirror_.mp;
            }
            GetStageUi().UpdateItemUI();
            GetStageUi().UpdateQuickCommandWnd();
            GetStageUi().UpdatePetPicture();
            UpdatePetInfoIcons();
            GetStageUi().SendPetEquipSuit();
        }
        if (ch) ch->shadowNumber = ch->LoadShadowNumber();
    });
}

void ObjectsArea::OnStaticObjectAppear(StageMessage message) {
    DecodeThenApply<PlaceableRecord>(message, DecodeStaticObject,
                                     [this](const PlaceableRecord& m) { SpawnStaticObject(m, false); });
}

void ObjectsArea::OnMaterialPointAppear(StageMessage message) {
    DecodeThenApply<MaterialPointRecord>(message, DecodeMaterialPoint, [this](const MaterialPointRecord& m) {
        // Null means that the object could not be made or is not static, and then none of the
        // material values are applied.
        CSprite* o = SpawnStaticObject(m.place, false);
        if (!o) return;
        if (auto* net = dynamic_cast<CNetObject*>(o)) net->tableId = m.matId, net->gatherKind = m.keptByte;
        const MatDefine* mat = datas::GetMatData(m.matId);
        SetObjectName(o, mat && mat->name ? mat->name : "");
    });
}

void ObjectsArea::OnFurnitureAppear(StageMessage message) {
    DecodeThenApply<FurnitureAppearRecord>(message, DecodeFurnitureAppear, [this](const FurnitureAppearRecord& m) {
        CSprite* o = SpawnStaticObject(m.place, false);
        if (!o) return;
        // OnObjectLeave recognises furniture by this class code and treats it differently inside a
        // house.
        o->classCode = class_code::kFurniture;
        if (auto* net = dynamic_cast<CNetObject*>(o)) net->tableId = int32_t(m.keptValue);
        context_.RefreshStageObjects();
    });
}

void ObjectsArea::OnFarmObjectAppear(StageMessage message) {
    DecodeThenApply<FarmObjectRecord>(message, DecodeFarmObject, [this](const FarmObjectRecord& m) {
        CSprite* o = SpawnStaticObject(m.place, false);
        if (!o) return;
        o->classCode = class_code::kFarmPlot;
        if (auto* farm = dynamic_cast<CFarmObject*>(o)) {
            farm->state = m.state;
            farm->value = int32_t(m.keptValue);
        }
        // The crop's name is set in state 0 alone; in other states the object keeps the name it
        // has.
        if (m.state == 0) {
            const CropsDefine* crops = datas::GetCropsData(int(m.cropsId));
            SetObjectName(o, crops && crops->name ? crops->name : "");
        }
    });
}

// The plainest of the appear messages: it sets the status and the cell and leaves direction, name
// and the placed mark as they are.
void ObjectsArea::OnObjectAppear(StageMessage message) {
    DecodeThenApply<ObjectAppearRecord>(message, DecodeObjectAppear, [this](const ObjectAppearRecord& m) {
        CSprite* o = context_.GetOrCreateObject(m.serverId, int(m.objectId));
        if (!o) return;
        if (auto* net = dynamic_cast<CNetObject*>(o)) net->status = m.stateFlags;
        context_.SetObjectCell(o, m.cellX, m.cellY, true);
    });
}

// ---- moving, turning, renaming and leaving ----

void ObjectsArea::OnObjectLeave(StageMessage message) {
    DecodeThenApply<ObjectLeaveRecord>(message, DecodeObjectLeave, [this](const ObjectLeaveRecord& m) {
        if (!context_.Sprites()) return;
        const ObjectHandle handle = context_.Sprites()->FindHandleByServerId(m.serverId);
        CSprite* o = context_.Sprites()->GetObject(handle);
        // An unknown server id ends here, and so does the own character, which a leave message
        // cannot remove.
        if (!o || handle == context_.Sprites()->mainPlayer) return;
        bool fade = m.mode == 1;
        const CStage* stage = context_.CurrentStage();
        if (o->IsKindOf(class_code::kFurniture) && stage && stage->StageId() == kHouseStageKind) {
            // The blocked cells are released and the piece taken out of its room before the stage
            // objects are refreshed, so the refresh finds it gone.
            o->MarkObjectBlocks(0);
            o->LeaveRoom();
            context_.RefreshStageObjects();
            // Out of its room it is neither drawn nor updated, so a fade would never end and
            // the piece would stay under its server id: it goes at once.
            fade = false;
        }
        // Asked before the removal, since the object may not be touched after DeleteObject. The
        // clean-up below needs nothing but the handle.
        const bool player = IsPlayer(o);
        if (fade) o->FadeOutAndRemove(32, 0, 16);
        else context_.Sprites()->DeleteObject(handle);
        if (player) {
            companions_.erase(std::remove(companions_.begin(), companions_.end(), handle), companions_.end());
            // The leaving player's place in the plate map is free again.
            for (auto it = plateMap_.begin(); it != plateMap_.end();)
                it = it->second == handle ? plateMap_.erase(it) : std::next(it);
            // A name plate place may have become free, and this gives it to a player in view who
            // had to do without.
            RefreshObjectInfo();
        }
    });
}

void ObjectsArea::OnObjectStop(StageMessage message) {
    DecodeThenApply<ObjectStopRecord>(message, DecodeObjectStop, [this](const ObjectStopRecord& m) {
        if (!context_.Sprites()) return;
        CSprite* o = context_.Sprites()->GetObject(context_.Sprites()->FindHandleByServerId(m.serverId));
        auto* ch = dynamic_cast<CCharObject*>(o);
        if (ch && (o->IsKindOf(class_code::kCharacter) || o == context_.OwnCharacter())) ch->StopMove(true);
    });
}

// Has three outcomes: a jump places the object at the end point at once, a character walks there
// by its own path steps, and any other object glides at constant speed.
void ObjectsArea::OnObjectMove(StageMessage message) {
    DecodeThenApply<ObjectMoveRecord>(message, DecodeObjectMove, [this](const ObjectMoveRecord& m) {
        if (!context_.Sprites()) return;
        CSprite* o = context_.Sprites()->GetObject(context_.Sprites()->FindHandleByServerId(m.serverId));
        if (!o) return;
        // The object's present position is passed in whole pixels, like the message's points,
        // hence the shift down from 16.16.
        const MoveStep step = ComputeMoveStep(m.startX, m.startY, m.endX, m.endY, o->x >> 16, o->y >> 16, m.speed);
        CCharObject* ch = o->AsCharObject();
        if (step.jump) {
            // An earlier walk would carry the object away from the end again.
            if (ch) ch->StopMove(false);
            context_.SetObjectCell(o, m.endX, m.endY, false);
            return;
        }
        // The end point in 16.16 as the placing clamps it.
        const int32_t ex = int32_t(std::clamp<int64_t>(m.endX, -32768, 32767) * 65536);
        // The limits are those of int32_t in 16.16: 32767 x 65536 is 2147418112 and -32768 x 65536
        // is the lowest value. An end of 40000 is thus held at 32767 instead of wrapping to a
        // negative position.
        const int32_t ey = int32_t(std::clamp<int64_t>(m.endY, -32768, 32767) * 65536);
        if (ch) {
            // The character walks its path at speed x 4 / 100 x f pixels a tick.
            ch->speedFactor = float(step.factor);
            // Both speed values are stored before StartNextStep, so that the first step already
            // uses them.
            ch->walkSpeed = m.speed;
            ch->PushBack(ex, ey);
            ch->StartNextStep();
            return;
        }
        // Fixed-point speed, for example 2.5 pixels a tick is 163840. The upper bound is needed
        // because converting a double beyond the int32_t range is undefined. A speed of 0 stops
        // the object instead.
        const double perTick = std::min(step.pixelsPerTick * 65536.0, double(INT32_MAX));
        if (perTick > 0.0) o->MoveTo(ex, ey, int32_t(perTick));
        else o->vx = o->vy = 0;
    });
}

void ObjectsArea::OnObjectTurn(StageMessage message) {
    DecodeThenApply<ObjectTurnRecord>(message, DecodeObjectTurn, [this](const ObjectTurnRecord& m) {
        if (!context_.Sprites()) return;
        if (CSprite* o = context_.Sprites()->GetObject(context_.Sprites()->FindHandleByServerId(m.serverId)))
            o->SetDirection(FacingAngle(m.facing));
    });
}

void ObjectsArea::UpdatePetInfoIcons() { GetStageUi().UpdatePetInfoIcons(); }

void ObjectsArea::OnObjectRename(StageMessage message) {
    DecodeThenApply<ObjectRenameRecord>(message, DecodeObjectRename, [this](const ObjectRenameRecord& m) {
        if (!context_.Sprites()) return;
        SetObjectName(context_.Sprites()->GetObject(context_.Sprites()->FindHandleByServerId(m.serverId)), m.name);
    });
}

void ObjectsArea::OnObjectValues(StageMessage message) {
    DecodeThenApply<ObjectValuesRecord>(message, DecodeObjectValues, [this](const ObjectValuesRecord& m) {
        if (!context_.Sprites()) return;
        auto* ch = dynamic_cast<CCharObject*>(context_.Sprites()->GetObject(context_.Sprites()->FindHandleByServerId(m.serverId)));
        if (!ch) return;
        ch->totemValues[0] = int32_t(m.a);
        ch->totemValues[1] = int32_t(m.b);
        // The handle is cleared even if the effect object no longer exists, so that the next
        // message with this bit does not look for it again.
        if ((m.b & 0x40) && ch->stateEffect) {
            if (CSprite* effect = context_.Sprites()->GetObject(ch->stateEffect)) effect->FadeOutAndRemove(32, 0, 8);
            ch->stateEffect = 0;
        }
        // Runs after the values are stored, so that status scripts and windows are judged afresh
        // for this character.
        RefreshCharacter(ch);
    });
}

// Gives the height above the character at which plates start. Head gear adds 32, so a head top of
// 80 becomes 112; the own character's gear is in slot 250 of its items, that of others in slot 14.
// Anything that is not a character gives 0.
int ObjectsArea::GetHeadOffset(CSprite* character) {
    auto* ch = dynamic_cast<CCharObject*>(character);
    if (!ch) return 0;
    int offset = ch->GetHeadTopOffset();
    const bool own = character == context_.OwnCharacter();
    const CItem* gear = own ? context_.OwnItems().GetAt(kOwnHeadGearSlot) : ch->items.GetAt(kHeadGearSlot);
    if (gear) offset += 32;
    return offset;
}

// With the picture shown the height is fixed at 62. Without it the plate has 36 plus 13 for each
// step of ShowCharWords: 0 gives 36, 1 gives 49 and 2 gives 62.
int ObjectsArea::GetNamePlateHeight() {
    CLua& lua = GetLua();
    if (lua.GetGlobalInt("ShowCharImage") > 0) return 62;
    return lua.GetGlobalInt("ShowCharWords") * 13 + 36;
}

int ObjectsArea::GetCrownBaseOffset(CSprite* character) {
    auto* ch = dynamic_cast<CCharObject*>(character);
    // The plate's height counts only if a name plate is really attached. The option alone is not
    // enough, since the number of plates is limited and a player may have gone without.
    if (ch && ch->marksOff == 0 && ScriptOptionOn("ShowCharInfo") && context_.GetObjectAttachedWnd(kSlotNamePlate, ch->handle))
        return GetNamePlateHeight() + GetHeadOffset(character);
    return GetHeadOffset(character);
}

// For the own character the plate height is added whether or not a plate is attached. With a head
// offset of 80 and a plate of 62 that makes 208; another player gets 208 with a plate and 146
// without.
int ObjectsArea::GetCrownOffset(CSprite* character, bool own) {
    if (own) return GetHeadOffset(character) + GetNamePlateHeight() + 66;
    return GetCrownBaseOffset(character) + 66;
}

// Drops the remembered handles and nothing else: no window is detached and no object deleted here.
void ObjectsArea::ForgetViewObjects() {
    companions_.clear();
    plateMap_.clear();
    attackers_.clear();
    foundPlayer_ = 0;
}

// ---- the attacker list ----

void ObjectsArea::RememberAttacker(ObjectHandle attacker) {
    // Each attacker once; a full list takes no more (the first attackers stay the first targets).
    if (!attacker || attackers_.size() >= kMaxAttackers) return;
    if (std::find(attackers_.begin(), attackers_.end(), attacker) != attackers_.end()) return;
    attackers_.push_back(attacker);
}

// Takes attackers from the front until one still exists and is not dead, and returns it, or 0 when
// the list runs out. Entries passed over are gone for good, and so is the one returned: with a
// dead, a missing and a live attacker queued, one call returns the third and leaves the list
// empty.
ObjectHandle ObjectsArea::PopLiveTarget() {
    while (!attackers_.empty()) {
        const ObjectHandle h = attackers_.front();
        attackers_.pop_front();
        CSprite* o = context_.Sprites() ? context_.Sprites()->GetObject(h) : nullptr;
        if (!o) continue;
        // The dead test is for characters; an object of another kind is returned as soon as it is
        // found to exist.
        if (auto* net = dynamic_cast<CNetObject*>(o); net && dynamic_cast<CCharObject*>(o)) {
            // The action state of a character is its dead flag here: a dead one is skipped.
            if (maps::StateValue(o) == kDeadState) continue;
        }
        return h;
    }
    return 0;
}

// ---- name and crown plates ----

bool ObjectsArea::IsPlateHidden(CSprite* character) const {
    auto* ch = dynamic_cast<CCharObject*>(character);
    // What is not a character counts as hidden, so the callers show no plate for it.
    if (!ch) return true;
    return (ch->stateWord1 & kHiddenFlags) != 0 || (ch->stateWord2 & kHiddenSecondFlag) != 0;
}

// Decides whether a character's plates may be shown to the player. State bit 31 on the own
// character opens this for every character; otherwise the side, with its flag bit masked out, must
// be 0.
bool ObjectsArea::IsSeenByOwnSide(CSprite* character) {
    auto* ch = dynamic_cast<CCharObject*>(character);
    auto* own = dynamic_cast<CCharObject*>(context_.OwnCharacter());
    if (!ch) return false;
    return (own && (own->stateWord1 & kStateBit31)) || (ch->side & ~CRelation::kSideFlag) == 0;
}

void ObjectsArea::UpdateCrownIcon(bool show) {
    CSprite* own = context_.OwnCharacter();
    if (!own) return;
    // The stored switch wins over the argument: while it is set the plate is detached even when
    // show is true.
    if (!ownCrownPlateOff_ && show) GetStageUi().AttachOwnCrownPlate(own->handle);
    else context_.DetachObjectWnd(kSlotOwnCrownPlate, own->handle);
}

void ObjectsArea::RefreshCrown(CSprite* character, bool show, int value) {
    (void)value;
    if (!character) return;
    // The own crown has a slot of its own and skips the hidden and side tests that apply to
    // others.
    if (character == context_.OwnCharacter()) {
        UpdateCrownIcon(show);
        return;
    }
    // Each call either attaches or detaches, so calling it again after a change of state is enough
    // to bring the plate in line.
    if (show && !IsPlateHidden(character) && IsSeenByOwnSide(character)) GetStageUi().AttachCrownPlate(character->handle);
    else context_.DetachObjectWnd(kSlotCrownPlate, character->handle);
}

// Settles which plate a character gets. If it may be seen it receives a name plate, provided a
// place in plateMap_ is free; if not, it falls back to the crown plate. If it may not be seen, its
// place and name plate are taken away and the crown is judged again.
void ObjectsArea::UpdateCrownInfo(CSprite* character, bool show) {
    auto* ch = dynamic_cast<CCharObject*>(character);
    if (!ch) return;
    const bool own = character == context_.OwnCharacter();
    const uint32_t id = uint32_t(ch->serverId);
    if (show && !IsPlateHidden(character) && IsSeenByOwnSide(character)) {
        if (own) {
            GetStageUi().ShowPlayerPlate(character->handle);
            return;
        }
        // Another character with this bit is left as it is: it takes no place in the map and no
        // plate is attached or detached.
        if (ch->stateWord1 & kStateBit31) return;
        const bool known = plateMap_.count(id) != 0;
        // A player who already has a place keeps it even when the map is full; the limit holds
        // back newcomers only.
        if (known || plateMap_.size() < kMaxPlates) {
            // Written for known players too, because a server id can return with a new object and
            // so a new handle.
            plateMap_[id] = character->handle;
            GetStageUi().ShowPlayerPlate(character->handle);
        } else {
            RefreshCrown(character, CrownsShown(), 0);
        }
        return;
    }
    // The result is kept because the others are refreshed only if a place was really freed. That
    // refresh cannot lead back here, as it passes over characters that are hidden or not to be
    // seen.
    const bool wasIn = plateMap_.erase(id) != 0;
    context_.DetachObjectWnd(kSlotNamePlate, character->handle);
    RefreshCrown(character, CrownsShown(), 0);
    if (wasIn) RefreshObjectInfo();
}

void ObjectsArea::ShowAllInfo(bool show) {
    // With the map emptied first, no call below finds a place to free, and so none of them hands
    // places out again while the plates are being removed.
    if (!show) plateMap_.clear();
    // Loops over a copy, so that a change to companions_ during the calls cannot invalidate the
    // iteration.
    const std::vector<uint32_t> players = companions_;
    for (ObjectHandle h : players)
        if (CSprite* o = context_.Sprites() ? context_.Sprites()->GetObject(h) : nullptr; IsPlayer(o)) UpdateCrownInfo(o, show);
}

// Despite the name, true shows the crowns and false removes them.
void ObjectsArea::NoEqCrown(bool show) {
    const std::vector<uint32_t> players = companions_;
    for (ObjectHandle h : players)
        if (CSprite* o = context_.Sprites() ? context_.Sprites()->GetObject(h) : nullptr; IsPlayer(o)) RefreshCrown(o, show, 0);
    // The own crown is updated separately, so it is right even if the own character is not among
    // the companions.
    UpdateCrownIcon(show);
}

void ObjectsArea::ClearGuildNameOfPlayers(const char* guildName) {
    // An empty name would match every player without a guild, so it is turned away here.
    if (!guildName || !*guildName || !context_.Sprites()) return;
    const std::vector<uint32_t> players = companions_;
    for (ObjectHandle h : players) {
        CSprite* o = context_.Sprites()->GetObject(h);
        auto* ch = dynamic_cast<CCharObject*>(o);
        // The comparison stops one character short of the field's size, so a name that was cut to
        // fit the field still matches the full one.
        if (!ch || !IsPlayer(o) || o == context_.OwnCharacter() ||
            std::strncmp(ch->guildName, guildName, sizeof ch->guildName - 1) != 0)
            continue;
        ch->guildName[0] = 0;
        ch->guildValue = 0;
        // Lets the plate be shown again without the guild name, or refreshes the crown when name
        // plates are off.
        UpdateCrownInfo(o, ScriptOptionOn("ShowCharInfo"));
    }
}

// Hands free name plate places to players in view who have none, in the order in which they were
// added to companions_, and stops once the map is full.
void ObjectsArea::RefreshObjectInfo() {
    if (!ScriptOptionOn("ShowCharInfo") || !context_.Sprites()) return;
    const std::vector<uint32_t> players = companions_;
    for (ObjectHandle h : players) {
        if (plateMap_.size() >= kMaxPlates) break;
        auto* ch = dynamic_cast<CCharObject*>(context_.Sprites()->GetObject(h));
        // Players with state bit 31 are passed over because UpdateCrownInfo would give them no
        // place, and those already in the map because they need none.
        if (!ch || !IsPlayer(ch) || (ch->stateWord1 & kStateBit31) || plateMap_.count(uint32_t(ch->serverId))) continue;
        // Tests the same conditions as UpdateCrownInfo, so the call below takes its showing path
        // and does not start another refresh.
        if (IsPlateHidden(ch) || !IsSeenByOwnSide(ch)) continue;
        UpdateCrownInfo(ch, true);
    }
}
