// The store's messages, each described by its field list (message_fields.h): the transaction
// answer (420), a chunk of the product list (427), the store token (428), the bag rent (429) and
// the top-up guide (434, no payload).
#pragma once
#include <cstdint>
#include <string_view>

#include "client/stage/net/message_fields.h"

// Message 420: the result and two values.
#define VR_STEAM_TXN_ACK_FIELDS(F, R) F(I32, result, 2, 1) F(I32, a, 6, 1) F(I32, b, 10, 1)
struct SteamTxnAckRecord {
    VR_STEAM_TXN_ACK_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(SteamTxnAckRecord, VR_STEAM_TXN_ACK_FIELDS)

// Message 427: the chunk's place in the list, the list's total and the chunk's count; then the
// purchase-enabled byte at 14 and the products of 652 bytes from 15.
#define VR_IAP_PRODUCT_LIST_FIELDS(F, R) F(I32, offset, 2, 1) F(I32, total, 6, 1) F(I32, count, 10, 1)
struct IapProductListRecord {
    VR_IAP_PRODUCT_LIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    uint8_t purchaseEnabled = 0;
    StageMessage products;  // count x 652 bytes (a view into the message), empty for count <= 0
};
VR_MESSAGE_FIELDS(IapProductListRecord, VR_IAP_PRODUCT_LIST_FIELDS)
constexpr size_t kIapProductSize = 652;
constexpr size_t kIapProductsAt = 15;
// A positive count whose products the message does not hold fails the decode.
void DecodeIapProductList(MsgReader& reader, IapProductListRecord& out);

// Message 428: the result and the page address.
#define VR_PLATFORM_TOKEN_FIELDS(F, R) F(I32, result, 2, 1) F(Text, url, 6, 0)
struct PlatformTokenRecord {
    VR_PLATFORM_TOKEN_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(PlatformTokenRecord, VR_PLATFORM_TOKEN_FIELDS)

// Message 429: a text id (0: the rented bag changed).
#define VR_BAG_RENT_FIELDS(F, R) F(U16, textId, 2, 1)
struct BagRentRecord {
    VR_BAG_RENT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(BagRentRecord, VR_BAG_RENT_FIELDS)
