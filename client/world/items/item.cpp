// Item records: header and extra-data decoding, attribute words, gem and enhancement bonuses,
// pet growth levels and quality, and the expiry-time text.
#include "client/world/items/item.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/pet_tables.h"
#include "engine/core/byte_reader.h"
#include "engine/core/clock.h"

namespace {

// The item record's stat words in order: member offsets, texts marked.
struct StatWordRow {
    // Byte offset inside ItemDefine. ItemStatWord copies four bytes from there, so each listed
    // member must be a 32-bit value.
    size_t offset;
    // Text rows keep their place so that the numbers after them do not shift; their offset is
    // unused and they read as 0.
    bool text;
};
#define VR_WORD(m) StatWordRow{offsetof(ItemDefine, m), false}
#define VR_TEXT StatWordRow{0, true}
// The position in this list is the word number used throughout the code below: 22 is HP, 27
// attack, 28 attack_range, 56 add_skill, 79 make_speed. Inserting or removing a row renumbers what
// follows and breaks the gem, enhancement and sum tables.
constexpr StatWordRow kStatWords[kItemStatWords] = {
    VR_WORD(icon), VR_WORD(outlook), VR_WORD(shine), VR_TEXT, VR_TEXT, VR_WORD(flag), VR_WORD(type),
    VR_WORD(target), VR_WORD(effect), VR_WORD(effect_size), VR_WORD(color), VR_WORD(sex), VR_WORD(enchant),
    VR_WORD(level), VR_WORD(skill[0]), VR_WORD(skill[1]), VR_WORD(skill[2]), VR_WORD(skill[3]), VR_WORD(skill[4]),
    VR_WORD(skill_level), VR_WORD(alignment), VR_WORD(rank), VR_WORD(HP), VR_WORD(hp_def), VR_WORD(MP),
    VR_WORD(mp_def), VR_WORD(SP), VR_WORD(attack), VR_WORD(attack_range), VR_WORD(defend), VR_WORD(magic_attack),
    VR_WORD(magic_defend), VR_WORD(hit), VR_WORD(dodge), VR_WORD(lightning_attack), VR_WORD(lightning_resist),
    VR_WORD(lightning_prob), VR_WORD(fire_attack), VR_WORD(fire_resist), VR_WORD(fire_prob), VR_WORD(ice_attack),
    VR_WORD(ice_resist), VR_WORD(ice_prob), VR_WORD(acid_attack), VR_WORD(acid_resist), VR_WORD(acid_prob),
    VR_WORD(con_resist), VR_WORD(spr_resist), VR_WORD(critical), VR_WORD(move_speed), VR_WORD(attack_speed),
    VR_WORD(attack_distance), VR_WORD(slayer), VR_WORD(slayer_param), VR_WORD(break_), VR_WORD(dur),
    VR_WORD(add_skill), VR_WORD(add_skill_level), VR_WORD(gather_speed), VR_WORD(magic), VR_WORD(magic_prob),
    VR_WORD(time), VR_WORD(weight), VR_WORD(max_weight), VR_WORD(price), VR_WORD(recycle), VR_WORD(param1),
    VR_WORD(param2), VR_WORD(compose[0]), VR_WORD(compose[1]), VR_WORD(compose[2]), VR_TEXT, VR_WORD(level_limit),
    VR_WORD(dbflag), VR_WORD(bind_count), VR_WORD(set_id), VR_WORD(quality_color), VR_WORD(log_level),
    VR_WORD(use_formula), VR_WORD(make_speed), VR_WORD(effect_num), VR_TEXT,
};
#undef VR_WORD
#undef VR_TEXT

// The item record's byte value (header offset 43) and its kind-43 value.
uint8_t RecordByteValue(const ItemDefine& item) { return static_cast<uint8_t>(item.color); }
uint16_t RecordKind43Value(const ItemDefine& item) { return static_cast<uint16_t>(item.enchant); }

// Gem effect kind -> the stat words whose values it adds (-1: none).
struct GemEffectRow {
    int kind;
    // word2 serves effects that raise two stats at once.
    int word, word2;
};
// A kind that is not listed adds nothing through this table. Kind 8 raises both attack (27) and
// attack_range (28), and kind 57 raises gather_speed (58).
constexpr GemEffectRow kGemEffects[] = {
    {1, 22, -1},  {3, 24, -1},  {5, 26, -1},  {7, 63, -1},  {8, 27, 28},  {10, 29, -1}, {11, 30, -1},
    {12, 31, -1}, {13, 32, -1}, {14, 33, -1}, {15, 49, -1}, {16, 50, -1}, {18, 34, -1}, {19, 37, -1},
    {20, 40, -1}, {21, 43, -1}, {22, 35, -1}, {23, 38, -1}, {24, 41, -1}, {25, 44, -1}, {26, 46, -1},
    {27, 47, -1}, {40, 48, -1}, {57, 58, -1}, {58, 79, -1},
};
// Kind 44 adds bits 4..9 of word 56 to counter 56 and bits 0..3 of word 57 to counter 57.
constexpr int kGemEffectSkill = 44;

// The counters that make up the total attribute sum.
constexpr int kSumCounters[] = {22, 24, 26, 28, 29, 30, 31, 32, 33, 34, 35, 37, 38, 40,
                                41, 43, 44, 46, 47, 48, 49, 50, 58, 63, 79};

// Factors in ten-thousandths, indexed by pet quality: 7000 keeps 70 percent. ScaleByQuality uses
// entry 0 for qualities above 5, since quality 0 returns before the lookup.
constexpr int kQualityFactor[6] = {5000, 5000, 6000, 7000, 9000, 10000};

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The counter index is a stat word number. The sum is formed in 64 bits and saturates at the
// 32-bit limits, so large bonuses cannot wrap round to negative totals.
void AddTo(ItemBonusTotals& totals, int counter, int64_t v) { totals[counter] = Clamp32(totals[counter] + v); }

// Type 25 is not among them although it is equipable; AddEnhanceBonuses gives it rates of its own.
bool IsWeaponType(int t) { return (t >= 9 && t <= 16) || t == 63 || t == 75; }

// ⌈w × rate⌉ with the products in double precision, then × level in 64 bits.
int64_t LevelTimesCeil(int level, double product) { return static_cast<int64_t>(level) * static_cast<int64_t>(std::ceil(product)); }

// The nine kinds of group g (0..2) of a Jeweleffect record, column by column.
std::array<int32_t, 9> JewelGroup(const JeweleffectDefine& j, int g) {
    const int32_t* first[3] = {&j.weaponeff, &j.weaponeff2, &j.weaponeff3};
    const int32_t* middle[3] = {j.equipmenteff, j.equipmenteff2, j.equipmenteff3};
    const int32_t* last[3] = {&j.shieldeff, &j.shieldeff2, &j.shieldeff3};
    std::array<int32_t, 9> kinds{};
    // The order has to agree with JewelColumnOfType: index 0 is the weapon column, 1 to 7 the
    // equipment columns and 8 the shield column.
    kinds[0] = *first[g];
    for (int i = 0; i < 7; ++i) kinds[1 + i] = middle[g][i];
    kinds[8] = *last[g];
    return kinds;
}

// The gem's item record and its Jeweleffect record (both null when either is missing).
struct Gem {
    const ItemDefine* item = nullptr;
    const JeweleffectDefine* jewel = nullptr;
};
Gem GemAt(const ItemHeader& h, int i) {
    // A gem id of 0 or below means an empty socket and is not looked up.
    const ItemDefine* item = h.gems[i] > 0 ? datas::GetItemData(h.gems[i]) : nullptr;
    // The gem item's param1 is the key of its Jeweleffect record.
    const JeweleffectDefine* jewel = item ? datas::GetJeweleffectData(item->param1) : nullptr;
    // A gem with only one of its two records comes back empty, so callers need to test jewel
    // alone.
    return jewel ? Gem{item, jewel} : Gem{};
}

// Copies up to the first zero byte, the end of the source or size - 1 characters, and zeroes the
// rest, so the text is terminated even when the source field is full.
void CopyText(std::span<const uint8_t> from, char* to, size_t size) {
    size_t n = 0;
    while (n < from.size() && n + 1 < size && from[n]) ++n;
    std::memcpy(to, from.data(), n);
    std::memset(to + n, 0, size - n);
}

// The server record length each type's extra data needs.
size_t ExtraEnd(int type, bool equipable) {
    // Each result is one past the last byte DecodeRecord reads for the type, so both must change
    // together. Type 23 reads its quality at 241, giving 242; type 71 reads 12 bytes from 85,
    // giving 97; type 46 ends with the byte at 93, giving 94.
    if (type == 23) return 242;
    if (type == 43) return 118 + TextsExtra::kTextSize;
    if (equipable) return 98 + 4 * EquipExtra::kBonuses;
    if (type == 57 || type == 58 || type == 68 || type == 69 || type == 70) return 89;
    if (type == 71) return 97;
    if (type == 46) return 94;
    return ItemHeader::kSize;
}

bool IsEquipableType(int t) { return (t >= 2 && t <= 17) || t == 24 || t == 25 || t == 63 || (t >= 75 && t <= 77); }

// Parses the leading decimal number of a token (an optional sign, then digits), clamped.
int64_t TokenNumber(const char* s, size_t n) {
    size_t i = 0;
    bool negative = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int64_t v = 0;
    // Capping at every digit keeps v * 10 far from overflow however long the token is. Reading
    // stops at the first non-digit, so "12ab" gives 12 and a token without digits gives 0.
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) v = std::min<int64_t>(v * 10 + (s[i] - '0'), 1000000000);
    return negative ? -v : v;
}

}  // namespace

