// Small members of the stage proc that windows and scripts ask: the stall licence's level and the
// sale tax it gives, the furniture state values and the shape ids by kind, each one table; the
// bank keys, the own special state, the fuse slots' texts, the gathering object forgotten, the
// nearest character as the target and the armed magic cast on a party member or the pet.
#include <array>
#include <utility>
#include <vector>

#include "client/stage/stage_proc.h"
#include "client/stage/stall_licence.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/player_object.h"
#include "client/world/items/item.h"
#include "client/world/objects/sprite_manager.h"

namespace {

// The bag slot of the stall licence.
constexpr int kLicenceSlot = 241;
// The licences with a level of their own, which never expire; any other item counts from item
// 2725 in threes.
constexpr std::pair<int32_t, int> kLicenceLevels[] = {{511, 1}, {512, 2}, {513, 3}, {15718, 4}, {15719, 5}, {15720, 6}};
constexpr uint32_t kLicenceBase = 2725;
// The sale tax in per cent by licence level 1 to 6.
constexpr std::array<int, 7> kSaleTax = {0, 5, 15, 25, 30, 35, 45};
// The furniture state value by kind 0 to 6.
constexpr std::array<int, 7> kFurnitureStateValues = {35, 60, 100, 120, 140, 160, 180};
// The shape ids of kinds 2 to 6; every other kind has the first.
constexpr int kFirstKindShape = 11595;
constexpr int kFirstShapedKind = 2, kLastShapedKind = 6;

// The bank keys: the kind's own key, else its second key; kinds without a row take the given item
// and the common key.
struct BankKeyRow {
    int kind, first, second;
};
constexpr BankKeyRow kBankKeys[] = {{1, 1999, 79744}, {30, 2001, 79743}};
constexpr int kCommonBankKey = 79742;
// The own character's special states, answered 1 to 5.
constexpr int kFirstSpecialState = 2292, kSpecialStates = 5;
// The fuse window's slot texts.
constexpr int kFirstFuseSlotText = 15019, kLastFuseSlotText = 15022;
// The forgotten gathering object's fade: from, to, its ticks and the delay before it starts.
constexpr int kGatherFadeFrom = 32, kGatherFadeTo = 0, kGatherFadeTicks = 8, kGatherFadeDelay = 15;
// How far the nearest character may stand, in cells.
constexpr int kNearestCharacterCells = 16;
constexpr size_t kNearestCharacterCandidates = 1024;
// The cursor modes of a magic armed for a target click; the pet takes the first only.
constexpr int kCursorModeCastOnTarget = 17, kCursorModeCastOnPartyTarget = 20;
constexpr int kCastablePartyMembers = 5;

}  // namespace

bool CStageProc::HasBankKey(int itemId, int kind) const {
    int first = itemId, second = kCommonBankKey;
    for (const BankKeyRow& row : kBankKeys)
        if (row.kind == kind) first = row.first, second = row.second;
    for (int key : {first, second})
        if (ownItems.FindById(ItemSlot::kCarryFirst, ItemSlot::kBagLast, key)) return true;
    return false;
}

int CStageProc::FindOwnSpecialState() {
    CSprite* own = OwnCharacter();
    const CCharObject* ch = own ? own->AsCharObject() : nullptr;
    if (!ch) return 0;
    for (int k = 0; k < kSpecialStates; ++k)
        if (ch->HasBuff(kFirstSpecialState + k)) return k + 1;
    return 0;
}

void CStageProc::ClearFuseSlotTexts(WndHandle window) {
    if (!wndManager_ || !wndManager_->GetWnd(window)) return;
    for (int id = kFirstFuseSlotText; id <= kLastFuseSlotText; ++id)
        if (auto* text = dynamic_cast<CWndStatic*>(wndManager_->FindChild(window, id))) text->SetText("");
}

void CStageProc::ClearGatherTarget() {
    CSprite* target = spriteManager_ && gatherTarget ? spriteManager_->GetObject(gatherTarget) : nullptr;
    if (target) target->FadeOutAndRemoveDelayed(kGatherFadeFrom, kGatherFadeTo, kGatherFadeTicks, kGatherFadeDelay);
    gatherTarget = 0;
}

void CStageProc::SelectNearestCharacter() {
    if (!OwnCharacter() || currentTarget != 0) return;
    // The search keeps the first ones it meets and then sorts them: room for every candidate.
    std::vector<ObjectHandle> found(kNearestCharacterCandidates);
    if (picking_.CollectNearbyCharacters(kNearestCharacterCells, 0, found) < 1) return;
    currentTarget = found[0];
    UpdateNpcInfoWnd(currentTarget);
}

void CStageProc::CastOnPartner(int member) {
    if (member < 0 || member >= kCastablePartyMembers) return;
    if (cursorMode != kCursorModeCastOnTarget && cursorMode != kCursorModeCastOnPartyTarget) return;
    const auto members = party_.PartyMembers();
    auto* player = dynamic_cast<CPlayerObject*>(OwnCharacter());
    if (size_t(member) >= members.size() || !player || !spriteManager_) return;
    const ObjectHandle target = spriteManager_->FindHandleByServerId(members[size_t(member)].serverId);
    if (!target) return;
    player->UseMagic(pendingMagicId, target, 0, 0);
    cursorMode = 0;
}

void CStageProc::CastOnPet() {
    if (cursorMode != kCursorModeCastOnTarget) return;
    auto* player = dynamic_cast<CPlayerObject*>(OwnCharacter());
    const uint32_t pet = GetActivePetServerId();
    const ObjectHandle target = pet && spriteManager_ ? spriteManager_->FindHandleByServerId(pet) : 0;
    if (!player || !target) return;
    player->UseMagic(pendingMagicId, target, 0, 0);
    cursorMode = 0;
}

int CStageProc::GetStallLicenceLevel() {
    const CItem* licence = ownItems.GetAt(kLicenceSlot);
    if (!licence) return 0;
    const int32_t id = licence->header.itemId;
    for (const auto& [item, level] : kLicenceLevels)
        if (id == item) return level;
    // Unsigned, as the licences count: an id below the base wraps around.
    return int((uint32_t(id) - kLicenceBase) / 3 + 1);
}

bool HasPermanentStallLicence(CStageProc& proc) {
    const CItem* licence = proc.ownItems.GetAt(kLicenceSlot);
    if (!licence) return false;
    for (const auto& [item, level] : kLicenceLevels)
        if (licence->header.itemId == item) return true;
    return false;
}

int CStageProc::GetSaleTaxPercent() {
    const int level = GetStallLicenceLevel();
    return level >= 1 && level < int(kSaleTax.size()) ? kSaleTax[size_t(level)] : 0;
}

int CStageProc::FurnitureStateValue(int kind) {
    return kind >= 0 && kind < int(kFurnitureStateValues.size()) ? kFurnitureStateValues[size_t(kind)] : 0;
}

int CStageProc::ShapeIdByKind(int kind) {
    return kind >= kFirstShapedKind && kind <= kLastShapedKind ? kFirstKindShape + kind - 1 : kFirstKindShape;
}
