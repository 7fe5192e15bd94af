// The house messages' field lists and decoders: furniture editing (318), the house's furniture
// (319), a house coming into view (320), the house state (322), pet and monster-generator slots
// (324, 325), vote notes (326, 327), the listed-house password (328), the house values (329),
// the owner (330) and furniture taken back (333).
#pragma once
#include <cstdint>
#include <vector>

#include "client/stage/house/house_records.h"
#include "client/stage/net/message_fields.h"
#include "client/stage/net/object_messages.h"

// Message 318: mode, n records from 40, the title (a text token is allowed).
#define VR_FURNITURE_INFO_FIELDS(F, R) F(U8, mode, 2, 1) F(U32, count, 3, 1) F(Name, title, 7, 33)
struct FurnitureInfoRecord {
    VR_FURNITURE_INFO_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<HouseFurnitureRecord> records;
};
VR_MESSAGE_FIELDS(FurnitureInfoRecord, VR_FURNITURE_INFO_FIELDS)
// The records are read only in mode 1 (the other modes carry none that is used).
void DecodeFurnitureInfo(MsgReader& reader, FurnitureInfoRecord& out);

// Message 319: n records from 6.
#define VR_HOUSE_REFRESH_FIELDS(F, R) F(U32, count, 2, 1)
struct HouseRefreshRecord {
    VR_HOUSE_REFRESH_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<HouseFurnitureRecord> records;
};
VR_MESSAGE_FIELDS(HouseRefreshRecord, VR_HOUSE_REFRESH_FIELDS)
void DecodeHouseRefresh(MsgReader& reader, HouseRefreshRecord& out);

// Message 320: the placeable record (its object id is the house kind), two house values, the
// captions (the first may be a text token; the second is the owner's character name) and the
// idle animation (1 to 6).
#define VR_HOUSE_APPEAR_FIELDS(F, R)                                                               \
    R(PlaceableRecord, place, 0, 1) F(U8, value1, 28, 1) F(Name, caption, 29, 33)                  \
    F(Name, owner, 62, 33) F(U8, value2, 95, 1) F(U8, idle, 96, 1)
struct HouseAppearRecord {
    VR_HOUSE_APPEAR_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(HouseAppearRecord, VR_HOUSE_APPEAR_FIELDS)

#define VR_HOUSE_STATE_FIELDS(F, R) F(U8, state, 2, 1)
struct HouseStateRecord {
    VR_HOUSE_STATE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(HouseStateRecord, VR_HOUSE_STATE_FIELDS)

#define VR_HOUSE_PET_SLOT_FIELDS(F, R) F(U8, create, 2, 1) F(U8, count, 3, 1) F(U32, value, 4, 1)
struct HousePetSlotRecord {
    VR_HOUSE_PET_SLOT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(HousePetSlotRecord, VR_HOUSE_PET_SLOT_FIELDS)

#define VR_HOUSE_MOB_GEN_SLOT_FIELDS(F, R) F(U8, create, 2, 1) F(U8, count, 3, 1)
struct HouseMobGenSlotRecord {
    VR_HOUSE_MOB_GEN_SLOT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(HouseMobGenSlotRecord, VR_HOUSE_MOB_GEN_SLOT_FIELDS)

#define VR_HOUSE_CAST_VOTE_FIELDS(F, R) F(Name, name, 2, 32)
struct HouseCastVoteRecord {
    VR_HOUSE_CAST_VOTE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(HouseCastVoteRecord, VR_HOUSE_CAST_VOTE_FIELDS)

// Message 327: page, total, n notes of 304 bytes from 9 (the sender's id at 0, name at 4 in 36
// bytes, time at 40, text at 44 in 256 bytes).
#define VR_HOUSE_VIEW_VOTE_FIELDS(F, R) F(U16, page, 2, 1) F(U32, total, 4, 1) F(U8, count, 8, 1)
struct HouseViewVoteRecord {
    VR_HOUSE_VIEW_VOTE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<HouseVoteNote> notes;
};
VR_MESSAGE_FIELDS(HouseViewVoteRecord, VR_HOUSE_VIEW_VOTE_FIELDS)
constexpr size_t kHouseVoteNoteBytes = 304;
void DecodeHouseViewVote(MsgReader& reader, HouseViewVoteRecord& out);

#define VR_HOUSE_PASSWORD_LIST_FIELDS(F, R) F(U32, value, 2, 1)
struct HousePasswordListRecord {
    VR_HOUSE_PASSWORD_LIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(HousePasswordListRecord, VR_HOUSE_PASSWORD_LIST_FIELDS)

// Message 329: HouseInfoRecord (house_records.h).

#define VR_HOUSE_OWNER_FIELDS(F, R) F(Text, name, 2, 0)
struct HouseOwnerRecord {
    VR_HOUSE_OWNER_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(HouseOwnerRecord, VR_HOUSE_OWNER_FIELDS)

#define VR_FURNITURE_TAKEN_FIELDS(F, R) F(U32, serialLow, 2, 1) F(U32, serialHigh, 6, 1)
struct FurnitureTakenRecord {
    VR_FURNITURE_TAKEN_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(FurnitureTakenRecord, VR_FURNITURE_TAKEN_FIELDS)
