// The description of one drag in progress (five 32-bit words, read by scripts as dwID, dwType,
// dwSet, dwMark and dwSimpleData). Whoever starts a drag owns the instance; the window manager
// points at it while the drag lasts.
#pragma once
#include <cstdint>

struct DragRecord {
    uint32_t sourceHandle = 0;  // the window the drag began on
    uint32_t type = 0;          // matched against a drop target's drop type
    uint32_t set = 0;           // shares a bit with the drop target's drop set
    uint32_t sourceDefId = 0;   // refused by targets that refuse own drops
    uint32_t value = 0;         // the dragged item's data value
};
