// Pet inlay settings: the two readers over the engine's XML reader and the entry point of the
// pet equipment data handler.
#include "client/data/tables/pet_inlay.h"

#include <vector>

#include "engine/config/xml_parse.h"
#include "engine/util/format_checked.h"

namespace {

PetEquipStepTable g_steps{};
size_t g_stepCount = 0;
std::map<int32_t, PetSlotEffect> g_effects;
// The "ItemID" priority lists: read as the program does, used by nothing in the client.
std::vector<int32_t> g_priority[4];

// The XML call reports success as 0, which becomes true here; callers use that to tell an absent
// attribute from a stored value.
bool ReadValue(XmlNode* node, const char* name, int* out) { return XmlGetAttrInt(node, name, 1, out) == 0; }
bool ReadNumbered(XmlNode* node, const char* pattern, int n, int* out) {
    char name[32];
    FormatChecked(name, sizeof name, pattern, n);
    return ReadValue(node, name, out);
}

}  // namespace

// Accepts the slot kinds plus four that only a bonus may have, so a slot attribute of 70 is
// refused while a bonus of 70 passes.
bool IsInlayAttribKind(int value) {
    return IsInlaySlotAttrib(value) || value == 70 || value == 80 || value == 90 || value == 100;
}

bool IsInlaySlotAttrib(int value) {
    return value == 1 || value == 3 || value == 8 || (value >= 10 && value <= 14);
}

bool ReadPetEquipSteps() {
    XmlNode* node = XmlFindNode("PetEquip");
    // Without such an element the function leaves before the reset, so steps from an earlier read
    // stay.
    if (!XmlIsNode(node)) return false;
    g_steps = {};
    g_stepCount = 0;
    for (int i = 0; XmlIsNode(node) && i < kPetEquipSteps; ++i, node = XmlNextNode(node)) {
        if (!ReadValue(node, "RewardNum", &g_steps.reward[i])) return false;
        if (!ReadValue(node, "RequireLevel", &g_steps.level[i])) return false;
        // The count moves only after both attributes were read. If the third element lacks
        // RequireLevel, the count stays 2 although its reward is already stored.
        g_stepCount = static_cast<size_t>(i) + 1;
    }
    return true;
}

bool ReadPetSlotEffects() {
    XmlNode* node = XmlFindNode("SlotEffect");
    if (!XmlIsNode(node)) return false;
    g_effects.clear();
    for (; XmlIsNode(node); node = XmlNextNode(node)) {
        int id = 0;
        // An element without an id is skipped, whereas a bad slot attribute or bonus ends the
        // whole read and keeps the effects stored before it.
        if (!ReadValue(node, "EffectID", &id)) continue;
        PetSlotEffect effect{};
        if (!ReadValue(node, "SlotAttrib", &effect.SlotAttrib) || !IsInlaySlotAttrib(effect.SlotAttrib)) return false;
        int open = 0;
        if (ReadValue(node, "SlotOpenCount", &open)) effect.SlotOpenCount = open;
        for (int n = 1; n <= 8; ++n) {
            int kind = 0, value = 0;
            // The first bonus is required and the numbering must have no gap: with attributes 1, 2
            // and 4 present, only 1 and 2 are read.
            if (!ReadNumbered(node, "SlotEffectAttrib%d", n, &kind)) {
                if (n == 1) return false;
                break;
            }
            if (!IsInlayAttribKind(kind) || !ReadNumbered(node, "SlotEffectValue%d", n, &value) || value <= 0) return false;
            effect.bonuses.emplace(kind, value);  // a repeated kind keeps its first value
        }
        // The effect is stored only when complete, and a repeated id replaces the earlier effect.
        g_effects[id] = std::move(effect);
    }
    return true;
}

void LoadPetInlaySettings() {
    // Releasing before the open is what leaves the settings empty, not stale, when the file cannot
    // be opened.
    ReleasePetInlaySettings();
    if (XmlOpen(kPetInlayFile) != 0) return;
    int read = 0;
    // At most three elements are read. A missing attribute adds nothing to its list, so equal
    // positions in the four lists need not come from the same element.
    for (XmlNode* node = XmlFindNode("ItemID"); XmlIsNode(node) && read < 3; node = XmlNextNode(node), ++read) {
        for (int n = 1; n <= 4; ++n) {
            int value = 0;
            if (ReadNumbered(node, "Priority%d", n, &value)) g_priority[n - 1].push_back(value);
        }
    }
    (void)ReadPetEquipSteps();
    (void)ReadPetSlotEffects();
    XmlClose();
}

const PetEquipStepTable& PetEquipSteps() { return g_steps; }
const std::map<int32_t, PetSlotEffect>& PetSlotEffectTable() { return g_effects; }

// The flag lives in the effect itself, so reading the settings again resets it to 0 and it must be
// set anew.
bool SetPetSlotEffectUnlocked(int effectId, bool unlocked) {
    auto it = g_effects.find(effectId);
    if (it == g_effects.end()) return false;
    it->second.unlocked = unlocked ? 1 : 0;
    return true;
}

size_t PetEquipStepCount() { return g_stepCount; }

void ReleasePetInlaySettings() {
    g_steps = {};
    g_stepCount = 0;
    g_effects.clear();
    for (auto& list : g_priority) list.clear();
}
