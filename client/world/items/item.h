// One item record: the 85-byte header the server sends, decoded field by field, the fields the
// client adds (item record, kind-43 total, growth levels) and the extra data by item type; the
// attribute words, gem and enhancement bonuses, and the slot plan of a character's container.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct ItemDefine;
class CItems;

// Slots of a character's container.
namespace ItemSlot {
constexpr int kMoney = 0;
constexpr int kEquipFirst = 1;
constexpr int kEquipLast = 12;
constexpr int kWeapon = 3;
constexpr int kOffHand = 4;
constexpr int kMount = 10;
constexpr int kOtherBadge = 14;
constexpr int kOtherBubble = 15;
constexpr int kCarryFirst = 20;
constexpr int kCarryLast = 69;
constexpr int kBagFirst = 70;
constexpr int kBagPageSlots = 25;
constexpr int kBagPages = 4;
constexpr int kBagLast = 169;
constexpr int BagPageFirst(int page) { return kBagFirst + kBagPageSlots * page; }
constexpr int BagPageLast(int page) { return BagPageFirst(page) + kBagPageSlots - 1; }
constexpr int kCostumeFirst = 242;
constexpr int kCostumeBody = 243;
constexpr int kCostumeWeapon = 244;
constexpr int kCostumeMount = 249;
constexpr int kCostumeLast = 249;
constexpr int kBadge = 250;
constexpr int kDollBagFirst = 251;
constexpr int kDollBagLast = 450;
constexpr int kHouse = 451;
constexpr int kFurnitureFirst = 452;
constexpr int kFurnitureLast = 551;
constexpr int kPetEggFirst = 552;
constexpr int kPetEggLast = 561;
constexpr int kMonsterEggFirst = 562;
constexpr int kMonsterEggLast = 571;
constexpr int kMoreBagFirst = 572;  // searched together with 1..229
constexpr int kMoreBagLast = 631;
constexpr int kPetFitting = 633;
constexpr int kPetFittingFirst = 634;
constexpr int kPetFittingLast = 673;
constexpr int kPetEquipFirst = 674;
constexpr int kPetEquipLast = 682;
constexpr int kBubble = 691;
constexpr int kBubbleBagFirst = 692;
constexpr int kBubbleBagLast = 741;
// The bank: 1..115, then the safes from 126 (15 slots each).
constexpr int kBankFirst = 1;
constexpr int kBankLast = 115;
constexpr int kSafeFirst = 126;
constexpr int kSafeSlots = 15;
// The mall container: pages of 25 from 20; the mall storage: 0..9.
constexpr int kMallFirst = 20;
constexpr int kMallPageSlots = 25;
constexpr int MallPageFirst(int page) { return kMallFirst + kMallPageSlots * page; }
constexpr int kMallStorageFirst = 0;
constexpr int kMallStorageLast = 9;
}  // namespace ItemSlot

// The header exactly as the server sends it (little-endian, unaligned), decoded.
struct ItemHeader {
    static constexpr size_t kSize = 85;
    static constexpr int kAttrWords = 5;
    static constexpr int kGems = 5;
    static constexpr uint32_t kFlagUserLocked = 0x4;

    uint64_t serial = 0;
    int32_t itemId = 0;
    std::array<uint32_t, kAttrWords> attrWords{};  // kind = word >> 26, value = word & 0x3FFFFFF
    std::array<uint8_t, 5> unused32{};
    uint16_t slot = 0;
    int32_t count = 0;
    uint8_t byteValue = 0;
    uint16_t kind43Base = 0;
    int32_t timeLimit = 0;
    uint16_t extraFlag = 0;
    std::array<uint8_t, 5> unused52{};
    uint32_t flags = 0;
    std::array<int32_t, kGems> gems{};
    uint8_t gemCount = 0;  // as sent; at most kGems are used
    uint8_t enhanceLevel = 0;
    std::array<uint8_t, 2> unused83{};

    static uint32_t AttrKind(uint32_t word) { return word >> 26; }
    static uint32_t AttrValue(uint32_t word) { return word & 0x3FFFFFFu; }
    int UsedGems() const { return gemCount < kGems ? gemCount : kGems; }
};

