// The object attribute stream (message 19) and its code handlers: each record sets one value of
// the object; for the own character and the own summoned pet the value is mirrored as well, and
// the own character's level, title and rank reach its status window.
#include "client/stage/attributes/attributes_area.h"

#include "client/data/strings/string_tables.h"
#include "client/stage/char_info_wnd.h"
#include "client/stage/net/attribute_messages.h"
#include "client/stage/net/message_table.h"
#include "client/stage/stage_ui.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/item.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/util/format_checked.h"
#include "client/world/objects/class_codes.h"

namespace {

// State flags: the grey look of a waiting revival, and the second level range.
constexpr uint32_t kStateWaitingRevival = 0x8000000;
constexpr uint32_t kStateSecondLevels = 0x2000000;
constexpr int32_t kSecondLevelsFrom = 400;
// Drops the top bit, so a value of 0x80000005 is stored as relation 5.
constexpr uint32_t kRelationMask = 0x7FFFFFFFu;
// Numbers of the first text in each run. The handler adds its value to the base, so relation 5
// shows text 1035 and rank 3 shows text 1702.
constexpr int kTitleTexts = 1030, kRankTexts = 1699;


// Gives 0 for null and for an object that is not a CNetObject. Callers therefore test the id they
// look for against 0 before they compare, or such an object would match "no pet" or "no totem".
uint32_t ServerIdOf(const CSprite* o) {
    const auto* net = dynamic_cast<const CNetObject*>(o);
    return net ? uint32_t(net->serverId) : 0;
}

// Null when the object is no character or carries no player data. The handlers of the own
// character's values test this before they write.
CPlayerData* PlayerDataOf(CSprite* o) {
    CCharObject* ch = AsCharObjectOf(o);
    return ch ? ch->PlayerData() : nullptr;
}

}  // namespace

// While a message is applied, the pet's id comes from the walk's kept copy, otherwise from the
// context. An id of 0 means no pet and matches nothing.
bool AttributesArea::IsOwnPet(const CSprite* object) {
    const uint32_t pet = walk_.active ? walk_.petId : context_.SummonedPetId();
    return object && pet != 0 && ServerIdOf(object) == pet;
}

// Reads the level and the state word from the own character object and not from the mirror, so a
// handler has to store its new value in the object before it calls this.
void AttributesArea::ShowOwnLevel() {
    const auto* own = dynamic_cast<const CCharObject*>(context_.OwnCharacter());
    if (!own) return;
    const int32_t level = own->level;
    // The comparison is strict: with the state bit set, level 400 still reads "LV 400" and level
    // 401 reads "PLV 1". Without the bit, level 401 reads "LV 401".
    const std::string text = (own->stateWord1 & kStateSecondLevels) && level > kSecondLevelsFrom
                                 ? FormatCheckedString("PLV %d", level - kSecondLevelsFrom)
                                 : FormatCheckedString("LV %d", level);
    char_info::SetText(context_.Windows(), char_info::kLevelControl, text);
}

// ---- the message ----

void AttributesArea::OnObjectAttributes(StageMessage message) {
    // Decoded whole before anything applies, into the kept record (its list keeps its capacity).
    MsgReader reader(message);
    ObjectAttributesRecord& m = decoded_;
    DecodeObjectAttributes(reader, m);
    // A message that did not decode cleanly is reported and dropped whole, so an object never
    // takes just the first part of its records.
    if (!reader.ok()) {
        ReportBadPacket(reader);
        return;
    }
    CSpriteManager* sprites = context_.Sprites();
    if (!sprites) return;
    // The object is looked up for every record (a handler may remove or replace it); the answer,
    // and with it the own character and the summoned pet's id, is kept while the manager's server
    // ids stay as they were.
    struct WalkScope {
        RecordWalk& walk;
        // Clears the walk on the way out of the function. From then on IsOwn and IsOwnPet ask the
        // context again and do not compare with a pointer kept from an earlier message.
        ~WalkScope() { walk = RecordWalk{}; }
    } scope{walk_};
    // The version is read before the lookups it vouches for. If the ids change later, the
    // comparison in the loop sees a different number and the lookups are repeated.
    uint32_t version = sprites->ServerIdsVersion();
    ObjectHandle handle = sprites->FindHandleByServerId(m.serverId);
    walk_ = {true, context_.OwnCharacter(), context_.SummonedPetId()};
    for (const ObjectAttribute& a : m.attributes) {
        // Tested before each record because the handler of the previous one may have added,
        // removed or replaced objects. The own character's pointer is renewed together with the
        // handle, since it could otherwise outlive its object.
        if (version != sprites->ServerIdsVersion()) {
            version = sprites->ServerIdsVersion();
            handle = sprites->FindHandleByServerId(m.serverId);
            walk_ = {true, context_.OwnCharacter(), context_.SummonedPetId()};
        }
        // The handle is resolved for each record and a handle that gives null skips just that
        // record. The loop goes on, because a later change of the ids can make the lookup succeed
        // again.
        if (CSprite* object = sprites->GetObject(handle)) context_.RunAttributeCode(a.code, object, a.value);
    }
}

