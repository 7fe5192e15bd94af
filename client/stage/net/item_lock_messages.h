// Message 438, described by its field list (message_fields.h): the answer to the item-lock
// request, its request number and the result (0: refused).
#pragma once
#include <cstdint>

#include "client/stage/net/message_fields.h"

#define VR_ITEM_LOCK_ANSWER_FIELDS(F, R) F(U32, number, 2, 1) F(U8, result, 6, 1)
struct ItemLockAnswerRecord {
    VR_ITEM_LOCK_ANSWER_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ItemLockAnswerRecord, VR_ITEM_LOCK_ANSWER_FIELDS)
