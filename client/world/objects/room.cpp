// Intrusive object lists and the room grid.
#include "client/world/objects/room.h"

#include <algorithm>

#include "engine/util/client_utils.h"

namespace {

using Links = CRoomCell::Links;

// One list of a room: the owner's head and tail, the cell's link pair and its mask bit.
struct ListKind {
    // Member pointers let one Append and one Unlink serve all four lists.
    CRoom::List CRoom::*list;
    Links CRoomCell::*links;
    int32_t bit;
};
constexpr ListKind kUpdate{&CRoom::updateList, &CRoomCell::updateLinks, kRoomListUpdate};
constexpr ListKind kDraw{&CRoom::drawList, &CRoomCell::drawLinks, kRoomListDraw};
constexpr ListKind kList4{&CRoom::list4, &CRoomCell::list4Links, kRoomList4};
constexpr ListKind kChar{&CRoom::charList, &CRoomCell::charLinks, kRoomListChar};
// LeaveRoom and the room's destructor walk this table, so a new list must be added here or its
// cells keep links into a room that is gone.
constexpr ListKind kAllLists[] = {kUpdate, kDraw, kList4, kChar};

// Adds at the tail, which keeps the list in order of insertion. A cell has a single room pointer
// for all its lists, so it must leave its old room before it is added to another.
void Append(CRoom& room, const ListKind& k, CRoomCell* cell) {
    if (!cell || (cell->listMask & k.bit)) return;  // already in this list
    CRoom::List& l = room.*k.list;
    Links& c = cell->*k.links;
    c.prev = l.tail;
    c.next = nullptr;
    if (l.tail)
        (l.tail->*k.links).next = cell;
    else
        l.head = cell;
    l.tail = cell;
    cell->listMask |= k.bit;
    cell->room = &room;
}

// Does nothing to the list when the cell is not in it: its links are null and it is neither head
// nor tail. The cell's room pointer stays set, even after its last list; LeaveRoom is what clears
// it.
void Unlink(CRoom& room, const ListKind& k, CRoomCell* cell) {
    if (!cell) return;
    CRoom::List& l = room.*k.list;
    Links& c = cell->*k.links;
    if (c.prev)
        (c.prev->*k.links).next = c.next;
    else if (l.head == cell)
        l.head = c.next;
    if (c.next)
        (c.next->*k.links).prev = c.prev;
    else if (l.tail == cell)
        l.tail = c.prev;
    // Null links are what make a second Unlink of the same cell harmless.
    c = Links{};
    cell->listMask &= ~k.bit;
}

}  // namespace

// The lists hold raw pointers to the cell, so it must be out of them before its memory goes.
CRoomCell::~CRoomCell() { LeaveRoom(); }

void CRoomCell::LeaveRoom() {
    if (!room) return;
    CRoom& r = *room;
    for (const ListKind& k : kAllLists) Unlink(r, k, this);
    room = nullptr;
    positionKey = -1;
    windowFirstColumn = windowFirstRow = windowLastColumn = windowLastRow = -1;
}

CRoom::~CRoom() {
    // The cells outlive the room: they leave its lists with clean links.
    for (const ListKind& k : kAllLists)
        for (CRoomCell* c = (this->*k.list).head; c;) {
            // Read before the links are reset, or the walk would end at the first cell.
            CRoomCell* next = (c->*k.links).next;
            c->*k.links = Links{};
            c->listMask &= ~k.bit;
            c->room = nullptr;
            c = next;
        }
}

void CRoom::AddUpdate(CRoomCell* cell) { Append(*this, kUpdate, cell); }
void CRoom::AddDraw(CRoomCell* cell) { Append(*this, kDraw, cell); }
void CRoom::AddList4(CRoomCell* cell) { Append(*this, kList4, cell); }
void CRoom::AddChar(CRoomCell* cell) { Append(*this, kChar, cell); }
void CRoom::RemoveUpdate(CRoomCell* cell) { Unlink(*this, kUpdate, cell); }
void CRoom::RemoveDraw(CRoomCell* cell) { Unlink(*this, kDraw, cell); }
void CRoom::RemoveList4(CRoomCell* cell) { Unlink(*this, kList4, cell); }
void CRoom::RemoveChar(CRoomCell* cell) { Unlink(*this, kChar, cell); }

