// The proc's answers to the event area: its event and attribute tables, the quick-command
// pages, the names of the name templates, the summoned pet and the quest refresh; the own
// containers by kind and the summoned pet's item.
#include <limits>

#include "client/app/settings/login_state.h"
#include "client/data/strings/language.h"
#include "client/stage/net/item_requests.h"
#include "client/stage/stage_proc.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"

void CStageProc::AreaLinks::RunEventCode(int code, CSprite* object, uint32_t a, uint32_t b) {
    if (code < 0 || code >= kEventTableSize) return;
    const EventHandlerEntry& entry = proc_.EventEntry(code);
    if (!entry.empty()) entry.handler(proc_, object, a, b);
}

void CStageProc::AreaLinks::RunAttributeCode(int code, CSprite* object, uint32_t value) {
    if (code < 0 || code >= kAttributeTableSize) return;
    const AttributeHandlerEntry& entry = proc_.AttributeEntry(code);
    if (!entry.empty()) entry.handler(proc_, object, value);
}

const char* CStageProc::AreaLinks::SecondName() {
    CSpriteManager* sprites = proc_.spriteManager_;
    const uint32_t petId = proc_.objects_.OwnPet().id;
    if (!sprites || petId == 0) return "";
    const auto* pet = dynamic_cast<const CNetObject*>(sprites->GetObject(sprites->FindHandleByServerId(petId)));
    return pet ? pet->name : "";
}

void CStageProc::AreaLinks::ForgetSummonedPet() {
    proc_.objects_.OwnPet() = {};
    proc_.objects_.OwnPetMirror() = {};
}

void CStageProc::AreaLinks::RefreshQuests(CSprite* object) {
    if (const auto* own = dynamic_cast<const CCharObject*>(proc_.OwnCharacter()))
        proc_.progression().RefreshAvailableQuests(own->level, own->side & 0x7FFFFFFFu);
    UpdateQuestWnd();
    QueueQuestNpcMarks();
    if (auto* ch = dynamic_cast<CCharObject*>(object)) ch->UpdateQuestMark();
}

void CStageProc::AreaLinks::ClearSummonedPetSlot() {
    proc_.objects_.OwnPet().container = 0;
    proc_.objects_.OwnPet().slot = 0;
}

uint32_t CStageProc::AreaLinks::SummonedPetId() { return proc_.objects_.OwnPet().id; }

PetMirror& CStageProc::AreaLinks::PetValues() { return proc_.objects_.OwnPetMirror(); }

CItems* CStageProc::GetContainer(int kind) {
    if (kind == 1) return &ownItems;
    if (kind == 2 || kind == 3) return &bankItems;
    return nullptr;
}

CItem* CStageProc::GetActivePetItem() {
    const ObjectsArea::SummonedPet& pet = objects_.OwnPet();
    if (pet.container > uint32_t(std::numeric_limits<int>::max()) || pet.slot > uint32_t(std::numeric_limits<int>::max()))
        return nullptr;
    CItems* container = GetContainer(int(pet.container));
    return container && OwnCharacter() ? container->GetAt(int(pet.slot)) : nullptr;
}

int CStageProc::AreaLinks::LanguageIndex() { return GetLanguageIndex(); }

int CStageProc::AreaLinks::OwnServerNumber() { return GetLoginState().serverId; }

void CStageProc::AreaLinks::ReplaceLearnedSkill(int magicId) {
    // Wherever the player placed the older magic of the group: the quick commands, the
    // auto-play settings and the support skill.
    proc_.ReplaceSkillInQuickCommands(magicId);
    proc_.ReplaceSkillInRobotSettings(magicId);
    proc_.ReplaceSupportSkill(magicId);
}

bool CStageProc::AreaLinks::SendUseItem(int slot) { return ::SendUseItem(proc_, slot, 0); }
