// The plain blocks mixed into the character classes: the attribute block of every character
// (CCharData), the own character's block (CPlayerData: quests, learned magics, life skills,
// achievements, buff slots) and the friend-or-foe record (CRelation).
// Every index that comes from a server message is checked against its array before use.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <vector>

struct QuestDefine;

class CCharData {
public:
    CCharData() = default;
    virtual ~CCharData() = default;
    virtual void SetValue(int32_t v) { value = v; }
    virtual int32_t GetValue() const { return value; }

    // A non-zero first cost must not exceed the first pool; else a non-zero second cost must not
    // exceed the second pool; true otherwise.
    bool HasCost(int32_t firstCost, int32_t secondCost) const;
    // Attribute code 35: the sex, which also resets the hair style.
    void SetSex(uint8_t v) {
        sex = v;
        hairStyle = 0;
    }

    // State word bits read by the character code.
    static constexpr uint32_t kState1Bit0 = 0x1;
    static constexpr uint32_t kState1BlockMagic = 0x2;
    static constexpr uint32_t kState1BlockFlaggedMagic = 0x4;
    static constexpr uint32_t kState1StrongLight = 0x20;
    static constexpr uint32_t kState1Displaced = 0x100100;
    static constexpr uint32_t kState1Trail = 0x4000000;
    static constexpr uint32_t kState2RangeA = 0x1;
    static constexpr uint32_t kState2Translucent = 0x40;
    static constexpr uint32_t kState2RangeB = 0x40000;

    uint8_t classValue = 0;   // attribute code 33 for players
    int32_t npcLook = 0;      // attribute code 33 for NPCs: the OBJECT id it is drawn with
    uint8_t sex = 0;          // code 35 (0 or 1)
    uint8_t hairStyle = 0;    // code 36
    uint8_t heightIndex = 0;  // code 62
    uint8_t hairColor = 0;    // code 37
    uint8_t skinColor = 0;    // code 38
    uint16_t rideId = 0;
    uint16_t rideValue = 0;
    int32_t level = 0;  // code 29
    int32_t reserved0 = 0;
    int32_t value = 0;
    uint32_t stateWord1 = 0;
    uint32_t stateWord2 = 0;
    std::set<int32_t> stateKinds;
    int32_t hp = -1;         // code 0
    int32_t costPool1 = -1;  // code 2: MP
    int32_t costPool2 = -1;  // code 4: SP
    int32_t walkSpeed = 4;   // percent
    int32_t attackDelay = 4;
    int32_t attrCode1 = 1;  // maximum HP
    int32_t attrCode3 = 1;  // maximum MP
    int32_t maxSp = 1;
    // Beside the block's fields: the worn crown's id (the appear messages).
    uint16_t crownId = 0;
};

// One life-skill entry: {kind, level, ten further bytes, active}.
struct LifeSkillEntry {
    uint8_t kind = 0;
    uint16_t level = 0;
    std::array<uint8_t, 10> more{};
    uint8_t active = 0;
};

// A taken quest: its table record (null when the table has none) and the server's 17-byte entry.
struct QuestRecord {
    static constexpr size_t kEntrySize = 17;
    const QuestDefine* define = nullptr;
    std::array<uint8_t, kEntrySize> entry{};
    uint16_t QuestId() const { return static_cast<uint16_t>(entry[4] | entry[5] << 8); }
};

class CPlayerData {
public:
    static constexpr int kLifeSkills = 36;
    static constexpr int kLifeSkillsSearched = 9;
    static constexpr int kMagicSlots = 8191;
    static constexpr int kAchievements = 6400;
    static constexpr int kFlagSetBits = 1023;

    CPlayerData();
    virtual ~CPlayerData();
    CPlayerData(const CPlayerData&) = delete;
    CPlayerData& operator=(const CPlayerData&) = delete;

    // The quest of a server quest entry (its id is the u16 at offset 4): a new record (isNew 1)
    // or the one already there (isNew 0), with the entry copied in. An entry shorter than 17
    // bytes is refused: null, nothing changed.
    virtual QuestRecord* AddQuest(std::span<const uint8_t> entry, int* isNew);
    // Deletes the quest's record; an absent id changes nothing (a note goes to the debug output).
    virtual void DestroyQuest(int questId);
    virtual int32_t GetValue() const { return value; }

    void ClearQuests() { quests_.clear(); }
    QuestRecord* FindActiveQuest(int questId) const;
    size_t QuestCount() const { return quests_.size(); }
    // The taken quests in the list's order (by quest id).
    std::vector<const QuestRecord*> Quests() const {
        std::vector<const QuestRecord*> out;
        for (const auto& [id, quest] : quests_) out.push_back(quest.get());
        return out;
    }

    // Attribute codes 30..32 write the low half and clear the high half; event codes both.
    void SetAttrValue64(int index, uint32_t low);
    void SetEventValue64(int index, uint64_t v);
    uint64_t GetValue64(int index) const;

