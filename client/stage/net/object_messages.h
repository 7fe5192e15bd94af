// The messages that bring map objects into view, move, turn, rename and remove them. The three
// records several messages share (the character head record, the placeable record and the
// player look record) have one decoder each; every message is decoded whole into its record
// through a MsgReader, and a decode that fails leaves the reader failed, so the handler applies
// nothing.
#pragma once
#include <array>
#include <cstdint>

#include "client/stage/net/msg_reader.h"

// The eight look slots of a character's item container, in the order the messages carry their
// item ids (messages 1 and 8, and the character copy).
inline constexpr std::array<int, 8> kLookSlots = {1, 2, 3, 4, 5, 6, 7, 10};

// The character head record at the start of messages 8 and 80.
struct CharHeadRecord {
    uint32_t serverId = 0;
    uint32_t stateFlags = 0;
    uint32_t cellX = 0, cellY = 0;
    uint8_t facing = 0;
    uint32_t objectId = 0;
    uint8_t relation = 0;
    uint8_t actionState = 0;  // 7: dead
    uint32_t level = 0;
    uint8_t keptValue = 0;
    uint16_t npcId = 0;
    uint16_t valueA = 0, valueB = 0;  // message 8 only
    uint16_t attribute63 = 0;
    uint32_t attribute66 = 0;
    uint32_t extraValue = 0;
    uint8_t extraByte = 0;
};
constexpr size_t kCharHeadLength = 47;
void DecodeCharHead(MsgReader& reader, CharHeadRecord& out);

// The 47-byte player look record (inside message 8).
struct PlayerLookRecord {
    uint8_t body = 0, colour = 0, hairColour = 0, height = 0, hair = 0;
    std::array<uint32_t, 8> lookItems{};
    uint32_t slot13 = 0, slot14 = 0;
    uint16_t crownId = 0;
};
constexpr size_t kPlayerLookLength = 47;
void DecodePlayerLook(MsgReader& reader, size_t offset, PlayerLookRecord& out);

// The placeable record at the start of messages 14, 15, 323, 349 and the house appear message.
struct PlaceableRecord {
    uint32_t serverId = 0;
    uint32_t stateFlags = 0;
    uint32_t x = 0, y = 0;  // pixels
    uint8_t facing = 0;
    uint32_t objectId = 0;
    uint16_t valueA = 0, valueB = 0;
    int32_t layer = -1;  // the byte already turned into the layer value (0 -> -1, 1 -> 0)
};
constexpr size_t kPlaceableLength = 28;
void DecodePlaceable(MsgReader& reader, PlaceableRecord& out);

// Message 1: another player.
struct PlayerAppearRecord {
    uint32_t serverId = 0;
    uint32_t stateFlags = 0;
    uint32_t cellX = 0, cellY = 0;
    char name[33] = {};
    char secondName[33] = {};
    uint8_t facing = 0;
    uint32_t shape = 0;
    uint8_t body = 0, hair = 0, height = 0, hairColour = 0, colour = 0;
    uint8_t relation = 0;
    uint8_t actionState = 0;  // 7 dead, 8 idle, 9 working, 10 titled, 11 action text
    uint16_t attribute63 = 0;
    std::array<uint32_t, 8> lookItems{};
    uint32_t slot13 = 0, slot14 = 0;
    uint16_t crownId = 0;
    uint32_t slot15 = 0;
    uint8_t workKind = 0, actionTextKind = 0, titleKind = 0;
    uint8_t guildValue = 0;
    uint32_t guildId = 0;
    char guildName[33] = {};
    std::string_view title;  // a view into the message, up to its end or first zero
};
void DecodePlayerAppear(MsgReader& reader, PlayerAppearRecord& out);

// Message 8: an NPC or a monster; the look record is read only when the NPC is dressed as a
// player (NPC id 6269 or 6270, or a non-zero player-look flag), and must then be whole.
struct NpcAppearRecord {
    CharHeadRecord head;
    uint8_t playerLookFlag = 0;
    bool dressed = false;
    PlayerLookRecord look;
};
void DecodeNpcAppear(MsgReader& reader, NpcAppearRecord& out);

// Message 80: a pet.
struct PetAppearRecord {
    CharHeadRecord head;
    uint32_t container = 0, slot = 0;
    uint32_t petId = 0;
    char name[33] = {};
    uint32_t ownerId = 0;
    char ownerName[33] = {};
    uint32_t hp = 0;
};
void DecodePetAppear(MsgReader& reader, PetAppearRecord& out);

// Message 15: a gathering point.
struct MaterialPointRecord {
    PlaceableRecord place;
    uint8_t keptByte = 0;
    uint16_t matId = 0;
};
void DecodeMaterialPoint(MsgReader& reader, MaterialPointRecord& out);

// Message 323: a furniture piece.
struct FurnitureAppearRecord {
    PlaceableRecord place;
    uint32_t keptValue = 0;
};
void DecodeFurnitureAppear(MsgReader& reader, FurnitureAppearRecord& out);

// Message 349: a farm plot.
struct FarmObjectRecord {
    PlaceableRecord place;
    uint8_t state = 0;
    uint32_t keptValue = 0;
    uint32_t cropsId = 0;
};
void DecodeFarmObject(MsgReader& reader, FarmObjectRecord& out);

// Message 14: the placeable record alone.
void DecodeStaticObject(MsgReader& reader, PlaceableRecord& out);

// Message 16: a plain object by cell.
struct ObjectAppearRecord {
    uint32_t serverId = 0;
    uint32_t stateFlags = 0;
    uint32_t cellX = 0, cellY = 0;
    uint32_t objectId = 0;
};
void DecodeObjectAppear(MsgReader& reader, ObjectAppearRecord& out);

// Message 7: an object leaves the view (mode 1 fades it out).
struct ObjectLeaveRecord {
    uint32_t serverId = 0;
    uint8_t mode = 0;
};
void DecodeObjectLeave(MsgReader& reader, ObjectLeaveRecord& out);

// Message 4: an object stops.
struct ObjectStopRecord {
    uint32_t serverId = 0;
};
void DecodeObjectStop(MsgReader& reader, ObjectStopRecord& out);

// Message 5: an object walks from a start to an end point (pixels) at a speed.
struct ObjectMoveRecord {
    uint32_t serverId = 0;
    uint32_t startX = 0, startY = 0, endX = 0, endY = 0;
    uint16_t speed = 0;
};
void DecodeObjectMove(MsgReader& reader, ObjectMoveRecord& out);

// Message 22: an object turns.
struct ObjectTurnRecord {
    uint32_t serverId = 0;
    uint8_t facing = 0;
};
void DecodeObjectTurn(MsgReader& reader, ObjectTurnRecord& out);

// Message 81: an object's new name: up to its first zero, the message end or 32 bytes.
struct ObjectRenameRecord {
    uint32_t serverId = 0;
    char name[33] = {};
};
void DecodeObjectRename(MsgReader& reader, ObjectRenameRecord& out);

// Message 389: two values of a character.
struct ObjectValuesRecord {
    uint32_t serverId = 0;
    uint32_t a = 0, b = 0;
};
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