int32_t ItemStatWord(const ItemDefine& item, int n) {
    // Out-of-range numbers and text words read as 0, so callers can add the result without testing
    // it.
    if (n < 0 || n >= kItemStatWords || kStatWords[n].text) return 0;
    int32_t v;
    // Copied as bytes because the member is found by offset; the struct is not read through a
    // pointer of another type.
    std::memcpy(&v, reinterpret_cast<const char*>(&item) + kStatWords[n].offset, sizeof v);
    return v;
}

int32_t PetExtra::GrowthValue(int column) const {
    if (column < 0 || column >= CItem::kGrowthColumns) return 0;
    // The growth block is kept as the raw record bytes and decoded on demand, four bytes a column.
    ByteReader r(growth.data(), growth.size());
    return r.s32(static_cast<size_t>(column) * 4);
}

int JewelColumnOfType(int t) {
    // Weapons come first and share column 0. The result indexes the nine kinds of JewelGroup, and
    // -1 means the type has no column; type 24 is one of these and gets its own handling in
    // AddGemBonuses.
    if (IsWeaponType(t)) return 0;
    switch (t) {
    case 2:
    case 76: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    case 8: return 5;
    case 6: return 6;
    case 7: return 7;
    case 17: return 8;
    default: return -1;
    }
}

