// The messages that bring map objects into view, move, turn, rename and remove them, each
// described by its field list (message_fields.h). The three records several messages share (the
// character head record, the placeable record and the player look record) are described once
// and read inside the messages that carry them; a decode that fails leaves the reader failed, so
// the handler applies nothing.
#pragma once
#include <array>
#include <cstdint>

#include "client/stage/net/message_fields.h"

// The eight look slots of a character's item container, in the order the messages carry their
// item ids (messages 1 and 8, and the character copy).
inline constexpr std::array<int, 8> kLookSlots = {1, 2, 3, 4, 5, 6, 7, 10};

// The character head record at the start of messages 8 and 80. pairC (attribute 63) is the
// character's camp number, the third pairing number of its relation (as in messages 1 and 2).
#define VR_CHAR_HEAD_FIELDS(F, R)                                                                     \
    F(U32, serverId, 2, 1) F(U32, stateFlags, 6, 1) F(U32, cellX, 10, 1) F(U32, cellY, 14, 1)          \
    F(U8, facing, 18, 1) F(U32, objectId, 19, 1) F(U8, relation, 23, 1)                                \
    F(U8, actionState, 24, 1) /* 7: dead */                                                            \
    F(U32, level, 25, 1) F(U8, keptValue, 29, 1) F(U16, npcId, 30, 1)                                  \
    F(U16, valueA, 32, 1) F(U16, valueB, 34, 1) /* message 8 only */                                   \
    F(U16, pairC, 36, 1) F(U32, attribute66, 38, 1) F(U32, extraValue, 42, 1) F(U8, extraByte, 46, 1)
