// The achievement window's crown page: the crown list, the prestige list and the panel of the
// equipped crown, the prestige value and the owned crowns, filled from the own character's crown
// records (read through the progression record rows; the window logic never holds the records).
// Each control is found in the window of the Lua global WND_ACHIMNT by the control id that its
// own Lua global holds; without the window or the control nothing happens.
#pragma once

class CStageProc;

namespace crown_windows {
// List WND_CROWN_LIST made anew: one row {crown id, equipped, new, owned} per Crown record from
// id 1 up to the first id without a record, hidden ones left out, and with ownedOnly the crowns
// not owned too. A crown selected before stays selected (its row, else the same index, at most
// the last row) at the same scroll position; with nothing selected before, row 0 is.
void UpdateCrownList(CStageProc& proc, bool ownedOnly);
// WNDID_EQUIP_CROWN the equipped crown's name (empty unless it is owned), WNDID_PREST_VALUE1 and
// WNDID_PREST_VALUE2 the prestige value, WNDID_OWN_CROWN_NUM the number of crowns owned.
void UpdateCrownPrestigePanel(CStageProc& proc);
// WNDID_EQUIP_CROWN emptied, then the crown's name for an id 1..1023 with a Crown record.
void ShowEquippedCrownName(CStageProc& proc, int crownId);
// List WND_PRESTIGE_LIST made anew: one row {the record's value, id, the character's prestige
// level} per Prestige record from 1 up to the first id without one (at most 2000); row 0 selected.
void UpdatePrestigeList(CStageProc& proc);
// A click on a row of the crown list: for an owned crown the row is no longer new, shows whether
// it is worn, and the crown is marked seen in the records.
void ClickCrown(CStageProc& proc, int row);
}  // namespace crown_windows
