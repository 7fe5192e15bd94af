// The time-limited offers' server messages (430 to 433) as field lists: every offer (430), one
// offer set (431), one offer closed (432) and the answer to a purchase (433).
#pragma once
#include <cstdint>
#include <vector>

#include "client/stage/net/message_fields.h"

// One offer as the messages carry it: its id, the pictures of the list and the panel, the
// package item, the two values shown as digits and the seconds left.
#define VR_TIME_LIMIT_OFFER_FIELDS(F, R)                                                               \
    F(I32, id, 0, 1) F(I32, listPicture, 4, 1) F(I32, panelPicture, 8, 1) F(I32, packageItem, 12, 1) \
    F(I32, firstValue, 16, 1) F(I32, secondValue, 20, 1) F(I32, remaining, 24, 1)
struct TimeLimitOffer {
    VR_TIME_LIMIT_OFFER_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(TimeLimitOffer, VR_TIME_LIMIT_OFFER_FIELDS)
inline constexpr size_t kTimeLimitOfferSize = 28;

// Message 430: the count, then that many offers from offset 6.
#define VR_TIME_LIMIT_LIST_FIELDS(F, R) F(I32, count, 2, 1)
struct TimeLimitListRecord {
    VR_TIME_LIMIT_LIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<TimeLimitOffer> offers;
};
VR_MESSAGE_FIELDS(TimeLimitListRecord, VR_TIME_LIMIT_LIST_FIELDS)
// Offers that the count announces past the message's end (or a count below 0) fail the decode.
void DecodeTimeLimitList(MsgReader& reader, TimeLimitListRecord& out);

// Message 431: one offer at offset 2.
#define VR_TIME_LIMIT_ADD_FIELDS(F, R) R(TimeLimitOffer, offer, 2, 1)
struct TimeLimitAddRecord {
    VR_TIME_LIMIT_ADD_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(TimeLimitAddRecord, VR_TIME_LIMIT_ADD_FIELDS)

// Message 432: the offer closed.
#define VR_TIME_LIMIT_CLOSE_FIELDS(F, R) F(I32, offerId, 2, 1)
struct TimeLimitCloseRecord {
    VR_TIME_LIMIT_CLOSE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(TimeLimitCloseRecord, VR_TIME_LIMIT_CLOSE_FIELDS)

// Message 433: the offer bought (or not) and the text to show (0: none).
#define VR_TIME_LIMIT_ANSWER_FIELDS(F, R) F(I32, offerId, 2, 1) F(I32, textId, 6, 1)
struct TimeLimitAnswerRecord {
    VR_TIME_LIMIT_ANSWER_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(TimeLimitAnswerRecord, VR_TIME_LIMIT_ANSWER_FIELDS)
