// How the world calls the libraries above it (the shell, the stage proc, progression and social
// features): one abstract interface per neighbour, registered by its owner at run time
// (Set...Link(this) in its constructor, Set...Link(nullptr) in its destructor). A null link means
// that owner does not exist now ("no stage proc"): the world skips the step and answers the
// neutral value. Later world code adds the members it calls, each in the one interface here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <deque>
#include <vector>

class CIconShape;
class CSpriteManager;

// What the maps read of the stage proc's lists (only the fields they draw).
struct StagePartyMember {
    bool present = false;
    uint32_t serverId = 0;
    int stageId = 0;
    int cellX = 0, cellY = 0;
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

// The game window and proc manager.
class ShellLink {
public:
    virtual ~ShellLink() = default;
    // Writes the proc kind the proc manager switches to after the current tick.
    virtual void SetPendingProcKind(int kind) = 0;
    // The game window's screen size (0 while unknown), its [SYSTEM] Debug setting and its first
    // input device (the command key device; -1 without one).
    virtual int ScreenWidth() { return 0; }
    virtual int ScreenHeight() { return 0; }
    virtual bool DebugEnabled() { return false; }
    virtual int FirstInputDevice() { return -1; }
    // Whether map objects draw their shadows (the game window's shadow switch).
    virtual bool ShadowsShown() { return true; }
    // Saves a screenshot of the game window; its result (0 when none was saved).
    virtual int SaveScreenshot() { return 0; }
};

// The in-game proc and the window updaters it carries.
class StageLink {
public:
    virtual ~StageLink() = default;
    // Sends a request that the world builds itself: the stage proc wraps the body into its
    // outgoing message with that id.
    virtual void SendRequest(uint16_t messageId, std::span<const uint8_t> body) = 0;
    // The proc's view of hidden objects (objects with sprite flag 0x2000000 draw only while on).
    virtual bool ShowHiddenObjects() { return false; }
    // The handle of the object under the mouse (0 for none) and how it is highlighted: true
    // half-tinted, false drawn once more additively.
    virtual uint32_t MouseOverObject() { return 0; }
    virtual bool HighlightMode() { return false; }
    // Reports a contact between a server object and a character (request 13): the character's
    // server id, the object's server id and the report kind.
    virtual void SendCommand13(int32_t otherServerId, int32_t ownServerId, int kind) {
        (void)otherServerId, (void)ownServerId, (void)kind;
    }
    // The server's clock against the wall clock, in seconds (the end times of states that run on
    // server time subtract it).
    virtual int64_t ServerTimeOffset() { return 0; }

    // The values the mini map and the large map read. The proc's sprite manager (null: nothing
    // to mark); the party list (index 0 to 4 of a member's server id, -1 for none; the records
    // in order); the tracked NPC's server id (0: none); the name of the highlighted player
    // ("" or null: none); the flag-point stage (0: none) and its two points (x, y in map pixels);
    // the owner record of a stage (false: none); the named NPCs seen on the map, the labels of
    // the map's placed entries (groups 0 to 5) and the map's jump points.
    virtual CSpriteManager* Sprites() { return nullptr; }
    virtual int IndexOfMember(uint32_t serverId) { (void)serverId; return -1; }
    virtual std::span<const StagePartyMember> PartyMembers() { return {}; }
    virtual uint32_t TrackedServerId() { return 0; }
    virtual const char* HighlightedPlayerName() { return nullptr; }
    virtual int FlagPointStage() { return 0; }
    virtual bool FlagPoint(int index, int* x, int* y) { (void)index, (void)x, (void)y; return false; }
    virtual bool FindOwnerRecord(int stageId, StageOwnerRecord* out) { (void)stageId, (void)out; return false; }
    virtual std::span<const StageMapLabel> NamedNpcs() { return {}; }
    virtual std::span<const StageMapLabel> PlaceLabels(int group) { (void)group; return {}; }
    virtual std::span<const StageMapLabel> JumpPoints() { return {}; }
    // Whether the stage has been entered; the refresh of a character's information after its
    // look changed (showInfo: the Lua global "ShowCharInfo"); the icon of an icon id from the
    // proc's icon map (null for none).
    virtual bool StageEntered() { return false; }
    virtual void RefreshCharInfo(uint32_t handle, bool showInfo) { (void)handle, (void)showInfo; }
    virtual CIconShape* IconShapeOf(int iconId) {
        (void)iconId;
        return nullptr;
    }