// ---- HP, MP and attribute 4 ----

void AttributesArea::OnAttrHp(CSprite* object, uint32_t value) {
    // Any character object takes the value, then one branch applies: the own character's mirror,
    // the own pet's item and mirror, or the two tracked values for everyone else.
    CCharObject* ch = AsCharObjectOf(object);
    if (!ch) return;
    ch->hp = int32_t(value);
    if (IsOwn(object)) {
        ownMirror.hp = int32_t(value);
    } else if (IsOwnPet(object)) {
        // The pet item can be missing while the pet is summoned, so the mirror below is written
        // whether or not an item was found.
        if (CItem* pet = context_.GetActivePetItem()) pet->pet.hp = int32_t(value);
        context_.PetValues().hp = int32_t(value);
    } else {
        // The test against 0 keeps an object without a handle from matching an info window that
        // has no target.
        if (object->handle != 0 && object->handle == GetStageUi().NpcInfoTarget())
            targetInfo = {ServerIdOf(object), int32_t(value)};
        // An id of 0 means that no totem is tracked. Target and totem are tested separately, so
        // one object can update both.
        if (totem.serverId != 0 && totem.serverId == ServerIdOf(object)) totem.hp = int32_t(value);
    }
}

void AttributesArea::OnAttrMaxHp(CSprite* object, uint32_t value) {
    CCharObject* ch = AsCharObjectOf(object);
    if (!ch) return;
    // attrCode1 is where a character object keeps its maximum HP.
    ch->attrCode1 = int32_t(value);
    if (IsOwn(object)) {
        ownMirror.maxHp = int32_t(value);
    } else if (IsOwnPet(object)) {
        if (CItem* pet = context_.GetActivePetItem()) pet->pet.maxHp = int32_t(value);
        context_.PetValues().maxHp = int32_t(value);
    }
}

void AttributesArea::OnAttrMp(CSprite* object, uint32_t value) {
    CCharObject* ch = AsCharObjectOf(object);
    if (!ch) return;
    // costPool1 is where a character object keeps its current MP.
    ch->costPool1 = int32_t(value);
    if (IsOwn(object)) {
        ownMirror.mp = int32_t(value);
    } else if (IsOwnPet(object)) {
        if (CItem* pet = context_.GetActivePetItem()) pet->pet.mp = int32_t(value);
        context_.PetValues().mp = int32_t(value);
    }
}

void AttributesArea::OnAttrMaxMp(CSprite* object, uint32_t value) {
    CCharObject* ch = AsCharObjectOf(object);
    if (!ch) return;
    // attrCode3 is where a character object keeps its maximum MP.
    ch->attrCode3 = int32_t(value);
    if (IsOwn(object)) {
        ownMirror.maxMp = int32_t(value);
    } else if (IsOwnPet(object)) {
        if (CItem* pet = context_.GetActivePetItem()) pet->pet.maxMp = int32_t(value);
        context_.PetValues().maxMp = int32_t(value);
    }
}

void AttributesArea::OnAttr4(CSprite* object, uint32_t value) {
    CCharObject* ch = AsCharObjectOf(object);
    if (!ch) return;
    // The object keeps the undivided value. The split into remainder and quotient below is made
    // just for the own character.
    ch->costPool2 = int32_t(value);
    if (!IsOwn(object)) return;
    OwnMirror& mirror = ownMirror;
    // A value of 3250 leaves 250 in the mirror and lights 3 stars. The division is done unsigned,
    // so a value with its top bit set still gives a remainder from 0 to 999.
    mirror.attribute4 = int32_t(value % uint32_t(OwnMirror::kAttribute4Divisor));
    ShowLevelStars(context_.Windows(), int64_t(value / uint32_t(OwnMirror::kAttribute4Divisor)));
}

