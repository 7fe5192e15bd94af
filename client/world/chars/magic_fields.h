// The Magic record's fields as the character rules name them.
#pragma once
#include <cstdint>

#include "client/data/tables/magic_tables.h"

// The target rule (0 to 4), the second flags word (range bonuses 0x2 and 0x40000), the bonus
// range value, the strength within the group, the two item-type words, the side and the second
// level requirement.
inline int32_t MagicTargetRule(const MagicDefine& m) { return m.target; }
inline uint32_t MagicSecondFlags(const MagicDefine& m) { return static_cast<uint32_t>(m.magic_status); }
inline int32_t MagicBonusRange(const MagicDefine& m) { return m.shoot_range; }
inline int32_t MagicStrength(const MagicDefine& m) { return m.magic_level; }
inline int32_t MagicItemType(const MagicDefine& m, int n) { return n == 0 ? m.equip1 : m.equip2; }
inline int32_t MagicSide(const MagicDefine& m) { return m.alignment; }
inline int32_t MagicSecondLevel(const MagicDefine& m) { return m.rank; }