CItem::CItem() {
    // The wall clock in seconds fills the upper half and the lower half is zero, so items created
    // within the same second start with the same serial until a record replaces it.
    header.serial = static_cast<uint64_t>(static_cast<uint32_t>(ClockWallSeconds())) << 32;
}

// Without a definition the type is -1, which matches none of the type tests in this code.
int CItem::ItemType() const { return define ? static_cast<int>(define->type) : -1; }

void CItem::SetDef(const ItemDefine* item) {
    define = item;
    if (!item) return;
    header.byteValue = RecordByteValue(*item);
    // Restarts the kind-43 total from the definition. This has to happen before DecodeRecord and
    // AddGemKind43, which both add to the total.
    header.kind43Base = kind43Total = RecordKind43Value(*item);
}

// Reads the fixed header first, then the extra part that the type selects. All of it goes into
// locals and a copy, so a record that fails leaves the item as it was.
bool CItem::DecodeRecord(std::span<const uint8_t> record, int type) {
    ByteReader r(record);
    if (!r.has(0, ItemHeader::kSize)) return false;
    ItemHeader h;
    h.serial = r.u64(0);
    h.itemId = r.s32(8);
    for (int i = 0; i < ItemHeader::kAttrWords; ++i) h.attrWords[i] = r.u32(12 + 4 * i);
    for (int i = 0; i < 5; ++i) h.unused32[i] = r.u8(32 + i);
    h.slot = r.u16(37);
    h.count = r.s32(39);
    h.byteValue = r.u8(43);
    h.kind43Base = r.u16(44);
    h.timeLimit = r.s32(46);
    h.extraFlag = r.u16(50);
    for (int i = 0; i < 5; ++i) h.unused52[i] = r.u8(52 + i);
    h.flags = r.u32(57);
    for (int i = 0; i < ItemHeader::kGems; ++i) h.gems[i] = r.s32(61 + 4 * i);
    h.gemCount = r.u8(81);
    h.enhanceLevel = r.u8(82);
    h.unused83 = {r.u8(83), r.u8(84)};

    const bool equipable = IsEquipableType(type);
    const bool extra = h.extraFlag != 0;
    // The length is checked only when the record says it carries extra data. Without the flag, the
    // extra fields keep the values they had.
    if (extra && !r.has(0, ExtraEnd(type, equipable))) return false;
    CItem next = *this;
    next.header = h;
    // Adds the kind-43 attribute words to the running total, not to the base value just read, so
    // decoding twice without SetDef in between counts them twice. The sum is cut to 16 bits.
    next.kind43Total = static_cast<uint16_t>(kind43Total + [&] {
        uint32_t sum = 0;
        for (uint32_t w : h.attrWords)
            if (ItemHeader::AttrKind(w) == 43) sum += w;
        return sum;
    }());
    if (extra) {
        if (type == 23) {
            PetExtra& p = next.pet;
            for (int i = 0; i < 5; ++i) p.head[i] = r.u32(85 + 4 * i);
            CopyText(r.bytes(105, PetExtra::kNameSize), p.name.data(), p.name.size());
            for (int i = 0; i < 3; ++i) p.values130[i] = r.u32(130 + 4 * i);
            p.value142 = r.u16(142);
            p.level = r.u32(144);
            p.value148 = r.u16(148);
            p.value150 = r.u8(150);
            p.value151 = r.u32(151);
            p.value155 = r.u32(155);
            auto growthBytes = r.bytes(159, PetExtra::kGrowthBytes);
            std::copy(growthBytes.begin(), growthBytes.end(), p.growth.begin());
            p.value231 = r.u16(231);
            p.petValue = r.u32(233);
            p.extraValue = r.u32(237);
            p.quality = r.u8(241);
        } else if (type == 43) {
            CopyText(r.bytes(85, TextsExtra::kTextSize), next.texts.first.data(), next.texts.first.size());
            CopyText(r.bytes(118, TextsExtra::kTextSize), next.texts.second.data(), next.texts.second.size());
        } else if (equipable) {
            next.equip.stampA = r.u32(85);
            next.equip.stampB = r.u32(89);
            // The local time is noted whenever the two stamps are taken over, here and in
            // SetStamp.
            next.equip.copiedAt = ClockWallSeconds();
            // Kinds are single bytes from 93 and values 32-bit words from 98, so bonus 2 has its
            // kind at 95 and its value at 106.
            for (int i = 0; i < EquipExtra::kBonuses; ++i) {
                next.equip.bonusKinds[i] = r.u8(93 + i);
                next.equip.bonusValues[i] = r.s32(98 + 4 * i);
            }
        } else if (type == 57 || type == 58 || type == 68 || type == 69 || type == 70) {
            next.value85 = r.u32(85);
        } else if (type == 71) {
            for (int i = 0; i < 12; ++i) next.bytes85[i] = r.u8(85 + i);
        } else if (type == 46) {
            next.energy = {r.u32(85), r.u32(89), r.u8(93)};
        }
    }
    // Catches a failed read anywhere above, before the copy replaces the item.
    if (!r.ok()) return false;
    *this = next;
    return true;
}

