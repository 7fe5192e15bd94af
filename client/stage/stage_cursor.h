// The cursor picture of the in-game frame: the cursor id of each cursor mode (0 to 36 and the
// modes above) as one table, and the furniture's own cursor while a piece is placed (mode 29).
#pragma once
#include <cstdint>

constexpr int kCursorModeFurniture = 29;

struct CursorChoice {
    int cursorId = 1;
    // Mode 29: the furniture's own cursor replaces the id.
    bool furniture = false;
};
// The hover cursor stands for the modes without their own picture; a hover cursor of 1 with
// the own character's action state 2 becomes 19.
CursorChoice CursorForMode(int cursorMode, int hoverCursor, int ownActionState);

// What the placed or moved furniture gives its cursor.
struct FurnitureCursorFacts {
    bool moving = false;      // a placed piece is moved (else the pending bag item)
    int rotation = 0;         // the moved piece's rotation byte
    bool ownMirror = false;   // the moved piece's own mirror state
    int iconId = 0;           // the item record's icon
    int alternativeId = 0;    // the Furniture record's alternative picture
    uint32_t recordFlags = 0; // bit 0: alternative look; bit 1: mirrored
    int kind = 0;             // the Furniture record's placement kind
    bool wallMirror = false;  // the wall test at the mouse position
};
struct FurnitureCursor {
    int cursorId = 1;
    bool mirrored = false;
    int32_t scale = 0x10000;  // 16.16, both directions
};
FurnitureCursor FurnitureCursorFor(const FurnitureCursorFacts& facts);
