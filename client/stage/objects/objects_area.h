// The objects area of the game world: the messages that bring players, NPCs, pets, placeable and
// plain objects into view, move, stop, turn, rename and remove them; the worn look (paper doll)
// of a character; the name and crown plates with their limit of 100; the attacker list; the own
// summoned pet.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "client/stage/attributes/attribute_mirrors.h"
#include "client/stage/net/msg_reader.h"
#include "client/ui/wnd/wnd_handle.h"
#include "client/world/objects/sprite.h"

class CItems;
class CSpriteManager;
class CStage;
class StagePlaces;
struct PlaceableRecord;
struct PlayerLookRecord;
class CCharObject;

class ObjectsArea {
public:
    // What the objects area reads and does outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual CSpriteManager* Sprites() = 0;
        // The own character while it resolves (null: none) and its item container.
        virtual CSprite* OwnCharacter() = 0;
        virtual CItems& OwnItems() = 0;
        // The stage of the map entered (null: none) and its NPC position table.
        virtual const CStage* CurrentStage() = 0;
        virtual StagePlaces& Places() = 0;
        // The map objects of server ids: found or made, placed at a cell or a map point.
        virtual CSprite* GetOrCreatePlayerObject(uint32_t serverId, bool own) = 0;
        virtual CSprite* GetOrCreateObject(uint32_t serverId, int objectId) = 0;
        virtual void SetObjectCell(CSprite* object, int64_t x, int64_t y, bool inCells) = 0;
        // The depth view of the stage rebuilt (furniture came or went).
        virtual void RefreshStageObjects() = 0;
        // The player looked for by name (empty: none).
        virtual const std::string& WatchedPlayerName() = 0;
        // The windows attached to map objects in their head slots.
        virtual WndHandle GetObjectAttachedWnd(int slot, ObjectHandle object) = 0;
        virtual void DetachObjectWnd(int slot, ObjectHandle object) = 0;
        // The doll switches of the own character's settings: 0 shows every costume, 1 hides
        // other characters', 2 hides all; the head switch off hides the head layer.
        virtual int DollSwitch() = 0;
        virtual bool DollHeadSwitch() = 0;
    };

    explicit ObjectsArea(Context& context) : context_(context) {}

    // The message handlers (stage_messages.def, area Objects).
    void OnPlayerAppear(StageMessage message);
    void OnObjectStop(StageMessage message);
    void OnObjectMove(StageMessage message);
    void OnObjectLeave(StageMessage message);
    void OnNpcAppear(StageMessage message);
    void OnStaticObjectAppear(StageMessage message);
    void OnMaterialPointAppear(StageMessage message);
    void OnObjectAppear(StageMessage message);
    void OnObjectTurn(StageMessage message);
    void OnPetAppear(StageMessage message);
    void OnObjectRename(StageMessage message);
    void OnFurnitureAppear(StageMessage message);
    void OnFarmObjectAppear(StageMessage message);
    void OnObjectValues(StageMessage message);

    // The object's name (at most 32 bytes; a character's name plate takes it up when shown).
    static void SetObjectName(CSprite* object, std::string_view name);
    // A local copy of a character for scripts: its handle (0 when it cannot be made).
    ObjectHandle CloneCharacter(CSprite* character);
    // A placeable object from its record (messages 14, 15, 323, 349 with hidden 0; the house
    // appear message with 1); null when the object cannot be made or is no static object.
    CSprite* SpawnStaticObject(const PlaceableRecord& record, bool hidden);
    // A character turned into an NPC dressed as a player from the look record of its appear
    // message: NPC class code, the five look bytes, the crown, an item container of 15 empty
    // slots holding the eight look slots' items and those of slots 13 and 14.
    void SetupNpcObject(CCharObject& character, const PlayerLookRecord& look);
    // The worn look (paper doll) of a character rebuilt from its look-state word, transformation,
    // worn items and costumes (the own character's from the own containers) and the doll
    // switches; then its crown display refreshed.
    void RebuildCharLook(CSprite* character);
    // RebuildCharLook for every other player character, the own player object and the NPCs
    // dressed as players (NPC ids 6269 and 6270), after a doll switch changed.
    void RebuildDollLooks();
    // The four status-effect scripts of a character, each running while its state holds and
    // stopped when it ends; for the own character its item and quick-command windows, for the
    // own summoned pet its window, for player characters their name plate (ShowCharInfo).
    void RefreshCharacter(CSprite* character);
    // The pet information window's star icons from the summoned pet's star value (window side).
    void UpdatePetInfoIcons();

    // Name plates and crown plates: the plate map holds at most 100 other characters.
    static constexpr size_t kMaxPlates = 100;
    void UpdateCrownIcon(bool show);
    void RefreshCrown(CSprite* character, bool show, int value);
    void UpdateCrownInfo(CSprite* character, bool show);
    void ShowAllInfo(bool show);
    void NoEqCrown(bool show);
    void RefreshObjectInfo();
    // The other players in view of a guild (a non-empty name) lose its name and guild value, and
    // their plates are refreshed (ShowCharInfo).
    void ClearGuildNameOfPlayers(const char* guildName);
    // Whether crown plates show: neither "NoEqCrown" nor "NoEqCrownTemp" is on.
    static bool CrownsShown();
    // Whether the character carries no plates (flags 0x100100, or flag 0x40 of its second word)
    // and whether the own side sees it.
    bool IsPlateHidden(CSprite* character) const;
    bool IsSeenByOwnSide(CSprite* character);
    // Vertical offsets of the plate windows.
    int GetHeadOffset(CSprite* character);
    int GetNamePlateHeight();
    int GetCrownBaseOffset(CSprite* character);
    int GetCrownOffset(CSprite* character, bool own);
    // The character (server) id to the object that carries its name plate.
    const std::map<uint32_t, ObjectHandle>& PlateMap() const { return plateMap_; }
    // Set when the own crown plate is switched off.
    void SetOwnCrownPlateOff(bool off) { ownCrownPlateOff_ = off; }

    // The players kept by the appear and leave handlers, in the order they appeared.
    const std::vector<uint32_t>& Companions() const { return companions_; }
    // The player list, the plate map and the attacker list forget the objects of the old map.
    void ForgetViewObjects();

    // The attacker list: at most 51 handles, the oldest first; the script natives take from it.
    static constexpr size_t kMaxAttackers = 51;
    void RememberAttacker(ObjectHandle attacker);
    ObjectHandle PopLiveTarget();
    std::deque<ObjectHandle>& Attackers() { return attackers_; }

    // The own summoned pet (message 80): its container and slot as given, and its id.
    struct SummonedPet {
        uint32_t container = 0, slot = 0, id = 0;
    };
    const SummonedPet& OwnPet() const { return summonedPet_; }
    SummonedPet& OwnPet() { return summonedPet_; }
    // The own summoned pet's values as the attribute stream and the pet data mirror them.
    PetMirror& OwnPetMirror() { return petMirror_; }

private:
    Context& context_;
    std::vector<uint32_t> companions_;
    std::deque<ObjectHandle> attackers_;
    std::map<uint32_t, ObjectHandle> plateMap_;
    bool ownCrownPlateOff_ = false;
    // The handle of the player looked for by name once it appeared.
    ObjectHandle foundPlayer_ = 0;
    SummonedPet summonedPet_;
    PetMirror petMirror_;
};