// ---- the own character's values ----

void AttributesArea::OnAttr6(CSprite* object, uint32_t value) {
    // Both conditions are needed: the object must be the own character and must have player data.
    // Otherwise neither the data nor the mirror changes.
    CPlayerData* data = PlayerDataOf(object);
    if (!IsOwn(object) || !data) return;
    data->attrCode6 = int32_t(value);
    ownMirror.attribute6 = int32_t(value);
}

void AttributesArea::OnAttr7(CSprite* object, uint32_t value) {
    CPlayerData* data = PlayerDataOf(object);
    if (!IsOwn(object) || !data) return;
    data->attrCode7 = int32_t(value);
    ownMirror.attribute7 = int32_t(value);
}

void AttributesArea::OnAttrStateFlags(CSprite* object, uint32_t value) {
    CCharObject* ch = AsCharObjectOf(object);
    if (!ch) return;
    // The old word is kept because the steps below react to bits that changed, not to bits that
    // are set.
    const uint32_t before = ch->stateWord1;
    ch->stateWord1 = value;
    // Network objects hold a second copy of the state word, which has to stay equal to stateWord1.
    if (auto* net = dynamic_cast<CNetObject*>(object)) net->status = value;
    // The exclusive or is nonzero only when the waiting bit flipped, so receiving the same state
    // again does not rebuild the look or choose the music again.
    if ((before ^ value) & kStateWaitingRevival) {
        context_.RebuildCharLook(object);
        context_.PlayAreaMusic();
        // The bit flipped and was set before, so the wait has just ended. When the wait begins,
        // this call is skipped.
        if (before & kStateWaitingRevival) GetLua().CallFunction("CloseDeadWnd");
    }
    // Runs only when the bit turns on. stateWord1 already holds the new word here, which
    // ShowOwnLevel needs in order to choose the "PLV" form.
    if ((value & kStateSecondLevels) && !(before & kStateSecondLevels)) ShowOwnLevel();
}

void AttributesArea::OnAttrLevel(CSprite* object, uint32_t value) {
    CCharObject* ch = AsCharObjectOf(object);
    if (!ch) return;
    // Stored first, because ShowOwnLevel reads the level back from the object.
    ch->level = int32_t(value);
    if (IsOwn(object)) {
        ownMirror.level = int32_t(value);
        ShowOwnLevel();
        GetStageUi().UpdateItemUI();
        GetStageUi().UpdateQuickCommandWnd();
        context_.RefreshQuests(object);
        GetStageUi().UnlockFeaturesByLevel(int32_t(value));
    } else if (IsOwnPet(object)) {
        if (CItem* pet = context_.GetActivePetItem()) pet->pet.level = value;
        context_.PetValues().level = int32_t(value);
    }
}

// The experience values: the own character's lower bound (index 0), upper bound (1) and current
// value (2), each with a high half of 0; for the own pet the pet mirror, and the pet item's upper
// bound (sign-extended, as the pet item keeps it) and current value.
void AttributesArea::OnAttr30(CSprite* object, uint32_t value) {
    if (CPlayerData* data = PlayerDataOf(object); IsOwn(object) && data) {
        // The index picks the bound or the current value, and the 32-bit value is widened with
        // zeros.
        data->SetAttrValue64(0, value);
        ownMirror.experienceLow = value;
    } else if (IsOwnPet(object)) {
        context_.PetValues().experienceLow = value;
    }
}

void AttributesArea::OnAttr31(CSprite* object, uint32_t value) {
    if (CPlayerData* data = PlayerDataOf(object); IsOwn(object) && data) {
        data->SetAttrValue64(1, value);
        ownMirror.experienceHigh = value;
    } else if (IsOwnPet(object)) {
        // A value of 0xFFFFFFFF becomes -1 in the pet item, while the mirror below keeps
        // 4294967295.
        if (CItem* pet = context_.GetActivePetItem()) pet->pet.experienceHigh = int64_t(int32_t(value));
        context_.PetValues().experienceHigh = value;
    }
}

