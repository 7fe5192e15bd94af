// The item mall window on the window side: its goods lists, the two pages of carried items, the
// ten storage slots of bought goods, the point balance, the gift to another player, the
// favourites, and the pending coins of unfinished purchases; the rows of the "game" library that
// forward the window's events to the stage's mall.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "client/stage/mall/mall_rows.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/wnd_bound_value.h"
#include "client/ui/wnd/wnd_manager.h"

class CWndBase;

namespace mall_window {

// The user value of an empty storage slot (a filled one holds its entry's index, 0 to 9).
constexpr uint32_t kNoStorageEntry = 0xFFFFFFFFu;

// Whether WND_MALL names a live window.
bool MallWndExists();
// List `control` of WND_MALL refilled with the rows (the mall ids kept by row for SelectedMallId).
void FillMallList(int control, const std::vector<MallListRow>& rows);
// The mall id of the selected row of list `control` (0: none).
int SelectedMallId(int control);
// The mall id of a row of list `control` (0: none).
int MallIdAt(int control, int row);
// The carried items of the current mall page in 12502-12526 (indexes 20 + 25 page + k) and the
// weight bar 12527.
void UpdateMallItemUI();
// game.setmallitempage(page): pages 0 and 1 only; the page's items and "page / 2" in 3148.
void SetMallItemPage(LuaInt page);
// The storage slots 12542-12551 from the ten storage entries.
void UpdateMallStorage();
// One storage slot: an empty entry clears it (user value kNoStorageEntry); else the picture of
// the entry's item, its count by value and the entry's index as user value.
void SetMallStorageSlot(CWndBase* control, int entry);
// Control 12454 bound live to the point balance.
void UpdateMallPointUI();
// The pending coins: control 12458 shown while any are pending; WND_PENDING_COIN's lines (the
// total, then per purchase its name, amount and time "(utc+8)"), or the window destroyed when
// nothing is pending.
void UpdatePendingCoin();
// Game command 21 and the star-card window's money (50057) bound live.
void RefreshStarCardMoney();
// game.initmallitemwnd: page 0, the slots' drop filters, the carried items, storage and points,
// then game commands 20 and 21.
void InitMallItemWnd();
// The number of tabs of the mall layout (0 without a layout).
int GetMallTabCount();
// The mall's tab buttons 12411-12421 with the layout's tab captions (first: the tabs are shown
// anew; the buttons past the tab count hidden), the page buttons 12431-12436 with the captions of
// the main page's pages (shown only when it has more than one page) and control 12437 shown only
// on main page 9.
void ShowMallTabs(int mainPage, bool first);

// A message window of the definition opened under control `control` of WND_MALL (once: an open
// one of that definition stays), with the stage's window events.
void OpenMallMessageWnd(int defId, int control);
// The mall's notice for a server text: 926, 927 and 1831 open their message windows under
// control 12442; other texts do nothing.
void RefreshMallWindow(int textId);

// The live numbers of the mall window: the point balance. Revoked with the proc.
class MallNumbers {
public:
    uint32_t PointsToken();
    void RevokeAll();

private:
    static bool ReadPoints(const void* unused, uint32_t* out);
    WndBoundNumber points_ = WndBoundNumber::Computed(&ReadPoints, nullptr);
};
MallNumbers& Numbers();
// The rows' mall ids by list control, forgotten with the proc.
void ForgetLists();

using MallDragSlot = LuaRef<ScriptRefKind::DragState, CWndManagerEx::DragState>;
using MallDragRecord = LuaRef<ScriptRefKind::DragRecord, DragRecord>;

// The rows.
void SetMallPageRow(LuaInt page, LuaInt subPage);
void InitItemMallRow();
void UpdatePendingCoinRow();
void MallBuyRow(LuaInt count);
// game.getmallbagitem(slot control, -): the storage entry of the control taken into the bag.
void GetMallBagItem(LuaNum control, LuaOpt<LuaNum> unused);
// game.dragmallitem(source control, its id, -, drag slot): a filled storage slot dragged.
void DragMallItem(LuaNum source, LuaNum sourceId, LuaNum unused, MallDragSlot slot);
// game.dropmallitem(-, target id, -, drag record): a storage entry dropped on a carried slot.
void DropMallItem(LuaNum unused, LuaNum targetId, LuaNum unused2, MallDragRecord record);
// game.mallgivenamecheck: the receiver's name (control 12562, at most 32 bytes of whole
// characters) kept for the gift; true when not empty.
bool MallGiveNameCheck();
// game.mallgivecheckagain(parent): the gift's confirmation window 12565 with text 986.
void MallGiveCheckAgainRow(LuaNum parent);
void MallGiveRow();
void MallAddMyFavoritesRow();
void MallDelMyFavoritesRow();

}  // namespace mall_window
