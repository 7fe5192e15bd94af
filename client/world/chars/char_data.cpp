// Character data blocks: costs, quests, learned magics, life skills, achievements, buff slots
// and the friend-or-foe rule tables.
#include "client/world/chars/char_data.h"

#include <algorithm>

#include "client/data/tables/magic_tables.h"
#include "client/data/tables/quest_tables.h"
#include "engine/timing/engine_math.h"

namespace {

// The Magic record fields that mark a buff-slot magic: its kind (70), slot value (1 or 2) and
// the value it stores; and the line, level and predecessor that order the levels of a magic.
constexpr int32_t kBuffSlotMagicKind = 70;
int32_t MagicKind(const MagicDefine& m) { return m.rule; }
int32_t MagicSlotValue(const MagicDefine& m) { return m.param1; }
int32_t MagicBuffValue(const MagicDefine& m) { return m.param2; }
int32_t MagicLine(const MagicDefine& m) { return m.group; }
int32_t MagicLevel(const MagicDefine& m) { return m.magic_level; }
int32_t MagicPredecessor(const MagicDefine& m) { return m.replace; }

// Learned-magic ranges: ids first..last map to slots from first - offset.
struct MagicRange {
    // Both ends are inclusive. The offset is subtracted from the id to give the slot.
    int first, last, offset;
};
// The ranges pack into slots without gap or overlap: 1..1023, 1024..2046, 2047..4094 and
// 4095..8190. The last one must stay below kMagicSlots (8191), so a changed range means new
// offsets for those after it and perhaps a larger bit array.
constexpr MagicRange kMagicRanges[] = {
    {1, 1023, 0},
    {5001, 6023, 3977},
    {12001, 14048, 9954},
    {15001, 19096, 10906},
};

// Rows: own side kind; bit k: hostile to side kind k. Rows 14..31 are 0.
constexpr CRelation::RuleTable kRuleTables[4] = {
    {0, 0x2C0, 0x2C0, 0x2C0, 0x2C0, 0x80, 0xFE, 0x3E, 0, 0xBE, 0, 0, 0, 0},
    {0, 0x3DC, 0x3DA, 0x3D6, 0x3CE, 0x80, 0xFE, 0x3E, 0, 0xBE, 0, 0, 0, 0},
    {0, 0x200, 0x200, 0x200, 0x200, 0x80, 0xC0, 0x40, 0, 0xBE, 0, 0, 0, 0},
    {0, 0x3880, 0x3480, 0x2C80, 0x1C80, 0x80, 0xC0, 0x3D9E, 0x3C80, 0xBE, 0x381C, 0x341A, 0x2C16, 0x1C0E},
};

bool InRange(int n, int size) { return n >= 0 && n < size; }

}  // namespace

// Only one cost is ever tested: with costs 10 and 50 against pools 20 and 0 the result is true,
// because the non-zero first cost decides alone. The pools start at -1, so a positive cost fails
// until they are set.
bool CCharData::HasCost(int32_t firstCost, int32_t secondCost) const {
    if (firstCost != 0) return firstCost <= costPool1;
    if (secondCost != 0) return secondCost <= costPool2;
    return true;
}

// ---- CPlayerData ----

CPlayerData::CPlayerData() = default;
CPlayerData::~CPlayerData() = default;

// The map owns the record; the returned pointer holds until DestroyQuest or ClearQuests removes
// it. A refused entry also leaves isNew unwritten.
QuestRecord* CPlayerData::AddQuest(std::span<const uint8_t> entry, int* isNew) {
    if (entry.size() < QuestRecord::kEntrySize) return nullptr;
    // The id is little-endian: bytes 0x34, 0x12 at offsets 4 and 5 give 0x1234.
    const uint16_t id = static_cast<uint16_t>(entry[4] | entry[5] << 8);
    auto& slot = quests_[id];
    if (isNew) *isNew = slot ? 0 : 1;
    if (!slot) {
        slot = std::make_unique<QuestRecord>();
        // The table record is looked up only on creation; later entries for the same id replace
        // just the 17 bytes.
        slot->define = datas::GetQuestData(id);
    }
    std::copy_n(entry.begin(), QuestRecord::kEntrySize, slot->entry.begin());
    return slot.get();
}

