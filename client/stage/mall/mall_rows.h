// A row of the item mall's lists as the stage builds it from a mall record; the row owns its data
// (the date text is copied into it).
#pragma once
#include <cstdint>

#include "client/stage/net/mall_messages.h"

struct MallListRow {
    int32_t mallId = 0;
    int32_t reserved = 0;
    uint32_t itemId = 0;
    uint32_t flags = 0;
    uint32_t bundleCount = 0;
    uint32_t price = 0;
    uint32_t salePrice = 0;
    uint32_t thirdKey = 0;
    char dateText[11] = {};
    uint32_t updateValue = 0;
    uint32_t extraValue = 0;
    uint32_t extraValue2 = 0;
    uint32_t bought = 0;
    int32_t limit = 0;  // 0 when not limited
    int badge = 0;
};