// The type comes from the current definition, so SetDef must come first; without one the type is
// -1 and only the header is decoded.
bool CItem::CopyFromRecord(std::span<const uint8_t> record) { return DecodeRecord(record, ItemType()); }

// The order matters: SetDef sets the type and restarts the kind-43 total, decoding adds the
// attribute words and fills the gem sockets, and only then can AddGemKind43 read those sockets. A
// bad record changes nothing, not even the definition.
bool CItem::Assign(const ItemDefine* item, std::span<const uint8_t> record) {
    CItem next = *this;
    next.SetDef(item);
    if (!next.CopyFromRecord(record)) return false;
    next.AddGemKind43();
    *this = next;
    return true;
}

int CItem::GetAttrValue(int kind) const {
    uint32_t sum = 0;
    for (uint32_t w : header.attrWords)
        if (static_cast<int>(ItemHeader::AttrKind(w)) == kind) sum += w;
    // Whole words are summed and the low 16 bits kept, so several words of one kind add up,
    // wrapping at 65536.
    return static_cast<uint16_t>(sum);
}

int32_t CItem::GetAttrOfKind48() const {
    int32_t v = 0;
    // Bonuses are not summed here: if several slots have kind 48, the last one wins.
    for (int i = 0; i < EquipExtra::kBonuses; ++i)
        if (equip.bonusKinds[i] == 48) v = equip.bonusValues[i];
    return v;
}