void CPlayerData::DestroyQuest(int questId) {
    // The range is checked before the cast, since 65541 would otherwise wrap to 5 and delete that
    // quest.
    auto it = questId >= 0 && questId <= 0xFFFF ? quests_.find(static_cast<uint16_t>(questId)) : quests_.end();
    if (it == quests_.end()) {
        DebugPrint("DestroyQuest Err. Quest ID=%d", questId);
        return;
    }
    quests_.erase(it);
}

QuestRecord* CPlayerData::FindActiveQuest(int questId) const {
    if (questId < 0 || questId > 0xFFFF) return nullptr;
    auto it = quests_.find(static_cast<uint16_t>(questId));
    return it == quests_.end() ? nullptr : it->second.get();
}

void CPlayerData::SetAttrValue64(int index, uint32_t low) {
    // The unsigned 32-bit value widens with zeros, which is what clears the high half.
    if (InRange(index, 3)) values64_[index] = low;
}

void CPlayerData::SetEventValue64(int index, uint64_t v) {
    if (InRange(index, 3)) values64_[index] = v;
}

uint64_t CPlayerData::GetValue64(int index) const { return InRange(index, 3) ? values64_[index] : 0; }

// Slot 0 is never returned, as the first range starts at id 1. The -1 for other ids is passed on
// to the bit methods, which refuse it.
int CPlayerData::MagicSlot(int magicId) {
    for (const MagicRange& r : kMagicRanges)
        if (magicId >= r.first && magicId <= r.last) return magicId - r.offset;
    return -1;
}

void CPlayerData::SetMagicSlotBit(int slot, bool learned) {
    if (!InRange(slot, kMagicSlots)) return;
    // The low five bits pick the bit and the rest the word: magic 5001 has slot 1024, so word 32,
    // bit 0.
    const uint32_t bit = 1u << (slot & 31);
    if (learned) learnedMagic_[slot >> 5] |= bit;
    else learnedMagic_[slot >> 5] &= ~bit;
}

bool CPlayerData::IsMagicSlotBit(int slot) const {
    return InRange(slot, kMagicSlots) && (learnedMagic_[slot >> 5] >> (slot & 31) & 1) != 0;
}

// Tells whether a learned higher level builds on this magic, directly or through the levels
// between. The walk runs from level 5 down to the one above this magic's.
bool CPlayerData::HasLearnedHigherLevel(int magicId) const {
    const MagicDefine* magic = datas::GetMagicData(magicId);
    if (!magic) return false;
    const int line = MagicLine(*magic);
    const int level = MagicLevel(*magic);
    bool learned = false;
    for (int i = 5; i > level && i >= 1; --i) {
        const int higher = datas::GetMagicByGroupLevel(line, i);
        if (higher <= 0) continue;
        // Once one level counts as learned, all lower ones do too. For a level 2 magic with only
        // level 4 learned, level 4 names level 3 as predecessor and does not match; level 3 then
        // passes without its own bit, and its predecessor is the magic asked about.
        if (!learned) learned = IsMagicLearned(higher);
        if (!learned) continue;
        const MagicDefine* record = datas::GetMagicData(higher);
        if (record && MagicPredecessor(*record) == magicId) return true;
    }
    return false;
}

void CPlayerData::SetLifeSkill(int index, const LifeSkillEntry& entry) {
    if (InRange(index, kLifeSkills)) lifeSkills_[index] = entry;
}

LifeSkillEntry CPlayerData::GetLifeSkill(int index) const {
    return InRange(index, kLifeSkills) ? lifeSkills_[index] : LifeSkillEntry{};
}

