// Lists whose rows show several item pictures: the pointer over the list raises the tooltip event
// with the row and column under it, and the list says which item picture lies under a point so
// that the stage's item tooltip can show that item.
#pragma once
#include "client/ui/wnd/wnd_list.h"

class ItemTooltipList : public CWndList {
public:
    WndHandle HitTest(int x, int y, int wheel, uint32_t mouseCode) override;
    // Binds OnTooltip of the definition to the stage's item tooltip builder once the game world
    // runs (nothing outside it).
    void PostCreate() override;

    // The item whose picture lies under the point (relative to the row's top-left corner).
    virtual bool GetTooltipItem(int row, int pointX, int pointY, int* itemId) = 0;

    // The item under a screen point: only for a visible, enabled list, inside it and its work
    // range, over a row that has item data and a rectangle on screen, and only for an item id
    // that names an item record.
    bool ItemAtPoint(int x, int y, int* itemId);
};

// ItemAtPoint of a window that is an item tooltip list; false for any other window.
bool ItemAtPoint(CWndBase* wnd, int x, int y, int* itemId);
