// The pet equipment modules: the inlay (kind 3, message 377: open slots, each slot's attribute
// and value, the value maps and rows, the usable items of the slot settings and the next
// slot-setting request) and the suit (kind 4, message 378: the chosen style and 18 suit values).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "client/progression/modules/module_manager.h"

class CEquipPetNewDataHandler : public CModule {
public:
    static constexpr int kSlots = 40;
    static constexpr size_t kUsableItems = 5;
    static constexpr int kBaseCodes[8] = {1, 3, 8, 10, 11, 12, 13, 14};
    static constexpr int kAchieveCodes[12] = {1, 3, 8, 10, 11, 12, 13, 14, 70, 80, 90, 100};

    // Loads the pet inlay settings (a missing file leaves them empty; the module still works).
    explicit CEquipPetNewDataHandler(CWndManagerEx* owner);
    void OnMessage(std::span<const uint8_t> message) override;

    uint16_t GetOpenSlotCount() const { return openSlots_; }
    // A slot's attribute and value bytes; 0 outside 0..39.
    int GetSlotAttrib(int slot) const { return slot >= 0 && slot < kSlots ? slots_[slot].attrib : 0; }
    int GetSlotValue(int slot) const { return slot >= 0 && slot < kSlots ? slots_[slot].value : 0; }
    // Refreshes both value rows, then answers entry index of the base row (0 outside 0..7).
    int32_t GetBaseValue(int index);
    // The achievement row as last refreshed.
    const std::array<int32_t, 12>& GetAchieveValues() const { return achieveRow_; }
    const std::map<uint16_t, int32_t>& GetAttributeTotals() const { return totals_; }
    // The usable items of slot-setting kind 1, 2 or 3 (at most five); empty for another kind.
    const std::vector<int32_t>& GetUsableItems(int kind) const;

    // The next change-slot-setting request: bytes 2..14 of a 16-byte image (byte 2 the setting
    // kind, then three 32-bit values) are kept; Get copies the 15-byte request out.
    void SetSlotSettingRequest(const uint8_t image[16]);
    void GetSlotSettingRequest(uint8_t out[15]) const;
    // The three values within 100000, 60000 and 100000 (unsigned): only then may it be sent.
    bool IsSlotSettingRequestValid() const;

private:
    struct Slot {
        uint8_t attrib = 0, value = 0;
    };
    void RefreshValueRows();

    uint16_t openSlots_ = 0;
    std::array<Slot, kSlots> slots_{};
    std::map<uint16_t, int32_t> base_{{1, 0}};
    std::map<uint16_t, int32_t> achieve_{{1, 0}, {70, 0}, {80, 0}, {90, 0}, {100, 0}};
    std::map<uint16_t, int32_t> totals_;
    std::array<int32_t, 8> baseRow_{};
    std::array<int32_t, 12> achieveRow_{};
    std::array<std::vector<int32_t>, 3> usable_;
    std::array<uint8_t, 16> request_{};
};

class CPetEquipSuitHandler : public CModule {
public:
    static constexpr int kSuitValues = 18;
    explicit CPetEquipSuitHandler(CWndManagerEx* owner) : CModule(4, owner) {}
    void OnMessage(std::span<const uint8_t> message) override;

    uint8_t GetStyle() const { return style_; }
    void SetStyle(uint8_t style) { style_ = style; }
    // A suit value by attribute number; 0 outside 0..17.
    int32_t GetSuitValue(int index) const { return index >= 0 && index < kSuitValues ? suit_[index] : 0; }

private:
    uint8_t style_ = 0;
    std::array<int32_t, kSuitValues> suit_{};
};
