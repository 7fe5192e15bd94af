// Object lists and the room grid: the grid's sizes and ranges, list edge cases, and a model test
// of random list operations against std::list.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <random>
#include <vector>

#include "client/world/objects/room.h"

namespace {

// Map, room and view sizes and the position are in cells. The four expected bounds are room
// indices, and both ends are included.
struct GridCase {
    int mapW, mapH, roomW, roomH, viewW, viewH;
    int x, y;
    int firstColumn, lastColumn, firstRow, lastRow;
};

TEST(RoomGrid, SizesAndCoveredCells) {
    CRoomManager m;
    // The division rounds up so that partial rooms at the edge still exist: 45 / 20 gives 3
    // columns and 30 / 20 gives 2 rows.
    m.Resize(45, 30, 20, 20, 80, 80);
    EXPECT_EQ(m.roomColumns, 3);
    EXPECT_EQ(m.roomRows, 2);
    ASSERT_EQ(m.AllRooms().size(), 6u);
    // Room column 2 covers cells 40..44: cells 40 and 44 are in it, 39 is not.
    EXPECT_EQ(40 / m.roomWidth, 2);
    EXPECT_EQ(44 / m.roomWidth, 2);
    EXPECT_EQ(39 / m.roomWidth, 1);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            CRoom* room = m.GetRoom(c, r);
            ASSERT_NE(room, nullptr);
            EXPECT_EQ(room->column, c);
            EXPECT_EQ(room->row, r);
            // The flat list is row by row, so with 3 columns room (1, 1) is at index 1 * 3 + 1 =
            // 4.
            EXPECT_EQ(m.AllRooms()[static_cast<size_t>(r * 3 + c)], room);
        }
    EXPECT_EQ(m.GetRoom(3, 0), nullptr);
    EXPECT_EQ(m.GetRoom(0, -1), nullptr);
}

TEST(RoomGrid, RoomsAroundAPosition) {
    // The range runs from (position - half view) / room size to (position + half view) / room
    // size, clamped to the grid. For x = 50 that is 10 / 20 = 0 to 90 / 20 = 4; for x = 190 it is
    // 150 / 20 = 7 to 230 / 20 = 11, clamped to 9.
    const GridCase cases[] = {
        // half view 40, rooms of 20, map 200 wide
        {200, 200, 20, 20, 80, 80, 10, 10, 0, 2, 0, 2},
        {200, 200, 20, 20, 80, 80, 50, 10, 0, 4, 0, 2},
        {200, 200, 20, 20, 80, 80, 100, 100, 3, 7, 3, 7},
        {200, 200, 20, 20, 80, 80, 190, 190, 7, 9, 7, 9},
        // map 45 wide: column 3 clamped to the last one
        {45, 30, 20, 20, 80, 80, 30, 10, 0, 2, 0, 1},
        // character selection sizes
        {100, 100, 18, 16, 72, 64, 50, 50, 0, 4, 1, 5},
    };
    for (const GridCase& c : cases) {
        CRoomManager m;
        m.Resize(c.mapW, c.mapH, c.roomW, c.roomH, c.viewW, c.viewH);
        const int n = m.GetRoomsAround(c.x, c.y);
        const int columns = c.lastColumn - c.firstColumn + 1, rows = c.lastRow - c.firstRow + 1;
        ASSERT_EQ(n, columns * rows) << c.x << "," << c.y;
        // Results come row by row with the column running fastest, so i % columns and i / columns
        // recover the offsets from the first room.
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(m.Result()[i]->column, c.firstColumn + i % columns);
            EXPECT_EQ(m.Result()[i]->row, c.firstRow + i / columns);
        }
    }
}

TEST(RoomGrid, SmallRoomsStopAtTwentyFive) {
    CRoomManager m;
    // Rooms of 2 put 60 / 2 = 30 to 140 / 2 = 70 in range, 41 columns in each row. The limit is
    // reached within the first row, which is why every result has row 30.
    m.Resize(200, 200, 2, 2, 80, 80);
    EXPECT_EQ(m.GetRoomsAround(100, 100), kRoomsAroundMax);
    for (int i = 0; i < kRoomsAroundMax; ++i) EXPECT_EQ(m.Result()[i]->row, 30);
}