bool CItem::IsEquipable() const { return IsEquipableType(ItemType()); }

bool CItem::IsType75to77() const {
    const int t = ItemType();
    return t >= 75 && t <= 77;
}

bool CItem::IsSameEquipKind(const CItem& other) const {
    const int a = ItemType(), b = other.ItemType();
    // Two items without a definition also count as the same kind, since both types are -1.
    if (a == b) return true;
    auto pair = [&](int x, int y) { return (a == x && b == y) || (a == y && b == x); };
    // Besides equal types, these three pairs count as one kind, whichever item comes first.
    return pair(9, 10) || pair(11, 12) || pair(15, 16);
}

void CItem::AddGemKind43() {
    // Only weapons take this bonus, so only index 0 of each group is looked at. A gem with kind 43
    // in two groups is added twice. AddGemBonuses does not count the kind, as its table has no row
    // for it.
    if (!IsWeaponType(ItemType())) return;
    for (int i = 0; i < header.UsedGems(); ++i) {
        const Gem gem = GemAt(header, i);
        if (!gem.jewel) continue;
        for (int g = 0; g < 3; ++g)
            if (JewelGroup(*gem.jewel, g)[0] == 43) kind43Total = static_cast<uint16_t>(kind43Total + RecordKind43Value(*gem.item));
    }
}

