// Item grids and small record lists: the item grid with a count in each cell's corner (kind
// 0x4009), the product cells of the making window (0x409), the rows of the repair window (0x609)
// and the friend tree with its groups and members (0x10E).
#pragma once
#include <cstdint>
#include <string>
#include <variant>

#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_tree.h"

// The grid of items: each cell's picture is its cell icon, its text the count, and its number
// (the cell's appValue, never an address) the bag slot of the item, or the negative key of a
// pending furniture record; a cell whose number is 0 is empty. The list frees nothing.
class CWndItemList : public CWndList {
public:
    // The grid that draws the quality frame of its items.
    static constexpr int32_t kQualityFrameListId = 27057;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

// The cell number of a making cell: the number of makes in the low half, the making recipe in
// the high half.
constexpr uint32_t MakeCellWord(uint16_t makes, uint16_t recipe) { return uint32_t{recipe} << 16 | makes; }

// The making window's product cells: the cell icon and, with cell text, the number of makes
// times the recipe's stack, right-aligned under the picture. Not owned.
class CWndMakeList : public CWndList {
public:
    void FreeItemData(void*) override {}
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

// A repair row's record (owned by the list): its third word is the repair price.
struct RepairRow {
    int32_t itemId = 0;
    int32_t slot = 0;
    int32_t price = 0;
};

class CWndRepairList : public CWndList {
public:
    ~CWndRepairList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

// The friend tree's rows: a member (looked up by its serial in the friend services; status 10 is
// offline) or a group (an ordinary group by name, or the online or offline summary).
struct FriendMemberRow {
    uint32_t serial = 0;
};
enum class FriendGroupKind : int32_t { Group = 0, Online = 1, Offline = 2 };
struct FriendGroupRow {
    std::string name;
    FriendGroupKind kind = FriendGroupKind::Group;
};
using FriendTreeRow = std::variant<FriendMemberRow, FriendGroupRow>;

class CWndItemTree : public CWndTree {
public:
    static constexpr int kMarkIcon = 2330;
    static constexpr int kFirstStatusIcon = 2331;
    static constexpr int kFirstStatusText = 301;
    static constexpr int kOffline = 10;

    ~CWndItemTree() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
    // The text of a row ("" when a member is not in the friend list).
    static std::string RowText(const FriendTreeRow& row);

private:
    void DrawMember(const FriendMemberRow& member, int l, int t, int r, int b, ListItem* item);
    void DrawGroup(const FriendGroupRow& group, int l, int t, int r, int b, ListItem* item);
};
