// The NPC shop's, making's and repair's messages, each described by its field list
// (message_fields.h): the shop opened (52), a shop good refreshed (53), the making window (75), one
// making step done (76) and the repair window (79). The making's end (77) and the repair window's
// closing (109) have no fields.
#pragma once
#include <cstdint>

#include "client/stage/net/message_fields.h"

// Message 52: the shop id of the NPC shop to open.
#define VR_NPC_SHOP_OPEN_FIELDS(F, R) F(U32, shopId, 2, 1)
struct NpcShopOpenRecord {
    VR_NPC_SHOP_OPEN_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(NpcShopOpenRecord, VR_NPC_SHOP_OPEN_FIELDS)

// Message 53: the item id of the good whose line is refreshed.
#define VR_NPC_SHOP_REFRESH_FIELDS(F, R) F(U32, itemId, 2, 1)
struct NpcShopRefreshRecord {
    VR_NPC_SHOP_REFRESH_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(NpcShopRefreshRecord, VR_NPC_SHOP_REFRESH_FIELDS)

// Message 75: the making kind (which recipe class the window starts with).
#define VR_MAKE_OPEN_FIELDS(F, R) F(U8, kind, 2, 1)
struct MakeOpenRecord {
    VR_MAKE_OPEN_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(MakeOpenRecord, VR_MAKE_OPEN_FIELDS)

// Message 76: whether the step succeeded and the recipe it made.
#define VR_MAKE_RESULT_FIELDS(F, R) F(U8, success, 2, 1) F(U32, recipeId, 3, 1)
struct MakeResultRecord {
    VR_MAKE_RESULT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(MakeResultRecord, VR_MAKE_RESULT_FIELDS)

// Message 79: the repair kind and whether the NPC's voice plays.
#define VR_REPAIR_OPEN_FIELDS(F, R) F(U8, kind, 2, 1) F(U8, voice, 3, 1)
struct RepairOpenRecord {
    VR_REPAIR_OPEN_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(RepairOpenRecord, VR_REPAIR_OPEN_FIELDS)
