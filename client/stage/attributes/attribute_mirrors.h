// The values of the own character and of its summoned pet that the stage keeps beside the objects
// for the windows and the script getters: the attribute stream writes them value by value, the
// own character's full messages and the pet data message rewrite them whole.
#pragma once
#include <array>
#include <cstdint>

// The own character's values. The maxima never read 0 once a full message set them (a maximum
// of 0 is kept as 1, since the windows divide by it).
struct OwnMirror {
    static constexpr int kStatPositions = 14;
    static constexpr int32_t kAttribute4Divisor = 1000;
    int32_t hp = 0, maxHp = 1, mp = 0, maxMp = 1;
    // Attribute 4 modulo its divisor (the quotient lights the level stars).
    int32_t attribute4 = 0;
    int32_t attribute4Divisor = kAttribute4Divisor;
    int32_t level = 0;
    int32_t attribute6 = 0, attribute7 = 0;
    uint64_t experienceLow = 0, experienceHigh = 0, experience = 0;
    int32_t attribute49 = 0, attribute50 = 0, attribute51 = 0, attribute52 = 0;
    // The character status window's stat positions: a base and a current value each.
    std::array<int32_t, kStatPositions> statBase{}, statCurrent{};
};

// The own summoned pet's values. Its appear message copies maximum HP, maximum MP and MP into
// the pet object; the pet data message fills every field.
struct PetMirror {
    static constexpr int kStatPairs = 6, kResistancePairs = 10, kValues = 3;
    int32_t hp = 0, maxHp = 0, mp = 0, maxMp = 0;
    int32_t level = 0;
    uint64_t experienceLow = 0, experienceHigh = 0, experience = 0;
    int32_t attribute53 = 0, attribute54 = 0, attribute55 = 0, attribute56 = 0;
    // The rest of the pet data message.
    char name[25] = {};
    uint32_t shape = 0;
    uint16_t npcId = 0;
    std::array<std::array<uint32_t, 2>, kStatPairs> stats{};
    std::array<std::array<uint16_t, 2>, kResistancePairs> resistances{};
    std::array<uint16_t, kValues> values{};
    uint16_t attribute59 = 0;
    uint8_t petByte = 0;
    uint32_t value1 = 0;
    uint8_t value2 = 0;
    uint32_t digitValue = 0;
};
