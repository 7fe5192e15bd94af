// Intrusive object lists (update, draw, pickable, character) and the grid of rooms over the map
// that the sprite manager asks each frame for the rooms around the own character.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class CRoom;

constexpr int kRoomsAroundMax = 25;

// The four lists a cell can be in, as the bits of its list mask.
enum RoomListBit : int32_t {
    kRoomListUpdate = 1,
    kRoomListDraw = 2,
    kRoomList4 = 4,
    kRoomListChar = 8,
};

// One member of a room's lists: every map object is one (the second base of CSprite).
class CRoomCell {
public:
    struct Links {
        CRoomCell* prev = nullptr;
        CRoomCell* next = nullptr;
    };

    CRoomCell() = default;
    CRoomCell(const CRoomCell&) = delete;
    CRoomCell& operator=(const CRoomCell&) = delete;
    virtual ~CRoomCell();

    // Leaves all four lists of its room and forgets its grid position.
    void LeaveRoom();

    CRoom* room = nullptr;
    Links drawLinks, updateLinks, list4Links, charLinks;
    int32_t listMask = 0;
    int32_t positionKey = -1;  // row | column << 16
    int32_t windowFirstColumn = -1, windowFirstRow = -1, windowLastColumn = -1, windowLastRow = -1;
    int32_t roomsInWindowCount = 0;
    CRoom* roomsInWindow[kRoomsAroundMax] = {};
};

// An owner of the four lists; the sprite manager is one, and so is every room of the grid.
class CRoom {
public:
    CRoom() = default;
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;
    virtual ~CRoom();

    void AddUpdate(CRoomCell* cell);
    void AddDraw(CRoomCell* cell);
    void AddList4(CRoomCell* cell);
    void AddChar(CRoomCell* cell);
    void RemoveUpdate(CRoomCell* cell);
    void RemoveDraw(CRoomCell* cell);
    void RemoveList4(CRoomCell* cell);
    void RemoveChar(CRoomCell* cell);

    struct List {
        CRoomCell* head = nullptr;
        CRoomCell* tail = nullptr;
    };
    List updateList, drawList, list4, charList;
    int32_t column = -1, row = -1;
};

// Walks a list: for (CRoomCell* c = room.drawList.head; c; c = c->drawLinks.next).

class CRoomManager {
public:
    CRoomManager() = default;
    CRoomManager(const CRoomManager&) = delete;
    CRoomManager& operator=(const CRoomManager&) = delete;
    virtual ~CRoomManager() = default;

    // All sizes in cells. Replaces the rooms; non-positive room sizes leave no rooms.
    void Resize(int mapWidth, int mapHeight, int roomWidth, int roomHeight, int viewWidth, int viewHeight);
    // The rooms around a cell position, row by row, into the result array; returns their number
    // (at most 25; more would be traced and dropped).
    int GetRoomsAround(int x, int y);

    CRoom* GetRoom(int column, int row) const;
    const std::vector<CRoom*>& AllRooms() const { return flat_; }
    CRoom* const* Result() const { return result_; }

    int32_t mapWidth = 0, mapHeight = 0;
    int32_t roomWidth = 0, roomHeight = 0;
    int32_t viewHalfWidth = 0, viewHalfHeight = 0;
    int32_t roomColumns = 0, roomRows = 0;

private:
    std::vector<std::unique_ptr<CRoom[]>> rows_;
    std::vector<CRoom*> flat_;
    CRoom* result_[kRoomsAroundMax] = {};
};

// The one room manager of the program.
CRoomManager& RoomManager();