    // What the characters ask when they walk, close in, act and work. WalkTo walks an object to a
    // point (path and walk request; fromX/fromY/toX/toY in map pixels, the object's walk flag
    // byte). RefusesInteraction: true when the proc refuses an interaction with the object now.
    // The current target global; the own pet's server id (0: none); a trail mark of a side at a
    // map pixel point. TraceWalkableLine steps the straight cell line and stops at the first
    // blocked cell (written to cellX, cellY): true when the line is open. A localised system text
    // by id. The facing and working requests 7, 12 and 45. The current pet record: its pet value
    // and pet level (false without a pet).
    virtual void WalkTo(uint32_t handle, int fromX, int fromY, int toX, int toY, int walkFlag) {
        (void)handle, (void)fromX, (void)fromY, (void)toX, (void)toY, (void)walkFlag;
    }
    virtual bool RefusesInteraction(uint32_t target) { (void)target; return false; }
    virtual void SetCurrentTarget(uint32_t handle) { (void)handle; }
    virtual uint32_t OwnPetServerId() { return 0; }
    virtual void LeaveTrailMark(int side, int x, int y) { (void)side, (void)x, (void)y; }
    virtual bool TraceWalkableLine(int column0, int row0, int column1, int row1, int* cellX, int* cellY) {
        (void)column0, (void)row0, (void)column1, (void)row1, (void)cellX, (void)cellY;
        return true;
    }
    virtual void ShowSystemTextById(int textId) { (void)textId; }
    virtual void SendCommand7(int direction) { (void)direction; }
    virtual void SendCommand12(int direction) { (void)direction; }
    virtual void SendCommand45(int cellX, int cellY) { (void)cellX, (void)cellY; }
    virtual bool CurrentPet(int* petValue, int* petLevel) { (void)petValue, (void)petLevel; return false; }

    // What the script natives ask of the proc: a chat line; a system message of a kind into the
    // chat windows; the screen shake offsets; a copy of a player character (OBJECT 999 at
    // (-1000, -1000), its handle, 0 when none); the queue of pending item uses and the item-use
    // flag; the route search to a stage, one auto-walk step and the route point the last
    // successful search found; the first watched server id (0 for none).
    virtual void SendChat(const char* text) { (void)text; }
    virtual void AddSystemMessage(const char* text, int kind) { (void)text, (void)kind; }
    virtual void SetScreenShake(int x, int y) { (void)x, (void)y; }
    virtual uint32_t CloneCharacter(uint32_t handle) { (void)handle; return 0; }
    virtual bool HasQueuedItemUse() { return false; }
    virtual void UseQueuedItem() {}
    virtual void ClearItemUseFlag() {}
    virtual bool WalkToTarget(int stageId) { (void)stageId; return false; }
    virtual int AutoWalkStep(int x, int y, int stop) { (void)x, (void)y, (void)stop; return 0; }
    virtual bool RoutePoint(int* x, int* y) { (void)x, (void)y; return false; }
    virtual uint32_t WatchedServerId() { return 0; }
    // The objects a magic would affect around an object (at most out.size() handles written);
    // the count found.
    virtual int CollectMagicTargets(uint32_t handle, int magicId, int a, int b, std::span<uint32_t> out) {
        (void)handle, (void)magicId, (void)a, (void)b, (void)out;
        return 0;
    }

    // What the game-state natives read of the proc: the party list as its raw 98-byte entries
    // and their count (the key, a member's server id, at byte 4; the HP percent at byte 49); the
    // own pet's HP, maximum HP, MP and maximum MP (false without a pet) and its values of
    // attribute codes 53 and 54; watched server id 0 to 3 (0: none); the next server id of the
    // live-target queue, taken from it (0: empty); the pet-aspect question; the rented bag and
    // the extra bag capacity; the saved return stage and the other stage value; the flag byte;
    // the own character's carry limit and carried weight.
    virtual std::span<const uint8_t> PartyListBytes() { return {}; }
    virtual int PartyListCount() { return 0; }
    virtual bool OwnPetPools(int32_t* hp, int32_t* maxHp, int32_t* mp, int32_t* maxMp) {
        (void)hp, (void)maxHp, (void)mp, (void)maxMp;
        return false;
    }
    virtual int32_t OwnPetAttr(int code) { (void)code; return 0; }
    virtual uint32_t WatchedServerIdAt(int index) { return index == 0 ? WatchedServerId() : 0; }
    virtual uint32_t PopLiveTarget() { return 0; }
    virtual int32_t PetAspectQuestionId() { return 0; }
    virtual bool IsBagRented() { return false; }
    virtual int32_t BagCapacity() { return 0; }
    virtual int32_t SavedReturnStage() { return 0; }
    virtual int32_t OtherStageValue() { return 0; }
    virtual uint8_t StageFlagByte() { return 0; }
    virtual int32_t CarryLimit() { return 0; }
    virtual int32_t CarriedWeight() { return 0; }

