// The quest row record: the item data of a row of the quest tree (WND_QUEST), filled by the
// quest window logic and read by the tree's drawing and by the stage proc's quest tracking.
#pragma once
#include <cstdint>

struct QuestRowRecord {
    uint8_t header = 0;  // non-zero for a group heading
    uint8_t spare = 0;
    uint16_t questId = 0;
    uint8_t tracked = 0;
};
