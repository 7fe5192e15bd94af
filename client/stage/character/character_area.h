// The character area of the game world: the own character as message 2 brings it (its map
// object, id, body, name, action state, second-password byte and the doll switches of the
// settings), its later data, stats and achievement blocks (28, 66, 341), the summoned pet's
// data (101, 102), the quick-command table (91), the emote list (92) and the own item list (26).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "client/stage/attributes/attribute_mirrors.h"
#include "client/stage/net/msg_reader.h"
#include "client/ui/wnd/wnd_bound_value.h"
#include "client/world/links/world_links.h"
#include "client/world/objects/sprite.h"

class CItem;
class CItems;
class CSprite;
class CSpriteManager;
class CWndManagerEx;
class EventsArea;
class IProgressionRecords;
struct SelfStatBlock;
struct SelfResistance;
struct SelfSkillEntry;
class CPlayerData;
class ISocialRecords;
struct DragRecord;
class CWndBase;
struct StorageOpenRecord;

class CharacterArea {
public:
    // What the character area reads and does outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual CSpriteManager* Sprites() = 0;
        // The own character while it resolves (null: none); the sprite manager's main player and
        // the proc's own character set to a new one.
        virtual CSprite* OwnCharacter() = 0;
        virtual void SetOwnCharacter(CSprite* own) = 0;
        virtual CSprite* GetOrCreatePlayerObject(uint32_t serverId, bool own) = 0;
        virtual void SetObjectCell(CSprite* object, int64_t x, int64_t y, bool inCells) = 0;
        // The own containers: all four emptied at their sizes, the items container.
        virtual void ResetOwnContainers() = 0;
        virtual CItems& OwnItems() = 0;
        // A character's worn look rebuilt (the objects area).
        virtual void RebuildCharLook(CSprite* character) = 0;
        virtual void OnCharacterDead(CSprite* killer) = 0;
        // A part of the world entry arrived (bit 0 the own character, bit 1 the item list).
        virtual void EntryPartArrived(uint32_t bit) = 0;
        virtual bool UpdateCamera() = 0;
        // The area music chosen again (it keeps playing when it is the same).
        virtual void PlayAreaMusic() = 0;
        // The character slot entered (0 to 2), whose name the window title shows.
        virtual int EnteredSlot() = 0;
        virtual CWndManagerEx* Windows() = 0;
        // The own character's mirror (the attributes area) and the lists the event stream keeps
        // (the skill list and its mirror, the recipe bits, the return stage and the recorded
        // position), which the full messages rewrite.
        virtual OwnMirror& Mirror() = 0;
        virtual EventsArea& EventLists() = 0;
        virtual IProgressionRecords& Progression() = 0;
        // The summoned pet: its id, mirror and item; its container and slot forgotten.
        virtual uint32_t SummonedPetId() = 0;
        virtual PetMirror& PetValues() = 0;
        virtual CItem* GetActivePetItem() = 0;
        virtual void ClearSummonedPetSlot() = 0;
        virtual void UpdateCrownIcon(bool show) = 0;
        virtual void RequestRefresh(uint32_t bits) = 0;
        // The own containers by kind (1 the items, 2 and 3 the bank; null for another kind).
        virtual CItems* GetContainer(int kind) = 0;
        // The player looked for by name (empty: none).
        virtual std::string& WatchedName() = 0;
        virtual void UpdateBankMoneyMirror() = 0;
        // The own money's mirror, which the bag's money display follows.
        virtual void UpdateMoneyMirror() = 0;
        // The second-password gate of an action (1: go on).
        virtual int CheckSafeVerify(int actionKind) = 0;
        // A placed furniture item's object deleted and the stage refreshed.
        virtual void RemovePlacedFurniture(const CItem* item) = 0;
        // The rented bag: whether it is active, and its 60-tick refresh started unless it runs.
        virtual bool IsBagRented() = 0;
        virtual void StartBagRentTimer() = 0;
        virtual void UpdatePetInfoIcons() = 0;
        // The stall setup read again for the own character (the server number and its name).
        virtual void ReloadStallList() = 0;
        // The social records (the salon's preview).
        virtual ISocialRecords& Social() = 0;
        // The item-use confirmations: the party list, the pending cursor action's mode, the bag
        // slot of the item waiting for a target, the mouse position, and an own item's use sent.
        virtual std::span<const StagePartyMember> PartyMembers() = 0;
        virtual int CursorMode() = 0;
        virtual void SetCursorMode(int mode) = 0;
        virtual int PendingItemSlot() = 0;
        virtual void MousePosition(int* x, int* y) = 0;
        virtual bool SendUseItem(int slot) = 0;
    };

    // The own character's combat values as the full messages bring them (the stat block's
    // fields and the four resistances' base and current values).
    struct OwnStats {
        std::array<uint32_t, 4> hpMp{};  // HP, maximum HP, MP, maximum MP
        uint16_t attribute4 = 0, keptValue = 0;
        // Stats 1 to 9: current and base (stat 1 also its second base).
        std::array<uint32_t, 9> current{}, base{};
        uint32_t stat1Base2 = 0;
        std::array<uint16_t, 4> resistanceBase{}, resistanceCurrent{};
    };

    // The own character's facts as message 2 gave them.
    struct OwnFacts {
        uint32_t id = 0;
        uint8_t body = 0;
        char name[33] = {};
        // Its action state and the side whose battle tune is the own.
        uint8_t actionState = 0;
        // Its second-password byte.
        uint8_t secondPasswordSet = 0;
    };

    explicit CharacterArea(Context& context) : context_(context) {}
    // The pet cost binding is revoked: no window shows the value after the area.
    ~CharacterArea();
    CharacterArea(const CharacterArea&) = delete;
    CharacterArea& operator=(const CharacterArea&) = delete;

    // The message handlers (stage_messages.def, area Character).
    void OnSelfAppear(StageMessage message);
    void OnItemsAdd(StageMessage message);
    void OnSelfData(StageMessage message);
    void OnSelfStats(StageMessage message);
    void OnSelfDataBlocks(StageMessage message);
    void OnPetData(StageMessage message);
    void OnPetResurrect(StageMessage message);
    void OnQuickCommandData(StageMessage message);
    void OnEmotionList(StageMessage message);
    void OnItemsChange(StageMessage message);
    void OnStorageOpen(StageMessage message);
    void OnStorageOpenVerified(StageMessage message);
    void OnEquipView(StageMessage message);
    // An item stored into or about to leave an own container: the watched name of item 1926, the
    // item's chat line, the bank bags' windows and lines.
    void OnItemStored(const CItem& item);
    void OnItemRemoved(const CItem& item);
    // The bank opened (the item window first when it is closed); verified after the second
    // password.
    void OpenBankVerified();
    // Whether the bag rent's timer of 60 ticks is to be started or runs.
    bool rentTimerPending = false;
    // Another player's equipment as the equipment view shows it.
    static constexpr int kEquipViewSlots = 250;
    CItems& EquipView();

    // What the full messages keep of the own character beside its object (its player data keeps
    // the two data blocks): the stat block, the value kept twice, the player bytes, the 64-bit
    // value, the stage kind (500: a house map), the global map flag and the kept value of
    // message 341.
    OwnStats stats;
    uint32_t keptValue = 0, keptValue2 = 0;
    uint8_t playerByte = 0, playerByte2 = 0;
    uint64_t value64 = 0;
    uint32_t stageKind = 0;
    uint8_t globalMapFlag = 0;
    uint32_t blocksValue = 0;
    // The count of skill entries in use, and the mirrored ids and second values (the values are
    // the event area's skill mirror).
    int skillCount = 0;
    std::array<uint16_t, 9> skillIds{};
    std::array<uint32_t, 9> skillValues2{};
    // The pet cost that the pet resurrection window's number shows, live (message 102 binds it).
    uint32_t petCost = 0;
    // Set by the quick-command table; the quick-command window takes it.
    bool quickCommandsChanged = false;
    // The quick-command pages (4 pages of 12 entries), which message 91 fills and the quick bars,
    // the pad and the auto-play read: kind 0 empty, 1 magic, 2 item by id, 3 generic command,
    // 4 item by serial (the serial's low and high words).
    struct QuickCommandEntry {
        uint8_t kind = 0;
        uint32_t first = 0, second = 0;
    };
    static constexpr int kQuickCommandPages = 4, kQuickCommandsPerPage = 12;
    static constexpr uint8_t kQuickItemBySerial = 4;
    using QuickCommandPages = std::array<std::array<QuickCommandEntry, kQuickCommandsPerPage>, kQuickCommandPages>;
    QuickCommandPages& QuickCommands() { return quickCommands_; }
    // An entry's kind and first value, or an item by its serial; with notify the page's slots are
    // filled anew and the entry is sent (out-id 68). False for a page or index out of range.
    bool SetQuickCommand(int page, int index, int kind, uint32_t value, bool notify);
    bool SetQuickCommandItem(int page, int index, uint32_t serialLow, uint32_t serialHigh, bool notify);
    bool SendQuickKey(int page, int index);
    // The kind and first value at (page, index); false out of range.
    bool QuickCommandAt(int page, int index, int* kind, uint32_t* value) const;

    // The salon (salon_collection.cpp): the page of an item id (1 to 9, 0 for none) and the salon
    // window of pages 6 to 9; the item id the salon window previews (the kind of the Lua global
    // WND_SALON_TYPE; 0 while the window is closed); game.initsalonwnd: the page of a salon kind
    // (1 to 4) in the salon window, from the own character's looks (its item keeper disabled;
    // page 1 the height as "%02d/03", pages 2 to 4 their choice lists with the own hair style,
    // hair colour or colour chosen).
    static int GetSalonPage(int itemId);
    void OpenSalonWnd(int itemId);
    int GetSalonWndObject();
    void InitSalonWndPage(unsigned window, int kind);
    // The collection book's grades and sub kinds; game.cltndrop: a bag item (a drag of kind 1
    // from bag slots 20 to 169) dropped on a slot of the collection book becomes the book's
    // pending item when the book takes it, else a line says why not.
    static int GradeByLevel(int level);
    static int GradeByDollFlags(uint32_t flags);
    static int CollectionSubKind(int kind, int sub);
    void DropItemOnCollection(const DragRecord& record, unsigned targetWindow);

    // The item-use confirmations (item_confirmations.cpp): a buff item (use kind 0 on the own
    // character, 4 on the summoned pet) asks in box 12960 when its magic would replace a state of
    // the target (true: the box opened; the robot's setting 1038 lets one use through without
    // it); the state id the item's magic chain (at most five magics) would replace, 0 for none;
    // the boxes of the salon items (12174, texts 2122 and 2123) and the answers of their buttons;
    // a stall licence used at once or asked for in window 2957 while the licence slot holds one;
    // game.useitemonpartner: while an item waits for a target (cursor mode 23), the confirmation
    // window 24200 of using it on party member 0 to 4 (its record keeps the item's slot and the
    // member's character id).
    bool ConfirmBuffOverride(int slot, CSprite* target, int itemId, int kind);
    int FindOverriddenState(ObjectHandle target, int itemId);
    void ShowBuffOverrideBox(int slot, int itemId, int stateId);
    void ShowItemConfirmBox(int value);
    void ShowSalonConfirmBox(int value);
    void OnNetCommandConfirm(CWndBase* button);
    void OnUseItemConfirm(CWndBase* button);
    void OpenStallLicencePrompt(int slot);
    void OpenPartnerItemConfirm(int memberIndex);
    // Kept over a map change: the achievement done list (one byte an entry) and the crown seen
    // set, restored by the next message 2.
    std::vector<uint8_t> savedDoneTable;
    std::optional<std::array<uint8_t, 128>> savedCrownBlock;
    // The map change keeps both of the own character.
    void SaveOverMapChange();

    const OwnFacts& Own() const { return own_; }
    OwnFacts& Own() { return own_; }
    // The doll switches (message 2 takes them from the Lua settings "DollEffect" and
    // "ShowNoHeadEQ"): 0 shows every costume, 1 hides other characters', 2 hides all; the head
    // switch off hides the head layer.
    int DollSwitch() const { return dollSwitch_; }
    bool DollHeadSwitch() const { return dollHeadSwitch_; }
    void SetDollSwitch(int value) { dollSwitch_ = value; }
    void SetDollHeadSwitch(bool on) { dollHeadSwitch_ = on; }

