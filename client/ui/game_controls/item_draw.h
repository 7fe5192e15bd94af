// What the item slots and the game lists share to draw items: the quality frame of an item's
// quality value, the 37 x 37 item box of hover tests, the x offset of a count under a 32-pixel
// picture, and the display name with the stackable rule.
#pragma once
#include <cstddef>
#include <cstdint>

class CWndManager;
struct ItemDefine;

// The frame icon of an item quality ("quality_color"): 2 3102, 3 3101, 4 3103, 5 3104, 6 3105;
// 0 (no frame) for any other value.
int QualityFrameIcon(int quality);
// Draws the quality frame of the quality at (x, y) unscaled on the layer; nothing without a
// frame or when the icon is not in the manager's table.
void DrawItemQualityFrame(CWndManager* manager, int quality, int x, int y, int depth);
// Draws the icon of the manager's table at (x, y) unscaled on the layer, with the given attrib
// bits added; false (nothing drawn) when the id is not in the table. The width and height of the
// frame drawn are written when asked.
bool DrawTableIcon(CWndManager* manager, int iconId, int x, int y, int depth, uint32_t addAttrib = 0,
                   int* width = nullptr, int* height = nullptr);
// The 37 x 37 box at (boxX, boxY), both ends inclusive.
bool IsInItemBox(int pointX, int pointY, int boxX, int boxY);
// The x offset of a count text from the cell's left: 29 for a stackable item or a count below
// 10, 23 below 100, 17 below 1000, else 11.
int ItemCountOffset(int count, bool stackable);

// The name and count text of an item row: the display name (datas::FormatItemName without a count);
// a stackable item of type 26 or 27 shows "%s(%d)" with the count and a count text of 1,
// any other item its name and the count. False and an empty name when the item is missing.
struct ItemNameAndCount {
    char name[160] = {};
    int countText = 0;
    bool stackable = false;
};
bool FormatItemNameAndCount(int itemId, int count, ItemNameAndCount* out);
