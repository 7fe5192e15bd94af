// Pet equipment (inlay) settings from "setting\pet_inlay.xml": the reward slots and required
// level of each equipment step, and the slot effects with their attribute bonuses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>

inline constexpr const char* kPetInlayFile = "setting\\pet_inlay.xml";
constexpr int kPetEquipSteps = 40;

struct PetEquipStepTable {
    int32_t reward[kPetEquipSteps];
    int32_t level[kPetEquipSteps];
};

struct PetSlotEffect {
    int32_t SlotAttrib;
    int32_t SlotOpenCount;
    uint8_t unlocked;
    std::map<int32_t, int32_t> bonuses;  // attribute kind -> value
};

// The attribute kinds of the inlay bonuses and of the slots.
bool IsInlayAttribKind(int value);
bool IsInlaySlotAttrib(int value);

// Both read from the open file; false on the first malformed element (what was stored stays).
bool ReadPetEquipSteps();
bool ReadPetSlotEffects();
// What the pet equipment data handler does when it is created: opens the file, reads the
// "ItemID" lists, runs both readers ignoring their results, closes. A missing file leaves the
// settings empty.
void LoadPetInlaySettings();
const PetEquipStepTable& PetEquipSteps();
const std::map<int32_t, PetSlotEffect>& PetSlotEffectTable();
// The data handler marks an effect the server reported; false for an unknown effect.
bool SetPetSlotEffectUnlocked(int effectId, bool unlocked);
// "PetEquip" elements stored by the last read.
size_t PetEquipStepCount();
void ReleasePetInlaySettings();