struct CharHeadRecord {
    VR_CHAR_HEAD_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(CharHeadRecord, VR_CHAR_HEAD_FIELDS)
constexpr size_t kCharHeadLength = MsgFields<CharHeadRecord>::kEnd;

// The 47-byte player look record (inside message 8). The worn items of container slots 13
// (the weapon as others see it), 14 (the badge) follow the eight look slots' items.
#define VR_PLAYER_LOOK_FIELDS(F, R)                                                                   \
    F(U8, body, 0, 1) F(U8, colour, 1, 1) F(U8, hairColour, 2, 1) F(U8, height, 3, 1) F(U8, hair, 4, 1) \
    F(U32, lookItems, 5, 8) F(U32, weaponItem, 37, 1) F(U32, badgeItem, 41, 1) F(U16, crownId, 45, 1)
struct PlayerLookRecord {
    VR_PLAYER_LOOK_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(PlayerLookRecord, VR_PLAYER_LOOK_FIELDS)
constexpr size_t kPlayerLookLength = MsgFields<PlayerLookRecord>::kEnd;
void DecodePlayerLook(MsgReader& reader, size_t offset, PlayerLookRecord& out);

// The placeable record at the start of messages 14, 15, 323, 349 and the house appear message.
#define VR_PLACEABLE_FIELDS(F, R)                                                                     \
    F(U32, serverId, 2, 1) F(U32, stateFlags, 6, 1) F(U32, x, 10, 1) F(U32, y, 14, 1) /* pixels */      \
    F(U8, facing, 18, 1) F(U32, objectId, 19, 1) F(U16, valueA, 23, 1) F(U16, valueB, 25, 1)           \
    F(U8, layerByte, 27, 1)
struct PlaceableRecord {
    VR_PLACEABLE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    int32_t layer = -1;  // the layer byte as a layer value (0 -> -1, 1 -> 0, others as they are)
    void Derive() { layer = layerByte == 0 ? -1 : layerByte == 1 ? 0 : int32_t(layerByte); }
};
VR_MESSAGE_FIELDS(PlaceableRecord, VR_PLACEABLE_FIELDS)
constexpr size_t kPlaceableLength = MsgFields<PlaceableRecord>::kEnd;
void DecodePlaceable(MsgReader& reader, PlaceableRecord& out);

// Message 1: another player. Its head (to 98) is the own character's (message 2) but for the
// second name's width.
#define VR_PLAYER_HEAD_FIELDS(F, R, secondNameWidth)                                                  \
    F(U32, serverId, 2, 1) F(U32, stateFlags, 6, 1) F(U32, cellX, 10, 1) F(U32, cellY, 14, 1)          \
    F(Name, name, 18, 33) F(Name, secondName, 51, secondNameWidth) F(U8, facing, 84, 1)                \
    F(U32, shape, 85, 1) /* the transformation's object id, 0: none */                                \
    F(U8, body, 89, 1) F(U8, hair, 90, 1) F(U8, height, 91, 1) F(U8, hairColour, 92, 1)                \
    F(U8, colour, 93, 1) F(U8, relation, 94, 1) F(U8, actionState, 95, 1) F(U16, pairC, 96, 1)
// The worn items of container slots 13 (the weapon as others see it), 14 (the badge) and 15
// (the speech bubble) follow the eight look slots' items; action state 7 dead, 8 idle,
// 9 working, 10 titled, 11 action text.
#define VR_PLAYER_APPEAR_FIELDS(F, R)                                                                 \
    VR_PLAYER_HEAD_FIELDS(F, R, 33)                                                                   \
    F(U32, lookItems, 98, 8) F(U32, weaponItem, 130, 1) F(U32, badgeItem, 134, 1) F(U16, crownId, 138, 1) \
    F(U32, speechBubbleItem, 140, 1) F(U8, workKind, 144, 1) F(U8, actionTextKind, 145, 1)             \
    F(U8, titleKind, 146, 1) F(U8, guildValue, 147, 1) F(U32, guildId, 148, 1)                         \
    F(Name, guildName, 152, 33) F(Text, title, 185, 0)
struct PlayerAppearRecord {
    VR_PLAYER_APPEAR_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(PlayerAppearRecord, VR_PLAYER_APPEAR_FIELDS)
void DecodePlayerAppear(MsgReader& reader, PlayerAppearRecord& out);

// Message 8: an NPC or a monster; the look record is read only when the NPC is dressed as a
// player (NPC id 6269 or 6270, or a non-zero player-look flag), and must then be whole.
#define VR_NPC_APPEAR_FIELDS(F, R) R(CharHeadRecord, head, 0, 1) F(U8, playerLookFlag, 47, 1)
struct NpcAppearRecord {
    VR_NPC_APPEAR_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    bool dressed = false;
    PlayerLookRecord look;
};
VR_MESSAGE_FIELDS(NpcAppearRecord, VR_NPC_APPEAR_FIELDS)
constexpr size_t kNpcLookAt = 48;
// The two NPCs that are always dressed as players (their look record follows).
constexpr int kDressedNpcA = 6269, kDressedNpcB = 6270;
void DecodeNpcAppear(MsgReader& reader, NpcAppearRecord& out);

// Message 80: a pet (byte 47 is not read).
#define VR_PET_APPEAR_FIELDS(F, R)                                                                    \
    R(CharHeadRecord, head, 0, 1) F(U32, container, 48, 1) F(U32, slot, 52, 1) F(U32, petId, 56, 1)    \
    F(Name, name, 60, 33) F(U32, ownerId, 93, 1) F(Name, ownerName, 97, 33) F(U32, hp, 130, 1)
struct PetAppearRecord {
    VR_PET_APPEAR_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(PetAppearRecord, VR_PET_APPEAR_FIELDS)
void DecodePetAppear(MsgReader& reader, PetAppearRecord& out);

// Message 15: a gathering point.
#define VR_MATERIAL_POINT_FIELDS(F, R) R(PlaceableRecord, place, 0, 1) F(U8, keptByte, 28, 1) F(U16, matId, 29, 1)
struct MaterialPointRecord {
    VR_MATERIAL_POINT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(MaterialPointRecord, VR_MATERIAL_POINT_FIELDS)
void DecodeMaterialPoint(MsgReader& reader, MaterialPointRecord& out);

// Message 323: a furniture piece.
#define VR_FURNITURE_APPEAR_FIELDS(F, R) R(PlaceableRecord, place, 0, 1) F(U32, keptValue, 28, 1)
struct FurnitureAppearRecord {
    VR_FURNITURE_APPEAR_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(FurnitureAppearRecord, VR_FURNITURE_APPEAR_FIELDS)
void DecodeFurnitureAppear(MsgReader& reader, FurnitureAppearRecord& out);

// Message 349: a farm plot.
#define VR_FARM_OBJECT_FIELDS(F, R) \
    R(PlaceableRecord, place, 0, 1) F(U8, state, 28, 1) F(U32, keptValue, 29, 1) F(U32, cropsId, 33, 1)
struct FarmObjectRecord {
    VR_FARM_OBJECT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(FarmObjectRecord, VR_FARM_OBJECT_FIELDS)
void DecodeFarmObject(MsgReader& reader, FarmObjectRecord& out);

// Message 14: the placeable record alone.
void DecodeStaticObject(MsgReader& reader, PlaceableRecord& out);

// Message 16: a plain object by cell.
#define VR_OBJECT_APPEAR_FIELDS(F, R) \
    F(U32, serverId, 2, 1) F(U32, stateFlags, 6, 1) F(U32, cellX, 10, 1) F(U32, cellY, 14, 1) F(U32, objectId, 18, 1)
struct ObjectAppearRecord {
    VR_OBJECT_APPEAR_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ObjectAppearRecord, VR_OBJECT_APPEAR_FIELDS)
void DecodeObjectAppear(MsgReader& reader, ObjectAppearRecord& out);

// Message 7: an object leaves the view (mode 1 fades it out).
#define VR_OBJECT_LEAVE_FIELDS(F, R) F(U32, serverId, 2, 1) F(U8, mode, 6, 1)
struct ObjectLeaveRecord {
    VR_OBJECT_LEAVE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ObjectLeaveRecord, VR_OBJECT_LEAVE_FIELDS)
void DecodeObjectLeave(MsgReader& reader, ObjectLeaveRecord& out);

// Message 4: an object stops.
#define VR_OBJECT_STOP_FIELDS(F, R) F(U32, serverId, 2, 1)
struct ObjectStopRecord {
    VR_OBJECT_STOP_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ObjectStopRecord, VR_OBJECT_STOP_FIELDS)
void DecodeObjectStop(MsgReader& reader, ObjectStopRecord& out);

// Message 5: an object walks from a start to an end point (pixels) at a speed.
#define VR_OBJECT_MOVE_FIELDS(F, R)                                                                   \
    F(U32, serverId, 2, 1) F(U32, startX, 6, 1) F(U32, startY, 10, 1) F(U32, endX, 14, 1)              \
    F(U32, endY, 18, 1) F(U16, speed, 22, 1)
struct ObjectMoveRecord {
    VR_OBJECT_MOVE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ObjectMoveRecord, VR_OBJECT_MOVE_FIELDS)
void DecodeObjectMove(MsgReader& reader, ObjectMoveRecord& out);

// Message 22: an object turns.
#define VR_OBJECT_TURN_FIELDS(F, R) F(U32, serverId, 2, 1) F(U8, facing, 6, 1)
struct ObjectTurnRecord {
    VR_OBJECT_TURN_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ObjectTurnRecord, VR_OBJECT_TURN_FIELDS)
void DecodeObjectTurn(MsgReader& reader, ObjectTurnRecord& out);

// Message 81: an object's new name after its server id: up to its first zero, the message end
// or 32 bytes (read by the decoder after the fixed part).
#define VR_OBJECT_RENAME_FIELDS(F, R) F(U32, serverId, 2, 1)
struct ObjectRenameRecord {
    VR_OBJECT_RENAME_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    char name[kMsgNameKept + 1] = {};
};
VR_MESSAGE_FIELDS(ObjectRenameRecord, VR_OBJECT_RENAME_FIELDS)
void DecodeObjectRename(MsgReader& reader, ObjectRenameRecord& out);

// Message 389: two values of a character.
#define VR_OBJECT_VALUES_FIELDS(F, R) F(U32, serverId, 2, 1) F(U32, a, 6, 1) F(U32, b, 10, 1)
struct ObjectValuesRecord {
    VR_OBJECT_VALUES_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ObjectValuesRecord, VR_OBJECT_VALUES_FIELDS)
void DecodeObjectValues(MsgReader& reader, ObjectValuesRecord& out);

// The walk of message 5 from start S, end E and the object's position P (whole pixels): the
// speed factor f (1 when S equals E, else |E - P| / |E - S|), whether the object is put at E at
// once (f above 2), and the speed per tick in pixels (speed x 4 / 100 x f).
struct MoveStep {
    double factor = 1.0;
    bool jump = false;
    double pixelsPerTick = 0.0;
};
MoveStep ComputeMoveStep(int64_t startX, int64_t startY, int64_t endX, int64_t endY, int64_t posX, int64_t posY,
                         uint16_t speed);
