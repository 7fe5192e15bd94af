// The house furniture store: the placed furniture of the house being looked at (by the object
// key of each piece), the pieces taken down under the pending keys -1 to -101, the house size and
// the origin of its room grid, the pet and monster-generator slots, the pet radio setting and one
// page of vote notes. Held by the stage proc's social set. The room geometry and the placement
// rules that read the size and origin are in house_grid.cpp.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "client/stage/house/house_records.h"

struct ItemDefine;

// One page of vote notes: the page number (1 to 1000), the total number of notes, the count on
// this page and at most 30 notes.
class CHouseVoteNotes {
public:
    static constexpr int kMaxPage = 1000;
    // Refused (false, nothing changed) unless the page is 1 to 1000. Otherwise the page, total
    // and count are stored, every note is zeroed, and the first `count` notes given (at most 30)
    // are copied with the sender's name cut to whole characters within 32 bytes and the text
    // within 256.
    bool SetPage(int page, uint32_t total, int count, const HouseVoteNote* notes);
    // The note of an index (taken as a byte) below 30, else null.
    const HouseVoteNote* GetNote(int index) const;
    int Page() const { return page_; }
    uint32_t Total() const { return total_; }
    int Count() const { return count_; }

private:
    uint16_t page_ = 1;
    uint32_t total_ = 0;
    uint8_t count_ = 0;
    std::array<HouseVoteNote, kHouseVoteNotesPerPage> notes_{};
};

class CHouseFurniture {
public:
    static constexpr int kPendingKeys = 101;
    static constexpr int kMaxSlots = 10;
    static constexpr int kRadioValues = 10;
    // Updates between a pet radio change and its request.
    static constexpr int kRadioDelay = 100;

    // ---- placed pieces (by object key; an absent key changes nothing and reads as 0/null) ----
    // A key keeps its first record (an insert over it changes nothing).
    void Insert(uint32_t key, const HouseFurnitureRecord& record) { placed_.emplace(key, record); }
    // Overwrites the record of a placed key; nothing when the key is absent.
    void Update(uint32_t key, const HouseFurnitureRecord& record);
    const HouseFurnitureRecord* Find(uint32_t key) const;
    bool Contains(uint32_t key) const { return placed_.count(key) != 0; }
    void Remove(uint32_t key) { placed_.erase(key); }
    std::vector<uint32_t> GetObjectKeys() const;
    uint8_t GetRotation(uint32_t key) const;
    uint8_t GetFlip(uint32_t key) const;
    void SetRotation(uint32_t key, uint8_t rotation);
    void SetFlip(uint32_t key, uint8_t flip);
    void SetPosition(uint32_t key, int x, int y);
    // The serial of the selected key's record, 0 when that key is not placed.
    uint64_t GetSelectedSerial() const;
    // Whether a placed record has the serial (and, unless itemId is 0, that item).
    bool IsItemPlaced(uint32_t serialLow, uint32_t serialHigh, uint32_t itemId) const;
    // The key of the first placed record (ascending keys) with this serial, else 0.
    uint32_t FindKeyBySerial(uint64_t serial) const;
    // The key of the first placed record at exactly (x, y) whose furniture has the placement
    // kind; records without Item or Furniture record are skipped; else 0.
    uint32_t FindKeyAt(int x, int y, int decorate) const;
    // The Item record of the first placed piece of the placement kind, else null.
    const ItemDefine* FindPlacedByDecorate(int decorate) const;
    // The bonus plus the furniture's score over the placed pieces, the two default base items
    // and pieces without Item or Furniture record left out.
    int GetScore() const;
    // How many of the 14 furniture categories the placed pieces cover (the base items left out).
    int CountCategories() const;

    // ---- pending pieces (keys -1 down to -101; a full map drops silently) ----
    // The placed record of the key copied under the first free pending key, its flip cleared.
    void StashCopy(uint32_t key);
    // A taken-down record kept under the first free pending key, its flip cleared (false: full).
    bool AddPending(const HouseFurnitureRecord& record);
    void AddPendingDefaultRoom();
    void AddPendingDefaultType9();
    // Drops the first pending record (keys ascending) of the serial; a zero serial matches only
    // the default room with decorate 10 and the default kind-9 piece with decorate 9.
    bool RemovePending(uint64_t serial, int decorate);
    const HouseFurnitureRecord* FindPending(int key) const;
    const HouseFurnitureRecord* FindPendingBySerial(uint64_t serial) const;
    bool HasPendingDefaultRoom() const;
    bool HasPendingDefaultType9() const;
    // Whether a pending piece has the category, or one of the group's categories (31: 301,
    // 32: 302, 61: 605 or 603, 62: 604 or 602, 63: 601 or 606, 64: 607).
    bool HasPendingOfCategory(int category) const;
    // The pending count, less one while the default room is pending (it needs no bag slot).
    int GetPendingReturnCount() const;
    void ClearPending() { pending_.clear(); }
    size_t PendingCount() const { return pending_.size(); }

