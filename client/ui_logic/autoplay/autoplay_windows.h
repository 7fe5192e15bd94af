// The auto-play robot's settings windows: the slot controls that show the skill or item a robot
// variable holds (fight, supply, other and pet windows), the assist window's buttons and list, and
// the shop window's points and purchase record.
#pragma once
#include <cstddef>
#include <span>

inline constexpr size_t kShopRecordLines = 100;

// One slot control: the window (by its Lua global), the control id, the Lua global whose value is
// the robot variable's id, and what the variable holds: 1 a magic, 2 an item by id; 0 the kind is
// in the variable and the value in the variable after it.
struct AutoSlotRow {
    const char* window;
    int control;
    const char* variable;
    int kind;
};
std::span<const AutoSlotRow> AutoSlotRows();

// The slot rows of one window (by its Lua global): a variable that holds 0 leaves its control as
// it was. Nothing without the own character, the robot store or the window.
void UpdateAutoSlotWindow(const char* window);
// The nine assist buttons (ids from ASSIST_SKILL_BUTTON1_RES_ID) refilled from their own user data
// word, then the assist list (ASSIST_LIST_RES_ID) refreshed.
void UpdateAutoAssistWindow();
// WND_AUTOMALL: control 10110 shows "<AM_INT_CURRENTPOINT>/<AM_INT_MALL_UPPERLIMIT>", list 10107
// the shop record newest first (at most 100 rows), scrolled to its first row.
void UpdateAutoMallWindow();
// The purchase line "<stamp>  <text>" (the stamp and blanks fill 16 characters, a long text cut by
// whole characters) joins the shop record (the string list AM_STRLIST_SHOPRECORD names), which keeps
// its newest 100 lines. Always false, as the robot scripts expect.
bool AddShopRecord(const char* text);