void CItem::AddGemBonuses(ItemBonusTotals& totals) const {
    const int type = ItemType();
    const int column = JewelColumnOfType(type);
    // Type 24 has no jewel column but is let through, because it takes effects in another way
    // below.
    if (column < 0 && type != 24) return;
    for (int i = 0; i < header.UsedGems(); ++i) {
        const Gem gem = GemAt(header, i);
        if (!gem.jewel) continue;
        int32_t kinds[9];
        int count = 0;
        // Type 24 takes all nine kinds of the gem's first group; other types take the kind in
        // their own column from each of the three groups. The array is sized for the larger case.
        if (type == 24) {
            for (int32_t k : JewelGroup(*gem.jewel, 0)) kinds[count++] = k;
        } else {
            for (int g = 0; g < 3; ++g) kinds[count++] = JewelGroup(*gem.jewel, g)[column];
        }
        for (int k = 0; k < count; ++k) {
            if (kinds[k] == kGemEffectSkill) {
                // The two counters are cut from packed words: a word 56 of 0x125 adds 0x12 = 18,
                // and a word 57 of 0x25 adds 5.
                AddTo(totals, 56, (ItemStatWord(*gem.item, 56) >> 4) & 0x3F);
                AddTo(totals, 57, ItemStatWord(*gem.item, 57) & 0xF);
                continue;
            }
            for (const GemEffectRow& row : kGemEffects) {
                if (row.kind != kinds[k]) continue;
                AddTo(totals, row.word, ItemStatWord(*gem.item, row.word));
                if (row.word2 >= 0) AddTo(totals, row.word2, ItemStatWord(*gem.item, row.word2));
            }
        }
    }
}

void CItem::AddEnhanceBonuses(ItemBonusTotals& totals) const {
    const int level = header.enhanceLevel;
    if (level <= 0 || !define) return;
    const int type = ItemType();
    auto w = [&](int n) { return static_cast<double>(ItemStatWord(*define, n)); };
    // A floor of one point a level, so a small or zero stat still gains from enhancement. Only the
    // sums wrapped in it have this floor.
    auto atLeastLevel = [&](int64_t v) { return std::max<int64_t>(level, v); };
    if ((type >= 2 && type <= 8) || type == 17 || type == 76) {
        // With defend 110 at level 3, 3.3 rounds up to 4 and 12 is added; with defend 0 the floor
        // gives 3. Word 31 has no floor and stays at 0 when the item has none.
        AddTo(totals, 29, atLeastLevel(LevelTimesCeil(level, w(29) * 0.03)));
        AddTo(totals, 31, LevelTimesCeil(level, w(31) * 0.03));
    } else if (IsWeaponType(type)) {
        // Both attack words get the same bonus, taken from their average: 100 and 140 average 120,
        // 6 percent is 7.2, rounded up to 8, and level 5 adds 40 to each.
        const int64_t d = atLeastLevel(LevelTimesCeil(level, (w(27) + w(28)) * 0.5 * 0.06));
        AddTo(totals, 27, d);
        AddTo(totals, 28, d);
        AddTo(totals, 30, LevelTimesCeil(level, w(30) * 0.06));
    } else if (type == 25) {
        // Type 25 uses 8 percent, has the floor on word 30 too, and gains 2 points of move_speed
        // (49) a level whatever its own value.
        const int64_t d = atLeastLevel(LevelTimesCeil(level, (w(27) + w(28)) * 0.5 * 0.08));
        AddTo(totals, 27, d);
        AddTo(totals, 28, d);
        AddTo(totals, 30, atLeastLevel(LevelTimesCeil(level, w(30) * 0.08)));
        AddTo(totals, 49, 2 * static_cast<int64_t>(level));
    }
}

int32_t CItem::GetTotalAttrSum() const {
    ItemBonusTotals totals{};
    AddGemBonuses(totals);
    AddEnhanceBonuses(totals);
    // Summed in 64 bits and clamped once at the end, so intermediate sums cannot overflow.
    int64_t sum = 0;
    for (uint32_t word : header.attrWords) sum += ItemHeader::AttrValue(word);
    for (int32_t v : equip.bonusValues) sum += v;
    // The counter list leaves out 27, 56 and 57: an attack bonus enters the sum through 28 alone,
    // and the skill counters do not enter it.
    for (int c : kSumCounters) sum += totals[c];
    return Clamp32(sum);
}

