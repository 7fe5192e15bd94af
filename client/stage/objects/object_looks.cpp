// The looks and states of the characters in view: every dressed character's worn look after a
// doll switch, and the status-effect scripts with the windows that show a character.
#include <vector>

#include "client/stage/net/object_messages.h"
#include "client/stage/objects/objects_area.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/script/script.h"
#include "client/world/objects/class_codes.h"

namespace {

constexpr uint32_t kHiddenSecondFlag = 0x40;

bool IsPlayer(const CSprite* o) { return o && (o->IsKindOf(class_code::kOtherPlayer) || o->IsKindOf(class_code::kOwnPlayer)); }

bool Shown(const CCharObject& ch) { return !(ch.stateWord2 & kHiddenSecondFlag); }

// A status script: its name and whether the character's states call for it. The script names
// are the program's own; a state without a script starts nothing.
struct StatusScript {
    const char* name;
    bool (*wanted)(const CCharObject& ch);
};
constexpr StatusScript kStatusScripts[4] = {
    {"DisplayMagicStatus", [](const CCharObject& ch) { return (ch.stateWord1 & 0x12000000u) != 0 && Shown(ch); }},
    {"DisplayMagicStatus_BearCrystal", [](const CCharObject& ch) { return (ch.stateWord1 & 0x4000000u) != 0; }},
    {"DisplayMagicStatus_Mars", [](const CCharObject& ch) { return (ch.stateWord1 & 0x8000000u) != 0 && Shown(ch); }},
    {"DisplayMagicStatus_NetCoffee", [](const CCharObject& ch) { return (ch.stateWord2 & 0x80000u) != 0 && Shown(ch); }},
};
ScriptHandle& ScriptSlot(CCharObject& ch, int k) { return k < 3 ? ch.statusScripts[k] : ch.netCoffeeScript; }

}  // namespace

void ObjectsArea::RebuildDollLooks() {
    CSpriteManager* sprites = context_.Sprites();
    if (!sprites) return;
    // The handles first: rebuilding a look may create or remove layer objects.
    std::vector<ObjectHandle> dressed;
    for (const auto& [serverId, handle] : sprites->ServerIds()) {
        CSprite* o = sprites->GetObject(handle);
        const auto* ch = dynamic_cast<const CCharObject*>(o);
        if (!ch) continue;
        const bool dressedNpc = o->IsKindOf(class_code::kNpc) && (ch->tableId == kDressedNpcA || ch->tableId == kDressedNpcB);
        if (IsPlayer(o) || o == context_.OwnCharacter() || dressedNpc) dressed.push_back(handle);
    }
    for (ObjectHandle handle : dressed)
        if (CSprite* o = sprites->GetObject(handle)) RebuildCharLook(o);
}

void ObjectsArea::RefreshCharacter(CSprite* character) {
    auto* ch = dynamic_cast<CCharObject*>(character);
    if (!ch) return;
    void* owner = reinterpret_cast<void*>(static_cast<uintptr_t>(ch->handle));
    for (int k = 0; k < 4; ++k) {
        ScriptHandle& slot = ScriptSlot(*ch, k);
        if (kStatusScripts[k].wanted(*ch)) {
            if (slot == 0 || !ScriptIsRunning(slot))
                slot = ScriptStart(owner, kStatusScripts[k].name, {int32_t(ch->handle)});
        } else if (slot != 0) {
            ScriptStop(slot);
            slot = 0;
        }
    }
    const bool own = character == context_.OwnCharacter();
    const auto* net = dynamic_cast<const CNetObject*>(character);
    if (own) {
        GetStageUi().UpdateItemUI();
        GetStageUi().UpdateQuickCommandWnd();
        GetStageUi().UpdateStateIcons();
    } else if (net && summonedPet_.id != 0 && uint32_t(net->serverId) == summonedPet_.id) {
        GetStageUi().UpdatePetWnd();
        GetStageUi().UpdatePetStateIcons();
    }
    if ((IsPlayer(character) || own) && ScriptOptionOn("ShowCharInfo")) GetStageUi().UpdateCharInfoPlate(ch->handle);
}