// Extra data by item type (copied from the server record from its offset 85).
struct PetExtra {  // type 23
    static constexpr size_t kNameSize = 24;
    static constexpr size_t kGrowthBytes = 72;
    std::array<uint32_t, 5> head{};      // offsets 85, 89, 93, 97, 101
    std::array<char, kNameSize + 1> name{};  // 105, a 24-byte text
    std::array<uint32_t, 3> values130{};  // 130, 134, 138
    uint16_t value142 = 0;
    uint32_t level = 0;  // 144
    uint16_t value148 = 0;
    uint8_t value150 = 0;
    uint32_t value151 = 0;
    uint32_t value155 = 0;
    std::array<uint8_t, kGrowthBytes> growth{};  // 159
    uint16_t value231 = 0;
    uint32_t petValue = 0;    // 233
    uint32_t extraValue = 0;  // 237, GetPetExtraValue
    uint8_t quality = 0;      // 241, 1..5
    // The values the game world keeps current while the pet is summoned (the attribute stream
    // and the pet data message). Its level is `level`, attributes 54, 53, 55 and 56 are the
    // values at 148, 150, 151 and 155, and the value shown as digits is `extraValue`.
    int32_t hp = 0, maxHp = 0, mp = 0, maxMp = 0;
    int64_t experience = 0, experienceHigh = 0;
    uint16_t npcId = 0;
    uint8_t attribute59 = 0;
    // The growth value of a column 0..7 (the u32 at 159 + 4 column).
    int32_t GrowthValue(int column) const;
};
struct TextsExtra {  // type 43
    static constexpr size_t kTextSize = 33;
    std::array<char, kTextSize + 1> first{};   // 85
    std::array<char, kTextSize + 1> second{};  // 118
};
struct EquipExtra {  // equipable types
    static constexpr int kBonuses = 5;
    uint32_t stampA = 0;  // 85
    uint32_t stampB = 0;  // 89
    int64_t copiedAt = 0;  // wall-clock seconds of the copy
    std::array<uint8_t, kBonuses> bonusKinds{};   // 93
    std::array<int32_t, kBonuses> bonusValues{};  // 98
};
struct EnergyExtra {  // type 46
    uint32_t energy = 0;  // 85
    uint32_t value = 0;   // 89
    uint8_t byte = 0;     // 93
};

// Counters parallel to the item record's 82 stat words.
constexpr int kItemStatWords = 82;
using ItemBonusTotals = std::array<int32_t, kItemStatWords>;
// Stat word n of an item record, counted in 32-bit words from its start (texts read 0).
int32_t ItemStatWord(const ItemDefine& item, int n);

class CItem {
public:
    static constexpr int kGrowthColumns = 8;
    struct GrowthLevel {
        int32_t column = -1;
        int32_t level = -1;
    };

    // Header zeroed but for the high half of the serial: the current wall-clock time.
    CItem();

    void SetDef(const ItemDefine* item);
    // Decodes a server record (header and, with the extra-data flag, the extra data its type
    // needs) and applies it. A record too short for either is refused: false, nothing changed.
    bool CopyFromRecord(std::span<const uint8_t> record);
    // SetDef, CopyFromRecord, AddGemKind43; all or nothing.
    bool Assign(const ItemDefine* item, std::span<const uint8_t> record);

    // The item type of the item record; -1 without one.
    int ItemType() const;
    int GetAttrValue(int kind) const;
    int32_t GetAttrOfKind48() const;
    bool IsEquipable() const;
    bool IsType75to77() const;
    bool IsSameEquipKind(const CItem& other) const;
    void AddGemKind43();
    void AddGemBonuses(ItemBonusTotals& totals) const;
    void AddEnhanceBonuses(ItemBonusTotals& totals) const;
    int32_t GetTotalAttrSum() const;
    void SortGrowthLevels();
    int32_t ScaleByQuality(int32_t value) const;
    const char* GetQualityName() const;
    uint32_t GetPetExtraValue() const { return pet.extraValue; }
    int32_t GetLevelRequirement() const;
    void SetStamp(uint32_t a, uint32_t b);
    void CopyName(const char* text);
    // The energy of a type-46 item, else 0.
    uint32_t GetEnergy() const;

    // The container that holds the record (null for one outside any container).
    CItems* Container() const { return container_; }

    ItemHeader header;
    const ItemDefine* define = nullptr;
    uint16_t kind43Total = 0;
    std::array<GrowthLevel, kGrowthColumns> growth{};
    PetExtra pet;
    TextsExtra texts;
    EquipExtra equip;
    uint32_t value85 = 0;  // types 57, 58, 68, 69, 70
    std::array<uint8_t, 12> bytes85{};  // type 71
    EnergyExtra energy;

private:
    friend class CItems;
    bool DecodeRecord(std::span<const uint8_t> record, int type);
    CItems* container_ = nullptr;
};

// The equipment group's column in a Jeweleffect record (0..8), -1 for other types.
int JewelColumnOfType(int type);

// "YYYY-MM-DD hh:mm"-like texts of exactly 16 characters, split at "- " into year, month and
// day and then at ": " into hour, minute and second (missing parts 0), as local calendar time
// in seconds; any other length gives 0.
int64_t ParseDateTime(const char* text);
