// Window definitions as read from window resource files, colour sets, and the two tables the
// readers, the manager and the Lua window library share: the per-kind attributes and the event
// names.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

// "none" marker of the fill and work ranges (the window uses its whole rectangle).
constexpr int32_t kWndRangeNone = 0x7FFFFFFF;

struct WndDefinition {
    int32_t id = 0;
    uint32_t style = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t fill[4] = {kWndRangeNone, kWndRangeNone, kWndRangeNone, kWndRangeNone};
    int32_t work[4] = {kWndRangeNone, kWndRangeNone, kWndRangeNone, kWndRangeNone};
    int32_t kind = 0;
    uint16_t icon = 0;
    uint16_t puzzle[9] = {};
    uint16_t bcolor = 0;
    uint16_t font = 0;
    uint16_t fcolor = 0;
    uint16_t tooltip = 0;
    const char* tooltext = "";  // string arena of the manager
    int32_t tooldelay = 0;
    std::vector<int32_t> children;
    uint32_t appdata = 0;
    int32_t tpos[2] = {0, 0};
    const char* title = "";  // string arena of the manager
    uint16_t values[16] = {};  // per-kind slots, value 1 is values[0]
    std::map<int, const char*> handlers;  // event code -> Lua function name (string arena)
};

// One colour of a colour set; a set holds one entry per state 0-3.
struct ColorEntry {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};
struct ColorSet {
    ColorEntry entry[4];
};

// Per-kind attributes: a row applies to the kinds whose bit is set in kindMask (bit n = base
// kind n, the low byte of "class"). A row reads `count` numbers into the value slots firstSlot,
// firstSlot + stride, ... (1-based); a wide row keeps one 32-bit value in two slots (low half
// first).
struct WndKindAttribute {
    uint32_t kindMask;
    const char* name;
    uint8_t firstSlot;
    uint8_t count;
    uint8_t stride;
    bool wide;
    int32_t defaults[4];
};
const WndKindAttribute* WndKindAttributes(int* count);

// The event names of definitions and scripts: code, attribute name, and whether the toolkit
// delivers the event through the pending queue (PostEvent) rather than at once.
struct WndEventName {
    int code;
    const char* name;
    bool queued;
};
const WndEventName* WndEventNames(int* count);
// The code of an event name (exact case), -1 when none.
int FindWndEventCode(const char* name);
const char* WndEventNameOf(int code);

enum WndEventCode : int {
    kWndEvNothing = 0,
    kWndEvCommand = 1,
    kWndEvEditInput = 2,
    kWndEvMoveIn = 3,
    kWndEvMoveOut = 4,
    kWndEvTooltip = 5,
    kWndEvDrag = 6,
    kWndEvDrop = 7,
    kWndEvDropX = 8,
    kWndEvCommandEx = 9,
    kWndEvListSelChange = 10,
    kWndEvScroll = 11,
    kWndEvEditChange = 12,
    kWndEvFocus = 13,
    kWndEvReload = 14,
    kWndEvClose = 15,
    kWndEvLock = 16,
    kWndEvHelp = 17,
    kWndEvMinimize = 18,
    kWndEvEnter = 19,
    kWndEvUpdate = 10001,
    kWndEvMsgBox = 10002,
};
