// The cursor table of the cursor modes and the furniture cursor.
#include "client/stage/stage_cursor.h"

#include <array>
#include <cstddef>

namespace {

// The cursor id of modes 0 to 36; kHover for the hover cursor, kFurniture for mode 29.
constexpr int kHover = 0, kFurniture = -1;
constexpr std::array<int, 37> kModeCursors = {
    kHover, 21,  22,  23,  kHover, kHover, kHover, 24,  24,  25,  27,  27,         29,  28,  28,  kHover, kHover, 83, 83,
    83,     83,  29,  83,  27,     27,     27,     105, 27,  745, kFurniture,     27,  27,  83,  746, 747,    752,    752};

}  // namespace

CursorChoice CursorForMode(int cursorMode, int hoverCursor, int ownActionState) {
    const int id = cursorMode >= 0 && cursorMode < int(kModeCursors.size()) ? kModeCursors[size_t(cursorMode)] : kHover;
    if (id == kFurniture) return {1, true};
    if (id != kHover) return {id, false};
    return {hoverCursor == 1 && ownActionState == 2 ? 19 : hoverCursor, false};
}

FurnitureCursor FurnitureCursorFor(const FurnitureCursorFacts& f) {
    FurnitureCursor c;
    const bool alternativeLook = (f.recordFlags & 1u) != 0;
    const bool recordMirror = (f.recordFlags & 2u) != 0;
    const bool turned = f.rotation == 0x80 || f.rotation == 0xC0;
    c.cursorId = f.moving && alternativeLook && turned ? f.alternativeId : f.iconId;
    c.mirrored = f.moving ? f.ownMirror : recordMirror;
    // Wall pieces are also mirrored by the wall under the mouse (the other way for a mirrored
    // record).
    if (f.kind >= 1 && f.kind <= 3 && f.wallMirror != recordMirror) c.mirrored = true;
    if (f.kind == 1 || f.kind == 2 || f.kind == 4) c.scale = 0x8000;
    return c;
}