bool CPlayerData::HasLifeSkillLevel(int kind, int level) const {
    // Only the first 9 of the 36 entries are searched.
    for (int i = 0; i < kLifeSkillsSearched; ++i) {
        const LifeSkillEntry& e = lifeSkills_[i];
        // The first entry of this kind with a sufficient level settles the answer: if it is
        // inactive the result is false, even when a later entry would match.
        if (e.kind == kind && e.level >= level) return e.active != 0;
    }
    return false;
}

bool CPlayerData::HasAnyLifeSkillLevel(std::span<const int32_t> values, int level) const {
    // An empty list or a leading 0 means no requirement, so the answer is true. A 0 further on is
    // merely skipped.
    if (values.empty() || values[0] == 0) return true;
    for (int32_t v : values)
        if (v != 0 && HasLifeSkillLevel(v, level)) return true;
    return false;
}

bool CPlayerData::TestFlag(int n) const {
    // Eight achievements share a byte: id 10 is bit 2 of byte 1.
    return InRange(n, kAchievements) && (achievementFlags_[n >> 3] >> (n & 7) & 1) != 0;
}

void CPlayerData::SetFlag(int n, bool complete) {
    if (!InRange(n, kAchievements)) return;
    const uint8_t bit = static_cast<uint8_t>(1u << (n & 7));
    if (complete) achievementFlags_[n >> 3] |= bit;
    else achievementFlags_[n >> 3] &= static_cast<uint8_t>(~bit);
}

uint8_t CPlayerData::GetAchievementProgress(int n) const { return InRange(n, kAchievements) ? achievementProgress_[n] : 0; }
void CPlayerData::SetAchievementProgress(int n, uint8_t v) {
    if (InRange(n, kAchievements)) achievementProgress_[n] = v;
}
uint8_t CPlayerData::GetAchievementNewMark(int n) const { return InRange(n, kAchievements) ? achievementNew_[n] : 0; }
void CPlayerData::SetAchievementNewMark(int n, uint8_t v) {
    if (InRange(n, kAchievements)) achievementNew_[n] = v;
}

void CPlayerData::CopyAchievementFlags(std::span<const uint8_t> bytes) {
    // A shorter source leaves the remaining bytes at their old values; a longer one is cut at the
    // array's size. The three copies below behave alike.
    std::copy_n(bytes.begin(), std::min(bytes.size(), achievementFlags_.size()), achievementFlags_.begin());
}

void CPlayerData::CopyAchievementProgress(std::span<const uint8_t> bytes) {
    std::copy_n(bytes.begin(), std::min(bytes.size(), achievementProgress_.size()), achievementProgress_.begin());
}

void CPlayerData::CopyDataBlock(std::span<const uint8_t> bytes) {
    std::copy_n(bytes.begin(), std::min(bytes.size(), dataBlock_.size()), dataBlock_.begin());
}

void CPlayerData::CopySecondBlock(std::span<const uint8_t> bytes) {
    std::copy_n(bytes.begin(), std::min(bytes.size(), secondBlock_.size()), secondBlock_.begin());
}

void CPlayerData::ClearAchievement(int n) {
    // SetFlag checks the id itself, but the two direct array writes below rely on this test.
    if (!InRange(n, kAchievements)) return;
    SetFlag(n, false);
    achievementProgress_[size_t(n)] = 0;
    achievementNew_[size_t(n)] = 0;
}

void CPlayerData::ClearAchievements() {
    achievementFlags_.fill(0);
    achievementProgress_.fill(0);
    achievementNew_.fill(0);
}

// An unknown magic, one of another kind or one with a slot value other than 1 or 2 changes
// nothing. A later magic for the same slot overwrites the stored value.
void CPlayerData::SetBuffSlot(int magicId) {
    const MagicDefine* magic = datas::GetMagicData(magicId);
    if (!magic || MagicKind(*magic) != kBuffSlotMagicKind) return;
    // Slot values 1 and 2 become keys 0 and 1. The subtraction is done in 64 bits so that the
    // smallest 32-bit value cannot overflow.
    const int64_t slot = static_cast<int64_t>(MagicSlotValue(*magic)) - 1;
    if (slot == 0 || slot == 1) buffSlots_[static_cast<int>(slot)] = MagicBuffValue(*magic);
}

