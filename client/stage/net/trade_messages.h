// The player trade's messages, each described by its field list (message_fields.h): another
// player's request (57), the window opening (58), the partner's lock (69), an item put into a
// slot (70), the partner's money (71), the end (72) and a result line (73). The completed trade
// (68) has no fields. Names without a stated width (58, 73) end at their first zero byte, at the
// message end or after 32 bytes (whole characters).
#pragma once
#include <cstdint>

#include "client/stage/net/enter_messages.h"
#include "client/stage/net/message_fields.h"

// Message 57: the requester's character id and name (a 33-byte field).
#define VR_TRADE_REQUEST_FIELDS(F, R) F(U32, requesterId, 2, 1) F(Name, name, 6, 33)
struct TradeRequestRecord {
    VR_TRADE_REQUEST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(TradeRequestRecord, VR_TRADE_REQUEST_FIELDS)
void DecodeTradeRequest(MsgReader& reader, TradeRequestRecord& out);

// Messages 58 and 73: a name to the end of the message.
#define VR_TRADE_NAME_FIELDS(F, R) F(Text, text, 2, 0)
struct TradeNameRecord {
    VR_TRADE_NAME_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    char name[kMsgNameKept + 1] = {};
};
VR_MESSAGE_FIELDS(TradeNameRecord, VR_TRADE_NAME_FIELDS)
void DecodeTradeName(MsgReader& reader, TradeNameRecord& out);

// Message 70: the placing side's name, the slot, then one server item record (its fixed 85
// bytes belong to the fixed part; the tail its length field names follows), the whole record
// checked against the message before it is taken.
#define VR_TRADE_ITEM_FIELDS(F, R) F(Name, name, 2, 33) F(U32, slot, 35, 1) F(Bytes, itemFixed, 39, kItemRecordSize)
constexpr size_t kTradeItemRecordAt = 39;
struct TradeItemRecord {
    VR_TRADE_ITEM_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    StageMessage record;  // a view into the message: the fixed part and the tail
};
VR_MESSAGE_FIELDS(TradeItemRecord, VR_TRADE_ITEM_FIELDS)
void DecodeTradeItem(MsgReader& reader, TradeItemRecord& out);

// Message 71: the partner's money, unsigned.
#define VR_TRADE_MONEY_FIELDS(F, R) F(U32, amount, 2, 1)
struct TradeMoneyRecord {
    VR_TRADE_MONEY_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(TradeMoneyRecord, VR_TRADE_MONEY_FIELDS)

// Message 72: why the trade ended (0: cancelled by a side).
#define VR_TRADE_CLOSE_FIELDS(F, R) F(U8, reason, 2, 1)
struct TradeCloseRecord {
    VR_TRADE_CLOSE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(TradeCloseRecord, VR_TRADE_CLOSE_FIELDS)
