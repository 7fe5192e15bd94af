// The own stall's setup window (WND_SALE) on the window side: its sell and buy lists kept from the
// stall list of the social records, the price windows a dropped item opens, the price
// arithmetic of those windows, the licence line, and the stall rows of the "game" library that
// open, close and look at stalls (sent by the stage's stall area).
#pragma once
#include <cstdint>
#include <string>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/wnd/drag_record.h"

namespace stall_window {

// The stall's lists, buttons and price windows.
constexpr int kSellList = 3082, kBuyList = 3089;
constexpr int kSellDeleteButton = 3100, kBuyDeleteButton = 3775, kOpenButton = 3086, kStartButton = 3087,
              kCloseButton = 3088;
constexpr int kLicenceText = 3096;
constexpr int kSellSingleWnd = 3711, kSellMultipleWnd = 3721, kBuySingleWnd = 3771, kBuyMultipleWnd = 3773;
constexpr int kSinglePrice = 3713, kSinglePriceScroll = 3714;
constexpr int kMultiplePrice = 3723, kMultiplePriceScroll = 3724, kMultipleCount = 3726, kMultipleCountScroll = 3727,
              kMultipleTotal = 3729;
constexpr int kStartConfirmWnd = 13755, kCloseConfirmWnd = 3751;
// The highest price and the highest wanted count a price window takes.
constexpr int32_t kPriceLimit = 2000000000;
constexpr int32_t kWantedCountLimit = 200;

// Rows each stall list may hold: the licence level's sale fee percent plus 5.
int StallRowCapacity();
// The licence line of the setup window for the licence level and the seconds the licence has
// left (negative: no end): empty without a licence; text 924 with the capacity for a permanent
// licence; otherwise texts 888, 887, 886 or 885 with the capacity and the seconds, minutes,
// hours or days left (nothing while no end is known).
std::string LicenceLine(int level, bool permanent, int64_t secondsLeft);
// The setup window's licence line refreshed (the licence timer's step); false once WND_SALE is
// gone, which ends the timer.
bool RefreshLicenceLine();

// An own item added to the stall's sell list (a locked one refused with text 4310; a stackable
// good of type 26 or 27 with its whole count; a serial already listed adds nothing) and its row
// appended to the open setup window's list.
void AddStallSellItem(int slot, int32_t count, int32_t price);
// The item id of an own item added to the buy list (a stackable good wanted by its type's stack
// limit; an id already listed adds nothing).
void AddStallBuyItem(int slot, int32_t count, int32_t price);
// Both lists of WND_SALE rebuilt from the stall list (sell rows whose item left the bag are not
// shown; at most the capacity of each), and its buttons by what is listed and whether the stall
// is open.
void UpdateStallSetupWnd();
// A sale (sell list) or purchase (buy list) of the open stall: the rows with the 64-bit id lose
// the count (a row left with none deleted; a count beyond a row's changes nothing).
void LowerStallRows(int listId, uint64_t id, uint32_t count);
// The setup window opened by the script (game.initsalewnd): the lists' price colours, every
// dragged item accepted, the licence line with its refresh timer, then the lists.
void InitSaleWnd(uint32_t saleWindow);
// The price windows a drop on the sell or the buy list opens (the bag slot as their user value).
void DropOnSellList(int slot);
void DropOnBuyList(int slot);

// The stall message window (game.showsalemessage) under the setup window: 3091 with an edit of two
// lines below licence level 3, else 3785 with three; its handle in WND_SALEWORDS; the stored
// message cut to 16 display columns a line and shown in the edit.
void ShowSaleMessage(uint32_t saleWindow);
// The message window's edit copied into the stall message (96 bytes at most, whole characters).
void TakeSaleMessage(uint32_t messageWindow);
// The selected row of the sell (or buy) list removed from the stall list and the window while the
// stall is closed; the Remove and Open buttons follow what is left.
void DeleteSelectedRow(uint32_t saleWindow, bool sell);

// The stall-trade window's amount editor and totals: after a row click (editChanged false) the
// selected row's amount toggles between 0 and 1 when a click marked it; after the editor or its
// scroll bar moved, the amount follows them; always within the row's limit (selling into a buy
// list: what the bag holds of the item). Then the price and weight totals against the money
// and the carried weight, text 2344 beyond 2,000,000,000.
void UpdateSaleTradeWnd(bool editChanged);

}  // namespace stall_window

// The stall rows of "game".
void GameInitSaleWnd(LuaNum saleWindow);
void GameDropSellSaleList(LuaRef<ScriptRefKind::DragRecord, DragRecord> record);
void GameDropBuySaleList(LuaRef<ScriptRefKind::DragRecord, DragRecord> record);
void GameSaleSellSingle(LuaNum priceWindow);
void GameSaleSellMultiple(LuaNum priceWindow);
void GameSaleBuySingle(LuaNum priceWindow);
void GameSaleBuyMultiple(LuaNum priceWindow);
void GameSaleScroll(LuaNum scroll, LuaInt value);
void GameSaleEditChange(LuaNum edit);
void GameSaleStart(LuaNum saleWindow);
void GameSaleStartOk();
void GameSaleClose(LuaNum saleWindow);
void GameSaleCloseOk();
void GameSaleTradeWnd(LuaNum window);
void GameSaleSetTrade(bool trading);
bool GameSaleIsTrade();
bool GameSaleIsSale();
void GameDoSaleAutoAdd();
void GameDeleteSaleList(LuaNum saleWindow);
void GameDeleteSaleListEx(LuaNum saleWindow);
void GameShowSaleMessage(LuaNum saleWindow);
void GameSaleMessage(LuaNum messageWindow);
void GameSetSaleNum();
void GameSaleTradeEditChange();
void GameSaleTradeBuy();
void GameSaleTradeBuyConfirm(LuaNum confirmWindow);
void GameSaleTradeSell();
void GameSaleTradeSellConfirm(LuaNum confirmWindow);
LuaTop GameSaleListSave();
LuaTop GameUseExtraSaleSlot(LuaNum window);