void CItem::SortGrowthLevels() {
    for (int c = 0; c < kGrowthColumns; ++c) growth[c] = {c, datas::GetLevelFromValue(pet.GrowthValue(c), static_cast<uint32_t>(c))};
    // The strict comparison in this bubble sort leaves equal levels in column order: levels 3, 5,
    // 5 end up as columns 1, 2, 0.
    for (int pass = 0; pass < kGrowthColumns - 1; ++pass)
        for (int i = 0; i + 1 < kGrowthColumns - pass; ++i)
            if (growth[i].level < growth[i + 1].level) std::swap(growth[i], growth[i + 1]);
}

int32_t CItem::ScaleByQuality(int32_t value) const {
    const int q = pet.quality;
    // Quality 0 means no scaling, and zero or negative values pass unchanged, so the minimum of 1
    // below applies to positive values only.
    if (q == 0 || value <= 0) return value;
    const int64_t m = q <= 5 ? kQualityFactor[q] : kQualityFactor[0];
    // The product is formed in 64 bits before dividing. 333 at quality 3 gives 2331000 / 10000 =
    // 233, and 1 at quality 1 would give 0 but is raised to 1.
    return Clamp32(std::max<int64_t>(1, static_cast<int64_t>(value) * m / 10000));
}

const char* CItem::GetQualityName() const {
    const int q = pet.quality;
    // The message numbers run downwards: quality 1 is 2752 and quality 5 is 2748. Anything outside
    // 1..5 shares the text of quality 1.
    return GetMsgString(q >= 1 && q <= 5 ? 2753 - q : 2752);
}

int32_t CItem::GetLevelRequirement() const {
    if (!define) return 0;
    int32_t requirement = define->level;
    // For type 24 the first gem socket can name another item, and the stricter of the two levels
    // counts. An id without a record leaves the item's own level.
    if (ItemType() == 24 && header.gems[0] != 0)
        if (const ItemDefine* attached = datas::GetItemData(header.gems[0])) requirement = std::max(requirement, attached->level);
    return requirement;
}

void CItem::SetStamp(uint32_t a, uint32_t b) {
    equip.stampA = a;
    equip.stampB = b;
    equip.copiedAt = ClockWallSeconds();
}

void CItem::CopyName(const char* text) {
    // A null text clears the name. At most kNameSize bytes are examined, and the old name is wiped
    // first so a shorter one leaves no tail behind.
    const size_t n = text ? strnlen(text, PetExtra::kNameSize) : 0;
    pet.name.fill(0);
    if (n) std::memcpy(pet.name.data(), text, n);
}

// The type is checked because energy can still hold values from an earlier record: DecodeRecord
// only overwrites the part that belongs to the current type.
uint32_t CItem::GetEnergy() const { return ItemType() == 46 ? energy.energy : 0; }

int64_t ParseDateTime(const char* text) {
    // Only texts of exactly 16 characters are taken, the length of "YYYY-MM-DD HH:MM"; others give
    // 0. Seconds do not fit in that form and stay 0.
    if (!text || std::strlen(text) != 16) return 0;
    int64_t parts[6] = {};
    const char* p = text;
    for (int i = 0; i < 6; ++i) {
        // The first three parts end at a dash or a space, the last three at a colon or a space.
        const char* separators = i < 3 ? "- " : ": ";
        while (*p && std::strchr(separators, *p)) ++p;  // leading separators
        if (!*p) break;
        const char* start = p;
        while (*p && !std::strchr(separators, *p)) ++p;
        parts[i] = TokenNumber(start, static_cast<size_t>(p - start));
    }
    std::tm t{};
    // tm counts years from 1900 and months from 0. TokenNumber's cap keeps these casts within int
    // range.
    t.tm_year = static_cast<int>(parts[0] - 1900);
    t.tm_mon = static_cast<int>(parts[1] - 1);
    t.tm_mday = static_cast<int>(parts[2]);
    t.tm_hour = static_cast<int>(parts[3]);
    t.tm_min = static_cast<int>(parts[4]);
    t.tm_sec = static_cast<int>(parts[5]);
    // -1 lets mktime work out daylight saving itself; the text is taken as local time.
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}