// The magic only selects the slot: its stored value is removed without being compared with this
// magic's own.
void CPlayerData::ClearBuffSlot(int magicId) {
    const MagicDefine* magic = datas::GetMagicData(magicId);
    if (!magic || MagicKind(*magic) != kBuffSlotMagicKind) return;
    const int64_t slot = static_cast<int64_t>(MagicSlotValue(*magic)) - 1;
    if (slot == 0 || slot == 1) buffSlots_.erase(static_cast<int>(slot));
}

// An empty slot and an invalid one both read 0, so a stored 0 cannot be told from either.
int32_t CPlayerData::GetBuffSlotValue(int slot) const {
    if (slot != 0 && slot != 1) return 0;
    auto it = buffSlots_.find(slot);
    return it == buffSlots_.end() ? 0 : it->second;
}

// ---- CRelation ----

const CRelation::RuleTable& CRelation::DefaultTable() { return kRuleTables[0]; }

// Besides clearing the side and pairs, this drops any mode table set earlier.
void CRelation::Init() {
    side = 0;
    pairA = pairB = pairC = 0;
    table_ = &kRuleTables[0];
}

void CRelation::SetDefaultTable() { table_ = &kRuleTables[0]; }
void CRelation::SetMode1Table() { table_ = &kRuleTables[1]; }
void CRelation::SetMode2Table() { table_ = &kRuleTables[2]; }
void CRelation::SetMode3Table() { table_ = &kRuleTables[3]; }
// Modes are recognised by the table's address, not its contents, so table_ must keep pointing into
// kRuleTables and not at a copy.
bool CRelation::IsMode1() const { return table_ == &kRuleTables[1]; }
bool CRelation::IsMode2() const { return table_ == &kRuleTables[2]; }
bool CRelation::IsMode3() const { return table_ == &kRuleTables[3]; }

// The answer is one-way. In the default table kind 6 is hostile to kind 7 (0xFE has bit 7), but
// kind 7 is not hostile to kind 6 (0x3E lacks bit 6).
bool CRelation::IsHostileTo(const CRelation& other) const {
    if (&other == this) return false;
    const uint16_t own[3] = {pairA, pairB, pairC};
    const uint16_t theirs[3] = {other.pairA, other.pairB, other.pairC};
    for (int i = 0; i < 3; ++i) {
        if (own[i] == 0) continue;
        // Opposing numbers come as odd and next even: 5 faces 6 and 6 faces 5. A 0 means no pair
        // and is skipped above, so it never matches.
        const int partner = (own[i] & 1) ? own[i] + 1 : own[i] - 1;
        // A pair match decides at once, before the table; without one the sides' kinds still
        // apply.
        if (theirs[i] == partner) return true;
    }
    // Kinds beyond the table have an empty row and no bit.
    const uint32_t row = (side & kSideFlag) ? kFlaggedKind : (side & ~kSideFlag);
    // The flag outranks the low bits: a flagged side counts as kind 6 whatever kind it carries.
    const uint32_t kind = (other.side & kSideFlag) ? kFlaggedKind : (other.side & ~kSideFlag);
    // Both need the limit: the row indexes the array, and a shift of a 32-bit value by 32 or more
    // is undefined.
    if (row >= kRuleRows || kind >= kRuleRows) return false;
    // In the default table row 1 is 0x2C0, bits 6, 7 and 9, so kind 1 is hostile to those kinds
    // only. Row 0 is empty and no row has bit 0, which leaves kind 0 neutral both ways.
    return ((*table_)[row] >> kind & 1) != 0;
}