    // The learned-magic slot of a magic id (-1 for ids outside the four ranges).
    static int MagicSlot(int magicId);
    void SetMagicSlotBit(int slot, bool learned);
    bool IsMagicSlotBit(int slot) const;
    void SetMagicLearned(int magicId, bool learned) { SetMagicSlotBit(MagicSlot(magicId), learned); }
    bool IsMagicLearned(int magicId) const { return IsMagicSlotBit(MagicSlot(magicId)); }
    bool HasLearnedHigherLevel(int magicId) const;
    // The learned-skill set: cleared whole; the bit of a skill id cleared (ForgetSkill) or set
    // (MarkSeenId), the id folded as MagicSlot folds it; other ids and 0 change nothing.
    void ClearLearnedSkills() { learnedMagic_.fill(0); }
    void ForgetSkill(int id) { SetMagicSlotBit(MagicSlot(id), false); }
    void MarkSeenId(int id) { SetMagicSlotBit(MagicSlot(id), true); }

    void SetLifeSkill(int index, const LifeSkillEntry& entry);
    LifeSkillEntry GetLifeSkill(int index) const;
    bool HasLifeSkillLevel(int kind, int level) const;
    bool HasAnyLifeSkillLevel(std::span<const int32_t> values, int level) const;

    // Achievements by id (0..6399); any other id reads false or 0 and writes nothing.
    bool TestFlag(int n) const;
    void SetFlag(int n, bool complete);
    uint8_t GetAchievementProgress(int n) const;
    void SetAchievementProgress(int n, uint8_t v);
    uint8_t GetAchievementNewMark(int n) const;
    void SetAchievementNewMark(int n, uint8_t v);
    // Block copies of the appear message: as many bytes as both sides hold.
    void CopyAchievementFlags(std::span<const uint8_t> bytes);
    void CopyAchievementProgress(std::span<const uint8_t> bytes);
    // The two player data blocks of the own character's data message: the 504-byte block (it
    // begins with the skill list) and the second, 1024-byte block.
    static constexpr size_t kDataBlockSize = 504, kSecondBlockSize = 1024;
    void CopyDataBlock(std::span<const uint8_t> bytes);
    void CopySecondBlock(std::span<const uint8_t> bytes);
    std::span<const uint8_t> DataBlock() const { return dataBlock_; }
    std::span<const uint8_t> SecondBlock() const { return secondBlock_; }
    // Achievement n's done bit and both its value bytes cleared (n outside 0..6399: nothing);
    // every achievement cleared.
    void ClearAchievement(int n);
    void ClearAchievements();

    // Buff slots 0 and 1, written by magics of the buff-slot kind.
    void SetBuffSlot(int magicId);
    void ClearBuffSlot(int magicId);
    int32_t GetBuffSlotValue(int slot) const;

    int32_t attrCode51 = 0;  // compared with second level requirements
    int32_t attrCode49 = 0;  // compared with quest requirements
    int32_t attrCode50 = 0;
    int32_t attrCode52 = 0;
    int32_t attrCode6 = 0;
    int32_t attrCode7 = 0;  // the maximum that attribute 6 is compared against
    int32_t reserved0 = 0;
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    // Owned by the stage proc: two flag sets, three values and a byte.
    std::array<uint32_t, (kFlagSetBits + 31) / 32> flagSetA{};
    std::array<uint32_t, (kFlagSetBits + 31) / 32> flagSetB{};
    std::array<int32_t, 3> stageValues{};
    uint8_t stageByte = 0;
    int32_t value = 0;

private:
    std::array<uint64_t, 3> values64_{};
    std::array<LifeSkillEntry, kLifeSkills> lifeSkills_{};
    std::map<uint16_t, std::unique_ptr<QuestRecord>> quests_;
    std::array<uint32_t, (kMagicSlots + 1) / 32> learnedMagic_{};
    std::array<uint8_t, kAchievements / 8> achievementFlags_{};
    std::array<uint8_t, kAchievements> achievementProgress_{};
    std::array<uint8_t, kAchievements> achievementNew_{};
    std::array<uint8_t, kDataBlockSize> dataBlock_{};
    std::array<uint8_t, kSecondBlockSize> secondBlock_{};
    std::map<int, int32_t> buffSlots_;
};

// The friend-or-foe record.
class CRelation {
public:
    static constexpr uint32_t kSideFlag = 0x80000000u;
    static constexpr int kRuleRows = 32;
    static constexpr int kFlaggedKind = 6;
    using RuleTable = std::array<uint32_t, kRuleRows>;

    void Init();
    void SetDefaultTable();
    void SetMode1Table();
    void SetMode2Table();
    void SetMode3Table();
    bool IsMode1() const;
    bool IsMode2() const;
    bool IsMode3() const;
    bool IsHostileTo(const CRelation& other) const;

    uint32_t side = 0;  // low 31 bits the side kind, top bit the flag
    uint16_t pairA = 0;
    uint16_t pairB = 0;
    uint16_t pairC = 0;  // the camp number

private:
    const RuleTable* table_ = &DefaultTable();
    static const RuleTable& DefaultTable();
};