void AttributesArea::OnAttr32(CSprite* object, uint32_t value) {
    if (CPlayerData* data = PlayerDataOf(object); IsOwn(object) && data) {
        data->SetAttrValue64(2, value);
        ownMirror.experience = value;
    } else if (IsOwnPet(object)) {
        // Unlike the upper bound, this is widened without the sign, so the item and the mirror
        // hold the same number.
        if (CItem* pet = context_.GetActivePetItem()) pet->pet.experience = int64_t(value);
        context_.PetValues().experience = value;
    }
}

// ---- shape, title and looks ----

void AttributesArea::OnAttrShape(CSprite* object, uint32_t value) {
    CCharObject* ch = AsCharObjectOf(object);
    // Players take the value as npcLook and have their look rebuilt, after a return to idle. Other
    // objects change their definition directly. The object must not be null here, which holds for
    // the message walk because it passes on resolved objects only.
    if (ch && (object->IsKindOf(class_code::kOtherPlayer) || object->IsKindOf(class_code::kOwnPlayer) || IsOwn(object))) {
        ch->ResetToIdle(false);
        ch->npcLook = int32_t(value);
        context_.RebuildCharLook(object);
    } else if (object->IsKindOf(class_code::kStatic)) {
        // The result is overwritten by each shape change of a static object, so it describes the
        // latest one alone.
        sceneryShapeChanged = object->ChangeThingKeepBlocks(int32_t(value));
    } else {
        object->ChangeThing(int32_t(value), false);
    }
}

void AttributesArea::OnAttrTitle(CSprite* object, uint32_t value) {
    CCharObject* ch = AsCharObjectOf(object);
    if (!ch) return;
    // Stored before everything below, since the title text, the enemy test and the quest refresh
    // depend on the relation.
    ch->side = value & kRelationMask;
    const bool own = IsOwn(object);
    if (own) {
        char_info::SetText(context_.Windows(), char_info::kTitleControl, GetMsgString(kTitleTexts + int64_t(ch->side)));
        context_.PlayAreaMusic();
    }
    if (object->handle != 0 && object->handle == GetStageUi().NpcInfoTarget()) {
        const CCharObject* me = AsCharObjectOf(context_.OwnCharacter());
        // The info window is refreshed when its target is no enemy under the new relation, and
        // also when there is no own character to compare with.
        if (!me || !ch->IsEnemyOf(me)) GetStageUi().UpdateNpcInfoWnd(0);
    }
    if (own) context_.RefreshQuests(object);
}

namespace {

// Shared by the five look handlers: the field pointer chooses the byte to set and the mask the
// parts to rebuild. Only the low 8 bits are kept, so 0x102 is stored as 2.
void SetLookByte(CSprite* object, uint8_t CCharData::*field, uint32_t value, int mask, bool clearHair = false) {
    CCharObject* ch = AsCharObjectOf(object);
    if (!ch) return;
    ch->*field = uint8_t(value);
    // Must come before RebuildLook, so that the hair is rebuilt with style 0.
    if (clearHair) ch->hairStyle = 0;
    ch->RebuildLook(mask);
}

}  // namespace

void AttributesArea::OnAttrLook1(CSprite* object, uint32_t value) {
    // A change of sex also resets the hair style, so both body and hair are rebuilt. A hair style
    // sent in the same message lasts only if its record follows this one.
    SetLookByte(object, &CCharData::sex, value, CCharObject::kRebuildBody | CCharObject::kRebuildHair, true);
}
void AttributesArea::OnAttrLook2(CSprite* object, uint32_t value) {
    SetLookByte(object, &CCharData::hairStyle, value, CCharObject::kRebuildHair);
}
void AttributesArea::OnAttrLook3(CSprite* object, uint32_t value) {
    SetLookByte(object, &CCharData::hairColor, value, CCharObject::kRebuildHairColour);
}
void AttributesArea::OnAttrLook4(CSprite* object, uint32_t value) {
    SetLookByte(object, &CCharData::skinColor, value, CCharObject::kRebuildSkin);
}
void AttributesArea::OnAttrLook5(CSprite* object, uint32_t value) {
    SetLookByte(object, &CCharData::heightIndex, value, CCharObject::kRebuildScale);
}

// ---- attributes 49 to 52 ----