    // What the auto-play natives ask of the proc besides: the target queue (handles; null
    // without one); the safety check of a code (0: refused); the window whose handle a Lua
    // global holds closed; the window attached to an object in a slot (0: none) and its
    // detachment; an item of a bag slot used; the pending item's slot (0: none); the party
    // leader id (0: the own character is in no party) and the last inviter's name and id; the
    // learned-make bitmap; the pending pet-aspect question cleared; the supply flag cleared, the
    // making flag, the flag byte cleared; the item mall's point balance and mall-bag entries (0
    // to 9), the take of an entry into the bag, the auto-mall window's line and the auto-play
    // history log (false when not written).
    virtual std::deque<uint32_t>* TargetQueue() { return nullptr; }
    virtual int CheckSafeVerify(int code) { (void)code; return 0; }
    virtual void DestroyWndByName(const char* global) { (void)global; }
    virtual uint32_t GetObjectAttachedWnd(int slot, uint32_t handle) { (void)slot, (void)handle; return 0; }
    virtual void DetachObjectWnd(int slot, uint32_t handle) { (void)slot, (void)handle; }
    virtual void UseCharItem(int slot) { (void)slot; }
    virtual int GetPendingItem() { return 0; }
    virtual int32_t PartyLeaderId() { return 0; }
    virtual const char* LastInviterName() { return ""; }
    virtual int32_t LastInviterId() { return 0; }
    virtual bool IsMakeLearned(int makeId) { (void)makeId; return false; }
    virtual void ClearPetAspectQuestion() {}
    virtual void ClearSupplyFlag() {}
    virtual bool IsMaking() { return false; }
    virtual void ClearStageFlag() {}
    virtual int32_t GetMallPointBalance() { return 0; }
    virtual bool GetMallBagEntry(int index, StageMallBagEntry* out) { (void)index, (void)out; return false; }
    virtual void TakeMallBagItem(int index, int slot) { (void)index, (void)slot; }
    virtual void UpdateAutoMallWnd(const char* line) { (void)line; }
    virtual bool AddAutoHistoryLog(const char* text) { (void)text; return false; }
    // The proc's senders: a net command (command, value), an item command (bag slot, item id),
    // a bank transfer (slot, a, b), an item use (slot, target handle), a party invitation (name,
    // value; request 23), a party command (command, value; request 24) and a pet command
    // (request 62).
    virtual void SendNetCommand(int command, int32_t value) { (void)command, (void)value; }
    virtual void SendItemCommand(int slot, int32_t itemId) { (void)slot, (void)itemId; }
    virtual void SendBankTransfer(int slot, int32_t a, int32_t b) { (void)slot, (void)a, (void)b; }
    virtual void SendUseItem(int slot, uint32_t target) { (void)slot, (void)target; }
    virtual void SendGroupInvite(const char* name, int value) { (void)name, (void)value; }
    virtual void SendGroupCommand(int command, int32_t value) { (void)command, (void)value; }
    virtual void SendPetCommand(int command) { (void)command; }
};

// Progression and activity features.
class ProgressionLink {
public:
    virtual ~ProgressionLink() = default;
    // The auto-play variable store (CRobotData): a variable by id, 0 or false when missing or of
    // another type.
    virtual int RobotInt(int id) { (void)id; return 0; }
    virtual bool RobotBool(int id) { (void)id; return false; }
    // Its lists (counts; item i of an int, int-pair or text list), texts ("" when missing) and
    // setters (false when the variable is missing or of another type); whether an item id is one
    // of the back items that return the player to a saved stage.
    virtual int RobotListCount(int id) { (void)id; return 0; }
    virtual const char* RobotString(int id) { (void)id; return ""; }
    virtual int RobotIntListItem(int id, int i) { (void)id, (void)i; return 0; }
    virtual int RobotPairFirst(int id, int i) { (void)id, (void)i; return 0; }
    virtual int RobotPairSecond(int id, int i) { (void)id, (void)i; return 0; }
    virtual const char* RobotStringListItem(int id, int i) { (void)id, (void)i; return ""; }
    virtual bool RobotSetBool(int id, bool value) { (void)id, (void)value; return false; }
    virtual bool RobotSetInt(int id, int value) { (void)id, (void)value; return false; }
    virtual bool IsBackItemAllowed(int itemId) { (void)itemId; return false; }
    // The quest book's tests the quest mark over an NPC asks, each for a quest id of the Quest
    // table: whether the book holds the quest; the quest's side rule; its level window (0 inside,
    // -1 below the minimum, 1 above the maximum); its prerequisite quests done; its required
    // magics learned; its life-skill level reached; the quest already finished.
    virtual bool HasQuest(int questId) { (void)questId; return false; }
    virtual bool QuestSideAllowed(int questId) { (void)questId; return true; }
    virtual int QuestLevelWindow(int questId) { (void)questId; return 0; }
    virtual bool QuestPrerequisitesDone(int questId) { (void)questId; return true; }
    virtual bool QuestMagicsLearned(int questId) { (void)questId; return true; }
    virtual bool QuestLifeSkillReached(int questId) { (void)questId; return true; }
    virtual bool QuestFinished(int questId) { (void)questId; return false; }
};

// Social, housing and commerce features.
class SocialLink {
public:
    virtual ~SocialLink() = default;
};

void SetShellLink(ShellLink* link);
ShellLink* GetShellLink();
void SetStageLink(StageLink* link);
StageLink* GetStageLink();
void SetProgressionLink(ProgressionLink* link);
ProgressionLink* GetProgressionLink();
void SetSocialLink(SocialLink* link);
SocialLink* GetSocialLink();

// The world's calls through the links: each does nothing and answers false without its owner.
bool WorldSetPendingProcKind(int kind);
bool WorldSendRequest(uint16_t messageId, std::span<const uint8_t> body);
