// The exchange's and the PDComp composer's server messages as field lists: the exchange opened
// (337), its result (338) and the exchanges already made (395: a count of {key, value} pairs);
// the composer opened with its record (368), an attribute result (369) and an update of its
// window (370).
#pragma once
#include <cstdint>
#include <vector>

#include "client/stage/net/message_fields.h"

// Message 337: the exchange (its group of the exchange table).
#define VR_EXCHANGE_OPEN_FIELDS(F, R) F(I32, exchangeId, 2, 1)
struct ExchangeOpenRecord {
    VR_EXCHANGE_OPEN_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ExchangeOpenRecord, VR_EXCHANGE_OPEN_FIELDS)

// Message 338: the result (1 to 4 name a line of the chat).
#define VR_EXCHANGE_STATE_FIELDS(F, R) F(I32, result, 2, 1)
struct ExchangeStateRecord {
    VR_EXCHANGE_STATE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ExchangeStateRecord, VR_EXCHANGE_STATE_FIELDS)

// Message 395: the count, then that many pairs {exchange key, value} from offset 6.
#define VR_EXCHANGE_UPDATE_FIELDS(F, R) F(U32, count, 2, 1)
inline constexpr size_t kExchangePairSize = 8;
struct ExchangeUpdateRecord {
    VR_EXCHANGE_UPDATE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<int32_t> pairs;  // key, value, key, value, ...
};
VR_MESSAGE_FIELDS(ExchangeUpdateRecord, VR_EXCHANGE_UPDATE_FIELDS)
// Pairs that the count announces past the message's end fail the decode (the count times 8 is
// formed in 64 bits).
void DecodeExchangeUpdate(MsgReader& reader, ExchangeUpdateRecord& out);

// Message 368: the composer's record (token, winning attribute and its value, twelve energies),
// then the window's flag and two signed bytes.
inline constexpr int kPDCompEnergies = 12;
#define VR_PDCOMP_OPEN_FIELDS(F, R)                                                                    \
    F(I32, token, 2, 1) F(I32, winningAttrib, 6, 1) F(I32, winningAttribValue, 10, 1)                 \
    F(I32, energies, 14, kPDCompEnergies) F(U8, flag, 62, 1) F(U8, valueD, 63, 1) F(U8, valueE, 64, 1)
struct PDCompOpenRecord {
    VR_PDCOMP_OPEN_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(PDCompOpenRecord, VR_PDCOMP_OPEN_FIELDS)

// Message 369: the kind and three values (their meaning by kind).
#define VR_PDCOMP_ATTRIB_FIELDS(F, R) F(I32, kind, 2, 1) F(I32, a, 6, 1) F(I32, b, 10, 1) F(I32, c, 14, 1)
struct PDCompAttribRecord {
    VR_PDCOMP_ATTRIB_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(PDCompAttribRecord, VR_PDCOMP_ATTRIB_FIELDS)

// Message 370: the kind and six values p, r, q, s, t, u (in that offset order).
#define VR_PDCOMP_UPDATE_FIELDS(F, R)                                                                  \
    F(I32, kind, 2, 1) F(I32, p, 6, 1) F(I32, r, 10, 1) F(I32, q, 14, 1) F(I32, s, 18, 1) F(I32, t, 22, 1) \
    F(I32, u, 26, 1)
struct PDCompUpdateRecord {
    VR_PDCOMP_UPDATE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(PDCompUpdateRecord, VR_PDCOMP_UPDATE_FIELDS)
