// The row records of the shop, sale, investment and store lists, as the shop, stall, mall, store
// and totem logic fills them (each list owns its rows' records and frees them with the row).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A sale or investment row: quantity -1 when the row has none, price -1 when it has none; the
// count is the stock and the upper limit of the quantity; the serial names the own item a row of
// a sell list offers (0 for goods named by their item id).
struct SaleRow {
    int32_t itemId = 0;
    int32_t quantity = -1;
    int32_t count = 0;
    int32_t price = -1;
    uint64_t serial = 0;
};

// Tag flags of a mall row: new, hot, limited, a discount (any of the four bits), recommended.
enum MallTag : uint32_t {
    kMallTagNew = 0x1,
    kMallTagHot = 0x2,
    kMallTagRecommended = 0x40,
    kMallTagLimited = 0x80,
    kMallTagDiscount = 0x3C00,
};

// An item-mall row: second price 0 for none, time limit in minutes 0 for none.
struct MallRow {
    int32_t itemId = 0;
    uint32_t tags = 0;
    int32_t count = 0;
    int32_t price = 0;
    int32_t secondPrice = 0;
    int32_t timeLimit = 0;
    uint8_t discountKind = 0;
};

// A store product: its price in cents and its name per language (0 Traditional Chinese,
// 1 Simplified Chinese, 2 Japanese, 3 English, 4 Indonesian; a missing name counts as empty).
struct StoreProduct {
    int32_t productId = 0;
    int32_t price = 0;
    std::vector<std::string> names;
};