void CRoomManager::Resize(int mapW, int mapH, int roomW, int roomH, int viewW, int viewH) {
    // Destroying the old rooms detaches their cells, which then belong to no room until they are
    // added again. The flat list and the result buffer point into these rooms, so they are emptied
    // too.
    rows_.clear();
    flat_.clear();
    std::fill(std::begin(result_), std::end(result_), nullptr);
    mapWidth = std::max(mapW, 0), mapHeight = std::max(mapH, 0);
    roomWidth = roomW, roomHeight = roomH;
    // Rounds up, so a view 801 wide gives 401; the 64-bit sum cannot overflow at the largest int.
    viewHalfWidth = static_cast<int32_t>((int64_t{viewW} + 1) / 2);
    viewHalfHeight = static_cast<int32_t>((int64_t{viewH} + 1) / 2);
    roomColumns = roomRows = 0;
    // Without a valid room size the grid stays empty, and GetRoom and GetRoomsAround find nothing.
    if (roomW <= 0 || roomH <= 0) return;
    // A partly filled last room counts: a map 1000 wide with rooms of 300 has 4 columns.
    roomColumns = (mapWidth + roomW - 1) / roomW;
    roomRows = (mapHeight + roomH - 1) / roomH;
    rows_.reserve(static_cast<size_t>(roomRows));
    flat_.reserve(static_cast<size_t>(roomColumns) * static_cast<size_t>(roomRows));
    for (int r = 0; r < roomRows; ++r) {
        // Each row is its own heap array, so the room addresses kept in flat_ stay valid.
        rows_.push_back(std::make_unique<CRoom[]>(static_cast<size_t>(roomColumns)));
        for (int c = 0; c < roomColumns; ++c) {
            CRoom& room = rows_.back()[static_cast<size_t>(c)];
            room.column = c, room.row = r;
            flat_.push_back(&room);
        }
    }
}

CRoom* CRoomManager::GetRoom(int column, int row) const {
    if (column < 0 || row < 0 || column >= roomColumns || row >= roomRows) return nullptr;
    return &rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

namespace {
// First and last room index along one axis (before clamping).
void AxisRange(int64_t p, int64_t half, int64_t size, int64_t mapSize, int64_t count, int64_t& first, int64_t& last) {
    // With half 400, rooms of 300 and a map of 2000 (7 rooms), p = 500 gives rooms 0 to 3. At p =
    // 1700 the view reaches the far edge, giving 4 to 6.
    if (p <= half) {
        first = 0;
        last = (p + half) / size;
    } else {
        first = (p - half) / size;
        last = p < mapSize - half ? (p + half) / size : count - 1;
    }
    // Far outside the map, first ends up above last and the caller's loops do not run: p = 3000 in
    // that example gives 8 and 6.
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, count - 1);
}
}  // namespace

// Fills the shared result_ buffer row by row and returns how many entries are valid. The next call
// overwrites them, and Resize clears them.
int CRoomManager::GetRoomsAround(int x, int y) {
    if (roomColumns <= 0 || roomRows <= 0) return 0;
    int64_t c0, c1, r0, r1;
    AxisRange(x, viewHalfWidth, roomWidth, mapWidth, roomColumns, c0, c1);
    AxisRange(y, viewHalfHeight, roomHeight, mapHeight, roomRows, r0, r1);
    int n = 0;
    for (int64_t r = r0; r <= r1; ++r)
        for (int64_t c = c0; c <= c1; ++c) {
            // The buffer is full, so the remaining rooms are left out and the event is traced.
            if (n == kRoomsAroundMax) {
                TraceRecord("RoomsAroundFull", nullptr, x);
                return n;
            }
            result_[n++] = &rows_[static_cast<size_t>(r)][static_cast<size_t>(c)];
        }
    return n;
}

CRoomManager& RoomManager() {
    static CRoomManager manager;
    return manager;
}
