// The daily-event and jump-map (teleport list) windows: their travel requests, the daily event's
// help window, the jump-map class list and the current class, and the daily-event control's
// messages. A control id becomes a row index of the window's list; a row before the list or past
// its end does nothing.
#pragma once
#include <cstdint>
#include <span>

#include "client/ui/lua/lua_bind.h"

namespace travel_windows {

// The row (the list's first visible row + control id - 28360) of list 28380 of
// WND_JUMPMAP_MAIN: its jump-map id as out-id 337.
void GotoJumpMap(int controlId);
// The row (the first visible row + row) of list 28310 of WND_DAILYEVENT: its map value, when
// above 0, as out-id 330.
void GotoDailyEventMap(int row);
// The help text of the row's event (as above), when it has one: Lua "CreateDailyHelpWnd" (once
// more first when control 28312 of WND_DAILYEVENT_HELP already exists), then control 28312 shows
// the text.
void ShowDailyEventHelp(int row);
// The selected row of list 28310 of WND_DAILYEVENT (0 without the window or list).
int32_t GetDailyEventValue();
// Messages 343 and 344 for list 28310 of WND_DAILYEVENT: the event stored (and the rows made
// anew once the announced number of events is stored), or the event's row updated; a refresh
// selects the selected row again. A message shorter than an event record changes nothing.
void LoadDailyEvent(std::span<const uint8_t> message);
void UpdateDailyEvent(std::span<const uint8_t> message);
void RefreshDailyEvent();
// A list's rows: one per jump-map class 1 up to the table's highest id with a record, its name
// (at most 67 bytes, whole characters) and the class id as user data.
void FillJumpMapClassList(uint32_t list);
// For a class id above 0 with WND_JUMPMAP_MAIN open: WNDID_JUMPMAPCLASS_CURRENT shows the class
// name and list 28380 shows the class's destinations.
void UpdateJumpMapCurrentClass(int classId);

// The rows of the "game" library.
LuaTop GotoDailyEventMapRow(LuaInt controlId);
LuaTop ShowDailyEventHelpRow(LuaInt controlId);
LuaTop GetDailyEventDataRow();
LuaTop GotoJumpMapRow(LuaInt controlId);
LuaTop JumpMapClassPopListRow(LuaNum list);
void UpdateJumpMapCurrentClassRow(LuaInt classId);

}  // namespace travel_windows