    // ---- house values ----
    // Slot counts above ten are refused (false, nothing changed). The pet slot message's value
    // is the server's pet radio setting.
    bool SetPetSlotCount(int count);
    bool SetMobGenSlotCount(int count);
    bool SetPetSlots(int count, uint32_t value);
    bool SetMobGenSlots(int count) { return SetMobGenSlotCount(count); }
    // The pet radio: ten 2-bit values (1 to 10). A change starts a countdown of 100 updates
    // unless one runs; the update that finds it at 0 sends the bits.
    int GetPetRadio(int n) const;
    void SetPetRadio(int n, int value);
    void SeedPetRadio(uint32_t bits);
    void TickPetRadio(const std::function<void(uint32_t bits)>& send);
    uint32_t PetRadioBits() const { return radioBits_; }
    int RadioCountdown() const { return radioCountdown_; }

    // The vote notes of the page shown; the note of an index (null from 30 or past the count).
    CHouseVoteNotes voteNotes;
    void SetVoteNotes(std::span<const HouseVoteNote> notes);
    const HouseVoteNote* GetNote(int index) const;

    // Every record of both maps dropped (the stage proc's end).
    void Clear();

    // ---- the room grid (house_grid.cpp) ----
    // Whether (x, y) lies in region 1 (left wall), 2 (right wall) or 3 (floor) of the cell at the
    // origin; callers subtract a cell's offset first.
    bool InRegion(int x, int y, int region) const;
    bool InLeftWallArea(int x, int y) const;
    // True when the point is on a right wall (the piece is drawn mirrored).
    bool TestWallSide(int x, int y) const;
    // Wall pieces (decorate 1, 2) to the slot of their wall segment, floor pieces (4) to their
    // room's centre; false and nothing changed without a slot.
    bool SnapPosition(int decorate, int* x, int* y, int* flip) const;
    // Whether the item may stand at (x, y) by its furniture's placement kind.
    bool CanPlace(uint32_t itemId, int x, int y) const;
    bool InAnyWallEntry(int x, int y) const;
    bool InWallAllCorners(int w, int d, int x, int y) const;
    bool InAnyRegion(int x, int y) const;
    bool FitsFloorMask(int w, int h, int x, int y) const;
    // Whether house-map objects of the group are hidden at this size.
    bool IsGroupHidden(uint8_t group) const;
    // The cursor's shape while a piece is dragged (decorate 6 tests its footprint on the current
    // stage's cells).
    int cursorShapeId = 0;
    bool cursorMirrored = false;

    bool editing = false;
    uint32_t selectedKey = 0;
    uint8_t houseSize = 0;
    int originX = 0, originY = 0;
    uint8_t petSlots = 0, mobGenSlots = 0;
    uint32_t petSlotValue = 0;

private:
    // The first free pending key (from -1 down), 0 when all are taken.
    int FreePendingKey() const;

    std::map<uint32_t, HouseFurnitureRecord> placed_;
    std::map<int, HouseFurnitureRecord> pending_;
    uint32_t radioBits_ = 0;
    int radioCountdown_ = -1;
};

// The room grid's data: per house size (0 to 6) the floor cells with their room centres, the
// junction cells and the wall segments with their snaps.
struct HousePoint {
    int x, y;
};
struct HouseWallSnap {
    HousePoint segment;
    int region;  // 1 left, 2 right
    HousePoint snap;
    int flip;
};
struct HouseLayout {
    std::span<const HousePoint> floorCells;
    std::span<const HousePoint> roomCentres;
    std::span<const HousePoint> junctionCells;
};
// Sizes 1 to 6 are themselves; any other is 0.
int HouseSizeIndex(int size);
// The number of pieces a house of the size holds (sizes 0 to 6; 0 for any other).
int HouseFurnitureLimitOfSize(int size);
HouseLayout GetHouseLayout(int size);
std::span<const HouseWallSnap> GetWallSnapTable(int size);
// The OBJECT whose "wait" frame is the floor mask of decorate 5.
constexpr uint32_t kHouseFloorMaskObject = 62009;