TEST(RoomGrid, ResizeReplacesRoomsAndEmptyGridGivesNone) {
    CRoomManager m;
    m.Resize(45, 30, 20, 20, 80, 80);
    // A room width of 0 must give an empty grid instead of a division by zero, and the six earlier
    // rooms must be gone.
    m.Resize(10, 10, 0, 20, 80, 80);
    EXPECT_EQ(m.AllRooms().size(), 0u);
    EXPECT_EQ(m.GetRoomsAround(5, 5), 0);
    EXPECT_EQ(&RoomManager(), &RoomManager());
}

// The id lets the model hold plain numbers, which stay valid after a cell is destroyed.
struct Cell : CRoomCell {
    int id = 0;
};

// Walks one list forwards and returns its ids, checking each prev pointer and the tail on the way.
// The two member pointers must name the same list, and the cast requires every linked cell to be a
// Cell.
std::vector<int> Ids(const CRoom& room, CRoomCell::Links CRoomCell::*links, CRoom::List CRoom::*list) {
    std::vector<int> ids;
    const CRoom::List& l = room.*list;
    const CRoomCell* last = nullptr;
    for (CRoomCell* c = l.head; c; c = (c->*links).next) {
        EXPECT_EQ((c->*links).prev, last);
        ids.push_back(static_cast<Cell*>(c)->id);
        last = c;
        // Damaged links could form a loop; the cap ends the walk so that the test fails instead of
        // hanging.
        if (ids.size() > 10000) break;
    }
    EXPECT_EQ(l.tail, last);
    return ids;
}

TEST(RoomLists, AppendToEmptyAndRemoveHeadOfTwo) {
    CRoom room;
    Cell a, b;
    a.id = 1, b.id = 2;
    room.AddDraw(&a);
    EXPECT_EQ(room.drawList.head, &a);
    EXPECT_EQ(room.drawList.tail, &a);
    EXPECT_EQ(a.listMask, kRoomListDraw);
    EXPECT_EQ(a.room, &room);
    room.AddDraw(&b);
    room.RemoveDraw(&a);
    EXPECT_EQ(room.drawList.head, &b);
    EXPECT_EQ(room.drawList.tail, &b);
    EXPECT_EQ(b.drawLinks.prev, nullptr);
    EXPECT_EQ(a.drawLinks.next, nullptr);
    // Removing a cell that is in no list changes nothing.
    room.RemoveDraw(&a);
    // The cell b is in the draw list only, so removal from the other lists must leave its draw
    // links alone.
    room.RemoveUpdate(&b);
    room.RemoveChar(&b);
    EXPECT_EQ(room.drawList.head, &b);
    EXPECT_EQ(room.updateList.head, nullptr);
}

TEST(RoomLists, LeaveRoomWithoutARoomDoesNothing) {
    Cell a;
    // Values other than -1 show that LeaveRoom leaves the position fields untouched when the cell
    // has no room.
    a.positionKey = 5;
    a.windowFirstColumn = 3;
    a.LeaveRoom();
    EXPECT_EQ(a.positionKey, 5);
    EXPECT_EQ(a.windowFirstColumn, 3);
}

TEST(RoomLists, LeaveRoomRemovesFromAllListsAndResetsPosition) {
    CRoom room;
    Cell a, b;
    room.AddUpdate(&a), room.AddDraw(&a), room.AddList4(&a), room.AddChar(&a);
    // The second cell is in only two of the lists, so afterwards it must be the head of those
    // while the other two are empty.
    room.AddUpdate(&b), room.AddChar(&b);
    a.positionKey = 7, a.windowLastRow = 4;
    a.LeaveRoom();
    EXPECT_EQ(a.room, nullptr);
    EXPECT_EQ(a.positionKey, -1);
    EXPECT_EQ(a.windowLastRow, -1);
    EXPECT_EQ(a.listMask, 0);
    EXPECT_EQ(room.updateList.head, &b);
    EXPECT_EQ(room.drawList.head, nullptr);
    EXPECT_EQ(room.list4.tail, nullptr);
    EXPECT_EQ(room.charList.head, &b);
}

