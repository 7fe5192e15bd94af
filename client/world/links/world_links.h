// How the world calls the libraries above it (the shell, the stage proc, progression and social
// features): one interface per neighbour, made from its rows in world_link_ops.def and
// registered by its owner at run time (Set...Link(this) in its constructor, Set...Link(nullptr)
// in its destructor). A null link means that owner does not exist now ("no stage proc"): the
// world skips the step and answers the neutral value. Later world code adds the rows it calls,
// each in one list.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <deque>
#include <utility>
#include <vector>

#include "engine/core/seam_list.h"

class CIconShape;
class CSpriteManager;

// One member of the stage proc's party list, decoded from the member record of the party
// messages: what the maps mark (present while the server has data for the member, the stage
// number of its map, its cell) and what the natives read (its name, its HP percent).
struct StagePartyMember {
    bool present = false;
    uint32_t serverId = 0;
    int stageId = 0;
    int cellX = 0, cellY = 0;
    uint32_t characterId = 0;
    uint32_t mapId = 0;
    // At most 32 bytes, zero-terminated.
    char name[33] = {};
    int32_t hpPercent = 0;
    uint32_t headKind = 0;
    uint8_t faceFrame = 0;
    // The magic ids of the member's buffs and debuffs (0: none).
    std::array<uint16_t, 10> buffIds{}, debuffIds{};
};
struct StageOwnerRecord {
    int32_t firstWord = 0;  // 0: no owner
    int kind = 0;           // 1 to 4
    const char* name = "";
};
// A named point of the map in cells: a named NPC, a place label or a jump point (class filter
// 0 = any class).
struct StageMapLabel {
    int cellX = 0, cellY = 0;
    const char* name = "";
    int classFilter = 0;
};

// One entry of the item mall's bag: key (above 0 while filled), item id and count.
struct StageMallBagEntry {
    int32_t key = 0;
    int32_t itemId = 0;
    uint16_t count = 0;
};

// The links, generated from world_link_ops.def.
class ShellLink {
public:
    virtual ~ShellLink() = default;
#define SHELL_LINK_OP SEAM_VIRTUAL
#include "client/world/links/world_link_ops.def"
#undef SHELL_LINK_OP
};

class StageLink {
public:
    virtual ~StageLink() = default;
#define STAGE_LINK_OP SEAM_VIRTUAL
#include "client/world/links/world_link_ops.def"
#undef STAGE_LINK_OP
};

class RobotStore {
public:
    virtual ~RobotStore() = default;
#define ROBOT_STORE_OP SEAM_VIRTUAL
#include "client/world/links/world_link_ops.def"
#undef ROBOT_STORE_OP
};

class ProgressionLink {
public:
    virtual ~ProgressionLink() = default;
#define PROGRESSION_LINK_OP SEAM_VIRTUAL
#include "client/world/links/world_link_ops.def"
#undef PROGRESSION_LINK_OP
};

class SocialLink {
public:
    virtual ~SocialLink() = default;
#define SOCIAL_LINK_OP SEAM_VIRTUAL
#include "client/world/links/world_link_ops.def"
#undef SOCIAL_LINK_OP
};

void SetShellLink(ShellLink* link);
ShellLink* GetShellLink();
void SetStageLink(StageLink* link);
StageLink* GetStageLink();
// The auto-play store's owner (the progression record set) registers it for its life; only the
// store still registered is cleared (ClearRobotStore).
void SetRobotStore(RobotStore* store);
void ClearRobotStore(RobotStore* store);
RobotStore* GetRobotStore();
void SetProgressionLink(ProgressionLink* link);
ProgressionLink* GetProgressionLink();
void SetSocialLink(SocialLink* link);
SocialLink* GetSocialLink();

// The world's calls through the links: each does nothing and answers false without its owner.
bool WorldSetPendingProcKind(int kind);
bool WorldSendRequest(uint16_t messageId, std::span<const uint8_t> body);
