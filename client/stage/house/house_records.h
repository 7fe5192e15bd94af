// The house records that the stage's house handlers and the furniture store share: the 24-byte
// furniture record (messages 318 and 319 bring it, request 315 sends it back), a vote note of
// message 327, and the house-info values the house panel shows.
#pragma once
#include <cstddef>
#include <cstdint>

#include "client/stage/net/message_fields.h"

// Offsets from the record's start; x and y are map pixels, look is the byte that chooses the
// object and the mirror of furniture with an alternative look.
#define VR_HOUSE_FURNITURE_FIELDS(F, R)                                                             \
    F(U32, itemId, 0, 1) F(U32, serialLow, 4, 1) F(U32, serialHigh, 8, 1) F(U8, mirrored, 12, 1)   \
    F(U16, x, 13, 1) F(U16, y, 15, 1) F(U8, look, 17, 1) F(U16, count, 18, 1) F(U32, expiry, 20, 1)
struct HouseFurnitureRecord {
    VR_HOUSE_FURNITURE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    uint64_t Serial() const { return uint64_t{serialHigh} << 32 | serialLow; }
};
VR_MESSAGE_FIELDS(HouseFurnitureRecord, VR_HOUSE_FURNITURE_FIELDS)
constexpr size_t kHouseFurnitureBytes = 24;
static_assert(MsgFields<HouseFurnitureRecord>::kEnd == kHouseFurnitureBytes);

// The two base pieces every house has: the room (furniture kind 10) and the kind-9 piece.
constexpr uint32_t kDefaultRoomItem = 9954, kDefaultBaseItem = 14660;
constexpr int kRoomFurnitureKind = 10, kBaseFurnitureKind = 9;

// A vote note as the store keeps it: the name cut to 32 bytes and the text to 256, each as
// whole characters.
struct HouseVoteNote {
    uint32_t senderId = 0;
    char senderName[33] = {};
    uint32_t time = 0;  // seconds since 1970
    char text[257] = {};
};
constexpr int kHouseVoteNotesPerPage = 30;

// The house values of message 329 (grade, score and its range, bonus, level, values a to d,
// rank, state), offsets from the message's start.
#define VR_HOUSE_INFO_FIELDS(F, R)                                                                 \
    F(U32, grade, 2, 1) F(U32, score, 6, 1) F(U32, scoreHigh, 10, 1) F(U32, scoreLow, 14, 1)        \
    F(U16, bonus, 18, 1) F(U16, level, 20, 1) F(U32, valueA, 22, 1) F(U32, valueB, 26, 1)          \
    F(U32, valueC, 30, 1) F(U8, valueD, 34, 1) F(U16, rank, 35, 1) F(U8, state, 37, 1)
struct HouseInfoRecord {
    VR_HOUSE_INFO_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(HouseInfoRecord, VR_HOUSE_INFO_FIELDS)

// The house-info values the house panel shows: those of message 329, the owner's name (messages
// 318 and 330) and the own house's map name and cell (message 320).
struct HouseInfo {
    HouseInfoRecord values;
    char ownerName[33] = {};
    char ownHouseMap[33] = {};
    int ownHouseCellX = 0, ownHouseCellY = 0;
};
