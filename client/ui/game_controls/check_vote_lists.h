// The image list (a frame picture over every cell), the numbered check list with its own cursor
// keys, the vote-draw list (rows of up to five items with a check button each, an item tooltip on
// the pictures and a weight check of the checked rows) and its one-line item list, and the pad's
// expand-and-track toggle of quest rows.
#pragma once
#include <cstdint>

#include "client/ui/game_controls/exchange_rows.h"
#include "client/ui/wnd/wnd_list.h"
#include "engine/core/seam_list.h"

// The state shared by the game lists' rows: the record's state, the cursor shown as down on a
// checked row and as normal on others.
int GameRowState(const ListItem* item);
// The RGB565 foreground colour of a state (0 without a colour set).
int ListStateColour(const CWndList& list, int state);

class CWndImageList : public CWndList {
public:
    static constexpr int kFrameIcon = 1242;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

// A check-list row: the value and up to three string-table texts (0 for none).
struct CheckListRow {
    int32_t value = 0;
    int32_t textIds[3] = {};
};

class CWndCheckList : public CWndList {
public:
    ~CWndCheckList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
    // Cursor moves (codes 1 to 4) and the enter code 9; the check is never toggled by keys.
    bool Navigate(int code, int notify, int direct) override;
};

// A vote-draw row: five items (ids of 0 or less for none), the checked byte, the record's 16-bit
// value (sent back with the draw) and the row's last drawn screen position.
struct VtDrawRow {
    struct Item {
        int32_t id = 0;
        int32_t count = 0;
    };
    Item items[5];
    uint8_t checked = 0;
    uint16_t value = 0;
    int32_t x = 0, y = 0;
};

// What the vote-draw list asks of the stage: the item tooltip at a screen point.
class UiVoteDrawServices {
public:
    virtual ~UiVoteDrawServices() = default;
#define UI_VOTE_DRAW_OP SEAM_VIRTUAL
#include "client/ui/wnd/game_service_ops.def"
#undef UI_VOTE_DRAW_OP
};

class CWndVtDrawList : public CWndList {
public:
    static constexpr const char* kWindowGlobal = "WND_VT_DRAW";
    static constexpr const char* kListGlobal = "WND_VT_LIST";
    static constexpr const char* kCheckStartGlobal = "WND_VT_CHECK_START";
    static constexpr int kWeightBarId = 13478;
    static constexpr int kOverColour = 21001, kFitColour = 21005;

    ~CWndVtDrawList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
    WndHandle HitTest(int x, int y, int wheel, uint32_t mouseCode) override;
    bool Navigate(int code, int notify, int direct) override;

    // The item picture i of a row drawn at (rowX, rowY) under the point: picture i is the 37 x 37
    // box at (rowX + 36 i, rowY), tested in order 0 to 4; -1 for none.
    static int ItemPictureAt(const VtDrawRow& row, int x, int y);
    // The weight of the checked rows' items (count x item weight, summed in 64 bits).
    int64_t CheckedWeight() const;
    // The weight bar's colour for the checked rows, when this list is the vote-draw window's.
    void UpdateWeightColour();

    uint8_t hoveringItem = 0;
};

// The one-line item rows of the vote-draw confirmation: picture, name, count and value.
using VtDrawCRow = ExchangeMutiRow;
class CWndVtDrawCList : public CWndLayoutList {
public:
    CWndVtDrawCList() : CWndLayoutList(ExchangeMutiCListLayout()) {}
};

// The pad's toggle on a quest list: the first checked row of a check-style list, else the cursor
// row, is expanded or collapsed; a quest row of the quest tree (its header flag 0) then runs the
// script function "ProcessQuestTrack". False when there is no such row.
bool ToggleQuestRow(CWndList* list);