private:
    // Messages 78 and 89: the bank emptied (modes 1 and 2) and the records added; whether the
    // mode opens the bank.
    bool FillBank(const StorageOpenRecord& m);
    void OpenBank(int verified);
    // The watched name from item 1926's inscription when it differs from the own name.
    void WatchInscription(const CItem& item);
    // The stat and resistance blocks into the kept values and the mirror's stat positions.
    void TakeStats(const SelfStatBlock& block, const SelfResistance* resist);
    // The mirrors of HP, MP, attribute 4 (a maximum of 0 mirrored as 1), attributes 6 and 7.
    void MirrorStats(uint32_t attribute6, uint32_t attribute7);
    // The skill list and its mirror from the head of a player data block; the character's
    // life-skill entries 0 to 8 (kind, the level from the id field, active while in use).
    void TakeSkills(const SelfSkillEntry* entries, CPlayerData* data);

    Context& context_;
    OwnFacts own_;
    std::unique_ptr<CItems> equipView_;
    int dollSwitch_ = 0;
    bool dollHeadSwitch_ = true;
    // The record the pet cost's script reference names (issued on the first message 102).
    WndBoundNumber petCostBinding_ = WndBoundNumber::Of(&petCost);
    uint32_t petCostToken_ = 0;
    QuickCommandPages quickCommands_{};
};

// The collection book's category of an item kind (0 to 7, -1 for none).
int GetCollectionCategory(int kind);
// An item with an expiry text whose time (seconds of the wall clock) has come.
bool IsItemExpired(const CItem* item);
