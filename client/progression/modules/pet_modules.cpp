// The pet equipment modules.
#include "client/progression/modules/pet_modules.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

#include "client/data/tables/pet_inlay.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"

namespace {

// Puts four bytes together with the lowest first, so the offset needs no alignment; it must be at
// most 12 to stay inside the 16 bytes.
uint32_t U32At(const std::array<uint8_t, 16>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// Reads a count and that many ids; the first `keep` are kept, the rest are read and passed over;
// a count of 0 or less reads nothing.
std::vector<int32_t> ReadIdList(ModuleReader& r, size_t keep) {
    // All ids are read before the list is cut, because the cursor has to end up behind the whole
    // list for the next value to be read correctly. With 7 ids and a keep of 5, all 28 bytes are
    // passed and five ids remain.
    std::vector<int32_t> ids = ReadModuleRecords<int32_t>(r, r.ReadI32(), [](ModuleReader& in) { return in.ReadI32(); });
    if (ids.size() > keep) ids.resize(keep);
    return ids;
}

// A count, then that many pairs of a 16-bit attribute code and a 32-bit value.
std::vector<std::pair<uint16_t, int32_t>> ReadCodeValues(ModuleReader& r) {
    return ReadModuleRecords<std::pair<uint16_t, int32_t>>(r, r.ReadI32(), [](ModuleReader& in) {
        // The code is read in a statement of its own because the order in which call arguments are
        // evaluated is not fixed, and the value follows the code in the message.
        const uint16_t code = in.ReadU16();
        return std::pair<uint16_t, int32_t>(code, in.ReadI32());
    });
}

}  // namespace

// ---- the inlay ----

CEquipPetNewDataHandler::CEquipPetNewDataHandler(CWndManagerEx* owner) : CModule(3, owner) { LoadPetInlaySettings(); }

void CEquipPetNewDataHandler::OnMessage(std::span<const uint8_t> message) {
    ModuleReader reader(message);
    std::optional<uint16_t> openSlots;
    // Only the low 16 bits of the header are kept, so 65537 would become 1. The count stays local
    // until the whole message has been read.
    if (reader.HasHeader()) openSlots = uint16_t(reader.ReadU32());
    // Keys 8 and 9 carry a byte per open slot, as many as the header (or the kept count) says.
    const uint16_t slotBytes = openSlots ? *openSlots : openSlots_;
    // Each entry is decoded at once but only queues its effect here, so a message that fails
    // halfway leaves the module and the slot effects untouched.
    std::vector<std::function<void()>> changes;
    const bool whole = ReadModuleEntries(reader, [&](uint32_t key, ModuleReader& r) {
        switch (key) {
            case 1: {
                std::array<std::vector<int32_t>, 3> lists;
                // The lists arrive in the order of setting kinds 1, 2 and 3, which GetUsableItems
                // maps to indexes 0 to 2.
                for (std::vector<int32_t>& list : lists) list = ReadIdList(r, kUsableItems);
                changes.push_back([this, lists] { usable_ = lists; });
                break;
            }
            case 2: {
                const int32_t slot = r.ReadI32();
                const uint8_t attrib = r.ReadU8(), value = r.ReadU8();
                // A slot outside 0..39 is dropped only after its six bytes were read, so the
                // following entry still starts at the right place.
                if (slot >= 0 && slot < kSlots) changes.push_back([this, slot, attrib, value] { slots_[slot] = {attrib, value}; });
                break;
            }
            case 3: {
                std::vector<int32_t> effects = ReadIdList(r, SIZE_MAX);
                changes.push_back([effects] {
                    for (int32_t effect : effects) SetPetSlotEffectUnlocked(effect, true);
                });
                break;
            }
            case 5:
            case 6:
            case 7: {
                // The queued change holds a reference to the member map, which is valid because
                // the queue runs before OnMessage returns. Pairs are merged in: codes the message
                // does not name keep their former values, and a repeated code takes the last one.
                std::map<uint16_t, int32_t>& target = key == 5 ? base_ : key == 6 ? achieve_ : totals_;
                changes.push_back([&target, pairs = ReadCodeValues(r)] {
                    for (auto [code, value] : pairs) target[code] = value;
                });
                break;
            }
            case 8:
            case 9: {
                std::vector<uint8_t> bytes;
                for (uint16_t i = 0; i < slotBytes && r.ok(); ++i) {
                    const uint8_t byte = r.ReadU8();
                    // Bytes past the 40 slots are still consumed. A count of 45 reads 45 bytes and
                    // keeps 40.
                    if (i < kSlots) bytes.push_back(byte);
                }
                changes.push_back([this, bytes, attribs = key == 8] {
                    // Key 8 fills the attributes and key 9 the values; slots beyond the bytes
                    // received keep what they had.
                    for (size_t i = 0; i < bytes.size(); ++i) (attribs ? slots_[i].attrib : slots_[i].value) = bytes[i];
                });
                break;
            }
            default:  // key 4 and unknown keys carry nothing
                break;
        }
    });
    if (!whole) return;
    if (openSlots) openSlots_ = *openSlots;
    // Changes run in message order, so when two entries touch the same slot or code the later one
    // wins.
    for (const std::function<void()>& change : changes) change();
    CallModuleRefresh("UpdateEquipPetNew");
}

// Copies the maps into the fixed rows, with 0 for a code that has no entry. Only GetBaseValue
// calls this, so after a message GetAchieveValues still shows the old row until GetBaseValue has
// run.
void CEquipPetNewDataHandler::RefreshValueRows() {
    auto valueOf = [](const std::map<uint16_t, int32_t>& map, int code) {
        const auto it = map.find(uint16_t(code));
        return it == map.end() ? 0 : it->second;
    };
    for (size_t i = 0; i < baseRow_.size(); ++i) baseRow_[i] = valueOf(base_, kBaseCodes[i]);
    for (size_t i = 0; i < achieveRow_.size(); ++i) achieveRow_[i] = valueOf(achieve_, kAchieveCodes[i]);
}

int32_t CEquipPetNewDataHandler::GetBaseValue(int index) {
    RefreshValueRows();
    // The index is a position in kBaseCodes, not an attribute code: index 2 answers the value of
    // code 8.
    return index >= 0 && index < int(baseRow_.size()) ? baseRow_[size_t(index)] : 0;
}

const std::vector<int32_t>& CEquipPetNewDataHandler::GetUsableItems(int kind) const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::vector<int32_t> none;
    return kind >= 1 && kind <= 3 ? usable_[size_t(kind - 1)] : none;
}

