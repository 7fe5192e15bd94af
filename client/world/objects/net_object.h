// Objects that the game server knows: their server ids, names and status, the contact reports
// they send when a character touches them, and the static ones that block cells with their
// footprint (houses and farm plots among them).
#pragma once
#include <cstdint>
#include <span>

#include "client/world/objects/map_object.h"
#include "client/world/objects/sprite_manager.h"

// Contact report kinds.
constexpr int kContactSquare = 1;
constexpr int kContactCircle = 3;
constexpr int kContactSquareMarked = 8;
constexpr int kContactCircleMarked = 9;
// Interaction flag bits of the contact tests.
constexpr uint16_t kInteractSquare = 0x1, kInteractCircle = 0x4, kInteractSquareMarked = 0x80,
                   kInteractCircleMarked = 0x100;
// The status bit that selects the second pair of report kinds.
constexpr uint32_t kStatusMarked = 1u << 27;

class CNetObject : public CMapObject {
public:
    void Update() override;
    CSprite* TestOverlap(CSprite* other) override;
    void OnRemoved() override;

    void SetServerId(int32_t id);
    void CheckContact();

    int32_t serverId = 0;
    uint32_t status = 0;
    int32_t tableId = 0;
    char name[34] = {};
    uint16_t interaction = 0;
    int32_t contactDelay = 0;
    ObjectHandle lastContact = 0;
    // Beside the design's fields: the character's contact byte (characters set it; 0 = the
    // object cannot be touched).
    uint8_t contactByte = 0;
    // Set once an appear message has put the object on the map (the character copy takes it).
    uint8_t placed = 0;
    // A gathering point's gather kind (its appear message's byte).
    uint8_t gatherKind = 0;
};

class CStaticObject : public CNetObject {
public:
    ~CStaticObject() override;
    void SetPosition(int32_t x, int32_t y) override;
    int GetFrameOffsetY() override;
};

class CHouseObject : public CStaticObject {
public:
    const char* GetCaption2() const { return ownerName; }
    void SetOwnerName(const char* text);
    void SetLockFlags(uint8_t v) { lockFlags = v; }
    void SetSecondFlags(uint8_t v) { secondFlags = v; }
    bool IsLocked() const { return (lockFlags & 1) != 0; }

    char ownerName[33] = {};
    uint8_t lockFlags = 0;
    uint8_t secondFlags = 0;
};

class CFarmObject : public CStaticObject {
public:
    uint8_t state = 0;
    int32_t value = 0;
};

// The rows of the class table for the map object kinds and the server objects (the table starts
// with them; later world code adds its own).
struct SpriteClassRow {
    ClassCode code;
    SpriteFactory make;
};
std::span<const SpriteClassRow> MapObjectClassRows();
