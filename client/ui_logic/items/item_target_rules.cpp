// The rules of using one own item on another.
#include "client/ui_logic/items/item_target_rules.h"

#include <algorithm>

namespace {

// Answers questions about item kinds and rates from numbers alone: kind tests on inclusive ranges,
// a percentage table filled at compile time and two rate formulas. Nothing here changes after
// start-up, so calls may come in any order. Mode 14 uses the equippable set itself, so widening
// that set also widens what tool kind 38 takes, while mode 12 spells out its own list.
bool KindIn(int kind, int first, int last) { return kind >= first && kind <= last; }

constexpr int kPairGrades = 5, kPairKeys = 21;

// The pair table computed once from its rule and its one exception.
struct ItemPairTable {
    int value[kPairGrades][kPairKeys][kPairKeys];
    constexpr ItemPairTable() : value{} {
        // At grade 1, keys 12 and 5 give 70 + 14 = 84; keys 20 and 5 would give 100 and are held
        // to the cap of 90.
        for (int g = 0; g < kPairGrades; ++g)
            for (int s = 0; s < kPairKeys; ++s)
                for (int t = 0; t < kPairKeys; ++t)
                    value[g][s][t] = t > s ? 0 : std::min(100 - 10 * g, 80 - 10 * g + 2 * (s - t));
        // Must follow the loops, which would leave 52 here.
        value[3][4][3] = 55;
    }
};
constexpr ItemPairTable kItemPairTable;

}  // namespace

bool IsEquippableItemKind(int kind) {
    return KindIn(kind, 2, 5) || KindIn(kind, 9, 17) || kind == 63 || kind == 75 || kind == 76;
}

bool IsWearableItemKind(int kind) {
    return KindIn(kind, 2, 17) || kind == 24 || kind == 25 || kind == 63 || KindIn(kind, 75, 77);
}

bool IsMode12TargetKind(int draggedKind, int toolKind) {
    if (toolKind == 29) return KindIn(draggedKind, 2, 5) || KindIn(draggedKind, 9, 17) || draggedKind == 63;
    if (toolKind == 80) return draggedKind == 75 || draggedKind == 76;
    return false;
}

bool IsMode14TargetKind(int draggedKind, int toolKind) {
    if (toolKind == 38) return IsEquippableItemKind(draggedKind);
    if (toolKind == 50) return draggedKind == 25;
    if (toolKind == 54) return draggedKind == 23;
    return false;
}

int GetItemPairRule(int grade, int second, int third) {
    const auto clampKey = [](int v, int count) { return std::clamp(v, 0, count - 1); };
    return kItemPairTable.value[clampKey(grade, kPairGrades)][clampKey(second, kPairKeys)][clampKey(third, kPairKeys)];
}

int GetStateRateBonus(int state, int kind, int level) {
    if (state < 1 || state > 5) return 0;
    if (kind == 37) return 4 * state;
    if (kind != 38 && kind != 50) return 0;
    switch (state) {
        case 1: return level == 0 ? 5 : 0;
        case 2: return level == 0 ? 10 : 0;
        case 3: return 10;
        // Only states 4 and 5 get here, since the range test above has turned away the rest.
        default: return level == 0 ? 10 : level == 1 ? 20 : 0;
    }
}

int ItemRateBBase(int secondGrade, int serverBonus) {
    if (secondGrade <= 2) return 100;
    // Grade 5 without a bonus gives 70; grade 11 gives 10, raised to 20. There is no upper cap:
    // grade 3 with a bonus of 20 gives 110.
    const int rate = serverBonus - 10 * secondGrade + 120;
    return std::max(rate, serverBonus == 0 ? 20 : 40);
}