void CEquipPetNewDataHandler::SetSlotSettingRequest(const uint8_t image[16]) {
    // Copies bytes 2 to 14 only; bytes 0 and 1 of the image are ignored and stay 0 in the stored
    // request.
    std::memcpy(request_.data() + 2, image + 2, 13);
}

void CEquipPetNewDataHandler::GetSlotSettingRequest(uint8_t out[15]) const { std::memcpy(out, request_.data(), 15); }

bool CEquipPetNewDataHandler::IsSlotSettingRequestValid() const {
    // The values start at 3, 7 and 11, right behind the kind byte at 2. The comparison is
    // unsigned, so -1 reads as 4294967295 and fails.
    return U32At(request_, 3) <= 100000 && U32At(request_, 7) <= 60000 && U32At(request_, 11) <= 100000;
}

// ---- the suit ----

void CPetEquipSuitHandler::OnMessage(std::span<const uint8_t> message) {
    ModuleReader reader(message);
    std::optional<std::array<int32_t, kSuitValues>> suit;
    if (reader.HasHeader()) {
        suit.emplace();
        // The header is 18 values of 4 bytes, 72 in all. If it is cut short the reader has failed,
        // and the return below keeps the old suit.
        for (int32_t& value : *suit) value = reader.ReadI32();
    }
    std::vector<uint8_t> styles;
    // The key is not looked at: every entry that is not absent carries one style byte.
    const bool whole = ReadModuleEntries(reader, [&](uint32_t, ModuleReader& r) { styles.push_back(r.ReadU8()); });
    if (!whole) return;
    if (suit) suit_ = *suit;
    // Each style is stored, published to Lua and sent in turn, so the last one in the message
    // stays. The refresh comes after the loop and finds the global already set.
    for (uint8_t style : styles) {
        style_ = style;
        GetLua().SetGlobalInt("WND_PET_EQUIP_SUIT_SELECT", style);
        if (CurrentStageProc) CurrentStageProc->SendPetSuitStyle(style);
    }
    CallModuleRefresh("UpdatePetSuitStyleCheckBox");
}