void AttributesArea::OnAttrQuestValue(CSprite* object, uint32_t value) {
    CPlayerData* data = PlayerDataOf(object);
    if (!IsOwn(object) || !data) return;
    // The player data takes the value before the quests are refreshed, so the refresh can already
    // see it there.
    data->attrCode49 = int32_t(value);
    context_.RefreshQuests(object);
    ownMirror.attribute49 = int32_t(value);
}

void AttributesArea::OnAttr50(CSprite* object, uint32_t value) {
    CPlayerData* data = PlayerDataOf(object);
    if (!IsOwn(object) || !data) return;
    data->attrCode50 = int32_t(value);
    ownMirror.attribute50 = int32_t(value);
}

void AttributesArea::OnAttr51(CSprite* object, uint32_t value) {
    CPlayerData* data = PlayerDataOf(object);
    if (!IsOwn(object) || !data) return;
    data->attrCode51 = int32_t(value);
    ownMirror.attribute51 = int32_t(value);
    char_info::SetText(context_.Windows(), char_info::kRankControl, GetMsgString(kRankTexts + int64_t(value)));
}

void AttributesArea::OnAttr52(CSprite* object, uint32_t value) {
    CPlayerData* data = PlayerDataOf(object);
    if (!IsOwn(object) || !data) return;
    data->attrCode52 = int32_t(value);
    ownMirror.attribute52 = int32_t(value);
}

// ---- the own pet's values ----

void AttributesArea::OnAttrPet1(CSprite* object, uint32_t value) {
    if (!IsOwnPet(object)) return;
    // The item keeps the low 8 bits and the mirror the whole value: 300 becomes 44 in the item and
    // stays 300 in the mirror.
    if (CItem* pet = context_.GetActivePetItem()) pet->pet.value150 = uint8_t(value);
    context_.PetValues().attribute53 = int32_t(value);
}

void AttributesArea::OnAttrPet2(CSprite* object, uint32_t value) {
    if (!IsOwnPet(object)) return;
    // The item keeps 16 bits here, so 70000 becomes 4464 there, while the mirror holds 70000.
    if (CItem* pet = context_.GetActivePetItem()) pet->pet.value148 = uint16_t(value);
    context_.PetValues().attribute54 = int32_t(value);
}

void AttributesArea::OnAttrPet3(CSprite* object, uint32_t value) {
    if (!IsOwnPet(object)) return;
    if (CItem* pet = context_.GetActivePetItem()) pet->pet.value151 = value;
    context_.PetValues().attribute55 = int32_t(value);
    // Called after the item and the mirror are written, so the window code finds the new value in
    // either.
    GetStageUi().UpdatePetInfoEnable();
}

void AttributesArea::OnAttrPet4(CSprite* object, uint32_t value) {
    if (!IsOwnPet(object)) return;
    if (CItem* pet = context_.GetActivePetItem()) pet->pet.value155 = value;
    context_.PetValues().attribute56 = int32_t(value);
    GetStageUi().UpdatePetInfoEnable();
}

void AttributesArea::OnAttrPet5(CSprite* object, uint32_t value) {
    if (!IsOwnPet(object)) return;
    if (CItem* pet = context_.GetActivePetItem()) pet->pet.attribute59 = uint8_t(value);
}

// ---- plain values ----

void AttributesArea::OnAttr60(CSprite*, uint32_t value) { value60 = value; }
// The object is ignored, yet the message walk runs such a record only while the message's object
// resolves.
void AttributesArea::OnAttr61(CSprite*, uint32_t value) { value61 = value; }
void AttributesArea::OnAttr65(CSprite*, uint32_t value) { value65 = value; }
void AttributesArea::OnAttr81(CSprite*, uint32_t value) { value81 = value; }

void AttributesArea::OnAttr63(CSprite* object, uint32_t value) {
    CCharObject* ch = AsCharObjectOf(object);
    // Being a character object is not enough: the object must also be of one of these two classes.
    // The low 16 bits are kept.
    if (ch && (object->IsKindOf(class_code::kCharacter) || object->IsKindOf(class_code::kCharacterClient))) ch->pairC = uint16_t(value);
}

void AttributesArea::OnAttr66(CSprite* object, uint32_t value) {
    if (CCharObject* ch = AsCharObjectOf(object)) ch->attrCode66 = int32_t(value);
}