TEST(RoomLists, RoomDestroyedBeforeItsCellsLeavesThemClean) {
    Cell a, b;
    {
        // The inner scope ends the room's life before that of the cells. Its destructor must
        // unlink them, including b from both of its lists, or they would keep pointers to a dead
        // room.
        CRoom room;
        room.AddUpdate(&a), room.AddDraw(&b), room.AddUpdate(&b);
    }
    EXPECT_EQ(a.room, nullptr);
    EXPECT_EQ(b.room, nullptr);
    EXPECT_EQ(b.updateLinks.prev, nullptr);
    CRoom other;
    other.AddUpdate(&b);
    EXPECT_EQ(other.updateList.head, &b);
}

// Random appends, removals, LeaveRoom calls and destructions over the four lists, checked against
// std::list after every step.
TEST(RoomLists, RandomOperationsMatchAModel) {
    using LinksPtr = CRoomCell::Links CRoomCell::*;
    using ListPtr = CRoom::List CRoom::*;
    // The four tables share one index: entry k of each must refer to the same list.
    const LinksPtr links[4] = {&CRoomCell::updateLinks, &CRoomCell::drawLinks, &CRoomCell::list4Links,
                               &CRoomCell::charLinks};
    const ListPtr lists[4] = {&CRoom::updateList, &CRoom::drawList, &CRoom::list4, &CRoom::charList};
    void (CRoom::*add[4])(CRoomCell*) = {&CRoom::AddUpdate, &CRoom::AddDraw, &CRoom::AddList4, &CRoom::AddChar};
    void (CRoom::*remove[4])(CRoomCell*) = {&CRoom::RemoveUpdate, &CRoom::RemoveDraw, &CRoom::RemoveList4,
                                            &CRoom::RemoveChar};
    // The fixed seed repeats the same sequence on each run, so a reported step can be reproduced.
    std::mt19937 rng(12345);
    CRoom room;
    // The room's lists hold raw pointers, so each cell is allocated separately and keeps its
    // address when the vector grows.
    std::vector<std::unique_ptr<Cell>> cells;
    std::list<int> model[4];
    int nextId = 0;
    auto inModel = [&](int l, int id) { return std::find(model[l].begin(), model[l].end(), id) != model[l].end(); };
    for (int step = 0; step < 20000; ++step) {
        // Of ten values, 0 creates a cell, 1 to 4 append, 5 to 7 remove, 8 leaves the room and 9
        // destroys the cell.
        const int op = static_cast<int>(rng() % 10);
        if (cells.empty() || op == 0) {
            cells.push_back(std::make_unique<Cell>());
            cells.back()->id = nextId++;
            continue;
        }
        Cell* c = cells[rng() % cells.size()].get();
        const int l = static_cast<int>(rng() % 4);
        if (op <= 4) {
            (room.*add[l])(c);
            // Appending a cell that is already in the list must neither duplicate it nor move it
            // to the tail.
            if (!inModel(l, c->id)) model[l].push_back(c->id);
        } else if (op <= 7) {
            (room.*remove[l])(c);
            model[l].remove(c->id);
        } else if (op == 8) {
            c->LeaveRoom();
            for (auto& m : model) m.remove(c->id);
        } else {
            // The id is copied first because erasing destroys the cell and leaves c dangling.
            const int id = c->id;
            cells.erase(std::find_if(cells.begin(), cells.end(), [&](auto& p) { return p.get() == c; }));
            for (auto& m : model) m.remove(id);
        }
        // All four lists are compared, not just the one operated on, so that a change spilling
        // into another list's links is noticed.
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(Ids(room, links[k], lists[k]), std::vector<int>(model[k].begin(), model[k].end()))
                << "step " << step << " list " << k;
    }
}

}  // namespace
