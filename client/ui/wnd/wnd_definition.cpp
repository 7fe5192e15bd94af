// The per-kind attribute table and the event name table.
#include "client/ui/wnd/wnd_definition.h"

#include <cstring>

namespace {

// Bit n stands for base kind n, so K(3) is 8 and the four-kind "lines" row has mask 0x2C10. Names
// repeat with different slots ("rows" is slot 3 for kind 9 but slot 1 for kind 14), so a row is
// identified by kind and name together. Slots may interleave: "urange" starts at 4 with stride 3
// and fills 4, 7, 10 and 13.
constexpr uint32_t K(int kind) { return 1u << kind; }

// kinds, attribute, first slot, numbers, stride, wide, defaults
constexpr WndKindAttribute kKindAttributes[] = {
    {K(3), "limit", 1, 1, 1, false, {0}},
    {K(3), "selcolor", 2, 1, 1, false, {0}},
    {K(4) | K(10) | K(11) | K(13), "lines", 1, 1, 1, false, {1}},
    {K(4) | K(10) | K(11) | K(13), "words", 2, 1, 1, false, {0}},
    {K(10), "offsetx", 3, 1, 1, true, {0}},
    {K(10), "offsety", 5, 1, 1, true, {0}},
    {K(5), "check", 1, 1, 1, false, {0}},
    {K(6), "uicon", 1, 1, 1, false, {0}},
    {K(6), "dicon", 2, 1, 1, false, {0}},
    {K(6), "ticon", 3, 1, 1, false, {0}},
    {K(6), "urange", 4, 4, 3, false, {0, 0, 1, 1}},
    {K(6), "drange", 5, 4, 3, false, {0, 0, 1, 1}},
    {K(6), "trange", 6, 4, 3, false, {0, 0, 1, 1}},
    {K(6), "thumbmin", 16, 1, 1, false, {8}},
    {K(7), "picon", 1, 1, 1, false, {0}},
    {K(8), "sicon", 1, 1, 1, false, {0}},
    {K(9), "check", 1, 1, 1, false, {0}},
    {K(9), "cols", 2, 1, 1, false, {1}},
    {K(9), "rows", 3, 1, 1, false, {1}},
    {K(9), "gapx", 4, 1, 1, false, {0}},
    {K(9), "gapy", 5, 1, 1, false, {0}},
    {K(14), "rows", 1, 1, 1, false, {1}},
    {K(14), "expand", 2, 1, 1, false, {0}},
    {K(14), "collapse", 3, 1, 1, false, {0}},
};

// The codes must stay equal to those of WndEventCode. They jump from 19 to 10001, so a code cannot
// serve as an index and both lookups scan the rows.
constexpr WndEventName kEventNames[] = {
    {0, "OnNothing", false},        {1, "OnCommand", true},        {2, "OnEditInput", true},
    {3, "OnMoveIn", true},          {4, "OnMoveOut", true},        {5, "OnTooltip", false},
    {6, "OnDrag", false},           {7, "OnDrop", false},          {8, "OnDropX", true},
    {9, "OnCommandEx", true},       {10, "OnListSelChange", true}, {11, "OnScroll", true},
    {12, "OnEditChange", true},     {13, "OnFocus", true},         {14, "OnReload", false},
    {15, "OnClose", true},          {16, "OnLock", true},          {17, "OnHelp", false},
    {18, "OnMinimize", true},       {19, "OnEnter", true},         {10001, "OnUpdate", false},
    {10002, "OnMsgBox", false},
};

}  // namespace

// The table is static and belongs to this module; callers must not free it. A null count is
// accepted.
const WndKindAttribute* WndKindAttributes(int* count) {
    if (count) *count = static_cast<int>(sizeof kKindAttributes / sizeof kKindAttributes[0]);
    return kKindAttributes;
}

const WndEventName* WndEventNames(int* count) {
    if (count) *count = static_cast<int>(sizeof kEventNames / sizeof kEventNames[0]);
    return kEventNames;
}

// Code 0 is a real event (OnNothing), so a failed lookup has to be tested as negative, not as
// zero.
int FindWndEventCode(const char* name) {
    if (!name) return -1;
    for (const WndEventName& e : kEventNames)
        if (std::strcmp(e.name, name) == 0) return e.code;
    return -1;
}

// An unknown code such as 20 gives null, so check the result before using it as a string.
const char* WndEventNameOf(int code) {
    for (const WndEventName& e : kEventNames)
        if (e.code == code) return e.name;
    return nullptr;
}
