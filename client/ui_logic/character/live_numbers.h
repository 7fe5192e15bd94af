// The own character's live numbers that the character and skill windows follow: records kept by
// the window side and named by BoundNumber script references, each looked up again in the stage
// proc whenever a control reads it (no control holds an address inside the proc). Without a proc
// every record reads as nothing, and the proc's end revokes them all.
#pragma once
#include <cstdint>
#include <map>
#include <utility>

#include "client/ui/wnd/wnd_bound_value.h"

class CStageProc;

class OwnLiveNumbers {
public:
    // What a record reads. Index: the stat position (0..13) or the life-skill slot (0..8).
    enum class Of : uint8_t {
        Zero,
        Hp,
        MaxHp,
        Mp,
        MaxMp,
        Stamina,     // the third bar: attribute 4 modulo its divisor
        StaminaMax,  // the divisor
        Rank,        // attribute 51
        // The rank bar: the rank points (attribute 49, which the quests read) between attribute
        // 50 and attribute 52.
        RankPoints,
        RankLow,
        RankHigh,
        Stat,        // the current value of a stat position
        SkillLevel,
        SkillProgress,
        SkillProgressMax,
        // 64-bit: the experience and the two ends of its range.
        Experience,
        ExperienceLow,
        ExperienceHigh,
    };

    OwnLiveNumbers() = default;
    // The owner revokes (RevokeAll) before the records go; the window side lives until the
    // program's exit, after the reference table has gone.
    ~OwnLiveNumbers() = default;
    OwnLiveNumbers(const OwnLiveNumbers&) = delete;
    OwnLiveNumbers& operator=(const OwnLiveNumbers&) = delete;

    // The token of the record (one per value and index); 0 when the reference table is full or
    // the index lies outside the value's table.
    uint32_t Token(Of what, int index = 0);
    // Every record's reference revoked and the records dropped.
    void RevokeAll();

    // The value as the records read it (false: nothing to show, e.g. without a proc).
    static bool Read(Of what, int index, uint64_t* out);

private:
    struct Record {
        WndBoundNumber bound;
        Of what = Of::Zero;
        int index = 0;
    };
    static bool ReadNarrow(const void* record, uint32_t* out);
    static bool ReadWide(const void* record, uint64_t* out);
    std::map<std::pair<Of, int>, Record> records_;
};
